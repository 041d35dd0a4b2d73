/*
 * Applies the one rule both video readers share for due pictures: drops the ones passed over and
 * says whether the front one is taken now.
 */
#include "platform/video/LatePictures.h"

#include "platform/video/VideoReader.h"

namespace orv::video {

bool PassOverLate(std::deque<ReadyPicture>& ready, double seconds, bool behind, bool paced,
                  std::vector<double>* dropped) {
    while (ready.size() > 1 && ready[1].frame.Seconds() <= seconds &&
           (!behind || seconds - ready.front().frame.Seconds() > kMaxLag)) {
        dropped->push_back(ready.front().frame.Seconds());
        ready.pop_front();
    }
    // While behind and paced, a front picture still within kMaxLag waits; it is taken otherwise.
    return !(behind && paced && seconds - ready.front().frame.Seconds() <= kMaxLag);
}

}  // namespace orv::video
