// The sound server is driven through the threaded main loop: its own thread
// answers the server, and one lock (the loop's) guards the stream and this
// player's state. A feeder thread decodes outside that lock and writes what
// the server asks for. Each seek starts a new stream, so that the stream's
// own time counts from the seek's time and nothing queued before it is
// heard after it; the sound goes on once the pictures' seek of the file has
// come (SoundSource), of which the demuxer tells the feeder.
#include "platform/video/ffmpeg/PulseSound.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/video/ffmpeg/Demuxer.h"
#include "platform/video/ffmpeg/SoundSource.h"

namespace orv::video {

namespace {

// What the server is asked to keep queued: short, so that a seek or a
// pause is heard at once, and long enough for a feeder that shares two busy
// cores with the pictures' decoder.
constexpr pa_usec_t kQueued = 150 * PA_USEC_PER_MSEC;
constexpr size_t kBytesPerFrame = SoundSource::kChannels * sizeof(float);

class PulseSound final : public SoundPlayer {
public:
    explicit PulseSound(std::unique_ptr<SoundSource> source) : m_source(std::move(source)) {}
    ~PulseSound() override;

    Result Connect();
    void SetPlaying(bool playing) override;
    void SeekTo(double seconds) override;
    bool Position(double* seconds) override;
    Result Failure() override;

private:
    // The feeder thread.
    void Feed();
    // These three need the loop's lock.
    bool NewStream();
    void DropStream();
    void Cork(bool cork);

    static void Wake(pa_context*, void* self);
    static void WakeStream(pa_stream*, void* self);
    static void WakeWritable(pa_stream*, size_t, void* self);
    static void Uncorked(pa_stream* stream, int success, void* self);
    static void TimeFresh(pa_stream* stream, int success, void* self);

    std::unique_ptr<SoundSource> m_source;  // the feeder's alone
    int m_toldOfSeeks = 0;  // the demuxer's number for this player's wake-up
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::thread m_feeder;
    // Under the loop's lock:
    pa_stream* m_stream = nullptr;
    bool m_stop = false;
    bool m_playing = false;
    bool m_corked = true;
    // Whether the stream's time was read from the server since it last
    // began to play. Before that, the time it tells runs on from when it was
    // made, corked: after a slow seek it told the sound a second ahead of
    // what was heard, and the pictures jumped there.
    bool m_timeFresh = false;
    // How long the stream has been uncorked, by the steady clock: the time
    // it tells can be no more than that. Now and then, at a 5.7K loop
    // point, the time told stood at 1.1 s for the first half second after
    // the new stream began to play, and the pictures jumped there.
    double m_uncorkedBefore = 0;  // seconds, over the stream's earlier plays
    std::chrono::steady_clock::time_point m_uncorkedAt;
    bool m_seek = true;  // a new stream is due, from m_seekTo
    double m_seekTo = 0;
    double m_base = 0;       // the time of the stream's first sample
    uint64_t m_written = 0;  // sample frames written to the stream
    bool m_sourceEnded = false;
    Result m_failure;
};

class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

Result ServerFailure(pa_context* context, const char* what) {
    return Result::Fail(ResultStatus::Unsupported,
                        std::string(what) + " (" + pa_strerror(pa_context_errno(context)) + ")");
}

void PulseSound::Wake(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseSound*>(self)->m_loop, 0);
}
void PulseSound::WakeStream(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseSound*>(self)->m_loop, 0);
}
void PulseSound::WakeWritable(pa_stream*, size_t, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseSound*>(self)->m_loop, 0);
}

void PulseSound::Uncorked(pa_stream* stream, int success, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (!success || stream != sound->m_stream) return;
    if (pa_operation* o = pa_stream_update_timing_info(stream, TimeFresh, self)) pa_operation_unref(o);
}
void PulseSound::TimeFresh(pa_stream* stream, int success, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (success && stream == sound->m_stream && !sound->m_corked) sound->m_timeFresh = true;
}

