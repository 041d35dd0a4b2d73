// The headless renderer as a user runs it: exit codes, messages on standard
// error, and the PNG it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/image/Image.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

namespace {

// Only standard error is captured; the renderer's standard output is not redirected.
struct ToolRun {
    int exitCode = -1;
    std::string stderrText;
};

// Runs the renderer with arguments, each single-quoted for the shell.
ToolRun Render(const std::vector<std::string>& args, const orv::test::TempDir& dir) {
    // Points XDG_CONFIG_HOME into dir, so runs do not read or change the user's configuration.
    // ORV_RENDER is joined to the literals at compile time, so it must be a string literal.
    std::string command = "XDG_CONFIG_HOME='" + dir.Path().string() + "/config' '" ORV_RENDER "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + dir.Path().string() + "/stderr.txt'";
    ToolRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The same stderr.txt is overwritten by each run's redirection.
    run.stderrText = orv::test::ReadFile(dir / "stderr.txt");
    return run;
}

std::string Sample(const std::string& name) { return std::string(ORV_SOURCE_DIR) + "/sample/" + name; }

// The colours of the fixtures' faces, in strip order: right, back, left,
// front, top, bottom.
std::array<int, 3> FaceColour(int face) {
    // Strip order is right, back, left, front, top, bottom, so index 3 is the opening view and
    // indices 4 and 5 are up and down.
    static const std::array<int, 3> kColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    return kColours[face];
}

}  // namespace

