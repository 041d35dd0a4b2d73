#include "panorama/decode/PanoramaDecode.h"

#include <cmath>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "panorama/camera/CubeFromFisheyes.h"
#include "platform/process/StartupTrace.h"
#include "panorama/formats/ByteSource.h"
#include "panorama/formats/ContainerFormat.h"
#include "panorama/stream/MemoryBudget.h"
#include "panorama/formats/PanoramaKind.h"

namespace orv::panorama {

using orv::image::Image;

namespace {

// An ordinary photograph has no overlay item, or a real colour profile there
// that does not decode as an image, and so has no overlay.
void OverlayFromMetadata(const std::vector<orv::image::PropertyItem>& items, DecodedPanorama& result) {
    const orv::image::PropertyItem *profile = nullptr, *description = nullptr;
    for (const orv::image::PropertyItem& item : items) {
        if (item.id == orv::image::kTagIccProfile) profile = &item;
        if (item.id == orv::image::kTagImageDescription) description = &item;
    }
    if (!profile || !description || profile->value.empty()) return;
    auto overlay = Image::FromMemory(profile->value.data(), profile->value.size());
    if (overlay->LastStatus() != orv::image::Status::Ok) return;

    // The description ends at its first NUL or at the end of the item.
    std::string_view text(reinterpret_cast<const char*>(description->value.data()), description->value.size());
    text = text.substr(0, text.find('\0'));
    result.overlay = std::move(overlay);
    result.placement = ParseOverlayDescription(text);
}

void OverlayFromMetadata(Image& strip, DecodedPanorama& result) {
    std::vector<orv::image::PropertyItem> items;
    for (uint32_t id : strip.PropertyIds()) items.push_back(*strip.Property(id));
    OverlayFromMetadata(items, result);
}

DecodedPanorama StreamingResult(std::unique_ptr<StreamedFaces> faces) {
    DecodedPanorama result;
    result.outcome = {};
    result.reducedBy = faces->ReducedBy();
    OverlayFromMetadata(faces->Properties(), result);
    result.faces = std::move(faces);
    return result;
}

DecodedPanorama NotLoaded(std::string reason) {
    DecodedPanorama result;
    result.outcome.reason = std::move(reason);
    return result;
}

}  // namespace

DecodedPanorama DecodePanorama(const std::string& path, const DecodeRequest& request) {
    return DecodePanoramaOfKind(path, KindOfFile(path), request);
}

DecodedPanorama DecodePanoramaOfKind(const std::string& path, PanoramaKind kind, const DecodeRequest& request) {
    switch (kind) {
        case PanoramaKind::Strip:
            return request.whole ? DecodeStripFile(path, request.options) : StreamStripFile(path, request.streaming);
        case PanoramaKind::Container:
            return request.whole ? DecodeContainerFile(path, request.options)
                                 : StreamContainerFile(path, request.streaming);
        case PanoramaKind::Photo:
            return DecodePhotoFile(path, request.streaming);
        case PanoramaKind::Video:  // played, not decoded into faces
        case PanoramaKind::None:
            break;
    }
    DecodedPanorama none;
    none.outcome.status = ResultStatus::Unsupported;
    none.outcome.reason = kind == PanoramaKind::Video ? "a video, played rather than decoded into faces"
                                                      : "no loader for this ending";
    return none;
}

DecodedPanorama StreamStripFile(const std::string& path, const StreamSettings& settings) {
    std::string why;
    if (auto faces = StreamStrip(orv::image::EncodedSource::File(path), settings, &why)) {
        return StreamingResult(std::move(faces));
    }
    if (!why.empty()) return NotLoaded(why);
    return DecodeStripFile(path);
}

DecodedPanorama StreamContainerFile(const std::string& path, const StreamSettings& settings) {
    FileByteSource file;
    if (!file.Open(path)) return NotLoaded("the file cannot be opened");
    ContainerRecords records = ReadContainerLeavingStrip(file);
    const DataBlock& strip = records.panorama->ImageBlock;
    if (strip.PayloadPresent == 0) return NotLoaded("the container holds no panorama image");
    std::string why;
    auto faces = StreamStrip(orv::image::EncodedSource::File(path, strip.PayloadOffset, strip.PayloadPresent), settings,
                             &why);
    if (!faces) {
        if (!why.empty()) return NotLoaded(why);
        // Decoded whole: its bytes are read now.
        DataBlock& block = records.panorama->ImageBlock;
        if (!block.Payload.Allocate(size_t(block.PayloadPresent))) return NotLoaded("no memory to read the strip");
        if (!block.Payload.ReadFrom(file.Descriptor(), block.PayloadOffset) ||
            block.Payload.Size() != block.PayloadPresent) {
            return NotLoaded("the file cannot be read");
        }
        return DecodeContainerRecords(records);
    }
    DecodedPanorama result = StreamingResult(std::move(faces));
    result.overlay.reset();  // a container's overlay is its record's, never the strip's
    DecodeContainerOverlay(records, result);
    return result;
}

DecodedPanorama DecodeStripFile(const std::string& path, const orv::image::DecodeOptions& options) {
    return DecodeStripImage(Image::FromFile(path, options));
}

DecodedPanorama DecodeStripImage(std::unique_ptr<Image> strip) {
    DecodedPanorama result;
    if (strip->LastStatus() != orv::image::Status::Ok) {
        result.outcome.reason = strip->LastMessage();
        result.imageStatus = strip->LastStatus();
        return result;
    }
    result.outcome = {};
    OverlayFromMetadata(*strip, result);
    result.faces = std::move(strip);
    return result;
}

namespace {

// The denominator a photo of width x height pixels is decoded at: its pixels
// within the image budget and within a third of the memory budget (the
// rest is for its faces).
uint32_t PhotoScale(uint64_t width, uint64_t height, uint64_t budget) {
    return FirstReductionThatFits([&](uint32_t scale) {
        const uint64_t pixels = (width / scale) * (height / scale);
        return pixels <= orv::image::kMaxImagePixels && pixels * 4 <= budget / 3;
    });
}

// By how much more (1, 2, 4 or 8) the faces of a sphere this wide must be
// reduced for them with their mip levels to fit what the budget leaves
// beside the photo; 8 when nothing does.
uint32_t FaceReduction(double fullWidth, uint64_t bytes, bool mipmaps) {
    return FirstReductionThatFits(
        [&](uint32_t r) { return FaceTextureBytes(PhotoFaceSide(fullWidth / r), mipmaps) <= bytes; });
}

// A camera's two fisheye pictures, made ready for their faces as an
// equirectangular photo is: faces as sharp as the sharper lens, fewer where
// the budget says, the picture reduced where a face pixel spans several of
// its pixels.
DecodedPanorama PreparedCameraPhoto(std::unique_ptr<Image> picture, const CameraStitch& stitch,
                                    const StreamSettings& settings, DecodedPanorama result) {
    std::array<FisheyeLens, 2> lenses = stitch.lenses;
    const double sphereWidth = FisheyeSphereWidth(lenses[0], lenses[1]);
    const uint64_t photoBytes = uint64_t(picture->Width()) * picture->Height() * 4;
    const uint64_t budget = settings.memoryBudget;
    const uint32_t fewer = FaceReduction(sphereWidth, budget > photoBytes ? budget - photoBytes : 0, settings.mipmaps);
    auto photo = std::make_unique<PreparedPhoto>();
    photo->faceSide = PhotoFaceSide(sphereWidth / fewer);
    result.reducedBy *= fewer;
    if (const uint32_t factor = FisheyeReduction(lenses[0], lenses[1], photo->faceSide); factor > 1) {
        if (auto reduced = picture->Reduced(factor)) {
            const double scale = double(reduced->Width()) / picture->Width();
            picture = std::move(reduced);
            for (FisheyeLens& lens : lenses) lens = ScaledLens(lens, scale);
        }
    }
    photo->lenses = lenses;
    result.camera = stitch;
    photo->width = picture->Width();
    photo->height = picture->Height();
    photo->pixels = picture->TakePixels();
    orv::process::TracePhase("photo-prepared");
    result.outcome = {};
    result.faces = std::move(photo);
    return result;
}

}  // namespace

CameraStitch StitchOfPhoto(const std::string& path, Image& picture, unsigned threads, const LensNudges* nudges) {
    CameraFileFacts file;
    if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        file = ReadCameraFileFacts(fd);
        close(fd);
    }
    // Exif's Make and Model, as text.
    auto text = [&picture](uint32_t tag) {
        const orv::image::PropertyItem* item = picture.Property(tag);
        return item && item->type == orv::image::kPropertyAscii ? std::string(item->value.begin(), item->value.end())
                                                               : std::string();
    };
    NoteCameraName(text(orv::image::kTagMake), text(orv::image::kTagModel), &file);
    orv::image::LockedBits bits;
    if (picture.LockBits({0, 0, int32_t(picture.Width()), int32_t(picture.Height())}, &bits) != orv::image::Status::Ok)
        return {};
    const CameraStitch stitch = StitchCameraPicture({bits.scan0, bits.width, bits.height, size_t(bits.stride)}, file,
                                                    std::max(1u, threads), nudges);
    picture.UnlockBits(bits);
    return stitch;
}

