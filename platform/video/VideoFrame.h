// One decoded picture of a video, as the decoder made it: its planes of Y,
// Cb and Cr samples, never converted on the CPU (the shader that draws the
// sphere converts them), and the time it is shown at. Owns a reference to
// the decoder's frame; moving it hands that on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;

namespace orv::video {

// How the samples become RGB.
enum class YuvMatrix { Bt601, Bt709, Bt2020 };

struct VideoPlane {
    const uint8_t* data = nullptr;
    int bytesPerRow = 0;
    uint32_t width = 0, height = 0;  // in samples
};

class VideoFrame {
public:
    VideoFrame();
    ~VideoFrame();
    VideoFrame(VideoFrame&&) noexcept;
    VideoFrame& operator=(VideoFrame&&) noexcept;

    bool Empty() const { return !m_frame; }
    // Y, Cb, Cr.
    const VideoPlane& Plane(int i) const { return m_planes[i]; }
    uint32_t Width() const { return m_planes[0].width; }
    uint32_t Height() const { return m_planes[0].height; }
    // 8, or 10 for samples stored in the low bits of 16-bit words.
    int BitsPerSample() const { return m_bits; }
    YuvMatrix Matrix() const { return m_matrix; }
    bool FullRange() const { return m_fullRange; }
    double Seconds() const { return m_seconds; }

    // The part of the picture from (x, y), width x height pixels, as BGRA
    // rows of stride bytes in out, converted by FFmpeg's scaler: for the
    // tools that make pictures of a frame, never for the frames shown.
    // False when the part does not lie in the picture or the scaler fails.
    bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const;

    // Takes frame (planar 4:2:0 or 4:4:4, 8 or 10 bits); seconds: when it shows.
    void Adopt(AVFrame* frame, double seconds);
    void Reset();

private:
    AVFrame* m_frame = nullptr;
    VideoPlane m_planes[3];
    int m_bits = 8;
    YuvMatrix m_matrix = YuvMatrix::Bt709;
    bool m_fullRange = false;
    double m_seconds = 0;
};

}  // namespace orv::video
