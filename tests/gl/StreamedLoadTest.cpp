// Strips streamed to their textures, on real Mesa: once in, the frames are
// byte for byte those of a strip decoded whole; a first look and the rows
// of the opening view come before the rest and are then replaced; faces cut
// into tiles join without seams; a strip too large for the memory budget
// opens reduced and says so; a load that fails after it was shown ends as a
// failed load; and loads begun and dropped over and over leave no memory
// behind.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "DocumentFrameTest.h"
#include "support/JpegEncoding.h"
#include "document/CMOrvalenDoc.h"
#include "panorama/stream/FaceBand.h"
#include "panorama/decode/PanoramaDecode.h"
#include "platform/process/HugePages.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef ORV_ADDRESS_SANITIZER
// From the sanitizer's runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace orv::view;
using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

constexpr int kW = 480, kH = 360;

// A strip of six faces with something of a photograph in it: colours that
// change smoothly, and fine detail that a seam or a shifted texel would show.
std::vector<uint8_t> StripRgb(uint32_t face) {
    const uint32_t w = 6 * face;
    std::vector<uint8_t> rgb(size_t(w) * face * 3);
    uint32_t state = 99;
    for (uint32_t y = 0; y < face; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 27) - 16;
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.013)) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(128 + 100 * std::cos(y * 0.021 + x * 0.002)) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int((x / face) * 40 + (y * 60) / face) + noise, 0, 255));
        }
    }
    return rgb;
}

void WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h, bool restarts) {
    const size_t stride = size_t(w) * 3;
    orv::test::WriteRgbJpegFile(path, w, h, {90, false, restarts},
                                [&](uint32_t y, uint8_t* row) { std::copy_n(&rgb[y * stride], stride, row); });
}

// The memory the process holds. Under the address sanitizer freed blocks
// sit in its quarantine and are not given back, so the resident size grows
// with no leak at all; there the sanitizer's own count of live heap bytes
// is the measure (the driver's textures are heap blocks too).
#ifdef ORV_ADDRESS_SANITIZER
constexpr const char* kHeldBytesName = "live heap";
size_t HeldBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
constexpr const char* kHeldBytesName = "resident";
size_t HeldBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}
#endif

class StreamedLoad : public orv::test::DocumentFrameTest<kW, kH> {
protected:
    void SetUp() override {
        DocumentFrameTest::SetUp();
        doc.SetLoadWithinOpen(0);  // every step of the load seen here
        machine = orv::process::ReadMachineLimits();
        doc.SetMachineLimits(machine);
    }
    // What the machine allows, and the same with one limit changed.
    orv::process::MachineLimits machine;
    void SetLimits(uint64_t budgetMb, uint32_t maxTextureSide) {
        orv::process::MachineLimits limits = machine;
        if (budgetMb) limits.memoryBudget = budgetMb << 20;
        limits.maxTextureSide = maxTextureSide;
        doc.SetMachineLimits(limits);
    }

    // Opens the file as the program does; as a long load, shown early, when
    // asked, with threads decoding (0: as many as the machine has). Returns the steps
    // ContinueLoad took, up to the end.
    std::vector<CMOrvalenDoc::LoadStep> Open(const std::string& path, bool longLoad = false, unsigned threads = 0) {
        StreamSettings settings = doc.CurrentStreamSettings();
        if (longLoad) settings.firstLookPixels = 0;
        if (threads) settings.threads = threads;
        DecodedPanorama decoded = DecodePanorama(path, DecodeRequest::Streamed(settings));
        EXPECT_TRUE(decoded.Streamed()) << decoded.outcome.reason;
        doc.BuildScene(decoded, path);
        std::vector<CMOrvalenDoc::LoadStep> steps;
        for (;;) {
            const CMOrvalenDoc::LoadStep step = doc.ContinueLoad(2);
            if (step != CMOrvalenDoc::LoadStep::Loading) steps.push_back(step);
            if (step == CMOrvalenDoc::LoadStep::Shown) shown = Draw({-20, 0, 30});
            if (step == CMOrvalenDoc::LoadStep::Done) return steps;
        }
    }

    // Frames of the same cameras with the scene as it stands.
    std::vector<std::vector<uint8_t>> Frames(const std::vector<FrameCamera>& cameras) {
        std::vector<std::vector<uint8_t>> frames;
        for (const FrameCamera& c : cameras) frames.push_back(Draw(c));
        return frames;
    }

    orv::test::TempDir dir;
    std::vector<uint8_t> shown;
};

const std::vector<FrameCamera> kCameras = {{0, 0, 30}, {45, 0, 30}, {0, 0, 5}, {44, 10, 4}, {0, 0, 60},
                                           {45, -40, 60}, {200, 50, 20}};

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// The difference below which 99.9% of the pixels' channels lie.
int Percentile999(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<int> d(a.size());
    for (size_t i = 0; i < a.size(); ++i) d[i] = std::abs(int(a[i]) - int(b[i]));
    const size_t at = d.size() * 999 / 1000;
    std::nth_element(d.begin(), d.begin() + ptrdiff_t(at), d.end());
    return d[at];
}

