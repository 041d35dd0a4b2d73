// JPEG through libjpeg-turbo, scanlines decoded straight into the BGRA
// pixels. libjpeg's default error handler ends the process; ours jumps back
// instead, and the jumps stay inside the small functions that call setjmp.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <memory>
#include <cstring>
#include <vector>

#include "Decoded.h"
#include "ExifIfd.h"
#include "JpegErrors.h"
#include "RowDecoding.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace orv::image {
namespace {

// A progressive file with more scans than this is hostile: each scan makes
// libjpeg walk the whole coefficient buffer again.
constexpr int kMaxScans = 1000;

void OnMessage(j_common_ptr cinfo, int level) {
    // Warnings are recoverable, but a file that ends early leaves rows of
    // grey that must not pass for an image.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegErrors*>(cinfo->err)->truncated = true;
    }
}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_NOT_COMPILED;  // any code: we only stop
            std::snprintf(reinterpret_cast<JpegErrors*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                          "more than %d scans", kMaxScans);
            longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
        }
    }
}

// The smallest of the scales 1/8, 1/4, 1/2 that keeps the height at least
// minHeight; the output size follows from it.
void ChooseScale(jpeg_decompress_struct* cinfo, uint32_t minHeight) {
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    if (minHeight > 0) {
        for (unsigned denom : {8u, 4u, 2u}) {
            if (cinfo->image_height / denom >= minHeight) {
                cinfo->scale_denom = denom;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(cinfo);
}

// Reading a file as the decoder asks for it, a buffer at a time, instead of
// reading it whole first: a preview of a large file then never holds it in
// memory (nor pays for the pages), and a progressive one read to its DC only
// leaves the rest of the file unread. At the end of the file a fake EOI
// marker is given with libjpeg's warning, as its memory source does, and the
// warning marks the image as cut off.
struct FileSource {
    jpeg_source_mgr pub;
    int fd;
    uint64_t remaining = UINT64_MAX;  // bytes of the region left to read
    JOCTET buffer[64 * 1024];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    ssize_t n;
    const size_t want = size_t(std::min<uint64_t>(sizeof src->buffer, src->remaining));
    do {
        n = want == 0 ? 0 : read(src->fd, src->buffer, want);
    } while (n < 0 && errno == EINTR);
    if (n > 0) src->remaining -= uint64_t(n);
    if (n <= 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
        src->pub.next_input_byte = kEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0 && size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo);  // gives at least the fake EOI
    }
    if (count > 0) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= size_t(count);
    }
}

void TermSource(j_decompress_ptr) {}

// Where the compressed bytes come from: a buffer in memory, or a file read
// as decoding goes (file non-null).
struct JpegInput {
    ByteSpan bytes;
    FileSource* file = nullptr;
};

void InstallSource(jpeg_decompress_struct* cinfo, const JpegInput& input) {
    if (!input.file) {
        jpeg_mem_src(cinfo, input.bytes.data, static_cast<unsigned long>(input.bytes.size));
        return;
    }
    FileSource* src = input.file;
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    cinfo->src = &src->pub;
}

bool ReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* err, jpeg_progress_mgr* progress, const JpegInput& input,
                uint32_t minHeight) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);  // clears every field but the error manager
    cinfo->progress = progress;
    InstallSource(cinfo, input);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    ChooseScale(cinfo, minHeight);
    return true;
}

// Rows of BGRA; CMYK and YCCK files give rows of CMYK, which ConvertCmyk
// then turns into BGRA in place.
void ChooseOutputSpace(jpeg_decompress_struct* cinfo) {
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
}

