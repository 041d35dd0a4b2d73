// The packer as a user runs it, its files read back by the viewer's own
// loaders: faces and overlays that survive the round trip, cube faces from
// an equirectangular picture that show the directions they stand for, the
// headless renderer showing such a picture the right way round, overlays
// changed and removed without touching the pictures, and bad input refused
// with one line and no file left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include <jpeglib.h>

#include "cli/PngWriter.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/geometry/SceneGeometry.h"
#include "platform/image/Image.h"
#include "platform/image/JpegRestartRuns.h"
#include "support/JpegEncoding.h"
#include "support/OverlayExpectations.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

using namespace orv::cli;

using namespace orv::panorama;

namespace {

using orv::image::Image;
using orv::image::LockedBits;

// exitCode stays -1 when the tool did not exit normally, for instance when a signal ended it.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

// Each argument is single-quoted for the shell, and both streams go to files in dir. The files are
// read and then deleted, so a listing of dir looks the same after the run as before it.
ToolRun RunTool(const char* tool, const std::vector<std::string>& args, const orv::test::TempDir& dir) {
    std::string command = std::string("'") + tool + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + dir.Path().string() + "/stdout.txt' 2>'" + dir.Path().string() + "/stderr.txt'";
    ToolRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS is meaningful only when WIFEXITED holds.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = orv::test::ReadFile(dir / "stdout.txt");
    run.err = orv::test::ReadFile(dir / "stderr.txt");
    // Deleting these keeps them out of the FilesIn comparison in
    // BadInputIsRefusedWithOneLineAndNoFile.
    std::filesystem::remove(dir / "stdout.txt");
    std::filesystem::remove(dir / "stderr.txt");
    return run;
}

// ORV_PACK is the path of the packer's executable, given as a macro.
ToolRun Pack(const std::vector<std::string>& args, const orv::test::TempDir& dir) { return RunTool(ORV_PACK, args, dir); }

// Paths of the sample panoramas under the source tree, which OverlaysChange and BadInput read as
// inputs.
std::string Sample(const std::string& name) { return std::string(ORV_SOURCE_DIR) + "/sample/" + name; }

// An RGB picture made by a function of its pixel position, written as PNG.
void WritePicture(const std::string& path, int w, int h, const std::function<void(int, int, uint8_t*)>& colour) {
    // Row-major, three bytes per pixel. The size is computed in size_t, so a large w*h*3 does not
    // overflow int.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) colour(x, y, &rgb[(size_t(y) * w + x) * 3]);
    }
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on.
    ASSERT_TRUE(WriteRgbPng(path, rgb.data(), w, h)) << "cannot write the picture";
}

// A face's pixel as RGB.
struct Rgb {
    int r, g, b;
};
// The locked bytes are in B, G, R order, so indices 2, 1, 0 give red, green and blue.
Rgb PixelOf(Image& image, int x, int y) {
    LockedBits bits;
    EXPECT_EQ(image.LockBits({x, y, 1, 1}, &bits), orv::image::Status::Ok);
    return {bits.scan0[2], bits.scan0[1], bits.scan0[0]};
}

// EXPECT rather than ASSERT, so callers still get the result and test its Strip themselves.
DecodedPanorama Load(const std::string& path) {
    DecodedPanorama p = DecodePanorama(path);
    EXPECT_EQ(p.outcome.status, orv::ResultStatus::Ok) << path << ": " << p.outcome.reason;
    return p;
}

// Every pixel of the two images' first w x h pixels, compared.
int LargestDifference(Image& a, Image& b) {
    LockedBits pa, pb;
    // Only the overlapping area is compared, at four bytes per pixel. Each row is addressed
    // through its own stride.
    const int32_t w = int32_t(std::min(a.Width(), b.Width())), h = int32_t(std::min(a.Height(), b.Height()));
    // 999 is larger than any channel difference, so a failed lock breaks every tolerance the
    // callers check.
    if (a.LockBits({0, 0, w, h}, &pa) != orv::image::Status::Ok || b.LockBits({0, 0, w, h}, &pb) != orv::image::Status::Ok)
        return 999;
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 4; ++x) {
            largest = std::max(largest, std::abs(int(pa.scan0[y * pa.stride + x]) - int(pb.scan0[y * pb.stride + x])));
        }
    }
    return largest;
}


