// Replacing a file whole: the content goes to a temporary file of a unique
// name in the same folder, is flushed to the disk, and is renamed over the
// old file. Readers see the old file or the new one, never a part, and two
// processes writing the same file at once each write a file of their own.
#pragma once

#include <string>
#include <string_view>

namespace orv::files {

// Creates the missing folders above path (mode 0700), then replaces path
// with content, the new file having the given mode. False when any step
// failed; no temporary file is left then.
bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode = 0644);

// The same in a folder that must exist already (a user's output file: a
// mistyped folder is an error, not a new folder). False, with why set to a
// sentence naming the path and the system's reason, when a step failed.
bool ReplaceFile(const std::string& path, std::string_view content, unsigned mode, std::string* why);

// Creates dir and every missing parent with the given mode.
bool MakeDirectories(const std::string& dir, unsigned mode = 0700);

}  // namespace orv::files
