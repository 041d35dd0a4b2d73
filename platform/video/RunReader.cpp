#include "platform/video/RunReader.h"

#include <algorithm>
#include <utility>

namespace orv::video {

namespace {

// How long the player's run counts as behind after it last was: the
// decoders of later runs work ahead meanwhile.
constexpr auto kBehindKept = std::chrono::seconds(1);

size_t PictureBytes(const VideoInfo& info) { return std::max<size_t>(size_t(info.width) * info.height * 3 / 2, 1); }

}  // namespace

std::vector<RunReader::Run> RunReader::RunsOf(const std::vector<double>& keyframes) {
    std::vector<Run> runs;
    for (size_t k = 0; k < keyframes.size(); ++k)
        if (runs.empty() || keyframes[k] >= runs.back().start + kMinRun) runs.push_back({keyframes[k], k});
    return runs;
}

RunReader::RunReader(std::unique_ptr<VideoDecoder> decoder, std::vector<Run> runs, unsigned workers, size_t ahead)
    : m_info(decoder->Info()),
      m_runs(std::move(runs)),
      m_ahead(std::max<size_t>(ahead, 1)),
      m_maxReady(std::max(m_ahead, std::min<size_t>(32, kRunReadyBytes / PictureBytes(m_info)))),
      m_halfPeriod(m_info.framesPerSecond > 0 ? 0.5 / m_info.framesPerSecond : 1.0 / 60),
      m_starts(m_runs.size()),
      m_begun(m_runs.size()),
      m_state(m_runs.size()),
      m_workers(std::max(workers, 1u)) {
    for (size_t run = 0; run < m_runs.size(); ++run) m_starts[run] = m_runs[run].start;
    // The first run goes on where the decoder is.
    decoder->EndBeforeKeyframe(m_runs.size() > 1 ? m_runs[1].key : VideoDecoder::kNoKeyframe);
    m_workers[0].decoder = std::move(decoder);
    m_workers[0].run = 0;
    for (size_t w = 0; w < m_workers.size(); ++w) m_workers[w].thread = std::thread([this, w] { Work(w); });
}

RunReader::~RunReader() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (Worker& worker : m_workers) worker.thread.join();
}

void RunReader::Work(size_t w) {
    Worker& me = m_workers[w];
    if (!me.decoder) {
        // Opened here rather than by the player's thread: it reads the file's
        // headers. On one thread: decoders side by side keep the cores busy
        // by themselves, and each frame thread holds a picture more (at 5.7K,
        // two decoders of one thread each decoded 23 pictures a second where
        // two of two threads each decoded 20). Without it the others go on.
        std::unique_ptr<VideoDecoder> opened;
        if (!m_workers[0].decoder->OpenAnother(1, &opened) || !opened) return;
        me.decoder = std::move(opened);
    }
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_stop || HasWork(me, w); });
        if (m_stop) return;
        if (me.run != kNoRun && !me.preparing && m_state[me.run].done) me.run = kNoRun;  // the player passed it over
        if (me.run == kNoRun) {
            Claim(me, w);
            continue;  // and waits for its turn, as any run does
        }
        const size_t run = me.run;
        // Near the end of what can still be shown of the run: the decoder
        // gives what it holds (the pictures under way, and those decoded
        // ahead of their turn) and takes no more. Left to run on, it would
        // decode pictures that come too late, and those it holds would be
        // lost with the run.
        const bool drain = !me.begin && !me.draining && !me.preparing && NearsTheEnd(me);
        me.draining = me.draining || drain;
        const unsigned generation = m_generation;
        const bool begin = std::exchange(me.begin, false);
        const bool seek = std::exchange(me.seek, false);
        const double seekTo = m_seekTo;
        const size_t end = run + 1 < m_runs.size() ? m_runs[run + 1].key : VideoDecoder::kNoKeyframe;
        hold.unlock();
        const auto started = std::chrono::steady_clock::now();
        VideoFrame frame;
        Result r;
        if (drain) me.decoder->SkipToKeyframe();
        if (begin) {
            me.decoder->EndBeforeKeyframe(end);
            r = seek ? me.decoder->FrameAt(seekTo, &frame) : me.decoder->StartAtKeyframe(m_runs[run].key);
        }
        if (r && frame.Empty()) r = me.decoder->Next(&frame);
        const auto finished = std::chrono::steady_clock::now();
        hold.lock();
        // A seek came meanwhile, and took the run away (but for a seek to
        // the start prepared, which carries the run on).
        if (generation != m_generation && !std::exchange(me.carried, false)) continue;
        if (!r) {
            m_failed = true;
            m_failure = r;
            me.run = kNoRun;
            m_wake.notify_all();
            continue;
        }
        if (me.preparing) {
            if (frame.Empty()) {
                m_preparedWhole = true;  // the first run ends within what was decoded ahead
                me.run = kNoRun;
            } else {
                me.lastSeconds = frame.Seconds();
                m_prepared.push_back({std::move(frame), 0});
            }
            continue;
        }
        if (frame.Empty() || m_state[run].done) {  // the run's end, or the player passed it over
            LeaveRun(me);
            continue;
        }
        if (begin && !seek) {
            if (!m_begun[run]) {
                // The keyframe's own time: MP4's index tells only when it is
                // decoded, which for an open GOP is well before. The runs not
                // begun yet are likely shifted as much.
                m_begun[run] = true;
                const double shift = frame.Seconds() - m_runs[run].start;
                for (size_t later = run; later < m_runs.size(); ++later)
                    if (later == run || !m_begun[later]) m_starts[later] = m_runs[later].start + shift;
            }
            // Smoothed, so that one slow moment does not move the next claim far.
            m_keyTakes = 0.5 * m_keyTakes + 0.5 * std::chrono::duration<double>(finished - me.begunAt).count();
        } else if (!begin && !me.draining) {
            me.takes = 0.75 * me.takes + 0.25 * std::chrono::duration<double>(finished - started).count();
        }
        // Too late, and later than the one before: the decoder will not
        // catch up within the run.
        const double lag = ClockKnown() ? Clock() - frame.Seconds() : 0;
        if (lag > kMaxLag && lag >= me.lastLag) {
            LeaveRun(me);
            continue;
        }
        me.lastLag = lag;
        me.lastSeconds = frame.Seconds();
        AddPicture(me, std::move(frame));
        m_wake.notify_all();
    }
}