// The six faces of the round trip: each its own smooth pattern, which a
// JPEG keeps within a few levels.
void FacePattern(int face, int x, int y, uint8_t* rgb) {
    // At kSide 48 no channel wraps: the largest red is 20+5*30+47 = 217, and the largest blue is
    // 60+94*2 = 248. The 256- and 512-pixel faces in later tests wrap modulo 256.
    rgb[0] = uint8_t(20 + face * 30 + x);
    rgb[1] = uint8_t(30 + y * 3);
    rgb[2] = uint8_t(60 + (x + y) * 2);
}

TEST(Pack, SixFacesComeBackAsTheyWentIn) {
    orv::test::TempDir dir;
    constexpr int kSide = 48;
    std::vector<std::string> faces;
    for (int f = 0; f < 6; ++f) {
        faces.push_back(dir / ("face" + std::to_string(f) + ".png"));
        WritePicture(faces.back(), kSide, kSide, [f](int x, int y, uint8_t* c) { FacePattern(f, x, y, c); });
    }
    WritePicture(dir / "logo.png", 20, 10, [](int x, int y, uint8_t* c) { c[0] = uint8_t(x * 12), c[1] = 200, c[2] = uint8_t(y * 20); });
    struct Case {
        std::string output;
        bool png;
        int tolerance;  // largest difference of a channel (JPEG: colour is kept at half
                        // resolution, and faces meet inside its blocks)
    } cases[] = {
        {"faces.orvp", true, 0}, {"faces.orvp2", true, 0}, {"faces-jpeg.orvp", false, 30}, {"faces-jpeg.orvp2", false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = faces;
        // The placement string has five fields and the overlay is 20x10. ExpectOverlay below
        // checks both against the decoded file.
        args.insert(args.end(), {"--overlay", dir / "logo.png", "--placement", "10;20;30;4;80", "-o", dir / c.output});
        if (c.png) args.push_back("--png");
        const ToolRun run = Pack(args, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Standard error is redirected to a file here, so the packer has to stay silent on it.
        EXPECT_EQ(run.err, "") << "quiet when standard error is no terminal";
        DecodedPanorama p = Load(dir / c.output);
        ASSERT_TRUE(p.Strip());
        // The strip holds the six faces side by side, so it is six sides wide and one side high.
        ASSERT_EQ(p.Strip()->Width(), 6u * kSide);
        ASSERT_EQ(p.Strip()->Height(), unsigned(kSide));
        double sum = 0;
        int largest = 0;
        for (int f = 0; f < 6; ++f) {
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    uint8_t want[3];
                    FacePattern(f, x, y, want);
                    const Rgb got = PixelOf(*p.Strip(), f * kSide + x, y);
                    for (int d : {got.r - want[0], got.g - want[1], got.b - want[2]}) {
                        sum += std::abs(d);
                        largest = std::max(largest, std::abs(d));
                    }
                }
            }
        }
        EXPECT_LE(largest, c.tolerance);
        // The mean runs over 6*48*48*3 channel values. PNG must be exact, and JPEG may average at
        // most 2 levels.
        EXPECT_LE(sum / (6.0 * kSide * kSide * 3), c.png ? 0.0 : 2.0) << "mean difference";
        orv::test::ExpectOverlay(p, 20, 10, {10, 20, 30, 4, 80});
    }
}

