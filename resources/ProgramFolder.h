// The name of the program's own folder below the user's configuration and
// data folders (its settings and file types live there), and of its key
// below HKEY_CURRENT_USER\Software.
#pragma once

namespace orv::strings {

constexpr const char* kProgramFolder = "TessalyCAD";

}  // namespace orv::strings
