/*
 * Walks the PNG's chunks up to IEND and turns the first ICC profile, the first "Description" text
 * and the first XMP iTXt into properties of the Decoded, inflating compressed items within a
 * bound. A chunk with a bad CRC is skipped, and the walk stops at the first chunk whose length
 * runs past the data. Exif from the first eXIf chunk is read after the walk.
 */
#include "PngMetadata.h"

#include <zlib.h>

#include <cstring>
#include <string_view>

#include "platform/memory/ByteReader.h"
#include "ExifIfd.h"
#include "Inflate.h"

namespace orv::image {

using orv::memory::ByteReader;
namespace {

constexpr std::string_view kDescription = "Description";
constexpr std::string_view kXmpKeyword = "XML:com.adobe.xmp";

// The keyword of a tEXt, zTXt or iTXt chunk: the bytes before its first NUL.
std::string_view Keyword(const uint8_t* d, size_t n) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(d, 0, n));
    // A body with no NUL gives an empty keyword, which matches neither wanted keyword.
    return nul ? std::string_view(reinterpret_cast<const char*>(d), size_t(nul - d)) : std::string_view();
}

// The text of a tEXt, zTXt or iTXt chunk, inflated where it is compressed;
// false for a broken chunk.
bool ChunkText(std::string_view type, const uint8_t* d, size_t n, std::vector<uint8_t>* text) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(d, 0, n));
    if (!nul) return false;
    size_t pos = size_t(nul - d) + 1;
    if (type == "tEXt") {
        text->assign(d + pos, d + n);
    } else if (type == "zTXt") {
        if (pos >= n || d[pos] != 0) return false;  // compression method 0 only
        // The deflate data starts after the method byte, at pos + 1.
        if (!InflateBounded(d + pos + 1, n - pos - 1, kMaxInflatedItem, text)) return false;
    } else {  // iTXt: flag, method, language tag NUL, translated keyword NUL, text
        if (pos + 2 > n) return false;
        const bool compressed = d[pos] != 0;
        if (compressed && d[pos + 1] != 0) return false;
        pos += 2;
        // Skips the language tag and the translated keyword, each ended by a NUL; for
        // "en\0Title\0abc", pos ends on "abc". A missing NUL, or pos already at n, makes the chunk
        // broken.
        for (int field = 0; field < 2; ++field) {
            const auto* end = static_cast<const uint8_t*>(std::memchr(d + pos, 0, n - pos));
            if (!end) return false;
            pos = size_t(end - d) + 1;
        }
        if (compressed) {
            if (!InflateBounded(d + pos, n - pos, kMaxInflatedItem, text)) return false;
        } else {
            text->assign(d + pos, d + n);
        }
    }
    return true;
}

}  // namespace

void ReadPngMetadata(const uint8_t* data, size_t size, Decoded* out) {
    ByteReader r(data, size);
    bool haveIcc = false, haveDescription = false, haveXmp = false;
    const uint8_t* exif = nullptr;
    size_t exifSize = 0;
    // Starts at 8, past the PNG signature; each chunk is 4 length bytes, 4 type bytes, the body
    // and a 4-byte CRC.
    for (size_t pos = 8;;) {
        uint32_t length = 0;
        // For example, length 10 at pos 8 needs bytes 16 to 29, the body and its CRC, to lie
        // inside the data.
        if (!r.U32BE(pos, &length) || length > 0x7FFFFFFF || !r.Has(pos + 8, size_t{length} + 4)) break;
        const std::string_view type(reinterpret_cast<const char*>(data + pos + 4), 4);
        const uint8_t* body = data + pos + 8;
        uint32_t storedCrc = 0;
        // Cannot fail, since the check above covered these four bytes.
        r.U32BE(pos + 8 + length, &storedCrc);
        const size_t next = pos + 12 + length;
        if (type == "IEND") break;
        const bool wanted = type == "iCCP" || type == "tEXt" || type == "zTXt" || type == "iTXt" ||
                            type == "eXIf";
        // The CRC covers the type and the body, length + 4 bytes from pos + 4.
        if (!wanted || crc32(0, data + pos + 4, length + 4) != storedCrc) {
            pos = next;
            continue;
        }
        if (type == "iCCP" && !haveIcc) {
            // Profile name (1 to 79 bytes), NUL, compression method 0, zlib data.
            const auto* nul = static_cast<const uint8_t*>(std::memchr(body, 0, length));
            std::vector<uint8_t> profile;
            // nul[1] is the compression method; the first test keeps that byte inside the body.
            if (nul && nul + 1 < body + length && nul[1] == 0 &&
                InflateBounded(nul + 2, length - size_t(nul + 2 - body), kMaxInflatedItem, &profile)) {
                out->AddProperty(kTagIccProfile, kPropertyUndefined, std::move(profile));
                haveIcc = true;
            }
        } else if (type == "eXIf") {
            if (!exif) {
                exif = body;
                exifSize = length;
            }
        } else if (const std::string_view keyword = Keyword(body, length);
                   keyword == kDescription && !haveDescription) {
            // As 8-bit text with a terminating NUL.
            std::vector<uint8_t> text;
            // A broken chunk leaves haveDescription false, so a later chunk may still supply the
            // description.
            if (ChunkText(type, body, length, &text)) {
                text.push_back(0);
                out->AddProperty(kTagImageDescription, kPropertyAscii, std::move(text));
                haveDescription = true;
            }
        } else if (keyword == kXmpKeyword && type == "iTXt" && !haveXmp) {
            std::vector<uint8_t> text;
            if (ChunkText(type, body, length, &text)) {
                out->AddProperty(kTagXmp, kPropertyUndefined, std::move(text));
                haveXmp = true;
            }
        }
        pos = next;
    }
    // Last, so that the dedicated chunks win over Exif items of the same id.
    if (exif) ReadIfd0Items(exif, exifSize, out);
}

}  // namespace orv::image