uint32_t PhotoFaceSide(double fullWidth) {
    const auto needed = static_cast<uint32_t>(std::ceil(fullWidth / M_PI));
    return std::max<uint32_t>(64, (needed + 63) / 64 * 64);
}

DecodedPanorama DecodePhotoFile(const std::string& path, const StreamSettings& settings) {
    DecodedPanorama result;
    const uint64_t budget = settings.memoryBudget;
    // A photo too large for the image budget or the memory is decoded
    // reduced: its size first, from its header, where that is cheap.
    orv::image::DecodeOptions options;
    const orv::image::EncodedSource source = orv::image::EncodedSource::File(path);
    const orv::image::EncodedFormat format = orv::image::FormatOfSource(source);
    if (format == orv::image::EncodedFormat::Jpeg || format == orv::image::EncodedFormat::Png) {
        auto header = orv::image::OpenRowDecoder(source);
        const uint32_t scale = PhotoScale(header->FullWidth(), header->FullHeight(), budget);
        if (scale > 1) {
            options.minHeight = header->FullHeight() / scale;
            result.reducedBy = scale;
        }
    }
    auto picture = Image::FromFile(path, options);
    if (picture->LastStatus() != orv::image::Status::Ok) {
        result.outcome.reason = picture->LastMessage();
        result.imageStatus = picture->LastStatus();
        return result;
    }
    orv::process::TracePhase("photo-decoded");
    const PhotoSphere sphere = ReadPhotoSphere(*picture);
    // A picture whose metadata names no projection may be a dual-lens
    // camera's two fisheye pictures.
    if (!sphere.projectionStated) {
        const CameraStitch stitch = StitchOfPhoto(path, *picture, settings.threads, settings.lensNudges.get());
        orv::process::TracePhase(("lenses " + stitch.how).c_str());
        if (stitch.dualFisheye) return PreparedCameraPhoto(std::move(picture), stitch, settings, std::move(result));
    }
    if (!sphere.panorama) {
        result.outcome.status = ResultStatus::NotPanorama;
        result.outcome.reason = "not a 360-degree panorama: " + sphere.whyNot;
        return result;
    }
    auto photo = std::make_unique<PreparedPhoto>();
    const uint64_t photoBytes = uint64_t(picture->Width()) * picture->Height() * 4;
    const uint32_t fewer =
        FaceReduction(sphere.layout.fullWidth, budget > photoBytes ? budget - photoBytes : 0, settings.mipmaps);
    photo->faceSide = PhotoFaceSide(sphere.layout.fullWidth / fewer);
    result.reducedBy *= fewer;
    photo->layout = sphere.layout;
    // A face far smaller than the photo takes it reduced first, so that each
    // face pixel still averages all it covers.
    if (const uint32_t factor = EquirectReduction(photo->layout.fullHeight, photo->faceSide); factor > 1) {
        if (auto reduced = picture->Reduced(factor)) {
            picture = std::move(reduced);
            photo->layout = photo->layout.ReducedBy(factor);
        }
    }
    photo->width = picture->Width();
    photo->height = picture->Height();
    photo->pixels = picture->TakePixels();
    PrepareEquirect(photo->pixels.get(), photo->width, photo->height, photo->layout, photo->faceSide,
                    std::max(1u, settings.threads));
    orv::process::TracePhase("photo-prepared");
    result.outcome = {};
    result.faces = std::move(photo);
    result.opening = sphere.opening;
    return result;
}

}  // namespace orv::panorama
