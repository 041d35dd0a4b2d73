// What a decoded panorama's overlay must be: its size and its placement.
#pragma once

#include <gtest/gtest.h>

#include "panorama/decode/PanoramaDecode.h"

namespace orv::test {

// Compares the placement field by field rather than as a whole, so a failing test reports which of
// the five fields differs.
inline void ExpectOverlay(const orv::panorama::DecodedPanorama& panorama, unsigned width, unsigned height,
                          const orv::panorama::OverlayDescription& placement) {
    // ASSERT_TRUE returns from this void helper when there is no overlay, so the size checks never
    // dereference an empty one; the calling test goes on running.
    ASSERT_TRUE(panorama.overlay) << "an overlay";
    EXPECT_EQ(panorama.overlay->Width(), width);
    EXPECT_EQ(panorama.overlay->Height(), height);
    EXPECT_EQ(panorama.placement.posX, placement.posX);
    EXPECT_EQ(panorama.placement.posY, placement.posY);
    EXPECT_EQ(panorama.placement.size, placement.size);
    EXPECT_EQ(panorama.placement.anchor, placement.anchor);
    EXPECT_EQ(panorama.placement.opacity, placement.opacity);
}

}  // namespace orv::test
