// The seek bar drawn over the frame on screen (never into a saved or copied
// view): a dark band along the bottom, the track with the part played and a
// knob, and the time. Painted by Qt into an image whenever what it shows
// changes, and drawn from that image as one textured quad. Its calls need
// the view's context current.
#pragma once

#include <string>

#include "scene/GlObjects.h"
#include "view/SeekBar.h"

namespace orv::view {

class SeekBarDrawing {
public:
    // Draws bar showing position of a video of length seconds, over what
    // the view holds (its size is the viewport's); scale: pixels per point.
    void Draw(const SeekBar& bar, double position, double length, double scale);
    // The texture, before the context goes.
    void Release() {
        m_texture.Reset();
        m_painted.clear();
    }

private:
    orv::scene::GlTexture m_texture;
    std::string m_painted;  // what the texture shows, as a key
    int m_width = 0, m_height = 0;
};

}  // namespace orv::view
