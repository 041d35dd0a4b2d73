// The two loaders on real Mesa: faces, the cube list, the overlay from
// metadata and from the container record, the failure message, a second load
// deleting the first one's objects, and the same picture as .orvp and .orvp2
// drawing identical pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "DocumentFrameTest.h"
#include "document/CMOrvalenDoc.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

using orv::test::RecordingMessages;
using orv::test::TestRegistry;

namespace {

// The fixture draws frames at this size. Draw returns four bytes per pixel, which is why the black
// check below steps by 4.
constexpr int kW = 160, kH = 120;

// Fixtures built for the tests live under ORV_FIXTURE_DIR/containers; the shipped samples live
// under the source tree's sample directory.
std::string Container(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/containers/" + name; }
std::string Sample(const std::string& name) { return std::string(ORV_SOURCE_DIR) + "/sample/" + name; }

// This is the exact text a failed load shows: the path on its own line between the two sentences.
// The path given here must be the same string passed to the loader, or the comparison fails.
std::string LoadFailure(const std::string& path) { return "Das Panorama\n" + path + "\nkonnte nicht geladen werden!"; }

// doc, messages and Draw come from DocumentFrameTest, instantiated at kW x kH.
class Loader : public orv::test::DocumentFrameTest<kW, kH> {};

}  // namespace

// sample.orvp carries its overlay in the image metadata. The expected numbers are that file's
// placement (3;0, size 25, anchor 4, opacity 85) and its 480 x 160 overlay image.
TEST_F(Loader, StripFileWithOverlayInItsMetadata) {
    doc.LoadStripFile(Sample("sample.orvp"));
    EXPECT_TRUE(messages.shown.empty());
    // glIsList and glIsTexture check that the names are live GL objects, not just nonzero.
    EXPECT_TRUE(glIsList(doc.GetScene().CubeList()));
    for (GLuint t : orv::test::FaceIds(doc)) EXPECT_TRUE(glIsTexture(t));
    ASSERT_TRUE(doc.GetScene().HasOverlay());
    EXPECT_TRUE(glIsList(doc.GetScene().Overlay().list.Id()));
    EXPECT_TRUE(glIsTexture(doc.GetScene().Overlay().texture.Id()));
    EXPECT_EQ(doc.GetScene().Overlay().placement.posX, 3);
    EXPECT_EQ(doc.GetScene().Overlay().placement.posY, 0);
    EXPECT_EQ(doc.GetScene().Overlay().placement.size, 25);
    EXPECT_EQ(doc.GetScene().Overlay().placement.anchor, 4);
    EXPECT_EQ(doc.GetScene().Overlay().placement.opacity, 85);
    EXPECT_EQ(doc.GetScene().Overlay().imageWidth, 480);
    EXPECT_EQ(doc.GetScene().Overlay().imageHeight, 160);
}

TEST_F(Loader, MetadataItemsInEachCombination) {
    struct Case {
        const char* file;
        bool overlay;
    };
    const Case cases[] = {
        {"both_items.orvp", true},
        {"description_only.orvp", false},
        {"profile_only.orvp", false},
        {"real_profile.orvp", false},  // a genuine colour profile is no image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The flag is preset to the opposite of the expected result. The check after loading then
        // proves the load set it, rather than it being left over from the previous case.
        doc.GetScene().SetHasOverlay(!c.overlay);
        doc.LoadStripFile(Container(c.file));
        EXPECT_EQ(doc.GetScene().HasOverlay(), c.overlay);
        // An overlay display list exists exactly when the overlay flag is set, so a zero list id
        // means no overlay.
        EXPECT_EQ(doc.GetScene().Overlay().list.Id() != 0, c.overlay);
        EXPECT_NE(doc.GetScene().CubeList(), 0u);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Loader, FacesFollowTheImageHeight) {
    // This image's height holds only five faces. Faces 0 to 4 are filled and face 5 is absent, its
    // level 0 all white (255 in every byte).
    doc.LoadStripFile(Container("five_faces.orvp"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(doc.GetScene().Faces().HasFace(i)) << i;
    EXPECT_FALSE(doc.GetScene().Faces().HasFace(5)) << "the missing bottom face shows white";
    const std::vector<uint8_t> white = orv::test::FaceLevel(doc, 5, 0);
    ASSERT_FALSE(white.empty());
    EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](uint8_t v) { return v == 255; }));
    EXPECT_NE(doc.GetScene().CubeList(), 0u);
    // The container form of the five-face picture must also leave face 5 missing.
    doc.LoadContainerPanorama(Container("five_faces.orvp2"));
    EXPECT_FALSE(doc.GetScene().Faces().HasFace(5));
    EXPECT_TRUE(messages.shown.empty());

    doc.LoadStripFile(Container("twelve_faces.orvp"));  // only its left half is used
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(doc.GetScene().Faces().HasFace(i)) << i;
    const std::vector<uint8_t> level = orv::test::FaceLevel(doc, 5, 0);
    // Level 0 of face 5 is 16 x 16 pixels, four bytes each.
    ASSERT_EQ(level.size(), 16u * 16 * 4);
    // Bytes are in BGRA order, so magenta reads 255, 0, 255 at indices 2, 1, 0. Black would mean
    // the seventh face of the strip had been taken.
    EXPECT_EQ(level[2], 255);  // face 5 is magenta, not the black of face 6 (BGRA)
    EXPECT_EQ(level[1], 0);
    EXPECT_EQ(level[0], 255);
}

// The container's fractional positions (12.5, 7.25) must arrive unrounded. Anchor 7 is stored
// unchanged even though drawing treats it as 0.
TEST_F(Loader, ContainerOverlayPlacementIsCopiedExactly) {
    doc.LoadContainerPanorama(Container("with_overlay.orvp2"));
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(doc.GetScene().HasOverlay());
    EXPECT_EQ(doc.GetScene().Overlay().placement.posX, 12.5);
    EXPECT_EQ(doc.GetScene().Overlay().placement.posY, 7.25);
    EXPECT_EQ(doc.GetScene().Overlay().placement.size, 30);
    EXPECT_EQ(doc.GetScene().Overlay().placement.opacity, 50);
    EXPECT_EQ(doc.GetScene().Overlay().placement.anchor, 7) << "copied as it is; drawn as anchor 0";
    EXPECT_EQ(doc.GetScene().Overlay().imageWidth, 40);
    EXPECT_EQ(doc.GetScene().Overlay().imageHeight, 20);
    for (GLuint t : orv::test::FaceIds(doc)) EXPECT_TRUE(glIsTexture(t));
}

// loads means a cube list was built; overlay means the overlay flag ends up set. Every failing
// case must show exactly one message naming its path.
TEST_F(Loader, ContainerCases) {
    struct Case {
        const char* file;
        bool loads;
        bool overlay;
    };
    const Case cases[] = {
        {"minimal.orvp2", true, false},           {"skip_255.orvp2", true, true},
        {"trailing_bytes.orvp2", true, false},    {"overlay_not_an_image.orvp2", true, false},
        {"huge_length.orvp2", true, false},       {"empty_image.orvp2", false, false},
        {"image_not_an_image.orvp2", false, false}, {"empty.orvp2", false, false},
        {"header_only.orvp2", false, false},      {"missing.orvp2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Messages and the overlay flag would otherwise carry over from the previous case.
        messages.shown.clear();
        doc.GetScene().SetHasOverlay(false);
        doc.LoadContainerPanorama(Container(c.file));
        EXPECT_EQ(doc.GetScene().CubeList() != 0, c.loads);
        EXPECT_EQ(doc.GetScene().HasOverlay(), c.overlay);
        if (c.loads) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0], LoadFailure(Container(c.file)));
        }
    }
}

