#include "KeyboardLevels.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace orv::x11 {

bool KeyLevels(_XDisplay* display, unsigned keycode, unsigned state, uint32_t* level0, uint32_t* level1) {
    *level0 = *level1 = 0;
    if (!display || keycode < 8 || keycode > 255) return false;
    // The map is fetched afresh: Xlib's cached copy is refreshed only by
    // events that Qt, reading the connection through XCB, never hands to it,
    // so it would miss a layout changed while the program runs. One round
    // trip per key press costs nothing noticeable.
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return false;
    const auto code = static_cast<KeyCode>(keycode);
    const int groups = XkbKeyNumGroups(xkb, code);
    if (groups > 0) {
        int group = static_cast<int>(XkbGroupForCoreState(state));
        if (group >= groups) group = 0;  // as the server wraps an out-of-range group by default
        const int width = XkbKeyGroupWidth(xkb, code, group);
        if (width > 0) *level0 = static_cast<uint32_t>(XkbKeySymEntry(xkb, code, 0, group));
        if (width > 1) *level1 = static_cast<uint32_t>(XkbKeySymEntry(xkb, code, 1, group));
    }
    XkbFreeKeyboard(xkb, 0, True);
    return *level0 != NoSymbol || *level1 != NoSymbol;
}

}  // namespace orv::x11
