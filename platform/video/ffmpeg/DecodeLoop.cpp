#include "platform/video/ffmpeg/DecodeLoop.h"

namespace orv::video {

DecodeLoop::Got DecodeLoop::Receive(AVCodecContext* codec, AVFrame* frame, AVPacket* packet, const NextPacket& next,
                                    int* error) {
    for (;;) {
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0) return Got::Frame;
        if (got == AVERROR_EOF) return Got::End;
        if (got != AVERROR(EAGAIN)) {
            *error = got;
            return Got::Failed;
        }
        if (m_draining) return Got::End;  // it wants more, and there is none
        if (!next(packet)) {
            // The end, or data that ends early or breaks off: what was read
            // is all there is.
            avcodec_send_packet(codec, nullptr);
            m_draining = true;
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (sent >= 0) {
            m_refused = 0;
        } else if (sent != AVERROR(EAGAIN) && ++m_refused > kMostRefused) {
            *error = sent;
            return Got::Failed;
        }
    }
}

}  // namespace orv::video
