// A video decoded on several decoders at once (see VideoReader), each on a
// run of pictures of its own: from one keyframe the file's index lists to
// the next, at least kMinRun apart. The first decoder keeps the frame
// threads it was opened with, so that alone (after a seek, or at the start)
// it has every core; the others have one thread each. Side by side they
// keep the cores busy, where one decoder's frame threads wait on each other:
// at 5.7K on two cores one decoder left a fifth of a core idle, and in the
// program showed 7-11 % fewer pictures than two.
//
// How the runs go round:
// - the player shows the runs in order; the picture due is the latest one
//   ready whose time has come, and once one of a later run is due, what is
//   left of the earlier runs is dropped and their decoders move on;
// - a decoder that is free takes the next run no decoder has, unless its
//   keyframe would come too late for its time (then a later one);
// - while the pictures keep up, each decoder keeps at most `ahead` of them
//   ready; while the player's run is behind, the decoders of the runs after
//   it decode on into their runs as far as kRunReadyBytes goes, so that each
//   run starts with pictures decoded ahead of their time;
// - a decoder about to decode pictures that would come too late (more than
//   kMaxLag late, or after the next run has taken over) gives what it holds
//   and leaves the rest of its run out;
// - after a seek, or at the start, the decoders of later runs wait for the
//   first picture, so that it has the cores to itself;
// - a looping video's first pictures are decoded once every run to the end
//   is taken, so that the seek back to the start shows them at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/video/LatePictures.h"
#include "platform/video/VideoReader.h"

namespace orv::video {

// The shortest run: keyframes closer than this are decoded through (a run
// starts with a seek, which costs a keyframe's decoding).
constexpr double kMinRun = 0.5;
// The memory the ready pictures of a run may take while its decoder works
// ahead: five pictures at 5.7K. Each decoder's frame pool grows to hold as
// many as its runs have had ready at once, beside its reference pictures,
// and keeps them: with seven, playing 5.7K took 940 MiB.
constexpr size_t kRunReadyBytes = size_t(128) << 20;

class RunReader final : public VideoReader {
public:
    struct Run {
        double start = 0;  // about when its first picture shows
        size_t key = 0;    // its keyframe, in the decoder's Keyframes()
    };
    // The runs of a file whose index lists keyframes at these times.
    static std::vector<Run> RunsOf(const std::vector<double>& keyframes);

    // decoder: as opened, or with its first pictures taken (the first run
    // goes on from there); the other decoders are opened from it, on their
    // own threads. runs: RunsOf its keyframes, two or more.
    RunReader(std::unique_ptr<VideoDecoder> decoder, std::vector<Run> runs, unsigned workers, size_t ahead = 4);
    ~RunReader() override;
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    const VideoInfo& Info() const override { return m_info; }
    bool TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) override;
    bool TakeNext(VideoFrame* frame) override;
    void SeekTo(double seconds) override;
    void SetLooping(bool loop) override;
    bool Ended() override;
    Result Failure() override;

private:
    static constexpr size_t kNoRun = size_t(-1);
    static constexpr size_t kStart = size_t(-2);  // the first run, decoded ahead for a loop back to it
    struct RunState {
        bool done = false;  // nothing more of it comes
    };
    struct Worker {
        std::unique_ptr<VideoDecoder> decoder;  // its thread's alone
        size_t run = kNoRun;
        bool begin = false;    // the run is still to be gone to
        bool seek = false;     // ... at the seek's time, not at its keyframe
        double lastLag = 0;    // how late its last picture came
        double lastSeconds = -1;  // the time of its last picture in the run
        double takes = 0;      // seconds it takes for a picture, as lately measured
        bool draining = false;  // its decoder gives what it holds, and ends the run
        bool preparing = false;  // its run is the first, decoded ahead for a loop back to it
        bool carried = false;    // a seek to the start it prepared came: its run goes on
        std::chrono::steady_clock::time_point begunAt;
        std::thread thread;
    };

    void Work(size_t w);
    // The lock held, for worker w:
    bool HasWork(const Worker& worker, size_t w) const;
    bool MayAddPicture(const Worker& worker) const;
    // Whether the pictures the worker's decoder holds, after its next one,
    // would come too late to be shown: more than kMaxLag late, or after the
    // next run has taken over.
    bool NearsTheEnd(const Worker& worker) const;
    void LeaveRun(Worker& worker);
    // The run a free decoder takes next: the seek's, or the first one no
    // decoder has taken that can still start about on time.
    size_t NextToTake(size_t w) const;
    // Whether a decoder on the run before run keeps up with its pictures.
    bool KeepsUpBefore(size_t run) const;
    void Claim(Worker& worker, size_t w);
    void AddPicture(Worker& worker, VideoFrame frame);
    // The player has moved on to run: the ones before it are done.
    void MoveTo(size_t run);
    size_t ReadyOf(size_t run) const;
    size_t RunAt(double seconds) const;
    double Clock() const { return m_lookedAt; }
    bool ClockKnown() const { return m_lookedAt > -1e8; }

    VideoInfo m_info;
    const std::vector<Run> m_runs;
    const size_t m_ahead;
    const size_t m_maxReady;  // the ready pictures of a run kRunReadyBytes holds
    const double m_halfPeriod;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<double> m_starts;   // when each run's first picture shows, as last seen
    std::vector<bool> m_begun;      // whether a decoder has begun each run at its keyframe
    std::vector<RunState> m_state;  // for each run
    std::deque<ReadyPicture> m_ready;
    std::vector<Worker> m_workers;
    bool m_stop = false;
    unsigned m_generation = 0;  // counts seeks: a picture decoded before one is dropped
    size_t m_front = 0;         // the run the player is in
    size_t m_next = 1;          // the first run no decoder has taken yet
    bool m_seekPending = false;  // the seek's run is still to be taken
    double m_seekTo = 0;
    bool m_firstOut = false;     // the first picture of the start, or of the seek, is ready
    bool m_looping = false;
    std::deque<ReadyPicture> m_prepared;  // the first run's first pictures, decoded ahead
    size_t m_preparer = kNoRun;           // the worker decoding them
    bool m_preparedWhole = false;         // they are the whole of the first run
    bool m_failed = false;
    Result m_failure;
    double m_lookedAt = -1e9;   // the clock when the player last looked for a picture
    double m_keyTakes = 0.3;    // seconds from a run's start to its first picture, as lately measured
    std::chrono::steady_clock::time_point m_takenAt;      // when the last picture was taken
    std::chrono::steady_clock::time_point m_behindUntil;  // the player's run was lately behind
};

}  // namespace orv::video
