// The decode step of opening a panorama: the file read and its images
// decoded, with no GL and no side effect, so that it runs on any thread (the
// program starts it while its window and GL context come up). The build step,
// CMOrvalenDoc::BuildScene, then turns the result into textures and lists on
// the GL context's thread.
#pragma once

#include <memory>
#include <string>

#include "document/OverlayDescription.h"
#include "platform/image/Image.h"

namespace orv::document {

class ByteSource;
struct ContainerRecords;

struct DecodedPanorama {
    enum class Status {
        Decoded,    // strip holds the six faces side by side
        NoLoader,   // the path's ending selects no loader: nothing was read
        NotLoaded,  // the file could not be read or its panorama image not decoded
    };
    Status status = Status::NotLoaded;
    std::string reason;  // why it was not loaded, for logs and tests
    // The panorama image's decoding status when that is what failed
    // (NotImplemented: a format this program was built without).
    orv::image::Status imageStatus = orv::image::Status::Ok;
    std::unique_ptr<orv::image::Image> strip;
    // The overlay image and its placement; null when the file carries none
    // or it does not decode.
    std::unique_ptr<orv::image::Image> overlay;
    OverlayDescription placement;
};

// By the path's ending: ".orvp" a strip image, ".orvp2" a container.
DecodedPanorama DecodePanorama(const std::string& path, const orv::image::DecodeOptions& options = {});

// A strip image file: decoded by content, the overlay from items 34675 (the
// encoded image) and 270 (its placement) of its metadata.
DecodedPanorama DecodeStripFile(const std::string& path, const orv::image::DecodeOptions& options = {});

// A strip image decoded already (from a file's bytes the caller keeps).
DecodedPanorama DecodeStripImage(std::unique_ptr<orv::image::Image> strip);

// A .orvp2 container: its four records read in file order, the strip decoded
// from the panorama record, the overlay from the overlay record.
DecodedPanorama DecodeContainerFile(const std::string& path, const orv::image::DecodeOptions& options = {});
DecodedPanorama DecodeContainer(ByteSource& source, const orv::image::DecodeOptions& options = {});
// The same from records read already.
DecodedPanorama DecodeContainerRecords(const ContainerRecords& records, const orv::image::DecodeOptions& options = {});

}  // namespace orv::document
