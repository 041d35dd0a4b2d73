// The send and receive loop of FFmpeg's decoders, the pictures' and the
// sound's alike: frames are taken while the decoder has them, packets given
// while it wants more, and once the packets run out the decoder is told, so
// that it gives what it still holds.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <functional>

namespace orv::video {

class DecodeLoop {
public:
    enum class Got {
        Frame,   // *frame holds the next one
        End,     // the decoder has given its last
        Failed,  // it cannot go on (*error says why)
    };
    // The next packet of the stream into *packet; false once there are no
    // more.
    using NextPacket = std::function<bool(AVPacket* packet)>;

    Got Receive(AVCodecContext* codec, AVFrame* frame, AVPacket* packet, const NextPacket& next, int* error);
    // After a flush, or with a decoder made anew: packets go in again.
    void Restart() { m_draining = false; }
    // Whether the packets have run out.
    bool Draining() const { return m_draining; }

private:
    // Damaged packets a decoder refuses are passed over, as many as this in
    // a row: more is a stream it cannot decode.
    static constexpr int kMostRefused = 50;

    bool m_draining = false;  // the packets have run out, and the decoder was told
    int m_refused = 0;        // packets refused in a row
};

}  // namespace orv::video
