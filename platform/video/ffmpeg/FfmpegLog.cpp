/*
 * Routes FFmpeg's log through a hook that prints nothing and keeps, per thread, only the first
 * error-level line, with the library's object prefix stripped. HookLog installs the hook once per
 * process and clears the caller's kept line. Why returns that line, or av_strerror's text for the
 * code where none was kept, and clears it again. Call HookLog before an FFmpeg call and Why after
 * it fails.
 */
#include "platform/video/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace orv::video {

namespace {

thread_local std::string t_firstError;

void LogHook(void* object, int level, const char* format, va_list args) {
    // Levels above AV_LOG_ERROR are warnings, info and debug; only errors and worse are kept.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Without the "[mov,mp4,... @ 0x...] " that names the library's object.
    if (const size_t end = text.find("] "); !text.empty() && text[0] == '[' && end != std::string::npos)
        text.erase(0, end + 2);
    // Only the first line counts: later ones leave the kept text alone until HookLog or Why clears
    // it.
    if (!text.empty() && t_firstError.empty()) t_firstError = text;
}

}  // namespace

void HookLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogHook); });
    t_firstError.clear();
}

std::string Why(int code) {
    std::string why;
    if (t_firstError.empty()) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        why = text;
    } else {
        why = std::move(t_firstError);
    }
    t_firstError.clear();
    return why;
}

}  // namespace orv::video
