// Where the splash goes on one or more monitors, and its pixels written for
// visuals of other depths than 24 bits.
#include <gtest/gtest.h>

#include "splash/SplashPlacement.h"

using namespace orv::splash;

// The 400 x 300 image is centred on the primary monitor, else the first monitor of nonzero size,
// else the whole screen. For the whole screen, (3840 - 400) / 2 = 1720 and (1200 - 300) / 2 = 450.
// A 1920 x 1080 primary at x 1920 gives 1920 + 760 and 390. A 401-pixel width gives (401 - 400) /
// 2 = 0.
TEST(SplashPlacement, CentredOnThePrimaryMonitor) {
    struct Case {
        const char* label;
        std::vector<ScreenRect> monitors;
        int x, y;  // the corner of a 400 x 300 image on a 3840 x 1200 screen
    };
    const Case cases[] = {
        {"no monitor list: the whole screen", {}, 1720, 450},
        {"two side by side, the right one primary",
         {{0, 0, 1920, 1200, false}, {1920, 0, 1920, 1080, true}}, 1920 + 760, 390},
        {"two side by side, none primary: the first", {{1920, 0, 1920, 1200}, {0, 0, 1920, 1200}}, 1920 + 760, 450},
        {"a monitor of no size is passed over", {{0, 0, 0, 0, true}, {100, 50, 800, 600}}, 100 + 200, 50 + 150},
        {"smaller than the image", {{0, 0, 300, 200, true}}, -50, -50},
        {"odd sizes truncate toward zero", {{10, 10, 401, 301, true}}, 10, 10},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        SplashPosition(SplashArea(c.monitors, 3840, 1200), 400, 300, &x, &y);
        EXPECT_EQ(x, c.x) << c.label;
        EXPECT_EQ(y, c.y) << c.label;
    }
}

// Each 8-bit channel is scaled to its mask's width, rounded, and shifted into the mask's place. In
// 565, red 255 fills 0xf800; with the 10-bit masks, 255 becomes 0x3ff in each field.
TEST(SplashPlacement, PixelsFollowTheVisualsMasks) {
    const PixelMasks rgb888{0xff0000, 0x00ff00, 0x0000ff};
    const PixelMasks rgb565{0xf800, 0x07e0, 0x001f};
    const PixelMasks bgr888{0x0000ff, 0x00ff00, 0xff0000};
    const PixelMasks rgb101010{0x3ff00000, 0x000ffc00, 0x000003ff};
    EXPECT_EQ(PackPixel(rgb888, 0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(PackPixel(bgr888, 0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(PackPixel(rgb565, 255, 255, 255), 0xffffu);
    EXPECT_EQ(PackPixel(rgb565, 255, 0, 0), 0xf800u);
    EXPECT_EQ(PackPixel(rgb565, 0, 128, 0), 32u << 5) << "128 of 255 is 32 of 63, rounded";
    EXPECT_EQ(PackPixel(rgb565, 0, 0, 8), 1u) << "8 of 255 is 0.98 of 31, rounded up";
    EXPECT_EQ(PackPixel(rgb101010, 255, 0, 255), 0x3ff003ffu);
}
