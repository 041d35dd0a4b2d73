// orvalen-render of a 12288 x 2048 JPEG strip to an 800 x 600 PNG, whole
// process, against a floor process that does the same work one step after
// another as plainly as it can be done: libjpeg-turbo's decode of the same
// bytes, a headless context, six gluBuild2DMipmaps, one frame of six quads,
// the read-back and the same PNG writer. Best of alternating rounds; a second
// row gives the floor run under the huge-page tunable our programs set.
//   bench_render ORVALEN_RENDER
#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HeadlessBench.h"
#include "cli/PngWriter.h"
#include "platform/gl/HeadlessContext.h"

using namespace orv::cli;

using namespace orv::bench;

namespace {

constexpr int kW = kStripWidth, kH = kStripHeight, kOutW = 800, kOutH = 600;

int Floor(const char* strip, const char* out) {
    std::ifstream in(strip, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
    FloorDecodeJpeg(bytes.data(), bytes.size(), pixels.data(), size_t(kW) * 4);
    orv::gl::HeadlessContext context;
    if (!CreateBenchContext(context, kOutW, kOutH)) return 2;
    unsigned ids[6];
    FloorUploadFaces(pixels.data(), kW, kH, true, ids);
    // One frame: the six faces as a cube around the eye, seen straight ahead.
    glViewport(0, 0, kOutW, kOutH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.0770, 0.0770, -0.0577, 0.0577, 0.1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    static const float kCorners[6][4][3] = {
        {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},     {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 6; ++f) {
        glBindTexture(GL_TEXTURE_2D, ids[f]);
        glBegin(GL_QUADS);
        for (int v = 0; v < 4; ++v) {
            glTexCoord2fv(kUv[v]);
            glVertex3fv(kCorners[f][v]);
        }
        glEnd();
    }
    glFinish();
    const size_t rowBytes = size_t(kOutW) * 3;
    std::vector<uint8_t> rgb(rowBytes * kOutH), flipped(rgb.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kOutW, kOutH, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (int y = 0; y < kOutH; ++y) std::memcpy(&flipped[rowBytes * y], &rgb[rowBytes * (kOutH - 1 - y)], rowBytes);
    glDeleteTextures(6, ids);
    return WriteRgbPng(out, flipped.data(), kOutW, kOutH) ? 0 : 1;
}

// Wall time of a whole process, in milliseconds.
double RunMs(const std::vector<std::string>& args, const char* tunables) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (tunables) setenv("GLIBC_TUNABLES", tunables, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) return Floor(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_render ORVALEN_RENDER\n");
        return 2;
    }
    unsetenv("GLIBC_TUNABLES");
    char dir[] = "/tmp/orvalen-bench-render-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::string strip = std::string(dir) + "/strip.orvp", out = std::string(dir) + "/out.png";
    {
        const auto jpeg = EncodeJpeg(MakeStripPixels(kW, kH), kW, kH, 90);
        std::ofstream(strip, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    }
    const std::vector<std::string> ours = {argv[1], "--size", "800x600", strip, "-o", out};
    const std::vector<std::string> floor = {"/proc/self/exe", "--floor", strip, out};
    double bestOurs = 1e9, bestFloor = 1e9, bestFloorHuge = 1e9;
    for (int round = 0; round < 5; ++round) {  // alternating, so that neither gets a warmer machine
        bestFloor = std::min(bestFloor, RunMs(floor, nullptr));
        bestOurs = std::min(bestOurs, RunMs(ours, nullptr));
        bestFloorHuge = std::min(bestFloorHuge, RunMs(floor, "glibc.malloc.hugetlb=1"));
    }
    const bool ok = Report("orvalen-render 800x600 of the strip, whole process", bestOurs, bestFloor, 0.5);
    Report("  the same against the floor on huge pages", bestOurs, bestFloorHuge, 1.0);
    std::remove(strip.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return ok ? 0 : 1;
}