bool RunReader::NearsTheEnd(const Worker& worker) const {
    // A decoder whose pictures come ahead of their time goes on to the end.
    if (!ClockKnown() || worker.lastSeconds < 0 || worker.takes <= 0 || worker.lastLag <= 0) return false;
    // About when the next picture would be ready, on the player's clock,
    // and when it shows; what the decoder holds comes after it.
    const double ready = Clock() + worker.takes + kHeldComeOut;
    const double shows = worker.lastSeconds + 2 * m_halfPeriod;
    if (ready - shows > kMaxLag) return true;
    // The next run takes over at its start, once it has a picture ready.
    const size_t after = worker.run + 1;
    return after < m_runs.size() && ready >= m_starts[after] && ReadyOf(after) > 0;
}

void RunReader::LeaveRun(Worker& worker) {
    if (worker.run == kNoRun) return;
    m_state[worker.run].done = true;
    worker.run = kNoRun;
    m_wake.notify_all();
}

bool RunReader::HasWork(const Worker& worker, size_t w) const {
    if (m_failed) return false;
    if (worker.run == kNoRun) return NextToTake(w) != kNoRun;
    return (!worker.preparing && m_state[worker.run].done) || MayAddPicture(worker);
}

bool RunReader::MayAddPicture(const Worker& worker) const {
    if (worker.preparing) return m_prepared.size() < m_ahead;
    // After a seek, or at the start, the first picture has the cores to itself.
    if (worker.run != m_front && !m_firstOut && !m_state[m_front].done) return false;
    if (ReadyOf(worker.run) < m_ahead) return true;
    return std::chrono::steady_clock::now() < m_behindUntil && ReadyOf(worker.run) < m_maxReady;
}

size_t RunReader::NextToTake(size_t w) const {
    // The seek's run is the first decoder's, which has every core.
    if (m_seekPending && w == 0) return m_front;
    size_t next = m_next;
    // A run whose first picture would come more than kMaxLag late is passed
    // over for the next one (but for the last run), unless the decoder of
    // the run before it keeps up: that one goes on into it.
    while (ClockKnown() && next + 1 < m_runs.size() && m_starts[next] + kMaxLag < Clock() + m_keyTakes &&
           !KeepsUpBefore(next))
        ++next;
    if (next < m_runs.size()) return next;
    // Every run to the end is taken: a video played again from its start
    // has its first pictures decoded meanwhile, so that they show at once
    // (the first keyframes of a video are often its largest).
    return m_looping && m_preparer == kNoRun && !m_preparedWhole && m_front > 0 ? kStart : kNoRun;
}

bool RunReader::KeepsUpBefore(size_t run) const {
    return run > 0 && std::any_of(m_workers.begin(), m_workers.end(), [&](const Worker& worker) {
               return worker.run == run - 1 && !worker.preparing && worker.lastLag <= 0;
           });
}

void RunReader::Claim(Worker& worker, size_t w) {
    const size_t run = NextToTake(w);
    if (run == kNoRun) return;
    if (run == kStart) {
        m_preparer = w;
        worker.preparing = true;
        worker.run = 0;
        worker.begin = true;
        worker.seek = false;
        return;
    }
    if (m_seekPending && w == 0) {
        m_seekPending = false;
        worker.seek = true;
    } else {
        for (size_t passed = m_next; passed < run; ++passed) m_state[passed].done = true;
        m_next = run + 1;
    }
    worker.run = run;
    worker.begin = true;
    worker.lastLag = 0;
    worker.lastSeconds = -1;
    worker.draining = false;
    worker.begunAt = std::chrono::steady_clock::now();
}

