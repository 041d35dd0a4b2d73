#include "SoftwareFrame.h"

#include <algorithm>
#include <cmath>

#include "panorama/geometry/SceneGeometry.h"

namespace orv::view {

using namespace orv::panorama;

namespace {

// A cube quad as a plane: the axis it is constant on and the mapping from a
// point on it to the face's texture coordinates (the corners' s and t
// carried along two of its edges).
struct FacePlane {
    int axis = 0;
    double origin[3] = {};
    // The edges from corner 0 to corners 1 and 3, divided by their squared
    // lengths: a dot product with one gives the fraction along that edge.
    double alongA[3] = {}, alongB[3] = {};
    double s0 = 0, t0 = 0, dsA = 0, dtA = 0, dsB = 0, dtB = 0;
    int face = 0;

    void TexCoords(const double p[3], double* s, double* t) const {
        double a = 0, b = 0;
        for (int i = 0; i < 3; ++i) {
            a += (p[i] - origin[i]) * alongA[i];
            b += (p[i] - origin[i]) * alongB[i];
        }
        *s = s0 + a * dsA + b * dsB;
        *t = t0 + a * dtA + b * dtB;
    }
};

// The quads by the axis and side (0: -1, 1: +1) they lie on.
struct CubePlanes {
    FacePlane planes[3][2];

    CubePlanes() {
        for (const CubeQuad& quad : kCubeQuads) {
            const SceneCorner* c = quad.corners;
            const double p0[3] = {c[0].x, c[0].y, c[0].z};
            const double p1[3] = {c[1].x, c[1].y, c[1].z};
            const double p3[3] = {c[3].x, c[3].y, c[3].z};
            int axis = 0;
            for (int i = 0; i < 3; ++i) {
                if (p0[i] == p1[i] && p0[i] == p3[i]) axis = i;
            }
            FacePlane& f = planes[axis][p0[axis] > 0 ? 1 : 0];
            f.axis = axis;
            f.face = quad.face;
            double lenA = 0, lenB = 0;
            for (int i = 0; i < 3; ++i) {
                f.origin[i] = p0[i];
                f.alongA[i] = p1[i] - p0[i];
                f.alongB[i] = p3[i] - p0[i];
                lenA += f.alongA[i] * f.alongA[i];
                lenB += f.alongB[i] * f.alongB[i];
            }
            for (int i = 0; i < 3; ++i) {
                f.alongA[i] /= lenA;
                f.alongB[i] /= lenB;
            }
            f.s0 = c[0].s;
            f.t0 = c[0].t;
            f.dsA = c[1].s - c[0].s;
            f.dtA = c[1].t - c[0].t;
            f.dsB = c[3].s - c[0].s;
            f.dtB = c[3].t - c[0].t;
        }
    }
};

const CubePlanes& Planes() {
    static const CubePlanes planes;
    return planes;
}

// What lies beyond a projection's disc: the window's background, black.
constexpr uint8_t kBackground = 0;

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// The world-space rays of a frame's pixels. A ray is linear in the pixel
// position: the ray through the top-left corner plus whole steps right and
// down, so the ray of a pixel centre is three additions away from its
// neighbour's.
struct PixelRays {
    double origin[3], right[3], down[3];

    PixelRays(const FrameCamera& camera, int width, int height) {
        const Frustum f = FrameFrustum(camera, width, height);
        const EyeToWorld toWorld(camera);
        // The eye-space direction through the point x, y of the client area
        // (pixels, y down).
        const auto rayAt = [&](double x, double y, double world[3]) {
            const double eye[3] = {f.left + (f.right - f.left) * (x / width), f.top - (f.top - f.bottom) * (y / height),
                                   -f.nearPlane};
            toWorld(eye, world);
        };
        double atRight[3], atDown[3];
        rayAt(0, 0, origin);
        rayAt(1, 0, atRight);
        rayAt(0, 1, atDown);
        for (int i = 0; i < 3; ++i) {
            right[i] = atRight[i] - origin[i];
            down[i] = atDown[i] - origin[i];
        }
    }

    // Calls visit(x, y, ray) for every pixel centre, row by row.
    template <typename Visit>
    void ForEach(int width, int height, Visit&& visit) const {
        for (int y = 0; y < height; ++y) {
            double world[3];
            for (int i = 0; i < 3; ++i) world[i] = origin[i] + right[i] * 0.5 + down[i] * (y + 0.5);
            for (int x = 0; x < width; ++x) {
                if (x > 0) {
                    for (int i = 0; i < 3; ++i) world[i] += right[i];
                }
                visit(x, y, world);
            }
        }
    }
};

// The quad a ray meets: the one on the axis where the ray is longest.
const FacePlane& PlaneHit(const double world[3]) {
    int axis = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(world[i]) > std::fabs(world[axis])) axis = i;
    }
    return Planes().planes[axis][world[axis] > 0 ? 1 : 0];
}

