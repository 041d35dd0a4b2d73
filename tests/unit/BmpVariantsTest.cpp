// BMP: every variant in tests/fixtures/images/bmp (made by
// make_bmp_fixtures.py) decodes to exactly the pixels Qt's BMP reader gives,
// which is how the viewer read BMP before; broken and oversized files fail
// with the right status before any pixel is allocated.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "support/TempDir.h"

using namespace orv::image;

namespace {

std::string Fixture(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/images/bmp/" + name; }

struct Variant {
    const char* file;
    // How far a channel may be from Qt's. Five- and six-bit channels are
    // widened here by repeating their top bits, so that full white stays
    // white; Qt shifts them, which made it 248.
    int tolerance;
};

class BmpVariant : public testing::TestWithParam<Variant> {};

TEST_P(BmpVariant, DecodesAsQtDoes) {
    const std::string path = Fixture(GetParam().file);
    QImage reference(QString::fromStdString(path), "bmp");
    ASSERT_FALSE(reference.isNull()) << "Qt cannot read the fixture";
    reference.convertTo(QImage::Format_ARGB32);  // BGRA in memory, not premultiplied

    std::unique_ptr<Image> ours = Image::FromFile(path);
    ASSERT_EQ(ours->LastStatus(), Status::Ok) << ours->LastMessage();
    ASSERT_EQ(int(ours->Width()), reference.width());
    ASSERT_EQ(int(ours->Height()), reference.height());
    LockedBits bits;
    ASSERT_EQ(ours->LockBits({0, 0, int(ours->Width()), int(ours->Height())}, &bits), Status::Ok);
    int worst = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < reference.height(); ++y) {
        const uint8_t* mine = bits.scan0 + size_t(y) * bits.stride;
        const uint8_t* theirs = reference.constScanLine(y);
        for (int i = 0; i < reference.width() * 4; ++i) worst = std::max(worst, std::abs(mine[i] - theirs[i]));
        for (int x = 0; x < reference.width(); ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, mine + x * 4, 4);
            colours.insert(pixel);
        }
    }
    EXPECT_LE(worst, GetParam().tolerance) << "the largest difference from Qt's pixels";
    EXPECT_GE(colours.size(), 2u) << "the fixture's pattern came through";
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BmpVariant,
    testing::Values(Variant{"pil_1bit.bmp", 0}, Variant{"pil_8bit_palette.bmp", 0}, Variant{"pil_24bit.bmp", 0},
                    Variant{"pil_32bit.bmp", 0}, Variant{"v3_24bit_top_down.bmp", 0}, Variant{"v4_24bit.bmp", 0},
                    Variant{"os2_24bit.bmp", 0}, Variant{"os2_8bit_palette.bmp", 0},
                    Variant{"v3_4bit_palette.bmp", 0}, Variant{"v3_16bit_555.bmp", 7},
                    Variant{"v3_16bit_565_bitfields.bmp", 7}, Variant{"v5_32bit_alpha_bitfields.bmp", 0},
                    Variant{"v3_8bit_rle8.bmp", 0}, Variant{"v3_4bit_rle4.bmp", 0}),
    [](const testing::TestParamInfo<Variant>& info) {
        const std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

std::vector<uint8_t> Bytes(const std::string& name) { return orv::test::ReadBytes(Fixture(name)); }

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(BmpErrors, BrokenFilesFailWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Status status;
        const char* reason;  // a part of the message
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> cut = Bytes("pil_24bit.bmp");
        cut.resize(cut.size() - 40);
        cases.push_back({"rows cut off", cut, Status::CorruptData, "ends early"});
    }
    {
        std::vector<uint8_t> huge = Bytes("pil_24bit.bmp");
        Put32(huge, 18, 20000);
        Put32(huge, 22, 20000);
        cases.push_back({"a claim far beyond the file", huge, Status::TooLarge, "20000x20000 pixels claimed"});
        Put32(huge, 18, 65000);
        Put32(huge, 22, 65000);
        cases.push_back({"a claim beyond the budget", huge, Status::TooLarge, "exceed the budget"});
    }
    {
        std::vector<uint8_t> depth = Bytes("pil_24bit.bmp");
        depth[28] = 7;  // bits a pixel
        cases.push_back({"seven bits a pixel", depth, Status::CorruptData, "BMP"});
    }
    {
        std::vector<uint8_t> empty = Bytes("pil_24bit.bmp");
        Put32(empty, 18, 0);
        cases.push_back({"no columns", empty, Status::CorruptData, ""});
    }
    {
        std::vector<uint8_t> header = Bytes("pil_24bit.bmp");
        header.resize(20);
        Put32(header, 2, 0);  // no declared size: the header itself is cut
        cases.push_back({"the header cut", header, Status::CorruptData, ""});
    }
    {
        // The loader would size its buffer from these before reading them.
        std::vector<uint8_t> colours = Bytes("pil_24bit.bmp");
        Put32(colours, 46, 0xFFFFFFFF);
        cases.push_back({"four billion palette colours", colours, Status::CorruptData, "ends early"});
        std::vector<uint8_t> info = Bytes("pil_24bit.bmp");
        Put32(info, 14, 0xFFFFFFF0);
        cases.push_back({"an info header of 4 GB", info, Status::CorruptData, "ends early"});
        std::vector<uint8_t> offset = Bytes("pil_24bit.bmp");
        Put32(offset, 10, 0xFFFFFFE6);
        cases.push_back({"pixels 4 GB into the file", offset, Status::CorruptData, "ends early"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Image> image = Image::FromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(image->LastStatus(), c.status) << image->LastMessage();
        EXPECT_NE(image->LastMessage().find(c.reason), std::string::npos) << image->LastMessage();
    }
}

}  // namespace
