#include "panorama/video/OpenVideo.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "panorama/formats/ByteSource.h"
#include "panorama/video/SphericalV1.h"

namespace orv::panorama {

Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened, bool withSound) {
    return OpenVideo(KnownFile::Open(path), threads, opened, withSound);
}

Result OpenVideo(KnownFile file, unsigned threads, OpenedVideo* opened, bool withSound) {
    *opened = {};
    const std::string path = file.Path();
    // The older metadata first, by position through the same descriptor;
    // then the descriptor goes to the decoder.
    std::optional<SphericalV1Crop> crop;
    if (file.Descriptor() >= 0) {
        FileByteSource bytes;
        bytes.Borrow(file.Descriptor());
        crop = SphericalV1CropOf(bytes);
    } else {
        crop = SphericalV1CropOfFile(path);
    }
    std::unique_ptr<orv::video::VideoDecoder> decoder;
    if (Result r = orv::video::VideoDecoder::OpenFile(file.Release(), path, threads, withSound, &decoder); !r)
        return r;
    const orv::video::VideoInfo& info = decoder->Info();
    VideoPlacement placement = PlaceVideo(info.spherical, info.width, info.height, crop);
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