// The same, of the pixels that do not look at an edge between two faces
// (whole faces, one cube map, are filtered across those edges; tiles clamp
// at them), nor more than 150 degrees away from the line of sight (where a
// fisheye squeezes what lies behind into its rim, the cube map's own level
// of detail and a tile's differ).
int Percentile999AwayFromCubeEdges(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                   const FrameCamera& camera) {
    const orv::panorama::FrameMapping mapping = MappingOf(camera);
    const EyeToWorld toWorld(camera);
    std::vector<uint8_t> keptA, keptB;
    for (int row = 0; row < kH; ++row) {
        const int y = kH - 1 - row;  // the frames' rows run bottom-up
        for (int x = 0; x < kW; ++x) {
            double fx, fy, eye[3], world[3];
            FramePointOf(x + 0.5, y + 0.5, kW, kH, mapping.TopEdge(), &fx, &fy);
            if (!mapping.DirectionAt(fx, fy, eye) || eye[2] > std::cos(M_PI / 6)) continue;
            toWorld(eye, world);
            double m[3] = {std::fabs(world[0]), std::fabs(world[1]), std::fabs(world[2])};
            std::sort(m, m + 3);
            if (m[1] / m[2] > 0.9) continue;
            const size_t at = (size_t(row) * kW + x) * 4;
            keptA.insert(keptA.end(), a.begin() + ptrdiff_t(at), a.begin() + ptrdiff_t(at + 4));
            keptB.insert(keptB.end(), b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 4));
        }
    }
    return keptA.empty() ? 0 : Percentile999(keptA, keptB);
}

}  // namespace

TEST_F(StreamedLoad, OnceInTheFramesAreThoseOfAWholeDecode) {
    // Large enough for bands of 64 rows to cut it at 15% and 85%.
    const uint32_t face = 512;
    const std::vector<uint8_t> rgb = StripRgb(face);
    const std::string plain = dir / "plain.orvp", packed = dir / "packed.orvp", png = dir / "strip.orvp";
    WriteJpeg(plain, rgb, 6 * face, face, false);
    WriteJpeg(packed, rgb, 6 * face, face, true);
    ASSERT_TRUE(orv::cli::WriteRgbPng(png, rgb.data(), int(6 * face), int(face))) << "cannot write the picture";
    using Step = CMOrvalenDoc::LoadStep;
    struct Case {
        std::string path;
        bool longLoad;
        unsigned threads;
        std::vector<Step> steps;
        double shownWithin;  // how near the early frame is to the final one (above 0: coarser)
    };
    const Case cases[] = {
        {plain, false, 0, {Step::Done}, 0},
        {plain, true, 3, {Step::Shown, Step::Done}, 25},  // a first look at an eighth: the fine detail not yet
        {plain, true, 2, {Step::Shown, Step::Done}, 0},   // no core to spare: the rows in file order
        {packed, true, 0, {Step::Shown, Step::Done}, 0},  // the opening view's rows first, at full size
        {packed, false, 0, {Step::Done}, 0},              // a short load: all at once
        {png, false, 0, {Step::Done}, 0},
        {png, true, 0, {Step::Shown, Step::Done}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.longLoad ? ", long load on " + std::to_string(c.threads) + " threads" : ""));
        doc.LoadStripFile(c.path);  // the whole strip decoded at once, then uploaded
        ASSERT_TRUE(messages.shown.empty());
        const auto whole = Frames(kCameras);
        shown.clear();
        EXPECT_EQ(Open(c.path, c.longLoad, c.threads), c.steps);
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
        EXPECT_FALSE(doc.Loading());
        const auto streamed = Frames(kCameras);
        for (size_t i = 0; i < kCameras.size(); ++i) EXPECT_TRUE(streamed[i] == whole[i]) << "camera " << i;
        if (!shown.empty()) {
            // What was shown early is the panorama where the opening view
            // looks, coarser or (its rows first) already as it ends.
            const double difference = MeanDifference(shown, Draw({-20, 0, 30}));
            EXPECT_LE(difference, c.shownWithin);
            if (c.shownWithin > 0) {
                EXPECT_GT(difference, 0.0) << "a first look is coarser";
            }
            if (HasFailure()) std::printf("shown early: %s\n", orv::test::SaveGlFrame(shown, kW, kH, "early").c_str());
        }
    }
}

