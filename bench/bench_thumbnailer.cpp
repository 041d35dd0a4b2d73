// The thumbnailer as a file manager runs it, whole process, against the
// desktop's own thumbnailer for ordinary images on the same bytes: the strip
// saved once with its image ending for gdk-pixbuf-thumbnailer and once as
// .orvp for ours, 256 pixels, for a baseline JPEG, a progressive JPEG and a
// PNG strip of 12288 x 2048. Runs alternate between the two; the figures are
// medians of wall time and of peak resident memory (getrusage of the child).
//
//   bench_thumbnailer THUMBNAILER-ENTRY BINDIR
// The entry's Exec line is run with BINDIR first on PATH, as the installed
// entry would run the installed programs.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

using namespace orv::bench;

namespace {

constexpr int kRuns = 7;
constexpr int kSize = 256;
constexpr double kWallLimit = 1.0, kMemoryLimit = 2.0;

// The Exec line of a thumbnailer entry split at blanks (ours has no quoting),
// its placeholders filled.
std::vector<std::string> ExecLine(const std::string& entryPath, const std::string& input, const std::string& output) {
    std::ifstream in(entryPath);
    std::string line, exec;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    }
    std::vector<std::string> args;
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
        if (word == "%s") word = std::to_string(kSize);
        else if (word == "%i") word = input;
        else if (word == "%o") word = output;
        args.push_back(word);
    }
    return args;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

enum class Encoding { Baseline, Progressive, Png };

// The strip is made and encoded in a child: a spawned process's peak counts
// the memory of the process it was spawned from, which therefore stays small.
bool WriteStrip(Encoding encoding, const std::string& image, const std::string& panorama) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::vector<uint8_t> pixels = MakeStripPixels(kStripWidth, kStripHeight);
        const std::vector<uint8_t> bytes =
            encoding == Encoding::Png ? EncodePng(pixels, kStripWidth, kStripHeight)
                                      : EncodeJpeg(pixels, kStripWidth, kStripHeight, 90,
                                                   encoding == Encoding::Progressive);
        Save(image, bytes);
        Save(panorama, bytes);
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CompareOne(const char* name, Encoding encoding, const std::string& dir, const std::string& entry,
                const std::vector<std::string>& env) {
    const std::string image = dir + (encoding == Encoding::Png ? "/strip.png" : "/strip.jpg");
    const std::string panorama = dir + "/strip.orvp";
    if (!WriteStrip(encoding, image, panorama)) return false;
    const std::vector<std::string> desktop = {"gdk-pixbuf-thumbnailer", "-s", std::to_string(kSize), image,
                                              dir + "/desktop.png"};
    const std::vector<std::string> ours = ExecLine(entry, panorama, dir + "/ours.png");
    std::vector<double> desktopWall, desktopPeak, oursWall, oursPeak;
    for (int i = 0; i < kRuns; ++i) {
        const ProcessRun d = RunProcess(desktop, env);
        const ProcessRun o = RunProcess(ours, env);
        if (!d.ok || !o.ok) {
            std::printf("%s: %s failed\n", name, !d.ok ? "gdk-pixbuf-thumbnailer" : "our thumbnailer");
            return false;
        }
        desktopWall.push_back(d.wallMs);
        desktopPeak.push_back(d.peakMiB);
        oursWall.push_back(o.wallMs);
        oursPeak.push_back(o.peakMiB);
    }
    const bool wall = Report(std::string(name) + " wall", Median(oursWall), Median(desktopWall), kWallLimit);
    const bool peak =
        Report(std::string(name) + " peak memory", Median(oursPeak), Median(desktopPeak), kMemoryLimit, "MiB");
    return wall && peak;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_thumbnailer THUMBNAILER-ENTRY BINDIR\n");
        return 2;
    }
    const std::string entry = argv[1];
    std::vector<std::string> env;
    for (const std::string& e : CurrentEnvironment()) {
        if (e.rfind("PATH=", 0) != 0) env.push_back(e);
    }
    const std::string path = std::string(argv[2]) + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    env.push_back("PATH=" + path);
    setenv("PATH", path.c_str(), 1);  // posix_spawnp searches the caller's PATH

    char dirTemplate[] = "/tmp/orvalen-bench-thumbnailer-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    const std::string dir = dirTemplate;
    std::printf("figure: our thumbnailer entry; floor: gdk-pixbuf-thumbnailer -s %d; median of %d, whole process\n",
                kSize, kRuns);
    bool ok = CompareOne("baseline JPEG strip", Encoding::Baseline, dir, entry, env);
    ok &= CompareOne("progressive JPEG strip", Encoding::Progressive, dir, entry, env);
    ok &= CompareOne("PNG strip", Encoding::Png, dir, entry, env);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
