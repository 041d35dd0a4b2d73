// A video file's pictures, decoded by FFmpeg's libraries in presentation
// order or from any time, on as many threads as the caller gives. The one
// place the program calls libavformat and libavcodec: their log goes
// through one hook (quiet but for errors, which the Result carries), and
// every failure comes back as a Result with one line of English.
#pragma once

#include <memory>
#include <string>

#include "platform/result/Result.h"
#include "platform/video/VideoFrame.h"
#include "platform/video/VideoInfo.h"

namespace orv::video {

class VideoDecoder {
public:
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the best video stream of the file at path. threads: the
    // decoder's threads (0: one per core).
    static Result Open(const std::string& path, unsigned threads, std::unique_ptr<VideoDecoder>* decoder);

    const VideoInfo& Info() const;

    // The next picture in presentation order. At the end of the stream the
    // answer is Ok and frame is left empty. Damaged data is skipped as far
    // as the decoder can go past it; a file that ends early ends there.
    Result Next(VideoFrame* frame);

    // The first picture shown at or after seconds (the last one, for a time
    // past the end): the stream is sought to the keyframe before that time
    // and decoded on from there. Next then goes on after it.
    Result FrameAt(double seconds, VideoFrame* frame);

    // Leaves out the pictures up to the next keyframe, for a player that
    // has fallen behind: Next gives that keyframe's picture next (a
    // picture between keyframes needs the ones before it). Nothing is left
    // out once the stream's last packet has been read.
    void SkipToKeyframe();

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m;
};

}  // namespace orv::video