// The first rowCount rows. Rows that a decoder stuck for want of input never
// delivers count as a file that ends early (our sources never run dry, so
// that is defence only).
void ReadScanlines(jpeg_decompress_struct* cinfo, JpegErrors* err, uint8_t* pixels, size_t stride,
                   JDIMENSION rowCount) {
    JSAMPROW rows[16];
    while (cinfo->output_scanline < rowCount) {
        const JDIMENSION n = std::min<JDIMENSION>(16, rowCount - cinfo->output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = pixels + size_t(cinfo->output_scanline + i) * stride;
        if (jpeg_read_scanlines(cinfo, rows, n) == 0) {
            err->truncated = true;
            return;
        }
    }
}

bool ReadPixels(jpeg_decompress_struct* cinfo, JpegErrors* err, uint8_t* pixels, size_t stride,
                JDIMENSION rowCount) {
    if (setjmp(err->jump)) return false;
    ChooseOutputSpace(cinfo);
    jpeg_start_decompress(cinfo);
    ReadScanlines(cinfo, err, pixels, stride, rowCount);
    // Only a decode that read every row may finish (which reads to the end).
    if (rowCount < cinfo->output_height) jpeg_abort_decompress(cinfo);
    else jpeg_finish_decompress(cinfo);
    return true;
}

// At 1/8 scale each block's pixels come from its DC coefficient alone
// (a subsampled colour block's 2x2 pixels then all show its DC), and a
// progressive file sends the DC coefficients of every block before any
// detail. A preview at that scale reads on only until every component's DC
// is known to its last bit but one (a step of at most 1/8 of a quantiser) and
// leaves the rest of the file, typically nine tenths of it, unread.
bool DcIsKnown(const jpeg_decompress_struct* cinfo) {
    for (int c = 0; c < cinfo->num_components; ++c) {
        const int bits = cinfo->coef_bits[c][0];  // -1 until the first DC scan
        if (bits < 0 || bits > 1) return false;
    }
    return true;
}

bool ReadProgressiveDc(jpeg_decompress_struct* cinfo, JpegErrors* err, uint8_t* pixels, size_t stride,
                       JDIMENSION rowCount) {
    if (setjmp(err->jump)) return false;
    ChooseOutputSpace(cinfo);
    cinfo->buffered_image = TRUE;
    cinfo->do_block_smoothing = FALSE;  // no guessed detail: the DC alone
    jpeg_start_decompress(cinfo);
    for (;;) {
        const int r = jpeg_consume_input(cinfo);
        if (r == JPEG_REACHED_EOI || r == JPEG_SUSPENDED) break;
        if (r == JPEG_SCAN_COMPLETED && DcIsKnown(cinfo)) break;
    }
    jpeg_start_output(cinfo, cinfo->input_scan_number);
    ReadScanlines(cinfo, err, pixels, stride, rowCount);
    // A file that ends before its DC is complete fails like any cut-off file.
    if (!DcIsKnown(cinfo)) err->truncated = true;
    jpeg_abort_decompress(cinfo);
    return true;
}

// CMYK to BGRA. Files with an Adobe marker (nearly all CMYK files) store the
// inks inverted.
void ConvertCmyk(uint8_t* pixels, size_t count, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        const unsigned c = p[0] ^ flip, m = p[1] ^ flip, y = p[2] ^ flip, k = p[3] ^ flip;
        p[0] = static_cast<uint8_t>(y * k / 255);
        p[1] = static_cast<uint8_t>(m * k / 255);
        p[2] = static_cast<uint8_t>(c * k / 255);
        p[3] = 255;
    }
}

