#include "app/CMOrvalenApp.h"
#include "platform/process/StartupTrace.h"
#include "platform/image/BmpDecoding.h"
#include "platform/process/HugePages.h"
#include "platform/registry/Registry.h"
#include "resources/ProgramFolder.h"

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xlib.h>

using namespace orv::app;

int main(int argc, char** argv) {
    orv::process::RestartWithHugePagesForLargeAllocations(argv);
    orv::process::ReturnLargeBlocksWhenFreed();
    orv::process::TracePhase("start");
    orv::image::EnableBmpDecoding();
    orv::reg::UseProgramFolder(orv::strings::kProgramFolder);
    // The splash thread talks to the X server beside the main thread: Xlib
    // must be made thread-safe before anyone opens a display.
    XInitThreads();
    CMOrvalenApp app(argc, argv);
    return app.Run();
}
