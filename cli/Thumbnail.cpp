#include "Thumbnail.h"

#include <algorithm>
#include <vector>

#include "cli/CameraThumbnail.h"
#include "cli/PngWriter.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"
#include "platform/process/StartupTrace.h"
#include "appbase/UserMessages.h"
#include "platform/registry/ReadOnlyRegistry.h"
#include "resources/Strings.h"
#include "settings/CMSettingsStore.h"
#include "view/SoftwareFrame.h"

namespace orv::cli {

using namespace orv::view;

using namespace orv::panorama;

using namespace orv::settings;

orv::image::DecodeOptions ThumbnailDecodeOptions(int width, int height) {
    // Faces a little larger than the view's height are enough for a preview,
    // and of them only the rows down to the lowest the view shows, with room
    // for the filters: the opening view looks level at the middle of the
    // faces, so the bottom fifth or so of the file need not be decoded.
    // The faces then stand fewer than two texels to a pixel, so bilinear
    // filtering and the first two mipmap levels reach no further than
    // kFilterRows rows below the lowest row seen.
    constexpr double kFilterRows = 8;
    orv::image::DecodeOptions options;
    options.minHeight = static_cast<uint32_t>(height);
    options.rowsNeeded = SoftwareFrame::LowestRowSeen(kOpeningView, width, height) + kFilterRows / height;
    return options;
}

Result WriteThumbnail(const std::string& input, const std::string& output, int size, orv::reg::Registry& registry) {
    const int width = size, height = std::max(1, size * 3 / 4);
    // The preferences as they stand, with nothing written back.
    orv::reg::ReadOnlyRegistry readOnly(registry);
    orv::settings::SettingsSource settings(readOnly);
    const bool mipmaps = CMSettingsStore(settings).GetDword("EnableMipmaps", 1) != 0;
    orv::process::TracePhase("settings");

    // Only panorama files and cameras' files, which only this program
    // opens: the thumbnailer never stands in for ordinary photographs'.
    DecodedPanorama panorama;
    if (IsCameraFileName(input)) {
        // Faces a little larger than the view's height are enough.
        const uint32_t face = uint32_t(std::max(64, height + height / 4));
        std::unique_ptr<orv::image::Image> strip;
        if (Result stitched = CameraThumbnailStrip(input, face, &strip); !stitched)
            return Result::Fail(ResultStatus::BadInput, stitched.reason).About(input);
        panorama = DecodeStripImage(std::move(strip));
    } else if (!IsPanoramaFile(input)) {
        return Result::Fail(ResultStatus::Unsupported, "not a panorama file (.orvp or .orvp2) or a camera's file")
            .About(input);
    } else {
        const orv::image::DecodeOptions options = ThumbnailDecodeOptions(width, height);
        panorama = DecodePanorama(input, DecodeRequest::Whole(options));
    }
    orv::process::TracePhase("decoded");
    if (!panorama.outcome.Ok() || !panorama.Strip()) {
        const std::string why = panorama.outcome.reason.empty() ? "not a panorama this program reads" : panorama.outcome.reason;
        return Result::Fail(ResultStatus::BadInput, why).About(input);
    }

    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    {
        const SoftwareFrame frame(*panorama.Strip(), panorama.overlay.get(), panorama.placement, mipmaps);
        frame.Draw(kOpeningView, width, height, rgb.data());
    }
    orv::process::TracePhase("drawn");
    panorama = {};
    if (Result written = WriteRgbPng(output, rgb.data(), width, height); !written) return written.About(output);
    orv::process::TracePhase("written");
    return {};
}

}  // namespace orv::cli
