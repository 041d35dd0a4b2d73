#include "panorama/video/OpenVideo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/image/Image.h"
#include "platform/process/StartupTrace.h"

#include "panorama/camera/CameraStitch.h"
#include "panorama/camera/LensFiles.h"
#include "panorama/formats/ByteSource.h"
#include "panorama/video/LensPairDecoder.h"
#include "panorama/video/SphericalV1.h"

namespace orv::panorama {

namespace {

// The picture's brightness as grey BGRA, from its Y samples alone, at full
// range: all that finding the lenses looks at (their discs' edges and how
// the two agree along the seam), made in a tenth of the time a conversion
// of its colours takes (260 ms for a 5.7K picture).
bool GreyPicture(const orv::video::VideoFrame& frame, std::vector<uint8_t>* bgra) {
    const orv::video::VideoPlane& y = frame.Plane(0);
    const uint32_t width = frame.Width(), height = frame.Height();
    if (!y.data || width == 0 || height == 0 || uint64_t(width) * height > orv::image::kMaxImagePixels) return false;
    const bool deep = frame.BitsPerSample() > 8;
    const int shift = deep ? frame.BitsPerSample() - 8 : 0;
    // An 8-bit sample to 0..255: limited range spans 16..235.
    std::array<uint8_t, 256> level{};
    for (int v = 0; v < 256; ++v)
        level[size_t(v)] = uint8_t(frame.FullRange() ? v : std::clamp((v - 16) * 255 / 219, 0, 255));
    bgra->resize(size_t(width) * height * 4);
    const size_t bytes = deep ? 2 : 1;
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* out = bgra->data() + size_t(row) * width * 4;
        // Each part of the row (two, for a picture joined from two
        // decoders') from where it lies.
        for (uint32_t x = 0; x < width;) {
            const uint32_t end = std::min(width, y.PartEnd(x));
            const uint8_t* in = y.At(x, row, bytes);
            for (uint32_t i = 0; i < end - x; ++i, out += 4) {
                int v = in[i];
                if (deep) {
                    uint16_t sample = 0;
                    std::memcpy(&sample, in + 2 * size_t(i), 2);
                    v = std::min(255, sample >> shift);
                }
                out[0] = out[1] = out[2] = level[size_t(v)];
                out[3] = 255;
            }
            x = end;
        }
    }
    return true;
}

// The placement of a video of a dual-lens camera's two fisheye pictures,
// stitched from its first picture and what the file's end says; none where
// it is no such video.
std::optional<CameraStitch> CameraPlacement(orv::video::VideoDecoder& decoder, const CameraFileFacts& file,
                                            unsigned threads, const LensNudges* nudges, VideoPlacement* placement) {
    const orv::video::VideoFrame* first = decoder.Peek();
    std::vector<uint8_t> grey;
    if (!first || !GreyPicture(*first, &grey)) return std::nullopt;
    const uint32_t width = first->Width(), height = first->Height();
    const CameraStitch stitch =
        StitchCameraPicture({grey.data(), width, height, size_t(width) * 4}, file, std::max(1u, threads), nudges);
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

// Whether a picture may be one lens's alone: about square (within 5:4), as
// a fisheye's circle is framed. Flat videos are left as they were.
bool OneLensShape(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && 4 * uint64_t(std::max(width, height)) <= 5 * uint64_t(std::min(width, height));
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The other lens of a video that holds one lens's pictures: its second video
// track, or else the file beside it named as the other lens's. *decoder (the
// first lens's, opened with or without the sound as withSound says) becomes
// the pair, and *partner the other lens's file where it is one. Nothing is
// changed where neither is there and nothing marks the file as a camera's
// (it stays a video of one square picture); a camera's file of one lens, a
// partner missing, and another lens that cannot be played are refused.
Result PairWithOtherLens(const std::string& path, bool cameraFile, unsigned threads, bool withSound,
                         std::unique_ptr<orv::video::VideoDecoder>* decoder, std::string* partner) {
    using orv::video::VideoDecoder;
    const orv::video::VideoInfo& info = (*decoder)->Info();
    std::unique_ptr<VideoDecoder> other;
    bool otherFirst = false;  // the other lens goes left
    if (info.videoTracks > 1) {
        // The first two tracks are the lenses, in their order.
        const int track = info.track == 0 ? 1 : 0;
        if (Result r = VideoDecoder::OpenTrack(-1, path, track, threads, false, &other); !r)
            return Result::Fail(ResultStatus::BadInput, "its other lens's track cannot be decoded (" + r.reason + ")");
        otherFirst = track < int(info.track);
    } else if (const std::optional<LensFile> lens = OtherLensFile(path)) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(lens->partner, error))
            return Result::Fail(ResultStatus::BadInput, "the other lens's file " + NameOf(lens->partner) + " is missing");
        // One side only reads the sound: this file's where it has some.
        const bool otherSound = withSound && !info.hasAudio;
        if (Result r = VideoDecoder::OpenFile(-1, lens->partner, threads, otherSound, &other); !r)
            return Result::Fail(ResultStatus::BadInput,
                                "the other lens's file " + NameOf(lens->partner) + " cannot be played (" + r.reason + ")");
        otherFirst = !lens->first;
        *partner = lens->partner;
    } else {
        if (!cameraFile) return {};
        return Result::Fail(ResultStatus::BadInput,
                            "it holds the pictures of one lens: the other lens's track is missing");
    }
    // The side opened keeping the sound reads it: this one where it has
    // sound, else the other lens's file.
    const bool soundHere = info.hasAudio;
    std::unique_ptr<VideoDecoder> one = std::move(*decoder);
    return otherFirst ? PairLenses(std::move(other), std::move(one), decoder, soundHere)
                      : PairLenses(std::move(one), std::move(other), decoder, !soundHere);
}

// How much of the video an open looks at.
enum class Look {
    Whole,      // everything a player needs: a camera's video is stitched
    WhetherOk,  // only whether it opens: its first picture is decoded only where nothing else tells
};

Result Open(KnownFile file, unsigned threads, OpenedVideo* opened, bool withSound, const LensNudges* nudges,
            Look look) {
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
    VideoPlacement placement;
    {
        const orv::video::VideoInfo& info = decoder->Info();
        placement = PlaceVideo(info.spherical, info.width, info.height, crop);
    }
    // A video whose container says nothing of a sphere may be a dual-lens
    // camera's, and so may one the camera's trailer marks.
    const bool unstated = decoder->Info().spherical.projection == orv::video::SphericalProjection::None && !crop;
    const bool cameraFile = camera.trailer || EndsWithAnyCase(path, ".insv") || EndsWithAnyCase(path, ".lrv");
    if ((unstated || camera.trailer) && !placement.ok && OneLensShape(decoder->Info().width, decoder->Info().height)) {
        const orv::video::VideoDecoder* single = decoder.get();
        if (Result r = PairWithOtherLens(path, cameraFile, threads, withSound, &decoder, &opened->partner); !r)
            return r;
        // For the folder's steps, two lenses of one size are enough: their
        // pictures are not decoded on the window's thread.
        if (look == Look::WhetherOk && decoder.get() != single) placement.ok = true;
    }
    if ((unstated || camera.trailer) && (look == Look::Whole || !placement.ok)) {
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

}  // namespace

Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened, bool withSound,
                 const LensNudges* nudges) {
    return Open(KnownFile::Open(path), threads, opened, withSound, nudges, Look::Whole);
}

Result OpenVideo(KnownFile file, unsigned threads, OpenedVideo* opened, bool withSound, const LensNudges* nudges) {
    return Open(std::move(file), threads, opened, withSound, nudges, Look::Whole);
}

bool OpensAsVideo(const std::string& path) {
    OpenedVideo video;
    if (!Open(KnownFile::Open(path), 1, &video, false, nullptr, Look::WhetherOk)) return false;
    // A pair of lens files shows once, under its first lens's file.
    if (video.partner.empty()) return true;
    const std::optional<LensFile> lens = OtherLensFile(path);
    return lens && lens->first;
}

bool VideoFileIntact(const OpenedVideo& video) {
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(video.path, error);
    return !error && bytes == video.bytes;
}

}  // namespace orv::panorama