// Where a ray meets a quad's plane, in the face's texture coordinates.
void CoordsOn(const FacePlane& plane, const double ray[3], double* s, double* t) {
    const double scale = plane.origin[plane.axis] / ray[plane.axis];
    const double p[3] = {ray[0] * scale, ray[1] * scale, ray[2] * scale};
    plane.TexCoords(p, s, t);
}

}  // namespace

SoftwareFrame::SoftwareFrame(orv::image::Image& strip, orv::image::Image* overlay,
                             const OverlayDescription& placement, bool mipmaps)
    : m_placement(placement) {
    orv::image::Rect rects[6];
    StripFaceRects(strip.Height(), rects);
    for (int i = 0; i < 6; ++i) MakeTexture(strip, rects[i], mipmaps, &m_faces[i]);
    if (overlay) {
        MakeTexture(*overlay,
                    {0, 0, static_cast<int32_t>(overlay->Width()), static_cast<int32_t>(overlay->Height())},
                    mipmaps, &m_overlay);
    }
}

SoftwareFrame::~SoftwareFrame() {
    for (Texture* t : {&m_faces[0], &m_faces[1], &m_faces[2], &m_faces[3], &m_faces[4], &m_faces[5], &m_overlay}) {
        if (t->image) t->image->UnlockBits(t->locked);
    }
}

void SoftwareFrame::MakeTexture(orv::image::Image& image, const orv::image::Rect& rect, bool mipmaps,
                                Texture* texture) {
    // A rectangle that cannot be locked gives no texture, as in the GL scene.
    if (image.LockBits(rect, &texture->locked) != orv::image::Status::Ok) return;
    texture->image = &image;
    const orv::image::LockedBits& bits = texture->locked;
    texture->levels.push_back({bits.width, bits.height, size_t(bits.stride), bits.scan0});
    texture->mipmaps = mipmaps && (bits.width > 1 || bits.height > 1);
}

const std::vector<SoftwareFrame::Level>& SoftwareFrame::Texture::Chain() const {
    if (!chainBuilt) {
        chainBuilt = true;
        const Level& base = levels[0];
        chain.Build(base.pixels, base.width, base.height, base.stride);
        chainLevels = levels;
        for (const MipLevel& m : chain.Levels()) chainLevels.push_back({m.width, m.height, size_t{m.width} * 4, m.pixels});
    }
    return chainLevels;
}

void SoftwareFrame::Texture::Sample(double s, double t, double lambda, double rgba[4]) const {
    // GL_LINEAR within one level: the four texels around the point, their
    // indices clamped to the edge.
    auto bilinear = [&](const Level& level, double out[4]) {
        const double u = s * level.width - 0.5, v = t * level.height - 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        const double a = u - fu, b = v - fv;
        const auto clampIndex = [](double i, uint32_t n) {
            return static_cast<size_t>(std::clamp(i, 0.0, double(n - 1)));
        };
        const size_t x0 = clampIndex(fu, level.width), x1 = clampIndex(fu + 1, level.width);
        const size_t y0 = clampIndex(fv, level.height), y1 = clampIndex(fv + 1, level.height);
        const uint8_t* r0 = level.pixels + y0 * level.stride;
        const uint8_t* r1 = level.pixels + y1 * level.stride;
        // BGRA to RGBA.
        static constexpr int kChannel[4] = {2, 1, 0, 3};
        for (int c = 0; c < 4; ++c) {
            const int k = kChannel[c];
            const double top = r0[x0 * 4 + k] * (1 - a) + r0[x1 * 4 + k] * a;
            const double bottom = r1[x0 * 4 + k] * (1 - a) + r1[x1 * 4 + k] * a;
            out[c] = top * (1 - b) + bottom * b;
        }
    };
    // Magnified, or no chain: level 0 (the GL frame's LINEAR filters).
    if (!(lambda > 0) || !mipmaps) {
        bilinear(levels[0], rgba);
        return;
    }
    // Minified with a chain: LINEAR_MIPMAP_LINEAR.
    const std::vector<Level>& chainLevels = Chain();
    const size_t last = chainLevels.size() - 1;
    if (lambda >= double(last)) {
        bilinear(chainLevels[last], rgba);
        return;
    }
    const auto d = static_cast<size_t>(lambda);
    const double f = lambda - double(d);
    double upper[4], lower[4];
    bilinear(chainLevels[d], upper);
    bilinear(chainLevels[d + 1], lower);
    for (int c = 0; c < 4; ++c) rgba[c] = upper[c] * (1 - f) + lower[c] * f;
}

void SoftwareFrame::Draw(const FrameCamera& camera, int width, int height, uint8_t* rgb) const {
    if (width <= 0 || height <= 0) return;
    DrawCube(camera, width, height, rgb);
    if (m_overlay.Present()) DrawOverlay(width, height, rgb);
}