// Item 34675 from the APP2 ICC_PROFILE chunks, joined in sequence order; only
// a complete set of chunks (each number from 1 to the count exactly once)
// makes an item. Items of IFD0 from the first APP1 Exif block; item 700 from
// the first APP1 block of the main XMP packet (extended XMP, which continues
// it in blocks of another name, is not read).
void ReadMarkers(jpeg_decompress_struct* cinfo, Decoded* out) {
    static const char kIcc[] = "ICC_PROFILE";  // with its NUL: 12 bytes
    static const char kExif[] = "Exif\0";      // "Exif" NUL NUL: 6 bytes
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL: 29 bytes
    std::vector<const jpeg_marker_struct*> chunks;
    int count = -1;
    bool iccBroken = false;
    const jpeg_marker_struct* exif = nullptr;
    for (auto* m = cinfo->marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof kXmp &&
            std::memcmp(m->data, kXmp, sizeof kXmp) == 0) {
            out->AddProperty(kTagXmp, kPropertyUndefined,
                             std::vector<uint8_t>(m->data + sizeof kXmp, m->data + m->data_length));
            continue;
        }
        if (m->marker == JPEG_APP0 + 2 && m->data_length >= 14 && std::memcmp(m->data, kIcc, 12) == 0) {
            const int seq = m->data[12], total = m->data[13];
            if (count < 0) count = total;
            if (total != count || seq < 1 || seq > total) iccBroken = true;
            chunks.push_back(m);
        } else if (m->marker == JPEG_APP0 + 1 && !exif && m->data_length >= 6 &&
                   std::memcmp(m->data, kExif, 6) == 0) {
            exif = m;
        }
    }
    if (!chunks.empty() && !iccBroken && static_cast<int>(chunks.size()) == count) {
        std::sort(chunks.begin(), chunks.end(), [](auto* a, auto* b) { return a->data[12] < b->data[12]; });
        bool complete = true;
        std::vector<uint8_t> profile;
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (chunks[i]->data[12] != i + 1) complete = false;
            profile.insert(profile.end(), chunks[i]->data + 14, chunks[i]->data + chunks[i]->data_length);
        }
        if (complete) out->AddProperty(kTagIccProfile, kPropertyUndefined, std::move(profile));
    }
    if (exif) ReadIfd0Items(exif->data + 6, exif->data_length - 6, out);
}

// A decompressor with our error and progress hooks, destroyed with it. It
// lives in the callers of the functions that call setjmp, never in theirs.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrors err{};
    jpeg_progress_mgr progress{};

    Decompressor() {
        cinfo.err = UseJpegErrors(&err, OnMessage);
        progress.progress_monitor = OnProgress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

void DecodeJpegFrom(const JpegInput& input, Decoded* out) {
    Decompressor d;
    jpeg_decompress_struct& cinfo = d.cinfo;
    JpegErrors& err = d.err;
    if (!ReadHeader(&cinfo, &err, &d.progress, input, out->options.minHeight)) {
        out->Fail(Status::CorruptData, std::string("JPEG header: ") + err.message);
    } else if (out->AllocatePixels(cinfo.output_width, cinfo.output_height)) {
        // The saved markers live only until jpeg_finish_decompress.
        ReadMarkers(&cinfo, out);
        const size_t stride = size_t{out->width} * 4;
        const bool dcOnly = cinfo.progressive_mode && cinfo.scale_denom == 8;
        const uint32_t rowCount = RowsToDecode(out->height, out->options.rowsNeeded);
        if (!(dcOnly ? ReadProgressiveDc : ReadPixels)(&cinfo, &err, out->pixels.get(), stride, rowCount)) {
            out->Fail(Status::CorruptData, std::string("JPEG data: ") + err.message);
        } else if (err.truncated) {
            out->Fail(Status::CorruptData, "the file ends early");
        } else {
            if (cinfo.out_color_space == JCS_CMYK)
                ConvertCmyk(out->pixels.get(), size_t{out->width} * rowCount, cinfo.saw_Adobe_marker);
            out->RepeatLastRow(rowCount);
        }
    }
}


}  // namespace

void DecodeJpeg(ByteSpan bytes, Decoded* out) { DecodeJpegFrom(JpegInput{bytes}, out); }

void DecodeJpegFile(int fd, Decoded* out) {
    auto source = std::make_unique<FileSource>();
    source->fd = fd;
    DecodeJpegFrom(JpegInput{{}, source.get()}, out);
}

namespace {

// A JPEG decoded a band of scanlines at a time, from a file region read as
// decoding goes or from bytes in memory.
class JpegRowDecoder : public RowDecoder {
public:
    ~JpegRowDecoder() override {
        if (m_fd >= 0) close(m_fd);
    }

