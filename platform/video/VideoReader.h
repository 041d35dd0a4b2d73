// A video decoded ahead of its playing, on threads of its own: pictures kept
// ready in order, which the player takes as their times come on its clock.
// The player never waits for the decoder. Two ways of reading stand behind
// it:
// - StreamReader: one decoder goes through the stream, on the frame threads
//   it was opened with. The player reads so.
// - RunReader, where the file's index tells where its keyframes lie and
//   more than one worker is asked for: the runs of pictures from one
//   keyframe to the next are decoded on several decoders at once, each on a
//   run of its own, the next ones ahead of their time. On two cores it did
//   worse than one decoder of two frame threads, at 4K and at 5.7K, and
//   held more memory; it is kept, with its tests, for decoders whose own
//   threads leave cores idle.
// Either way the picture never lags the clock by much more than kMaxLag: a
// decoder too slow for its video leaves out the end of each run rather than
// falling further and further behind.
#pragma once

#include <memory>
#include <vector>

#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::video {

// How far the picture may lag the clock before the decoder skips ahead.
constexpr double kMaxLag = 0.5;
// How long the pictures a decoder holds take to come out once it is told to
// skip (two frame threads' pictures at 5.7K): a skip asked for only at
// kMaxLag behind would show them later than that.
constexpr double kHeldComeOut = 0.15;

class VideoReader {
public:
    virtual ~VideoReader() = default;

    // A reader of decoder's video (the decoder as opened, or with its first
    // pictures taken: it goes on from there), on up to workers decoders at
    // once; ahead: the pictures kept ready while the decoders keep up (each
    // holds a decoded frame's memory).
    static std::unique_ptr<VideoReader> Make(std::unique_ptr<VideoDecoder> decoder, unsigned workers,
                                             size_t ahead = 4);

    virtual const VideoInfo& Info() const = 0;

    // The picture due at seconds on the player's clock, into frame: the
    // latest ready one whose time has come, the ready ones before it
    // dropped, or, where the decoder is behind, the earliest one not more
    // than kMaxLag late, half a period after the last at the soonest. The
    // times of the dropped ones are added to *dropped. False when none is
    // due yet (frame untouched).
    virtual bool TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) = 0;
    // The next ready picture, whatever its time (the first one of a start
    // or a seek). False when none is ready yet.
    virtual bool TakeNext(VideoFrame* frame) = 0;

    // Drops what is ready and decodes from the picture shown at seconds.
    virtual void SeekTo(double seconds) = 0;
    // Whether the player goes back to the start at the end: a reader may
    // then decode the first pictures ahead as the end nears, for the seek
    // to the start.
    virtual void SetLooping(bool loop) = 0;

    // Whether the decoders have given their last picture and none is ready.
    virtual bool Ended() = 0;
    // Why decoding stopped early, when it did.
    virtual Result Failure() = 0;
};

}  // namespace orv::video
