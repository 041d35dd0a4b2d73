/*
 * Parses orvalen-render's arguments into RenderOptions, then checks how they fit together. The
 * loop reads each argument in order, and an option that takes a value consumes the next argument
 * through the value lambda; --help or --version ends parsing at once, whatever follows. After the
 * loop, an input and an output are required and --pitch is bounded. The projection then decides
 * what else is allowed: equirect forbids pitch and half-fov and needs a 2:1 size, and any other
 * projection bounds half-fov by its widest. Every failure is a BadRequest whose text names the
 * offending argument.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace orv::cli {

const char* const kRenderUsage =
    "Usage: orvalen-render [OPTION]... FILE -o OUT.png\n"
    "  or:  orvalen-render --thumbnail SIZE FILE -o OUT.png\n"
    "Draw one frame of a panorama without a window system, as the viewer draws it,\n"
    "and write it as an RGB PNG. FILE is a panorama file (.orvp, .orvp2), a\n"
    "360-degree photo (.jpg, .jpeg, .png, .tif, .tiff, .webp) or a 360-degree\n"
    "video (.mp4, .m4v, .mov, .mkv, .webm), also a dual-lens camera's two fisheye\n"
    "pictures (.insp, .insv, .lrv, or a JPEG or MP4 of them), stitched as they open.\n"
    "\n"
    "Options:\n"
    "  -o OUT.png          the PNG file to write\n"
    "  --size WxH          the frame's size in pixels (default 800x600)\n"
    "  --yaw DEG           turn right by DEG degrees, left when negative: 90 faces\n"
    "                      east of the panorama's centre\n"
    "  --projection NAME   how the view is drawn: flat (rectilinear), sg\n"
    "                      (stereographic), pannini, equisolid (fisheye),\n"
    "                      fisheye (equidistant), auto (flat up to a half-fov of\n"
    "                      60, widening smoothly into sg by 90; the default) or\n"
    "                      little-planet (sg looking straight down, half-fov 120),\n"
    "                      or equirect: the whole sphere, twice as wide as high\n"
    "                      (by default as sharp as the panorama), centred on --yaw,\n"
    "                      with the photo-sphere metadata other viewers read\n"
    "  --pitch DEG         look up by DEG degrees, down when negative (-90 to 90)\n"
    "  --half-fov DEG      the angle from the frame's centre to its top edge: more\n"
    "                      than 0, and at most 60 (flat), 75 (pannini), 150 (sg,\n"
    "                      auto, little-planet) or 180 (equisolid, fisheye)\n"
    "  --time SECONDS      for a video: its frame shown at SECONDS from its start\n"
    "                      (default 0; past the end, its last frame)\n"
    "  --thumbnail SIZE    the file manager's preview instead: the opening view,\n"
    "                      SIZE pixels wide, drawn on the CPU\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "What is not given comes from the panorama's opening view: yaw 0, pitch 0 and\n"
    "half-fov 30, unless a 360-degree photo's metadata names another.\n"
    "\n"
    "Exit status:\n"
    "  0   the frame was written\n"
    "  1   the file could not be opened or the PNG not written; one line on\n"
    "      standard error says why\n"
    "  2   the command line is wrong, or there is no OpenGL\n"
    "\n"
    "Environment:\n"
    "  ORVALEN_MEMORY_BUDGET_MB  the memory the textures may take (60% of the\n"
    "                            machine's by default); a larger panorama is drawn\n"
    "                            reduced\n";

namespace {

Result Wrong(std::string why) { return Result::Fail(ResultStatus::BadRequest, std::move(why)); }

// Only text that is wholly a finite number passes: "1.5" does, while "1.5x", "" and "inf" do not,
// and from_chars takes no leading '+'.
bool ParseNumber(const std::string& text, double* value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

// A number of degrees as the user would write it: 120, 0.5.
std::string FormatDegrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The text splits at its first 'x', and each side must be an integer filling its whole part and
// lie in 1..16384. So "800x600" passes, while "800X600", "800x", "0x600" and "800x600px" fail.
bool ParseSize(const std::string& text, int* w, int* h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto a = std::from_chars(begin, begin + x, *w);
    const auto b = std::from_chars(begin + x + 1, end, *h);
    // Beyond 16384 no GL implementation here gives a surface.
    return a.ec == std::errc() && a.ptr == begin + x && b.ec == std::errc() && b.ptr == end && *w > 0 &&
           *h > 0 && *w <= 16384 && *h <= 16384;
}

}  // namespace

// Only an integer spanning the whole text, within kMinThumbnailSize..kMaxThumbnailSize, passes;
// *size holds the parsed number even when it is out of range and false comes back.
bool ParseThumbnailSize(const std::string& text, int* size) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *size);
    return r.ec == std::errc() && r.ptr == end && *size >= kMinThumbnailSize && *size <= kMaxThumbnailSize;
}

void ChooseEquirectSize(double sphereWidth, RenderOptions* options) {
    if (options->sizeGiven) return;
    // The frame's largest side, and the least worth drawing.
    constexpr int kWidest = 16384, kNarrowest = 64;
    // A given --size always wins. Otherwise half the sphere's width is rounded and doubled, so the
    // width is even and the height exactly half: 101 gives 102x51, 4000 gives 4000x2000, and 20000
    // clamps to 16384x8192.
    const int width = std::clamp(int(std::lround(sphereWidth / 2)) * 2, kNarrowest, kWidest);
    options->width = width;
    options->height = width / 2;
}

Result ParseRenderOptions(const std::vector<std::string>& args, RenderOptions* options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and advances i past it, so a value is never read as
        // an option of its own; when nothing is left, it fails naming the option.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return Wrong(a + " needs a value");
            *out = args[++i];
            return Result{};
        };
        std::string v;
        // Help or version returns before anything else is checked, so a command line with -h and
        // no file still succeeds.
        if (a == "-h" || a == "--help" || a == "--version") {
            options->request = a == "--version" ? RenderOptions::Request::Version : RenderOptions::Request::Help;
            return {};
        }
        if (a == "--size") {
            if (Result given = value(&v); !given) return given;
            if (!ParseSize(v, &options->width, &options->height)) return Wrong("bad size: " + v);
            options->sizeGiven = true;
        } else if (a == "--yaw" || a == "--pitch" || a == "--half-fov") {
            if (Result given = value(&v); !given) return given;
            double number = 0;
            // The three camera options share one parse; when an option is repeated, its last value
            // is kept.
            if (!ParseNumber(v, &number)) return Wrong("bad number for " + a + ": " + v);
            (a == "--yaw" ? options->yaw : a == "--pitch" ? options->pitch : options->halfFov) = number;
        } else if (a == "--time") {
            if (Result given = value(&v); !given) return given;
            // Negative times are refused here; only the lower bound is checked.
            if (!ParseNumber(v, &options->seconds) || options->seconds < 0)
                return Wrong("bad time for --time: " + v + " (seconds, 0 or more)");
        } else if (a == "--projection") {
            if (Result given = value(&v); !given) return given;
            const auto named = orv::panorama::ProjectionNamed(v);
            if (!named) {
                return Wrong("unknown projection " + v +
                             " (flat, sg, pannini, equisolid, fisheye, auto, little-planet or equirect)");
            }
            options->projection = *named;
        } else if (a == "--thumbnail") {
            if (Result given = value(&v); !given) return given;
            if (!ParseThumbnailSize(v, &options->thumbnail)) return Wrong("bad thumbnail size: " + v);
        } else if (a == "-o") {
            // -o takes its value straight into output, with no check on the name; a second -o
            // replaces the first.
            if (Result given = value(&options->output); !given) return given;
        } else if (a == "--") {
            // After --, exactly one argument must remain and no file may have been named yet, so a
            // file whose name starts with '-' can still be given.
            if (i + 2 != args.size() || !options->input.empty()) return Wrong("one file after --");
            options->input = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Wrong("unknown option " + a);
        } else if (options->input.empty()) {
            options->input = a;
        } else {
            return Wrong("more than one file");
        }
    }
    if (options->input.empty()) return Wrong("no panorama file");
    if (options->output.empty()) return Wrong("no output file (-o)");
    // Pitch is checked before the projection, so --pitch 100 with equirect reports the range
    // rather than that pitch does not apply.
    if (options->pitch && std::fabs(*options->pitch) > 90) {
        return Wrong("--pitch " + FormatDegrees(*options->pitch) + " is beyond straight up or down (-90 to 90)");
    }
    if (options->projection == orv::panorama::Projection::Equirectangular) {
        if (options->pitch || options->halfFov)
            return Wrong("--projection equirect draws the whole sphere, level: --pitch and --half-fov do not apply");
        // Only a given size is checked, since ChooseEquirectSize replaces the default 800x600
        // later. The message suggests the width for the given height: --size 1000x600 suggests
        // 1200x600.
        if (options->sizeGiven && options->width != 2 * options->height)
            return Wrong("--projection equirect is twice as wide as high: --size " + std::to_string(2 * options->height) +
                         "x" + std::to_string(options->height) + ", for one");
        return {};
    }
    if (options->halfFov) {
        const double widest = orv::panorama::HalfFovRangeOf(options->projection).widest;
        // Written as !(x > 0), so a zero or negative half-fov fails, as does one above the widest
        // the chosen projection allows.
        if (!(*options->halfFov > 0) || *options->halfFov > widest) {
            return Wrong("--half-fov " + FormatDegrees(*options->halfFov) + " is outside the range of " +
                         std::string(orv::panorama::ProjectionName(options->projection)) +
                         ": more than 0 and at most " + FormatDegrees(widest));
        }
    }
    return {};
}

}  // namespace orv::cli
