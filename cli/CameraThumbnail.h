// The strip a file manager's preview of a dual-lens camera's file is drawn
// from: the photo decoded reduced (or the video's first picture), its lenses
// found as the viewer finds them, and small faces stitched from them.
#pragma once

#include <memory>
#include <string>

#include "platform/image/Image.h"
#include "platform/result/Result.h"

namespace orv::cli {

// Whether the file carries one of the endings dual-lens cameras give their
// files (.insp, .insv, .lrv, in any case): the files the thumbnailer takes
// besides panorama files. Ordinary photos and videos it leaves alone.
bool IsCameraFileName(const std::string& path);

// Six faces of face x face pixels side by side, stitched from the camera's
// file at path; a BadInput failure saying why where it is no camera's
// picture or cannot be read.
Result CameraThumbnailStrip(const std::string& path, uint32_t face, std::unique_ptr<orv::image::Image>* strip);

}  // namespace orv::cli
