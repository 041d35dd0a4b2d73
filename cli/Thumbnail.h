// A file manager's preview of a panorama: the opening view, drawn on the CPU
// from faces decoded at reduced size, written as an RGB PNG. It needs no GL
// and no display, writes nothing but the output file (the settings are only
// read), and leaves no output behind when it fails.
#pragma once

#include <string>

#include "platform/image/Image.h"
#include "platform/registry/Registry.h"
#include "platform/result/Result.h"

namespace orv::cli {

// The view's width is size, its height three quarters of it (the program's
// window proportion).
// The preferences are read from registry, which is never written. A
// failure's reason names the file it is about: "INPUT: reason" when the
// panorama cannot be loaded (BadInput, or Unsupported for a file that is
// not a panorama file), "OUTPUT: reason" when the preview cannot be written
// (WriteFailed).
Result WriteThumbnail(const std::string& input, const std::string& output, int size, orv::reg::Registry& registry);

// How a thumbnail of width x height pixels decodes the panorama: faces a
// little larger than the view, and only the rows the opening view shows.
orv::image::DecodeOptions ThumbnailDecodeOptions(int width, int height);

}  // namespace orv::cli