void RunReader::AddPicture(Worker& worker, VideoFrame frame) {
    // In time order: the runs after the player's are decoded at the same
    // time as it, and their pictures come later.
    const double at = frame.Seconds();
    const auto place = std::upper_bound(m_ready.begin(), m_ready.end(), at,
                                        [](double t, const ReadyPicture& p) { return t < p.frame.Seconds(); });
    m_ready.insert(place, {std::move(frame), worker.run});
    if (worker.run == m_front) m_firstOut = true;
}

void RunReader::MoveTo(size_t run) {
    if (run <= m_front) return;
    for (size_t passed = m_front; passed < run; ++passed) m_state[passed].done = true;
    m_front = run;
}

size_t RunReader::ReadyOf(size_t run) const {
    return size_t(std::count_if(m_ready.begin(), m_ready.end(), [&](const ReadyPicture& p) { return p.run == run; }));
}

size_t RunReader::RunAt(double seconds) const {
    size_t run = 0;
    // Half a period's leeway: a time asked for and a keyframe's estimated
    // time may differ by a rounding.
    while (run + 1 < m_runs.size() && m_starts[run + 1] <= seconds + m_halfPeriod) ++run;
    return run;
}

bool RunReader::TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) {
    std::lock_guard<std::mutex> hold(m_lock);
    // A player that has not looked for a while: a window held up for a
    // moment.
    const bool playerHeldUp = seconds - std::exchange(m_lookedAt, seconds) > 2 * m_halfPeriod;
    if (m_ready.empty() || m_ready.front().frame.Seconds() > seconds) return false;
    // The latest run with a picture due: the player moves on to it, and what
    // is left of the runs before it is passed over.
    size_t run = m_ready.front().run;
    for (const ReadyPicture& p : m_ready) {
        if (p.frame.Seconds() > seconds) break;
        run = p.run;
    }
    while (m_ready.front().run < run) {
        dropped->push_back(m_ready.front().frame.Seconds());
        m_ready.pop_front();
    }
    MoveTo(run);
    // The run is behind while its decoder goes on with it and has nothing
    // ready ahead of the clock (or fills the queue as the player is held
    // up: a player that has not looked for a while goes straight to the
    // latest picture due).
    size_t own = 0;
    bool ahead = false;
    for (const ReadyPicture& p : m_ready) {
        if (p.run != run) continue;
        ++own;
        ahead = ahead || p.frame.Seconds() > seconds;
    }
    const bool behind = !ahead && (own < m_ahead || !playerHeldUp);
    const auto now = std::chrono::steady_clock::now();
    if (behind) m_behindUntil = now + kBehindKept;
    const bool paced = now - m_takenAt < std::chrono::duration<double>(m_halfPeriod);
    const bool take = PassOverLate(m_ready, seconds, behind, paced, dropped);
    if (take) {
        *frame = std::move(m_ready.front().frame);
        m_ready.pop_front();
        m_takenAt = now;
    }
    m_wake.notify_all();
    return take;
}

bool RunReader::TakeNext(VideoFrame* frame) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_ready.empty()) return false;
    MoveTo(m_ready.front().run);
    *frame = std::move(m_ready.front().frame);
    m_ready.pop_front();
    m_takenAt = std::chrono::steady_clock::now();
    m_lookedAt = -1e9;
    m_wake.notify_all();
    return true;
}

void RunReader::SeekTo(double seconds) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // To the start, where its first pictures were decoded ahead: they
        // stay, and their decoder goes on.
        const bool toPrepared = !m_prepared.empty() && seconds <= m_prepared.front().frame.Seconds() + m_halfPeriod;
        m_ready.clear();
        ++m_generation;
        std::fill(m_state.begin(), m_state.end(), RunState{});
        for (Worker& worker : m_workers) {
            worker.run = kNoRun;
            worker.begin = worker.seek = worker.preparing = worker.carried = false;
        }
        m_seekPending = true;
        m_seekTo = seconds;
        m_front = RunAt(seconds);
        m_next = m_front + 1;
        m_firstOut = false;
        if (toPrepared) {
            m_ready = std::move(m_prepared);
            m_seekPending = false;
            m_firstOut = true;
            m_front = 0;
            m_next = 1;
            if (m_preparedWhole) {
                m_state[0].done = true;
            } else {
                Worker& carrier = m_workers[m_preparer];
                carrier.run = 0;
                carrier.carried = true;
                carrier.lastLag = 0;
                carrier.draining = false;
                carrier.lastSeconds = m_ready.back().frame.Seconds();
            }
        }
        m_prepared.clear();
        m_preparer = kNoRun;
        m_preparedWhole = false;
        m_failed = false;
        m_failure = {};
        m_lookedAt = -1e9;
        m_takenAt = {};
        m_behindUntil = {};
    }
    m_wake.notify_all();
}

void RunReader::SetLooping(bool loop) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_looping = loop;
    }
    m_wake.notify_all();
}

bool RunReader::Ended() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_ready.empty()) return false;
    if (m_failed) return true;
    if (m_seekPending) return false;
    for (size_t run = m_front; run < m_runs.size(); ++run)
        if (!m_state[run].done) return false;
    return true;
}

Result RunReader::Failure() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failure;
}

}  // namespace orv::video
