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
namespace {

// The container's two payloads, read with the viewer's own record readers.
bool ContainerPayloads(const std::string& path, std::vector<uint8_t>* strip, std::vector<uint8_t>* overlay) {
    FileByteSource file;
    if (!file.Open(path)) return false;
    ContainerRecords records = ReadContainer(file);
    *strip = std::move(records.panorama->ImageBlock.Payload);
    *overlay = std::move(records.overlay->Image.Payload);
    return true;
}

}  // namespace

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
    const bool container = KindOfPath(path) == PanoramaKind::Container;
    DecodedPanorama decoded = container ? DecodeContainerFile(path) : DecodeStripFile(path);
    if (decoded.status != DecodedPanorama::Status::Decoded) {
        *why = "not a panorama the viewer can open (" + decoded.reason + ")";
        return false;
    }
    std::vector<uint8_t> overlayFile;
    if (container) {
        if (!ContainerPayloads(path, &parts->stripFile, &overlayFile)) {
            *why = "cannot be read";
            return false;
        }
    } else {
        if (!ReadWholeFile(path, &parts->stripFile, why)) return false;
        if (const orv::image::PropertyItem* item = decoded.strip->Property(orv::image::kTagIccProfile)) {
            overlayFile = item->value;
        }
    }
    if (decoded.overlay) {
        parts->overlayFile = std::move(overlayFile);
        parts->placement = decoded.placement;
    }
    parts->strip = std::move(decoded.strip);
    return true;
}

}  // namespace orv::pack
