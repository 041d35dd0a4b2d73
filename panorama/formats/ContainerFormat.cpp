/*
 * Reads the container's four records field by field from a ByteSource, converting little-endian
 * numbers to the host's order. ReadField underlies every field and ReadBlock reads each DataBlock.
 * Guarded turns a read error or a failed allocation into false. Read can therefore run all four
 * readers in turn without stopping, each going on from wherever the one before left the position.
 */
#include "panorama/formats/ContainerFormat.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <cstring>
#include <new>

namespace orv::panorama {

namespace {

// Reads a fixed field of exactly its own size; what the file does not reach
// stays as it was (zero).
template <typename T>
void ReadField(ByteSource& source, T& field) {
    uint8_t bytes[sizeof(T)];
    const size_t got = source.Read(bytes, sizeof bytes);
    if constexpr (std::is_arithmetic_v<T>) {
        // Little-endian in the file, whatever the host.
        uint8_t host[sizeof(T)] = {};
        // A short read fills only the low bytes: a single byte 0x05 left for a uint32 gives 5,
        // with the rest zero.
        std::memcpy(host, bytes, got);
        // On a big-endian host the bytes are reversed, so 0x34 0x12 in the file gives the uint16
        // 0x1234 on either kind of host.
        if constexpr (std::endian::native == std::endian::big) std::reverse(host, host + sizeof(T));
        std::memcpy(&field, host, sizeof(T));
    } else {
        // Byte arrays are copied as they stand, and only the bytes read; the rest keep what the
        // record held.
        std::memcpy(&field, bytes, got);
    }
}

void ReadBlock(ByteSource& source, DataBlock& block, bool leavePayload = false) {
    ReadField(source, block.Word1);
    ReadField(source, block.Word2);
    ReadField(source, block.Bytes3);
    ReadField(source, block.Length);
    block.Payload.Reset();
    // An empty block reads no payload and leaves PayloadOffset and PayloadPresent as they were.
    if (block.Length == 0) return;
    // Only what the file still holds is allocated and read.
    const size_t present = static_cast<size_t>(std::min<uint64_t>(block.Length, source.Remaining()));
    // With Length 4294967295 and 3000 bytes left in the file, present is 3000, and only 3000 bytes
    // are allocated.
    block.PayloadOffset = source.Position();
    block.PayloadPresent = present;
    // A payload left unread is not skipped either: the position stays at its start, so this suits
    // only the strip, the last thing read.
    if (leavePayload) return;
    // A failed allocation (bad_alloc) or a read error (ReadError) leaves the
    // block with its declared Length and no payload: nothing half-read is
    // ever decoded.
    orv::memory::PixelBuffer payload;
    if (!payload.Allocate(present)) throw std::bad_alloc();
    // Truncate keeps only the bytes Read really returned.
    payload.Truncate(source.Read(payload.get(), present));
    block.Payload = std::move(payload);
}

template <typename Fn>
bool Guarded(Fn&& read) {
    // Only ReadError and bad_alloc become false; any other exception passes on to the caller.
    try {
        read();
        return true;
    } catch (const ReadError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool ReadContainerHeader(ByteSource& source, ContainerHeader& header) {
    return Guarded([&] {
        ReadField(source, header.Value);
        ReadField(source, header.Word1);
        ReadField(source, header.Word2);
        ReadField(source, header.Bytes200);
        ReadField(source, header.Bytes4000);
        ReadField(source, header.Word3);
        ReadField(source, header.Bytes1024);
    });
}

bool ReadDataBlock(ByteSource& source, DataBlock& block) {
    return Guarded([&] { ReadBlock(source, block); });
}

bool ReadOverlayRecord(ByteSource& source, OverlayRecord& record) {
    return Guarded([&] {
        ReadBlock(source, record.Image);
        ReadField(source, record.PosXPercent);
        ReadField(source, record.PosYPercent);
        ReadField(source, record.SizePercent);
        ReadField(source, record.OpacityPercent);  // opacity comes before the anchor
        ReadField(source, record.AnchorMode);
    });
}

namespace {

bool ReadPanorama(ByteSource& source, PanoramaRecord& record, bool leaveStrip) {
    return Guarded([&] {
        ReadField(source, record.Value1);
        ReadField(source, record.Bytes200);
        ReadField(source, record.Value2);
        ReadField(source, record.Values8);
        ReadField(source, record.SkipCount);
        // Dropped bytes are read one at a time, at most 255 since SkipCount is a uint8. At the end
        // of the file each read returns 0 and the loop simply runs out.
        for (int i = 0; i < record.SkipCount; ++i) {
            uint8_t skipped;
            source.Read(&skipped, 1);
        }
        ReadField(source, record.Bytes1024);
        ReadBlock(source, record.ExtraBlock);
        ReadBlock(source, record.ImageBlock, leaveStrip);
    });
}

}  // namespace

bool ReadPanoramaRecord(ByteSource& source, PanoramaRecord& record) { return ReadPanorama(source, record, false); }

namespace {

ContainerRecords Read(ByteSource& source, bool leaveStrip) {
    ContainerRecords records;
    // Each reader's result is ignored: a record cut short keeps zero fields, and the next reader
    // starts from the position it reached.
    ReadContainerHeader(source, *records.header);
    ReadDataBlock(source, *records.leading);
    ReadOverlayRecord(source, *records.overlay);
    ReadPanorama(source, *records.panorama, leaveStrip);
    return records;
}

}  // namespace

ContainerRecords ReadContainer(ByteSource& source) { return Read(source, false); }

ContainerRecords ReadContainerLeavingStrip(ByteSource& source) { return Read(source, true); }

}  // namespace orv::panorama
