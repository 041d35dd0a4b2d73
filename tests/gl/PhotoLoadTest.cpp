// 360° photos on real Mesa: the textures the bands fill hold exactly what a
// strip's faces would upload, every format and form looks where the world's
// colours say, a partial photo leaves the rest black, a tilted one is drawn
// level, the opening view comes from the metadata, and a picture that is no
// panorama is refused as a failed load.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "DocumentFrameTest.h"
#include "document/CMOrvalenDoc.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/geometry/SceneGeometry.h"
#include "panorama/pixels/MipChain.h"
#include "scene/TextureUpload.h"
#include "platform/image/Decoded.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

using namespace orv::view;
using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

constexpr int kW = 160, kH = 120;

// The world the fixtures show (make_photo_fixtures.py): eight sectors of 45
// degrees around the horizon, sector 0 ahead, numbered to the right.
const uint8_t kSectors[8][3] = {{230, 40, 40},  {240, 150, 30},  {235, 225, 40},  {150, 60, 200},
                                {40, 200, 210}, {240, 100, 200}, {120, 120, 120}, {250, 250, 250}};

std::string Photo(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/photos/" + name; }

class PhotoLoad : public orv::test::DocumentFrameTest<kW, kH> {
protected:
    // Opens a photo as the program does, and waits until its faces are in.
    bool Load(const std::string& name) {
        const bool loaded = doc.LoadPanorama(Photo(name));
        doc.FinishLoad();
        return loaded;
    }

    // The mean of a square of pixels around (x, y), y up from the bottom.
    static std::vector<double> Mean(const std::vector<uint8_t>& frame, int x, int y, int radius = 3) {
        std::vector<double> sum(3, 0);
        int n = 0;
        for (int j = y - radius; j <= y + radius; ++j) {
            for (int i = x - radius; i <= x + radius; ++i, ++n) {
                for (int c = 0; c < 3; ++c) sum[c] += frame[(size_t(j) * kW + i) * 4 + c];
            }
        }
        for (double& s : sum) s /= n;
        return sum;
    }

    static double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
        return sum / double(a.size());
    }
};

}  // namespace

TEST_F(PhotoLoad, BandsFillTheTexturesWithTheFacesAndTheirChains) {
    // The same faces made whole, and their chains as MipChain builds them:
    // every level of every texture holds the same bytes. The faces' side
    // (192 for a photo 512 wide) is no power of two: each level is half the
    // one above, rounded down.
    ASSERT_TRUE(Load("levelled.jpg"));
    ASSERT_TRUE(messages.shown.empty());
    DecodedPanorama decoded = DecodePhotoFile(Photo("levelled.jpg"));
    ASSERT_TRUE(decoded.Photo());
    const PreparedPhoto& photo = *decoded.Photo();
    const uint32_t side = photo.faceSide;
    EXPECT_EQ(side, 192u);
    const CubeFaceMapper mapper({photo.pixels.get(), photo.width, photo.height, size_t(photo.width) * 4}, photo.layout,
                                side);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        std::vector<uint8_t> face(size_t(side) * side * 4);
        for (uint32_t row = 0; row < side; ++row) mapper.Row(f, row, face.data() + size_t(row) * side * 4);
        MipChain chain;
        chain.Build(face.data(), side, side, size_t(side) * 4);
        EXPECT_TRUE(orv::test::FaceLevel(doc, f, 0) == face) << "level 0";
        for (size_t l = 0; l < chain.Levels().size(); ++l) {
            const MipLevel& m = chain.Levels()[l];
            const std::vector<uint8_t> expected(m.pixels, m.pixels + size_t(m.width) * m.height * 4);
            EXPECT_TRUE(orv::test::FaceLevel(doc, f, int(l + 1)) == expected) << "level " << l + 1;
        }
        EXPECT_EQ(chain.Levels().size(), 7u);  // 96, 48, 24, 12, 6, 3, 1
    }
}

