#include "platform/video/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <utility>

namespace orv::video {

VideoFrame::VideoFrame() = default;

VideoFrame::~VideoFrame() { Reset(); }

VideoFrame::VideoFrame(VideoFrame&& other) noexcept { *this = std::move(other); }

VideoFrame& VideoFrame::operator=(VideoFrame&& other) noexcept {
    if (this != &other) {
        Reset();
        m_frame = std::exchange(other.m_frame, nullptr);
        for (int i = 0; i < 3; ++i) m_planes[i] = other.m_planes[i];
        m_bits = other.m_bits;
        m_matrix = other.m_matrix;
        m_fullRange = other.m_fullRange;
        m_seconds = other.m_seconds;
    }
    return *this;
}

void VideoFrame::Reset() {
    if (m_frame) av_frame_free(&m_frame);
    for (VideoPlane& p : m_planes) p = {};
}

void VideoFrame::Adopt(AVFrame* frame, double seconds) {
    Reset();
    m_frame = frame;
    m_seconds = seconds;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    m_bits = d ? d->comp[0].depth : 8;
    for (int i = 0; i < 3; ++i) {
        const bool chroma = i > 0;
        const int shiftW = chroma && d ? d->log2_chroma_w : 0, shiftH = chroma && d ? d->log2_chroma_h : 0;
        m_planes[i].data = frame->data[i];
        m_planes[i].bytesPerRow = frame->linesize[i];
        // A chroma plane of an odd size covers the last column or row too.
        m_planes[i].width = uint32_t(-((-frame->width) >> shiftW));
        m_planes[i].height = uint32_t(-((-frame->height) >> shiftH));
    }
    switch (frame->colorspace) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        m_matrix = YuvMatrix::Bt601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        m_matrix = YuvMatrix::Bt2020;
        break;
    case AVCOL_SPC_BT709:
        m_matrix = YuvMatrix::Bt709;
        break;
    default:  // unstated: as players take it, by the picture's height
        m_matrix = frame->height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
        break;
    }
    m_fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
                  frame->format == AV_PIX_FMT_YUVJ444P;
}

}  // namespace orv::video
