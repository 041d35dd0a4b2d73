// The decode step without GL: what a file is, both file types with and
// without an overlay, the files it refuses with a reason, paths whose ending
// selects no loader, decodes on several threads at once, and a decode
// started ahead of an open.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "panorama/decode/PanoramaDecode.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "panorama/formats/PanoramaKind.h"
#include "support/OverlayExpectations.h"
#include "support/TempDir.h"

using namespace orv::panorama;

namespace {

std::string Container(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/containers/" + name; }
std::string Sample(const std::string& name) { return std::string(ORV_SOURCE_DIR) + "/sample/" + name; }
std::string Fixture(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/" + name; }

using Status = orv::ResultStatus;

}  // namespace

TEST(PanoramaKind, TheProgramsOwnEndingsThenTheFilesBytesThenTheOtherEndings) {
    orv::test::TempDir dir;
    struct Case {
        const char* source;  // copied under the name; null: an empty file, "": none at all
        const char* name;
        PanoramaKind kind;
    };
    const Case cases[] = {
        {"photos/plain.jpg", "photo.jpg", PanoramaKind::Photo},
        {"photos/partial.tif", "photo.TIFF", PanoramaKind::Photo},
        {"photos/levelled.webp", "photo.webp", PanoramaKind::Photo},
        {"photos/partial.png", "photo.Png", PanoramaKind::Photo},
        {"videos/plain_2to1.mp4", "clip.mp4", PanoramaKind::Video},
        {"videos/equirect_h264.mkv", "clip.mkv", PanoramaKind::Video},
        {"videos/transport_stream.mp4", "stream.mp4", PanoramaKind::Video},
        // The bytes before the ending, among the photos' and videos' endings.
        {"photos/plain.jpg", "photo.mov", PanoramaKind::Photo},
        {"videos/plain_2to1.mp4", "clip.jpg", PanoramaKind::Video},
        {"videos/equirect_h264.mkv", "clip.webm", PanoramaKind::Video},
        // Neither a picture's nor a video's bytes, or none: the ending.
        {"containers/minimal.orvp2", "text.jpeg", PanoramaKind::Photo},
        {nullptr, "empty.m4v", PanoramaKind::Video},
        {"", "gone.mp4", PanoramaKind::Video},
        // The program's own endings, whatever they hold; their upper case,
        // and every other ending, nothing.
        {"photos/plain.jpg", "strip.orvp", PanoramaKind::Strip},
        {"photos/plain.jpg", "records.orvp2", PanoramaKind::Container},
        {"photos/plain.jpg", "strip.ORVP", PanoramaKind::None},
        {"photos/plain.jpg", "photo.txt", PanoramaKind::None},
        {"videos/plain_2to1.mp4", "clip.avi", PanoramaKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (!c.source) {
            orv::test::WriteFile(path, {});
        } else if (*c.source) {
            std::filesystem::copy_file(Fixture(c.source), path);
        }
        EXPECT_EQ(KindOfFile(path), c.kind);
        EXPECT_EQ(NameMayOpen(c.name), c.kind != PanoramaKind::None);
    }
    // A photo under a video's ending opens as the photo it is.
    EXPECT_EQ(DecodePanorama(dir / "photo.mov").outcome.status, Status::Ok);
    EXPECT_EQ(DecodePanorama(dir / "clip.jpg").outcome.status, Status::Unsupported) << "played, not decoded";
    // What is to be written goes by its name alone.
    EXPECT_EQ(KindOfOutput(dir / "new.orvp"), PanoramaKind::Strip);
    EXPECT_EQ(KindOfOutput(dir / "new.orvp2"), PanoramaKind::Container);
    EXPECT_EQ(KindOfOutput(dir / "new.jpg"), PanoramaKind::None);
}

TEST(PanoramaDecode, FilesAndWhatTheyGive) {
    struct Case {
        std::string path;
        Status status;
        bool overlay;
    };
    const Case cases[] = {
        {Sample("sample.orvp"), Status::Ok, true},
        {Sample("sample-jpeg.orvp"), Status::Ok, true},
        {Sample("sample.orvp2"), Status::Ok, true},
        {Container("both_items.orvp"), Status::Ok, true},
        {Container("profile_only.orvp"), Status::Ok, false},
        {Container("real_profile.orvp"), Status::Ok, false},
        {Container("minimal.orvp2"), Status::Ok, false},
        {Container("overlay_not_an_image.orvp2"), Status::Ok, false},
        {Container("huge_length.orvp2"), Status::Ok, false},
        {Container("not_an_image.orvp"), Status::BadInput, false},
        {Container("empty_image.orvp2"), Status::BadInput, false},
        {Container("image_not_an_image.orvp2"), Status::BadInput, false},
        {Container("header_only.orvp2"), Status::BadInput, false},
        {Container("missing.orvp2"), Status::BadInput, false},
        {Container("missing.orvp"), Status::BadInput, false},
        {Sample("sample.ORVP"), Status::Unsupported, false},
        {Sample("sample.png"), Status::BadInput, false},  // read as a photo, and there is none
        {Sample("sample.txt"), Status::Unsupported, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const DecodedPanorama d = DecodePanorama(c.path);
        EXPECT_EQ(d.outcome.status, c.status) << d.outcome.reason;
        EXPECT_EQ(d.Strip() != nullptr, c.status == Status::Ok);
        EXPECT_EQ(d.Photo(), nullptr);
        EXPECT_EQ(d.overlay != nullptr, c.overlay);
        EXPECT_EQ(d.outcome.reason.empty(), c.status == Status::Ok);
    }
}

TEST(PanoramaDecode, OverlayPlacementOfBothFileTypes) {
    const DecodedPanorama container = DecodePanorama(Container("with_overlay.orvp2"));
    ASSERT_EQ(container.outcome.status, Status::Ok);
    orv::test::ExpectOverlay(container, 40, 20, {12.5, 7.25, 30, 7, 50});

    // The strip and the container of the sample carry the same picture.
    const DecodedPanorama strip = DecodePanorama(Sample("sample.orvp"));
    const DecodedPanorama packed = DecodePanorama(Sample("sample.orvp2"));
    ASSERT_EQ(strip.outcome.status, Status::Ok);
    ASSERT_EQ(packed.outcome.status, Status::Ok);
    EXPECT_EQ(strip.Strip()->Width(), 6 * strip.Strip()->Height());
    EXPECT_EQ(strip.Strip()->Width(), packed.Strip()->Width());
    EXPECT_EQ(strip.placement.anchor, packed.placement.anchor);
    EXPECT_EQ(strip.placement.size, packed.placement.size);
}

TEST(PanoramaDecode, ReducedForPreviews) {
    orv::image::DecodeOptions options;
    options.minHeight = 16;
    const DecodedPanorama full = DecodePanorama(Sample("sample-jpeg.orvp"));
    const DecodedPanorama reduced = DecodePanorama(Sample("sample-jpeg.orvp"), DecodeRequest::Whole(options));
    ASSERT_EQ(reduced.outcome.status, Status::Ok);
    EXPECT_LT(reduced.Strip()->Height(), full.Strip()->Height());
    EXPECT_GE(reduced.Strip()->Height(), 16u);
    EXPECT_TRUE(reduced.overlay) << "the overlay is read from the metadata as before";
}

TEST(PanoramaDecode, SafeOnSeveralThreadsAtOnce) {
    std::vector<std::future<DecodedPanorama>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(std::async(std::launch::async, [i] {
            return DecodePanorama(i % 2 ? Sample("sample.orvp2") : Sample("sample-jpeg.orvp"));
        }));
    }
    for (auto& run : runs) {
        const DecodedPanorama d = run.get();
        EXPECT_EQ(d.outcome.status, Status::Ok);
        EXPECT_TRUE(d.overlay);
    }
}

TEST(PanoramaPrefetch, AnOpenTakesTheDecodeStartedForItsPath) {
    PanoramaPrefetch prefetch;
    const std::string jpeg = Sample("sample-jpeg.orvp"), container = Sample("sample.orvp2");
    prefetch.Start(jpeg, {});
    EXPECT_FALSE(prefetch.Take(container)) << "another path decodes by itself";
    std::optional<DecodedPanorama> taken = prefetch.Take(jpeg);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->outcome.status, Status::Ok);
    EXPECT_TRUE(taken->overlay);
    EXPECT_FALSE(prefetch.Take(jpeg)) << "taken once";

    // A later start gives up the earlier one; a failure comes with its reason.
    prefetch.Start(jpeg, {});
    prefetch.Start(Container("not_an_image.orvp"), {});
    EXPECT_FALSE(prefetch.Take(jpeg));
    taken = prefetch.Take(Container("not_an_image.orvp"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->outcome.status, Status::BadInput);
    EXPECT_FALSE(taken->outcome.reason.empty());
}