TEST_F(PhotoLoad, EachFormatLooksWhereTheWorldSays) {
    for (const char* name : {"plain.jpg", "view_attribute.jpg", "view_element.png", "view_attribute.tif",
                             "view_element.webp", "partial.jpg", "partial_scaled.webp", "levelled.jpg",
                             "levelled.webp", "garbage_numbers.jpg", "hostile_deep.png", "hostile_entities.png"}) {
        ASSERT_TRUE(Load(name));
        EXPECT_TRUE(messages.shown.empty()) << name;
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(std::string(name) + ", yaw " + std::to_string(45 * k));
            const std::vector<double> centre = Mean(Draw({45.0 * k, 0, 20}), kW / 2, kH / 2);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], kSectors[k][c], 14) << "channel " << c;
        }
    }
}

TEST_F(PhotoLoad, APartialPhotoLeavesTheRestBlack) {
    struct Case {
        const char* name;
        FrameCamera camera;
        bool black;
        int sector;
    };
    const Case cases[] = {
        {"partial.png", {0, 0, 20}, false, 0},
        {"partial.png", {0, -60, 20}, true, 0},   // 60 degrees up, above the sweep's 45
        {"partial.png", {90, 60, 20}, true, 0},   // 60 degrees down
        {"partial.tif", {270, 0, 20}, false, 6},
        {"partial_quarter.png", {135, 0, 10}, false, 3},
        {"partial_quarter.png", {0, 0, 20}, true, 0},
        {"partial_quarter.png", {270, 0, 20}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at yaw " + std::to_string(c.camera.yaw) + ", pitch " +
                     std::to_string(c.camera.pitch));
        ASSERT_TRUE(Load(c.name));
        const std::vector<double> centre = Mean(Draw(c.camera), kW / 2, kH / 2);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(centre[ch], c.black ? 0 : kSectors[c.sector][ch], c.black ? 1 : 14);
    }
}

TEST_F(PhotoLoad, ATiltedPhotoIsDrawnLevel) {
    const FrameCamera cameras[] = {{0, 0, 30}, {90, -30, 30}, {200, 20, 40}, {315, 45, 25}};
    for (const FrameCamera& camera : cameras) {
        SCOPED_TRACE("yaw " + std::to_string(camera.yaw) + ", pitch " + std::to_string(camera.pitch));
        ASSERT_TRUE(Load("plain.jpg"));
        const std::vector<uint8_t> level = Draw(camera);
        ASSERT_TRUE(Load("levelled.jpg"));
        const std::vector<uint8_t> tilted = Draw(camera);
        // The tilted photo's pixels lie elsewhere, so only the sectors' edges
        // differ, by a few rows of blur.
        EXPECT_LT(MeanDifference(level, tilted), 3.0);
    }
}

TEST_F(PhotoLoad, TheOpeningViewAndTheRefusal) {
    ASSERT_TRUE(Load("view_attribute.jpg"));
    EXPECT_EQ(doc.Opening().yaw, 90);
    EXPECT_EQ(doc.Opening().pitchUp, 20);
    EXPECT_EQ(doc.Opening().horizontalFov, 100);
    ASSERT_TRUE(Load("plain.jpg"));
    EXPECT_EQ(doc.Opening().yaw, 0);
    EXPECT_FALSE(doc.Opening().pitchUp);
    EXPECT_FALSE(doc.Opening().horizontalFov);

    // A picture that is no panorama ends as a failed load: its own message,
    // the scene released, the opening view ahead again.
    ASSERT_TRUE(Load("view_attribute.jpg"));
    for (const char* name : {"not_panorama.jpg", "cylindrical.png"}) {
        messages.shown.clear();
        ASSERT_TRUE(Load(name));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], "Das Bild\n" + Photo(name) + "\nist kein 360°-Panorama.");
        EXPECT_EQ(doc.GetScene().CubeList(), 0u);
        for (GLuint t : orv::test::FaceIds(doc)) EXPECT_EQ(t, 0u);
        EXPECT_EQ(doc.Opening().yaw, 0);
    }
    // A photo's ending in capitals is a photo all the same; a file that is
    // not there is a load that failed.
    messages.shown.clear();
    ASSERT_TRUE(Load("missing.JPG"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Das Panorama\n" + Photo("missing.JPG") + "\nkonnte nicht geladen werden!");
}
