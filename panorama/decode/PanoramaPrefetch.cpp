/*
 * Runs one decode ahead on a detached thread and hands its result to the user-interface thread.
 * Start creates a shared Pending record that the thread fills under its mutex, then it sets done
 * and notifies ended. KindOf waits on that condition. Take or TakeVideo then move the record out
 * of m_pending, so a path's result is handed over at most once. Ended asks without waiting.
 */
#include "panorama/decode/PanoramaPrefetch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "panorama/formats/PanoramaKind.h"

namespace orv::panorama {

// Shared by the decode thread and this object; the shared pointer keeps it alive for the thread
// even after the object drops it. done, kind, result and video are written only under mutex.
struct PanoramaPrefetch::Pending {
    std::string path;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    PanoramaKind kind = PanoramaKind::None;
    DecodedPanorama result;
    std::optional<PrefetchedVideo> video;  // for a video's path
};

namespace {

PrefetchedVideo OpenAhead(KnownFile file, const StreamSettings& settings) {
    PrefetchedVideo ahead;
    ahead.outcome = OpenVideo(std::move(file), settings.threads, &ahead.video, true, settings.lensNudges.get());
    // The first picture is decoded only when the open succeeded, and outcome then carries that
    // decode's result instead.
    if (ahead.outcome) ahead.outcome = ahead.video.decoder->Next(&ahead.first);
    return ahead;
}

}  // namespace

void PanoramaPrefetch::Start(const std::string& path, const StreamSettings& settings) {
    // Replacing m_pending below gives up any earlier decode: its thread still finishes, into a
    // record no one reads.
    auto pending = std::make_shared<Pending>();
    pending->path = path;
    try {
        // Detached: a program closed while the file still decodes ends at
        // once; the thread holds what it works on.
        std::thread([pending, settings] {
            KnownFile file = KnownFile::Open(pending->path);
            const PanoramaKind kind = file.Kind();
            if (kind == PanoramaKind::Video) {
                PrefetchedVideo video = OpenAhead(std::move(file), settings);
                std::lock_guard lock(pending->mutex);
                pending->kind = kind;
                pending->video = std::move(video);
                pending->done = true;
                pending->ended.notify_all();
                return;
            }
            file = {};  // a picture's decoders read it by its path
            DecodedPanorama result = DecodePanoramaOfKind(pending->path, kind, DecodeRequest::Streamed(settings));
            std::lock_guard lock(pending->mutex);
            pending->kind = kind;
            pending->result = std::move(result);
            pending->done = true;
            pending->ended.notify_all();
        }).detach();
    } catch (...) {
        m_pending.reset();  // no thread: the open decodes by itself
        return;
    }
    m_pending = std::move(pending);
}

std::optional<PanoramaKind> PanoramaPrefetch::KindOf(const std::string& path) {
    if (!m_pending || m_pending->path != path) return std::nullopt;
    std::unique_lock lock(m_pending->mutex);
    // Blocks until the thread sets done, so a decode still running holds the caller here.
    m_pending->ended.wait(lock, [&] { return m_pending->done; });
    return m_pending->kind;
}

std::optional<DecodedPanorama> PanoramaPrefetch::Take(const std::string& path) {
    // value_or turns "no decode started for this path" into Video, so both that case and a video
    // return nothing and leave m_pending in place.
    if (KindOf(path).value_or(PanoramaKind::Video) == PanoramaKind::Video) return std::nullopt;
    // Moving m_pending out makes a second Take for the same path find nothing.
    const std::shared_ptr<Pending> pending = std::move(m_pending);
    std::lock_guard lock(pending->mutex);
    return std::move(pending->result);
}

std::optional<PrefetchedVideo> PanoramaPrefetch::TakeVideo(const std::string& path) {
    if (KindOf(path) != PanoramaKind::Video) return std::nullopt;
    const std::shared_ptr<Pending> pending = std::move(m_pending);
    std::lock_guard lock(pending->mutex);
    return std::move(pending->video);
}

bool PanoramaPrefetch::Ended(const std::string& path) const {
    if (!m_pending || m_pending->path != path) return false;
    std::lock_guard lock(m_pending->mutex);
    return m_pending->done;
}

}  // namespace orv::panorama
