#include "PanoramaPrefetch.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orv::document {

namespace {

struct Pending {
    std::string path;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DecodedPanorama result;
};

// Only the user-interface thread starts and takes decodes.
std::shared_ptr<Pending> g_pending;

}  // namespace

namespace PanoramaPrefetch {

void Start(const std::string& path, const StreamSettings& settings) {
    auto pending = std::make_shared<Pending>();
    pending->path = path;
    try {
        // Detached: a program closed while the file still decodes ends at
        // once; the thread holds what it works on.
        std::thread([pending, settings] {
            DecodedPanorama result = OpenPanorama(pending->path, settings);
            std::lock_guard lock(pending->mutex);
            pending->result = std::move(result);
            pending->done = true;
            pending->ended.notify_all();
        }).detach();
    } catch (...) {
        g_pending.reset();  // no thread: the open decodes by itself
        return;
    }
    g_pending = std::move(pending);
}

std::optional<DecodedPanorama> Take(const std::string& path) {
    if (!g_pending || g_pending->path != path) return std::nullopt;
    const std::shared_ptr<Pending> pending = std::move(g_pending);
    std::unique_lock lock(pending->mutex);
    pending->ended.wait(lock, [&] { return pending->done; });
    return std::move(pending->result);
}

}  // namespace PanoramaPrefetch

}  // namespace orv::document
