#include "PackOptions.h"

#include <charconv>

#include "pack/PlacementText.h"

namespace orv::cli {

const char* const kPackUsage =
    "usage: orvalen-pack [OPTIONS] INPUT... -o OUTPUT\n"
    "Makes a panorama file from\n"
    "  six face images in the strip's order: right, back, left, front (the opening\n"
    "    view), top, bottom; all square and of one size,\n"
    "  one equirectangular image (twice as wide as high; its centre is the opening view),\n"
    "  or an existing .orvp or .orvp2 (to convert it, or to change its overlay).\n"
    "OUTPUT ending in .orvp is a strip image (JPEG, or PNG with --png); ending in\n"
    ".orvp2 it is a container.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     the file to write (never one of the inputs)\n"
    "  --face-size N         face side in pixels; by default the inputs' own, and for an\n"
    "                        equirectangular image the smallest power of two at which no\n"
    "                        detail is lost (at least width / pi)\n"
    "  --quality Q           JPEG quality, 1 to 100 (default 92)\n"
    "  --png                 the strip as PNG instead of JPEG\n"
    "  --overlay IMAGE       lay IMAGE over the view\n"
    "  --placement X;Y;SIZE;ANCHOR;OPACITY\n"
    "                        where: position in percent (for a corner: its margin), size in\n"
    "                        percent, anchor 0 by position, 1 top-left, 2 bottom-left,\n"
    "                        3 top-right, 4 bottom-right, opacity in percent\n"
    "                        (default for a new overlay 2;2;10;4;80)\n"
    "  --no-overlay          remove the overlay\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "Exit status: 0 written, 1 an input cannot be used, 2 bad usage.\n";

namespace {

bool ParseWhole(const std::string& text, long low, long high, long* value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end && *value >= low && *value <= high;
}

}  // namespace

bool ParsePackOptions(const std::vector<std::string>& args, orv::pack::PackRequest* request, PackCommand* command,
                      std::string* error) {
    *command = PackCommand::Pack;
    bool onlyInputs = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
            request->inputs.push_back(a);
            continue;
        }
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        long number = 0;
        if (a == "--") {
            onlyInputs = true;
        } else if (a == "-h" || a == "--help") {
            *command = PackCommand::Help;
            return true;
        } else if (a == "--version") {
            *command = PackCommand::Version;
            return true;
        } else if (a == "-o" || a == "--output") {
            if (!value(&request->output)) return false;
        } else if (a == "--face-size") {
            if (!value(&v)) return false;
            if (!ParseWhole(v, 1, 1L << 30, &number)) {
                *error = "--face-size " + v + ": must be a whole number of pixels, at least 1";
                return false;
            }
            request->faceSize = static_cast<uint32_t>(number);
        } else if (a == "--quality") {
            if (!value(&v)) return false;
            if (!ParseWhole(v, 1, 100, &number)) {
                *error = "--quality " + v + ": must be a whole number from 1 to 100";
                return false;
            }
            request->quality = static_cast<int>(number);
        } else if (a == "--png") {
            request->png = true;
        } else if (a == "--overlay") {
            if (!value(&request->overlay)) return false;
        } else if (a == "--placement") {
            if (!value(&v)) return false;
            std::string why;
            if (!orv::pack::ParsePlacement(v, &request->placement, &why)) {
                *error = "--placement " + v + ": " + why;
                return false;
            }
            request->hasPlacement = true;
        } else if (a == "--no-overlay") {
            request->noOverlay = true;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    if (!request->overlay.empty() && request->noOverlay) {
        *error = "--overlay and --no-overlay exclude each other";
        return false;
    }
    if (request->noOverlay && request->hasPlacement) {
        *error = "--placement and --no-overlay exclude each other";
        return false;
    }
    if (request->output.empty()) {
        *error = "no output: give -o OUTPUT";
        return false;
    }
    if (request->inputs.empty()) {
        *error = "no input";
        return false;
    }
    return true;
}

}  // namespace orv::cli
