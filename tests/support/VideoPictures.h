// What the video reader tests share: a picture due on a reader, whether two
// pictures hold the same samples, and a one-pixel picture for fake decoders.
#pragma once

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/video/VideoReader.h"

namespace orv::test {

// The picture due at seconds, waiting up to a second for the decoders; its
// time, or -1 when none came.
inline double Due(video::VideoReader& reader, double seconds, std::vector<double>* dropped) {
    video::VideoFrame frame;
    for (int i = 0; i < 1000; ++i) {
        if (reader.TakeDue(seconds, &frame, dropped)) return frame.Seconds();
        if (reader.Ended()) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Whether two pictures hold the same samples.
inline bool SamePicture(const video::VideoFrame& a, const video::VideoFrame& b) {
    if (a.Empty() || b.Empty() || a.BitsPerSample() != b.BitsPerSample()) return false;
    const size_t bytes = a.BitsPerSample() > 8 ? 2 : 1;
    for (int p = 0; p < 3; ++p) {
        const video::VideoPlane &x = a.Plane(p), &y = b.Plane(p);
        if (x.width != y.width || x.height != y.height) return false;
        for (uint32_t row = 0; row < x.height; ++row)
            if (std::memcmp(x.data + size_t(row) * size_t(x.bytesPerRow), y.data + size_t(row) * size_t(y.bytesPerRow),
                            x.width * bytes) != 0)
                return false;
    }
    return true;
}

// A picture of one pixel, shown at seconds, as a fake decoder gives it.
inline void AdoptPixel(double seconds, video::VideoFrame* frame) {
    struct Held final : video::HeldPicture {
        bool ToBgra(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, size_t) const override { return false; }
    };
    static const uint8_t sample = 0;
    std::array<video::VideoPlane, 3> planes;
    for (video::VideoPlane& plane : planes) plane = {&sample, 1, 1, 1};
    frame->Adopt(std::make_unique<Held>(), planes, {}, seconds);
}

}  // namespace orv::test
