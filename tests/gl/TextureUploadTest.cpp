// Texture upload on real Mesa: a square from the middle of a wide strip
// uploads only that square, a rectangle outside the image makes no texture,
// mipmaps follow the setting read on every call, and texture 0 is bound
// afterwards; our own mipmap chains are byte for byte those of
// gluBuild2DMipmaps. Also decoding from memory and releasing the document's scene.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <GL/glu.h>

#include "document/CMOrvalenDoc.h"
#include "document/DocumentPreferences.h"
#include "platform/process/MachineLimits.h"
#include "panorama/pixels/MipChain.h"
#include "scene/TextureUpload.h"
#include "support/GlContext.h"
#include "DocumentFrameTest.h"
#include "support/TestRegistry.h"

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

using namespace orv::image;
using orv::test::TestRegistry;

namespace {

// Builds the path of a test picture under the fixture directory's images folder; nothing checks
// that the file exists, so a missing file shows up later as a non-Ok status in SetUp.
std::string Fixture(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/images/" + name; }

// Binds the texture, reads one level's parameter, then binds 0 again, so that Bound() checks in
// the tests see only what the upload code left bound. A level that holds no image reports a width
// of 0, which the one-level check relies on.
GLint TexLevelParameter(GLuint texture, GLint level, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// Reads a texture-wide parameter such as a filter or wrap mode, and rebinds 0 afterwards for the
// same reason as TexLevelParameter.
GLint TexParameter(GLuint texture, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// Reads level 0 back as BGRA bytes. A pack alignment of 1 keeps the rows tightly packed at w * 4
// bytes, so a 16-pixel face has 64-byte rows that can be compared directly with the locked image
// rows.
std::vector<uint8_t> TexturePixels(GLuint texture, int w, int h) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Returns the current 2D texture binding; -1 remains only if the query writes nothing.
GLint Bound() {
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

// Each test needs a current GL context and a fresh registry. The strip fixture is 96 pixels wide,
// so it holds six 16 x 16 faces side by side.
class TextureUpload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::test::EnsureGlContext());
        strip = Image::FromFile(Fixture("strip_faces.png"));
        ASSERT_EQ(strip->LastStatus(), Status::Ok);
    }
    TestRegistry registry;
    std::unique_ptr<Image> strip;
};

}  // namespace

// With mipmaps off, each face is uploaded as a single level. For face 2 the rectangle is {32, 0,
// 16, 16}, and its 16 rows of 64 bytes must match the locked rows of that same rectangle in the
// strip.
TEST_F(TextureUpload, SquareFromTheMiddleOfAStripUploadsOnlyThatSquare) {
    registry.SetDwordSetting("EnableMipmaps", 0);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        GlTexture texture = UploadTexture(*strip, {face * 16, 0, 16, 16}, MipmapsPreferred(registry.Settings()));
        ASSERT_NE(texture.Id(), 0u);
        EXPECT_EQ(TexLevelParameter(texture.Id(), 0, GL_TEXTURE_WIDTH), 16);
        EXPECT_EQ(TexLevelParameter(texture.Id(), 0, GL_TEXTURE_HEIGHT), 16);
        LockedBits bits;
        ASSERT_EQ(strip->LockBits({face * 16, 0, 16, 16}, &bits), Status::Ok);
        const auto pixels = TexturePixels(texture.Id(), 16, 16);
        for (int y = 0; y < 16; ++y) {
            ASSERT_EQ(std::memcmp(pixels.data() + y * 64, bits.scan0 + y * bits.stride, 64), 0) << "row " << y;
        }
        strip->UnlockBits(bits);
        // The face's own marker is its top-left texel (t = 0 is the top row).
        EXPECT_EQ(pixels[0], 255);
        EXPECT_EQ(pixels[1], 255);
        EXPECT_EQ(pixels[2], 255);
        const GLuint name = texture.Id();
        // Reset gives up the handle. The id is copied first so glIsTexture can check that name
        // afterwards.
        texture.Reset();
        EXPECT_FALSE(glIsTexture(name)) << "the handle deletes its texture";
    }
    EXPECT_EQ(Bound(), 0);
    GLint rowLength = 0;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 96) << "left at the whole strip's width";
}

// The rectangle {90, 0, 16, 16} reaches x = 106, past the strip's 96 columns, so locking it fails.
// The upload then returns a handle with id 0 and leaves InvalidParameter as the image's last
// status. A negative x fails in the same way, and the empty handle converts to false.
TEST_F(TextureUpload, RectangleOutsideTheImageMakesNoTexture) {
    GlTexture texture = UploadTexture(*strip, {90, 0, 16, 16}, MipmapsPreferred(registry.Settings()));
    EXPECT_EQ(texture.Id(), 0u);
    EXPECT_EQ(strip->LastStatus(), Status::InvalidParameter);
    EXPECT_FALSE(UploadTexture(*strip, {-1, 0, 16, 16}, true)) << "no texture for a rectangle it cannot lock";
    EXPECT_EQ(Bound(), 0);
}

