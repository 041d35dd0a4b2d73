#include "ContainerWriter.h"

#include <cstring>

#include "panorama/formats/ContainerFormat.h"

using namespace orv::panorama;

namespace orv::pack {
namespace {

// Little-endian, whatever the host.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>* out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

void PutZeros(std::vector<uint8_t>* out, size_t count) { out->resize(out->size() + count); }

// Word1, Word2 and Bytes3 zero, then Length and the payload.
void PutDataBlock(std::vector<uint8_t>* out, const std::vector<uint8_t>& payload) {
    PutZeros(out, kDataBlockHeaderSize - 4);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out->insert(out->end(), payload.begin(), payload.end());
}

}  // namespace

std::vector<uint8_t> BuildContainer(const std::vector<uint8_t>& strip, const std::vector<uint8_t>& overlay,
                                    const OverlayDescription& placement) {
    std::vector<uint8_t> out;
    // The fixed fields come to under 7 KB.
    out.reserve(overlay.size() + strip.size() + (8 << 10));
    PutZeros(&out, kContainerHeaderSize);
    PutDataBlock(&out, {});  // the leading block
    PutDataBlock(&out, overlay);
    const bool with = !overlay.empty();
    PutFloat(&out, with ? float(placement.posX) : 0.0f);
    PutFloat(&out, with ? float(placement.posY) : 0.0f);
    PutFloat(&out, with ? float(placement.size) : 0.0f);
    PutFloat(&out, with ? float(placement.opacity) : 0.0f);  // opacity comes before the anchor
    out.push_back(with ? static_cast<uint8_t>(placement.anchor) : 0);
    // The panorama record: Value1, Bytes200, Value2, Values8, SkipCount 0,
    // Bytes1024, an empty extra block, then the strip.
    PutZeros(&out, 4 + 200 + 4 + 48 + 1 + 1024);
    PutDataBlock(&out, {});
    PutDataBlock(&out, strip);
    return out;
}

}  // namespace orv::pack
