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

Result ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result::Fail(ResultStatus::BadInput, std::string("cannot be read: ") + std::strerror(errno));
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Result::Fail(ResultStatus::BadInput, "cannot be read");
    return {};
}

bool IsJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result ReadPanorama(const std::string& path, PanoramaParts* parts) {
    // Each file is read once: decoded from the bytes that are kept.
    DecodedPanorama decoded;
    std::vector<uint8_t> overlayFile;
    if (KindOfPath(path) == PanoramaKind::Container) {
        FileByteSource file;
        if (!file.Open(path)) {
            return Result::Fail(ResultStatus::BadInput, std::string("cannot be read: ") + std::strerror(errno));
        }
        ContainerRecords records = ReadContainer(file);
        decoded = DecodeContainerRecords(records);
        parts->stripFile = std::move(records.panorama->ImageBlock.Payload);
        overlayFile = std::move(records.overlay->Image.Payload);
    } else {
        if (Result read = ReadWholeFile(path, &parts->stripFile); !read) return read;
        decoded = DecodeStripImage(orv::image::Image::FromMemory(parts->stripFile.data(), parts->stripFile.size()));
        if (decoded.strip) {
            if (const orv::image::PropertyItem* item = decoded.strip->Property(orv::image::kTagIccProfile)) {
                overlayFile = item->value;
            }
        }
    }
    if (!decoded.outcome.Ok()) {
        return Result::Fail(ResultStatus::BadInput, "not a panorama the viewer can open (" + decoded.outcome.reason + ")");
    }
    if (decoded.overlay) {
        parts->overlayFile = std::move(overlayFile);
        parts->placement = decoded.placement;
    }
    parts->strip = std::move(decoded.strip);
    return {};
}

}  // namespace orv::pack