// A strip large enough for the PNG's deflate stream to be made in several
// bands on several threads: pngcheck (an independent reader) finds one valid
// stream, and the viewer reads back every pixel and the overlay.
TEST(Pack, PngStripsOfManyBandsAreOneValidStream) {
    orv::test::TempDir dir;
    constexpr int kSide = 512;
    std::vector<std::string> faces;
    // A fixed seed keeps the noise the same on every run. The lambda captures state by reference,
    // so the sequence carries on from face to face and each face gets different noise.
    uint32_t state = 5;
    auto noise = [&](int f, int x, int y, uint8_t* c) {
        state = state * 1103515245u + 12345u;
        FacePattern(f, x, y, c);
        // The top four bits of the generator, 0 to 15, are added to green. The wrap of uint8_t is
        // intended.
        c[1] = uint8_t(c[1] + (state >> 28));
    };
    for (int f = 0; f < 6; ++f) {
        faces.push_back(dir / ("face" + std::to_string(f) + ".png"));
        WritePicture(faces.back(), kSide, kSide, [&](int x, int y, uint8_t* c) { noise(f, x, y, c); });
    }
    WritePicture(dir / "logo.png", 20, 10, [](int x, int, uint8_t* c) { c[0] = uint8_t(x * 12), c[1] = 200, c[2] = 9; });
    std::vector<std::string> args = faces;
    args.insert(args.end(), {"--png", "--overlay", dir / "logo.png", "-o", dir / "strip.orvp"});
    ASSERT_EQ(Pack(args, dir).exitCode, 0);
    // An external PNG checker reads the strip on its own, apart from the viewer's decoder.
    const ToolRun check = RunTool("pngcheck", {dir / "strip.orvp"}, dir);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // rfind with position 0 is a prefix test: the checker's report must begin with "OK: ".
    EXPECT_EQ(check.out.rfind("OK: ", 0), 0u) << check.out;
    DecodedPanorama p = Load(dir / "strip.orvp");
    ASSERT_TRUE(p.Strip());
    for (int f = 0; f < 6; ++f) {
        auto face = Image::FromFile(faces[size_t(f)]);
        LockedBits a, b;
        ASSERT_EQ(face->LockBits({0, 0, kSide, kSide}, &a), orv::image::Status::Ok);
        ASSERT_EQ(p.Strip()->LockBits({f * kSide, 0, kSide, kSide}, &b), orv::image::Status::Ok);
        bool same = true;
        // Rows are compared one at a time, kSide*4 bytes each, because the two locks may have
        // different strides.
        for (int y = 0; y < kSide; ++y) same &= std::memcmp(a.scan0 + y * a.stride, b.scan0 + y * b.stride, kSide * 4) == 0;
        EXPECT_TRUE(same) << "face " << f;
    }
    // No --placement was given, so the packer must have written the placement these values expect.
    orv::test::ExpectOverlay(p, 20, 10, {2, 2, 10, 4, 80});
}

// JPEG strips carry a restart marker after every row of blocks, so that the
// viewer can decode their parts on several cores: the pixels are those of
// the same strip written without them, the file at most 2% larger.
TEST(Pack, JpegStripsCarryRestartMarkersAtEveryRow) {
    orv::test::TempDir dir;
    constexpr int kSide = 256;
    std::vector<std::string> faces;
    for (int f = 0; f < 6; ++f) {
        faces.push_back(dir / ("face" + std::to_string(f) + ".png"));
        WritePicture(faces.back(), kSide, kSide, [f](int x, int y, uint8_t* c) { FacePattern(f, x, y, c); });
    }
    std::vector<std::string> args = faces;
    args.insert(args.end(), {"-o", dir / "strip.orvp"});
    ASSERT_EQ(Pack(args, dir).exitCode, 0);
    const std::string packed = orv::test::ReadFile(dir / "strip.orvp");
    const auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
    // Cut at the middle: only a file with markers at every row can be.
    EXPECT_EQ(orv::image::SplitJpegAtRestarts(bytes, packed.size(), {0.5}, 16).size(), 2u);
    // The same pixels written by libjpeg without markers, as the packer does
    // but for them: quality 92, the library's defaults.
    auto strip = Image::FromMemory(bytes, packed.size());
    ASSERT_EQ(strip->LastStatus(), orv::image::Status::Ok);
    // The whole strip as B, G, R, A bytes, with face f starting at column f*kSide, as the packer
    // lays it out.
    std::vector<uint8_t> source(size_t(6 * kSide) * kSide * 4);
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint8_t rgb[3];
                FacePattern(f, x, y, rgb);
                uint8_t* p = &source[(size_t(y) * 6 * kSide + size_t(f) * kSide + x) * 4];
                p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 255;
            }
        }
    }
    // Same quality and size as the packer's output, so any difference in the pixels could only
    // come from the restart markers.
    const std::vector<uint8_t> plain = orv::test::EncodeBgraJpeg(source, 6 * kSide, kSide, 92);
    auto unmarked = Image::FromMemory(plain.data(), plain.size());
    EXPECT_EQ(LargestDifference(*strip, *unmarked), 0) << "the same pixels";
    EXPECT_LE(double(packed.size()), double(plain.size()) * 1.02) << "at most 2% larger";
}

