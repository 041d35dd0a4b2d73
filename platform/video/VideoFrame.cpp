#include "platform/video/VideoFrame.h"

#include <utility>

namespace orv::video {

bool VideoFrame::ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const {
    if (!m_held || width == 0 || height == 0 || x > Width() || width > Width() - x || y > Height() ||
        height > Height() - y)
        return false;
    return m_held->ToBgra(x, y, width, height, out, stride);
}

void VideoFrame::Adopt(std::unique_ptr<HeldPicture> held, const std::array<VideoPlane, 3>& planes, PictureFormat format,
                       double seconds) {
    m_held = std::move(held);
    m_planes = planes;
    m_format = format;
    m_seconds = seconds;
}

void VideoFrame::Reset() {
    m_held.reset();
    m_planes = {};
}

}  // namespace orv::video
