// Plays a video through libmpv's software render API, as a player built on
// it would: every picture mpv hands out is rendered as RGB at the video's
// own size (the size a sphere's texture needs), the sound goes to the
// desktop's sound server, the video loops. Prints the pictures rendered per
// second over the seconds asked for, counted from the first, and how far
// the picture was from the sound (mpv's audio-pts against its time-pos).
// One of the players the video benchmark measures beside the viewer's own.
//
//   candidate_mpv VIDEO SECONDS
#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct Wakeup {
    std::mutex lock;
    std::condition_variable changed;
    bool pending = false;
};

void Wake(void* data) {
    auto* w = static_cast<Wakeup*>(data);
    std::lock_guard<std::mutex> hold(w->lock);
    w->pending = true;
    w->changed.notify_one();
}

int64_t IntProperty(mpv_handle* mpv, const char* name) {
    int64_t v = 0;
    return mpv_get_property(mpv, name, MPV_FORMAT_INT64, &v) >= 0 ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: candidate_mpv VIDEO SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    mpv_handle* mpv = mpv_create();
    if (!mpv) return 1;
    // Its defaults otherwise: software decoding on as many threads as mpv
    // chooses, the video's own sound. Looping, as a short clip must to be
    // counted over longer than itself.
    mpv_set_option_string(mpv, "vo", "libmpv");
    mpv_set_option_string(mpv, "loop-file", "inf");
    mpv_set_option_string(mpv, "hwdec", "no");
    mpv_set_option_string(mpv, "terminal", "no");
    if (mpv_initialize(mpv) < 0) return 1;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, mpv, create) < 0) {
        std::fprintf(stderr, "candidate_mpv: no software render context\n");
        return 1;
    }
    Wakeup wakeup;
    mpv_render_context_set_update_callback(render, Wake, &wakeup);
    const char* load[] = {"loadfile", argv[1], nullptr};
    mpv_command(mpv, load);

    using Clock = std::chrono::steady_clock;
    std::vector<unsigned char> pixels;
    int size[2] = {0, 0};
    size_t stride = 0;
    char format[] = "rgb0";
    long rendered = 0;
    double worstSync = 0;
    Clock::time_point first{};
    while (true) {
        {
            std::unique_lock<std::mutex> hold(wakeup.lock);
            if (!wakeup.changed.wait_for(hold, std::chrono::seconds(10), [&] { return wakeup.pending; })) {
                std::fprintf(stderr, "candidate_mpv: no picture for 10 s\n");
                return 1;
            }
            wakeup.pending = false;
        }
        if (!(mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME)) continue;
        if (size[0] == 0) {
            size[0] = int(IntProperty(mpv, "width"));
            size[1] = int(IntProperty(mpv, "height"));
            if (size[0] <= 0 || size[1] <= 0) continue;
            stride = (size_t(size[0]) * 4 + 63) / 64 * 64;
            pixels.assign(stride * size[1] + 64, 0);
        }
        // 64-byte aligned, as mpv's fast paths want.
        auto* at = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(pixels.data()) + 63) / 64 * 64);
        mpv_render_param target[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, at},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(render, target) < 0) continue;
        const auto now = Clock::now();
        if (rendered == 0) first = now;
        ++rendered;
        // The sound's time against the picture's just rendered, leaving out
        // the second after each loop point, where the two start again.
        double heard = 0, picture = 0;
        if (mpv_get_property(mpv, "audio-pts", MPV_FORMAT_DOUBLE, &heard) >= 0 &&
            mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &picture) >= 0 && std::min(heard, picture) >= 1)
            worstSync = std::max(worstSync, std::abs(heard - picture));
        const double elapsed = std::chrono::duration<double>(now - first).count();
        if (elapsed >= seconds) {
            std::printf("rendered %ld in %.1f s: %.2f/s; picture and sound at most %.3f s apart; "
                        "dropped %lld by the decoder, %lld by the output\n",
                        rendered - 1, elapsed, (rendered - 1) / elapsed, worstSync,
                        static_cast<long long>(IntProperty(mpv, "decoder-frame-drop-count")),
                        static_cast<long long>(IntProperty(mpv, "frame-drop-count")));
            break;
        }
    }
    mpv_render_context_free(render);
    mpv_terminate_destroy(mpv);
    return 0;
}
