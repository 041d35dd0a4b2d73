/*
 * Builds the strip of six small faces for a dual-fisheye camera's photo or video. A photo is
 * decoded again from its path at a reduced size and its two lenses are found by StitchOfPhoto. A
 * video is opened, and its first decoded picture is converted to BGRA, with its lenses taken from
 * the video's placement. Both paths end in StitchedStrip, which may shrink the picture by a whole
 * factor and scale the lenses to match. It then maps the picture into faces while the picture's
 * pixels stay locked.
 */
#include "cli/CameraThumbnail.h"

#include "panorama/camera/CubeFromFisheyes.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/photo/PhotoFaces.h"
#include "panorama/video/OpenVideo.h"
#include "platform/image/Decoded.h"
#include "platform/process/MachineLimits.h"

namespace orv::cli {

using orv::image::Image;
using orv::panorama::FisheyeLens;

namespace {

// The faces of the lenses in picture, reduced first where a face pixel
// spans several of its pixels.
Result StitchedStrip(std::unique_ptr<Image> picture, std::array<FisheyeLens, 2> lenses, uint32_t face, unsigned threads,
                     std::unique_ptr<Image>* strip) {
    // Only a factor above 1 reduces the picture. If Reduced gives nothing back, the full picture
    // and the unscaled lenses are kept together.
    if (const uint32_t factor = orv::panorama::FisheyeReduction(lenses[0], lenses[1], face); factor > 1) {
        if (auto reduced = picture->Reduced(factor)) {
            // The lenses are scaled by the same ratio so that they still describe the reduced
            // picture: for example, a 5760-wide picture reduced by 2 gives 2880 / 5760 = 0.5.
            const double scale = double(reduced->Width()) / picture->Width();
            picture = std::move(reduced);
            for (FisheyeLens& lens : lenses) lens = orv::panorama::ScaledLens(lens, scale);
        }
    }
    orv::image::LockedBits bits;
    if (picture->LockBits({0, 0, int32_t(picture->Width()), int32_t(picture->Height())}, &bits) != orv::image::Status::Ok)
        return Result::Fail(ResultStatus::BadInput, picture->LastMessage());
    Image::Decoded faces;
    // The faces lie side by side in one buffer, 6 * face wide and face high: a face of 256 gives
    // 1536 x 256.
    if (!faces.AllocatePixels(6 * face, face)) return Result::Fail(ResultStatus::BadInput, faces.message);
    const orv::panorama::FisheyeFaceMapper mapper({bits.scan0, bits.width, bits.height, size_t(bits.stride)},
                                                  lenses[0], lenses[1], face);
    // The mapper reads straight from bits.scan0, so the unlock must wait until every row has been
    // filled.
    orv::panorama::CubeFromRows(mapper, faces.pixels.get(), threads, nullptr);
    picture->UnlockBits(bits);
    *strip = std::make_unique<Image>(std::move(faces));
    return {};
}

}  // namespace

bool IsCameraFileName(const std::string& path) {
    // The ending is compared without regard to case, so ".INSV" matches too.
    for (const char* ending : {".insp", ".insv", ".lrv"})
        if (orv::panorama::EndsWithAnyCase(path, ending)) return true;
    return false;
}

Result CameraThumbnailStrip(const std::string& path, uint32_t face, std::unique_ptr<Image>* strip) {
    const unsigned threads = orv::process::ReadMachineLimits().threads;
    orv::panorama::KnownFile file = orv::panorama::KnownFile::Open(path);
    if (file.Kind() == orv::panorama::PanoramaKind::Photo) {
        // The file opened for recognising the kind is dropped, since a photo is decoded again from
        // its path.
        file = {};
        // Decoded a few times the faces' size at most: JPEG's scaled decode
        // costs a fraction of a full one, and the lenses are found as well.
        orv::image::DecodeOptions options;
        // A minimum of twice the face height lets the decoder choose a scaled decode that still
        // leaves enough pixels for the faces.
        options.minHeight = 2 * face;
        auto picture = Image::FromFile(path, options);
        if (picture->LastStatus() != orv::image::Status::Ok)
            return Result::Fail(ResultStatus::BadInput, picture->LastMessage());
        const orv::panorama::CameraStitch stitch = orv::panorama::StitchOfPhoto(path, *picture, threads);
        if (!stitch.dualFisheye) return Result::Fail(ResultStatus::BadInput, stitch.how);
        return StitchedStrip(std::move(picture), stitch.lenses, face, threads, strip);
    }
    if (file.Kind() != orv::panorama::PanoramaKind::Video)
        return Result::Fail(ResultStatus::BadInput, "neither a photo nor a video");
    orv::panorama::OpenedVideo video;
    // The video takes over the opened file, so it is not opened a second time.
    if (Result opened = orv::panorama::OpenVideo(std::move(file), threads, &video); !opened) return opened;
    if (video.placement.mapping != orv::panorama::VideoMapping::DualFisheye)
        return Result::Fail(ResultStatus::BadInput, "not two fisheye pictures");
    orv::video::VideoFrame frame;
    // Only the first picture the decoder yields is used. A successful call that gives an empty
    // frame is rejected on the next line.
    if (Result decoded = video.decoder->Next(&frame); !decoded) return decoded;
    if (frame.Empty()) return Result::Fail(ResultStatus::BadInput, "no picture of its video can be decoded");
    Image::Decoded picture;
    if (!picture.AllocatePixels(frame.Width(), frame.Height())) return Result::Fail(ResultStatus::BadInput, picture.message);
    // The rows are packed at four bytes a pixel, matching the buffer just allocated.
    if (!frame.ToBgra(0, 0, frame.Width(), frame.Height(), picture.pixels.get(), size_t(frame.Width()) * 4))
        return Result::Fail(ResultStatus::BadInput, "its picture could not be converted");
    return StitchedStrip(std::make_unique<Image>(std::move(picture)), video.placement.lenses, face, threads, strip);
}

}  // namespace orv::cli