TEST_F(Loader, EveryPrefixOfAContainerLoadsOrFailsWithTheMessage) {
    // Each truncated copy of with_overlay.orvp2 must either load silently or fail with exactly one
    // message. No prefix may leave a half-built scene or a GL error.
    const auto bytes = orv::test::ReadBytes(Container("with_overlay.orvp2"));
    orv::test::TempDir dir;
    const std::string path = dir / "prefix.orvp2";
    // Every offset up to the image payload, then a stride through it: the
    // payload's prefixes are the decoder's, tested with the decoder.
    for (size_t n = 0; n <= bytes.size(); n += (n < 6700 ? 1 : 7)) {
        // The loop starts at n = 0, so an empty file is tried first. Steps are one byte up to
        // 6700, then seven bytes.
        orv::test::WriteFile(path, std::string(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)));
        messages.shown.clear();
        doc.LoadContainerPanorama(path);
        if (doc.GetScene().CubeList() == 0) {
            ASSERT_EQ(messages.shown.size(), 1u) << n;
        } else {
            ASSERT_TRUE(messages.shown.empty()) << n;
        }
    }
    // Any GL error left by a failed partial load would still be pending here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Loader, FailedStripShowsTheMessageWithThePath) {
    // An undecodable strip and a nonexistent file both end with the failure message and no cube
    // list.
    for (const std::string& path : {Container("not_an_image.orvp"), Container("missing.orvp")}) {
        messages.shown.clear();
        doc.LoadStripFile(path);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], LoadFailure(path));
        EXPECT_EQ(doc.GetScene().CubeList(), 0u);
    }
}

