// The BMP reader over any bytes: the input always starts as a BMP file
// does, so that every run reaches the BMP loader, and what decodes is read
// to its last pixel.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {'B', 'M'};
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') bytes.clear();
    bytes.insert(bytes.end(), data, data + size);
    std::unique_ptr<orv::image::Image> image = orv::image::Image::FromMemory(bytes.data(), bytes.size());
    if (image->LastStatus() != orv::image::Status::Ok) return 0;
    const auto w = static_cast<int32_t>(image->Width()), h = static_cast<int32_t>(image->Height());
    orv::image::LockedBits bits;
    if (image->LockBits({0, 0, w, h}, &bits) != orv::image::Status::Ok) __builtin_trap();
    volatile uint8_t sink = bits.scan0[size_t(h - 1) * bits.stride + size_t(w - 1) * 4 + 3];
    (void)sink;
    return 0;
}
