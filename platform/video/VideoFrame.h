// One decoded picture of a video, as the decoder made it: its planes of Y,
// Cb and Cr samples, never converted on the CPU (the shader that draws the
// sphere converts them), and the time it is shown at. The picture's memory
// is the decoder's own, held by the video module that made it; moving a
// frame hands that on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orv::video {

// How the samples become RGB.
enum class YuvMatrix { Bt601, Bt709, Bt2020 };

// A plane of samples. A picture put together from two decoders' pictures
// side by side (a dual-lens camera's lenses recorded apart) keeps each
// side's samples where its decoder made them: the samples from column split
// on lie in the second part, so that nothing is copied to join them.
struct VideoPlane {
    const uint8_t* data = nullptr;
    int bytesPerRow = 0;
    uint32_t width = 0, height = 0;  // in samples
    uint32_t split = 0;              // where the second part begins; 0: the plane is one part
    const uint8_t* secondData = nullptr;
    int secondBytesPerRow = 0;

    // The sample at column x of row (bytesPerSample bytes each); the ones
    // after it on the row lie beside it up to PartEnd(x).
    const uint8_t* At(uint32_t x, uint32_t row, size_t bytesPerSample) const {
        if (split > 0 && x >= split)
            return secondData + size_t(row) * size_t(secondBytesPerRow) + size_t(x - split) * bytesPerSample;
        return data + size_t(row) * size_t(bytesPerRow) + size_t(x) * bytesPerSample;
    }
    // The end of the part that holds column x.
    uint32_t PartEnd(uint32_t x) const { return split > 0 && x < split ? split : width; }
    // The row length of the part that holds column x, in bytes.
    int PartBytesPerRow(uint32_t x) const { return split > 0 && x >= split ? secondBytesPerRow : bytesPerRow; }
};

struct PictureFormat {
    int bitsPerSample = 8;  // 8, or 10 for samples stored in the low bits of 16-bit words
    YuvMatrix matrix = YuvMatrix::Bt709;
    bool fullRange = false;
};

// What keeps a decoded picture's memory alive, and converts a part of it for
// the tools; made and freed by the video module.
class HeldPicture {
public:
    virtual ~HeldPicture() = default;
    // The part from (x, y), width x height pixels (already checked to lie in
    // the picture), as BGRA rows of stride bytes in out.
    virtual bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const = 0;
};

class VideoFrame {
public:
    bool Empty() const { return !m_held; }
    // Y, Cb, Cr.
    const VideoPlane& Plane(int i) const { return m_planes[size_t(i)]; }
    uint32_t Width() const { return m_planes[0].width; }
    uint32_t Height() const { return m_planes[0].height; }
    int BitsPerSample() const { return m_format.bitsPerSample; }
    YuvMatrix Matrix() const { return m_format.matrix; }
    bool FullRange() const { return m_format.fullRange; }
    double Seconds() const { return m_seconds; }

    // The part of the picture from (x, y), width x height pixels, as BGRA
    // rows of stride bytes in out, converted by the video module: for the
    // tools that make pictures of a frame, never for the frames shown.
    // False when the part does not lie in the picture or the conversion fails.
    bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const;

    // Takes a picture the module decoded (planar 4:2:0 or 4:4:4); seconds:
    // when it shows.
    void Adopt(std::unique_ptr<HeldPicture> held, const std::array<VideoPlane, 3>& planes, PictureFormat format,
               double seconds);
    void Reset();

private:
    std::unique_ptr<HeldPicture> m_held;
    std::array<VideoPlane, 3> m_planes{};
    PictureFormat m_format;
    double m_seconds = 0;
};

}  // namespace orv::video
