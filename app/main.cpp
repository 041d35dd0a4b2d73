#include "app/CMOrvalenApp.h"
#include "platform/process/StartupTrace.h"
#include "platform/process/HugePages.h"
#include "platform/process/MachineLimits.h"
#include "platform/registry/FileRegistry.h"
#include "settings/CMSettingsStore.h"
#include "resources/ProgramFolder.h"

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xlib.h>

using namespace orv::app;

int main(int argc, char** argv) {
    // Always: the files opened later cannot be foreseen.
    orv::process::HugePages hugePages(argv);
    hugePages.Restart();
    orv::process::ReturnLargeBlocksWhenFreed();
    orv::process::TracePhase("start");
    const std::unique_ptr<orv::reg::FileRegistry> registry =
        orv::reg::FileRegistry::InProgramFolder(orv::strings::kProgramFolder);
    orv::settings::SettingsSource settings(*registry);
    // The splash thread talks to the X server beside the main thread: Xlib
    // must be made thread-safe before anyone opens a display.
    XInitThreads();
    CMOrvalenApp app(argc, argv, settings, orv::process::ReadMachineLimits());
    return app.Run();
}
