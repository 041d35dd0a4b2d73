// How a frame maps the directions around the eye onto its flat rectangle,
// with no GL: the projections the view draws and their ranges of zoom.
//
// Each projection places a ray at the angle theta from the line of sight at
// the distance r from the frame's centre, in the frame's own units:
//   rectilinear           r = tan(theta)
//   stereographic         r = 2 tan(theta / 2)
//   equisolid fisheye     r = 2 sin(theta / 2)
//   equidistant fisheye   r = theta
//   Pannini (d = 1)       x = 2 sin(phi) / (1 + cos(phi)),
//                         y = 2 tan(lambda) / (1 + cos(phi))
//   equirectangular       x = phi, y = lambda: the whole sphere, in a frame
//                         twice as wide as high, for the renderer's
//                         pictures that other programs take
// (phi and lambda: longitude and latitude from the line of sight). The
// automatic projection is rectilinear up to a half-angle of 60 degrees, then
// the general perspective r = (1 + d) sin(theta) / (d + cos(theta)) with d
// rising from 0 at 60 degrees to 1 at 90 (stereographic), then stereographic.
//
// The half-angle of view means the same in every projection: the angle
// between the line of sight and the frame's top edge. The little planet is
// the stereographic projection looking straight down, held there.
#pragma once

#include <optional>
#include <string_view>

namespace orv::panorama {

enum class Projection {
    Automatic,
    Rectilinear,
    Stereographic,
    Pannini,
    EquisolidFisheye,
    EquidistantFisheye,
    LittlePlanet,
    Equirectangular,  // the renderer's only: never a view
};

// Every projection of the view, in the order its menu lists them.
constexpr Projection kProjections[] = {
    Projection::Rectilinear,        Projection::Stereographic,      Projection::Pannini,
    Projection::EquisolidFisheye,   Projection::EquidistantFisheye, Projection::Automatic,
    Projection::LittlePlanet,
};

// The half-angles of view a projection zooms between, in degrees.
struct HalfFovRange {
    double least;
    double widest;
};
HalfFovRange HalfFovRangeOf(Projection projection);

// Where the little planet looks and how wide it opens.
constexpr double kLittlePlanetPitchDown = 90.0;
constexpr double kLittlePlanetHalfFov = 120.0;

// The name of a projection on the command line and in the preference store
// (ffmpeg's v360 names where it has them: flat, sg, pannini, equisolid,
// fisheye, equirect; and auto, little-planet), and back. Any other text is
// no projection.
std::string_view ProjectionName(Projection projection);
std::optional<Projection> ProjectionNamed(std::string_view name);

// A projection at one half-angle of view: how a point of the frame, in
// frame units from its centre (x right, y up), becomes a direction in eye
// space (the eye looks down -z, y is up).
class FrameMapping {
public:
    FrameMapping(Projection projection, double halfFov);

    // Drawn as today's flat frustum: the rectilinear projection, or the
    // automatic one up to 60 degrees.
    bool Flat() const { return m_kind == Kind::Perspective && m_d == 0; }

    // The distance from the centre to the top edge, in frame units.
    double TopEdge() const { return m_topEdge; }

    // The unit direction through (x, y); false for a point that no
    // direction reaches (beyond a fisheye's disc), dir then unset.
    bool DirectionAt(double x, double y, double dir[3]) const;

    // What the GL shader needs to do the same: the kind (0 general
    // perspective with parameter d, 1 equisolid, 2 equidistant, 3 Pannini,
    // 4 equirectangular),
    // d, and the largest r a direction reaches (0: none).
    int ShaderKind() const { return static_cast<int>(m_kind); }
    double PerspectiveD() const { return m_d; }
    double DiscRadius() const;

private:
    enum class Kind { Perspective = 0, Equisolid = 1, Equidistant = 2, Pannini = 3, Equirect = 4 };
    double RadiusOf(double theta) const;

    Kind m_kind = Kind::Perspective;
    double m_d = 0;
    double m_topEdge = 1;
};

// The automatic projection's perspective parameter at a half-angle.
double AutomaticPerspectiveD(double halfFov);

}  // namespace orv::panorama
