#include "panorama/stream/FaceBand.h"

#include <algorithm>
#include <cstring>

#include "panorama/pixels/MipChain.h"

namespace orv::panorama {
namespace {

// Rows a band holds at most: enough that a band is worth a trip through the
// queue and a texture upload, few enough that many fit in little memory.
constexpr uint32_t kMaxBandRows = 64;

}  // namespace

// The rows of the last level a band decides, kept for a face until all its
// bands are in.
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

FaceBandMaker::FaceBandMaker(uint32_t side, bool mipmaps, int baseLevel)
    : m_side(side), m_mipmaps(mipmaps), m_baseLevel(baseLevel), m_baseSide(std::max(1u, side >> baseLevel)) {
    m_bandRows = 1;
    while (m_bandRows * 2 <= std::min(m_baseSide, kMaxBandRows)) m_bandRows *= 2;
    m_bandLevels = 0;
    if (m_mipmaps) {
        for (uint32_t r = m_bandRows; r > 1; r /= 2) ++m_bandLevels;
    }
    if (!m_mipmaps) return;
    const uint32_t tailSide = m_baseSide >> m_bandLevels;
    for (auto& tail : m_tails) {
        tail = std::make_unique<Tail>();
        tail->pixels.resize(size_t(tailSide) * tailSide * 4);
    }
}

FaceBandMaker::~FaceBandMaker() = default;

uint32_t FaceBandMaker::RowsAt(uint32_t firstRow) const { return std::min(m_bandRows, m_baseSide - firstRow); }

size_t FaceBandMaker::MipBytes(uint32_t rows, int faces) const {
    size_t bytes = 0;
    for (int j = 1; j <= m_bandLevels; ++j) bytes += size_t(std::max(1u, m_baseSide >> j)) * (rows >> j) * 4;
    return bytes * size_t(faces);
}

bool FaceBandMaker::GiveStorage(FaceBand& band, uint32_t rows, size_t stride, int faces,
                         orv::memory::PixelBuffer storage) const {
    band.storage = std::move(storage);
    band.used = rows * stride;
    // Grown only: a larger buffer handed back is used as it is.
    const size_t needed = band.used + MipBytes(rows, faces);
    return band.storage.Size() >= needed || band.storage.Allocate(needed);
}

FaceBand FaceBandMaker::Begin(int face, uint32_t firstRow, orv::memory::PixelBuffer storage) const {
    FaceBand band;
    const uint32_t rows = RowsAt(firstRow);
    const size_t stride = size_t(m_baseSide) * 4;
    if (!GiveStorage(band, rows, stride, 1, std::move(storage))) return band;
    band.levels.push_back({face, m_baseLevel, m_baseSide, m_baseSide, firstRow, rows, band.storage.get(), stride});
    return band;
}

FaceBand FaceBandMaker::BeginStrip(uint32_t firstRow, uint32_t stripWidth, orv::memory::PixelBuffer storage) const {
    FaceBand band;
    const uint32_t rows = RowsAt(firstRow);
    const size_t stride = size_t(stripWidth) * 4;
    if (!GiveStorage(band, rows, stride, 6, std::move(storage))) return band;
    for (int f = 0; f < 6; ++f) {
        // A face beyond the strip's width has no pixels: it stays white.
        if (uint64_t(f + 1) * m_baseSide > stripWidth) break;
        band.levels.push_back({f, m_baseLevel, m_baseSide, m_baseSide, firstRow, rows,
                               band.storage.get() + size_t(f) * m_baseSide * 4, stride});
    }
    return band;
}

void FaceBandMaker::Finish(FaceBand& band) {
    if (!m_mipmaps) return;
    const std::vector<FaceBandLevel> bases = band.levels;
    uint8_t* next = band.storage.get() + band.used;
    for (const FaceBandLevel& base : bases) {
        // The levels below the base, each from the one above, inside the band.
        FaceBandLevel above = base;
        for (int j = 1; j <= m_bandLevels; ++j) {
            const FaceBandLevel made{above.face,      above.level + 1,    std::max(1u, above.width / 2),
                                     std::max(1u, above.height / 2),    above.firstRow / 2,
                                     above.rows / 2,  next,               size_t(std::max(1u, above.width / 2)) * 4};
            if (made.rows == 0) break;
            HalveLevel(above.pixels, above.width, above.rows, above.stride, next, 0, made.rows);
            band.levels.push_back(made);
            next += made.rows * made.stride;
            above = made;
        }
        band.used = size_t(next - band.storage.get());
        // The rows of the band's last level wait with the face's others.
        Tail& tail = *m_tails[base.face];
        if (above.level == m_baseLevel + m_bandLevels) {
            for (uint32_t r = 0; r < above.rows; ++r) {
                std::memcpy(tail.pixels.data() + size_t(above.firstRow + r) * above.width * 4,
                            above.pixels + r * above.stride, size_t(above.width) * 4);
            }
        }
        if (tail.bandsDone.fetch_add(1, std::memory_order_acq_rel) + 1 != BandsPerFace()) continue;

        // Every band of the face is in: the levels below, from the kept rows.
        const uint32_t tailSide = m_baseSide >> m_bandLevels;
        MipChain chain;
        chain.Build(tail.pixels.data(), tailSide, tailSide, size_t(tailSide) * 4);
        size_t bytes = 0;
        for (const MipLevel& m : chain.Levels()) bytes += size_t(m.width) * m.height * 4;
        // Several faces can complete in one band (a strip's last): room for
        // all six chains at once, so that the storage never moves once the
        // levels point into it.
        if (band.tailStorage.capacity() < 6 * bytes) band.tailStorage.reserve(6 * bytes);
        const size_t at = band.tailStorage.size();
        band.tailStorage.resize(at + bytes);
        uint8_t* out = band.tailStorage.data() + at;
        int level = m_baseLevel + m_bandLevels;
        for (const MipLevel& m : chain.Levels()) {
            const size_t n = size_t(m.width) * m.height * 4;
            std::memcpy(out, m.pixels, n);
            band.levels.push_back({base.face, ++level, m.width, m.height, 0, m.height, out, size_t(m.width) * 4});
            out += n;
        }
    }
}

}  // namespace orv::panorama
