#include "platform/video/ffmpeg/SoundSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "platform/video/ffmpeg/DecodeLoop.h"
#include "platform/video/ffmpeg/Demuxer.h"
#include "platform/video/ffmpeg/FfmpegLog.h"

namespace orv::video {

namespace {

// The longest silence put before a stream that starts late: more is a time
// stamp that lies.
constexpr double kMostLeadIn = 1.0;

}  // namespace

struct SoundSource::State {
    AVCodecContext* codec = nullptr;
    SwrContext* resample = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    int64_t start = 0;  // the file's first time, in the stream's time base
    int rate = 0;
    DecodeLoop loop;
    bool ended = false;
    // The demuxer's generation read, and whether a packet of it was.
    unsigned generation = 0;
    bool readSince = false;
    // After SeekTo, until the pictures' seek comes: the generation current
    // then.
    bool waiting = false;
    unsigned waitingAfter = 0;
    // After a seek: the time the next sample must have; samples before it
    // are cut away, a gap before it is filled with silence.
    bool placing = false;
    double placeAt = 0;

    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resample);
        avcodec_free_context(&codec);
    }
};

SoundSource::SoundSource() : m(std::make_unique<State>()) {}

SoundSource::~SoundSource() {
    if (m_demuxer && m->stream >= 0) m_demuxer->Release(m->stream);
}

int SoundSource::Rate() const { return m->rate; }

Result SoundSource::Open(std::shared_ptr<Demuxer> demuxer, int pictures) {
    HookLog();
    {
        const auto hold = demuxer->Lock();
        AVFormatContext* format = demuxer->Format();
        const AVCodec* codec = nullptr;
        m->stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, pictures, &codec, 0);
        if (m->stream == AVERROR_STREAM_NOT_FOUND) {
            m->stream = -1;
            return Result::Fail(ResultStatus::Unsupported, "the file has no sound");
        }
        const AVStream* stream = format->streams[std::max(m->stream, 0)];
        if (m->stream < 0 || !codec) {
            m->stream = -1;
            return Result::Fail(ResultStatus::Unsupported, std::string("no decoder for its sound (") +
                                                               avcodec_get_name(stream->codecpar->codec_id) +
                                                               ") on this system");
        }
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
        const AVStream* video = pictures >= 0 ? format->streams[pictures] : stream;
        const double origin = video->start_time != AV_NOPTS_VALUE ? video->start_time * av_q2d(video->time_base) : 0;
        m->start = int64_t(std::llround(origin / m->timeBase));
    }
    // The packets held for the sound since the pictures' open are its now.
    demuxer->Keep(m->stream);
    m_demuxer = std::move(demuxer);
    const Demuxer::Generation now = m_demuxer->Current();
    Restart(now.number, now.soughtTo);
    return {};
}

void SoundSource::Restart(unsigned generation, double seconds) {
    avcodec_flush_buffers(m->codec);
    swr_close(m->resample);
    swr_init(m->resample);
    m->loop.Restart();
    m->ended = false;
    m->generation = generation;
    m->readSince = false;
    m->placing = true;
    m->placeAt = std::max(0.0, seconds);
}

void SoundSource::SeekTo(double seconds) {
    seconds = std::max(0.0, seconds);
    // The pictures' seek to the time may have come already, or (for the
    // start) none is needed; else it is waited for.
    const Demuxer::Generation now = m_demuxer->Current();
    if (now.soughtTo == seconds && (now.number != m->generation || !m->readSince)) {
        m->waiting = false;
        Restart(now.number, seconds);
        return;
    }
    Restart(m->generation, seconds);
    m->waiting = true;
    m->waitingAfter = now.number;
}

bool SoundSource::Waiting() {
    if (!m->waiting) return false;
    const Demuxer::Generation now = m_demuxer->Current();
    if (now.number == m->waitingAfter) return true;
    m->waiting = false;
    Restart(now.number, now.soughtTo);
    return false;
}

Result SoundSource::Read(size_t maxFrames, std::vector<float>* samples, bool* ended) {
    *ended = false;
    if (Waiting()) return {};
    const size_t before = samples->size();
    const DecodeLoop::NextPacket next = [this](AVPacket* packet) {
        Demuxer::Generation generation;
        if (!m_demuxer->Next(m->stream, packet, &generation)) return false;
        if (generation.number != m->generation) {
            // The pictures sought without the sound being told: it goes on
            // from their time.
            Restart(generation.number, generation.soughtTo);
        }
        m->readSince = true;
        return true;
    };
    while (!m->ended && samples->size() - before < maxFrames * kChannels) {
        int error = 0;
        const DecodeLoop::Got got = m->loop.Receive(m->codec, m->frame, m->packet, next, &error);
        if (got == DecodeLoop::Got::End) {
            m->ended = true;
            break;
        }
        if (got == DecodeLoop::Got::Failed)
            return Result::Fail(ResultStatus::BadInput, "its sound cannot be decoded (" + Why(error) + ")");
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
                samples->insert(samples->begin() + long(at), size_t(std::llround(-early * m->rate)) * kChannels, 0.0f);
            }
        }
        av_frame_unref(m->frame);
    }
    *ended = m->ended;
    return {};
}

}  // namespace orv::video
