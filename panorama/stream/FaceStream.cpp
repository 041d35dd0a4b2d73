/*
 * A bounded queue of face bands between worker threads and one consumer, plus a pool of spare
 * pixel buffers, all under one mutex. A single condition variable wakes pushers and poppers on
 * every change. Close lets Pop drain what is left, while Cancel discards queued bands and makes
 * later pushes fail.
 */
#include "panorama/stream/FaceStream.h"

namespace orv::panorama {

bool BandQueue::Push(FaceBand&& band) {
    std::unique_lock lock(m_mutex);
    // Close does not end this wait; only room or Cancel does.
    m_changed.wait(lock, [&] { return m_cancelled || m_bands.size() < m_capacity; });
    if (m_cancelled) return false;
    m_bands.push_back(std::move(band));
    m_changed.notify_all();
    return true;
}

bool BandQueue::Pop(FaceBand* band, std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // A wait of zero or less only checks, and after Close the queued bands still come out before
    // false.
    if (wait.count() > 0) m_changed.wait_for(lock, wait, [&] { return m_cancelled || m_closed || !m_bands.empty(); });
    if (m_bands.empty()) return false;
    *band = std::move(m_bands.front());
    m_bands.pop_front();
    m_changed.notify_all();
    return true;
}

void BandQueue::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void BandQueue::Cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_bands.clear();
    m_changed.notify_all();
}

bool BandQueue::Drained() const {
    std::lock_guard lock(m_mutex);
    return (m_closed || m_cancelled) && m_bands.empty();
}

void BandQueue::Recycle(FaceBand&& band) {
    std::lock_guard lock(m_mutex);
    // No more than could be in use at once.
    if (m_spare.size() < m_capacity) m_spare.push_back(std::move(band.storage));
}

orv::memory::PixelBuffer BandQueue::Spare() {
    std::lock_guard lock(m_mutex);
    if (m_spare.empty()) return {};
    orv::memory::PixelBuffer storage = std::move(m_spare.back());
    m_spare.pop_back();
    return storage;
}

}  // namespace orv::panorama
