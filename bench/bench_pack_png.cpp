// Writing a PNG strip: an 8192 x 4096 equirectangular JPEG into a .orvp PNG
// strip of six 4096 x 4096 faces by orvalen-pack --png, whole process.
//
// Floor, in the same run: libpng with its defaults (level 6, every filter
// tried on every row, one core) encoding the very strip the tool wrote, which
// is how the tool wrote PNG strips before. The tool must take at most a sixth
// of that (the whole process, decoding and projecting included) and at most
// 6 s, with a file at most 1.3 times the size of libpng's.
//
//   bench_pack_png ORVALEN-PACK
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

using namespace orv::bench;

namespace {

constexpr int kRuns = 3;
constexpr int kWidth = 8192, kHeight = 4096, kFace = 4096;
constexpr double kTimeLimitMs = 6000, kTimeRatioLimit = 1.0 / 6, kSizeLimit = 1.3;

bool ReadPngAsBgra(const std::string& path, std::vector<uint8_t>& bgra, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    w = int(image.width);
    h = int(image.height);
    bgra.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_pack_png ORVALEN-PACK\n");
        return 2;
    }
    char dirTemplate[] = "/tmp/orvalen-bench-pack-png-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    const std::string dir = dirTemplate, input = dir + "/equirect.jpg", output = dir + "/ours.orvp";
    if (!WriteJpegInChild(input, kWidth, kHeight)) return 2;
    const std::vector<std::string> ours = {argv[1], input, "--png", "--face-size", std::to_string(kFace), "-o",
                                           output};
    const std::vector<std::string> env = CurrentEnvironment();
    std::vector<double> wall;
    for (int i = 0; i < kRuns; ++i) {
        const ProcessRun run = RunProcess(ours, env);
        if (!run.ok) {
            std::printf("orvalen-pack --png failed\n");
            return 1;
        }
        wall.push_back(run.wallMs);
    }
    const double ourBytes = double(std::filesystem::file_size(output));
    std::vector<uint8_t> strip;
    int w = 0, h = 0;
    if (!ReadPngAsBgra(output, strip, w, h) || w != 6 * kFace || h != kFace) {
        std::printf("the strip orvalen-pack wrote is not a %dx%d PNG\n", 6 * kFace, kFace);
        return 1;
    }
    std::filesystem::remove_all(dir);
    const auto start = std::chrono::steady_clock::now();
    const double libpngBytes = double(EncodePng(strip, w, h).size());
    const double libpngMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    std::printf("figure: orvalen-pack --png, %dx%d JPEG to six %d faces; median of %d, whole process\n", kWidth,
                kHeight, kFace, kRuns);
    bool ok = Report("wall vs libpng defaults encoding the strip", Median(wall), libpngMs, kTimeRatioLimit);
    ok &= Report("wall vs the 6 s target", Median(wall), kTimeLimitMs, 1.0);
    ok &= Report("file size vs libpng defaults", ourBytes / (1 << 20), libpngBytes / (1 << 20), kSizeLimit, "MiB");
    return ok ? 0 : 1;
}
