// How a picture of a dual-lens camera is stitched, decided from what the file
// says and what the picture shows:
// - the lenses' discs: where the camera's calibration gives them and they lie
//   in the picture, those; else the discs found in the picture
//   (FisheyeDiscs); else, for a file the camera's trailer marks as its own,
//   or one whose Exif names a dual-lens camera and whose halves have dark
//   corners (a dark scene, whose discs do not show), the disc inscribed in
//   each half;
// - the right (or lower) disc looks ahead and the other behind, as in the
//   dual-fisheye pictures ffmpeg's v360 filter reads and writes;
// - then the field of view and the back lens's turn that make the two lenses
//   agree along the seam (LensFit); where nothing along the seam agrees (a
//   dark or plain scene), the common field of such cameras and no turn.
// A picture neither marked nor showing two discs is no camera picture, and
// keeps the rules of ordinary 360° photos.
#pragma once

#include <array>
#include <string>

#include "panorama/camera/CameraMetadata.h"
#include "panorama/camera/DualFisheye.h"
#include "panorama/camera/LensNudge.h"
#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

// What the end of a file says of its camera.
struct CameraFileFacts {
    bool trailer = false;  // the file ends with a dual-lens camera's trailer
    CameraFacts facts;
    std::string problem;   // why the trailer could not be read; empty when it could or there is none
    // The picture's own metadata (Exif) names a dual-lens camera. The same
    // cameras also write stitched pictures under that name, so the name
    // alone decides nothing: see StitchCameraPicture.
    bool namedDualLens = false;
};

// Takes the camera's maker and model from the picture's metadata (Exif's
// Make and Model), where the trailer named none, and notes whether they
// name a dual-lens camera.
void NoteCameraName(const std::string& make, const std::string& model, CameraFileFacts* file);

// Reads the trailer of the open file (descriptor fd, not moved).
CameraFileFacts ReadCameraFileFacts(int fd);

// The field such cameras' lenses have, where the seam says nothing.
inline constexpr double kUsualField = 195;
// A fit worse than this found no agreement along the seam.
inline constexpr double kWorstFit = 0.5;

struct CameraStitch {
    bool dualFisheye = false;
    std::array<FisheyeLens, 2> lenses{};  // as drawn: what was found, nudged
    std::array<FisheyeLens, 2> found{};   // what was found
    std::string model;  // the camera's, where the file names it
    // How the lenses were found, or, for no camera picture, why not: one
    // line of English, for the trace and the log.
    std::string how;
    double mismatch = 1;  // the fit's (LensFit)
};

// The stitch of a BGRA picture, nudged as nudges says for its camera's model
// (none: not at all).
CameraStitch StitchCameraPicture(const PixelView& picture, const CameraFileFacts& file, unsigned threads,
                                 const LensNudges* nudges = nullptr);

// The lenses found, nudged: both fields and the back lens's turn changed.
std::array<FisheyeLens, 2> Nudged(const std::array<FisheyeLens, 2>& found, const LensNudge& nudge);

}  // namespace orv::panorama