void SoftwareFrame::ShadePixel(const double world[3], const double atRight[3], const double atDown[3],
                               uint8_t* out) const {
    const FacePlane& plane = PlaneHit(world);
    const Texture& texture = m_faces[plane.face];
    if (!texture.Present()) {  // no texture: the quad's own white
        out[0] = out[1] = out[2] = 255;
        return;
    }
    double s, t;
    CoordsOn(plane, world, &s, &t);
    // The level of detail from the neighbours one pixel right and one pixel
    // down, as GL takes it from a pixel's neighbours: log2 of the longer
    // step in texels, which only matters above 1 texel.
    double lambda = 0;
    if (texture.mipmaps) {
        double sx, tx, sy, ty;
        CoordsOn(plane, atRight, &sx, &tx);
        CoordsOn(plane, atDown, &sy, &ty);
        const double w = texture.levels[0].width, h = texture.levels[0].height;
        const double dsx = (sx - s) * w, dtx = (tx - t) * h, dsy = (sy - s) * w, dty = (ty - t) * h;
        const double rho2 = std::max(dsx * dsx + dtx * dtx, dsy * dsy + dty * dty);
        if (rho2 > 1) lambda = 0.5 * std::log2(rho2);
    }
    double rgba[4];
    texture.Sample(s, t, lambda, rgba);
    out[0] = ToByte(rgba[0]);
    out[1] = ToByte(rgba[1]);
    out[2] = ToByte(rgba[2]);
}

void SoftwareFrame::DrawCube(const FrameCamera& camera, int width, int height, uint8_t* rgb) const {
    const FrameMapping mapping = MappingOf(camera);
    if (mapping.Flat()) {
        // A flat frame's rays are linear in the pixel position.
        const PixelRays rays(camera, width, height);
        const double* right = rays.right;
        const double* down = rays.down;
        rays.ForEach(width, height, [&](int x, int y, const double world[3]) {
            const double atRight[3] = {world[0] + right[0], world[1] + right[1], world[2] + right[2]};
            const double atDown[3] = {world[0] + down[0], world[1] + down[1], world[2] + down[2]};
            ShadePixel(world, atRight, atDown, rgb + (size_t(y) * width + size_t(x)) * 3);
        });
        return;
    }
    // Any other projection: each pixel centre's ray by the mapping, and its
    // neighbours' for the level of detail. Beyond a fisheye's disc lies the
    // window's background.
    const EyeToWorld toWorld(camera);
    const auto rayAt = [&](double px, double py, double world[3]) {
        double fx, fy, eye[3];
        FramePointOf(px, py, width, height, mapping.TopEdge(), &fx, &fy);
        if (!mapping.DirectionAt(fx, fy, eye)) return false;
        toWorld(eye, world);
        return true;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* out = rgb + (size_t(y) * width + size_t(x)) * 3;
            double world[3], atRight[3], atDown[3];
            if (!rayAt(x + 0.5, y + 0.5, world)) {
                out[0] = out[1] = out[2] = kBackground;
                continue;
            }
            if (!rayAt(x + 1.5, y + 0.5, atRight)) std::copy(world, world + 3, atRight);
            if (!rayAt(x + 0.5, y + 1.5, atDown)) std::copy(world, world + 3, atDown);
            ShadePixel(world, atRight, atDown, out);
        }
    }
}

double SoftwareFrame::LowestRowSeen(const FrameCamera& camera, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    double lowest = 0;
    PixelRays(camera, width, height).ForEach(width, height, [&](int, int, const double world[3]) {
        double s, t;
        CoordsOn(PlaneHit(world), world, &s, &t);
        lowest = std::max(lowest, t);
    });
    return std::min(lowest, 1.0);
}

void SoftwareFrame::DrawOverlay(int width, int height, uint8_t* rgb) const {
    const Level& image = m_overlay.levels[0];
    const OverlayPlacement p = PlaceOverlay(m_placement, image.width, image.height, width, height);
    if (!(p.width > 0) || !(p.height > 0)) return;
    const double alpha = OverlayAlpha(m_placement.opacity);
    // The rasteriser keeps positions to 1/256 of a pixel; a pixel belongs to
    // the quad when its centre lies inside, on the left or the top edge but
    // not on the right or the bottom one.
    const auto snap = [](double v) { return std::round(v * 256.0) / 256.0; };
    const double left = snap(p.centerX - p.width / 2), right = snap(p.centerX + p.width / 2);
    const double top = snap(p.centerY - p.height / 2), bottom = snap(p.centerY + p.height / 2);
    const int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(right - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(bottom - 0.5)));
    const double lambda = std::log2(std::max(image.width / p.width, image.height / p.height));
    for (int y = y0; y < y1; ++y) {
        const double t = (y + 0.5 - (p.centerY - p.height / 2)) / p.height;
        uint8_t* out = rgb + (size_t(y) * width + size_t(x0)) * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
            const double s = (x + 0.5 - (p.centerX - p.width / 2)) / p.width;
            double rgba[4];
            m_overlay.Sample(s, t, lambda, rgba);
            const double a = rgba[3] / 255.0 * alpha;
            for (int c = 0; c < 3; ++c) out[c] = ToByte(rgba[c] * a + out[c] * (1 - a));
        }
    }
}

}  // namespace orv::view
