// UploadTexture of the six 2048 x 2048 faces of a 12288 x 2048 strip, with
// and without mipmaps, against the same GL and GLU calls made directly in the
// same run, on a headless Mesa context.
#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "BenchSupport.h"
#include "HeadlessBench.h"
#include "document/DocumentPreferences.h"
#include "platform/process/MachineLimits.h"
#include "scene/TextureUpload.h"
#include "platform/gl/HeadlessContext.h"
#include "support/TestRegistry.h"

using namespace orv::panorama;

using namespace orv::bench;

namespace {

constexpr int kW = kStripWidth, kH = kStripHeight;


}  // namespace

int main() {
    orv::gl::HeadlessContext context;
    if (!CreateBenchContext(context, 64, 64)) return 2;
    orv::test::TestRegistry registry;

    const auto bytes = EncodePng(MakeStripPixels(kW, kH), kW, kH);
    auto image = orv::image::Image::FromMemory(bytes.data(), bytes.size());
    orv::image::LockedBits all;
    image->LockBits({0, 0, kW, kH}, &all);

    bool ok = true;
    for (const bool mipmaps : {false, true}) {
        registry.SetDwordSetting("EnableMipmaps", mipmaps ? 1 : 0);

        GLuint ids[6];
        auto floorRound = [&] {
            FloorUploadFaces(all.scan0, kW, kH, mipmaps, ids);
            glFinish();
            glDeleteTextures(6, ids);
        };
        const unsigned threads = orv::process::ReadMachineLimits().threads;
        auto ourRound = [&] {
            std::array<orv::scene::GlTexture, 6> textures;
            for (int i = 0; i < 6; ++i) {
                // The preference is read for every texture, as the program reads it.
                textures[size_t(i)] = orv::scene::UploadTexture(*image, {i * kH, 0, kH, kH},
                                                                orv::document::MipmapsPreferred(registry.Settings()),
                                                                threads);
            }
            glFinish();
            // Deleted in the order the floor deletes its own: the driver's
            // memory is then in the same state for the next round of either.
            for (orv::scene::GlTexture& texture : textures) texture.Reset();
        };
        // Texture memory makes single rounds vary by a factor of two on a
        // busy machine; the best of many rounds is the repeatable figure.
        const auto [floor, ours] = AlternatingBestMs(mipmaps ? 8 : 25, floorRound, ourRound);
        ok &= Report(std::string("UploadTexture x6 2048^2, mipmaps ") + (mipmaps ? "on" : "off"), ours, floor, 1.05);
    }
    image->UnlockBits(all);
    return ok ? 0 : 1;
}
