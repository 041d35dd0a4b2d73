// The projections' mapping from the frame back to directions, against each
// projection's own formula written out here; the half-angle's meaning in
// every projection; the automatic projection's continuity; the fisheyes'
// discs; the names; and the cube-map sides the faces go to, against the
// cube-map rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "panorama/geometry/Projection.h"
#include "panorama/geometry/SceneGeometry.h"

using namespace orv::panorama;

namespace {

constexpr double kDegree = M_PI / 180;

// The angle of a unit direction from the line of sight (-z), and its angle
// about the line of sight from the right (+x) towards up (+y).
double OffAxis(const double dir[3]) { return std::acos(std::clamp(-dir[2], -1.0, 1.0)); }
double About(const double dir[3]) { return std::atan2(dir[1], dir[0]); }

TEST(Projection, RadialProjectionsPlaceEachAngleByTheirFormula) {
    struct Case {
        Projection projection;
        double halfFov;  // chosen so that the projection is the pure one
        double (*radius)(double theta);
        double widest;   // the largest theta tried
    } cases[] = {
        {Projection::Rectilinear, 30, [](double t) { return std::tan(t); }, 80 * kDegree},
        {Projection::Automatic, 45, [](double t) { return std::tan(t); }, 80 * kDegree},
        {Projection::Stereographic, 100, [](double t) { return 2 * std::tan(t / 2); }, 170 * kDegree},
        {Projection::Automatic, 120, [](double t) { return 2 * std::tan(t / 2); }, 170 * kDegree},
        {Projection::LittlePlanet, 120, [](double t) { return 2 * std::tan(t / 2); }, 170 * kDegree},
        {Projection::EquisolidFisheye, 90, [](double t) { return 2 * std::sin(t / 2); }, 180 * kDegree},
        {Projection::EquidistantFisheye, 90, [](double t) { return t; }, 180 * kDegree},
    };
    for (const Case& c : cases) {
        const FrameMapping mapping(c.projection, c.halfFov);
        for (double theta = 0.01; theta <= c.widest; theta += 0.1) {
            for (double about : {0.0, 1.0, -2.5}) {
                SCOPED_TRACE(std::string(ProjectionName(c.projection)) + " theta " + std::to_string(theta));
                const double r = c.radius(theta);
                double dir[3];
                ASSERT_TRUE(mapping.DirectionAt(r * std::cos(about), r * std::sin(about), dir));
                EXPECT_NEAR(std::hypot(dir[0], dir[1], dir[2]), 1, 1e-12);
                EXPECT_NEAR(OffAxis(dir), theta, 1e-9);
                EXPECT_NEAR(About(dir), about, 1e-9);
            }
        }
    }
}

TEST(Projection, PanniniKeepsVerticalsStraight) {
    const FrameMapping mapping(Projection::Pannini, 60);
    for (double phi = -2.5; phi <= 2.5; phi += 0.5) {
        for (double lambda = -1.2; lambda <= 1.2; lambda += 0.3) {
            const double x = 2 * std::sin(phi) / (1 + std::cos(phi));
            const double y = 2 * std::tan(lambda) / (1 + std::cos(phi));
            double dir[3];
            ASSERT_TRUE(mapping.DirectionAt(x, y, dir));
            EXPECT_NEAR(std::atan2(dir[0], -dir[2]), phi, 1e-9) << "longitude";
            EXPECT_NEAR(std::asin(dir[1]), lambda, 1e-9) << "latitude";
        }
    }
}

TEST(Projection, TheHalfAngleIsTheAngleToTheTopEdgeInEveryProjection) {
    for (Projection projection : kProjections) {
        const HalfFovRange range = HalfFovRangeOf(projection);
        for (double halfFov = range.least; halfFov <= range.widest; halfFov += 5) {
            SCOPED_TRACE(std::string(ProjectionName(projection)) + " " + std::to_string(halfFov));
            const FrameMapping mapping(projection, halfFov);
            double dir[3];
            ASSERT_TRUE(mapping.DirectionAt(0, mapping.TopEdge(), dir));
            EXPECT_NEAR(OffAxis(dir), halfFov * kDegree, 1e-9);
            EXPECT_GT(dir[1], -1e-12) << "straight above the centre";
            EXPECT_NEAR(dir[0], 0, 1e-12);
        }
    }
}

TEST(Projection, RangesOfZoom) {
    struct Case {
        Projection projection;
        double least, widest;
    } cases[] = {
        {Projection::Rectilinear, 5, 60},       {Projection::Stereographic, 5, 150},
        {Projection::Pannini, 5, 75},           {Projection::EquisolidFisheye, 5, 180},
        {Projection::EquidistantFisheye, 5, 180}, {Projection::Automatic, 5, 150},
        {Projection::LittlePlanet, 110, 150},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HalfFovRangeOf(c.projection).least, c.least) << ProjectionName(c.projection);
        EXPECT_EQ(HalfFovRangeOf(c.projection).widest, c.widest) << ProjectionName(c.projection);
    }
    // Beyond its widest a projection draws at its widest (rectilinear at 90
    // would have no top edge; at 120 it would draw upside down); what is not
    // a positive number at its least.
    EXPECT_EQ(FrameMapping(Projection::Rectilinear, 120).TopEdge(), FrameMapping(Projection::Rectilinear, 60).TopEdge());
    EXPECT_EQ(FrameMapping(Projection::Rectilinear, -3).TopEdge(), FrameMapping(Projection::Rectilinear, 5).TopEdge());
    EXPECT_EQ(FrameMapping(Projection::Rectilinear, NAN).TopEdge(), FrameMapping(Projection::Rectilinear, 5).TopEdge());
    EXPECT_LT(FrameMapping(Projection::Rectilinear, 2).TopEdge(), FrameMapping(Projection::Rectilinear, 5).TopEdge())
        << "narrower than the view zooms, for the renderer";
}

