// Cube faces arriving band by band (FaceBand) from worker threads, for the
// thread that owns the GL context to upload as they come. The workers wait
// while the queue between them is full, so bands never pile up in memory
// when the uploading thread is busy elsewhere.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "panorama/stream/FaceBand.h"

namespace orv::panorama {

class FaceStream {
public:
    virtual ~FaceStream() = default;
    // The faces' side in pixels, and whether the bands carry mip levels.
    virtual uint32_t Side() const = 0;
    virtual bool Mipmaps() const = 0;
    // Moves the next finished band into *band, waiting up to wait for one;
    // false when none came, and once every band has been taken.
    virtual bool Next(FaceBand* band, std::chrono::milliseconds wait) = 0;
    // Whether every band has been taken (or the stream stopped).
    virtual bool Done() const = 0;
    // Hands an uploaded band's memory back for the next band.
    virtual void Recycle(FaceBand&& band) = 0;
    // Whether the stream stopped on broken data, and why.
    virtual bool Failed() const { return false; }
    virtual std::string Failure() const { return {}; }
};

// Waiting for a band without end.
constexpr std::chrono::milliseconds kWaitForever = std::chrono::hours(24 * 365);

// The bounded queue between the workers and the uploading thread.
class BandQueue {
public:
    explicit BandQueue(size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false once the queue has been cancelled (the band is
    // dropped, and the worker should stop).
    bool Push(FaceBand&& band);
    // The next band; see FaceStream::Next.
    bool Pop(FaceBand* band, std::chrono::milliseconds wait);
    // Every band has been pushed.
    void Close();
    // The consumer gives up: waiting workers wake and their pushes fail.
    void Cancel();
    bool Drained() const;

    // Memory of bands that have been uploaded, for the workers to fill again.
    void Recycle(FaceBand&& band);
    orv::memory::PixelBuffer Spare();

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FaceBand> m_bands;
    std::vector<orv::memory::PixelBuffer> m_spare;
    bool m_closed = false;
    bool m_cancelled = false;
};

}  // namespace orv::panorama
