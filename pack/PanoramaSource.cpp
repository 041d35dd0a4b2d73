#include "PanoramaSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "document/ByteSource.h"
#include "document/ContainerFormat.h"
#include "document/PanoramaDecode.h"
#include "document/PanoramaKind.h"

using namespace orv::document;

namespace orv::pack {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = "cannot be read";
        return false;
    }
    return true;
}

bool IsJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ReadPanorama(const std::string& path, PanoramaParts* parts, std::string* why) {
    // Each file is read once: decoded from the bytes that are kept.
    DecodedPanorama decoded;
    std::vector<uint8_t> overlayFile;
    if (KindOfPath(path) == PanoramaKind::Container) {
        FileByteSource file;
        if (!file.Open(path)) {
            *why = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        ContainerRecords records = ReadContainer(file);
        decoded = DecodeContainerRecords(records);
        parts->stripFile = std::move(records.panorama->ImageBlock.Payload);
        overlayFile = std::move(records.overlay->Image.Payload);
    } else {
        if (!ReadWholeFile(path, &parts->stripFile, why)) return false;
        decoded = DecodeStripImage(orv::image::Image::FromMemory(parts->stripFile.data(), parts->stripFile.size()));
        if (decoded.strip) {
            if (const orv::image::PropertyItem* item = decoded.strip->Property(orv::image::kTagIccProfile)) {
                overlayFile = item->value;
            }
        }
    }
    if (decoded.status != DecodedPanorama::Status::Decoded) {
        *why = "not a panorama the viewer can open (" + decoded.reason + ")";
        return false;
    }
    if (decoded.overlay) {
        parts->overlayFile = std::move(overlayFile);
        parts->placement = decoded.placement;
    }
    parts->strip = std::move(decoded.strip);
    return true;
}

}  // namespace orv::pack
