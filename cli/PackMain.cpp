// orvalen-pack: makes .orvp and .orvp2 files (see PackOptions.cpp for the
// command line, pack/Pack.h for what it does).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/HugePageChoice.h"
#include "cli/PackOptions.h"
#include "cli/ToolExit.h"
#include "platform/process/StartupTrace.h"
#include "platform/process/HugePages.h"
#include "platform/process/MachineLimits.h"

using namespace orv::cli;
using orv::Result;

int main(int argc, char** argv) {
    orv::process::HugePages hugePages(argv);
    orv::process::ReturnLargeBlocksWhenFreed();
    orv::process::TracePhase("start");
    orv::pack::PackRequest request;
    PackCommand command;
    if (Result parsed = ParsePackOptions(std::vector<std::string>(argv + 1, argv + argc), &request, &command);
        !parsed) {
        return ExitWith("orvalen-pack", parsed);
    }
    if (command == PackCommand::Help) {
        std::fputs(kPackUsage, stdout);
        return 0;
    }
    if (command == PackCommand::Version) {
        std::printf("orvalen-pack %s\n", ORVALEN_VERSION);
        return 0;
    }
    // Large pictures are hundreds of megabytes: huge pages spare most of the
    // page faults of first touching them.
    const uint64_t facePixels = uint64_t(request.faceSize) * request.faceSize * 6;
    if (!hugePages.Settled() && std::any_of(request.inputs.begin(), request.inputs.end(), [&](const std::string& input) {
            return GainsFromHugePages(input, facePixels);
        })) {
        hugePages.Restart();
    }
    request.progress = isatty(STDERR_FILENO) == 1;
    request.threads = orv::process::ReadMachineLimits().threads;
    return ExitWith("orvalen-pack", orv::pack::Pack(request));
}
