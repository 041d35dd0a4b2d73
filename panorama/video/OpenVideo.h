// A 360° video opened to be shown: its decoder, and where its pictures lie
// by its metadata. The one open of the viewer, the tools and the folder's
// step, so that all of them take and refuse the same files.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "panorama/camera/CameraStitch.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/video/VideoPlacement.h"
#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::panorama {

struct OpenedVideo {
    std::unique_ptr<orv::video::VideoDecoder> decoder;
    VideoPlacement placement;
    std::optional<CameraStitch> camera;  // a dual-lens camera's video: how it was stitched
    // A camera that records each lens in a file of its own: the other lens's
    // file, played beside this one (LensPairDecoder).
    std::string partner;
    std::string path;
    uintmax_t bytes = 0;  // the file's size at the open
};

// Whether the file opened is still there as it was opened: for a player
// whose pictures end before the video's length.
bool VideoFileIntact(const OpenedVideo& video);

// Opens path with the given decoder threads (0: one per core) and places
// its pictures. A file that is no video that can be decoded fails as the
// decoder says; one whose pictures do not show a sphere (see PlaceVideo)
// fails with NotPanorama. withSound: its sound is to be played beside the
// pictures, from the same open (see VideoDecoder::OpenFile).
// A dual-lens camera's video is stitched from its first picture, nudged as
// nudges says (none: not at all). A video of one lens's square picture that
// states no sphere is played with its other lens, from its second video
// track or the other lens's file (see LensFiles), as one picture of both.
Result OpenVideo(const std::string& path, unsigned threads, OpenedVideo* opened, bool withSound = false,
                 const LensNudges* nudges = nullptr);
// The same for a file looked at already: read through its descriptor, so
// that the file is opened once (its older metadata, its pictures and its
// sound alike).
Result OpenVideo(KnownFile file, unsigned threads, OpenedVideo* opened, bool withSound = false,
                 const LensNudges* nudges = nullptr);

// Whether path opens as a 360° video, as OpenVideo would open it, without
// decoding a picture where its metadata or its shape tells: for the
// folder's steps, which ask it of every file they pass on the window's
// thread (a camera's 5.7K picture decoded and looked at there held the
// playing video's start for two seconds).
bool OpensAsVideo(const std::string& path);

}  // namespace orv::panorama
