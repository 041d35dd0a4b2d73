// The photo-sphere XMP reader over any bytes, and what its fields mean for a
// picture of any size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "panorama/photo/PhotoSphere.h"
#include "panorama/photo/PhotoSphereXmp.h"

using namespace orv::panorama;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PhotoSphereXmp xmp = ReadPhotoSphereXmp(std::string_view(reinterpret_cast<const char*>(data), size));
    const uint32_t width = size >= 2 ? uint32_t(data[0]) << 8 | data[1] : 0;
    const PhotoSphere sphere = ResolvePhotoSphere(xmp, width, width / 2 + (size % 3));
    if (sphere.panorama) {
        // Every number that leaves is finite, and the picture lies on the sphere.
        const EquirectLayout& l = sphere.layout;
        for (double v : {l.fullWidth, l.fullHeight, l.left, l.top, l.pitch, l.roll, sphere.opening.yaw}) {
            if (!std::isfinite(v)) __builtin_trap();
        }
        if (l.fullWidth <= 0 || l.fullHeight <= 0 || l.top < 0 || l.left < 0) __builtin_trap();
    }
    return 0;
}
