// The fixture of the GL tests that load a document and look at its frames: a
// document on the test's own registry, in the test's GL context, drawn into
// W x H frames that are read back. A test that fails saves the last frame it
// drew, to look at.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

namespace orv::test {

// The whole faces' textures of the document's scene (0 where a face has
// none, or is tiled).
inline std::array<GLuint, 6> FaceIds(const orv::document::CMOrvalenDoc& doc) {
    std::array<GLuint, 6> ids{};
    for (int f = 0; f < 6; ++f) ids[size_t(f)] = doc.GetScene().Faces().WholeTexture(f);
    return ids;
}

// Whether texture is one of the scene's whole faces' textures.
inline bool HasFace(const orv::document::CMOrvalenDoc& doc, GLuint texture) {
    const std::array<GLuint, 6> ids = FaceIds(doc);
    return std::find(ids.begin(), ids.end(), texture) != ids.end();
}

template <int W, int H>
class DocumentFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext(W, H));
        doc.SetUserMessages(&messages);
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

    TestRegistry registry;
    RecordingMessages messages;
    orv::document::CMOrvalenDoc doc{registry.Settings(), orv::process::ReadMachineLimits()};
    std::vector<uint8_t> lastFrame;
};

}  // namespace orv::test
