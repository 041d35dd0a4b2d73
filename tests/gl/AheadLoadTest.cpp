// The next file made ready ahead, on real Mesa: while it goes up, the
// panorama shown stays as it is; its open then takes the faces made ahead,
// complete or half way, and shows exactly what an open of its own would; a
// file made ready but not opened goes without a trace, and a file that does
// not open is reported by its open as it would be anyway.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocumentFrameTest.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "support/TempDir.h"

using namespace orv::document;
using orv::view::FrameCamera;

namespace {

constexpr int kW = 160, kH = 120;
const std::vector<FrameCamera> kCameras = {{0, 0, 30}, {120, -30, 45}, {250, 60, 20}};

std::string Sample() { return std::string(ORV_SOURCE_DIR) + "/sample/sample.orvp"; }
std::string Photo(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/photos/" + name; }

class AheadLoadTest : public orv::test::DocumentFrameTest<kW, kH> {
protected:
    void SetUp() override {
        DocumentFrameTest::SetUp();
        doc.SetPrefetch(&prefetch);
        // Every open of a streamed file then goes on beside the window,
        // unless its faces were made ahead.
        doc.SetLoadWithinOpen(0);
    }

    std::vector<std::vector<uint8_t>> Frames() {
        std::vector<std::vector<uint8_t>> frames;
        for (const FrameCamera& c : kCameras) frames.push_back(Draw(c));
        return frames;
    }
    // The frames of path opened by itself.
    std::vector<std::vector<uint8_t>> OpenedAlone(const std::string& path) {
        EXPECT_TRUE(doc.LoadPanorama(path));
        doc.FinishLoad();
        return Frames();
    }
    // Starts making path ready as the application does, and works on it
    // until the decode has been taken and then `slices` more turns (-1: to
    // the end).
    void Ahead(const std::string& path, int slices) {
        prefetch.Start(path, doc.CurrentStreamSettings());
        doc.PrepareAhead(path);
        prefetch.KindOf(path);  // waits, on the decode's condition, for it to end
        for (int i = 0; slices < 0 || i <= slices; ++i) {
            if (!doc.ContinueAhead(2)) break;
        }
    }

    orv::panorama::PanoramaPrefetch prefetch;
};

TEST_F(AheadLoadTest, TheOpenTakesTheFacesMadeAheadAndShowsWhatItWouldAlone) {
    struct Case {
        std::string path;
        int slices;  // the turns ahead before the open
        bool complete;  // whether the open has nothing left to load
    };
    const Case cases[] = {
        {Sample(), -1, true},           // a strip, streamed
        {Photo("plain.jpg"), -1, true},  // a photo, its faces made ahead
        {Photo("partial.png"), -1, true},
        {Photo("plain.jpg"), 0, false},  // stepped to before it is in: the open goes on with it
        {Sample(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + ", " + std::to_string(c.slices) + " turns ahead");
        const auto alone = OpenedAlone(c.path);
        const auto other = OpenedAlone(Photo("levelled.jpg"));
        Ahead(c.path, c.slices);
        EXPECT_TRUE(Frames() == other) << "the panorama shown changed while the next went up";
        ASSERT_TRUE(doc.LoadPanorama(c.path));
        // An open of its own, streamed, would still be loading here.
        EXPECT_EQ(doc.Loading(), !c.complete);
        doc.FinishLoad();
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
        const auto adopted = Frames();
        for (size_t i = 0; i < kCameras.size(); ++i) EXPECT_TRUE(adopted[i] == alone[i]) << "camera " << i;
    }
}

TEST_F(AheadLoadTest, AFileNotOpenedGoesAndAFileThatDoesNotOpenIsReportedByItsOpen) {
    orv::test::TempDir dir;
    // A strip cut short after its header: the decode ahead finds that out.
    const std::string cut = dir / "cut.orvp";
    std::filesystem::copy_file(Sample(), cut);
    std::filesystem::resize_file(cut, 2000);
    const std::vector<std::string> failing = {cut, Photo("not_panorama.jpg")};
    for (const std::string& path : failing) {
        SCOPED_TRACE(path);
        messages.shown.clear();
        doc.LoadPanorama(path);
        doc.FinishLoad();
        const std::vector<std::string> alone = messages.shown;
        ASSERT_EQ(alone.size(), 1u);
        messages.shown.clear();
        OpenedAlone(Sample());
        Ahead(path, -1);
        EXPECT_TRUE(messages.shown.empty()) << "said ahead: " << messages.shown[0];
        doc.LoadPanorama(path);
        doc.FinishLoad();
        EXPECT_EQ(messages.shown, alone);
        EXPECT_FALSE(doc.GetScene().CubeList());
    }
    // Made ready, then another file opened: that one shows as it would
    // alone, and nothing is left ahead for a later open of the first.
    messages.shown.clear();
    const auto sample = OpenedAlone(Sample());
    Ahead(Photo("plain.jpg"), -1);
    EXPECT_TRUE(OpenedAlone(Sample()) == sample);
    EXPECT_FALSE(doc.ContinueAhead(2));
    ASSERT_TRUE(doc.LoadPanorama(Photo("plain.jpg")));
    EXPECT_TRUE(doc.Loading()) << "an open of its own after the ahead was dropped";
    doc.FinishLoad();
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
