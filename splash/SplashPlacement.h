// Where the splash goes and how its pixels are written for a display, free of
// any window system so that both can be tested on their own.
#pragma once

#include <cstdint>
#include <vector>

namespace orv::splash {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

// The rectangle the splash is centred on: the primary monitor; where no
// monitor is marked primary, the first one listed; without a list, the whole
// screen. Monitors of no size are passed over.
ScreenRect SplashArea(const std::vector<ScreenRect>& monitors, int screenWidth, int screenHeight);

// The splash's top-left corner in that rectangle: centred, truncated toward
// zero, left of or above the rectangle when the image is larger.
void SplashPosition(const ScreenRect& area, int imageWidth, int imageHeight, int* x, int* y);

// The bit masks of a true-colour visual's channels.
struct PixelMasks {
    unsigned long red = 0, green = 0, blue = 0;
};

// One pixel of that visual: each 8-bit channel scaled to its mask's width
// (rounded) and shifted into place.
unsigned long PackPixel(const PixelMasks& masks, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace orv::splash
