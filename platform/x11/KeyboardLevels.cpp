#include "KeyboardLevels.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace orv::x11 {

bool KeyLevels(_XDisplay* display, unsigned keycode, unsigned state, uint32_t* level0, uint32_t* level1) {
    *level0 = *level1 = 0;
    if (!display || keycode < 8 || keycode > 255) return false;
    const unsigned group = XkbGroupForCoreState(state);
    *level0 = static_cast<uint32_t>(XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), static_cast<int>(group), 0));
    *level1 = static_cast<uint32_t>(XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), static_cast<int>(group), 1));
    return *level0 != NoSymbol || *level1 != NoSymbol;
}

}  // namespace orv::x11
