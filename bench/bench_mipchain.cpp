// The six mipmap chains of a 12288 x 2048 strip's 2048 x 2048 faces: our
// chain building on one core against six gluBuild2DMipmaps (which halve and
// upload), the same building on two cores against one, and the faces uploaded
// with their chains (UploadFaces) against six gluBuild2DMipmaps, in one run on
// a headless Mesa context.
#include <GL/gl.h>

#include <array>
#include <cstdio>

#include "BenchSupport.h"
#include "HeadlessBench.h"
#include "support/TestRegistry.h"
#include "panorama/pixels/MipChain.h"
#include "document/DocumentPreferences.h"
#include "platform/process/MachineLimits.h"
#include "scene/TextureUpload.h"
#include "platform/gl/HeadlessContext.h"

using namespace orv::panorama;

using namespace orv::bench;

namespace {

constexpr int kW = kStripWidth, kH = kStripHeight;

}  // namespace

int main() {
    orv::gl::HeadlessContext context;
    if (!CreateBenchContext(context, 64, 64)) return 2;
    orv::test::TestRegistry registry;
    registry.SetDwordSetting("EnableMipmaps", 1);

    const auto bytes = EncodePng(MakeStripPixels(kW, kH), kW, kH);
    auto image = orv::image::Image::FromMemory(bytes.data(), bytes.size());
    orv::image::LockedBits all;
    image->LockBits({0, 0, kW, kH}, &all);
    const size_t stride = size_t(kW) * 4;

    GLuint ids[6];
    auto gluRound = [&] {
        FloorUploadFaces(all.scan0, kW, kH, true, ids);
        glFinish();
        glDeleteTextures(6, ids);
    };
    auto chains = [&](unsigned threads) {
        return [&, threads] {
            for (int i = 0; i < 6; ++i) {
                MipChain chain;
                chain.Build(all.scan0 + size_t(i) * kH * 4, kH, kH, stride, threads);
            }
        };
    };
    auto uploadRound = [&] {
        orv::image::Rect rects[6];
        for (int i = 0; i < 6; ++i) rects[i] = {i * kH, 0, kH, kH};
        unsigned present = 0;
        const orv::scene::GlTexture cube =
            orv::scene::UploadFaces(*image, rects, orv::document::MipmapsPreferred(registry.Settings()), &present);
        glFinish();
    };

    bool ok = true;
    const auto [glu, oneCore] = AlternatingBestMs(6, gluRound, chains(1));
    ok &= Report("six mip chains on one core vs six gluBuild2DMipmaps", oneCore, glu, 0.5);
    const auto [one, two] = AlternatingBestMs(10, chains(1), chains(2));
    // With the 2 x 2 averages done sixteen bytes at a time, one core nearly
    // fills the memory's bandwidth: a second adds less than it did.
    ok &= Report("six mip chains on two cores vs one core", two, one, 0.75);
    const auto [gluAgain, uploaded] = AlternatingBestMs(6, gluRound, uploadRound);
    ok &= Report("UploadFaces with mipmaps vs six gluBuild2DMipmaps", uploaded, gluAgain, 1.0);
    image->UnlockBits(all);
    return ok ? 0 : 1;
}
