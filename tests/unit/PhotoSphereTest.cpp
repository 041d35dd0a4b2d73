// 360° photos without GL: the XMP packet from each format's own place, the
// photo-sphere fields in both XMP forms, packets that must give nothing, what
// the fields mean for the picture (crop, pose, opening view, each falling
// back on its own), and the decode step over the fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "panorama/decode/PanoramaDecode.h"
#include "panorama/photo/PhotoSphere.h"
#include "panorama/photo/PhotoSphereXmp.h"
#include "platform/image/Image.h"

using namespace orv::panorama;

namespace {

// Joins a name onto the photos folder under the fixture directory macro; every case in this file
// that reads a file goes through it.
std::string Photo(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/photos/" + name; }

// Wraps an rdf:Description in the xpacket, x:xmpmeta and rdf:RDF envelope, so each case writes
// only the description; the nesting it adds is what the depth cases below count on.
std::string Packet(const std::string& description) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           description + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Binds the GPano prefix to the panorama namespace. Cases that test a different prefix, or this
// prefix bound elsewhere, skip it and call Packet directly.
constexpr const char* kNs = "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"";

// Fields as attributes of a self-closing description. The text is pasted in as is, so each case
// must supply well-formed attribute syntax.
std::string Attributes(const std::string& attributes) {
    return Packet(std::string("<rdf:Description rdf:about=\"\" ") + kNs + " " + attributes + "/>");
}

// The same fields as child elements of the description, the other XMP form the reader has to
// accept.
std::string Elements(const std::string& elements) {
    return Packet(std::string("<rdf:Description rdf:about=\"\" ") + kNs + ">" + elements + "</rdf:Description>");
}

}  // namespace

// Each fixture stores one opening view in its own format's place. They must all read the same, so
// the values are checked once for all four.
TEST(PhotoSphere, EachFormatGivesItsPacket) {
    // The same opening view in each format's own place, in both forms.
    for (const char* name : {"view_attribute.jpg", "view_element.png", "view_attribute.tif", "view_element.webp"}) {
        SCOPED_TRACE(name);
        auto image = orv::image::Image::FromFile(Photo(name));
        ASSERT_EQ(image->LastStatus(), orv::image::Status::Ok) << image->LastMessage();
        const orv::image::PropertyItem* item = image->Property(orv::image::kTagXmp);
        ASSERT_NE(item, nullptr);
        // The property's bytes are viewed as characters with their size, with no copy and no need
        // for a terminating NUL.
        const PhotoSphereXmp xmp =
            ReadPhotoSphereXmp(std::string_view(reinterpret_cast<const char*>(item->value.data()), item->value.size()));
        EXPECT_EQ(xmp.projectionType.value_or(""), "equirectangular");
        // value_or(-1) turns a missing field into a visible wrong number in the failure message
        // rather than an empty optional.
        EXPECT_EQ(xmp.poseHeadingDegrees.value_or(-1), 30);
        EXPECT_EQ(xmp.initialViewHeadingDegrees.value_or(-1), 120);
        EXPECT_EQ(xmp.initialViewPitchDegrees.value_or(-1), 20);
        EXPECT_EQ(xmp.initialHorizontalFovDegrees.value_or(-1), 100);
    }
    // A picture without XMP has no item 700.
    auto plain = orv::image::Image::FromFile(Photo("plain.jpg"));
    // This passes trivially if the picture has no properties at all; it only fails if some id
    // equals kTagXmp.
    for (uint32_t id : plain->PropertyIds()) EXPECT_NE(id, orv::image::kTagXmp);
}

TEST(PhotoSphere, FieldsInBothFormsAndWhatDoesNotParse) {
    struct Case {
        const char* name;
        std::string packet;
        std::optional<std::string> type;
        std::optional<double> fullWidth, top, heading;
    };
    // The element form trims " 8000 " and accepts "+12". Only the namespace counts, so P: works
    // and GPano: bound elsewhere gives nothing. "8000px" and the overflowing "1e999" are dropped
    // one by one, and the heading 12 beside them is still read. With a repeated element, the first
    // value wins. The NULs are appended as a std::string, because a literal would end at the first
    // one.
    const Case cases[] = {
        {"attributes", Attributes("GPano:ProjectionType=\"equirectangular\" GPano:FullPanoWidthPixels=\"8000\" "
                                  "GPano:CroppedAreaTopPixels=\"12\" GPano:InitialViewHeadingDegrees=\"-45.5\""),
         "equirectangular", 8000, 12, -45.5},
        {"elements", Elements("<GPano:ProjectionType>equirectangular</GPano:ProjectionType>"
                              "<GPano:FullPanoWidthPixels> 8000 </GPano:FullPanoWidthPixels>"
                              "<GPano:CroppedAreaTopPixels>+12</GPano:CroppedAreaTopPixels>"),
         "equirectangular", 8000, 12, std::nullopt},
        {"another prefix for the namespace",
         Packet("<rdf:Description xmlns:P=\"http://ns.google.com/photos/1.0/panorama/\" P:FullPanoWidthPixels=\"64\"/>"),
         std::nullopt, 64, std::nullopt, std::nullopt},
        {"the prefix bound to another namespace",
         Packet("<rdf:Description xmlns:GPano=\"http://example.com/other/\" GPano:FullPanoWidthPixels=\"64\"/>"),
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"garbage numbers, each alone", Attributes("GPano:FullPanoWidthPixels=\"8000px\" GPano:CroppedAreaTopPixels=\"1e999\" "
                                                   "GPano:InitialViewHeadingDegrees=\"12\""),
         std::nullopt, std::nullopt, std::nullopt, 12},
        {"NaN and an empty value", Attributes("GPano:FullPanoWidthPixels=\"NaN\" GPano:CroppedAreaTopPixels=\"\""),
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"the first of two values", Elements("<GPano:FullPanoWidthPixels>10</GPano:FullPanoWidthPixels>"
                                             "<GPano:FullPanoWidthPixels>20</GPano:FullPanoWidthPixels>"),
         std::nullopt, 10, std::nullopt, std::nullopt},
        {"trailing NULs", Attributes("GPano:FullPanoWidthPixels=\"30\"") + std::string(5, '\0'), std::nullopt, 30,
         std::nullopt, std::nullopt},
    };
    // The optionals are compared whole, so a field that should be absent fails if any value is
    // read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoSphereXmp x = ReadPhotoSphereXmp(c.packet);
        EXPECT_EQ(x.projectionType, c.type);
        EXPECT_EQ(x.fullPanoWidthPixels, c.fullWidth);
        EXPECT_EQ(x.croppedAreaTopPixels, c.top);
        EXPECT_EQ(x.initialViewHeadingDegrees, c.heading);
    }
}

