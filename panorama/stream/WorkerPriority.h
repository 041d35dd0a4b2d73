// The threads that decode and make faces run a step below the thread that
// owns the window and the GL context: that thread uploads what they make and
// keeps the window answering, and with both cores busy decoding it would
// otherwise wait its turn behind them.
#pragma once

namespace orv::panorama {

// Lowers the calling thread's priority (its nice value, by 5).
void YieldToTheWindow();

}  // namespace orv::panorama
