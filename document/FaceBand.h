// A run of rows of one cube face on its way to the face's texture: its rows
// of level 0 and the rows of every mip level that they alone decide. Faces
// are made (or decoded) band by band on worker threads and each band goes up
// as soon as it is ready, so no whole face, let alone a whole strip, is ever
// held beside the textures.
//
// Mip levels follow MipChain byte for byte. A band of 2^k rows aligned to
// 2^k decides 2^(k-j) rows of level j for j up to k: 2 x 2 blocks never
// cross its edges. The levels below k need rows of several bands; the one
// row of level k each band gives is kept per face, and the band that
// completes a face brings the rest of the chain, built from those rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::document {

struct FaceBandLevel {
    int level = 0;
    uint32_t width = 0;     // the level's width, and the rows' length in pixels
    uint32_t height = 0;    // the level's height
    uint32_t firstRow = 0;  // of the level
    uint32_t rows = 0;
    const uint8_t* pixels = nullptr;  // rows of width * 4 bytes, no padding
};

struct FaceBand {
    int face = 0;  // strip order
    std::vector<FaceBandLevel> levels;  // level 0 first
    std::vector<uint8_t> storage;       // what the levels point into
    std::vector<uint8_t> tailStorage;   // the face's last levels, on the band that completes it
};

// The levels a face of this side has: 1 without mipmaps, else down to 1 x 1.
int FaceLevelCount(uint32_t side, bool mipmaps);

// How the faces of one panorama are cut into bands and given their mip
// rows; shared by the threads that make the bands.
class FaceBandMaker {
public:
    // side: a power of two when mipmaps are wanted.
    FaceBandMaker(uint32_t side, bool mipmaps);
    ~FaceBandMaker();

    uint32_t Side() const { return m_side; }
    bool Mipmaps() const { return m_mipmaps; }
    uint32_t BandRows() const { return m_bandRows; }
    uint32_t BandsPerFace() const { return (m_side + m_bandRows - 1) / m_bandRows; }

    // A band of face's level-0 rows from firstRow (a multiple of BandRows):
    // storage for BandRows rows of Side pixels, which the caller fills. The
    // storage of a band uploaded before may be handed in to be used again:
    // fresh memory costs a page fault per page and zeroing besides.
    FaceBand Begin(int face, uint32_t firstRow, std::vector<uint8_t> storage = {}) const;
    // Adds the mip rows the filled level 0 decides; on the band that
    // completes its face, the rest of the face's chain too. Safe to call
    // from several threads for different bands.
    void Finish(FaceBand& band);

private:
    uint32_t m_side;
    bool m_mipmaps;
    uint32_t m_bandRows;
    int m_bandLevel;  // the level a band gives one row of
    struct Tail;
    std::unique_ptr<Tail> m_tails[6];
};

}  // namespace orv::document