// A 16 x 16 face with a full chain has levels of 16, 8, 4, 2 and 1, so level 4 is the 1 x 1 level.
TEST_F(TextureUpload, MipmapsFollowTheSettingOnEveryCall) {
    GlTexture withChain = UploadTexture(*strip, {16, 0, 16, 16}, MipmapsPreferred(registry.Settings()));  // setting missing: written as 1
    const std::string hive = registry.UserHiveText();
    EXPECT_NE(hive.find("\"EnableMipmaps\"=dword:00000001"), std::string::npos) << hive;
    EXPECT_EQ(TexParameter(withChain.Id(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParameter(withChain.Id(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(withChain.Id(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(withChain.Id(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexLevelParameter(withChain.Id(), 4, GL_TEXTURE_WIDTH), 1) << "the chain goes down to 1 x 1";

    // The setting is read again on each call, so switching it to 0 takes effect on the very next
    // upload: only level 0 is made and the minification filter is plain linear.
    registry.SetDwordSetting("EnableMipmaps", 0);  // changed while running
    GlTexture single = UploadTexture(*strip, {16, 0, 16, 16}, MipmapsPreferred(registry.Settings()));
    EXPECT_EQ(TexParameter(single.Id(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexLevelParameter(single.Id(), 1, GL_TEXTURE_WIDTH), 0) << "one level only";

    // Any value but 0 is on, even a text "1" read as 49.
    registry.SetSetting("EnableMipmaps", orv::reg::kString, {0x31, 0, 0, 0});
    // The string bytes {0x31, 0, 0, 0} are read as the dword 49. That value is nonzero, so mipmaps
    // are on.
    GlTexture again = UploadTexture(*strip, {16, 0, 16, 16}, MipmapsPreferred(registry.Settings()));
    EXPECT_EQ(TexParameter(again.Id(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Bound(), 0);
}

// A null pointer or a zero size gives no image at all. Three bytes of junk still give an image
// object, but with a non-Ok status. The fixture's PNG bytes decode to the 96-pixel-wide strip.
TEST_F(TextureUpload, LoadImageFromMemoryDecodesInPlace) {
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_EQ(LoadImageFromMemory(nullptr, 5), nullptr);
    EXPECT_EQ(LoadImageFromMemory(junk, 0), nullptr);
    auto bad = LoadImageFromMemory(junk, sizeof junk);
    ASSERT_NE(bad, nullptr);
    EXPECT_NE(bad->LastStatus(), Status::Ok);
    const auto bytes = orv::test::ReadBytes(Fixture("strip_faces.png"));
    auto good = LoadImageFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->LastStatus(), Status::Ok);
    EXPECT_EQ(good->Width(), 96u);
}

// Fills every GL object that the scene holds: the cube texture of the faces, the overlay texture
// and list, and the cube list. It then checks that ReleaseScene deletes each one and zeroes its
// id, and that a second call makes no GL error.
TEST_F(TextureUpload, ReleaseSceneDeletesEveryObjectOnce) {
    CMOrvalenDoc doc{registry.Settings(), orv::process::ReadMachineLimits()};
    Scene& scene = doc.GetScene();
    Rect rects[6];
    for (int i = 0; i < 6; ++i) rects[i] = {16 * i, 0, 16, 16};
    unsigned present = 0;
    scene.Faces().Adopt(16, 0x3f, UploadFaces(*strip, rects, true, &present));
    SceneOverlay overlay;
    overlay.texture = UploadTexture(*strip, {0, 0, 16, 16}, true);
    // glGenLists only reserves a name; compiling an empty list makes it a real list, so that
    // glIsList can show it being deleted.
    overlay.list = GlList(glGenLists(1));
    glNewList(overlay.list.Id(), GL_COMPILE);
    glEndList();
    overlay.placement.size = 30;
    scene.SetOverlay(std::move(overlay));
    scene.SetCube(GlList(glGenLists(1)));
    glNewList(scene.CubeList(), GL_COMPILE);
    glEndList();
    // The ids are copied before the release, because afterwards the scene reports 0 for each of
    // them.
    const GLuint cube = scene.CubeList(), overlayList = scene.Overlay().list.Id();
    const GLuint textures[] = {scene.Faces().CubeTexture(), scene.Overlay().texture.Id()};
    for (GLuint t : textures) ASSERT_TRUE(glIsTexture(t)) << t;

    doc.ReleaseScene();
    EXPECT_FALSE(glIsList(cube));
    EXPECT_FALSE(glIsList(overlayList));
    for (GLuint t : textures) EXPECT_FALSE(glIsTexture(t)) << t;
    EXPECT_EQ(doc.GetScene().CubeList(), 0u);
    EXPECT_EQ(doc.GetScene().Overlay().list.Id(), 0u);
    EXPECT_EQ(doc.GetScene().Overlay().texture.Id(), 0u);
    for (GLuint t : orv::test::FaceIds(doc)) EXPECT_EQ(t, 0u);
    EXPECT_TRUE(doc.GetScene().HasOverlay()) << "the flag and placement stay";
    EXPECT_EQ(doc.GetScene().Overlay().placement.size, 30);
    doc.ReleaseScene();  // nothing left: deletes nothing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// The chain gluBuild2DMipmaps makes of pixels (rows stride bytes apart).
std::vector<std::vector<uint8_t>> GluLevels(const uint8_t* pixels, int w, int h, size_t stride) {
    // The unpack row length is given in pixels, stride / 4, so gluBuild2DMipmaps reads a face that
    // lies inside wider rows. It is reset to 0 so that later uploads read tightly packed rows, and
    // the temporary texture is deleted once its levels have been read back.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / 4));
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    auto levels = orv::test::TextureLevels(texture);
    glDeleteTextures(1, &texture);
    return levels;
}

}  // namespace

// Our chain against gluBuild2DMipmaps on the same Mesa, byte for byte, for
// square and long faces down to one-pixel-wide levels, noise with alpha, read
// from inside wider rows.
TEST_F(TextureUpload, OwnMipChainsAreTheBytesOfGluBuild2DMipmaps) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {8, 1}, {1, 16}, {4, 64},
                                         {64, 4}, {32, 32}, {256, 8}, {128, 128}, {512, 256}};
    uint32_t state = 12345;
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Three spare pixels end each row; for w = 8 a row takes 44 bytes, and the last 12 of them
        // must be ignored by both chains.
        const size_t stride = size_t(w + 3) * 4;  // the face lies inside a wider image
        std::vector<uint8_t> pixels(stride * h);
        // Each byte comes from one step of a linear congruential generator: the cast keeps bits 23
        // to 30 of the new state, and alpha is filled with noise too.
        for (uint8_t& p : pixels) p = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
        const auto expected = GluLevels(pixels.data(), w, h, stride);

        MipChain chain;
        chain.Build(pixels.data(), w, h, stride, 2);
        // The chain holds only the reduced levels, while the GLU read-back also includes level 0.
        // So the chain's level i is compared with GLU's level i + 1.
        ASSERT_EQ(chain.Levels().size() + 1, expected.size());
        for (size_t i = 0; i < chain.Levels().size(); ++i) {
            const MipLevel& m = chain.Levels()[i];
            const std::vector<uint8_t> got(m.pixels, m.pixels + size_t(m.width) * m.height * 4);
            ASSERT_EQ(got, expected[i + 1]) << "level " << i + 1;
        }
    }
}

TEST_F(TextureUpload, UploadedFacesCarryTheSameChainsAsGluWould) {
    // A registry with no EnableMipmaps value counts as mipmaps on, so each face gets a full chain.
    TestRegistry registry;
    // The six 16 x 16 faces of the strip, each with its chain, read back
    // from its side of the cube map.
    Rect rects[6];
    for (int i = 0; i < 6; ++i) rects[i] = {16 * i, 0, 16, 16};
    unsigned present = 0;
    const GlTexture cube = UploadFaces(*strip, rects, MipmapsPreferred(registry.Settings()), &present);
    EXPECT_EQ(present, 0x3fu);
    GLint boundCube = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &boundCube);
    EXPECT_EQ(boundCube, 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        LockedBits bits;
        ASSERT_EQ(strip->LockBits(rects[i], &bits), Status::Ok);
        // Each side of the cube map is read back level by level and compared with the chain GLU
        // builds from that face's locked rectangle.
        EXPECT_EQ(orv::test::TextureLevels(cube.Id(), FaceTextures::CubeSide(i)),
                  GluLevels(bits.scan0, 16, 16, size_t(bits.stride)));
        strip->UnlockBits(bits);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.Id());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(Bound(), 0);

    // A face that does not lie inside the image is white, every level.
    rects[5] = {90, 0, 16, 16};
    const GlTexture more = UploadFaces(*strip, rects, true, &present);
    EXPECT_EQ(present, 0x1fu);
    const auto white = orv::test::TextureLevels(more.Id(), FaceTextures::CubeSide(5));
    EXPECT_EQ(white.size(), 5u) << "16, 8, 4, 2, 1";
    for (const auto& level : white) {
        EXPECT_TRUE(std::all_of(level.begin(), level.end(), [](uint8_t v) { return v == 255; }));
    }
    // None at all: no texture.
    for (Rect& r : rects) r = {90, 0, 16, 16};
    EXPECT_FALSE(UploadFaces(*strip, rects, true, &present));
    EXPECT_EQ(present, 0u);
}
