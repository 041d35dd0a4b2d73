// Images decoded by rows: every format gives by bands the pixels a whole
// decode gives, scales are what libjpeg or box averaging make of them, a
// file that claims more than it could hold is refused at once; and JPEG
// files with restart markers (written by cjpeg) cut into runs decode on their
// own, without a warning, to exactly the pixels of the whole file.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "platform/image/JpegRestartRuns.h"
#include "platform/image/RowDecoder.h"

using namespace orv::image;

namespace {

std::string Fixture(const std::string& name) { return std::string(ORV_FIXTURE_DIR) + "/images/" + name; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

std::vector<uint8_t> WholePixels(Image& image) {
    LockedBits bits;
    EXPECT_EQ(image.LockBits({0, 0, int32_t(image.Width()), int32_t(image.Height())}, &bits), Status::Ok);
    std::vector<uint8_t> pixels(bits.scan0, bits.scan0 + size_t(image.Width()) * image.Height() * 4);
    image.UnlockBits(bits);
    return pixels;
}

// All rows of a decoder, read in bands of band rows.
std::vector<uint8_t> ReadAllRows(RowDecoder& decoder, uint32_t band) {
    std::vector<uint8_t> pixels(size_t(decoder.Width()) * decoder.Height() * 4);
    const size_t stride = size_t(decoder.Width()) * 4;
    for (uint32_t y = 0; y < decoder.Height(); y += band) {
        const uint32_t n = std::min(band, decoder.Height() - y);
        EXPECT_TRUE(decoder.ReadRows(pixels.data() + y * stride, stride, n)) << decoder.LastMessage();
    }
    return pixels;
}

// A run decoded by libjpeg itself, its warnings counted (none printed).
struct RunDecode {
    std::vector<uint8_t> rows;  // the run's own rows, BGRA
    long warnings = -1;
};

void Silent(j_common_ptr) {}

RunDecode DecodeRun(const JpegRun& run) {
    RunDecode out;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    err.output_message = Silent;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, run.bytes.get(), static_cast<unsigned long>(run.size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(size_t(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW at = row.data();
        const JDIMENSION y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &at, 1);
        if (y >= run.skipRows && y < run.skipRows + run.rows) out.rows.insert(out.rows.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&cinfo);
    out.warnings = err.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return out;
}

}  // namespace

TEST(RowDecode, BandsGiveWhatAWholeDecodeGives) {
    // Every format, in bands of a size that divides nothing.
    for (const char* name : {"jpeg_rgb420.jpg", "jpeg_cmyk.jpg", "jpeg_progressive.jpg", "png_rgb8.png",
                             "png_rgba16.png", "png_palette_trns.png", "png_interlaced.png", "tiff_rgba.tif",
                             "webp_lossless.webp", "gif_palette.gif", "jpeg_restart_420_every_row.jpg"}) {
        SCOPED_TRACE(name);
        auto whole = Image::FromFile(Fixture(name));
        ASSERT_EQ(whole->LastStatus(), Status::Ok);
        auto decoder = OpenRowDecoder(EncodedSource::File(Fixture(name)));
        ASSERT_EQ(decoder->LastStatus(), Status::Ok) << decoder->LastMessage();
        EXPECT_EQ(decoder->Width(), whole->Width());
        EXPECT_EQ(decoder->Height(), whole->Height());
        EXPECT_TRUE(ReadAllRows(*decoder, 7) == WholePixels(*whole));
        EXPECT_FALSE(decoder->ReadRows(nullptr, 0, 1)) << "no row past the last";
    }
    // Only JPEG and non-interlaced PNG come as the file is read.
    EXPECT_TRUE(OpenRowDecoder(EncodedSource::File(Fixture("png_rgb8.png")))->Streams());
    EXPECT_TRUE(OpenRowDecoder(EncodedSource::File(Fixture("jpeg_rgb420.jpg")))->Streams());
    EXPECT_FALSE(OpenRowDecoder(EncodedSource::File(Fixture("png_interlaced.png")))->Streams());
    EXPECT_FALSE(OpenRowDecoder(EncodedSource::File(Fixture("tiff_rgba.tif")))->Streams());
}

TEST(RowDecode, ScalesRegionsAndRefusals) {
    // A JPEG at half size is libjpeg's own scaled decode.
    auto half = OpenRowDecoder(EncodedSource::File(Fixture("jpeg_restart_420_every_row.jpg")),
                               [](uint32_t, uint32_t) { return 2; });
    ASSERT_EQ(half->LastStatus(), Status::Ok);
    EXPECT_EQ(half->Scale(), 2u);
    EXPECT_EQ(half->FullWidth(), 520u);
    EXPECT_EQ(half->Width(), 260u);
    EXPECT_EQ(half->Height(), 60u);
    DecodeOptions reduced;
    reduced.minHeight = 60;
    auto scaled = Image::FromFile(Fixture("jpeg_restart_420_every_row.jpg"), reduced);
    EXPECT_TRUE(ReadAllRows(*half, 16) == WholePixels(*scaled));
    // Any other format is averaged in boxes: a quarter of the PNG.
    auto quarter = OpenRowDecoder(EncodedSource::File(Fixture("png_noise_35x19.png")), [](uint32_t, uint32_t) { return 4; });
    ASSERT_EQ(quarter->LastStatus(), Status::Ok);
    EXPECT_EQ(quarter->Width(), 8u);
    EXPECT_EQ(quarter->Height(), 4u);
    auto whole = Image::FromFile(Fixture("png_noise_35x19.png"));
    EXPECT_TRUE(ReadAllRows(*quarter, 3) == WholePixels(*whole->Reduced(4)));

    // A file inside another, as a container holds its strip.
    const std::vector<uint8_t> jpeg = ReadBytes(Fixture("jpeg_rgb420.jpg"));
    const std::string dir = testing::TempDir();
    const std::string wrapped = dir + "/wrapped.bin";
    {
        std::ofstream out(wrapped, std::ios::binary);
        out << std::string(1000, 'x');
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        out << std::string(500, 'y');
    }
    auto inner = OpenRowDecoder(EncodedSource::File(wrapped, 1000, jpeg.size()));
    ASSERT_EQ(inner->LastStatus(), Status::Ok) << inner->LastMessage();
    auto plain = Image::FromFile(Fixture("jpeg_rgb420.jpg"));
    EXPECT_TRUE(ReadAllRows(*inner, 5) == WholePixels(*plain));

    // Refused at once, each with the reason.
    struct Refusal {
        const char* file;
        Status status;
        const char* says;
    };
    const Refusal refusals[] = {
        {"invalid_huge_size.jpg", Status::TooLarge, "60000x60000 pixels claimed by a "},
        {"invalid_huge_size.png", Status::TooLarge, "pixels claimed by a "},
        {"invalid_not_an_image.txt", Status::UnknownFormat, ""},
        {"missing.jpg", Status::FileNotFound, ""},
    };
    for (const Refusal& r : refusals) {
        auto decoder = OpenRowDecoder(EncodedSource::File(Fixture(r.file)));
        EXPECT_EQ(decoder->LastStatus(), r.status) << r.file << ": " << decoder->LastMessage();
        EXPECT_NE(decoder->LastMessage().find(r.says), std::string::npos) << decoder->LastMessage();
        EXPECT_FALSE(decoder->ReadRows(nullptr, 0, 1));
    }
    // A file that ends early fails when its rows run out, not before.
    auto cut = OpenRowDecoder(EncodedSource::File(Fixture("invalid_restart_truncated.jpg")));
    ASSERT_EQ(cut->LastStatus(), Status::Ok);
    std::vector<uint8_t> rows(size_t(cut->Width()) * cut->Height() * 4);
    EXPECT_FALSE(cut->ReadRows(rows.data(), size_t(cut->Width()) * 4, cut->Height()));
    EXPECT_EQ(cut->LastStatus(), Status::CorruptData);
    EXPECT_NE(cut->LastMessage().find("ends early"), std::string::npos) << cut->LastMessage();
}

TEST(JpegRestartRuns, RunsDecodeAloneToTheWholeFilesPixels) {
    struct Case {
        const char* file;
        std::vector<double> cuts;
        size_t runs;  // 0: not to be cut
    };
    const Case cases[] = {
        {"jpeg_restart_420_every_row.jpg", {0.15, 0.5, 0.85}, 4},
        {"jpeg_restart_420_every_row.jpg", {0.5}, 2},
        {"jpeg_restart_444_every_second_row.jpg", {0.15, 0.5, 0.85}, 4},
        {"jpeg_restart_seven_blocks.jpg", {0.5}, 0},   // restarts not at rows
        {"invalid_restart_truncated.jpg", {0.5}, 0},   // markers missing
        {"jpeg_rgb420.jpg", {0.5}, 0},                 // no restart markers
        {"jpeg_progressive.jpg", {0.5}, 0},
        {"jpeg_gray.jpg", {0.5}, 0},                   // one component: no interleaved scan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + std::to_string(c.cuts.size()) + " cuts");
        const std::vector<uint8_t> bytes = ReadBytes(Fixture(c.file));
        const std::vector<JpegRun> runs = SplitJpegAtRestarts(bytes.data(), bytes.size(), c.cuts, 16);
        ASSERT_EQ(runs.size(), c.runs);
        if (runs.empty()) continue;
        auto whole = Image::FromMemory(bytes.data(), bytes.size());
        const std::vector<uint8_t> expected = WholePixels(*whole);
        std::vector<uint8_t> joined;
        uint32_t nextRow = 0;
        for (const JpegRun& run : runs) {
            EXPECT_EQ(run.firstRow, nextRow);
            EXPECT_EQ(run.firstRow % 16, 0u);
            nextRow = run.firstRow + run.rows;
            const RunDecode decoded = DecodeRun(run);
            EXPECT_EQ(decoded.warnings, 0) << "run at row " << run.firstRow;
            joined.insert(joined.end(), decoded.rows.begin(), decoded.rows.end());
        }
        EXPECT_EQ(nextRow, whole->Height());
        EXPECT_TRUE(joined == expected) << "the runs' pixels are the whole file's";
    }
}
