#include "platform/video/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orv::video {

bool VideoFrame::ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const {
    if (!m_frame || width == 0 || height == 0 || x > Width() || width > Width() - x || y > Height() ||
        height > Height() - y)
        return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(m_frame->format));
    if (!d) return false;
    // The part's first sample in each plane; a chroma plane's sample covers
    // 2 x 2 pixels of 4:2:0, so an odd start takes the sample it lies in.
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    const int bytes = (d->comp[0].depth + 7) / 8;
    for (int i = 0; i < 3; ++i) {
        const int shiftW = i ? d->log2_chroma_w : 0, shiftH = i ? d->log2_chroma_h : 0;
        planes[i] = m_frame->data[i] + size_t(y >> shiftH) * size_t(m_frame->linesize[i]) + size_t(x >> shiftW) * bytes;
        strides[i] = m_frame->linesize[i];
    }
    SwsContext* scaler =
        sws_getContext(int(width), int(height), AVPixelFormat(m_frame->format), int(width), int(height), AV_PIX_FMT_BGRA,
                       SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    // The picture's own matrix and range.
    const int* coefficients = sws_getCoefficients(m_matrix == YuvMatrix::Bt601    ? SWS_CS_ITU601
                                                  : m_matrix == YuvMatrix::Bt2020 ? SWS_CS_BT2020
                                                                                  : SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler, coefficients, m_fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    uint8_t* outPlanes[4] = {out};
    const int outStrides[4] = {int(stride)};
    const int rows = sws_scale(scaler, planes, strides, 0, int(height), outPlanes, outStrides);
    sws_freeContext(scaler);
    return rows == int(height);
}

}  // namespace orv::video
