/*
 * Turns orvalen-pack's arguments into a PackRequest and a command. The arguments are scanned left
 * to right: anything not starting with '-', a lone "-", an empty argument and everything after
 * "--" is an input. An option that takes a value consumes the next argument. Help and version
 * return at once, skipping every later check. After the scan, conflicting overlay options and a
 * missing output or input are rejected. A repeated option keeps its last value.
 */
#include "PackOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "pack/PlacementText.h"

namespace orv::cli {

const char* const kPackUsage =
    "Usage: orvalen-pack [OPTION]... INPUT... -o OUTPUT\n"
    "Make a panorama file for the viewer from\n"
    "  six face images in the strip's order: right, back, left, front (the opening\n"
    "    view), top, bottom; all square and of one size;\n"
    "  one equirectangular image (a 360-degree photo): its photo-sphere metadata\n"
    "    places it (a partial panorama, a tilted camera), and the full sphere's\n"
    "    centre is the opening view; without metadata it must be twice as wide as\n"
    "    high;\n"
    "  one frame of a 360-degree video (.mp4, .m4v, .mov, .mkv, .webm) whose\n"
    "    pictures are equirectangular: the one shown at --time, placed as the\n"
    "    viewer places it (its crop, its pose, the left eye of a stereo pair);\n"
    "  or an existing .orvp or .orvp2, to convert it or to change its overlay.\n"
    "OUTPUT ending in .orvp is a strip image (JPEG, or PNG with --png); ending in\n"
    ".orvp2 it is a container. The file is written whole beside OUTPUT and then\n"
    "renamed into place; an input is never written.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE   the file to write (never one of the inputs)\n"
    "  --face-size N       face side in pixels; by default the inputs' own, and for\n"
    "                      an equirectangular image the smallest power of two at\n"
    "                      which no detail is lost (at least width / pi)\n"
    "  --time SECONDS      for a video: the frame shown at SECONDS from its start\n"
    "                      (default 0; past the end, its last frame)\n"
    "  --quality Q         JPEG quality, 1 to 100 (default 92)\n"
    "  --png               the strip as PNG instead of JPEG\n"
    "  --overlay IMAGE     lay IMAGE over the view\n"
    "  --placement X;Y;SIZE;ANCHOR;OPACITY\n"
    "                      where: position in percent (for a corner: its margin),\n"
    "                      size in percent, anchor 0 by position, 1 top-left,\n"
    "                      2 bottom-left, 3 top-right, 4 bottom-right, opacity in\n"
    "                      percent (default for a new overlay 2;2;10;4;80)\n"
    "  --no-overlay        remove the overlay\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0   the file was written\n"
    "  1   an input cannot be used, or the output not written; one line on\n"
    "      standard error says which file and why\n"
    "  2   the command line is wrong\n";

namespace {

// Every failure from parsing is a BadRequest carrying a message that names the option.
Result Wrong(std::string why) { return Result::Fail(ResultStatus::BadRequest, std::move(why)); }

// Only the whole text may be the number: "12px" fails because the parse stops before the end. A
// leading '+' or a space fails because from_chars accepts neither. The bounds are inclusive.
bool ParseWhole(const std::string& text, long low, long high, long* value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end && *value >= low && *value <= high;
}

}  // namespace

Result ParsePackOptions(const std::vector<std::string>& args, orv::pack::PackRequest* request, PackCommand* command) {
    *command = PackCommand::Pack;
    bool onlyInputs = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
            request->inputs.push_back(a);
            continue;
        }
        // The index is advanced so that the value is not scanned again as an option. A value
        // beginning with '-' is taken as it stands, so "-o -x" writes to "-x".
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return Wrong(a + " needs a value");
            *out = args[++i];
            return Result{};
        };
        std::string v;
        long number = 0;
        // After this, even "--png" is taken as an input file name.
        if (a == "--") {
            onlyInputs = true;
        } else if (a == "-h" || a == "--help") {
            *command = PackCommand::Help;
            // Returning here leaves the arguments after it unchecked, so "--help --bogus" still
            // shows the help.
            return {};
        } else if (a == "--version") {
            *command = PackCommand::Version;
            return {};
        } else if (a == "-o" || a == "--output") {
            if (Result given = value(&request->output); !given) return given;
        } else if (a == "--face-size") {
            if (Result given = value(&v); !given) return given;
            // The accepted range is 1 to 1 << 30 = 1,073,741,824 pixels a side.
            if (!ParseWhole(v, 1, 1L << 30, &number)) {
                return Wrong("--face-size " + v + ": must be a whole number of pixels, at least 1");
            }
            request->faceSize = static_cast<uint32_t>(number);
        } else if (a == "--quality") {
            if (Result given = value(&v); !given) return given;
            if (!ParseWhole(v, 1, 100, &number)) {
                return Wrong("--quality " + v + ": must be a whole number from 1 to 100");
            }
            request->quality = static_cast<int>(number);
        } else if (a == "--time") {
            if (Result given = value(&v); !given) return given;
            char* end = nullptr;
            // strtod takes forms such as "1.5" or "1e2". Text left after the number makes *end
            // non-zero and is rejected.
            const double seconds = std::strtod(v.c_str(), &end);
            // The empty check is needed because strtod leaves end at the start of "", which
            // already reads as '\0'. "inf" and "nan" parse but fail isfinite.
            if (v.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
                return Wrong("--time " + v + ": must be a number of seconds, 0 or more");
            request->videoSeconds = seconds;
        } else if (a == "--png") {
            request->png = true;
        } else if (a == "--overlay") {
            if (Result given = value(&request->overlay); !given) return given;
        } else if (a == "--placement") {
            if (Result given = value(&v); !given) return given;
            // ParsePlacement's own reason is appended after the value given.
            if (Result parsed = orv::pack::ParsePlacement(v, &request->placement); !parsed) {
                return Wrong("--placement " + v + ": " + parsed.reason);
            }
            request->hasPlacement = true;
        } else if (a == "--no-overlay") {
            request->noOverlay = true;
        } else {
            return Wrong("unknown option " + a);
        }
    }
    // These checks come after the loop, so the order in which the options were given does not
    // matter.
    if (!request->overlay.empty() && request->noOverlay) {
        return Wrong("--overlay and --no-overlay exclude each other");
    }
    if (request->noOverlay && request->hasPlacement) {
        return Wrong("--placement and --no-overlay exclude each other");
    }
    if (request->output.empty()) {
        return Wrong("no output: give -o OUTPUT");
    }
    if (request->inputs.empty()) {
        return Wrong("no input");
    }
    return {};
}

}  // namespace orv::cli