    bool Open(const EncodedSource& source, const ScaleChooser& chooseScale) {
        m_format = EncodedFormat::Jpeg;
        m_streams = true;
        JpegInput input;
        uint64_t encodedSize = source.size;
        if (!source.path.empty()) {
            m_fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            if (m_fd < 0 || fstat(m_fd, &st) != 0) {
                return Fail(errno == ENOENT ? Status::FileNotFound : Status::AccessDenied,
                            std::string("cannot be opened: ") + std::strerror(errno));
            }
            const uint64_t fileSize = uint64_t(st.st_size);
            encodedSize = source.offset > fileSize ? 0 : fileSize - source.offset;
            if (source.length) encodedSize = std::min(encodedSize, source.length);
            if (lseek(m_fd, off_t(source.offset), SEEK_SET) < 0) return Fail(Status::AccessDenied, "cannot seek");
            m_file = std::make_unique<FileSource>();
            m_file->fd = m_fd;
            m_file->remaining = encodedSize;
            input.file = m_file.get();
        } else {
            input.bytes = {source.bytes, source.size};
        }
        jpeg_decompress_struct& cinfo = m_d.cinfo;
        if (!ReadHeader(&cinfo, &m_d.err, &m_d.progress, input, 0)) {
            return Fail(Status::CorruptData, std::string("JPEG header: ") + m_d.err.message);
        }
        m_fullWidth = cinfo.image_width;
        m_fullHeight = cinfo.image_height;
        if (const Status s = CheckStreamedSize(m_fullWidth, m_fullHeight, encodedSize, &m_message); s != Status::Ok) {
            m_status = s;
            return false;
        }
        Decoded markers;
        ReadMarkers(&cinfo, &markers);
        m_properties = std::move(markers.properties);
        const uint32_t scale = chooseScale ? chooseScale(m_fullWidth, m_fullHeight) : 1;
        if (!Start(scale)) return Fail(Status::CorruptData, std::string("JPEG data: ") + m_d.err.message);
        m_scale = cinfo.scale_denom;
        m_width = cinfo.output_width;
        m_height = cinfo.output_height;
        return true;
    }

protected:
    bool DecodeRows(uint8_t* rows, size_t stride, uint32_t count) override {
        if (!Read(rows, stride, count)) return Fail(Status::CorruptData, std::string("JPEG data: ") + m_d.err.message);
        if (m_d.err.truncated) return Fail(Status::CorruptData, "the file ends early");
        if (m_d.cinfo.out_color_space == JCS_CMYK) {
            for (uint32_t y = 0; y < count; ++y) {
                ConvertCmyk(rows + y * stride, m_width, m_d.cinfo.saw_Adobe_marker);
            }
        }
        return true;
    }

private:
    bool Start(uint32_t scale) {
        if (setjmp(m_d.err.jump)) return false;
        m_d.cinfo.scale_num = 1;
        m_d.cinfo.scale_denom = scale == 2 || scale == 4 || scale == 8 ? scale : 1;
        ChooseOutputSpace(&m_d.cinfo);
        jpeg_start_decompress(&m_d.cinfo);
        return true;
    }

    // The next count scanlines, and after the last one the rest of the file,
    // which tells whether it was whole.
    bool Read(uint8_t* rows, size_t stride, uint32_t count) {
        if (setjmp(m_d.err.jump)) return false;
        jpeg_decompress_struct* cinfo = &m_d.cinfo;
        JSAMPROW pointers[16];
        for (uint32_t done = 0; done < count;) {
            const JDIMENSION n = std::min<JDIMENSION>(16, count - done);
            for (JDIMENSION i = 0; i < n; ++i) pointers[i] = rows + size_t(done + i) * stride;
            const JDIMENSION got = jpeg_read_scanlines(cinfo, pointers, n);
            if (got == 0) {
                m_d.err.truncated = true;
                return true;
            }
            done += got;
        }
        if (cinfo->output_scanline == cinfo->output_height) jpeg_finish_decompress(cinfo);
        return true;
    }

    Decompressor m_d;
    std::unique_ptr<FileSource> m_file;
    int m_fd = -1;
};

}  // namespace

std::unique_ptr<RowDecoder> MakeJpegRowDecoder(const EncodedSource& source, const ScaleChooser& chooseScale) {
    auto decoder = std::make_unique<JpegRowDecoder>();
    decoder->Open(source, chooseScale);
    return decoder;
}

}  // namespace orv::image
