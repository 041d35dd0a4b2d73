#include "panorama/video/SphericalV1.h"

#include <cstdint>
#include <cstring>

#include "panorama/photo/PhotoSphereXmp.h"

namespace orv::panorama {

namespace {

constexpr uint8_t kSphericalUuid[16] = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                        0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
// More boxes than any real file has in the levels walked: a file of tiny
// boxes ends the walk instead of making it long.
constexpr int kMaxBoxes = 100000;

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Box {
    char type[4];
    uint64_t end;  // the position just after the box
};

// The next box's header, the box lying wholly before end; false at end, or
// for a box that does not fit.
bool NextBox(ByteSource& file, uint64_t end, Box* box) {
    const uint64_t start = file.Position();
    if (start > end || end - start < 8) return false;
    uint8_t header[8];
    if (file.Read(header, 8) != 8) return false;
    std::memcpy(box->type, header + 4, 4);
    uint64_t size = BigEndian32(header);
    uint64_t headerSize = 8;
    if (size == 1) {  // a 64-bit size follows
        uint8_t large[8];
        if (end - start < 16 || file.Read(large, 8) != 8) return false;
        size = uint64_t(BigEndian32(large)) << 32 | BigEndian32(large + 4);
        headerSize = 16;
    } else if (size == 0) {  // to the end of what holds it
        size = end - start;
    }
    if (size < headerSize || size > end - start) return false;
    box->end = start + size;
    return true;
}

bool Is(const Box& box, const char* type) { return std::memcmp(box.type, type, 4) == 0; }

// The file's boxes up to end, at a depth: the top level (0), the movie's
// (1) or a track's (2), whose uuid boxes are looked into.
std::string Walk(ByteSource& file, uint64_t end, int depth, int* boxes) {
    Box box;
    while (++*boxes < kMaxBoxes && NextBox(file, end, &box)) {
        if ((depth == 0 && Is(box, "moov")) || (depth == 1 && Is(box, "trak"))) {
            std::string xml = Walk(file, box.end, depth + 1, boxes);
            if (!xml.empty()) return xml;
        } else if (depth == 2 && Is(box, "uuid") && box.end - file.Position() >= 16) {
            uint8_t uuid[16];
            if (file.Read(uuid, 16) != 16) return {};
            const uint64_t length = box.end - file.Position();
            if (std::memcmp(uuid, kSphericalUuid, 16) == 0) {
                if (length > kMaxXmpBytes) return {};
                std::string xml(size_t(length), '\0');
                if (file.Read(xml.data(), xml.size()) != xml.size()) return {};
                return xml;
            }
        }
        const uint64_t here = file.Position();
        if (here > box.end || !file.Skip(box.end - here)) return {};
    }
    return {};
}

}  // namespace

std::string FindSphericalV1Xml(ByteSource& file) {
    try {
        int boxes = 0;
        return Walk(file, file.Position() + file.Remaining(), 0, &boxes);
    } catch (const ReadError&) {
        return {};
    }
}

std::optional<SphericalV1Crop> SphericalV1CropOfFile(const std::string& path) {
    FileByteSource file;
    if (!file.Open(path)) return std::nullopt;
    return SphericalV1CropOf(file);
}

std::optional<SphericalV1Crop> SphericalV1CropOf(ByteSource& file) {
    const std::string xml = FindSphericalV1Xml(file);
    if (xml.empty()) return std::nullopt;
    return ReadSphericalV1Crop(xml);
}

std::optional<SphericalV1Crop> ReadSphericalV1Crop(const std::string& xml) {
    const PhotoSphereXmp f = ReadPhotoSphereXmp(xml, kSphericalVideoNamespace);
    const std::optional<double> fields[] = {f.fullPanoWidthPixels,         f.fullPanoHeightPixels,
                                            f.croppedAreaLeftPixels,       f.croppedAreaTopPixels,
                                            f.croppedAreaImageWidthPixels, f.croppedAreaImageHeightPixels};
    int given = 0;
    for (const auto& v : fields) given += v.has_value();
    if (given == 0) return std::nullopt;
    SphericalV1Crop crop;
    if (given < 6) return crop;  // a width of 0: not a crop that can be placed
    crop = {*f.fullPanoWidthPixels, *f.fullPanoHeightPixels, *f.croppedAreaLeftPixels, *f.croppedAreaTopPixels,
            *f.croppedAreaImageWidthPixels, *f.croppedAreaImageHeightPixels};
    // On the sphere: a part of its width (which may run on past its right
    // edge) and of its height (which may not).
    const bool fits = crop.fullWidth > 0 && crop.fullHeight > 0 && crop.width > 0 && crop.height > 0 &&
                      crop.left >= 0 && crop.left < crop.fullWidth && crop.width <= crop.fullWidth && crop.top >= 0 &&
                      crop.top + crop.height <= crop.fullHeight;
    if (!fits) crop.width = 0;
    return crop;
}

}  // namespace orv::panorama