TEST(PhotoSphere, HostilePacketsGiveNothing) {
    const std::string field = "<GPano:FullPanoWidthPixels>64</GPano:FullPanoWidthPixels>";
    // For depth 5 the loop runs for i = 3 and 4, adding two empty <a> levels under the
    // description. The deepest element then sits five levels down. The field comes after that
    // chain, so it is read only if the depth is accepted.
    auto nested = [&](int depth) {
        // rdf:Description and x:xmpmeta and rdf:RDF are three levels already.
        std::string open, close;
        for (int i = 3; i < depth; ++i) open += "<a>", close += "</a>";
        return Elements(open + close + field);
    };
    // A prolog with an internal subset, where one entity expands to ten copies of another. With
    // the DOCTYPE-only case it shows that any document type makes the packet give nothing.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    // The comment alone is kMaxXmpBytes long, so the envelope pushes the packet over the limit.
    // The field comes before the comment, so an unread field shows the whole packet is refused,
    // not just cut off.
    std::string large = Elements(field + "<!-- " + std::string(kMaxXmpBytes, 'x') + " -->");
    struct Case {
        const char* name;
        std::string packet;
        bool fieldRead;
    };
    const Case cases[] = {
        {"nested as deep as allowed", nested(kMaxXmpDepth), true},
        {"nested one level deeper", nested(kMaxXmpDepth + 1), false},
        {"nested 200000 levels", nested(200000), false},
        {"entity declarations", laughs + Elements(field), false},
        {"a document type without entities", "<!DOCTYPE x>" + Elements(field), false},
        {"larger than allowed", large, false},
        {"not well-formed", Elements(field).substr(0, 200), false},
        {"not XML", "\x89PNG\r\n\x1a\n", false},
        {"empty", "", false},
    };
    // Only the presence of the full width is checked; it stands for whether the packet was read at
    // all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPhotoSphereXmp(c.packet).fullPanoWidthPixels.has_value(), c.fieldRead);
    }
}

