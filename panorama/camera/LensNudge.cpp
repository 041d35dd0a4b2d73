/*
 * Reads and writes the table of nudges, one per camera model, as text. FromText sends each line it
 * can read through Set, so the limits Set keeps hold for text read back too.
 */
#include "panorama/camera/LensNudge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace orv::panorama {

namespace {

// A number of a nudge, or false.
bool ReadNumber(std::string_view& line, double* value) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // A value out of range, infinite or beyond kMostNudge fails the whole line rather than being
    // held within range.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), *value);
    if (error != std::errc() || !std::isfinite(*value) || std::fabs(*value) > kMostNudge) return false;
    line.remove_prefix(size_t(end - line.data()));
    return true;
}

}  // namespace

LensNudges LensNudges::FromText(std::string_view text) {
    LensNudges nudges;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        LensNudge n;
        // A line needs four numbers, then a tab. All after the tab is the model, even nothing, so
        // "\t" at the end names the camera that gives no name.
        if (!ReadNumber(line, &n.field) || !ReadNumber(line, &n.yaw) || !ReadNumber(line, &n.pitch) ||
            !ReadNumber(line, &n.roll) || line.empty() || line.front() != '\t')
            continue;
        nudges.Set(std::string(line.substr(1)), n);
    }
    return nudges;
}

std::string LensNudges::Text() const {
    std::string text;
    for (const auto& [model, n] : m_nudges) {
        char numbers[128];
        // The numbers are written with two decimals, so a nudge read back can differ from the one
        // set by up to 0.005 degrees.
        std::snprintf(numbers, sizeof numbers, "%.2f %.2f %.2f %.2f\t", n.field, n.yaw, n.pitch, n.roll);
        text += numbers + model + "\n";
    }
    return text;
}

LensNudge LensNudges::For(const std::string& model) const {
    const auto found = m_nudges.find(model);
    return found == m_nudges.end() ? LensNudge{} : found->second;
}

void LensNudges::Set(const std::string& model, const LensNudge& given) {
    // A model name holds no line break: it would end its line.
    if (model.find('\n') != std::string::npos) return;
    // Within what a nudge may change; a number that is none changes nothing.
    auto held = [](double v) { return std::isfinite(v) ? std::clamp(v, -kMostNudge, kMostNudge) : 0.0; };
    const LensNudge nudge{held(given.field), held(given.yaw), held(given.pitch), held(given.roll)};
    // An all-zero nudge is erased, so For answers zeros for it and Text writes no line for it.
    if (nudge == LensNudge{}) m_nudges.erase(model);
    else m_nudges[model] = nudge;
}

}  // namespace orv::panorama
