// How a camera's picture is stitched, from what its file says and what it
// shows: the discs of the camera's calibration where they lie in the
// picture; else the discs found in it; else, for a file the camera's trailer
// marks, the disc inscribed in each half; the field and the back lens's turn
// fitted along the seam where the lenses agree there, the usual field where
// nothing does; and no camera picture where neither the file nor the picture
// says so.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "panorama/camera/CameraStitch.h"
#include "support/CameraFileBytes.h"

using namespace orv::panorama;
using namespace orv::test;

namespace {

// A file of these bytes, open for reading.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes& bytes) : m_fd(memfd_create("camera", MFD_CLOEXEC)) {
        EXPECT_EQ(write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    ~MemoryFile() { close(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// A camera's file: JPEG-like bytes, then a trailer whose metadata names the
// model and, where given, holds the calibration.
Bytes CameraFile(const std::string& calibration) {
    Bytes message;
    Field(message, 2, std::string("Dual 360"));
    if (!calibration.empty()) Field(message, 5, calibration);
    return WithTrailer(2000, {{1, 1, message}});
}

struct Picture {
    uint32_t width, height;
    std::vector<uint8_t> bgra;
    PixelView View() const { return {bgra.data(), width, height, size_t(width) * 4}; }
};

// Lit everywhere and the same everywhere: no discs, nothing along a seam.
Picture Flat(uint32_t width, uint32_t height) {
    return {width, height, std::vector<uint8_t>(size_t(width) * height * 4, 140)};
}

// Two discs lit with a pattern that changes all round them, black outside.
Picture TwoDiscs(uint32_t side) {
    Picture p{2 * side, side, std::vector<uint8_t>(size_t(2 * side) * side * 4, 0)};
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < 2 * side; ++x) {
            const double dx = (x % side) + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            if (std::hypot(dx, dy) > side / 2.0) continue;
            uint8_t* px = &p.bgra[(size_t(y) * 2 * side + x) * 4];
            const int v = 60 + int(80 + 70 * std::sin(x * 0.07) * std::cos(y * 0.05));
            px[0] = px[1] = px[2] = uint8_t(v);
            px[3] = 255;
        }
    return p;
}

TEST(CameraStitch, TheFilesCalibrationTheDiscsOrTheHalvesGiveTheLenses) {
    // A generation-0 string: per lens its radius, centre and turn, then the
    // frame both lenses share, then the tail.
    const std::string calibration = "2_380_400_398_0_0_0_376_1200_402_0_0_0_1600_800_3";
    struct Case {
        const char* name;
        Picture picture;
        Bytes file;
        bool dualFisheye;
        const char* how;
        FisheyeLens ahead;  // the lens that looks ahead, expected
    };
    const Case cases[] = {
        // The calibration's frame is twice the picture: its discs halved.
        {"calibrated", Flat(800, 400), CameraFile(calibration), true, "calibration", {599.5, 200.5, 188}},
        {"a calibration of discs beyond the picture", Flat(800, 400),
         CameraFile("2_380_4000_398_0_0_0_376_1200_402_0_0_0_1600_800_3"), true, "inscribed", {599.5, 199.5, 200}},
        {"marked, without a calibration", Flat(800, 400), CameraFile(""), true, "inscribed", {599.5, 199.5, 200}},
        {"not marked, and no discs", Flat(800, 400), Bytes(3000, 0xAB), false, "not two fisheye pictures", {}},
        {"marked, but not of two lenses' shape", Flat(900, 400), CameraFile(""), false, "not two fisheye pictures", {}},
    };
    for (const Case& c : cases) {
        const MemoryFile file(c.file);
        const CameraFileFacts facts = ReadCameraFileFacts(file.Fd());
        const CameraStitch stitch = StitchCameraPicture(c.picture.View(), facts, 2);
        EXPECT_EQ(stitch.dualFisheye, c.dualFisheye) << c.name << ": " << stitch.how;
        EXPECT_NE(stitch.how.find(c.how), std::string::npos) << c.name << ": " << stitch.how;
        if (!c.dualFisheye) continue;
        EXPECT_EQ(stitch.model, "Dual 360") << c.name;
        EXPECT_NEAR(stitch.lenses[0].centreX, c.ahead.centreX, 1e-9) << c.name;
        EXPECT_NEAR(stitch.lenses[0].centreY, c.ahead.centreY, 1e-9) << c.name;
        EXPECT_NEAR(stitch.lenses[0].radius, c.ahead.radius, 1e-9) << c.name;
        EXPECT_LT(stitch.lenses[1].centreX, stitch.lenses[0].centreX) << c.name << ": the left disc looks behind";
        // Nothing along the seam of a flat picture agrees or disagrees.
        EXPECT_NE(stitch.how.find("usual field"), std::string::npos) << c.name << ": " << stitch.how;
        EXPECT_EQ(stitch.lenses[0].fieldDegrees, kUsualField) << c.name;
        EXPECT_EQ(stitch.lenses[1].yaw, 0) << c.name;
    }
}

TEST(CameraStitch, DiscsFoundInAPictureAreFittedAlongTheSeam) {
    const Picture picture = TwoDiscs(512);
    const CameraStitch stitch = StitchCameraPicture(picture.View(), CameraFileFacts{}, 2);
    ASSERT_TRUE(stitch.dualFisheye) << stitch.how;
    EXPECT_NE(stitch.how.find("discs found in the picture"), std::string::npos) << stitch.how;
    EXPECT_NE(stitch.how.find("fitted along the seam"), std::string::npos) << stitch.how;
    EXPECT_LE(stitch.mismatch, kWorstFit);
    EXPECT_EQ(stitch.model, "");
    EXPECT_NEAR(stitch.lenses[0].centreX, 767.5, 0.5);
    EXPECT_NEAR(stitch.lenses[1].centreX, 255.5, 0.5);
}

TEST(CameraStitch, ATrailerThatDoesNotHoldIsSaidAndTheFileIsNoCamerasFile) {
    // The trailer's size runs past the file.
    const MemoryFile file(WithTrailer(10, {{1, 1, Bytes(40, 1)}}, 5000));
    const CameraFileFacts facts = ReadCameraFileFacts(file.Fd());
    EXPECT_FALSE(facts.trailer);
    EXPECT_NE(facts.problem.find("more than the file's"), std::string::npos) << facts.problem;
    // A descriptor that is no file: nothing said.
    const CameraFileFacts none = ReadCameraFileFacts(-1);
    EXPECT_FALSE(none.trailer);
    EXPECT_EQ(none.problem, "");
}

}  // namespace

namespace {

TEST(LensNudges, TheTableKeepsEachModelsNudgeAndLeavesOutLinesThatDoNotHold) {
    LensNudges nudges;
    nudges.Set("Dual 360", {1.5, -0.25, 0.5, 40});
    nudges.Set("Far", {90, 0, 0, NAN});  // held within what a nudge may change
    nudges.Set("", {-2, 0, 0, 0});
    nudges.Set("Forgotten", {1, 1, 1, 1});
    nudges.Set("Forgotten", {});  // all 0: forgotten
    nudges.Set("Two\nlines", {1, 0, 0, 0});
    const LensNudges again = LensNudges::FromText(nudges.Text());
    EXPECT_EQ(again.Text(), nudges.Text());
    EXPECT_EQ(again.For("Dual 360"), (LensNudge{1.5, -0.25, 0.5, 40}));
    EXPECT_EQ(again.For("Far"), (LensNudge{kMostNudge, 0, 0, 0}));
    EXPECT_EQ(again.For(""), (LensNudge{-2, 0, 0, 0}));
    EXPECT_EQ(again.For("Forgotten"), LensNudge{});
    EXPECT_EQ(again.For("Two\nlines"), LensNudge{});

    const LensNudges read = LensNudges::FromText(
        "1 2 3 4\tGood\n"
        "1 2 3\tToo few\n"
        "1 2 3 nan\tNot finite\n"
        "1 2 3 46\tToo far\n"
        "1 2 3 4 No tab\n"
        "garbage\n");
    EXPECT_EQ(read.Text(), "1.00 2.00 3.00 4.00\tGood\n");
}

TEST(CameraStitch, TheUsersNudgeForTheModelIsAddedToWhatWasFound) {
    const Picture picture = TwoDiscs(512);
    const MemoryFile file(CameraFile(""));
    const CameraFileFacts facts = ReadCameraFileFacts(file.Fd());
    LensNudges nudges;
    nudges.Set("Dual 360", {2, 1, -1, 0.5});
    nudges.Set("Another", {9, 9, 9, 9});
    const CameraStitch stitch = StitchCameraPicture(picture.View(), facts, 2, &nudges);
    ASSERT_TRUE(stitch.dualFisheye) << stitch.how;
    EXPECT_NE(stitch.how.find("nudged"), std::string::npos) << stitch.how;
    for (int i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(stitch.lenses[size_t(i)].fieldDegrees, stitch.found[size_t(i)].fieldDegrees + 2);
    EXPECT_DOUBLE_EQ(stitch.lenses[1].yaw, stitch.found[1].yaw + 1);
    EXPECT_DOUBLE_EQ(stitch.lenses[1].pitch, stitch.found[1].pitch - 1);
    EXPECT_DOUBLE_EQ(stitch.lenses[1].roll, stitch.found[1].roll + 0.5);
    EXPECT_DOUBLE_EQ(stitch.lenses[0].yaw, stitch.found[0].yaw);  // the lens ahead stays where the view is

    const CameraStitch plain = StitchCameraPicture(picture.View(), facts, 2);
    EXPECT_EQ(plain.how.find("nudged"), std::string::npos) << plain.how;
    EXPECT_DOUBLE_EQ(plain.lenses[0].fieldDegrees, plain.found[0].fieldDegrees);
}

}  // namespace

TEST(CameraStitch, ThePicturesMetadataNamesTheCameraAndWhetherItHasTwoLenses) {
    struct Case {
        const char* make;
        std::string model;
        const char* name;
        bool dualLens;
    };
    const Case cases[] = {
        {"RICOH", "RICOH THETA Z1", "RICOH THETA Z1", true},
        {"SAMSUNG", "SM-C200", "SAMSUNG SM-C200", true},
        {"Arashi Vision", "Insta360 X3", "Arashi Vision Insta360 X3", true},
        {"Kandao", "QooCam 8K", "Kandao QooCam 8K", true},
        {"Canon", "Canon EOS R5", "Canon EOS R5", false},
        {"", "RICOH THETA V ", "RICOH THETA V", true},       // padded, as cameras write it
        {"NIKON", std::string("Z 6\0junk", 8), "NIKON Z 6", false},  // text ends at its first NUL
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        CameraFileFacts file;
        NoteCameraName(c.make, c.model, &file);
        EXPECT_EQ(file.facts.model, c.name) << c.make << " " << c.model;
        EXPECT_EQ(file.namedDualLens, c.dualLens) << c.make << " " << c.model;
    }
    // A trailer's model is kept; the name still tells the kind of camera.
    CameraFileFacts marked;
    marked.facts.model = "Dual 360";
    NoteCameraName("RICOH", "RICOH THETA S", &marked);
    EXPECT_EQ(marked.facts.model, "Dual 360");
    EXPECT_TRUE(marked.namedDualLens);
}
