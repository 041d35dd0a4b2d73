// Whether the environment names an X display to connect to.
#pragma once

namespace orv::x11 {

// True when DISPLAY is set and not empty: without it, no X connection is
// tried (and, for the splash, no thread started).
bool DisplayNamed();

}  // namespace orv::x11
