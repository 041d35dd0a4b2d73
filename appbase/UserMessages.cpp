/*
 * Writes each warning to standard error with a trailing newline.
 */
#include "appbase/UserMessages.h"

#include <cstdio>

namespace orv::appbase {

void StandardErrorMessages::ShowWarning(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace orv::appbase