// The colour of a direction: each channel follows one axis.
void DirectionColour(const double d[3], uint8_t* rgb) {
    // Each unit component in [-1, 1] maps to 127.5+127*c, rounded. So -1 gives 1, 0 gives 128 and
    // +1 gives 255.
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) rgb[i] = uint8_t(std::lround(127.5 + 127 * d[i] / n));
}

// The direction of an equirectangular picture's pixel: its centre column
// looks at -z (the opening view), its right half towards +x, its top row up.
void EquirectDirection(double x, double y, int w, int h, double d[3]) {
    // Longitude runs from -pi to pi across the width, and latitude from pi/2 at the top to -pi/2
    // at the bottom. The half-pixel offset samples pixel centres. Where x+0.5 equals w/2 and y+0.5
    // equals h/2, d is (0, 0, -1).
    const double longitude = ((x + 0.5) / w - 0.5) * 2 * M_PI, latitude = (0.5 - (y + 0.5) / h) * M_PI;
    d[0] = std::cos(latitude) * std::sin(longitude);
    d[1] = std::sin(latitude);
    d[2] = -std::cos(latitude) * std::cos(longitude);
}

// The direction through face texture point (s, t), from the viewer's cube.
void FaceDirection(int face, double s, double t, double d[3]) {
    // Faces are looked up in the viewer's own cube geometry, so the test follows the face order
    // and orientation the viewer uses. When no quad has the face, d is left unset.
    for (const CubeQuad& q : kCubeQuads) {
        if (q.face != face) continue;
        // Corners 0..3 of each quad span the square; bilinear in s and t.
        double corner[2][2][3] = {};
        for (const SceneCorner& c : q.corners) {
            // Each corner's s and t are expected to be exactly 0 or 1, since they index the 2x2
            // table directly.
            double* p = corner[int(c.t)][int(c.s)];
            p[0] = c.x, p[1] = c.y, p[2] = c.z;
        }
        for (int i = 0; i < 3; ++i) {
            d[i] = (1 - t) * ((1 - s) * corner[0][0][i] + s * corner[0][1][i]) +
                   t * ((1 - s) * corner[1][0][i] + s * corner[1][1][i]);
        }
    }
}

// Which face a direction meets, and where: the inverse of FaceDirection.
void FaceOf(const double d[3], int* face, double* s, double* t) {
    // The chosen face is the one whose centre direction has the largest cosine with d.
    int best = 0;
    double bestDot = -1;
    for (int f = 0; f < 6; ++f) {
        double centre[3];
        FaceDirection(f, 0.5, 0.5, centre);
        const double dot = (d[0] * centre[0] + d[1] * centre[1] + d[2] * centre[2]) /
                           std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dot > bestDot) bestDot = dot, best = f;
    }
    *face = best;
    // On the face's plane, the point hit, then s and t by the face's edges.
    double o[3], a[3], b[3], c[3];
    FaceDirection(best, 0.5, 0.5, c);
    FaceDirection(best, 0, 0, o);
    FaceDirection(best, 1, 0, a);
    FaceDirection(best, 0, 1, b);
    // This scale moves d onto the face's plane, the plane through centre c at right angles to c.
    // The product d*scale then has a dot product of |c|^2 with c. The denominator is positive for
    // the face picked above.
    const double scale = (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / (d[0] * c[0] + d[1] * c[1] + d[2] * c[2]);
    double along[2] = {0, 0}, length[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        const double p = d[i] * scale - o[i];
        // s and t come from projecting onto the two edges leaving corner (0,0). This inverts
        // FaceDirection because a cube face's edges meet at right angles.
        along[0] += p * (a[i] - o[i]), length[0] += (a[i] - o[i]) * (a[i] - o[i]);
        along[1] += p * (b[i] - o[i]), length[1] += (b[i] - o[i]) * (b[i] - o[i]);
    }
    *s = along[0] / length[0];
    *t = along[1] / length[1];
}

