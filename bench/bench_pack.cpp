// Converting an equirectangular photograph to a panorama, whole process:
// an 8192 x 4096 JPEG into a .orvp JPEG strip of six 2048 x 2048 faces, by
// orvalen-pack and, on the same file in the same run, by ffmpeg's v360
// filter. Wall time at most a quarter of ffmpeg's; peak memory at most the
// source's pixels and the strip's pixels (4 bytes each, as both are held)
// and a tenth more.
//
//   bench_pack ORVALEN-PACK
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

using namespace orv::bench;

namespace {

constexpr int kRuns = 3;
constexpr int kWidth = 8192, kHeight = 4096, kFace = 2048;
constexpr double kTimeLimit = 0.25, kMemoryLimit = 1.10;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_pack ORVALEN-PACK\n");
        return 2;
    }
    char dirTemplate[] = "/tmp/orvalen-bench-pack-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    const std::string dir = dirTemplate, input = dir + "/equirect.jpg";
    if (!WriteJpegInChild(input, kWidth, kHeight)) return 2;
    const std::vector<std::string> ffmpeg = {"ffmpeg", "-v", "error", "-y", "-i", input, "-vf",
                                             "v360=input=e:output=c6x1", "-q:v", "2", dir + "/ffmpeg.jpg"};
    const std::vector<std::string> ours = {argv[1], input, "--face-size", std::to_string(kFace), "-o",
                                           dir + "/ours.orvp"};
    const std::vector<std::string> env = CurrentEnvironment();
    std::vector<double> ffmpegWall, oursWall, oursPeak;
    for (int i = 0; i < kRuns; ++i) {
        const ProcessRun f = RunProcess(ffmpeg, env);
        const ProcessRun o = RunProcess(ours, env);
        if (!f.ok || !o.ok) {
            std::printf("%s failed\n", !f.ok ? "ffmpeg" : "orvalen-pack");
            return 1;
        }
        ffmpegWall.push_back(f.wallMs);
        oursWall.push_back(o.wallMs);
        oursPeak.push_back(o.peakMiB);
    }
    std::filesystem::remove_all(dir);
    const double pixelsMiB = (double(kWidth) * kHeight + 6.0 * kFace * kFace) * 4 / (1 << 20);
    std::printf("figure: orvalen-pack, %dx%d JPEG to six %d faces; median of %d, whole process\n", kWidth, kHeight,
                kFace, kRuns);
    bool ok = Report("wall vs ffmpeg v360 (same file)", Median(oursWall), Median(ffmpegWall), kTimeLimit);
    ok &= Report("peak memory vs source + strip pixels", Median(oursPeak), pixelsMiB, kMemoryLimit, "MiB");
    return ok ? 0 : 1;
}
