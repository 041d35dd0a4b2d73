// A file manager's preview of a panorama: the opening view, drawn on the CPU
// from faces decoded at reduced size, written as an RGB PNG. It needs no GL
// and no display, writes nothing but the output file (the settings are only
// read), and leaves no output behind when it fails.
#pragma once

#include <string>

#include "platform/image/Image.h"
#include "platform/registry/Registry.h"

namespace orv::cli {

enum class ThumbnailResult {
    Written,
    NotLoaded,    // the panorama could not be loaded: *error says why
    WriteFailed,  // the output could not be written: *error says why
};

// The view's width is size, its height three quarters of it (the program's
// window proportion).
// The preferences are read from registry, which is never written.
ThumbnailResult WriteThumbnail(const std::string& input, const std::string& output, int size,
                               orv::reg::Registry& registry, std::string* error);

// How a thumbnail of width x height pixels decodes the panorama: faces a
// little larger than the view, and only the rows the opening view shows.
orv::image::DecodeOptions ThumbnailDecodeOptions(int width, int height);

}  // namespace orv::cli
