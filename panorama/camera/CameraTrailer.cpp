/*
 * Reads the camera trailer from the file's end through a ReadAt callback. The fixed end block
 * gives the mark, the size and the version. Record heads are then read backwards, each giving the
 * size of the bytes before it, until too few trailer bytes remain for another head. ReadFromMemory
 * supplies a ReadAt over a buffer.
 */
#include "panorama/camera/CameraTrailer.h"

#include <cstring>
#include <string>

namespace orv::panorama {

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Result Bad(const std::string& what) { return Result::Fail(ResultStatus::BadInput, "the camera's trailer " + what); }

}  // namespace

const TrailerRecord* CameraTrailer::Find(TrailerRecordKind kind) const {
    for (const TrailerRecord& record : records)
        if (record.kind == uint8_t(kind)) return &record;
    return nullptr;
}

Result ReadCameraTrailer(uint64_t fileSize, const ReadAt& read, CameraTrailer* trailer) {
    *trailer = {};
    if (fileSize < kTrailerEndSize) return {};
    uint8_t end[kTrailerEndSize];
    if (!read(fileSize - kTrailerEndSize, end, sizeof end)) return Bad("cannot be read");
    constexpr size_t markSize = sizeof kTrailerMark - 1;
    if (std::memcmp(end + kTrailerEndSize - markSize, kTrailerMark, markSize) != 0) return {};

    // Offsets 32 and 36 follow the 32 bytes of padding that open the end block.
    const uint32_t size = LittleEndian32(end + 32);
    trailer->version = LittleEndian32(end + 36);
    if (size < kTrailerEndSize)
        return Bad("claims " + std::to_string(size) + " bytes, fewer than its own end of " +
                   std::to_string(kTrailerEndSize));
    if (size > fileSize)
        return Bad("claims " + std::to_string(size) + " bytes, more than the file's " + std::to_string(fileSize));

    // used: bytes of the trailer taken so far, counted from the file's end.
    // Fewer bytes left than a record's head are padding before the chain.
    uint64_t used = kTrailerEndSize;
    // size - used cannot underflow, because size is at least kTrailerEndSize and each step keeps
    // used within size.
    while (size - used >= kTrailerRecordHeadSize) {
        if (trailer->records.size() == kMaxTrailerRecords)
            return Bad("holds more than " + std::to_string(kMaxTrailerRecords) + " records");
        uint8_t head[kTrailerRecordHeadSize];
        if (!read(fileSize - used - sizeof head, head, sizeof head)) return Bad("cannot be read");
        TrailerRecord record;
        record.format = head[0];
        record.kind = head[1];
        record.size = LittleEndian32(head + 2);
        used += sizeof head;
        // For example, a size of 100 leaves 28 bytes before the end block; the first head takes 6
        // of them, so its record may claim at most 22.
        if (record.size > size - used)
            return Bad("record " + std::to_string(trailer->records.size() + 1) + " of kind " +
                       std::to_string(record.kind) + " claims " + std::to_string(record.size) +
                       " bytes, more than the " + std::to_string(size - used) + " before it");
        used += record.size;
        // The offset stays inside the file, since used is at most size and size is at most
        // fileSize.
        record.offset = fileSize - used;
        trailer->records.push_back(record);
    }
    trailer->present = true;
    return {};
}

ReadAt ReadFromMemory(const uint8_t* data, size_t size) {
    return [data, size](uint64_t offset, void* buffer, size_t count) {
        // offset > size is checked first so that size - offset cannot wrap around.
        if (offset > size || count > size - offset) return false;
        if (count) std::memcpy(buffer, data + offset, count);
        return true;
    };
}

}  // namespace orv::panorama
