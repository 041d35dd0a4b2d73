// A video file's pictures, decoded in presentation order or from any time,
// on as many threads as the caller gives. The decoding is done by the video
// module (FFmpeg's libraries behind one entry point), which is loaded on the
// first Open: the programs that never open a video never map those
// libraries. Every failure comes back as a Result with one line of English.
#pragma once

#include <memory>
#include <string>

#include "platform/result/Result.h"
#include "platform/video/VideoFrame.h"
#include "platform/video/VideoInfo.h"

namespace orv::video {

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;

    // Opens the best video stream of the file at path. threads: the
    // decoder's threads (0: one per core). Fails, saying why, when the video
    // module cannot be loaded.
    static Result Open(const std::string& path, unsigned threads, std::unique_ptr<VideoDecoder>* decoder);
    // The same through fd, a descriptor of the file opened already (taken
    // over: it is closed with the decoder, or at once where the open
    // fails), or by path where fd is negative. keepSound: the file's sound
    // is to be played beside the pictures (SoundPlayer::Open), reading the
    // same open: its packets are kept from the start.
    static Result OpenFile(int fd, const std::string& path, unsigned threads, bool keepSound,
                           std::unique_ptr<VideoDecoder>* decoder);
    // The same for the file's video track number track (counted from 0 over
    // its video tracks, as VideoInfo::videoTracks counts them), or its best
    // one where track is negative: for the cameras that record each lens in
    // a track of its own.
    static Result OpenTrack(int fd, const std::string& path, int track, unsigned threads, bool keepSound,
                            std::unique_ptr<VideoDecoder>* decoder);

    virtual const VideoInfo& Info() const = 0;

    // The decoder whose file's open the sound is read from (SoundPlayer::Open):
    // this one, or, for pictures put together from several decoders, the one
    // that reads the sound.
    virtual VideoDecoder* SoundSource() { return this; }

    // The next picture in presentation order. At the end of the stream the
    // answer is Ok and frame is left empty. Damaged data is skipped as far
    // as the decoder can go past it; a file that ends early ends there.
    virtual Result Next(VideoFrame* frame) = 0;

    // The next picture, as Next would give it, kept: the next Next gives it
    // (a seek drops it). For a look at the first picture before it plays;
    // null at the end or where it cannot be decoded.
    virtual const VideoFrame* Peek() { return nullptr; }

    // The first picture shown at or after seconds (the last one, for a time
    // past the end): the stream is sought to the keyframe before that time
    // and decoded on from there. Next then goes on after it.
    virtual Result FrameAt(double seconds, VideoFrame* frame) = 0;

    // Leaves out the pictures up to the next keyframe, for a player that
    // has fallen behind (a picture between keyframes needs the ones before
    // it). The pictures the decoder holds or is working on already still
    // come first, in order and at once, not after the keyframe's decoding:
    // their work is done, and the player may still show them. Nothing is
    // left out once the stream's last packet has been read, and a second
    // call before the keyframe adds nothing. soonAfterAnother: the player
    // keeps falling behind (this skip comes soon after the one before): a
    // decoder that can work on more at once may do so from the keyframe on.
    virtual void SkipToKeyframe(bool soonAfterAnother) = 0;

    // About when the keyframe a skip would go to is shown: the file's index
    // holds where its keyframes lie, and the next one after the packets
    // read so far is the one. Negative where the index knows of none.
    virtual double NextKeyframe() = 0;
};

}  // namespace orv::video
