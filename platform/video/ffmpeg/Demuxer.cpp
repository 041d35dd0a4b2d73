#include "platform/video/ffmpeg/Demuxer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/video/ffmpeg/FfmpegLog.h"

namespace orv::video {

namespace {

// The most a queue holds for a reader that does not read (its packets the
// oldest first given up): a bound on memory, far above what a reader a
// second behind the others needs at 5.7K.
constexpr size_t kMostQueued = size_t(64) << 20;

// FFmpeg's input buffer over the descriptor.
constexpr int kInputBuffer = 64 * 1024;

}  // namespace

// FFmpeg reads through a descriptor the caller opened: by position, so that
// nothing else that reads the same descriptor moves where it reads.
struct Demuxer::FileInput {
    int fd = -1;
    int64_t position = 0;

    ~FileInput() {
        if (fd >= 0) close(fd);
    }

    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* in = static_cast<FileInput*>(opaque);
        for (;;) {
            const ssize_t got = pread(in->fd, buffer, size_t(size), off_t(in->position));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return AVERROR(errno);
            if (got == 0) return AVERROR_EOF;
            in->position += got;
            return int(got);
        }
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* in = static_cast<FileInput*>(opaque);
        struct stat st;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return fstat(in->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
            case SEEK_SET:
                in->position = offset;
                break;
            case SEEK_CUR:
                in->position += offset;
                break;
            case SEEK_END:
                if (fstat(in->fd, &st) != 0) return AVERROR(errno);
                in->position = int64_t(st.st_size) + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        return in->position;
    }
};

Result Demuxer::Open(int fd, const std::string& path, std::shared_ptr<Demuxer>* demuxer) {
    HookLog();
    std::shared_ptr<Demuxer> d(new Demuxer());
    if (fd >= 0) {
        d->m_input = std::make_unique<FileInput>();
        d->m_input->fd = fd;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kInputBuffer));
        d->m_io = buffer ? avio_alloc_context(buffer, kInputBuffer, 0, d->m_input.get(), &FileInput::Read, nullptr,
                                              &FileInput::Seek)
                         : nullptr;
        if (!d->m_io) {
            av_free(buffer);
            return Result::Fail(ResultStatus::BadInput, "out of memory");
        }
        d->m_format = avformat_alloc_context();
        if (!d->m_format) return Result::Fail(ResultStatus::BadInput, "out of memory");
        d->m_format->pb = d->m_io;
        d->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // The path still names the file for the demuxer's guess by its ending.
    if (int e = avformat_open_input(&d->m_format, path.c_str(), nullptr, nullptr); e < 0)
        return Result::Fail(ResultStatus::BadInput, "not a video that can be read (" + Why(e) + ")");
    *demuxer = std::move(d);
    return {};
}

Demuxer::~Demuxer() {
    for (Kept& kept : m_kept) Empty(kept);
    avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

Demuxer::Kept* Demuxer::KeptOf(int stream) {
    for (Kept& kept : m_kept)
        if (kept.stream == stream) return &kept;
    return nullptr;
}

Demuxer::Kept& Demuxer::KeptFor(int stream) {
    if (Kept* kept = KeptOf(stream)) return *kept;
    m_kept.push_back({});
    m_kept.back().stream = stream;
    return m_kept.back();
}

void Demuxer::Empty(Kept& kept) {
    for (AVPacket*& packet : kept.packets) av_packet_free(&packet);
    kept.packets.clear();
    kept.bytes = 0;
}

void Demuxer::Discard(Kept& kept) {
    if (kept.readers > 0 || kept.held) return;
    Empty(kept);
    if (m_format && kept.stream >= 0 && unsigned(kept.stream) < m_format->nb_streams)
        m_format->streams[kept.stream]->discard = AVDISCARD_ALL;
}

void Demuxer::Keep(int stream) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (stream < 0 || unsigned(stream) >= m_format->nb_streams) return;
    Kept& kept = KeptFor(stream);
    ++kept.readers;
    kept.held = false;
    m_format->streams[stream]->discard = AVDISCARD_DEFAULT;
}

void Demuxer::HoldFor(int stream) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (stream < 0 || unsigned(stream) >= m_format->nb_streams) return;
    KeptFor(stream).held = true;
    m_format->streams[stream]->discard = AVDISCARD_DEFAULT;
}

void Demuxer::Release(int stream) {
    std::lock_guard<std::mutex> hold(m_lock);
    Kept* kept = KeptOf(stream);
    if (!kept) return;
    if (kept->readers > 0) --kept->readers;
    Discard(*kept);
}

bool Demuxer::Next(int stream, AVPacket* packet, Generation* generation) {
    std::lock_guard<std::mutex> hold(m_lock);
    *generation = m_generation;
    if (Kept* mine = KeptOf(stream); mine && !mine->packets.empty()) {
        AVPacket* queued = mine->packets.front();
        mine->packets.pop_front();
        mine->bytes -= size_t(queued->size);
        av_packet_move_ref(packet, queued);
        av_packet_free(&queued);
        return true;
    }
    for (;;) {
        if (av_read_frame(m_format, packet) < 0) return false;
        if (packet->stream_index == stream) return true;
        Kept* other = KeptOf(packet->stream_index);
        if (!other || (other->readers == 0 && !other->held)) {
            av_packet_unref(packet);
            continue;
        }
        AVPacket* queued = av_packet_alloc();
        if (!queued) {
            av_packet_unref(packet);
            continue;
        }
        av_packet_move_ref(queued, packet);
        other->packets.push_back(queued);
        other->bytes += size_t(queued->size);
        while (other->bytes > kMostQueued && other->packets.size() > 1) {
            AVPacket* oldest = other->packets.front();
            other->packets.pop_front();
            other->bytes -= size_t(oldest->size);
            av_packet_free(&oldest);
        }
    }
}

void Demuxer::Seek(double seconds, const std::function<void(AVFormatContext*)>& how) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        how(m_format);
        for (Kept& kept : m_kept) Empty(kept);
        m_generation = {m_generation.number + 1, seconds};
    }
    // Under a lock of their own: StopTelling waits for a call under way.
    std::lock_guard<std::mutex> telling(m_tellLock);
    for (const auto& [id, tell] : m_toldOfSeeks) tell();
}

Demuxer::Generation Demuxer::Current() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_generation;
}

int Demuxer::TellOfSeeks(std::function<void()> told) {
    std::lock_guard<std::mutex> telling(m_tellLock);
    m_toldOfSeeks.emplace_back(++m_nextTold, std::move(told));
    return m_nextTold;
}

void Demuxer::StopTelling(int id) {
    std::lock_guard<std::mutex> telling(m_tellLock);
    std::erase_if(m_toldOfSeeks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace orv::video
