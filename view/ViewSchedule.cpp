/*
 * Keeps one entry per work, indexed by Work's value, holding whether it is scheduled, when it is
 * due, and its period, negative for a one-off. TakeDue walks the entries in index order, which is
 * why works due together come out in Work's order.
 */
#include "view/ViewSchedule.h"

#include <algorithm>

namespace orv::view {

void ViewSchedule::Repeat(Work work, double period, double now) {
    m_works[Index(work)] = {true, now + std::max(0.0, period), std::max(0.0, period)};
}

void ViewSchedule::Once(Work work, double when) { m_works[Index(work)] = {true, when, -1}; }

std::vector<ViewSchedule::Work> ViewSchedule::TakeDue(double now) {
    std::vector<Work> due;
    for (int i = 0; i < kWorks; ++i) {
        Entry& entry = m_works[i];
        if (!entry.scheduled || entry.due > now) continue;
        due.push_back(static_cast<Work>(i));
        if (entry.period < 0) {
            entry.scheduled = false;
        } else {
            entry.due += entry.period;
            // Late by more than a period: with period 0.02, due 1.00 and now 1.05, the step gives
            // 1.02, still not past now, so the next due is 1.07.
            if (entry.due <= now) entry.due = now + entry.period;
        }
    }
    return due;
}

double ViewSchedule::NextDue() const {
    double next = std::numeric_limits<double>::infinity();
    for (const Entry& entry : m_works) {
        if (entry.scheduled) next = std::min(next, entry.due);
    }
    return next;
}

}  // namespace orv::view
