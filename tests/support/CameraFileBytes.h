// The bytes of dual-lens cameras' files, written here for the tests that
// read them: the trailer's chain of records at a file's end, and the
// protocol buffer's wire form of the metadata message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/camera/CameraTrailer.h"

namespace orv::test {

using Bytes = std::vector<uint8_t>;

inline void Le32(Bytes& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

struct Record {
    uint8_t kind, format;
    Bytes bytes;
};

// A file of `before` bytes of pictures, then the records (the first given
// lies first in the file), then the trailer's end. sizeDelta bends the size
// the end claims.
inline Bytes WithTrailer(size_t before, const std::vector<Record>& records, int64_t sizeDelta = 0) {
    Bytes file(before, 0xAB);
    const size_t start = file.size();
    for (const Record& r : records) {
        file.insert(file.end(), r.bytes.begin(), r.bytes.end());
        file.push_back(r.format);
        file.push_back(r.kind);
        Le32(file, uint32_t(r.bytes.size()));
    }
    file.insert(file.end(), 32, 0);
    Le32(file, uint32_t(int64_t(file.size() - start + 72 - 32) + sizeDelta));
    Le32(file, 3);
    const std::string mark = orv::panorama::kTrailerMark;
    file.insert(file.end(), mark.begin(), mark.end());
    return file;
}

// The protocol buffer's wire form, written here for the messages the tests
// read: a field's key, then a varint or a length and the bytes.
inline void Varint(Bytes& out, uint64_t v) {
    do {
        out.push_back(uint8_t((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
        v >>= 7;
    } while (v);
}

inline void Field(Bytes& out, int number, const Bytes& bytes) {
    Varint(out, uint64_t(number) << 3 | 2);
    Varint(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void Field(Bytes& out, int number, const std::string& text) { Field(out, number, Bytes(text.begin(), text.end())); }

inline void Field(Bytes& out, int number, uint64_t value) {
    Varint(out, uint64_t(number) << 3);
    Varint(out, value);
}

}  // namespace orv::test