TEST_F(Loader, SecondLoadDeletesTheFirstAndAFailureKeepsTheOverlayFlag) {
    doc.LoadStripFile(Sample("sample.orvp"));
    // These are the first load's object names. After the second load each must be gone or have
    // been reused by the new scene.
    const GLuint cube = doc.GetScene().CubeList(), overlayList = doc.GetScene().Overlay().list.Id(), overlayTexture = doc.GetScene().Overlay().texture.Id();
    const std::vector<GLuint> faces = orv::test::FaceIds(doc);
    doc.LoadContainerPanorama(Container("minimal.orvp2"));  // no overlay
    EXPECT_FALSE(doc.GetScene().HasOverlay());
    // The old names may be generated again, so look at what is there now.
    for (GLuint t : faces) {
        // HasFace is true when the name t belongs to one of the current scene's faces.
        const bool reused = orv::test::HasFace(doc, t);
        EXPECT_TRUE(reused || !glIsTexture(t)) << t;
    }
    EXPECT_TRUE(cube == doc.GetScene().CubeList() || !glIsList(cube));
    // The old overlay list may still exist only if GL handed its name to the new cube list.
    EXPECT_FALSE(glIsList(overlayList) && overlayList != doc.GetScene().CubeList());
    EXPECT_FALSE(glIsTexture(overlayTexture) &&
                 !orv::test::HasFace(doc, overlayTexture));

    // However often a panorama is loaded, only one scene's objects live.
    for (int i = 0; i < 5; ++i) doc.LoadStripFile(Sample("sample.orvp"));
    // Live names among 1..499 are counted after five reloads. Leaked objects from earlier loads
    // would push either count above 2.
    int textures = 0, lists = 0;
    for (GLuint name = 1; name < 500; ++name) {
        textures += glIsTexture(name);
        lists += glIsList(name);
    }
    // The six faces share one cube-map texture, so two textures in all.
    EXPECT_EQ(textures, 2) << "the faces' cube map and the overlay";
    EXPECT_EQ(lists, 2) << "the cube and the overlay";
    ASSERT_TRUE(doc.GetScene().HasOverlay());
    // A failed load releases the scene's objects but leaves HasOverlay as it was. Drawing must
    // therefore cope with the flag set and a zero overlay list.
    doc.LoadStripFile(Container("not_an_image.orvp"));
    EXPECT_TRUE(doc.GetScene().HasOverlay()) << "the flag keeps its value";
    EXPECT_EQ(doc.GetScene().Overlay().list.Id(), 0u);
    EXPECT_EQ(doc.GetScene().CubeList(), 0u);
    // Nothing of an overlay is drawn: the frame is the cleared black.
    const auto pixels = Draw({});
    // Only R, G and B are summed; alpha (byte 3) is ignored.
    for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 0);
}

TEST_F(Loader, SamePictureAsStripAndContainerDrawsIdentically) {
    // The cameras include yaw past 180, a negative yaw and a negative pitch, so seams and top and
    // bottom faces are compared too.
    const FrameCamera cameras[] = {{0, 0, 30}, {37, 12, 25}, {200, -55, 45}, {-90, 60, 10}};
    std::vector<std::vector<uint8_t>> strip, container;
    doc.LoadStripFile(Sample("sample-jpeg.orvp"));
    for (const FrameCamera& c : cameras) strip.push_back(Draw(c));
    doc.LoadContainerPanorama(Sample("sample.orvp2"));
    for (const FrameCamera& c : cameras) container.push_back(Draw(c));
    EXPECT_TRUE(messages.shown.empty());
    // Frames are compared byte for byte; any difference fails.
    for (size_t i = 0; i < strip.size(); ++i) EXPECT_TRUE(strip[i] == container[i]) << "camera " << i;
    // And something was drawn: the overlay's corner is not the cube's colour.
    EXPECT_NE(strip[0], std::vector<uint8_t>(strip[0].size(), 0));
}

TEST_F(Loader, PanoramaFilesAreNeverWritten) {
    // LoadPanorama picks the loader for each file. Before and after loading, the test compares the
    // nanosecond part of the modification time, the size and the full contents.
    for (const std::string& path : {Sample("sample.orvp"), Sample("sample.orvp2")}) {
        struct stat before {}, after {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const std::string content = orv::test::ReadFile(path);
        doc.LoadPanorama(path);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
        EXPECT_EQ(before.st_size, after.st_size);
        EXPECT_EQ(orv::test::ReadFile(path), content);
    }
}
