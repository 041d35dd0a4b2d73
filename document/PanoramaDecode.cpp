#include "PanoramaDecode.h"

#include <string_view>
#include <thread>

#include "platform/process/StartupTrace.h"
#include "document/PanoramaKind.h"

namespace orv::document {

using orv::image::Image;

namespace {

// An ordinary photograph has no overlay item, or a real colour profile there
// that does not decode as an image, and so has no overlay.
void OverlayFromMetadata(Image& strip, DecodedPanorama& result) {
    if (strip.PropertyCount() == 0) return;
    bool haveProfile = false, haveDescription = false;
    for (uint32_t id : strip.PropertyIds()) {
        haveProfile |= id == orv::image::kTagIccProfile;
        haveDescription |= id == orv::image::kTagImageDescription;
    }
    if (!haveProfile || !haveDescription) return;

    const orv::image::PropertyItem* profile = strip.Property(orv::image::kTagIccProfile);
    if (!profile || profile->value.empty()) return;
    auto overlay = Image::FromMemory(profile->value.data(), profile->value.size());
    if (overlay->LastStatus() != orv::image::Status::Ok) return;

    // The description ends at its first NUL or at the end of the item.
    std::string_view text;
    if (const orv::image::PropertyItem* item = strip.Property(orv::image::kTagImageDescription)) {
        text = std::string_view(reinterpret_cast<const char*>(item->value.data()), item->value.size());
        text = text.substr(0, text.find('\0'));
    }
    result.overlay = std::move(overlay);
    result.placement = ParseOverlayDescription(text);
}

}  // namespace

DecodedPanorama DecodePanorama(const std::string& path, const orv::image::DecodeOptions& options) {
    switch (KindOfPath(path)) {
        case PanoramaKind::Strip:
            return DecodeStripFile(path, options);
        case PanoramaKind::Container:
            return DecodeContainerFile(path, options);
        case PanoramaKind::Photo:
            return DecodePhotoFile(path);
        case PanoramaKind::None:
            break;
    }
    DecodedPanorama none;
    none.status = DecodedPanorama::Status::NoLoader;
    none.reason = "no loader for this ending";
    return none;
}

DecodedPanorama DecodeStripFile(const std::string& path, const orv::image::DecodeOptions& options) {
    return DecodeStripImage(Image::FromFile(path, options));
}

DecodedPanorama DecodeStripImage(std::unique_ptr<Image> strip) {
    DecodedPanorama result;
    result.strip = std::move(strip);
    if (result.strip->LastStatus() != orv::image::Status::Ok) {
        result.reason = result.strip->LastMessage();
        result.imageStatus = result.strip->LastStatus();
        result.strip.reset();
        return result;
    }
    result.status = DecodedPanorama::Status::Decoded;
    OverlayFromMetadata(*result.strip, result);
    return result;
}

DecodedPanorama DecodePhotoFile(const std::string& path) {
    DecodedPanorama result;
    auto picture = Image::FromFile(path);
    if (picture->LastStatus() != orv::image::Status::Ok) {
        result.reason = picture->LastMessage();
        result.imageStatus = picture->LastStatus();
        return result;
    }
    orv::process::TracePhase("photo-decoded");
    const PhotoSphere sphere = ReadPhotoSphere(*picture);
    if (!sphere.panorama) {
        result.status = DecodedPanorama::Status::NotPanorama;
        result.reason = "not a 360° panorama: " + sphere.whyNot;
        return result;
    }
    auto photo = std::make_unique<PreparedPhoto>();
    photo->faceSide = DefaultFaceSize(sphere.layout.fullWidth, kMaxPhotoFace);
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
                    std::max(1u, std::thread::hardware_concurrency()));
    orv::process::TracePhase("photo-prepared");
    result.status = DecodedPanorama::Status::Decoded;
    result.photo = std::move(photo);
    result.opening = sphere.opening;
    return result;
}

}  // namespace orv::document
