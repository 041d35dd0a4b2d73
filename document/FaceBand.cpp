#include "FaceBand.h"

#include <algorithm>
#include <cstring>

#include "document/MipChain.h"

namespace orv::document {
namespace {

// Rows a band holds at most: enough that a band is worth a trip through the
// queue and a texture upload, few enough that many fit in little memory.
constexpr uint32_t kMaxBandRows = 64;

}  // namespace

// The rows of the band level kept for a face until all its bands are in.
struct FaceBandMaker::Tail {
    std::vector<uint8_t> pixels;
    std::atomic<uint32_t> bandsDone{0};
};

int FaceLevelCount(uint32_t side, bool mipmaps) {
    int levels = 1;
    if (mipmaps) {
        for (uint32_t s = side; s > 1; s /= 2) ++levels;
    }
    return levels;
}

FaceBandMaker::FaceBandMaker(uint32_t side, bool mipmaps)
    : m_side(side), m_mipmaps(mipmaps && IsPowerOfTwo(side)), m_bandRows(std::min(side, kMaxBandRows)) {
    // Without mipmaps any side will do: the last band may be short.
    m_bandLevel = 0;
    for (uint32_t r = m_bandRows; r > 1; r /= 2) ++m_bandLevel;
    if (!m_mipmaps) return;
    const uint32_t tailSide = m_side / m_bandRows;
    for (auto& tail : m_tails) {
        tail = std::make_unique<Tail>();
        tail->pixels.resize(size_t(tailSide) * tailSide * 4);
    }
}

FaceBandMaker::~FaceBandMaker() = default;

FaceBand FaceBandMaker::Begin(int face, uint32_t firstRow, std::vector<uint8_t> storage) const {
    FaceBand band;
    band.face = face;
    band.storage = std::move(storage);
    const uint32_t rows = std::min(m_bandRows, m_side - firstRow);
    // Room for level 0 and the levels below it within the band.
    size_t bytes = size_t(m_side) * rows * 4;
    if (m_mipmaps) bytes += bytes / 3 + 64;
    band.storage.resize(bytes);
    band.levels.push_back({0, m_side, m_side, firstRow, rows, band.storage.data()});
    return band;
}

void FaceBandMaker::Finish(FaceBand& band) {
    if (!m_mipmaps) return;
    // Levels 1 to the band level, each from the one above, inside the band.
    uint8_t* next = band.storage.data() + size_t(m_side) * m_bandRows * 4;
    for (int level = 1; level <= m_bandLevel; ++level) {
        const FaceBandLevel above = band.levels.back();
        const FaceBandLevel made{level, above.width / 2, above.height / 2, above.firstRow / 2, above.rows / 2, next};
        HalveLevel(above.pixels, above.width, above.rows, size_t(above.width) * 4, next, 0, made.rows);
        band.levels.push_back(made);
        next += size_t(made.width) * made.rows * 4;
    }
    // The band level's one row waits with the face's others.
    const FaceBandLevel last = band.levels.back();
    Tail& tail = *m_tails[band.face];
    std::memcpy(tail.pixels.data() + size_t(last.firstRow) * last.width * 4, last.pixels, size_t(last.width) * 4);
    if (tail.bandsDone.fetch_add(1, std::memory_order_acq_rel) + 1 != BandsPerFace()) return;

    // Every band of the face is in: the levels below, from the kept rows.
    const uint32_t tailSide = last.width;
    MipChain chain;
    chain.Build(tail.pixels.data(), tailSide, tailSide, size_t(tailSide) * 4);
    size_t bytes = 0;
    for (const MipLevel& m : chain.Levels()) bytes += size_t(m.width) * m.height * 4;
    band.tailStorage.resize(bytes);
    uint8_t* out = band.tailStorage.data();
    int level = m_bandLevel;
    for (const MipLevel& m : chain.Levels()) {
        const size_t n = size_t(m.width) * m.height * 4;
        std::memcpy(out, m.pixels, n);
        band.levels.push_back({++level, m.width, m.height, 0, m.height, out});
        out += n;
    }
}

}  // namespace orv::document
