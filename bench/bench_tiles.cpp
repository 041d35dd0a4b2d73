// The frame rate of faces cut into tiles against the same faces whole: a
// strip of 8192-pixel faces opened twice, once as six textures and once in
// tiles of 2048-pixel textures (the largest texture side lowered), each drawn at
// 1920 x 1080 while the camera turns, zoomed in and out. Best of rounds.
//   bench_tiles STRIP.orvp
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "HeadlessBench.h"
#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

using namespace orv::bench;
using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 36;

double FramesMs(CMOrvalenDoc& doc) {
    glViewport(0, 0, kW, kH);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const orv::view::FrameCamera camera{i * 10.0, (i % 7) * 10.0 - 30, i % 2 ? 8.0 : 55.0};
        orv::view::DrawFrame(doc.GetScene(), camera, kW, kH);
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_tiles STRIP.orvp\n");
        return 2;
    }
    orv::test::TestRegistry registry;
    orv::gl::HeadlessContext context;
    if (!CreateBenchContext(context, kW, kH)) return 2;
    double whole = 1e9, tiled = 1e9;
    for (int round = 0; round < 2; ++round) {
        for (bool tiles : {false, true}) {
            orv::process::MachineLimits limits = orv::process::ReadMachineLimits();
            limits.maxTextureSide = tiles ? 2048 : 0;
            CMOrvalenDoc doc(registry.Settings(), limits);
            doc.LoadPanorama(argv[1]);
            doc.FinishLoad();
            if (!doc.GetScene().CubeList()) return 2;
            const double ms = FramesMs(doc);
            (tiles ? tiled : whole) = std::min(tiles ? tiled : whole, ms);
            doc.ReleaseScene();
        }
    }
    // Frame rates: the tiled one may be no less than 0.9 of the whole one.
    return Report("1920x1080 frames of 8192 faces: tiled time / whole time", tiled, whole, 1 / 0.9) ? 0 : 1;
}
