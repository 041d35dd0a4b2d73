// The command line of the headless renderer:
//   orvalen-render [--size WxH] [--projection NAME] [--yaw DEG] [--pitch DEG] [--half-fov DEG]
//                  [--time SECONDS] FILE -o OUT.png
//   orvalen-render --thumbnail SIZE FILE -o OUT.png
//   orvalen-render --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panorama/geometry/Projection.h"
#include "platform/result/Result.h"

namespace orv::cli {

struct RenderOptions {
    enum class Request { Render, Help, Version };
    Request request = Request::Render;
    int width = 800;
    int height = 600;
    bool sizeGiven = false;  // --size given; an equirectangular picture otherwise takes the panorama's
    // The camera as given; what is not given comes from the panorama's
    // opening view.
    std::optional<double> yaw;
    std::optional<double> pitch;
    std::optional<double> halfFov;
    orv::panorama::Projection projection = orv::panorama::Projection::Automatic;
    // A video's frame: the one shown at this time, seconds from its start.
    double seconds = 0;
    std::string input;
    std::string output;
    // A preview for file managers (see Thumbnail.h): the opening view,
    // thumbnail pixels wide, drawn on the CPU; the camera options are ignored.
    int thumbnail = 0;
};

extern const char* const kRenderUsage;

// A thumbnail's width in pixels, for --thumbnail and the thumbnailer's -s.
constexpr int kMinThumbnailSize = 8, kMaxThumbnailSize = 4096;
bool ParseThumbnailSize(const std::string& text, int* size);

// The size of an equirectangular picture of a sphere this many pixels round
// where --size is not given: that, even, within what a frame may be.
void ChooseEquirectSize(double sphereWidth, RenderOptions* options);

// A BadRequest failure for arguments that do not form a command line of the
// renderer.
Result ParseRenderOptions(const std::vector<std::string>& args, RenderOptions* options);

}  // namespace orv::cli
