// A video decoded ahead of its playing, on a thread of its own: a few
// pictures kept ready in order, which the player takes as their times come
// on its clock, by the rules of ReadyPictures. The player never waits for
// the decoder. Seeking drops what is ready and decodes on from the time
// asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "panorama/playback/ReadyPictures.h"
#include "platform/clock/Clock.h"
#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::playback {

using orv::video::VideoDecoder;
using orv::video::VideoInfo;

class VideoReader {
public:
    // clock: the steady clock that spaces a slow decoder's pictures and
    // times its skips (it must outlive the reader); ahead: the pictures
    // kept ready (each holds a decoded frame's memory).
    explicit VideoReader(std::unique_ptr<VideoDecoder> decoder, const orv::clock::Clock& clock = orv::clock::Steady(),
                         size_t ahead = 4);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const VideoInfo& Info() const { return m_info; }
    // The decoder, for what reads the same file beside it (its sound): only
    // what its open fixed may be asked of it, the reader's thread decoding
    // meanwhile.
    VideoDecoder& Decoder() { return *m_decoder; }

    // The picture due at seconds on the player's clock (see
    // ReadyPictures::TakeDue). False when none is due yet (frame untouched).
    bool TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped);
    // The next ready picture, whatever its time (the first one of a start
    // or a seek). False when none is ready yet.
    bool TakeNext(VideoFrame* frame);

    // Drops what is ready and decodes from the picture shown at seconds.
    void SeekTo(double seconds);

    // Waits until a picture is ready or the decoder has given its last;
    // false when timeout passed first.
    bool WaitForPicture(std::chrono::milliseconds timeout);
    // Waits until the decoder has made all it may for now (every place
    // taken, or its last picture given); false when timeout passed first.
    bool WaitFilled(std::chrono::milliseconds timeout);

    // Whether the decoder has given its last picture and none is ready.
    bool Ended();
    // Why decoding stopped early, when it did.
    Result Failure();

private:
    void Run();

    VideoInfo m_info;
    std::unique_ptr<VideoDecoder> m_decoder;  // the thread's alone
    const orv::clock::Clock& m_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;      // the decoder's thread waits on it
    std::condition_variable m_gave;      // a picture made ready, or the end
    ReadyPictures m_pictures;
    bool m_stop = false;
    bool m_seek = false;
    double m_seekTo = 0;
    unsigned m_generation = 0;  // counts seeks: a picture decoded before one is dropped
    std::thread m_thread;
};

}  // namespace orv::playback
