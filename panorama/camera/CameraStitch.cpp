#include "panorama/camera/CameraStitch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#include "panorama/camera/FisheyeDiscs.h"
#include "panorama/camera/LensFit.h"

namespace orv::panorama {

namespace {

// The lenses with the one that looks ahead first: the right (or lower)
// disc, as ffmpeg's dual-fisheye pictures have it, the other behind.
std::array<FisheyeLens, 2> AheadFirst(std::array<FisheyeLens, 2> lenses) {
    if (lenses[0].centreX + lenses[0].centreY < lenses[1].centreX + lenses[1].centreY) std::swap(lenses[0], lenses[1]);
    return lenses;
}

// The calibration's two discs in the picture's pixels (the calibration's are
// the camera's full frame's), the left or upper one first; none where they
// do not both lie in the picture with a sensible size.
std::optional<std::array<FisheyeLens, 2>> CalibratedLenses(const LensCalibration& calibration,
                                                           const PixelView& picture) {
    if (calibration.lenses.size() != 2 || calibration.lenses[0].radius <= 0 || calibration.lenses[1].radius <= 0)
        return std::nullopt;
    const CalibratedLens& a = calibration.lenses[0];
    const double frameWidth = a.frameWidth > 0 ? a.frameWidth : picture.width;
    const double scale = picture.width / frameWidth;
    std::array<FisheyeLens, 2> lenses;
    for (size_t i = 0; i < 2; ++i) {
        const CalibratedLens& c = calibration.lenses[i];
        FisheyeLens& lens = lenses[i];
        lens.centreX = c.centre[0] * scale - 0.5;
        lens.centreY = c.centre[1] * scale - 0.5;
        lens.radius = c.radius * scale;
        if (lens.centreX < 0 || lens.centreY < 0 || lens.centreX >= picture.width || lens.centreY >= picture.height ||
            lens.radius < 0.2 * std::min(picture.width, picture.height) ||
            lens.radius > std::max(picture.width, picture.height))
            return std::nullopt;
    }
    return AheadFirst(lenses);
}

std::array<FisheyeLens, 2> FoundLenses(const DualFisheyeLook& look) {
    std::array<FisheyeLens, 2> lenses;
    for (size_t i = 0; i < 2; ++i) {
        // The finder's centres are in pixel edges, the samples' in pixel centres.
        lenses[i].centreX = look.discs[i].centreX - 0.5;
        lenses[i].centreY = look.discs[i].centreY - 0.5;
        lenses[i].radius = look.discs[i].radius;
    }
    return AheadFirst(lenses);
}

// The disc inscribed in each half of a picture twice as wide as high (or
// twice as high as wide); none for any other shape.
std::optional<std::array<FisheyeLens, 2>> InscribedLenses(const PixelView& picture) {
    const uint64_t w = picture.width, h = picture.height;
    std::array<FisheyeLens, 2> lenses;
    if (w >= 2 * h - 2 && w <= 2 * h + 2) {
        for (size_t i = 0; i < 2; ++i) lenses[i] = {w / 4.0 * (1 + 2.0 * i) - 0.5, h / 2.0 - 0.5, h / 2.0};
    } else if (h >= 2 * w - 2 && h <= 2 * w + 2) {
        for (size_t i = 0; i < 2; ++i) lenses[i] = {w / 2.0 - 0.5, h / 4.0 * (1 + 2.0 * i) - 0.5, w / 2.0};
    } else {
        return std::nullopt;
    }
    return AheadFirst(lenses);
}

std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

void NoteCameraName(const std::string& make, const std::string& model, CameraFileFacts* file) {
    // Exif's text ends at its first NUL.
    const std::string maker = PrintableName(make.substr(0, make.find('\0')));
    const std::string named = PrintableName(model.substr(0, model.find('\0')));
    if (file->facts.model.empty()) {
        // "RICOH" with "RICOH THETA Z1": the model alone where it names the maker.
        const bool repeats = !maker.empty() && named.compare(0, maker.size(), maker) == 0;
        file->facts.model = repeats || maker.empty() ? named : named.empty() ? maker : maker + " " + named;
    }
    // The dual-lens cameras that write their two fisheye pictures
    // unstitched, in lower case, as the name is compared.
    static const char* const kDualLens[] = {"ricoh theta", "sm-c200", "sm-r210", "qoocam", "insta360"};
    std::string both = maker + " " + named;
    for (char& c : both) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : kDualLens)
        if (both.find(name) != std::string::npos) file->namedDualLens = true;
}

CameraFileFacts ReadCameraFileFacts(int fd) {
    CameraFileFacts file;
    struct stat about {};
    if (fd < 0 || fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) return file;
    const ReadAt read = [fd](uint64_t offset, void* buffer, size_t count) {
        auto* at = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            const ssize_t got = pread(fd, at, count, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            at += got, offset += uint64_t(got), count -= size_t(got);
        }
        return true;
    };
    const Result read_ = ReadCameraFacts(uint64_t(about.st_size), read, &file.facts, &file.trailer);
    if (!read_) file.problem = read_.reason;
    return file;
}

std::array<FisheyeLens, 2> Nudged(const std::array<FisheyeLens, 2>& found, const LensNudge& nudge) {
    std::array<FisheyeLens, 2> lenses = found;
    for (FisheyeLens& lens : lenses) lens.fieldDegrees = std::clamp(lens.fieldDegrees + nudge.field, 90.0, 300.0);
    lenses[1].yaw += nudge.yaw;
    lenses[1].pitch += nudge.pitch;
    lenses[1].roll += nudge.roll;
    return lenses;
}

CameraStitch StitchCameraPicture(const PixelView& picture, const CameraFileFacts& file, unsigned threads,
                                 const LensNudges* nudges) {
    CameraStitch stitch;
    stitch.model = file.facts.model;
    std::optional<std::array<FisheyeLens, 2>> lenses;
    const DualFisheyeLook look = LookForDualFisheye(picture);
    if (file.trailer && file.facts.calibration) lenses = CalibratedLenses(*file.facts.calibration, picture);
    if (lenses) {
        stitch.how = "discs from the camera's calibration";
    } else if (look.layout != LensLayout::None) {
        lenses = FoundLenses(look);
        stitch.how = "discs found in the picture";
    } else if ((file.trailer || (file.namedDualLens && look.darkCorners)) && (lenses = InscribedLenses(picture))) {
        stitch.how = file.trailer ? "discs inscribed in the halves of the camera's picture"
                                  : "discs inscribed in the halves of the picture of the camera its metadata names";
    } else {
        stitch.how = "not two fisheye pictures: " + look.why;
        return stitch;
    }
    stitch.dualFisheye = true;
    const LensFit fit = FitLenses(picture, *lenses, threads);
    stitch.mismatch = fit.mismatch;
    if (fit.mismatch <= kWorstFit) {
        stitch.lenses = fit.lenses;
        const FisheyeLens& back = fit.lenses[1];
        stitch.how += ", field " + Degrees(back.fieldDegrees) + ", back lens yaw " + Degrees(back.yaw) + " pitch " +
                      Degrees(back.pitch) + " roll " + Degrees(back.roll) + " fitted along the seam";
    } else {
        stitch.lenses = *lenses;
        for (FisheyeLens& lens : stitch.lenses) lens.fieldDegrees = kUsualField;
        stitch.how += ", the usual field: nothing along the seam agrees";
    }
    stitch.found = stitch.lenses;
    if (nudges) {
        const LensNudge nudge = nudges->For(stitch.model);
        if (!(nudge == LensNudge{})) {
            stitch.lenses = Nudged(stitch.found, nudge);
            stitch.how += ", nudged by the user's setting for the camera";
        }
    }
    return stitch;
}

}  // namespace orv::panorama
