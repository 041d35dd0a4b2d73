// One open of a video file, read by every decoder of it: its pictures' and
// its sound's, and next the further picture streams of the files 360°
// cameras record. FFmpeg's demuxer reads the file in the order it was
// written, the streams' packets interleaved: each reader takes its own
// stream's packets, and the packets of the other streams kept for a reader
// wait in their queues meanwhile, as ffplay's read thread fills its queues.
// A seek is one for every reader: it empties the queues and begins a new
// generation, which carries the time sought; a reader that meets a new
// generation starts afresh from there. Every call may come from any thread.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/result/Result.h"

namespace orv::video {

class Demuxer {
public:
    // A stretch of reading between two seeks.
    struct Generation {
        unsigned number = 0;
        double soughtTo = 0;  // the time of the video the seek that began it asked for
        bool operator==(const Generation&) const = default;
    };

    // Opens the file through fd (taken over: it is closed with the
    // demuxer), or by path where fd is negative, and reads its headers.
    static Result Open(int fd, const std::string& path, std::shared_ptr<Demuxer>* demuxer);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // The lock every use of Format() holds, while readers read on other
    // threads.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_lock); }
    AVFormatContext* Format() { return m_format; }

    // Whether the packets of stream are read for a reader of it (each
    // reader of a stream says so once; kept while any does). The others are
    // left out by the demuxer as far as it can. HoldFor keeps a stream's
    // packets from the start for a reader still to come (the sound, opened
    // once the pictures are), until that reader keeps them itself.
    void Keep(int stream);
    void Release(int stream);
    void HoldFor(int stream);

    // The next packet of stream into *packet (the caller unreferences it),
    // and the generation it belongs to into *generation; false at the end of
    // the file or where it breaks off.
    bool Next(int stream, AVPacket* packet, Generation* generation);

    // A seek for every reader, to the time seconds of the video: how does
    // the demuxer's own seeks (and any reading they need to find where they
    // landed) with the lock held; then the queues are emptied and a new
    // generation begins. Those waiting for a seek (OnSeek) are told.
    void Seek(double seconds, const std::function<void(AVFormatContext*)>& how);
    Generation Current();
    // told is called after each seek from now on, without the demuxer's lock
    // held, until StopTelling with the number this returns.
    int TellOfSeeks(std::function<void()> told);
    void StopTelling(int id);

private:
    Demuxer() = default;

    struct Kept {
        int stream = -1;
        int readers = 0;
        bool held = false;  // for a reader still to come
        std::deque<AVPacket*> packets;
        size_t bytes = 0;
    };
    Kept& KeptFor(int stream);
    void Discard(Kept& kept);
    Kept* KeptOf(int stream);
    void Empty(Kept& kept);

    std::mutex m_lock;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;  // over the descriptor, when one was given
    struct FileInput;
    std::unique_ptr<FileInput> m_input;
    std::vector<Kept> m_kept;
    Generation m_generation;
    std::mutex m_tellLock;  // guards m_toldOfSeeks, held while they are told
    std::vector<std::pair<int, std::function<void()>>> m_toldOfSeeks;
    int m_nextTold = 0;
};

}  // namespace orv::video
