// The chain of records at the end of a camera's file: every record found
// lies inside the trailer, before its end, and the records do not overlap.
#include <cstddef>
#include <cstdint>

#include "panorama/camera/CameraTrailer.h"

using namespace orv::panorama;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CameraTrailer trailer;
    const orv::Result r = ReadCameraTrailer(size, ReadFromMemory(data, size), &trailer);
    if (!r.Ok() && (trailer.present || r.reason.empty())) __builtin_trap();
    if (trailer.records.size() > kMaxTrailerRecords) __builtin_trap();
    uint64_t limit = size - (trailer.present ? kTrailerEndSize : 0);
    for (const TrailerRecord& record : trailer.records) {
        // Each lies before the head of the one after it.
        if (record.offset + record.size + kTrailerRecordHeadSize > limit) __builtin_trap();
        limit = record.offset;
    }
    return 0;
}
