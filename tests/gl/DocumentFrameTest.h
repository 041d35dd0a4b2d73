// The fixture of the GL tests that load a document and look at its frames: a
// document on the test's own registry, in the test's GL context, drawn into
// W x H frames that are read back. A test that fails saves the last frame it
// drew, to look at.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestClocks.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

namespace orv::test {

// The face textures of the document's scene: its cube map of whole faces,
// or every 2D texture; {0} when it has none.
inline std::vector<GLuint> FaceIds(const orv::document::CMOrvalenDoc& doc) {
    const orv::scene::FaceTextures& faces = doc.GetScene().Faces();
    if (faces.CubeTexture()) return {faces.CubeTexture()};
    std::vector<GLuint> ids;
    for (int f = 0; f < 6; ++f) {
        for (const orv::scene::GlTexture& t : faces.Tiles(f)) ids.push_back(t.Id());
    }
    if (ids.empty()) ids.push_back(0);
    return ids;
}

// Whether texture is one of the scene's face textures.
inline bool HasFace(const orv::document::CMOrvalenDoc& doc, GLuint texture) {
    const std::vector<GLuint> ids = FaceIds(doc);
    return std::find(ids.begin(), ids.end(), texture) != ids.end();
}

// Every level of a texture (or of one side of a cube map: target is the
// side, texture the cube map), BGRA, as glGetTexImage reads them back.
inline std::vector<std::vector<uint8_t>> TextureLevels(GLuint texture, GLenum target = GL_TEXTURE_2D) {
    const GLenum binding = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    std::vector<std::vector<uint8_t>> levels;
    glBindTexture(binding, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0) break;
        levels.emplace_back(size_t(w) * h * 4);
        glGetTexImage(target, level, GL_BGRA_EXT, GL_UNSIGNED_BYTE, levels.back().data());
        if (w == 1 && h == 1) break;
    }
    glBindTexture(binding, 0);
    return levels;
}

// One level of whole face f of the document's scene, BGRA (empty when the
// scene has no such level).
inline std::vector<uint8_t> FaceLevel(const orv::document::CMOrvalenDoc& doc, int face, int level) {
    const orv::scene::FaceTextures& faces = doc.GetScene().Faces();
    const auto levels = TextureLevels(faces.CubeTexture(), orv::scene::FaceTextures::CubeSide(face));
    return size_t(level) < levels.size() ? levels[size_t(level)] : std::vector<uint8_t>{};
}

template <int W, int H>
class DocumentFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext(W, H));
        doc.SetUserMessages(&messages);
        doc.SetClock(clock);
    }
    void TearDown() override {
        if (HasFailure() && !lastFrame.empty()) {
            std::printf("the last frame drawn: %s\n", SaveGlFrame(lastFrame, W, H).c_str());
        }
        doc.ReleaseScene();
    }

    // The frame of the camera, RGBA rows bottom-up, as GL reads them back.
    std::vector<uint8_t> Draw(const orv::view::FrameCamera& camera) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        orv::view::DrawFrame(doc.GetScene(), camera, W, H);
        glFinish();
        std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        lastFrame = pixels;
        return pixels;
    }

    // A millisecond each time it is read: a load's slice of so many
    // milliseconds is as many steps of it on every machine.
    TickingClock clock{0.001};
    TestRegistry registry;
    RecordingMessages messages;
    orv::document::CMOrvalenDoc doc{registry.Settings(), orv::process::ReadMachineLimits()};
    std::vector<uint8_t> lastFrame;
};

}  // namespace orv::test
