#include "panorama/video/OpenVideo.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/image/Image.h"
#include "platform/process/StartupTrace.h"

#include "panorama/camera/CameraStitch.h"
#include "panorama/formats/ByteSource.h"
#include "panorama/video/SphericalV1.h"

namespace orv::panorama {

namespace {

// The placement of a video of a dual-lens camera's two fisheye pictures,
// stitched from its first picture and what the file's end says; none where
// it is no such video.
std::optional<CameraStitch> CameraPlacement(orv::video::VideoDecoder& decoder, const CameraFileFacts& file,
                                            unsigned threads, const LensNudges* nudges, VideoPlacement* placement) {
    const orv::video::VideoFrame* first = decoder.Peek();
    if (!first) return std::nullopt;
    const uint32_t width = first->Width(), height = first->Height();
    std::vector<uint8_t> bgra;
    if (width == 0 || height == 0 || uint64_t(width) * height > orv::image::kMaxImagePixels) return std::nullopt;
    bgra.resize(size_t(width) * height * 4);
    if (!first->ToBgra(0, 0, width, height, bgra.data(), size_t(width) * 4)) return std::nullopt;
    const CameraStitch stitch =
        StitchCameraPicture({bgra.data(), width, height, size_t(width) * 4}, file, std::max(1u, threads), nudges);
    orv::process::TracePhase(("lenses " + stitch.how).c_str());
    if (!stitch.dualFisheye) return std::nullopt;
    *placement = {};
    placement->ok = true;
    placement->mapping = VideoMapping::DualFisheye;
    placement->eyeWidth = width;
    placement->eyeHeight = height;
    placement->lenses = stitch.lenses;
    return stitch;
}

}  // namespace

Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened, bool withSound,
                 const LensNudges* nudges) {
    return OpenVideo(KnownFile::Open(path), threads, opened, withSound, nudges);
}

Result OpenVideo(KnownFile file, unsigned threads, OpenedVideo* opened, bool withSound, const LensNudges* nudges) {
    *opened = {};
    const std::string path = file.Path();
    // The older metadata first, by position through the same descriptor;
    // then the descriptor goes to the decoder.
    std::optional<SphericalV1Crop> crop;
    CameraFileFacts camera;
    if (file.Descriptor() >= 0) {
        FileByteSource bytes;
        bytes.Borrow(file.Descriptor());
        crop = SphericalV1CropOf(bytes);
        camera = ReadCameraFileFacts(file.Descriptor());
    } else {
        crop = SphericalV1CropOfFile(path);
    }
    std::unique_ptr<orv::video::VideoDecoder> decoder;
    if (Result r = orv::video::VideoDecoder::OpenFile(file.Release(), path, threads, withSound, &decoder); !r)
        return r;
    const orv::video::VideoInfo& info = decoder->Info();
    VideoPlacement placement = PlaceVideo(info.spherical, info.width, info.height, crop);
    // A video whose container says nothing of a sphere may be a dual-lens
    // camera's, and so may one the camera's trailer marks.
    const bool unstated = info.spherical.projection == orv::video::SphericalProjection::None && !crop;
    if (unstated || camera.trailer) {
        opened->camera = CameraPlacement(*decoder, camera, threads, nudges, &placement);
    }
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
