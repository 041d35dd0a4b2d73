// One frame at 1920 x 1080 of six 2048 x 2048 faces through the view's frame
// drawing, in the same run on a headless Mesa context: the rectilinear frame
// (the faces in one cube map) against a bare loop drawing six quads with six
// 2D textures of the same faces and the same projection; every other
// projection, and a zoom through the automatic projection's whole range,
// against the rectilinear frame.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HeadlessBench.h"
#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "platform/gl/HeadlessContext.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

using namespace orv::bench;

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 60, kRounds = 5;

// The cube's six quads, drawn directly each frame.
void BareFrame(const unsigned faces[6], const FrameCamera& c) {
    const double t = 0.1 * std::tan(c.halfFov * M_PI / 180.0), a = double(kH) / kW;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-t / a, t / a, -t, t, 0.1, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(c.pitch, 1, 0, 0);
    glRotated(c.yaw, 0, 1, 0);
    static const float quads[6][4][5] = {
        {{1, 0, 1, 1, 1}, {1, 1, 1, -1, 1}, {0, 1, 1, -1, -1}, {0, 0, 1, 1, -1}},
        {{1, 0, 1, 1, -1}, {1, 1, 1, -1, -1}, {0, 1, -1, -1, -1}, {0, 0, -1, 1, -1}},
        {{1, 0, -1, 1, -1}, {1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, -1, 1, 1}},
        {{1, 0, -1, 1, 1}, {1, 1, -1, -1, 1}, {0, 1, 1, -1, 1}, {0, 0, 1, 1, 1}},
        {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}},
        {{1, 1, -1, -1, 1}, {0, 1, -1, -1, -1}, {0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}},
    };
    static const int face[6] = {0, 3, 2, 1, 4, 5};
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    for (int q = 0; q < 6; ++q) {
        glBindTexture(GL_TEXTURE_2D, faces[face[q]]);
        glBegin(GL_QUADS);
        for (const auto& v : quads[q]) {
            glTexCoord2f(v[0], v[1]);
            glVertex3f(v[2], v[3], v[4]);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

int main() {
    orv::gl::HeadlessContext context;
    if (!CreateBenchContext(context, kW, kH)) return 2;
    orv::test::TestRegistry registry;
    orv::test::TempDir dir;

    // The strip as a file the document opens, and decoded for the floor's
    // own 2D textures.
    const std::string strip = dir / "strip.orvp";
    if (!WriteJpegInChild(strip, kStripWidth, kStripHeight)) return 2;
    std::ifstream in(strip, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> pixels(size_t(kStripWidth) * kStripHeight * 4);
    FloorDecodeJpeg(bytes.data(), bytes.size(), pixels.data(), size_t(kStripWidth) * 4);
    unsigned faces[6];
    FloorUploadFaces(pixels.data(), kStripWidth, kStripHeight, true, faces);
    pixels = {};

    CMOrvalenDoc doc(registry.Settings(), orv::process::ReadMachineLimits());
    doc.LoadPanorama(strip);
    doc.FinishLoad();
    if (!doc.GetScene().Faces().CubeTexture()) {
        std::fprintf(stderr, "bench_frame: the strip did not load as a cube map\n");
        return 2;
    }
    glViewport(0, 0, kW, kH);
    glDisable(GL_DEPTH_TEST);
    WideViewProgram wide;
    const auto frames = [&](const FrameCamera& camera) {
        for (int i = 0; i < kFrames; ++i) DrawFrame(doc.GetScene(), camera, kW, kH, &wide);
        glFinish();
    };

    const FrameCamera camera{37, 12, 30, Projection::Rectilinear};
    const auto [floorAll, oursAll] = AlternatingBestMs(
        kRounds,
        [&] {
            for (int i = 0; i < kFrames; ++i) BareFrame(faces, camera);
            glFinish();
        },
        [&] { frames(camera); });
    const double floor = floorAll / kFrames, flat = oursAll / kFrames;
    bool ok = Report("frame 1920x1080, rectilinear, vs six 2D faces", flat, floor, 1.15);

    // Each projection as wide as a user would look with it; the floor is the
    // rectilinear frame, measured again beside it.
    const FrameCamera wideCameras[] = {
        {37, 12, 100, Projection::Stereographic},      {37, 12, 70, Projection::Pannini},
        {37, 12, 150, Projection::EquisolidFisheye},   {37, 12, 150, Projection::EquidistantFisheye},
        {37, 90, 120, Projection::LittlePlanet},       {37, 12, 75, Projection::Automatic},
    };
    for (const FrameCamera& c : wideCameras) {
        const auto [rectilinear, projected] = AlternatingBestMs(kRounds, [&] { frames(camera); }, [&] { frames(c); });
        ok &= Report("frame 1920x1080, " + std::string(ProjectionName(c.projection)) + " at " +
                         std::to_string(int(c.halfFov)) + " vs rectilinear",
                     projected / kFrames, rectilinear / kFrames, 1.8);
    }
    // The wheel through the automatic range: 30 to 150 degrees and back.
    const auto [rectilinear, zoom] = AlternatingBestMs(
        kRounds, [&] { frames(camera); },
        [&] {
            for (int i = 0; i < kFrames; ++i) {
                const double halfFov = 30 + 120 * (1 - std::fabs(1 - 2.0 * i / (kFrames - 1)));
                DrawFrame(doc.GetScene(), {37, 12, halfFov, Projection::Automatic}, kW, kH, &wide);
            }
            glFinish();
        });
    ok &= Report("frame 1920x1080, automatic zoom 30-150-30 vs rectilinear", zoom / kFrames, rectilinear / kFrames, 1.8);
    wide.Release();
    glDeleteTextures(6, faces);
    doc.ReleaseScene();
    return ok ? 0 : 1;
}
