/*
 * Opens a panorama file by kind: strips and containers are streamed face by face when possible,
 * else decoded whole, and photos are checked for a 360° layout and prepared for the cube. Every
 * path returns a DecodedPanorama whose status and reason say what happened; a strip's overlay
 * image and its placement come from its metadata. OpenPanorama chooses streaming and falls back to
 * DecodePanorama, while the Decode functions always decode the whole image.
 */
#include "PanoramaDecode.h"

#include <unistd.h>

#include <string_view>
#include <thread>

#include "platform/process/StartupTrace.h"
#include "document/ByteSource.h"
#include "document/ContainerFormat.h"
#include "document/PanoramaKind.h"

namespace orv::document {

using orv::image::Image;

namespace {

// An ordinary photograph has no overlay item, or a real colour profile there
// that does not decode as an image, and so has no overlay.
void OverlayFromMetadata(const std::vector<orv::image::PropertyItem>& items, DecodedPanorama& result) {
    const orv::image::PropertyItem *profile = nullptr, *description = nullptr;
    for (const orv::image::PropertyItem& item : items) {
        // If an id appears more than once, the last item with it is used.
        if (item.id == orv::image::kTagIccProfile) profile = &item;
        if (item.id == orv::image::kTagImageDescription) description = &item;
    }
    // Both items are needed, and a non-empty profile, before any decoding is tried.
    if (!profile || !description || profile->value.empty()) return;
    auto overlay = Image::FromMemory(profile->value.data(), profile->value.size());
    // A profile that fails to decode as an image is taken for a real colour profile and leaves no
    // overlay.
    if (overlay->LastStatus() != orv::image::Status::Ok) return;

    // The description ends at its first NUL or at the end of the item.
    std::string_view text(reinterpret_cast<const char*>(description->value.data()), description->value.size());
    text = text.substr(0, text.find('\0'));
    result.overlay = std::move(overlay);
    result.placement = ParseOverlayDescription(text);
}

void OverlayFromMetadata(Image& strip, DecodedPanorama& result) {
    std::vector<orv::image::PropertyItem> items;
    // Each property is copied out so the same parsing serves a decoded strip and a streamed one.
    for (uint32_t id : strip.PropertyIds()) items.push_back(*strip.Property(id));
    OverlayFromMetadata(items, result);
}

DecodedPanorama Streamed(std::unique_ptr<StreamedFaces> faces) {
    DecodedPanorama result;
    result.status = DecodedPanorama::Status::Decoded;
    // The reduction the stream applied is passed on with the result.
    result.reducedBy = faces->ReducedBy();
    OverlayFromMetadata(faces->Properties(), result);
    result.streamed = std::move(faces);
    return result;
}

DecodedPanorama NotLoaded(std::string reason) {
    DecodedPanorama result;
    result.reason = std::move(reason);
    return result;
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
    // A path whose ending matches no kind gets NoLoader and a reason.
    DecodedPanorama none;
    none.status = DecodedPanorama::Status::NoLoader;
    none.reason = "no loader for this ending";
    return none;
}

DecodedPanorama OpenPanorama(const std::string& path, const StreamSettings& settings) {
    std::string why;
    switch (KindOfPath(path)) {
        case PanoramaKind::Strip:
            // A stream failure that gives a reason ends the load; one with no reason falls back to
            // decoding the whole strip.
            if (auto faces = StreamStrip(orv::image::EncodedSource::File(path), settings, &why)) {
                return Streamed(std::move(faces));
            }
            if (!why.empty()) return NotLoaded(why);
            return DecodeStripFile(path);
        case PanoramaKind::Container:
            return OpenContainerFile(path, settings);
        case PanoramaKind::Photo:
        case PanoramaKind::None:
            break;
    }
    // Photos, and paths of no kind, are decoded whole with default options.
    return DecodePanorama(path);
}

DecodedPanorama OpenContainerFile(const std::string& path, const StreamSettings& settings) {
    FileByteSource file;
    if (!file.Open(path)) return NotLoaded("the file cannot be opened");
    // The records are read without the strip's payload: streaming reads it straight from the file
    // at its offset.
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
        // Only when streaming declines is the payload read into memory, in one positioned read; a
        // short read counts as failure.
        block.Payload.resize(size_t(block.PayloadPresent));
        if (pread(file.Descriptor(), block.Payload.data(), block.Payload.size(), off_t(block.PayloadOffset)) !=
            ssize_t(block.Payload.size())) {
            return NotLoaded("the file cannot be read");
        }
        return DecodeContainerRecords(records);
    }
    DecodedPanorama result = Streamed(std::move(faces));
    // The strip's own metadata overlay is discarded before the container record's overlay is
    // decoded.
    result.overlay.reset();  // a container's overlay is its record's, never the strip's
    DecodeContainerOverlay(records, result);
    return result;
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
        // On failure the image's message and status are kept but the image is dropped, so the
        // result holds no strip.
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
    // A photo without a 360° layout is reported as NotPanorama together with the reason it was
    // rejected.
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
        // If reduction yields nothing, the full-size picture and layout are kept; otherwise the
        // layout is scaled by the same factor to match the pixels.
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
