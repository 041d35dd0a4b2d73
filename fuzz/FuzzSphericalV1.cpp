// The walk over an MP4's boxes to the older spherical metadata, its cropped
// area, and the placement of a picture from any metadata and crop.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "panorama/formats/ByteSource.h"
#include "panorama/video/SphericalV1.h"
#include "panorama/video/VideoPlacement.h"

using namespace orv::panorama;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryByteSource source(data, size);
    const std::string xml = FindSphericalV1Xml(source);
    if (xml.size() > size) __builtin_trap();
    const std::optional<SphericalV1Crop> crop = ReadSphericalV1Crop(xml);

    // The container's facts and the picture's size from the first bytes.
    orv::video::SphericalFacts facts;
    uint8_t head[24] = {};
    std::memcpy(head, data, size < sizeof head ? size : sizeof head);
    facts.projection = orv::video::SphericalProjection(head[0] % 4);
    facts.stereo = orv::video::StereoLayout(head[1] % 4);
    facts.eyesSwapped = head[1] & 4;
    auto word = [&](int at) { return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | head[at + 2] << 8 | head[at + 3]; };
    facts.boundLeft = word(2);
    facts.boundRight = word(6);
    facts.boundTop = word(10) >> (head[0] & 31);
    facts.cubePadding = head[14];
    facts.yaw = int8_t(head[15]) * 3.0;
    const uint32_t width = uint32_t(head[16]) << 4 | head[17] >> 4, height = uint32_t(head[18]) << 4 | head[19] >> 4;
    const VideoPlacement p = PlaceVideo(facts, width, height, crop);
    if (p.ok) {
        // The eye lies in the picture, and the sphere's shares are numbers
        // that can be drawn.
        if (p.eyeWidth == 0 || p.eyeHeight == 0 || p.eyeX + p.eyeWidth > width || p.eyeY + p.eyeHeight > height)
            __builtin_trap();
        for (double v : {p.left, p.top, p.width, p.height})
            if (!std::isfinite(v)) __builtin_trap();
        if (p.width <= 0 || p.height <= 0 || p.left < 0 || p.top < 0 || p.top + p.height > 1 + 1e-9)
            __builtin_trap();
        if (p.mapping == VideoMapping::EquiAngularCube && 2.0 * p.padding >= p.eyeWidth / 3.0) __builtin_trap();
    }
    return 0;
}
