#include "platform/video/ffmpeg/SoundSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "platform/video/ffmpeg/FfmpegLog.h"

namespace orv::video {

namespace {

// The longest silence put before a stream that starts late: more is a time
// stamp that lies.
constexpr double kMostLeadIn = 1.0;

}  // namespace

struct SoundSource::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resample = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    int64_t start = 0;     // the file's first time, in the stream's time base
    int rate = 0;
    bool draining = false;  // the packets are all sent
    bool ended = false;
    // After a seek: the time the next sample must have; samples before it
    // are cut away, a gap before it is filled with silence.
    bool placing = false;
    double placeAt = 0;

    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resample);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

SoundSource::SoundSource() : m(std::make_unique<State>()) {}
SoundSource::~SoundSource() = default;

int SoundSource::Rate() const { return m->rate; }

Result SoundSource::Open(const std::string& path) {
    HookLog();
    if (int e = avformat_open_input(&m->format, path.c_str(), nullptr, nullptr); e < 0)
        return Result::Fail(ResultStatus::BadInput, "not a video that can be read (" + Why(e) + ")");
    // MP4's and Matroska's headers tell a sound's rate and channels; only
    // where they do not are the streams probed, which decodes a picture of
    // each video stream too (a third of a second for a 4K one).
    const auto told = [this] {
        for (unsigned i = 0; i < m->format->nb_streams; ++i) {
            const AVCodecParameters* p = m->format->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0))
                return false;
        }
        return m->format->nb_streams > 0;
    };
    if (!told())
        if (int e = avformat_find_stream_info(m->format, nullptr); e < 0)
            return Result::Fail(ResultStatus::BadInput, "its streams cannot be read (" + Why(e) + ")");
    const int video = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = nullptr;
    m->stream = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, video >= 0 ? video : -1, &codec, 0);
    if (m->stream == AVERROR_STREAM_NOT_FOUND) return Result::Fail(ResultStatus::Unsupported, "the file has no sound");
    const AVStream* stream = m->format->streams[std::max(m->stream, 0)];
    if (m->stream < 0 || !codec)
        return Result::Fail(ResultStatus::Unsupported, std::string("no decoder for its sound (") +
                                                           avcodec_get_name(stream->codecpar->codec_id) +
                                                           ") on this system");
    m->codec = avcodec_alloc_context3(codec);
    m->packet = av_packet_alloc();
    m->frame = av_frame_alloc();
    if (!m->codec || !m->packet || !m->frame) return Result::Fail(ResultStatus::BadInput, "out of memory");
    if (avcodec_parameters_to_context(m->codec, stream->codecpar) < 0)
        return Result::Fail(ResultStatus::BadInput, "its sound's parameters cannot be read");
    m->codec->thread_count = 1;
    if (int e = avcodec_open2(m->codec, codec, nullptr); e < 0)
        return Result::Fail(ResultStatus::Unsupported,
                            std::string("its sound (") + codec->name + ") cannot be decoded (" + Why(e) + ")");
    if (m->codec->sample_rate <= 0 || m->codec->sample_rate > 384000 || m->codec->ch_layout.nb_channels <= 0)
        return Result::Fail(ResultStatus::BadInput, "its sound has no sample rate or channels");
    m->rate = m->codec->sample_rate;
    // Mixed down (or up) to stereo at the stream's rate: the server
    // converts the rate to the device's where it must.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&m->resample, &stereo, AV_SAMPLE_FMT_FLT, m->rate, &m->codec->ch_layout,
                            m->codec->sample_fmt, m->rate, 0, nullptr) < 0 ||
        swr_init(m->resample) < 0)
        return Result::Fail(ResultStatus::Unsupported, "its sound cannot be converted for playing");
    // Times from the file's start, as the pictures' are from the video
    // stream's start: the container's start is the common origin.
    m->timeBase = av_q2d(stream->time_base);
    const AVStream* pictures = video >= 0 ? m->format->streams[video] : stream;
    const double origin = pictures->start_time != AV_NOPTS_VALUE ? pictures->start_time * av_q2d(pictures->time_base) : 0;
    m->start = int64_t(std::llround(origin / m->timeBase));
    for (unsigned i = 0; i < m->format->nb_streams; ++i)
        if (int(i) != m->stream) m->format->streams[i]->discard = AVDISCARD_ALL;
    m->placing = true;
    m->placeAt = 0;
    return {};
}

void SoundSource::SeekTo(double seconds) {
    const int64_t target = m->start + int64_t(std::floor(std::max(0.0, seconds) / m->timeBase));
    if (av_seek_frame(m->format, m->stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m->format, m->stream, m->start, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m->codec);
    swr_close(m->resample);
    swr_init(m->resample);
    m->draining = m->ended = false;
    m->placing = true;
    m->placeAt = std::max(0.0, seconds);
}

Result SoundSource::Read(size_t maxFrames, std::vector<float>* samples, bool* ended) {
    *ended = false;
    const size_t before = samples->size();
    int refused = 0;
    while (!m->ended && samples->size() - before < maxFrames * kChannels) {
        const int got = avcodec_receive_frame(m->codec, m->frame);
        if (got == 0) {
            const size_t at = samples->size();
            const int most = swr_get_out_samples(m->resample, m->frame->nb_samples);
            samples->resize(at + size_t(std::max(most, 0)) * kChannels);
            auto* out = reinterpret_cast<uint8_t*>(samples->data() + at);
            const int made = swr_convert(m->resample, &out, most, const_cast<const uint8_t**>(m->frame->extended_data),
                                         m->frame->nb_samples);
            samples->resize(at + size_t(std::max(made, 0)) * kChannels);
            if (m->placing && made > 0) {
                // The first samples after a seek: put where their time says.
                m->placing = false;
                const int64_t stamp = m->frame->best_effort_timestamp;
                const double seconds = stamp != AV_NOPTS_VALUE ? double(stamp - m->start) * m->timeBase : m->placeAt;
                const double early = m->placeAt - seconds;
                if (early > 0) {
                    const size_t cut = std::min(size_t(made), size_t(std::llround(early * m->rate)));
                    samples->erase(samples->begin() + long(at), samples->begin() + long(at + cut * kChannels));
                    if (cut == size_t(made)) m->placing = true;  // the whole frame was before the time
                } else if (-early < kMostLeadIn) {
                    samples->insert(samples->begin() + long(at), size_t(std::llround(-early * m->rate)) * kChannels,
                                    0.0f);
                }
            }
            av_frame_unref(m->frame);
            continue;
        }
        if (got == AVERROR_EOF || (got == AVERROR(EAGAIN) && m->draining)) {
            m->ended = true;
            break;
        }
        if (got != AVERROR(EAGAIN))
            return Result::Fail(ResultStatus::BadInput, "its sound cannot be decoded (" + Why(got) + ")");
        const int read = av_read_frame(m->format, m->packet);
        if (read < 0) {
            avcodec_send_packet(m->codec, nullptr);
            m->draining = true;
            continue;
        }
        if (m->packet->stream_index == m->stream) {
            const int sent = avcodec_send_packet(m->codec, m->packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++refused > 50) {
                av_packet_unref(m->packet);
                return Result::Fail(ResultStatus::BadInput, "its sound cannot be decoded (" + Why(sent) + ")");
            }
            if (sent >= 0) refused = 0;
        }
        av_packet_unref(m->packet);
    }
    *ended = m->ended;
    return {};
}

}  // namespace orv::video
