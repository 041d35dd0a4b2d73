// FFmpeg's log, hooked once for the process: nothing is printed (a tool
// says what went wrong in one line, the viewer in a message box), and the
// first error each thread's call logged is kept, for the Result, where it
// says more than the error code ("moov atom not found"); the errors after it
// tend to be its consequences ("error reading header").
#pragma once

#include <string>

namespace orv::video {

// Hooks the log (once) and forgets the calling thread's kept error: called
// before each open.
void HookLog();

// Why a call failed: FFmpeg's first logged error where it logged one, else
// the text of its error code. The kept error is forgotten.
std::string Why(int code);

}  // namespace orv::video
