/*
 * Builds a cube-strip panorama file from six square face images, one equirectangular or
 * dual-fisheye photo, one frame of a video, or an existing panorama. Pack checks the request, then
 * picks a builder by the number and kind of inputs. Each builder fills a Strip with six faces side
 * by side, or points it at a JPEG strip to carry over unchanged. ChooseOverlay then settles the
 * overlay and its placement, and Encode turns the strip into JPEG or PNG bytes. For a container,
 * BuildContainer wraps those bytes with the overlay in its own record. The result is written whole
 * by ReplaceFile, and every failure returns before that call.
 */
#include "Pack.h"

#include <sys/stat.h>

#include <cmath>
#include <future>
#include <thread>

#include "pack/ContainerWriter.h"
#include "pack/FaceResample.h"
#include "pack/PanoramaSource.h"
#include "pack/PlacementText.h"
#include "pack/ProgressLine.h"
#include "pack/StripEncoding.h"
#include "panorama/camera/CubeFromFisheyes.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/geometry/SceneGeometry.h"
#include "panorama/photo/CubeFromEquirect.h"
#include "panorama/photo/PhotoFaces.h"
#include "panorama/photo/PhotoSphere.h"
#include "panorama/video/OpenVideo.h"
#include "platform/files/AtomicFile.h"
#include "platform/image/Decoded.h"
#include "platform/process/StartupTrace.h"
#include "platform/video/VideoDecoder.h"

using namespace orv::panorama;

namespace orv::pack {
namespace {

using orv::image::Image;
using orv::image::LockedBits;
using orv::memory::PixelBuffer;

// The strip being made: 6 * face x face BGRA pixels.
struct Strip {
    // Side of one face in pixels; 0 until Allocate runs or FromPanorama sets it for a carried-over
    // JPEG.
    uint32_t face = 0;
    PixelBuffer pixels;
    // Set when the strip is an existing JPEG that is carried over as it is.
    const PixelBuffer* jpegToKeep = nullptr;

