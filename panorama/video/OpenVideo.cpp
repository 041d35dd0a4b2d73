#include "panorama/video/OpenVideo.h"

namespace orv::panorama {

Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened) {
    *opened = {};
    std::unique_ptr<orv::video::VideoDecoder> decoder;
    if (Result r = orv::video::VideoDecoder::Open(path, threads, &decoder); !r) return r;
    const orv::video::VideoInfo& info = decoder->Info();
    VideoPlacement placement = PlaceVideo(info.spherical, info.width, info.height, SphericalV1CropOfFile(path));
    if (!placement.ok) return Result::Fail(ResultStatus::NotPanorama, placement.whyNot);
    opened->decoder = std::move(decoder);
    opened->placement = std::move(placement);
    return {};
}

}  // namespace orv::panorama
