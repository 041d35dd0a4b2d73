/*
 * Tells whether the DISPLAY environment variable is set and non-empty.
 */
#include "platform/x11/DisplayNamed.h"

#include <cstdlib>

namespace orv::x11 {

bool DisplayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace orv::x11
