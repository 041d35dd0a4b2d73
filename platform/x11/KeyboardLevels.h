// The symbols on a key of the X keyboard, read from the server's keyboard map.
#pragma once

#include <cstdint>

struct _XDisplay;

namespace orv::x11 {

// The keysyms on the unshifted and shifted levels of keycode in the layout
// group that the event state selects. False (both 0) without a keyboard map.
bool KeyLevels(_XDisplay* display, unsigned keycode, unsigned state, uint32_t* level0, uint32_t* level1);

}  // namespace orv::x11