    // The strip is 6 * face pixels wide and face high, and one row spans all six faces: with face
    // 1024 the view is 6144 x 1024 with a stride of 24576 bytes.
    PixelView View() const { return {pixels.get(), face * 6, face, size_t(face) * 6 * 4}; }
    // Face i starts i * face pixels into the first row, so the faces sit side by side in index
    // order: with face 1024, face 2 starts at byte 8192.
    uint8_t* FaceAt(int i) const { return pixels.get() + size_t(i) * face * 4; }
    size_t Stride() const { return size_t(face) * 6 * 4; }
};

// A BadInput failure whose message starts with the input's path.
Result Bad(const std::string& input, const std::string& problem) {
    return Result::Fail(ResultStatus::BadInput, input + ": " + problem);
}

Result Usage(std::string problem) { return Result::Fail(ResultStatus::BadRequest, std::move(problem)); }

// Whether the two paths name the same existing file (links included).
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // False when either path cannot be stat'ed, for example an output that does not exist yet;
    // otherwise true only when device and inode both match, so two names for one file are caught.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An ordinary new file's mode: what the user's umask leaves of rw-rw-rw-.
unsigned NewFileMode() {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Sets face before allocating, so after a failure face is set but pixels holds nothing; the buffer
// is face * face * 6 BGRA pixels.
Result Allocate(Strip* strip, uint32_t face) {
    strip->face = face;
    if (!strip->pixels.Allocate(size_t(face) * face * 6 * 4)) {
        return Result::Fail(ResultStatus::BadInput, "no memory for six faces of " + std::to_string(face) + " pixels");
    }
    return {};
}

// The image at path, or null with *result saying why.
std::unique_ptr<Image> DecodeInput(const std::string& path, Result* result) {
    auto image = Image::FromFile(path);
    // A failed decode shows up in the image's status, not as a null pointer.
    if (image->LastStatus() != orv::image::Status::Ok) {
        *result = Bad(path, "not an image that can be read (" + image->LastMessage() + ")");
        return nullptr;
    }
    return image;
}

PixelView Whole(Image& image, LockedBits* bits) {
    // The view points into the locked bits, so bits must outlive every use of the returned view.
    image.LockBits({0, 0, int32_t(image.Width()), int32_t(image.Height())}, bits);
    return {bits->scan0, bits->width, bits->height, size_t(bits->stride)};
}

// Faces are taken in input order, each into its slot of the strip; all must be square and the size
// of the first.
Result FromSixFaces(const PackRequest& request, Strip* strip) {
    uint32_t side = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string& path = request.inputs[size_t(i)];
        Result result;
        auto face = DecodeInput(path, &result);
        if (!face) return result;
        if (face->Width() != face->Height()) {
            return Bad(path, "a face must be square, this one is " + std::to_string(face->Width()) + " x " +
                                 std::to_string(face->Height()));
        }
        if (i == 0) {
            side = face->Width();
            // The strip is allocated once the first face's side is known; faceSize 0 keeps that
            // side, and any other value makes each face be resampled to it.
            if (Result allocated = Allocate(strip, request.faceSize ? request.faceSize : side); !allocated) {
                return allocated;
            }
        } else if (face->Width() != side) {
            return Bad(path, "the faces must be of one size: " + std::to_string(face->Width()) + " pixels, the first " +
                                 std::to_string(side));
        }
        LockedBits bits;
        // Each decoded face and its lock last only for this iteration, so at most one input face
        // is in memory at a time.
        ResampleFace(Whole(*face, &bits), strip->face, strip->FaceAt(i), strip->Stride());
    }
    return {};
}

// The six faces of an equirectangular picture that lies on the sphere as
// layout says.
Result FacesOfPicture(std::unique_ptr<Image> source, EquirectLayout layout, const std::string& path,
                      const PackRequest& request, ProgressLine& progress, Strip* strip) {
    // With no face size asked for, it is derived from the width of the whole sphere and capped by
    // MaxFaceSize.
    const uint32_t face = request.faceSize ? request.faceSize : DefaultFaceSize(layout.fullWidth, MaxFaceSize());
    // A face far smaller than the picture takes it reduced first, so that
    // each face pixel still averages all it covers.
    if (const uint32_t factor = EquirectReduction(layout.fullHeight, face); factor > 1) {
        auto reduced = source->Reduced(factor);
        if (!reduced) return Bad(path, "no memory to reduce it");
        source = std::move(reduced);
        layout = layout.ReducedBy(factor);
    }
    const uint32_t width = source->Width(), height = source->Height();
    // The pixels are taken out of the image and the image object dropped; the full-size picture
    // was already freed when it was replaced by the reduced one, before the strip is allocated.
    PixelBuffer picture = source->TakePixels();
    source.reset();
    if (Result allocated = Allocate(strip, face); !allocated) return allocated;
    orv::process::TracePhase("allocated");
    progress.Stage("building faces");
    std::atomic<uint32_t> rowsDone{0};
    // The faces are built on another thread so that this one can report progress; CubeFromEquirect
    // counts finished rows in rowsDone, and at least one thread is always asked for.
    auto building = std::async(std::launch::async, [&] {
        CubeFromEquirect(picture.get(), width, height, layout, face, strip->pixels.get(), std::max(1u, request.threads), &rowsDone);
    });
    while (building.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Six faces of face rows each: with face 1024, 3072 rows done shows as 0.5.
        progress.Fraction(double(rowsDone.load()) / (6.0 * face));
    }
    // get waits for the task and rethrows anything it threw; it must run before return because the
    // task holds references to this frame's locals.
    building.get();
    orv::process::TracePhase("faces built");
    return {};
}

// The six faces of a dual-lens camera's two fisheye pictures.
Result FacesOfLenses(std::unique_ptr<Image> source, std::array<FisheyeLens, 2> lenses, const std::string& path,
                     const PackRequest& request, ProgressLine& progress, Strip* strip) {
    // The default face size comes from the sphere width the two lenses cover together.
    const uint32_t face =
        request.faceSize ? request.faceSize : DefaultFaceSize(FisheyeSphereWidth(lenses[0], lenses[1]), MaxFaceSize());
    if (const uint32_t factor = FisheyeReduction(lenses[0], lenses[1], face); factor > 1) {
        auto reduced = source->Reduced(factor);
        if (!reduced) return Bad(path, "no memory to reduce it");
        // The scale is taken before source is replaced, while the full-size width is still known:
        // 8000 pixels reduced by 2 to 4000 gives 0.5, which each lens's geometry is scaled by.
        const double scale = double(reduced->Width()) / source->Width();
        source = std::move(reduced);
        for (FisheyeLens& lens : lenses) lens = ScaledLens(lens, scale);
    }
    const uint32_t width = source->Width(), height = source->Height();
    PixelBuffer picture = source->TakePixels();
    source.reset();
    if (Result allocated = Allocate(strip, face); !allocated) return allocated;
    progress.Stage("stitching faces");
    std::atomic<uint32_t> rowsDone{0};
    // The picture is tightly packed BGRA, so its stride is width * 4; the mapper reads picture,
    // which lives until this function returns.
    const FisheyeFaceMapper mapper({picture.get(), width, height, size_t(width) * 4}, lenses[0], lenses[1], face);
    auto building = std::async(std::launch::async, [&] {
        CubeFromRows(mapper, strip->pixels.get(), std::max(1u, request.threads), &rowsDone);
    });
    while (building.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        progress.Fraction(double(rowsDone.load()) / (6.0 * face));
    }
    building.get();
    orv::process::TracePhase("faces built");
    return {};
}

Result FromEquirect(const PackRequest& request, ProgressLine& progress, Strip* strip) {
    const std::string& path = request.inputs[0];
    progress.Stage("reading " + path);
    Result result;
    auto source = DecodeInput(path, &result);
    if (!source) return result;
    // Its photo-sphere metadata says where on the sphere it lies; where it
    // names no projection, the picture may be a camera's two lenses.
    const PhotoSphere sphere = ReadPhotoSphere(*source);
    // Only a picture whose metadata names no projection is tried as a dual-fisheye photo; one that
    // states a projection goes straight to the equirectangular checks.
    if (!sphere.projectionStated) {
        const CameraStitch stitch = StitchOfPhoto(path, *source, std::max(1u, request.threads));
        if (stitch.dualFisheye) {
            orv::process::TracePhase("decoded");
            return FacesOfLenses(std::move(source), stitch.lenses, path, request, progress, strip);
        }
    }
    // A picture that is neither a detected dual-fisheye photo nor a stated panorama is refused
    // with the metadata reader's reason.
    if (!sphere.panorama) return Bad(path, "not an equirectangular picture: " + sphere.whyNot);
    orv::process::TracePhase("decoded");
    return FacesOfPicture(std::move(source), sphere.layout, path, request, progress, strip);
}

// A video's frame at the time asked for: the eye shown, as BGRA, placed by
// its metadata as the viewer places it.
Result FromVideo(const PackRequest& request, ProgressLine& progress, Strip* strip) {
    const std::string& path = request.inputs[0];
    progress.Stage("reading " + path);
    OpenedVideo video;
    if (Result opened = OpenVideo(path, std::max(1u, request.threads), &video); !opened) return opened.About(path);
    std::unique_ptr<orv::video::VideoDecoder>& decoder = video.decoder;
    const orv::video::VideoInfo& info = decoder->Info();
    const VideoPlacement& placement = video.placement;
    // Cube-mapped video frames are refused; only equirectangular and dual-fisheye mappings go on.
    if (placement.mapping == VideoMapping::EquiAngularCube)
        return Bad(path, "its pictures are a cube map; only an equirectangular or a camera's video's frame can be packed");
    orv::video::VideoFrame frame;
    if (Result decoded = decoder->FrameAt(request.videoSeconds, &frame); !decoded) return decoded.About(path);
    // A frame that is empty or not of the size the decoder reports counts as undecodable.
    if (frame.Empty() || frame.Width() != info.width || frame.Height() != info.height)
        return Bad(path, "no picture of its video can be decoded");
    orv::image::Decoded eye;
    if (!eye.AllocatePixels(placement.eyeWidth, placement.eyeHeight)) return Bad(path, eye.message);
    // Only the shown eye's rectangle of the frame is converted, into a buffer of exactly that
    // eye's size.
    if (!frame.ToBgra(placement.eyeX, placement.eyeY, placement.eyeWidth, placement.eyeHeight, eye.pixels.get(),
                      size_t(placement.eyeWidth) * 4))
        return Bad(path, "its picture could not be converted");
    // The frame and decoder are released before the faces are built, so their memory is freed
    // before the strip is allocated.
    frame.Reset();
    decoder.reset();
    orv::process::TracePhase("decoded");
    if (placement.mapping == VideoMapping::DualFisheye)
        return FacesOfLenses(std::make_unique<Image>(std::move(eye)), placement.lenses, path, request, progress, strip);
    // The eye covers its share of the sphere; the pose turns it (the
    // layout's roll turns the other way round from the pose's).
    EquirectLayout layout;
    // The eye's share of the sphere is a fraction, so the whole sphere is the eye divided by it: a
    // 1920-pixel eye covering half the width gives a full width of 3840, and a left of 0.25 then
    // places it at pixel 960.
    layout.fullWidth = placement.eyeWidth / placement.width;
    layout.fullHeight = placement.eyeHeight / placement.height;
    layout.left = placement.left * layout.fullWidth;
    layout.top = placement.top * layout.fullHeight;
    layout.yaw = placement.yaw;
    layout.pitch = placement.pitch;
    // The roll is negated because the layout turns the opposite way from the pose.
    layout.roll = -placement.roll;
    return FacesOfPicture(std::make_unique<Image>(std::move(eye)), layout, path, request, progress, strip);
}

Result FromPanorama(const PackRequest& request, const PanoramaParts& parts, Strip* strip) {
    Image& image = *parts.strip;
    // The decoded strip is one face high, so its height is the source's face side.
    const uint32_t side = image.Height();
    const uint32_t face = request.faceSize ? request.faceSize : side;
    // Computed in 64 bits so that six times a large side cannot wrap round and pass the check.
    if (uint64_t(side) * 6 > image.Width()) {
        return Bad(request.inputs[0], "the strip holds fewer than six faces (" + std::to_string(image.Width()) +
                                          " x " + std::to_string(side) + ")");
    }
    // The pictures pass unchanged where they can: a JPEG strip of the same
    // size going into a JPEG keeps its coefficients.
    if (face == side && !request.png && IsJpeg(parts.stripFile)) {
        strip->face = face;
        strip->jpegToKeep = &parts.stripFile;
        return {};
    }
    if (Result allocated = Allocate(strip, face); !allocated) return allocated;
    orv::image::Rect rects[6];
    // StripFaceRects gives the six face rectangles of a strip of this side, and each is resampled
    // into the new strip's slot of the same index.
    StripFaceRects(side, rects);
    for (int i = 0; i < 6; ++i) {
        LockedBits bits;
        image.LockBits(rects[i], &bits);
        ResampleFace({bits.scan0, bits.width, bits.height, size_t(bits.stride)}, face, strip->FaceAt(i),
                     strip->Stride());
    }
    return {};
}

// The overlay the new file carries: the request's, else the input's.
Result ChooseOverlay(const PackRequest& request, const PanoramaParts* parts, StripOverlay* overlay,
                     OverlayDescription* placement) {
    // noOverlay wins over everything else: the overlay stays empty and the placement is left as it
    // was.
    if (request.noOverlay) return {};
    if (!request.overlay.empty()) {
        PixelBuffer file;
        if (Result read = ReadWholeFile(request.overlay, &file); !read) return read.About(request.overlay);
        // The file's bytes are kept as they are; they are decoded only to check that they form a
        // readable image.
        overlay->image.assign(file.get(), file.get() + file.Size());
        auto image = Image::FromMemory(overlay->image.data(), overlay->image.size());
        if (image->LastStatus() != orv::image::Status::Ok) {
            return Bad(request.overlay, "not an image the viewer reads (" + image->LastMessage() + ")");
        }
        *placement = parts && !parts->overlayFile.empty() ? parts->placement : kDefaultPlacement;
    } else if (parts && !parts->overlayFile.empty()) {
        overlay->image = parts->overlayFile;
        *placement = parts->placement;
    }
    // An explicit placement overrides either choice, but is a usage error when there is no overlay
    // to place.
    if (request.hasPlacement) {
        if (overlay->image.empty()) return Usage("--placement: there is no overlay to place (give --overlay)");
        *placement = request.placement;
    }
    // The description is formatted even when there is no overlay; Encode then receives no overlay
    // and does not use it.
    overlay->description = FormatPlacement(*placement);
    return {};
}

Result Encode(const PackRequest& request, const Strip& strip, const StripOverlay* overlay, std::vector<uint8_t>* out) {
    Result encoded;
    // A carried-over JPEG only has its overlay rewritten; otherwise the pixels are encoded as PNG,
    // with threads, or as JPEG at the requested quality.
    if (strip.jpegToKeep) encoded = ReplaceJpegOverlay(*strip.jpegToKeep, overlay, out);
    else if (request.png) encoded = EncodePngStrip(strip.View(), overlay, out, request.threads);
    else encoded = EncodeJpegStrip(strip.View(), request.quality, overlay, out);
    return encoded.About(request.output);
}

}  // namespace

Result Pack(const PackRequest& request) {
    const PanoramaKind outputKind = KindOfOutput(request.output);
    // The output's name decides whether it is a strip or a container; any other name is refused
    // before anything is read.
    if (outputKind == PanoramaKind::None) return Usage(request.output + ": the output must end in .orvp or .orvp2");
    std::vector<std::string> inputs = request.inputs;
    // The overlay file is checked too, so that replacing the output cannot destroy any file the
    // request reads.
    if (!request.overlay.empty()) inputs.push_back(request.overlay);
    for (const std::string& input : inputs) {
        if (SameFile(input, request.output)) {
            return Usage(request.output + ": is also an input; write the new file under another name");
        }
    }
    // Refused before any decoding, so an impossible size costs no work.
    if (request.faceSize > MaxFaceSize()) {
        return Usage("--face-size " + std::to_string(request.faceSize) +
                     ": six faces would exceed the pixel budget (at most " + std::to_string(MaxFaceSize()) + ")");
    }

    ProgressLine progress(request.progress);
    Strip strip;
    PanoramaParts parts;
    // The panorama check comes first, so a panorama file is never treated as a plain picture; then
    // video, then any other single image, then six faces.
    const bool fromPanorama = request.inputs.size() == 1 && IsPanoramaFile(request.inputs[0]);
    Result made;
    if (fromPanorama) {
        progress.Stage("reading " + request.inputs[0]);
        made = ReadPanorama(request.inputs[0], &parts).About(request.inputs[0]);
        if (made) made = FromPanorama(request, parts, &strip);
    } else if (request.inputs.size() == 1 && KindOfFile(request.inputs[0]) == PanoramaKind::Video) {
        made = FromVideo(request, progress, &strip);
    } else if (request.inputs.size() == 1) {
        made = FromEquirect(request, progress, &strip);
    } else if (request.inputs.size() == 6) {
        progress.Stage("reading the faces");
        made = FromSixFaces(request, &strip);
    } else {
        made = Usage("give six faces, one equirectangular picture or one panorama, not " +
                     std::to_string(request.inputs.size()) + " inputs");
    }
    if (!made) return made;

    StripOverlay overlay;
    OverlayDescription placement;
    // Input parts are passed only for a panorama input, so only such an input can supply an
    // overlay to carry over.
    if (Result chosen = ChooseOverlay(request, fromPanorama ? &parts : nullptr, &overlay, &placement); !chosen) {
        return chosen;
    }
    const bool withOverlay = !overlay.image.empty();
    progress.Stage("writing " + request.output);
    std::vector<uint8_t> encoded;
    // A container carries the overlay in a record of its own, not in the strip.
    const bool container = outputKind == PanoramaKind::Container;
    // For a container the strip is encoded without the overlay, which goes into its own record
    // instead.
    if (Result done = Encode(request, strip, withOverlay && !container ? &overlay : nullptr, &encoded); !done) {
        return done;
    }
    orv::process::TracePhase("encoded");
    // Strip and parts are cleared together after encoding, when jpegToKeep no longer points into
    // parts, freeing their memory before the container is built and written.
    strip = {};
    parts = {};
    if (container) encoded = BuildContainer(encoded, withOverlay ? overlay.image : std::vector<uint8_t>{}, placement);
    std::string why;
    // The view borrows encoded's bytes, so encoded must stay unchanged until ReplaceFile returns.
    const std::string_view content(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (!orv::files::ReplaceFile(request.output, content, NewFileMode(), &why)) {
        return Result::Fail(ResultStatus::WriteFailed, why);
    }
    orv::process::TracePhase("written");
    return {};
}

// The smaller of two bounds: the side whose six square faces fit within the pixel budget, and the
// side whose strip row of six faces fits within the widest allowed image.
uint32_t MaxFaceSize() {
    // 6 * face^2 pixels within the budget, and 6 * face within a row's limit.
    const auto byArea = static_cast<uint32_t>(std::sqrt(double(orv::image::kMaxImagePixels) / 6));
    return std::min(byArea, orv::image::kMaxImageSide / 6);
}

}  // namespace orv::pack
