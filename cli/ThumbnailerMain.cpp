// orvalen-thumbnailer: the file manager's thumbnailer for panoramas.
//   orvalen-thumbnailer [-s SIZE] FILE OUT.png
// Draws the opening view on the CPU and loads no GL, EGL or toolkit library,
// so that a folder of panoramas fills with previews as fast as a folder of
// photographs. It decodes reduced, so huge pages gain it nothing (see
// cli/HugePageChoice.h) and it never starts again for them. Exit 0 when the
// thumbnail is written, 1 when the file cannot be loaded or the output
// written (nothing is left behind then), 2 for bad arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "cli/Thumbnail.h"
#include "cli/ToolExit.h"
#include "platform/image/Image.h"
#include "platform/registry/FileRegistry.h"
#include "resources/ProgramFolder.h"

using namespace orv::cli;

namespace {

constexpr const char* kUsage =
    "Usage: orvalen-thumbnailer [-s SIZE] FILE OUT.png\n"
    "Write the preview a file manager shows of a panorama file (.orvp or .orvp2):\n"
    "its opening view, drawn on the CPU, as an RGB PNG three quarters as high as\n"
    "it is wide. It loads no GL and no toolkit, and leaves no file behind when it\n"
    "fails. File managers run it through its .thumbnailer entry.\n"
    "\n"
    "Options:\n"
    "  -s SIZE             the preview's width in pixels, 8 to 4096 (default 256)\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0   the preview was written\n"
    "  1   the panorama could not be read or the preview not written; one line\n"
    "      on standard error says why\n"
    "  2   the command line is wrong\n";

constexpr const char* kProgram = "orvalen-thumbnailer";

int WrongCommandLine(const std::string& why) {
    return ExitWith(kProgram, orv::Result::Fail(orv::ResultStatus::BadRequest, why));
}

}  // namespace

int main(int argc, char** argv) {
    int size = 256;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-s" && i + 1 < argc) {
            if (!ParseThumbnailSize(argv[++i], &size)) {
                return WrongCommandLine(std::string("bad size: ") + argv[i]);
            }
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("orvalen-thumbnailer %s\n", ORVALEN_VERSION);
            return 0;
        } else if (a == "--") {
            files.insert(files.end(), argv + i + 1, argv + argc);
            break;
        } else if (!a.empty() && a[0] == '-') {
            return WrongCommandLine("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        return WrongCommandLine("one panorama and one output file");
    }
    const std::unique_ptr<orv::reg::FileRegistry> registry =
        orv::reg::FileRegistry::InProgramFolder(orv::strings::kProgramFolder);
    return ExitWith(kProgram, WriteThumbnail(files[0], files[1], size, *registry));
}
