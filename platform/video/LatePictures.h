// What a reader does with the ready pictures it passes over: the one rule of
// both readers for pictures whose time has come, whether the decoder keeps
// up or not.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/video/VideoFrame.h"

namespace orv::video {

// A decoded picture waiting for its time, and the run of pictures (from one
// keyframe to the next) it was decoded in.
struct ReadyPicture {
    VideoFrame frame;
    size_t run = 0;
};

// Of ready (in time order, the first one due at seconds), drops the
// pictures the player passes over, adding their times to dropped. While the
// decoder keeps up, that is every one with a later one due too. A decoder
// that is behind has its late pictures shown rather than dropped, as long
// as they keep within kMaxLag: they come in bursts (a decoder's frame
// threads', and those it holds at a skip), and dropping all but the last of
// a burst threw away work the decoder could not spare. They are given at
// most every half a period, so that the video catches up at twice its
// speed: paced says one was given less than that ago. Returns whether the
// first one left is to be taken now.
bool PassOverLate(std::deque<ReadyPicture>& ready, double seconds, bool behind, bool paced,
                  std::vector<double>* dropped);

}  // namespace orv::video
