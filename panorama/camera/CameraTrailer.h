// The trailer that some dual-lens cameras append to their photos and videos
// (.insp, .insv, .lrv): a chain of records read from the file's end. The
// file ends with 72 bytes of its own: 32 of padding, the trailer's whole size
// (4 bytes, little-endian, counted from the file's end), a version (4 bytes)
// and the 32 characters "8db42d694ccc418790edff439fe026bf". Before them lie
// the records, the last one first: each is its bytes, then a byte of format,
// a byte of kind and 4 bytes of size. The lens calibration is in the record
// of kind 1, a protocol-buffer message.
//
// Every size is checked against the trailer and the trailer against the file
// before anything is read by it, and the chain is walked in at most
// kMaxTrailerRecords steps, so that no file makes it read outside itself or
// walk for long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/result/Result.h"

namespace orv::panorama {

// Reads count bytes at offset into buffer: false unless all of them could be.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

// The kinds of record the program reads.
enum class TrailerRecordKind : uint8_t {
    Metadata = 1,  // the camera's metadata message, with the lens calibration
};

struct TrailerRecord {
    uint8_t kind = 0;
    uint8_t format = 0;   // 0 binary, 1 protocol buffer, 2 JSON
    uint64_t offset = 0;  // where its bytes start, counted from the file's start
    uint32_t size = 0;
};

struct CameraTrailer {
    bool present = false;  // false: the file does not end with the mark
    uint32_t version = 0;
    std::vector<TrailerRecord> records;  // as they lie from the file's end back

    // The last record of a kind written (the one nearest the end), or null.
    const TrailerRecord* Find(TrailerRecordKind kind) const;
};

inline constexpr size_t kTrailerEndSize = 72;
inline constexpr size_t kTrailerRecordHeadSize = 6;
inline constexpr size_t kMaxTrailerRecords = 1024;
inline constexpr char kTrailerMark[] = "8db42d694ccc418790edff439fe026bf";

// The trailer of a file of fileSize bytes. A file without the mark gives Ok
// with present false; one whose trailer does not fit gives BadInput saying
// what does not (the caller puts the file's name in front).
Result ReadCameraTrailer(uint64_t fileSize, const ReadAt& read, CameraTrailer* trailer);

// A reader over bytes in memory, for tests and tools.
ReadAt ReadFromMemory(const uint8_t* data, size_t size);

}  // namespace orv::panorama