TEST(RenderTool, RendersTheSampleAtTheGivenSizeTopRowFirst) {
    orv::test::TempDir dir;
    const std::string out = dir / "frame.png";
    // A pitch of 60 degrees looks up, so the top of the frame falls on the top face.
    const ToolRun run = Render({"--size", "320x200", "--pitch", "60", Sample("sample.orvp2"), "-o", out}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    auto image = orv::image::Image::FromFile(out);
    ASSERT_EQ(image->LastStatus(), orv::image::Status::Ok);
    EXPECT_EQ(image->Width(), 320u);
    EXPECT_EQ(image->Height(), 200u);
    // Looking up, the top rows show the sky-blue top face (150, 200, 235).
    orv::image::LockedBits bits;
    // A pixel near the top-left corner. Its bytes are B, G, R, A, hence indices 2, 1, 0 for red,
    // green, blue and 3 for alpha.
    ASSERT_EQ(image->LockBits({10, 5, 1, 1}, &bits), orv::image::Status::Ok);
    EXPECT_NEAR(bits.scan0[2], 150, 12);
    EXPECT_NEAR(bits.scan0[1], 200, 12);
    EXPECT_NEAR(bits.scan0[0], 235, 12);
    EXPECT_EQ(bits.scan0[3], 255) << "an RGB file, opaque";
    if (::testing::Test::HasFailure()) {
        const auto kept = orv::test::TestOutputFolder() / "RenderTool.RendersTheSampleAtTheGivenSizeTopRowFirst.png";
        std::filesystem::copy_file(out, kept, std::filesystem::copy_options::overwrite_existing);
        std::printf("the rendered frame: %s\n", kept.c_str());
    }
}

TEST(RenderTool, ExitCodesAndMessages) {
    orv::test::TempDir dir;
    const std::string out = dir / "x.png";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* stderrHas;
    };
    const std::string missing = dir / "missing.orvp";
    const std::string other = dir / "picture.png";
    // One byte "x" under a .png name: a file that opens but is no image.
    orv::test::WriteFile(other, "x");
    const std::string text = dir / "notes.txt", truncated = dir / "cut.orvp";
    orv::test::WriteFile(text, "no panorama");
    const std::string sample = orv::test::ReadFile(Sample("sample-jpeg.orvp"));
    // The first half of a valid JPEG panorama, so the file ends early.
    orv::test::WriteFile(truncated, sample.substr(0, sample.size() / 2));
    // An empty expected message matches any standard error. Each projection has its own half-fov
    // limit: flat 60, pannini 75, auto 150, and fisheye and equisolid 180.
    const Case cases[] = {
        {{Sample("sample.orvp"), "-o", out}, 0, ""},
        {{missing, "-o", out}, 1, "cannot be opened: No such file or directory"},
        {{other, "-o", out}, 1, "not an image this program reads"},
        {{truncated, "-o", out}, 1, "the file ends early"},
        {{text, "-o", out}, 1, "not a panorama file (.orvp, .orvp2) or a 360-degree photo"},
        {{std::string(ORV_FIXTURE_DIR) + "/images/invalid_huge_size.jpg", "-o", out}, 1,
         "15000x15000 pixels claimed by a 662-byte file"},
        {{}, 2, "--help tells how"},
        {{Sample("sample.orvp")}, 2, "no output file"},
        {{"--size", "0x10", Sample("sample.orvp"), "-o", out}, 2, "bad size"},
        {{"--size", "100", Sample("sample.orvp"), "-o", out}, 2, "bad size"},
        {{"--yaw", "abc", Sample("sample.orvp"), "-o", out}, 2, "bad number"},
        {{"--yaw"}, 2, "needs a value"},
        {{"--frobnicate", Sample("sample.orvp"), "-o", out}, 2, "unknown option"},
        {{Sample("sample.orvp"), Sample("sample.orvp2"), "-o", out}, 2, "more than one file"},
        {{Sample("sample.orvp"), "-o", dir / "no/such/folder/x.png"}, 1, "cannot"},
        {{"--projection", "mercator", Sample("sample.orvp"), "-o", out}, 2, "unknown projection mercator (flat, sg,"},
        {{"--projection", "flat", "--half-fov", "95", Sample("sample.orvp"), "-o", out}, 2,
         "--half-fov 95 is outside the range of flat: more than 0 and at most 60"},
        {{"--half-fov", "120", Sample("sample.orvp"), "-o", out}, 0, ""},
        {{"--half-fov", "151", Sample("sample.orvp"), "-o", out}, 2, "range of auto: more than 0 and at most 150"},
        {{"--half-fov", "0", Sample("sample.orvp"), "-o", out}, 2, "more than 0"},
        {{"--half-fov", "-5", Sample("sample.orvp"), "-o", out}, 2, "more than 0"},
        {{"--projection", "fisheye", "--half-fov", "180", Sample("sample.orvp"), "-o", out}, 0, ""},
        {{"--half-fov", "181", "--projection", "equisolid", Sample("sample.orvp"), "-o", out}, 2, "at most 180"},
        {{"--projection", "pannini", "--half-fov", "76", Sample("sample.orvp"), "-o", out}, 2, "at most 75"},
        {{"--pitch", "90", Sample("sample.orvp"), "-o", out}, 0, ""},
        {{"--pitch", "-90.5", Sample("sample.orvp"), "-o", out}, 2, "--pitch -90.5 is beyond straight up or down"},
        {{"--projection", "equirect", "--size", "400x200", Sample("sample.orvp"), "-o", out}, 0, ""},
        {{"--projection", "equirect", "--size", "400x300", Sample("sample.orvp"), "-o", out}, 2,
         "twice as wide as high: --size 600x300"},
        {{"--projection", "equirect", "--pitch", "10", Sample("sample.orvp"), "-o", out}, 2, "do not apply"},
        {{"--projection", "equirect", "--half-fov", "90", Sample("sample.orvp"), "-o", out}, 2, "do not apply"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        const ToolRun run = Render(c.args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.stderrHas), std::string::npos) << run.stderrText;
    }
    // One English line, the program, the file and the reason: never the
    // window's German message.
    const ToolRun failed = Render({missing, "-o", out}, dir);
    // The whole of standard error is one line: program, file, reason, newline.
    EXPECT_EQ(failed.stderrText, "orvalen-render: " + missing + ": cannot be opened: No such file or directory\n");
    const ToolRun unwritable = Render({Sample("sample.orvp"), "-o", dir / "no/such/folder/x.png"}, dir);
    EXPECT_EQ(unwritable.stderrText, "orvalen-render: " + (dir / "no/such/folder/x.png") +
                                         ": cannot be created: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(out.substr(0, 0) + (dir / "no/such/folder/x.png")));
}

// --pitch looks up when positive, as ffmpeg's v360 and the web's viewers
// take it, and --yaw turns right: at a pitch of 60 the top face fills the
// view, and at a yaw of 90 the face to the right of the opening view.
TEST(RenderTool, PitchLooksUpAndYawTurnsRight) {
    orv::test::TempDir dir;
    // Six faces of one colour each (make_container_fixtures.py).
    const std::string strip = std::string(ORV_FIXTURE_DIR) + "/containers/description_only.orvp";
    // A half-fov of 10 keeps the view inside a single face. The returned colour is the first
    // pixel's, as R, G, B.
    auto centre = [&](const std::vector<std::string>& camera) {
        std::vector<std::string> args = {"--size", "64x48", "--half-fov", "10"};
        args.insert(args.end(), camera.begin(), camera.end());
        args.insert(args.end(), {strip, "-o", dir / "view.png"});
        EXPECT_EQ(Render(args, dir).exitCode, 0);
        auto image = orv::image::Image::FromFile(dir / "view.png");
        orv::image::LockedBits bits;
        EXPECT_EQ(image->LockBits({0, 0, 64, 48}, &bits), orv::image::Status::Ok);
        // Every pixel the same colour: one face fills the view.
        std::array<int, 3> first = {bits.scan0[2], bits.scan0[1], bits.scan0[0]};
        int off = 0;
        for (uint32_t i = 0; i < 64 * 48; ++i) {
            const uint8_t* p = bits.scan0 + i * 4;
            // A pixel counts as off when its summed channel difference passes 60. Fewer than
            // 64*48/50 = 61 of the 3072 pixels may be off.
            off += std::abs(p[2] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[0] - first[2]) > 60;
        }
        EXPECT_LT(off, 64 * 48 / 50) << "one face fills the view";
        return first;
    };
    const auto up = centre({"--pitch", "60"}), down = centre({"--pitch", "-60"}), ahead = centre({});
    const auto right = centre({"--yaw", "90"});
    // At a pitch of 60 and a half-fov of 10, the view stays within the top face whatever the yaw.
    EXPECT_EQ(up, centre({"--pitch", "60", "--yaw", "30"})) << "looking up, the top face whatever the yaw";
    EXPECT_NE(up, down);
    EXPECT_NE(up, ahead);
    EXPECT_NE(right, ahead);
    EXPECT_EQ(up, FaceColour(4));
    EXPECT_EQ(down, FaceColour(5));
    EXPECT_EQ(ahead, FaceColour(3));
    // A yaw of 90 shows face 0, the right face, which is the turn to the right the test is named
    // for.
    EXPECT_EQ(right, FaceColour(0));
}

// A little planet: the ground a disc in the middle, the sky around it, of a
// panorama file and of a 360° photo.
TEST(RenderTool, LittlePlanets) {
    orv::test::TempDir dir;
    const std::string strip = std::string(ORV_FIXTURE_DIR) + "/containers/description_only.orvp";
    const std::string out = dir / "planet.png";
    // Each lookup unlocks again before the next pixel is locked.
    const auto colourAt = [&](orv::image::Image& image, int x, int y) {
        orv::image::LockedBits bits;
        EXPECT_EQ(image.LockBits({x, y, 1, 1}, &bits), orv::image::Status::Ok);
        const std::array<int, 3> c = {bits.scan0[2], bits.scan0[1], bits.scan0[0]};
        image.UnlockBits(bits);
        return c;
    };
    ToolRun run = Render({"--projection", "little-planet", "--half-fov", "150", "--size", "160x120", strip, "-o", out},
                         dir);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    auto image = orv::image::Image::FromFile(out);
    ASSERT_EQ(image->LastStatus(), orv::image::Status::Ok);
    // At (80, 60), the centre of the 160x120 frame, the little planet shows the bottom face.
    EXPECT_EQ(colourAt(*image, 80, 60), FaceColour(5)) << "the ground in the middle";
    for (const auto& [x, y] : {std::pair{2, 2}, {157, 2}, {2, 117}, {157, 117}}) {
        EXPECT_EQ(colourAt(*image, x, y), FaceColour(4)) << "the sky in the corner " << x << "," << y;
    }
    // The side faces ring the ground, each in its own quarter.
    std::set<std::array<int, 3>> ring;
    for (double a = 0; a < 2 * M_PI; a += 0.1) {
        // Samples a circle of radius 35 pixels around the centre, between the ground disc and the
        // sky.
        ring.insert(colourAt(*image, int(80 + 35 * std::cos(a)), int(60 + 35 * std::sin(a))));
    }
    for (int face = 0; face < 4; ++face) EXPECT_TRUE(ring.count(FaceColour(face))) << "face " << face;

    // A photo's planet at the default half-angle: the whole frame is drawn
    // (a stereographic view has no pixel without a direction).
    const std::string photo = std::string(ORV_FIXTURE_DIR) + "/photos/levelled.jpg";
    run = Render({"--projection", "little-planet", "--size", "160x120", photo, "-o", out}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    image = orv::image::Image::FromFile(out);
    ASSERT_EQ(image->LastStatus(), orv::image::Status::Ok);
    EXPECT_EQ(image->Width(), 160u);
    int black = 0;
    for (int y = 0; y < 120; y += 4) {
        // Every fourth pixel in each direction, 40x30 = 1200 samples. Fewer than 60 of them, that
        // is 5%, may be pure black.
        for (int x = 0; x < 160; x += 4) black += colourAt(*image, x, y) == std::array<int, 3>{0, 0, 0};
    }
    EXPECT_LT(black, 40 * 30 / 20);
}

// Every tool answers --help with its usage and --version with its version,
// on standard output, with exit status 0.
TEST(RenderTool, HelpAndVersionGoToStandardOutput) {
    for (const char* tool : {ORV_RENDER, ORV_THUMBNAILER, ORV_PACK}) {
        const std::string name = std::filesystem::path(tool).filename().string();
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            // Standard error is discarded; only standard output is read and checked.
            const std::string command = std::string("'") + tool + "' " + option + " 2>/dev/null";
            std::FILE* pipe = popen(command.c_str(), "r");
            ASSERT_TRUE(pipe);
            std::string out;
            std::array<char, 256> buffer;
            while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
            const int status = pclose(pipe);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            // --help must begin "Usage: " plus the tool's file name, and --version must begin with
            // that name and a space.
            EXPECT_EQ(out.rfind(std::string(option) == "--help" ? "Usage: " + name : name + " ", 0), 0u) << out;
            if (std::string(option) == "--help") {
                EXPECT_NE(out.find("Exit status:"), std::string::npos) << out;
            }
        }
    }
}
