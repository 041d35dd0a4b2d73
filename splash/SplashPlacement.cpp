/*
 * Chooses the monitor the splash is centred on, puts the image's corner at that monitor's centre,
 * and packs 8-bit RGB into one pixel of a true-colour visual from its channel masks.
 */
#include "SplashPlacement.h"

#include <bit>

namespace orv::splash {

ScreenRect SplashArea(const std::vector<ScreenRect>& monitors, int screenWidth, int screenHeight) {
    const ScreenRect* first = nullptr;
    for (const ScreenRect& m : monitors) {
        if (m.width <= 0 || m.height <= 0) continue;
        if (m.primary) return m;
        if (!first) first = &m;
    }
    if (first) return *first;
    return {0, 0, screenWidth, screenHeight, true};
}

void SplashPosition(const ScreenRect& area, int imageWidth, int imageHeight, int* x, int* y) {
    *x = area.x + (area.width - imageWidth) / 2;
    *y = area.y + (area.height - imageHeight) / 2;
}

namespace {

// A zero mask adds no bits. For 0xF800, shift is 11 and max is 31, so 255 gives 31 and 128 gives
// (128*31+127)/255 = 16, which is 0x8000 once shifted.
unsigned long Scale(unsigned long mask, uint8_t value) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;  // all ones, as wide as the channel
    return ((value * max + 127) / 255) << shift;
}

}  // namespace

unsigned long PackPixel(const PixelMasks& masks, uint8_t red, uint8_t green, uint8_t blue) {
    return Scale(masks.red, red) | Scale(masks.green, green) | Scale(masks.blue, blue);
}

}  // namespace orv::splash