TEST(PhotoSphere, WhatTheFieldsMean) {
    // Starts from an equirectangular XMP and sets the listed fields through pointers to members;
    // every field not listed stays empty.
    auto xmp = [](std::initializer_list<std::pair<std::optional<double> PhotoSphereXmp::*, double>> fields) {
        PhotoSphereXmp x;
        x.projectionType = "equirectangular";
        for (const auto& [field, value] : fields) x.*field = value;
        return x;
    };
    using X = PhotoSphereXmp;
    struct Case {
        const char* name;
        PhotoSphereXmp xmp;
        uint32_t width, height;
        EquirectLayout layout;
        OpeningView opening;
    };
    // Worked numbers: at a quarter, the 4000 × 1000 crop becomes 1000 × 250, so the full size is
    // 1000 × 500 and the top is 500 / 4 = 125. A crop with no place is centred: (4000 − 1000) / 2
    // = 1500 and (2000 − 500) / 2 = 750. A top of 150 with 100 rows overruns 200, so the crop is
    // centred at 50. A roll of 190 drops to 0. The opening yaw 30 − 300 = −270 comes out as 90.
    const Case cases[] = {
        {"no fields: the whole sphere", xmp({}), 400, 100, {400, 100, 0, 0, 0, 0}, {}},
        {"a 360 x 90 sweep", xmp({{&X::fullPanoWidthPixels, 4000}, {&X::fullPanoHeightPixels, 2000},
                                  {&X::croppedAreaImageWidthPixels, 4000}, {&X::croppedAreaImageHeightPixels, 1000},
                                  {&X::croppedAreaLeftPixels, 0}, {&X::croppedAreaTopPixels, 500}}),
         4000, 1000, {4000, 2000, 0, 500, 0, 0}, {}},
        {"the same scaled to a quarter", xmp({{&X::fullPanoWidthPixels, 4000}, {&X::fullPanoHeightPixels, 2000},
                                              {&X::croppedAreaImageWidthPixels, 4000},
                                              {&X::croppedAreaImageHeightPixels, 1000},
                                              {&X::croppedAreaLeftPixels, 0}, {&X::croppedAreaTopPixels, 500}}),
         1000, 250, {1000, 500, 0, 125, 0, 0}, {}},
        {"a crop without its place: centred", xmp({{&X::fullPanoWidthPixels, 4000}, {&X::fullPanoHeightPixels, 2000},
                                                   {&X::croppedAreaImageWidthPixels, 1000},
                                                   {&X::croppedAreaImageHeightPixels, 500}}),
         1000, 500, {4000, 2000, 1500, 750, 0, 0}, {}},
        {"only the full width: half as high", xmp({{&X::fullPanoWidthPixels, 4000}}), 4000, 1000,
         {4000, 2000, 0, 500, 0, 0}, {}},
        {"a crop below the full height: the place ignored",
         xmp({{&X::fullPanoWidthPixels, 400}, {&X::fullPanoHeightPixels, 200}, {&X::croppedAreaTopPixels, 150}}),
         400, 100, {400, 200, 0, 50, 0, 0}, {}},
        {"a full size smaller than the crop: ignored", xmp({{&X::fullPanoWidthPixels, 100}, {&X::fullPanoHeightPixels, 50}}),
         400, 200, {400, 200, 0, 0, 0, 0}, {}},
        {"a pose, and one out of range", xmp({{&X::posePitchDegrees, 12.5}, {&X::poseRollDegrees, 190}}), 400, 200,
         {400, 200, 0, 0, 12.5, 0}, {}},
        {"the opening view less the pose's heading",
         xmp({{&X::poseHeadingDegrees, 300}, {&X::initialViewHeadingDegrees, 30}, {&X::initialViewPitchDegrees, -10},
              {&X::initialHorizontalFovDegrees, 75}}),
         400, 200, {400, 200, 0, 0, 0, 0}, {90, -10, 75}},
        {"an opening view out of range", xmp({{&X::initialViewPitchDegrees, 95}, {&X::initialHorizontalFovDegrees, 0}}),
         400, 200, {400, 200, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture's own size is passed, and the XMP sizes are scaled to it, as in the quarter
        // case.
        const PhotoSphere s = ResolvePhotoSphere(c.xmp, c.width, c.height);
        // An ASSERT inside the loop ends the whole test at the first refused case, printing the
        // reason.
        ASSERT_TRUE(s.panorama) << s.whyNot;
        EXPECT_DOUBLE_EQ(s.layout.fullWidth, c.layout.fullWidth);
        EXPECT_DOUBLE_EQ(s.layout.fullHeight, c.layout.fullHeight);
        EXPECT_DOUBLE_EQ(s.layout.left, c.layout.left);
        EXPECT_DOUBLE_EQ(s.layout.top, c.layout.top);
        EXPECT_DOUBLE_EQ(s.layout.pitch, c.layout.pitch);
        EXPECT_DOUBLE_EQ(s.layout.roll, c.layout.roll);
        EXPECT_DOUBLE_EQ(s.opening.yaw, c.opening.yaw);
        // Compared as optionals: an expected {} opening view means no pitch and no field of view,
        // not zero.
        EXPECT_EQ(s.opening.pitchUp, c.opening.pitchUp);
        EXPECT_EQ(s.opening.horizontalFov, c.opening.horizontalFov);
    }
}

// With no XMP, a 2:1 shape within one pixel counts: 3999 and 4001 pass, 4002 does not. A declared
// equirectangular projection accepts 3000 × 2000, in any letter case. Cylindrical is refused even
// at 2:1.
TEST(PhotoSphere, WhichPicturesArePanoramas) {
    PhotoSphereXmp none, equirectangular, cylindrical, shouted;
    equirectangular.projectionType = "equirectangular";
    cylindrical.projectionType = "cylindrical";
    shouted.projectionType = "EQUIRECTANGULAR";
    struct Case {
        // A reference to the locals above, which outlive the case array.
        const PhotoSphereXmp& xmp;
        uint32_t width, height;
        bool panorama;
    };
    const Case cases[] = {
        {none, 4000, 2000, true},  {none, 4001, 2000, true},           {none, 3999, 2000, true},
        {none, 4002, 2000, false}, {none, 2000, 2000, false},          {equirectangular, 3000, 2000, true},
        {shouted, 3000, 2000, true}, {cylindrical, 4000, 2000, false}, {none, 0, 0, false},
    };
    for (const Case& c : cases) {
        const PhotoSphere s = ResolvePhotoSphere(c.xmp, c.width, c.height);
        EXPECT_EQ(s.panorama, c.panorama) << c.width << "x" << c.height << " " << c.xmp.projectionType.value_or("-");
        // A reason is given exactly when the picture is refused.
        EXPECT_EQ(s.whyNot.empty(), c.panorama);
    }
}

TEST(PhotoSphere, TheDecodeStepOverTheFixtures) {
    using Status = orv::ResultStatus;
    struct Case {
        const char* name;
        Status status;
        // Defaults, so most cases give only a name and a status.
        double yaw = 0;
        std::optional<double> pitchUp = std::nullopt;
        double top = 0;       // the layout's, in the picture's rows
        uint32_t face = 192;  // 512 / pi, to 64 pixels
    };
    // The view fixtures decode to yaw 120 − 30 = 90, their opening heading less their pose
    // heading, with pitch 20. The partial fixtures place the picture 64 or 32 rows down, and the
    // scaled one has a 128-pixel face. The hostile and broken packets still decode as plain
    // pictures.
    const Case cases[] = {
        {"plain.jpg", Status::Ok},
        {"view_attribute.jpg", Status::Ok, 90, 20},
        {"view_element.png", Status::Ok, 90, 20},
        {"view_attribute.tif", Status::Ok, 90, 20},
        {"view_element.webp", Status::Ok, 90, 20},
        {"partial.jpg", Status::Ok, 0, std::nullopt, 64},
        {"partial_scaled.webp", Status::Ok, 0, std::nullopt, 32, 128},
        {"levelled.jpg", Status::Ok},
        {"wide_equirectangular.jpg", Status::Ok},  // no full size: stretched over the sphere
        {"garbage_numbers.jpg", Status::Ok},
        {"crop_outside.jpg", Status::Ok},
        {"hostile_deep.png", Status::Ok},
        {"hostile_entities.png", Status::Ok},
        {"hostile_large.png", Status::Ok},
        {"broken_xml.jpg", Status::Ok},
        {"not_panorama.jpg", Status::NotPanorama},
        {"cylindrical.png", Status::NotPanorama},
        {"missing.jpg", Status::BadInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPanorama d = DecodePanorama(Photo(c.name));
        EXPECT_EQ(d.outcome.status, c.status) << d.outcome.reason;
        // A photo never fills the strip slot.
        EXPECT_EQ(d.Strip(), nullptr);
        // ASSERT, since the checks below dereference the photo; a refused file must come with no
        // photo at all.
        ASSERT_EQ(d.Photo() != nullptr, c.status == Status::Ok);
        EXPECT_EQ(d.outcome.reason.empty(), c.status == Status::Ok) << d.outcome.reason;
        // Refused files have no layout to check.
        if (!d.Photo()) continue;
        EXPECT_DOUBLE_EQ(d.opening.yaw, c.yaw);
        EXPECT_EQ(d.opening.pitchUp, c.pitchUp);
        EXPECT_DOUBLE_EQ(d.Photo()->layout.top, c.top);
        EXPECT_EQ(d.Photo()->faceSide, c.face);
    }
}
