// The decode step of opening a panorama: the file read and its images
// decoded, with no GL and no side effect, so that it runs on any thread (the
// program starts it while its window and GL context come up). The build step,
// CMOrvalenDoc::BuildScene, then turns the result into textures and lists on
// the GL context's thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "panorama/camera/CameraStitch.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/geometry/OverlayDescription.h"
#include "panorama/photo/PhotoFaces.h"
#include "panorama/photo/PhotoSphere.h"
#include "panorama/stream/StripFaces.h"
#include "platform/image/Image.h"
#include "platform/result/Result.h"

namespace orv::panorama {

class ByteSource;
struct ContainerRecords;

// What a decode gives the faces from; exactly one, by type.
// - a strip decoded whole: its six faces side by side;
using WholeStrip = std::unique_ptr<orv::image::Image>;
// - a 360° photo, ready to be made into faces;
using PhotoToMake = std::unique_ptr<PreparedPhoto>;
// - or faces already streaming from running workers (a strip decoded by
//   rows, reduced to fit the memory budget where needed).
using FacesStreaming = std::unique_ptr<StreamedFaces>;
using PanoramaFaces = std::variant<std::monostate, WholeStrip, PhotoToMake, FacesStreaming>;

struct DecodedPanorama {
    // Ok: faces holds one of its kinds. Otherwise Unsupported (the path's
    // ending selects no loader: nothing was read), BadInput (the file could
    // not be read or its panorama image not decoded) or NotPanorama (a
    // picture that is no 360° panorama), with the reason, and faces holds
    // nothing.
    Result outcome = Result::Fail(ResultStatus::BadInput, {});
    // The panorama image's decoding status when that is what failed
    // (NotImplemented: a format this program was built without).
    orv::image::Status imageStatus = orv::image::Status::Ok;
    PanoramaFaces faces;
    // The overlay image and its placement; null when the file carries none
    // or it does not decode.
    std::unique_ptr<orv::image::Image> overlay;
    OverlayDescription placement;
    // Where the view opens (a panorama file's view opens ahead).
    OpeningView opening;
    // The denominator the panorama was reduced by to fit the memory budget
    // (1: full size).
    uint32_t reducedBy = 1;
    // A dual-lens camera's picture: how it was stitched.
    std::optional<CameraStitch> camera;

    // The faces' source of each kind, or null when faces holds another.
    orv::image::Image* Strip() const { return Held<WholeStrip>(); }
    PreparedPhoto* Photo() const { return Held<PhotoToMake>(); }
    StreamedFaces* Streamed() const { return Held<FacesStreaming>(); }

private:
    template <typename Kind>
    typename Kind::pointer Held() const {
        const Kind* held = std::get_if<Kind>(&faces);
        return held ? held->get() : nullptr;
    }
};

// How a panorama is to be decoded.
struct DecodeRequest {
    // Streamed (the viewer's road): a strip (".orvp", or a container's) that
    // decodes by rows streams to its textures, reduced to fit the memory
    // budget (StripFaces.h); any other strip decodes whole.
    static DecodeRequest Streamed(const StreamSettings& settings) { return {settings, false, {}}; }
    // Whole (previews, tools, tests): the strip decoded at once, reduced as
    // the options say.
    static DecodeRequest Whole(const orv::image::DecodeOptions& options = {}) { return {{}, true, options}; }

    StreamSettings streaming;  // also what a 360° photo's preparation follows
    bool whole = true;
    orv::image::DecodeOptions options;  // for a whole decode
};

// The one entry point, by what the file is (KindOfFile): a strip image, a
// container, or a 360° photo, made ready for its faces either way; a video
// is played, not decoded into faces, and gives Unsupported, as a file of an
// ending that selects no loader does. Any thread, no GL.
DecodedPanorama DecodePanorama(const std::string& path, const DecodeRequest& request = DecodeRequest::Whole());
// The same for a file whose kind the caller has asked already.
DecodedPanorama DecodePanoramaOfKind(const std::string& path, PanoramaKind kind,
                                     const DecodeRequest& request = DecodeRequest::Whole());

// A strip image file: decoded by content, the overlay from items 34675 (the
// encoded image) and 270 (its placement) of its metadata.
DecodedPanorama DecodeStripFile(const std::string& path, const orv::image::DecodeOptions& options = {});

// A strip image decoded already (from a file's bytes the caller keeps).
DecodedPanorama DecodeStripImage(std::unique_ptr<orv::image::Image> strip);

// A 360° photo: decoded, its photo-sphere metadata read, reduced where the
// faces it gets are much smaller, and its rows near the poles averaged
// (PhotoFaces.h). A picture that is no equirectangular panorama gives
// NotPanorama, with the reason. A photo whose pixels or faces would not fit
// the memory budget is decoded reduced, or gets smaller faces (reducedBy
// says by how much).
DecodedPanorama DecodePhotoFile(const std::string& path, const StreamSettings& settings = {});

// Whether a decoded photo is a dual-lens camera's two fisheye pictures, and
// how they are stitched (CameraStitch), from the picture and the end of the
// file at path, on threads threads.
CameraStitch StitchOfPhoto(const std::string& path, orv::image::Image& picture, unsigned threads,
                           const LensNudges* nudges = nullptr);

// The faces a photo gets: no smaller than its full sphere's width over pi
// (a face pixel at a face's centre then spans no more than a pixel of the
// photo's equator), in steps of 64 pixels, the height of the bands they are
// made in.
uint32_t PhotoFaceSide(double fullWidth);

// A .orvp2 container: its four records read in file order, the strip decoded
// from the panorama record, the overlay from the overlay record.
DecodedPanorama DecodeContainerFile(const std::string& path, const orv::image::DecodeOptions& options = {});
DecodedPanorama DecodeContainer(ByteSource& source, const orv::image::DecodeOptions& options = {});
// The same from records read already.
DecodedPanorama DecodeContainerRecords(const ContainerRecords& records, const orv::image::DecodeOptions& options = {});
// The container's overlay and its placement into result.
void DecodeContainerOverlay(const ContainerRecords& records, DecodedPanorama& result);
// A strip file and a container on the viewer's road: the strip streamed
// when it can be (see DecodeRequest::Streamed), else decoded whole.
DecodedPanorama StreamStripFile(const std::string& path, const StreamSettings& settings);
DecodedPanorama StreamContainerFile(const std::string& path, const StreamSettings& settings);

}  // namespace orv::panorama