TEST_F(StreamedLoad, TilesJoinWithoutSeams) {
    const uint32_t face = 512;
    const std::vector<uint8_t> rgb = StripRgb(face);
    const std::string path = dir / "strip.orvp";
    ASSERT_TRUE(orv::cli::WriteRgbPng(path, rgb.data(), int(6 * face), int(face))) << "cannot write the picture";
    Open(path);
    // The flat views, and wide ones, which draw the tiles a pass each. A
    // tile's pass takes its level of detail from the exact steps of its
    // coordinates, the cube map from the GL's estimate over 2 x 2 pixels: the
    // wide views agree a little less closely.
    std::vector<FrameCamera> cameras = kCameras;
    cameras.insert(cameras.end(), {{20, 10, 100, Projection::Stereographic},
                                   {10, 90, 130, Projection::LittlePlanet},
                                   {-30, -20, 100, Projection::EquisolidFisheye}});
    const auto whole = Frames(cameras);
    for (uint32_t side : {128u, 256u, 300u}) {
        SCOPED_TRACE("textures of " + std::to_string(side));
        SetLimits(0, side);
        Open(path);
        EXPECT_EQ(doc.GetScene().Faces().CubeTexture(), 0u) << "the faces are in tiles";
        const auto tiled = Frames(cameras);
        for (size_t i = 0; i < cameras.size(); ++i) {
            SCOPED_TRACE("camera " + std::to_string(i));
            const bool flat = MappingOf(cameras[i]).Flat();
            EXPECT_LE(MeanDifference(tiled[i], whole[i]), flat ? 0.5 : 1.0);
            EXPECT_LE(Percentile999AwayFromCubeEdges(tiled[i], whole[i], cameras[i]), flat ? 12 : 24);
            if (HasFailure()) {
                std::printf("whole: %s\n", orv::test::SaveGlFrame(whole[i], kW, kH, "whole").c_str());
                std::printf("tiled: %s\n", orv::test::SaveGlFrame(tiled[i], kW, kH, "tiled").c_str());
                return;
            }
        }
    }
}

// A strip of five faces, cut into tiles: the missing bottom face is white,
// as it is when the faces are whole.
TEST_F(StreamedLoad, AMissingFaceInTilesIsWhite) {
    const uint32_t face = 256;
    const std::vector<uint8_t> six = StripRgb(face);
    std::vector<uint8_t> five;
    for (uint32_t y = 0; y < face; ++y) {
        const auto row = six.begin() + ptrdiff_t(size_t(y) * 6 * face * 3);
        five.insert(five.end(), row, row + ptrdiff_t(5 * face * 3));
    }
    const std::string path = dir / "five.orvp";
    ASSERT_TRUE(orv::cli::WriteRgbPng(path, five.data(), int(5 * face), int(face)));
    for (uint32_t side : {0u, 128u}) {
        SCOPED_TRACE("textures of " + std::to_string(side));
        SetLimits(0, side);
        Open(path);
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
        EXPECT_EQ(doc.GetScene().Faces().CubeTexture() == 0, side != 0);
        const std::vector<uint8_t> down = Draw({0, 90, 30});
        const uint8_t* centre = &down[(size_t(kH / 2) * kW + kW / 2) * 4];
        EXPECT_EQ(centre[0] + centre[1] + centre[2], 3 * 255) << "the nadir of a strip without a bottom face";
    }
}

TEST_F(StreamedLoad, TooLargeForTheBudgetOpensReduced) {
    const uint32_t face = 256;
    const std::string path = dir / "strip.orvp";
    WriteJpeg(path, StripRgb(face), 6 * face, face, true);
    // Six faces of 256 with their mip levels take 2 MiB; 1 MiB takes half.
    SetLimits(1, 0);
    DecodedPanorama decoded = DecodePanorama(path, DecodeRequest::Streamed(doc.CurrentStreamSettings()));
    ASSERT_TRUE(decoded.Streamed());
    EXPECT_EQ(decoded.reducedBy, 2u);
    EXPECT_EQ(decoded.Streamed()->FaceSide(), 128u);
    doc.BuildScene(decoded, path);
    doc.FinishLoad();
    doc.SetPathName(path);
    EXPECT_EQ(doc.Title(), "strip.orvp (verkleinert auf 1/2)");
    EXPECT_EQ(orv::test::FaceLevel(doc, 3, 0).size(), 128u * 128 * 4);
    // A budget no reduction meets still opens, at an eighth.
    EXPECT_EQ(ScaleForBudget(256, true, 1), 8u);
    // Back within the budget, the title says nothing more.
    SetLimits(0, 0);
    Open(path);
    EXPECT_EQ(doc.Title(), "strip.orvp");
}

