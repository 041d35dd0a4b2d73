/*
 * Paints the seek bar with QPainter into a premultiplied image, uploads it to a texture only when
 * what it shows changes, and draws it as one textured quad in view pixels. Draw pushes the
 * projection and modelview matrices and the enable, colour, texture, transform and current
 * attributes, and pops them at the end, so the caller's GL state comes back. m_painted holds the
 * key of what the texture shows; Release clears both, so the next Draw paints again.
 */
#include "view/SeekBarDrawing.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orv::view {

namespace {

QImage Paint(const SeekBar& bar, double position, double length, double scale) {
    const SeekBarBox box = bar.Bar();
    const SeekBarBox track = bar.Track();
    QImage image(box.width, box.height, QImage::Format_RGBA8888_Premultiplied);
    // Translucent black over the frame; premultiplied, as the blend in Draw expects.
    image.fill(QColor(0, 0, 0, 150));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = box.height / 2.0;
    const double thickness = 4 * scale;
    // A length of zero or less shows nothing played rather than dividing by it.
    const double played = length > 0 ? std::clamp(position / length, 0.0, 1.0) : 0;
    const QRectF whole(track.left, middle - thickness / 2, track.width, thickness);
    painter.fillRect(whole, QColor(255, 255, 255, 90));
    painter.fillRect(QRectF(whole.left(), whole.top(), whole.width() * played, thickness), QColor(255, 255, 255));
    const double knob = 6 * scale;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The knob's centre sits at the end of the played part, 6 points in radius.
    painter.drawEllipse(QPointF(whole.left() + whole.width() * played, middle), knob, knob);
    QFont font = painter.font();
    // Never under 8 pixels: at scale 0.5, 13 x 0.5 rounds to 7, raised to 8.
    font.setPixelSize(std::max(8, int(std::lround(13 * scale))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts 10 points past the track's end and takes what is left of the bar's width.
    const int textLeft = track.left + track.width + int(std::lround(10 * scale));
    painter.drawText(QRect(textLeft, 0, std::max(1, box.width - textLeft), box.height),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(SeekBarText(position, length)));
    return image;
}

}  // namespace

void SeekBarDrawing::Draw(const SeekBar& bar, double position, double length, double scale) {
    const SeekBarBox box = bar.Bar();
    // Before Place the bar has no area and nothing is drawn.
    if (box.width <= 0 || box.height <= 0) return;
    // The knob moves by whole pixels and the text by whole seconds: the
    // image is painted again only when either has changed.
    const double played = length > 0 ? std::clamp(position / length, 0.0, 1.0) : 0;
    // For example "1:05 / 3:00 426 1000x36": the text, the knob's pixel on the track and the bar's
    // size; while none of these change, the texture is reused.
    const std::string key = SeekBarText(position, length) + " " +
                            std::to_string(std::lround(played * bar.Track().width)) + " " +
                            std::to_string(box.width) + "x" + std::to_string(box.height);
    if (!m_texture || key != m_painted) {
        const QImage image = Paint(bar, position, length, scale);
        if (!m_texture) m_texture = orv::scene::NewBoundTexture();
        glBindTexture(GL_TEXTURE_2D, m_texture.Id());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // RGBA8888 rows are width x 4 bytes, so alignment 4 and a row length of 0 match the
        // image's rows, whatever the caller left set.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Qt's RGBA8888 stores bytes in R, G, B, A order, as GL_RGBA with unsigned bytes reads
        // them; the image's top row goes in first, at t = 0.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.constBits());
        m_painted = key;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Everything disabled or set below is undone by the matching pop.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Pixels, the top row at 0, as the bar is placed.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    // An enabled cube map takes precedence over 2D texturing in fixed-function GL, so it is turned
    // off.
    glDisable(GL_TEXTURE_CUBE_MAP);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture.Id());
    // Replace mode leaves the image's colours untinted by the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the image's colours are premultiplied
    glColor4f(1, 1, 1, 1);
    const auto l = GLfloat(box.left), t = GLfloat(box.top);
    const auto r = GLfloat(box.left + box.width), b = GLfloat(box.top + box.height);
    glBegin(GL_QUADS);
    // t = 0 is the image's top row and y = t is the top edge under the y-down projection, so the
    // bar draws upright.
    glTexCoord2f(0, 0);
    glVertex2f(l, t);
    glTexCoord2f(1, 0);
    glVertex2f(r, t);
    glTexCoord2f(1, 1);
    glVertex2f(r, b);
    glTexCoord2f(0, 1);
    glVertex2f(l, b);
    glEnd();
    // Modelview pops first, then projection, the reverse of the pushes; the attribute pop then
    // restores the matrix mode.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

}  // namespace orv::view
