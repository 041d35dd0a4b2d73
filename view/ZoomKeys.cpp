/*
 * Maps a key press to zoom in, out or none by trying the unshifted keysym first, then the shifted
 * one, then the typed character, returning the first that is plus or minus.
 */
#include "ZoomKeys.h"

namespace orv::view {

namespace {

ZoomKey SymbolZoom(uint32_t symbol) {
    if (symbol == kKeysymPlus || symbol == kKeysymKeypadAdd) return ZoomKey::In;
    if (symbol == kKeysymMinus || symbol == kKeysymKeypadSubtract) return ZoomKey::Out;
    return ZoomKey::None;
}

bool IsLetterOrDigit(uint32_t symbol) {
    return (symbol >= '0' && symbol <= '9') || (symbol >= 'a' && symbol <= 'z') || (symbol >= 'A' && symbol <= 'Z') ||
           (symbol >= 0xc0 && symbol <= 0xff && symbol != 0xd7 && symbol != 0xf7);
}

}  // namespace

ZoomKey ZoomKeyOf(uint32_t level0, uint32_t level1, uint32_t typed) {
    if (const ZoomKey z = SymbolZoom(level0); z != ZoomKey::None) return z;
    // A letter or digit on the unshifted level keeps the shifted symbol out, so a '1' key with '+'
    // on Shift zooms only through what it typed.
    if (!IsLetterOrDigit(level0)) {
        if (const ZoomKey z = SymbolZoom(level1); z != ZoomKey::None) return z;
    }
    // Last resort: a press that typed '+' zooms in even when neither level matched.
    return SymbolZoom(typed);
}

}  // namespace orv::view
