// The older spherical metadata of MP4 files: the XML found in a track's uuid
// box by a walk that checks every box's size, and its cropped area read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/video/SphericalV1.h"
#include "panorama/video/VideoPlacement.h"

using namespace orv::panorama;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one box: a big-endian 32-bit size, the four-letter type, then the content. With large,
// the 32-bit size is 1 and the true size follows the type as 64 bits, so the header is 16 bytes
// instead of 8. For example, Box("tkhd", Bytes(84)) is 92 bytes, or 100 when large.
Bytes Box(const char* type, const Bytes& content, bool large = false) {
    Bytes out;
    // The size counts the header as well as the content.
    const uint64_t size = content.size() + (large ? 16 : 8);
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    be32(large ? 1 : uint32_t(size));
    out.insert(out.end(), type, type + 4);
    if (large) {
        // The high word goes first, so the 64-bit size is written big-endian as two 32-bit halves.
        be32(uint32_t(size >> 32));
        be32(uint32_t(size));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Joins the parts in order, as sibling boxes lie in a file or in a parent's content.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A crop of 2000 x 1000 pixels at (1000, 500) on a 4000 x 2000 panorama: a quarter in from the
// left and from the top, half the width and half the height.
const std::string kXml =
    "<rdf:SphericalVideo xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
    "xmlns:GSpherical='http://ns.google.com/videos/1.0/spherical/'>"
    "<GSpherical:Spherical>true</GSpherical:Spherical>"
    "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
    "<GSpherical:FullPanoWidthPixels>4000</GSpherical:FullPanoWidthPixels>"
    "<GSpherical:FullPanoHeightPixels>2000</GSpherical:FullPanoHeightPixels>"
    "<GSpherical:CroppedAreaLeftPixels>1000</GSpherical:CroppedAreaLeftPixels>"
    "<GSpherical:CroppedAreaTopPixels>500</GSpherical:CroppedAreaTopPixels>"
    "<GSpherical:CroppedAreaImageWidthPixels>2000</GSpherical:CroppedAreaImageWidthPixels>"
    "<GSpherical:CroppedAreaImageHeightPixels>1000</GSpherical:CroppedAreaImageHeightPixels>"
    "</rdf:SphericalVideo>";

// A uuid box whose content is a fixed 16-byte identifier followed by the XML; otherUuid shows that
// a uuid box with other content is passed over.
Bytes Uuid(const std::string& xml) {
    Bytes content = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93, 0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
    content.insert(content.end(), xml.begin(), xml.end());
    return Box("uuid", content);
}

// The XML found in the file's bytes, or an empty string when there is none.
std::string Find(const Bytes& file) {
    MemoryByteSource source(file.data(), file.size());
    return FindSphericalV1Xml(source);
}

}  // namespace

TEST(SphericalV1, FoundInATrack) {
    // A uuid box without the identifier, placed ahead of the right one in the track, so the walk
    // has to look past it.
    const Bytes otherUuid = Box("uuid", Bytes(20, 7));
    const Bytes track = Box("trak", Cat({Box("tkhd", Bytes(84)), otherUuid, Uuid(kXml), Box("mdia", Bytes(30))}));
    struct Case {
        const char* what;
        Bytes file;
        bool found;
    };
    // The size-0 case zeroes the moov's whole size field, so the moov runs to the end of the file;
    // the free box given size 200 claims bytes that belong to the boxes after it.
    const Case cases[] = {
        {"the media data before the movie", Cat({Box("ftyp", Bytes(16)), Box("mdat", Bytes(500)),
                                                 Box("moov", Cat({Box("mvhd", Bytes(100)), track}))}),
         true},
        {"a second track", Cat({Box("moov", Cat({Box("trak", Box("tkhd", Bytes(84))), track}))}), true},
        {"64-bit sizes", Cat({Box("mdat", Bytes(40), true), Box("moov", track, true)}), true},
        {"a last box that runs to the end (size 0)",
         Cat({Box("ftyp", Bytes(8)), [&] { Bytes m = Box("moov", track); m[0] = m[1] = m[2] = m[3] = 0; return m; }()}),
         true},
        {"no uuid box", Cat({Box("moov", Box("trak", Box("tkhd", Bytes(84))))}), false},
        {"the uuid box outside a track", Cat({Box("moov", Uuid(kXml))}), false},
        {"a box larger than the file before it", Cat({[&] { Bytes b = Box("free", Bytes(8)); b[3] = 200; return b; }(),
                                                      Box("moov", track)}),
         false},
        {"a track larger than its movie", [&] {
             // The moov's header is 8 bytes, so the track's big-endian size starts at index 8 and
             // index 11 is its lowest byte.
             Bytes moov = Box("moov", track);
             moov[8 + 3] = uint8_t(moov[8 + 3] + 1);  // the track's size, one byte too many
             return moov;
         }(),
         false},
        {"no bytes", Bytes{}, false},
        {"a Matroska file", Bytes{0x1a, 0x45, 0xdf, 0xa3, 0x9f, 0x42, 0x86, 0x81, 0x01}, false},
    };
    for (const Case& c : cases) {
        // Found cases must give kXml byte for byte and the rest an empty string; the label names
        // the case that fails.
        EXPECT_EQ(Find(c.file), c.found ? kXml : "") << c.what;
    }
}

TEST(SphericalV1, TheCroppedArea) {
    const auto crop = ReadSphericalV1Crop(kXml);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->fullWidth, 4000);
    EXPECT_EQ(crop->left, 1000);
    EXPECT_EQ(crop->height, 1000);

    // Placed: the crop's shares of the sphere, unless the container's own
    // bounds say otherwise.
    orv::video::SphericalFacts facts;
    facts.projection = orv::video::SphericalProjection::Equirect;
    // With no bounds in the facts, the crop decides: 1000/4000 = 0.25 left, 500/2000 = 0.25 top,
    // 2000/4000 = 0.5 wide, 1000/2000 = 0.5 high.
    VideoPlacement p = PlaceVideo(facts, 1024, 512, crop);
    ASSERT_TRUE(p.ok) << p.whyNot;
    EXPECT_DOUBLE_EQ(p.left, 0.25);
    EXPECT_DOUBLE_EQ(p.top, 0.25);
    EXPECT_DOUBLE_EQ(p.width, 0.5);
    EXPECT_DOUBLE_EQ(p.height, 0.5);
    // A left bound of a quarter of 2^32 makes the container's bounds the ones used: left is 0.25
    // from that bound, and the unset top bound gives 0 rather than the crop's 0.25.
    facts.boundLeft = 0x40000000;
    p = PlaceVideo(facts, 1024, 512, crop);
    ASSERT_TRUE(p.ok);
    EXPECT_DOUBLE_EQ(p.left, 0.25);
    EXPECT_DOUBLE_EQ(p.top, 0);  // the container's bounds, not the XML's

    // A copy of kXml with the first occurrence of from replaced; from must occur in it.
    auto with = [](const std::string& from, const std::string& to) {
        std::string xml = kXml;
        xml.replace(xml.find(from), from.size(), to);
        return xml;
    };
    struct Case {
        const char* what;
        std::string xml;
        bool some, placeable;
    };
    // In the taller case, the top of 1500 plus the height of 1000 passes the panorama's 2000. Past
    // the right edge, a left of 3500 plus a width of 2000 is 5500 of 4000, yet it is placeable
    // because the sphere wraps sideways.
    const Case cases[] = {
        {"no crop fields", "<x xmlns:GSpherical='http://ns.google.com/videos/1.0/spherical/'>"
                           "<GSpherical:Spherical>true</GSpherical:Spherical></x>",
         false, false},
        {"a field missing", with("<GSpherical:CroppedAreaTopPixels>500</GSpherical:CroppedAreaTopPixels>", ""), true,
         false},
        {"taller than the sphere", with(">500<", ">1500<"), true, false},
        {"a width of 0", with(">2000</GSpherical:CroppedAreaImageWidthPixels", ">0</GSpherical:CroppedAreaImageWidthPixels"),
         true, false},
        {"running past the right edge, which wraps", with(">1000</GSpherical:CroppedAreaLeftPixels",
                                                          ">3500</GSpherical:CroppedAreaLeftPixels"),
         true, true},
        {"the photo namespace, not the video's", [] {
             std::string xml = kXml;
             // The 20 characters are swapped for 20 others, which changes only the namespace; the
             // elements keep their GSpherical prefix, yet none are read.
             xml.replace(xml.find("videos/1.0/spherical"), 20, "photos/1.0/panorama/");
             return xml;
         }(),
         false, false},
    };
    for (const Case& c : cases) {
        const auto read = ReadSphericalV1Crop(c.xml);
        // Only a crop that was read is placed, on plain equirect facts with no bounds, so the crop
        // alone decides whether it can be placed.
        EXPECT_EQ(read.has_value(), c.some) << c.what;
        if (!read) continue;
        orv::video::SphericalFacts plain;
        plain.projection = orv::video::SphericalProjection::Equirect;
        const VideoPlacement placed = PlaceVideo(plain, 1024, 512, read);
        EXPECT_EQ(placed.ok, c.placeable) << c.what << ": " << placed.whyNot;
    }
}
