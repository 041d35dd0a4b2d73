// The decode step for a .orvp2 container.
#include <memory>

#include "panorama/formats/ByteSource.h"
#include "panorama/formats/ContainerFormat.h"
#include "panorama/decode/PanoramaDecode.h"

namespace orv::panorama {

using orv::image::Image;

// A file that cannot be opened gives a result holding only its reason. Otherwise the open file is
// read and decoded through DecodeContainer.
DecodedPanorama DecodeContainerFile(const std::string& path, const orv::image::DecodeOptions& options) {
    FileByteSource file;
    if (!file.Open(path)) {
        DecodedPanorama result;
        result.outcome.reason = "the file cannot be opened";
        return result;
    }
    return DecodeContainer(file, options);
}

// ReadContainer fills the panorama's payload here, which the streamed path leaves to be read
// later.
DecodedPanorama DecodeContainer(ByteSource& source, const orv::image::DecodeOptions& options) {
    return DecodeContainerRecords(ReadContainer(source), options);
}

DecodedPanorama DecodeContainerRecords(const ContainerRecords& records, const orv::image::DecodeOptions& options) {
    // Only a missing or broken panorama image makes the load fail.
    const std::unique_ptr<PanoramaRecord>& panorama = records.panorama;

    DecodedPanorama result;
    // Decoding sees the bytes that were present, never the declared Length.
    const orv::memory::PixelBuffer& bytes = panorama->ImageBlock.Payload;
    // An empty payload is refused with a reason of its own before the image decoder sees it.
    if (bytes.Size() == 0) {
        result.outcome.reason = "the container holds no panorama image";
        return result;
    }
    WholeStrip strip = Image::FromMemory(bytes.get(), bytes.Size(), options);
    // A failed decode passes the decoder's status and message on and leaves faces unset.
    if (strip->LastStatus() != orv::image::Status::Ok) {
        result.outcome.reason = strip->LastMessage();
        result.imageStatus = strip->LastStatus();
        return result;
    }
    // The outcome is reset only once the strip has decoded. The overlay step after it never sets a
    // failure.
    result.outcome = {};
    result.faces = std::move(strip);
    DecodeContainerOverlay(records, result);
    return result;
}

// Used by both the whole and the streamed decode of a container. An overlay whose bytes are empty
// or do not decode is left out without a reason. The placement is set only together with the
// overlay image, so a result never has one without the other.
void DecodeContainerOverlay(const ContainerRecords& records, DecodedPanorama& result) {
    const std::unique_ptr<OverlayRecord>& overlay = records.overlay;
    const orv::memory::PixelBuffer& overlayBytes = overlay->Image.Payload;
    if (overlayBytes.Size() != 0) {
        auto image = Image::FromMemory(overlayBytes.get(), overlayBytes.Size());
        if (image->LastStatus() == orv::image::Status::Ok) {
            // float32 widened to double exactly; the anchor as the byte's value.
            result.placement.posX = overlay->PosXPercent;
            result.placement.posY = overlay->PosYPercent;
            result.placement.size = overlay->SizePercent;
            result.placement.anchor = overlay->AnchorMode;
            result.placement.opacity = overlay->OpacityPercent;
            result.overlay = std::move(image);
        }
    }
}

}  // namespace orv::panorama
