/*
 * Names the projections, gives their zoom ranges, and turns a frame point into an eye direction.
 * FrameMapping reduces each projection to a kind and a perspective parameter d. It then fixes the
 * top edge from the half-angle clamped to that projection's range. DirectionAt inverts the forward
 * radius formula for the shared kinds, and handles Pannini and equirectangular from their own
 * coordinates.
 */
#include "panorama/geometry/Projection.h"

#include <algorithm>
#include <cmath>

namespace orv::panorama {

namespace {

constexpr double kDegree = M_PI / 180.0;
// The automatic projection leaves the rectilinear one here and reaches the
// stereographic one there.
constexpr double kAutomaticFlatUpTo = 60.0, kAutomaticStereographicFrom = 90.0;

struct Named {
    Projection projection;
    std::string_view name;
};
// Automatic comes first because ProjectionName falls back to the first entry.
constexpr Named kNames[] = {
    {Projection::Automatic, "auto"},
    {Projection::Rectilinear, "flat"},
    {Projection::Stereographic, "sg"},
    {Projection::Pannini, "pannini"},
    {Projection::EquisolidFisheye, "equisolid"},
    {Projection::EquidistantFisheye, "fisheye"},
    {Projection::LittlePlanet, "little-planet"},
    {Projection::Equirectangular, "equirect"},
};

}  // namespace

HalfFovRange HalfFovRangeOf(Projection projection) {
    switch (projection) {
        case Projection::Rectilinear: return {5, 60};
        case Projection::Stereographic: return {5, 150};
        case Projection::Pannini: return {5, 75};
        case Projection::EquisolidFisheye: return {5, 180};
        case Projection::EquidistantFisheye: return {5, 180};
        case Projection::LittlePlanet: return {110, 150};
        case Projection::Equirectangular: return {90, 90};
        case Projection::Automatic: break;
    }
    // Automatic zooms over the stereographic range, the form it reaches at its widest.
    return {5, 150};
}

std::string_view ProjectionName(Projection projection) {
    for (const Named& n : kNames) {
        if (n.projection == projection) return n.name;
    }
    return kNames[0].name;
}

std::optional<Projection> ProjectionNamed(std::string_view name) {
    for (const Named& n : kNames) {
        // Exact, case-sensitive comparison: "Flat" is no projection.
        if (n.name == name) return n.projection;
    }
    return std::nullopt;
}

double AutomaticPerspectiveD(double halfFov) {
    // Linear in the half-angle: 75 degrees gives (75 - 60) / 30 = 0.5, anything up to 60 gives 0
    // and anything from 90 gives 1.
    return std::clamp((halfFov - kAutomaticFlatUpTo) / (kAutomaticStereographicFrom - kAutomaticFlatUpTo), 0.0, 1.0);
}

FrameMapping::FrameMapping(Projection projection, double halfFov) {
    switch (projection) {
        // The other kinds keep d = 0 but change the kind, so Flat() stays false for them.
        case Projection::Rectilinear: m_d = 0; break;
        case Projection::Stereographic:
        case Projection::LittlePlanet: m_d = 1; break;
        case Projection::Automatic: m_d = AutomaticPerspectiveD(halfFov); break;
        case Projection::Pannini: m_kind = Kind::Pannini; break;
        case Projection::EquisolidFisheye: m_kind = Kind::Equisolid; break;
        case Projection::EquidistantFisheye: m_kind = Kind::Equidistant; break;
        case Projection::Equirectangular: m_kind = Kind::Equirect; break;
    }
    // A half-angle wider than the projection reaches is drawn at its widest
    // (a view gliding from a wider projection's zoom); one that is not a
    // positive number at the projection's least. Narrower ones than the
    // view zooms to are drawn as they are, for the renderer.
    const HalfFovRange range = HalfFovRangeOf(projection);
    // Rectilinear asked for 80 degrees is drawn at 60; NaN, 0 or a negative is drawn at 5.
    const double clamped = !(halfFov > 0) ? range.least : std::min(halfFov, range.widest);
    // At the centre column Pannini's y = 2 tan(lambda) / (1 + cos 0) = tan(lambda).
    // Equirectangular's top edge is the pole, pi / 2, at any angle.
    m_topEdge = m_kind == Kind::Pannini ? std::tan(clamped * kDegree)
                : m_kind == Kind::Equirect ? M_PI / 2
                                           : RadiusOf(clamped * kDegree);
}

double FrameMapping::RadiusOf(double theta) const {
    switch (m_kind) {
        // d = 0 gives tan(theta); d = 1 gives 2 sin / (1 + cos) = 2 tan(theta / 2), the
        // stereographic radius.
        case Kind::Perspective: return (1 + m_d) * std::sin(theta) / (m_d + std::cos(theta));
        case Kind::Equisolid: return 2 * std::sin(theta / 2);
        case Kind::Equidistant: return theta;
        case Kind::Pannini:
        case Kind::Equirect: break;
    }
    return std::tan(theta);
}

double FrameMapping::DiscRadius() const {
    switch (m_kind) {
        // The radius each fisheye reaches at theta = pi, straight behind: 2 sin(pi / 2) = 2, and
        // pi.
        case Kind::Equisolid: return 2;
        case Kind::Equidistant: return M_PI;
        default: return 0;
    }
}

bool FrameMapping::DirectionAt(double x, double y, double dir[3]) const {
    if (m_kind == Kind::Equirect) {
        if (std::fabs(x) > M_PI || std::fabs(y) > M_PI / 2) return false;
        dir[0] = std::cos(y) * std::sin(x);
        dir[1] = std::sin(y);
        dir[2] = -std::cos(y) * std::cos(x);
        return true;
    }
    if (m_kind == Kind::Pannini) {
        // Inverts x = 2 tan(phi / 2) to give phi, then y = 2 tan(lambda) / (1 + cos phi) to give
        // lambda.
        const double phi = 2 * std::atan(x / 2);
        const double lambda = std::atan(y * (1 + std::cos(phi)) / 2);
        dir[0] = std::cos(lambda) * std::sin(phi);
        dir[1] = std::sin(lambda);
        dir[2] = -std::cos(lambda) * std::cos(phi);
        return true;
    }
    const double r = std::hypot(x, y);
    double theta = 0;
    switch (m_kind) {
        case Kind::Perspective: {
            // r (d + cos theta) = (1 + d) sin theta, solved for the theta
            // below the projection's horizon acos(-d).
            const double a = 1 + m_d;
            // Written as R sin(theta - alpha) = r d, with R = hypot(a, r) and alpha = atan2(r, a).
            // For d = 0 this is atan(r), the rectilinear inverse.
            theta = std::atan2(r, a) + std::asin(r * m_d / std::hypot(a, r));
            break;
        }
        case Kind::Equisolid:
            // Beyond the disc: false, with dir left unwritten.
            if (r > 2) return false;
            theta = 2 * std::asin(r / 2);
            break;
        case Kind::Equidistant:
            if (r > M_PI) return false;
            theta = r;
            break;
        case Kind::Pannini:
        case Kind::Equirect: break;
    }
    const double s = std::sin(theta);
    // The frame's centre, r = 0, looks straight ahead along (0, 0, -1).
    dir[0] = r > 0 ? s * x / r : 0;
    dir[1] = r > 0 ? s * y / r : 0;
    dir[2] = -std::cos(theta);
    return true;
}

}  // namespace orv::panorama