TEST(Pack, EquirectangularFacesShowTheDirectionsTheyStandFor) {
    orv::test::TempDir dir;
    constexpr int kW = 512, kH = 256;
    WritePicture(dir / "sphere.png", kW, kH, [](int x, int y, uint8_t* c) {
        double d[3];
        EquirectDirection(x, y, kW, kH, d);
        DirectionColour(d, c);
    });
    const ToolRun run = Pack({dir / "sphere.png", "--png", "-o", dir / "sphere.orvp"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DecodedPanorama p = Load(dir / "sphere.orvp");
    ASSERT_TRUE(p.Strip());
    // 512 / pi is 163: the next power of two.
    const int face = int(p.Strip()->Height());
    ASSERT_EQ(face, 256);
    ASSERT_EQ(p.Strip()->Width(), 6u * face);
    int largest = 0, seam = 0;
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < face; ++y) {
            for (int x = 0; x < face; ++x) {
                double d[3];
                FaceDirection(f, (x + 0.5) / face, (y + 0.5) / face, d);
                uint8_t want[3];
                DirectionColour(d, want);
                const Rgb got = PixelOf(*p.Strip(), f * face + x, y);
                largest = std::max({largest, std::abs(got.r - want[0]), std::abs(got.g - want[1]),
                                    std::abs(got.b - want[2])});
                // Only the left column and the top row are checked against the neighbouring face.
                if (x != 0 && y != 0) continue;
                // Across the left or top edge: the neighbouring face's pixel
                // half a pixel beyond it.
                double beyond[3];
                FaceDirection(f, x == 0 ? -0.5 / face : (x + 0.5) / face, y == 0 ? -0.5 / face : (y + 0.5) / face,
                              beyond);
                int g;
                double s, t;
                FaceOf(beyond, &g, &s, &t);
                // Clamping keeps s or t that land on or just past 1 inside the neighbouring face.
                const int gx = std::clamp(int(s * face), 0, face - 1), gy = std::clamp(int(t * face), 0, face - 1);
                const Rgb other = PixelOf(*p.Strip(), g * face + gx, gy);
                seam = std::max({seam, std::abs(got.r - other.r), std::abs(got.g - other.g), std::abs(got.b - other.b)});
            }
        }
    }
    // A few levels are allowed for resampling the equirectangular picture. The seam allows one
    // more level, since it compares two resampled pixels.
    EXPECT_LE(largest, 3) << "a face pixel against the colour of its direction";
    EXPECT_LE(seam, 4) << "edge pixels against their neighbours on the next face";
}

TEST(Pack, TheRendererShowsAPackedPhotographTheRightWayRound) {
    orv::test::TempDir dir;
    constexpr int kW = 1024, kH = 512;
    // Grey, with a red spot ahead, an orange one 20 degrees to the right
    // and a cyan one 20 degrees up.
    struct Spot {
        double longitude, latitude;
        uint8_t rgb[3];
    } spots[] = {{0, 0, {220, 30, 30}}, {20, 0, {250, 160, 20}}, {0, 20, {30, 210, 220}}};
    WritePicture(dir / "photo.png", kW, kH, [&](int x, int y, uint8_t* c) {
        double d[3];
        EquirectDirection(x, y, kW, kH, d);
        c[0] = c[1] = c[2] = 110;
        for (const Spot& s : spots) {
            double e[3];
            // The angles become pixel coordinates that EquirectDirection maps back to exactly that
            // direction: (x+0.5)/kW-0.5 is longitude/360. Every pixel within 4 degrees of it takes
            // the spot's colour.
            EquirectDirection((s.longitude / 360 + 0.5) * kW - 0.5, (0.5 - s.latitude / 180) * kH - 0.5, kW, kH, e);
            if (d[0] * e[0] + d[1] * e[1] + d[2] * e[2] > std::cos(4 * M_PI / 180)) std::copy_n(s.rgb, 3, c);
        }
    });
    // JPEG output this time (no --png), as a photograph would be packed.
    ASSERT_EQ(Pack({dir / "photo.png", "-o", dir / "photo.orvp"}, dir).exitCode, 0);
    const ToolRun render = RunTool(ORV_RENDER, {"--size", "200x150", dir / "photo.orvp", "-o", dir / "view.png"}, dir);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    auto view = Image::FromFile(dir / "view.png");
    ASSERT_EQ(view->LastStatus(), orv::image::Status::Ok);
    // The opening view's half height is 30 degrees over 75 pixels.
    const double perTan = 75 / std::tan(M_PI / 6);
    const int offset = int(std::lround(std::tan(20 * M_PI / 180) * perTan));
    const struct {
        int x, y;
        const Spot& spot;
        const char* where;
    } checks[] = {{100, 75, spots[0], "ahead, in the middle"},
                  {100 + offset, 75, spots[1], "20 degrees right, right of the middle"},
                  {100, 75 - offset, spots[2], "20 degrees up, above the middle"}};
    for (const auto& c : checks) {
        const Rgb got = PixelOf(*view, c.x, c.y);
        // A tolerance of 25 absorbs JPEG loss and filtering at the spot's edge. A mirrored or
        // flipped view would show grey or another spot's colour instead.
        EXPECT_NEAR(got.r, c.spot.rgb[0], 25) << c.where;
        EXPECT_NEAR(got.g, c.spot.rgb[1], 25) << c.where;
        EXPECT_NEAR(got.b, c.spot.rgb[2], 25) << c.where;
    }
    // On failure the rendered view is copied out of the temporary folder, which would otherwise be
    // lost.
    if (::testing::Test::HasFailure()) {
        const auto kept = orv::test::TestOutputFolder() / "Pack.TheRendererShowsAPackedPhotographTheRightWayRound.png";
        std::filesystem::copy_file(dir / "view.png", kept, std::filesystem::copy_options::overwrite_existing);
        std::printf("the rendered view: %s\n", kept.c_str());
    }
}

