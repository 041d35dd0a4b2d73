// Which keys zoom. Zoom follows the plus and minus keys of the user's layout,
// not the characters a key types with Shift: on a German layout the '+' key
// zooms in and the '-' key out with or without Shift, while Shift+0, which
// types '=', does nothing; on a US layout the '=' key, whose Shift level is
// '+', zooms in unshifted too.
#pragma once

#include <cstdint>

namespace orv::view {

enum class ZoomKey { None, In, Out };

// Keysym values as the X keyboard map gives them (printable ASCII keysyms
// equal their characters).
constexpr uint32_t kKeysymPlus = '+';
constexpr uint32_t kKeysymMinus = '-';
constexpr uint32_t kKeysymKeypadAdd = 0xffab;
constexpr uint32_t kKeysymKeypadSubtract = 0xffad;

// level0 and level1: the symbols on the pressed key's unshifted and shifted
// levels in the active layout (0 where unknown); typed: the character the
// press typed (0 for none). A key zooms when its unshifted symbol is plus or
// minus, when its shifted one is and the unshifted one is no letter or digit
// (the US '=' key, but not a '1' key whose Shift level is '+'), or when it
// typed plus or minus.
ZoomKey ZoomKeyOf(uint32_t level0, uint32_t level1, uint32_t typed);

}  // namespace orv::view