Result PulseSound::Connect() {
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return Result::Fail(ResultStatus::Unsupported, "the sound server's main loop cannot be made");
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tessaly CAD Panorama");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tessalycad-orvalen");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, properties);
    pa_proplist_free(properties);
    if (!m_context) return Result::Fail(ResultStatus::Unsupported, "no connection to a sound server can be made");
    pa_context_set_state_callback(m_context, Wake, this);
    // Never a server started for the program: the desktop's own, or none.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return ServerFailure(m_context, "no sound server answers");
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return Result::Fail(ResultStatus::Unsupported, "the sound server's main loop cannot be started");
    {
        Locked hold(m_loop);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) return ServerFailure(m_context, "no sound server answers");
            pa_threaded_mainloop_wait(m_loop);
        }
    }
    // The pictures' seeks wake the feeder that waits for them.
    m_toldOfSeeks = m_source->Source().TellOfSeeks([this] {
        Locked hold(m_loop);
        pa_threaded_mainloop_signal(m_loop, 0);
    });
    m_feeder = std::thread([this] { Feed(); });
    return {};
}

PulseSound::~PulseSound() {
    if (m_toldOfSeeks) m_source->Source().StopTelling(m_toldOfSeeks);
    if (!m_loop) return;
    {
        Locked hold(m_loop);
        m_stop = true;
        pa_threaded_mainloop_signal(m_loop, 0);
    }
    if (m_feeder.joinable()) m_feeder.join();
    pa_threaded_mainloop_stop(m_loop);
    DropStream();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseSound::NewStream() {
    DropStream();
    const pa_sample_spec samples{PA_SAMPLE_FLOAT32NE, uint32_t(m_source->Rate()), uint8_t(SoundSource::kChannels)};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "video");
    m_stream = pa_stream_new_with_proplist(m_context, "Video", &samples, nullptr, properties);
    pa_proplist_free(properties);
    if (!m_stream) {
        m_failure = ServerFailure(m_context, "the sound server refuses the video's sound");
        return false;
    }
    pa_stream_set_state_callback(m_stream, WakeStream, this);
    pa_stream_set_write_callback(m_stream, WakeWritable, this);
    pa_buffer_attr queue;
    queue.maxlength = uint32_t(-1);
    queue.tlength = uint32_t(pa_usec_to_bytes(kQueued, &samples));
    queue.prebuf = uint32_t(-1);  // as much as tlength: it starts with a full queue
    queue.minreq = uint32_t(-1);
    queue.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    m_corked = true;
    m_timeFresh = false;
    m_uncorkedBefore = 0;
    m_written = 0;
    if (pa_stream_connect_playback(m_stream, nullptr, &queue, flags, nullptr, nullptr) < 0) {
        m_failure = ServerFailure(m_context, "the sound server refuses the video's sound");
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) {
            m_failure = ServerFailure(m_context, "the sound server refuses the video's sound");
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
}

void PulseSound::DropStream() {
    if (!m_stream) return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseSound::Cork(bool cork) {
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY || cork == m_corked) return;
    m_corked = cork;
    m_timeFresh = false;
    const auto now = std::chrono::steady_clock::now();
    if (cork)
        m_uncorkedBefore += std::chrono::duration<double>(now - m_uncorkedAt).count();
    else
        m_uncorkedAt = now;
    if (pa_operation* o = pa_stream_cork(m_stream, cork ? 1 : 0, cork ? nullptr : Uncorked, this))
        pa_operation_unref(o);
    // The last of the sound may be less than the queue the server waits
    // for before it starts.
    if (!cork && m_sourceEnded)
        if (pa_operation* o = pa_stream_trigger(m_stream, nullptr, nullptr)) pa_operation_unref(o);
}

void PulseSound::Feed() {
    std::vector<float> samples;
    Locked hold(m_loop);
    while (!m_stop) {
        if (!m_failure) {
            pa_threaded_mainloop_wait(m_loop);
            continue;
        }
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            m_failure = ServerFailure(m_context, "the sound server went away");
            continue;
        }
        if (m_seek) {
            m_seek = false;
            const double to = m_seekTo;
            DropStream();
            pa_threaded_mainloop_unlock(m_loop);
            m_source->SeekTo(to);
            pa_threaded_mainloop_lock(m_loop);
            if (m_seek || m_stop) continue;
            m_base = to;
            m_sourceEnded = false;
            if (NewStream()) Cork(!m_playing);
            continue;
        }
        if (!m_stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) {
            m_failure = ServerFailure(m_context, "the sound server dropped the video's sound");
            continue;
        }
        const size_t writable = pa_stream_writable_size(m_stream);
        if (m_sourceEnded || writable == size_t(-1) || writable < kBytesPerFrame) {
            pa_threaded_mainloop_wait(m_loop);
            continue;
        }
        pa_threaded_mainloop_unlock(m_loop);
        samples.clear();
        bool ended = false;
        // A sound that cannot be decoded on ends there: the pictures play
        // on by the system's clock.
        const Result read = m_source->Read(writable / kBytesPerFrame, &samples, &ended);
        pa_threaded_mainloop_lock(m_loop);
        if (m_seek || m_stop) continue;
        if (samples.empty() && !ended && read && m_source->Waiting()) {
            // The pictures' seek is still to come: woken when it has.
            pa_threaded_mainloop_wait(m_loop);
            continue;
        }
        const size_t bytes = samples.size() * sizeof(float);
        if (bytes > 0 && pa_stream_write(m_stream, samples.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0)
            m_written += bytes / kBytesPerFrame;
        if (ended || !read) {
            m_sourceEnded = true;
            if (!m_corked)
                if (pa_operation* o = pa_stream_trigger(m_stream, nullptr, nullptr)) pa_operation_unref(o);
        }
    }
}

void PulseSound::SetPlaying(bool playing) {
    Locked hold(m_loop);
    m_playing = playing;
    if (!m_seek) Cork(!playing);
}

void PulseSound::SeekTo(double seconds) {
    Locked hold(m_loop);
    Cork(true);  // nothing more of the old time is heard
    m_seek = true;
    m_seekTo = seconds;
    pa_threaded_mainloop_signal(m_loop, 0);
}

bool PulseSound::Position(double* seconds) {
    Locked hold(m_loop);
    if (!m_failure) return false;
    if (m_seek) {  // the new stream is still to come; it starts there
        *seconds = m_seekTo;
        return true;
    }
    pa_usec_t heard = 0;
    if (!m_timeFresh || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY || pa_stream_get_time(m_stream, &heard) < 0)
        return false;
    const double played = double(heard) / PA_USEC_PER_SEC;
    // More than it could have played: not a time heard. (A percent for a
    // sound card's clock that runs faster than the system's.)
    double uncorked = m_uncorkedBefore;
    if (!m_corked) uncorked += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_uncorkedAt).count();
    if (played > 1.01 * uncorked + 0.05) return false;
    // Played out: the sound is over, and says nothing more of the time.
    if (m_sourceEnded && played * m_source->Rate() + 1 >= double(m_written)) return false;
    *seconds = m_base + played;
    return true;
}

Result PulseSound::Failure() {
    Locked hold(m_loop);
    return m_failure;
}

}  // namespace

Result OpenPulseSound(std::shared_ptr<Demuxer> demuxer, int pictures, std::unique_ptr<SoundPlayer>* sound) {
    auto source = std::make_unique<SoundSource>();
    if (Result opened = source->Open(std::move(demuxer), pictures); !opened) return opened;
    auto player = std::make_unique<PulseSound>(std::move(source));
    if (Result connected = player->Connect(); !connected) return connected;
    *sound = std::move(player);
    return {};
}

}  // namespace orv::video