namespace {

// A load whose rows of the opening view come, and then its data breaks.
class BreakingFaces : public StreamedFaces {
public:
    explicit BreakingFaces(uint32_t side) : m_side(side), m_stream(side) {}
    uint32_t FaceSide() const override { return m_side; }
    unsigned Faces() const override { return 0x3F; }
    bool OpeningRows(uint32_t* first, uint32_t* end) const override {
        *first = 0;
        *end = m_side / 2;
        return true;
    }
    FaceStream& Full() override { return m_stream; }
    bool Failed() const override { return m_stream.Failed(); }
    std::string Failure() const override { return "the file ends early"; }

private:
    class Stream : public FaceStream {
    public:
        explicit Stream(uint32_t side) : m_maker(side, true) {}
        uint32_t Side() const override { return m_maker.Side(); }
        bool Mipmaps() const override { return true; }
        bool Next(FaceBand* band, std::chrono::milliseconds) override {
            if (m_next >= m_maker.Side() / 2) {
                m_failed = true;  // half of it came; the rest is broken
                return false;
            }
            *band = m_maker.BeginStrip(m_next, 6 * m_maker.Side());
            std::fill(band->storage.get(), band->storage.get() + band->storage.Size(), uint8_t(200));
            m_maker.Finish(*band);
            m_next += m_maker.BandRows();
            return true;
        }
        bool Done() const override { return m_failed; }
        void Recycle(FaceBand&&) override {}
        bool Failed() const override { return m_failed; }

    private:
        FaceBandMaker m_maker;
        uint32_t m_next = 0;
        bool m_failed = false;
    };
    uint32_t m_side;
    Stream m_stream;
};

}  // namespace

TEST_F(StreamedLoad, AFailureAfterTheFirstFrameEndsAsAFailedLoad) {
    DecodedPanorama decoded;
    decoded.outcome = {};
    decoded.faces = FacesStreaming(std::make_unique<BreakingFaces>(128));
    const std::string path = dir / "broken.orvp";
    doc.BuildScene(decoded, path);
    EXPECT_EQ(doc.ContinueLoad(100), CMOrvalenDoc::LoadStep::Shown);
    EXPECT_NE(doc.GetScene().CubeList(), 0u);
    const std::vector<uint8_t> half = Draw({0, 0, 30});
    EXPECT_GT(*std::max_element(half.begin(), half.end()), 150) << "the rows that came are shown";
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(doc.ContinueLoad(100), CMOrvalenDoc::LoadStep::Done);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Das Panorama\n" + path + "\nkonnte nicht geladen werden!");
    EXPECT_EQ(doc.GetScene().CubeList(), 0u);
    for (GLuint t : orv::test::FaceIds(doc)) EXPECT_EQ(t, 0u);
    const std::vector<uint8_t> cleared = Draw({0, 0, 30});
    bool black = true;
    for (size_t i = 0; i < cleared.size(); i += 4) black &= cleared[i] == 0 && cleared[i + 1] == 0 && cleared[i + 2] == 0;
    EXPECT_TRUE(black) << "the view is cleared";
}

TEST_F(StreamedLoad, LoadsDroppedOverAndOverLeaveNothingBehind) {
    orv::process::ReturnLargeBlocksWhenFreed();  // as the programs do
    const uint32_t face = 1024;
    const std::vector<uint8_t> rgb = StripRgb(face);
    const std::string first = dir / "first.orvp", second = dir / "second.orvp";
    WriteJpeg(first, rgb, 6 * face, face, true);
    WriteJpeg(second, rgb, 6 * face, face, false);
    size_t afterFirst = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Opened, a few bands in, then another file opened over it: the
        // second with a first look, whose textures are its own.
        doc.LoadPanorama(first);
        ASSERT_TRUE(doc.Loading());
        doc.ContinueLoad(3);
        StreamSettings withFirstLook = doc.CurrentStreamSettings();
        withFirstLook.firstLookPixels = 0;
        withFirstLook.threads = 3;  // as on a machine with a core to spare for it
        DecodedPanorama decoded = DecodePanorama(second, DecodeRequest::Streamed(withFirstLook));
        doc.BuildScene(decoded, second);
        ASSERT_TRUE(doc.Loading());
        if (cycle % 2) {
            doc.ContinueLoad(3);
        } else {
            while (doc.ContinueLoad(5) == CMOrvalenDoc::LoadStep::Loading) {
            }  // until the first look shows
        }
        doc.ReleaseScene();  // as closing the window does
        if (cycle == 0) afterFirst = HeldBytes();
    }
    const size_t afterAll = HeldBytes();
    std::printf("%s after the first cycle %.1f MiB, after 20 %.1f MiB\n", kHeldBytesName, afterFirst / 1048576.0,
                afterAll / 1048576.0);
    EXPECT_LE(double(afterAll), double(afterFirst) * 1.05);
    // And a load left to run to its end is whole.
    doc.LoadPanorama(first);
    doc.FinishLoad();
    EXPECT_NE(doc.GetScene().CubeList(), 0u);
    EXPECT_TRUE(messages.shown.empty());
}