// The automatic projection is the flat one up to 60 degrees and glides into
// the stereographic one by 90: a frame's corner moves by no more than a
// small step of the zoom would move it, at either join and in between.
TEST(Projection, TheAutomaticProjectionHasNoJump) {
    EXPECT_TRUE(FrameMapping(Projection::Automatic, 60).Flat());
    EXPECT_FALSE(FrameMapping(Projection::Automatic, 60.001).Flat());
    EXPECT_EQ(AutomaticPerspectiveD(75), 0.5);
    EXPECT_EQ(AutomaticPerspectiveD(150), 1);
    const auto cornerAngle = [](double halfFov) {
        const FrameMapping mapping(Projection::Automatic, halfFov);
        double dir[3];
        mapping.DirectionAt(mapping.TopEdge() * 16 / 9, mapping.TopEdge(), dir);
        return OffAxis(dir);
    };
    const double step = 0.001;
    double largest = 0;
    for (double h = 50; h <= 100; h += step) largest = std::max(largest, std::fabs(cornerAngle(h + step) - cornerAngle(h)));
    EXPECT_LT(largest, 0.01 * kDegree) << "the corner's largest move in a step of 0.001 degrees";
}

TEST(Projection, FisheyesEndAtTheirDiscs) {
    const FrameMapping equisolid(Projection::EquisolidFisheye, 180), equidistant(Projection::EquidistantFisheye, 180);
    EXPECT_EQ(equisolid.TopEdge(), 2);
    EXPECT_NEAR(equidistant.TopEdge(), M_PI, 1e-12);
    double dir[3];
    EXPECT_TRUE(equisolid.DirectionAt(0, 1.999, dir));
    EXPECT_FALSE(equisolid.DirectionAt(1.5, 1.5, dir)) << "a corner beyond the disc";
    EXPECT_TRUE(equidistant.DirectionAt(3.1, 0, dir));
    EXPECT_FALSE(equidistant.DirectionAt(3, 1, dir));
    EXPECT_NEAR(equidistant.DiscRadius(), M_PI, 1e-12);
    EXPECT_EQ(FrameMapping(Projection::Stereographic, 150).DiscRadius(), 0) << "every point has its direction";
}

TEST(Projection, NamesAsTheCommandLineAndTheStoreWriteThem) {
    for (Projection projection : kProjections) {
        EXPECT_EQ(ProjectionNamed(ProjectionName(projection)), projection) << ProjectionName(projection);
    }
    EXPECT_EQ(ProjectionName(Projection::Stereographic), "sg");
    EXPECT_EQ(ProjectionName(Projection::EquidistantFisheye), "fisheye");
    for (const char* unknown : {"", "Flat", "stereographic", "auto ", "little planet"}) {
        EXPECT_FALSE(ProjectionNamed(unknown)) << unknown;
    }
}

// The cube-map rules: the side and the s, t a lookup vector reaches.
void CubeMapRules(const double r[3], int* side, double* s, double* t) {
    const double ax = std::fabs(r[0]), ay = std::fabs(r[1]), az = std::fabs(r[2]);
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        *side = r[0] > 0 ? 0 : 1;
        sc = r[0] > 0 ? -r[2] : r[2];
        tc = -r[1];
        ma = ax;
    } else if (ay >= az) {
        *side = r[1] > 0 ? 2 : 3;
        sc = r[0];
        tc = r[1] > 0 ? r[2] : -r[2];
        ma = ay;
    } else {
        *side = r[2] > 0 ? 4 : 5;
        sc = r[2] > 0 ? r[0] : -r[0];
        tc = -r[1];
        ma = az;
    }
    *s = (sc / ma + 1) / 2;
    *t = (tc / ma + 1) / 2;
}

// Every point of every face quad, looked up as (z, y, x), lands on its
// face's side at its own s and t: the faces go up unflipped.
TEST(CubeMapSides, EachFaceIsItsSideUnflipped) {
    for (const CubeQuad& quad : kCubeQuads) {
        const SceneCorner* c = quad.corners;
        for (double a : {0.1, 0.5, 0.9}) {
            for (double b : {0.2, 0.5, 0.7}) {
                // A point inside the quad, from corner 0 along two edges.
                const auto along = [&](float SceneCorner::*m) {
                    return c[0].*m + a * (c[1].*m - c[0].*m) + b * (c[3].*m - c[0].*m);
                };
                const double lookup[3] = {along(&SceneCorner::z), along(&SceneCorner::y), along(&SceneCorner::x)};
                int side;
                double s, t;
                CubeMapRules(lookup, &side, &s, &t);
                EXPECT_EQ(side, kCubeMapSide[quad.face]) << "face " << quad.face;
                EXPECT_NEAR(s, along(&SceneCorner::s), 1e-6) << "face " << quad.face;
                EXPECT_NEAR(t, along(&SceneCorner::t), 1e-6) << "face " << quad.face;
            }
        }
    }
}

}  // namespace
