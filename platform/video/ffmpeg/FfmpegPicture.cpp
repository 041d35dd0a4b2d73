/*
 * Wraps a decoded AVFrame so that a VideoFrame uses its planes without a copy. AdoptFrame reads
 * plane pointers, strides, chroma sizes, bit depth, YUV matrix and range from the frame, then
 * hands the frame's ownership to an FfmpegPicture, which frees it when destroyed. That picture's
 * ToBgra converts a rectangle to BGRA on demand, through a swscale context made for that one call
 * and set to the frame's own matrix and range.
 */
#include "platform/video/ffmpeg/FfmpegPicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orv::video {

namespace {

// A colorspace that is not listed picks by height: 1080 rows gives Bt709, 576 gives Bt601.
YuvMatrix MatrixOf(const AVFrame* frame) {
    switch (frame->colorspace) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        return YuvMatrix::Bt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return YuvMatrix::Bt2020;
    case AVCOL_SPC_BT709:
        return YuvMatrix::Bt709;
    default:  // unstated: as players take it, by the picture's height
        return frame->height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
    }
}

// The J formats count as full range even where color_range is left unspecified.
bool FullRangeOf(const AVFrame* frame) {
    return frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
           frame->format == AV_PIX_FMT_YUVJ444P;
}

class FfmpegPicture final : public HeldPicture {
public:
    // Owns frame from here on; copying is deleted so that the frame is freed exactly once.
    explicit FfmpegPicture(AVFrame* frame) : m_frame(frame) {}
    ~FfmpegPicture() override { av_frame_free(&m_frame); }
    FfmpegPicture(const FfmpegPicture&) = delete;
    FfmpegPicture& operator=(const FfmpegPicture&) = delete;

    bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const override;

private:
    AVFrame* m_frame;
};

bool FfmpegPicture::ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                           size_t stride) const {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(m_frame->format));
    if (!d) return false;
    // The part's first sample in each plane; a chroma plane's sample covers
    // 2 x 2 pixels of 4:2:0, so an odd start takes the sample it lies in.
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    // Bytes per sample: depth 8 gives 1, depth 10 gives (10 + 7) / 8 = 2.
    const int bytes = (d->comp[0].depth + 7) / 8;
    for (int i = 0; i < 3; ++i) {
        const int shiftW = i ? d->log2_chroma_w : 0, shiftH = i ? d->log2_chroma_h : 0;
        // With chroma shifts of 1, a start of x = 5, y = 3 points chroma at row 1, column 2.
        planes[i] = m_frame->data[i] + size_t(y >> shiftH) * size_t(m_frame->linesize[i]) + size_t(x >> shiftW) * bytes;
        strides[i] = m_frame->linesize[i];
    }
    // Source and destination sizes are equal, so this converts the format without scaling.
    SwsContext* scaler =
        sws_getContext(int(width), int(height), AVPixelFormat(m_frame->format), int(width), int(height), AV_PIX_FMT_BGRA,
                       SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    // The picture's own matrix and range.
    const YuvMatrix matrix = MatrixOf(m_frame);
    const int* coefficients = sws_getCoefficients(matrix == YuvMatrix::Bt601    ? SWS_CS_ITU601
                                                  : matrix == YuvMatrix::Bt2020 ? SWS_CS_BT2020
                                                                                : SWS_CS_ITU709);
    // The source range follows the frame and the output is full range; brightness 0 with contrast
    // and saturation 1 << 16 (1.0 in 16.16 fixed point) leaves the picture unchanged.
    sws_setColorspaceDetails(scaler, coefficients, FullRangeOf(m_frame) ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    uint8_t* outPlanes[4] = {out};
    const int outStrides[4] = {int(stride)};
    const int rows = sws_scale(scaler, planes, strides, 0, int(height), outPlanes, outStrides);
    sws_freeContext(scaler);
    // False unless every row of the rectangle was written.
    return rows == int(height);
}

}  // namespace

void AdoptFrame(AVFrame* decoded, double seconds, VideoFrame* frame) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(decoded->format));
    std::array<VideoPlane, 3> planes;
    for (int i = 0; i < 3; ++i) {
        const bool chroma = i > 0;
        // Without a descriptor, the chroma planes are sized like the luma plane and the depth is
        // taken as 8 bits.
        const int shiftW = chroma && d ? d->log2_chroma_w : 0, shiftH = chroma && d ? d->log2_chroma_h : 0;
        VideoPlane& plane = planes[size_t(i)];
        plane.data = decoded->data[i];
        plane.bytesPerRow = decoded->linesize[i];
        // A chroma plane of an odd size covers the last column or row too.
        plane.width = uint32_t(-((-decoded->width) >> shiftW));
        plane.height = uint32_t(-((-decoded->height) >> shiftH));
    }
    PictureFormat format;
    format.bitsPerSample = d ? d->comp[0].depth : 8;
    format.matrix = MatrixOf(decoded);
    format.fullRange = FullRangeOf(decoded);
    frame->Adopt(std::make_unique<FfmpegPicture>(decoded), planes, format, seconds);
}

}  // namespace orv::video
