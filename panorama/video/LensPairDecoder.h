// The two lenses of a dual-lens camera that records each lens as a video of
// its own (a track each in one file, or a file each) played as one video
// whose pictures hold both lenses side by side, the first one left: the
// picture a camera that records one picture of both would have written. So
// the stitch found from the picture, the shader, the part of a picture a
// view samples and the tools take them as they take that one.
//
// The second lens decodes on a thread of its own while the first decodes on
// the caller's. Nothing is copied: the joined picture's planes lie in two
// parts, each side's where its decoder made it (VideoPlane::split), and the
// picture holds both sides' pictures. Pictures go together by their times: where one side is
// behind (it started earlier, or a skip landed on another keyframe), it
// steps on. The video is as long as the shorter side, and ends where either
// ends; a seek past that end gives both sides' last pictures.
#pragma once

#include <memory>

#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::panorama {

// The pair of left and right (each opened, neither decoding yet). Fails,
// saying so, where the two pictures differ in size; pictures of two depths
// fail when they are first decoded. A failure of the right side's is told as
// the other lens's. The sound is read by the side that has one, by the right
// side where rightReadsSound and both have (two tracks of one file: the side
// whose decoder was opened keeping the sound).
Result PairLenses(std::unique_ptr<orv::video::VideoDecoder> left, std::unique_ptr<orv::video::VideoDecoder> right,
                  std::unique_ptr<orv::video::VideoDecoder>* pair, bool rightReadsSound = false);

}  // namespace orv::panorama