TEST(Pack, OverlaysChangeAndGoWithoutTouchingThePictures) {
    orv::test::TempDir dir;
    WritePicture(dir / "new-logo.png", 16, 16, [](int x, int y, uint8_t* c) { c[0] = uint8_t(x * 16), c[1] = uint8_t(y * 16), c[2] = 9; });
    // overlayWidth 0 and posX -1 mean the output must match the input's overlay width and
    // position.
    struct Case {
        std::string input, output;
        std::vector<std::string> options;
        bool overlay;
        unsigned overlayWidth;
        double posX;
    } cases[] = {
        {"sample-jpeg.orvp", "placed.orvp", {"--placement", "5;6;7;1;50"}, true, 0, 5},
        {"sample-jpeg.orvp", "none.orvp", {"--no-overlay"}, false, 0, 0},
        // A new image keeps the placement the file had.
        {"sample-jpeg.orvp", "new.orvp", {"--overlay", dir / "new-logo.png"}, true, 16, -1},
        {"sample.orvp", "placed-png.orvp", {"--png", "--placement", "5;6;7;1;50"}, true, 0, 5},
        {"sample.orvp", "none-png.orvp", {"--png", "--no-overlay"}, false, 0, 0},
        {"sample.orvp2", "new.orvp2", {"--overlay", dir / "new-logo.png", "--placement", "5;6;7;1;50"}, true, 16, 5},
        {"sample.orvp2", "none.orvp2", {"--no-overlay"}, false, 0, 0},
        {"sample.orvp2", "kept.orvp", {}, true, 0, -1},
    };
    // Each case converts a sample panorama and must leave its decoded pixels unchanged while the
    // overlay is kept, replaced or removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " to " + c.output);
        std::vector<std::string> args = {Sample(c.input), "-o", dir / c.output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = Pack(args, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        DecodedPanorama before = Load(Sample(c.input));
        DecodedPanorama after = Load(dir / c.output);
        ASSERT_TRUE(before.Strip() && after.Strip());
        ASSERT_EQ(after.Strip()->Width(), before.Strip()->Width());
        ASSERT_EQ(after.Strip()->Height(), before.Strip()->Height());
        // The pixels must be identical after decoding, even when the options change how the file
        // is written.
        EXPECT_EQ(LargestDifference(*after.Strip(), *before.Strip()), 0) << "the pictures' pixels";
        ASSERT_EQ(bool(after.overlay), c.overlay);
        if (!c.overlay) continue;
        EXPECT_EQ(after.overlay->Width(), c.overlayWidth ? c.overlayWidth : before.overlay->Width());
        // The placement.posX in "new.orvp" must equal the input's, because a new image alone keeps
        // the placement the file had.
        EXPECT_EQ(after.placement.posX, c.posX >= 0 ? c.posX : before.placement.posX);
    }
}

// Only the names of dir's top-level entries, so the check sees a file left anywhere in dir.
std::set<std::string> FilesIn(const orv::test::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    return names;
}

TEST(Pack, BadInputIsRefusedWithOneLineAndNoFile) {
    orv::test::TempDir dir;
    const auto grey = [](int, int, uint8_t* c) { c[0] = c[1] = c[2] = 128; };
    WritePicture(dir / "wide.png", 300, 200, grey);
    WritePicture(dir / "equi.png", 64, 32, grey);
    WritePicture(dir / "tall.png", 16, 20, grey);
    WritePicture(dir / "big.png", 20, 20, grey);
    std::vector<std::string> faces;
    for (int f = 0; f < 6; ++f) {
        faces.push_back(dir / ("f" + std::to_string(f) + ".png"));
        WritePicture(faces.back(), 16, 16, grey);
    }
    {
        // A text file given a .png name, which the packer must refuse as no image.
        std::FILE* text = std::fopen((dir / "notes.png").c_str(), "w");
        std::fputs("kein Bild", text);
        std::fclose(text);
    }
    const std::string out = dir / "out.orvp";
    // A valid six-face argument list with face i swapped for another picture.
    auto withFace = [&](int i, const std::string& replacement) {
        std::vector<std::string> args = faces;
        args[size_t(i)] = replacement;
        args.insert(args.end(), {"-o", out});
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        // The exit code is 1 when a file cannot be read or written, and 2 when the command line is
        // wrong.
        std::string message;  // a part of the one line on standard error
    } cases[] = {
        {{dir / "wide.png", "-o", out}, 1, dir / "wide.png" + ": not an equirectangular picture: it is 300x200 pixels, not twice as wide as high"},
        {withFace(2, dir / "tall.png"), 1, dir / "tall.png" + ": a face must be square"},
        {withFace(4, dir / "big.png"), 1, dir / "big.png" + ": the faces must be of one size"},
        {{dir / "missing.png", "-o", out}, 1, dir / "missing.png" + ": not an image"},
        {{dir / "notes.png", "-o", out}, 1, dir / "notes.png" + ": not an image"},
        {{dir / "equi.png", "--overlay", dir / "notes.png", "-o", out}, 1, dir / "notes.png" + ": not an image"},
        {{dir / "equi.png", "-o", dir / "no-such-folder/out.orvp"}, 1, "cannot create a file in"},
        {{dir / "equi.png", "--face-size", "0", "-o", out}, 2, "--face-size 0"},
        {{dir / "equi.png", "--face-size", "100000", "-o", out}, 2, "pixel budget"},
        {{dir / "equi.png", "--quality", "0", "-o", out}, 2, "--quality 0"},
        {{dir / "equi.png", "--overlay", dir / "big.png", "--placement", "1;2;3", "-o", out}, 2, "five fields"},
        {{dir / "equi.png", "--overlay", dir / "big.png", "--placement", "1;2;x;0;50", "-o", out}, 2, "SIZE"},
        {{dir / "equi.png", "--overlay", dir / "big.png", "--placement", "1;2;3;9;50", "-o", out}, 2, "ANCHOR"},
        {{dir / "equi.png", "--placement", "1;2;3;0;50", "-o", out}, 2, "no overlay to place"},
        {{dir / "equi.png", "-o", dir / "equi.png"}, 2, "the output must end in .orvp or .orvp2"},
        {{Sample("sample.orvp"), "-o", Sample("sample.orvp")}, 2, "is also an input"},
        {{dir / "equi.png", dir / "big.png", "-o", out}, 2, "not 2 inputs"},
        {{dir / "equi.png", "--frobnicate", "-o", out}, 2, "unknown option --frobnicate"},
        {{dir / "equi.png"}, 2, "no output"},
    };
    // Taken once after every input exists. Each case must leave exactly this set, so neither
    // output nor temporary files may remain.
    const std::set<std::string> before = FilesIn(dir);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        const ToolRun run = Pack(c.args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The one line must begin with the program's name.
        EXPECT_EQ(run.err.rfind("orvalen-pack: ", 0), 0u) << run.err;
        EXPECT_EQ(FilesIn(dir), before) << "no output and no temporary file left";
    }
}

TEST(Pack, HelpListsEveryOption) {
    orv::test::TempDir dir;
    const ToolRun run = Pack({"--help"}, dir);
    EXPECT_EQ(run.exitCode, 0);
    // Every option the tests above use must appear in the usage text.
    for (const char* option : {"-o", "--face-size", "--quality", "--png", "--overlay", "--placement", "--no-overlay"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    // --version must print the program's name followed by a space at the start of standard output.
    EXPECT_EQ(Pack({"--version"}, dir).out.rfind("orvalen-pack ", 0), 0u);
}

}  // namespace
