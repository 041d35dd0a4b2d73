#include "panorama/video/OpenVideo.h"

#include <filesystem>
#include <system_error>

namespace orv::panorama {

Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened, bool withSound) {
    *opened = {};
    std::unique_ptr<orv::video::VideoDecoder> decoder;
    if (Result r = orv::video::VideoDecoder::OpenFile(-1, path, threads, withSound, &decoder); !r) return r;
    const orv::video::VideoInfo& info = decoder->Info();
    VideoPlacement placement = PlaceVideo(info.spherical, info.width, info.height, SphericalV1CropOfFile(path));
    if (!placement.ok) return Result::Fail(ResultStatus::NotPanorama, placement.whyNot);
    opened->decoder = std::move(decoder);
    opened->placement = std::move(placement);
    opened->path = path;
    std::error_code error;
    opened->bytes = std::filesystem::file_size(path, error);
    if (error) opened->bytes = 0;
    return {};
}

bool VideoFileIntact(const OpenedVideo& video) {
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(video.path, error);
    return !error && bytes == video.bytes;
}

}  // namespace orv::panorama
