// The steps through a folder: the file manager's order in several locales,
// which files count as panoramas by their headers, the wrap at either end,
// files added and removed between steps; and the view written as a picture,
// never over the open panorama.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/FolderSteps.h"
#include "app/ViewExport.h"
#include "panorama/decode/PanoramaSniff.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

namespace {

namespace fs = std::filesystem;
using orv::app::FileNameCollator;

const std::string kSource = ORV_SOURCE_DIR;
const std::string kPhotos = kSource + "/tests/fixtures/photos/";
const std::string kContainers = kSource + "/tests/fixtures/containers/";
const std::string kVideos = kSource + "/tests/fixtures/videos/";
const std::string kCameras = kSource + "/tests/fixtures/cameras/";

TEST(FolderOrder, IsTheFileManagersInEachLocale) {
    const std::vector<std::string> names = {"bild 10.orvp", "Bild 2.orvp", "Äpfel.jpg", "apfel.jpg", "Zebra.orvp",
                                            "bild 2.orvp",  "Ähre.jpg",    "10.orvp",   "9.orvp"};
    // Numbers by their value, case ignored (equal names then by their bytes:
    // upper case first), umlauts with their base letter, except where the
    // language sorts them after z.
    const std::vector<std::string> alphabet = {"9.orvp",      "10.orvp",     "Ähre.jpg",     "apfel.jpg", "Äpfel.jpg",
                                               "Bild 2.orvp", "bild 2.orvp", "bild 10.orvp", "Zebra.orvp"};
    const std::vector<std::string> swedish = {"9.orvp",      "10.orvp",      "apfel.jpg", "Bild 2.orvp", "bild 2.orvp",
                                              "bild 10.orvp", "Zebra.orvp", "Ähre.jpg",  "Äpfel.jpg"};
    struct Case {
        QLocale locale;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {{QLocale("de_DE"), alphabet},
                          {QLocale("en_US"), alphabet},
                          {QLocale::c(), alphabet},
                          {QLocale("sv_SE"), swedish}};
    for (const Case& c : cases) {
        std::vector<std::string> sorted = names;
        orv::app::SortFileNames(sorted, FileNameCollator(c.locale));
        EXPECT_EQ(sorted, c.expected) << c.locale.name().toStdString();
    }
}

TEST(FolderOrder, PanoramasAreKnownByTheirHeaders) {
    orv::test::TempDir dir;
    std::ofstream(dir / "text.orvp") << "kein Panorama\n";
    std::ofstream(dir / "text.jpg") << "kein Foto\n";
    // Lens files: one whose partner is missing, one lens under a plain name,
    // and flat videos named as a pair.
    fs::copy_file(kCameras + "VID_lenses_10_001.mp4", dir / "VID_alone_10_001.mp4");
    fs::copy_file(kCameras + "VID_lenses_00_001.mp4", dir / "one_lens.mp4");
    fs::copy_file(kVideos + "flat_16to9.mp4", dir / "clip_00_1.mp4");
    fs::copy_file(kVideos + "flat_16to9.mp4", dir / "clip_10_1.mp4");
    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {kSource + "/sample/sample.orvp", true},
        {kPhotos + "plain.jpg", true},
        {kPhotos + "partial.tif", true},       // by its XMP: a TIFF header states no size
        {kPhotos + "partial.png", true},       // a partial sphere, by its XMP
        {kPhotos + "levelled.webp", true},
        {kPhotos + "not_panorama.jpg", false},
        {kPhotos + "cylindrical.png", false},  // its XMP names another projection
        {kVideos + "equirect_h264.mp4", true},
        {kVideos + "plain_2to1.mp4", true},              // no metadata: its shape
        {kVideos + "flat_16to9.mp4", false},
        {kCameras + "dual_fisheye.mp4", true},           // the shape of an equirectangular one
        {kCameras + "dual_fisheye_stacked.mp4", true},   // its first picture shows the lenses
        {kCameras + "dual_fisheye_tracks.mp4", true},    // a track per lens
        {kCameras + "VID_lenses_00_001.mp4", true},      // a file per lens: the pair shows under the first
        {kCameras + "VID_lenses_10_001.mp4", false},
        {dir / "VID_alone_10_001.mp4", false},
        {dir / "one_lens.mp4", false},
        {dir / "clip_00_1.mp4", false},
        {dir / "clip_10_1.mp4", false},
        {kContainers + "minimal.orvp2", true},
        {kContainers + "empty.orvp2", false},
        {kContainers + "not_an_image.orvp", false},
        {dir / "text.orvp", false},
        {dir / "text.jpg", false},
        {dir / "missing.orvp", false},
        {kSource + "/README.md", false},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::panorama::OpensAsPanorama(c.path), c.opens) << c.path;
}

TEST(FolderSteps, WrapPassOverOthersAndFollowTheFolder) {
    orv::test::TempDir dir;
    for (const char* name : {"b 2.orvp", "b 10.orvp"}) fs::copy_file(kSource + "/sample/sample.orvp", dir / name);
    fs::copy_file(kPhotos + "plain.jpg", dir / "a.jpg");
    fs::copy_file(kPhotos + "not_panorama.jpg", dir / "c.jpg");
    std::ofstream(dir / "d.orvp") << "kein Panorama\n";
    std::ofstream(dir / "e.txt") << "notiz\n";
    const QCollator collator = FileNameCollator(QLocale::c());
    const auto step = [&](const std::string& from, int by) {
        const auto to = orv::app::StepInFolder(dir / from, by, orv::panorama::OpensAsPanorama, collator);
        return to ? fs::path(*to).filename().string() : std::string("none");
    };
    struct Case {
        std::string from;
        int step;
        std::string to;
    };
    const Case cases[] = {
        {"a.jpg", 1, "b 2.orvp"},      {"b 2.orvp", 1, "b 10.orvp"}, {"b 10.orvp", 1, "a.jpg"},  // past c.jpg, d.orvp
        {"a.jpg", -1, "b 10.orvp"},    {"b 2.orvp", -1, "a.jpg"},
        {"c.jpg", 1, "a.jpg"},         {"e.txt", -1, "b 10.orvp"},  // from a file that is none
        {"b 5.orvp", 1, "b 10.orvp"},  {"b 5.orvp", -1, "b 2.orvp"},  // from a file gone
    };
    for (const Case& c : cases) EXPECT_EQ(step(c.from, c.step), c.to) << c.from << " " << c.step;

    fs::remove(dir / "b 10.orvp");
    fs::copy_file(kSource + "/sample/sample.orvp", dir / "b 3.orvp");
    EXPECT_EQ(step("b 2.orvp", 1), "b 3.orvp") << "a file added is found, one removed is not";

    // A folder with no other panorama: no step.
    orv::test::TempDir alone;
    fs::copy_file(kSource + "/sample/sample.orvp", alone / "only.orvp");
    EXPECT_FALSE(orv::app::StepInFolder(alone / "only.orvp", 1, orv::panorama::OpensAsPanorama, collator));
    EXPECT_FALSE(orv::app::StepInFolder(alone / "only.orvp", -1, orv::panorama::OpensAsPanorama, collator));
}

TEST(ViewPicture, IsWrittenByItsEndingAndNeverOverTheOpenPanorama) {
    orv::test::TempDir dir;
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(QColor(200, 40, 10));
    const std::string panorama = dir / "open.orvp";
    fs::copy_file(kSource + "/sample/sample.orvp", panorama);
    const std::string before = orv::test::ReadFile(panorama);
    std::string why;

    for (const std::string& name : std::vector<std::string>{"view.png", "view.JPG", "view.jpeg", "view"}) {
        ASSERT_TRUE(orv::app::WriteViewPicture(picture, dir / name, panorama, {}, &why)) << name << ": " << why;
        const QImage back(QString::fromStdString(dir / name));
        EXPECT_EQ(back.size(), picture.size()) << name;
        const bool jpeg = name.find('J') != std::string::npos || name.find("jpeg") != std::string::npos;
        EXPECT_EQ(orv::test::ReadFile(dir / name).substr(0, 2), jpeg ? std::string("\xFF\xD8") : std::string("\x89P"))
            << name;
        EXPECT_NEAR(qRed(back.pixel(5, 5)), 200, jpeg ? 6 : 0) << name;
    }

    fs::create_symlink(panorama, dir / "link.png");
    for (const std::string& target : std::vector<std::string>{panorama, dir / "link.png", dir.Path().string() + "/./open.orvp"}) {
        why.clear();
        EXPECT_FALSE(orv::app::WriteViewPicture(picture, target, panorama, {}, &why)) << target;
        EXPECT_NE(why.find(target), std::string::npos) << why;
    }
    EXPECT_EQ(orv::test::ReadFile(panorama), before);

    why.clear();
    EXPECT_FALSE(orv::app::WriteViewPicture(picture, dir / "no-folder/view.png", panorama, {}, &why));
    EXPECT_NE(why.find("nicht gespeichert"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(dir / "no-folder"));
}

}  // namespace
