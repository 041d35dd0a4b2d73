// Runs of rows of cube faces on their way to the faces' textures: their rows
// of one level and the rows of every mip level below that they alone decide.
// Faces are made (a photo) or decoded (a strip) band by band on worker
// threads and each band goes up as soon as it is ready, so no whole face,
// let alone a whole strip, is ever held beside the textures. A photo's band
// holds rows of one face; a strip's holds rows of the strip, all its faces
// side by side.
//
// Mip levels follow MipChain byte for byte: each level is the 2 x 2 box
// average of the one above, down to 1 x 1, a level's side half the one
// above's, rounded down. A band of 2^k rows aligned to 2^k decides 2^(k-j)
// rows of level j for j up to k: 2 x 2 blocks never cross its edges. The
// levels below k need rows of several bands; the one row of level k each
// band gives is kept per face, and the band that completes a face brings the
// rest of its chain, built from those rows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/memory/PixelBuffer.h"

namespace orv::panorama {

struct FaceBandLevel {
    int face = 0;           // strip order
    int level = 0;
    uint32_t width = 0;     // the level's width, and the rows' length in pixels
    uint32_t height = 0;    // the level's height
    uint32_t firstRow = 0;  // of the level
    uint32_t rows = 0;
    const uint8_t* pixels = nullptr;
    size_t stride = 0;      // bytes from one row to the next
};

struct FaceBand {
    std::vector<FaceBandLevel> levels;  // each face's first level first
    orv::memory::PixelBuffer storage;    // what the levels point into
    size_t used = 0;                    // the bytes of storage the levels take
    std::vector<uint8_t> tailStorage;   // the last levels of the faces the band completes
};

// The levels a face of this side has: 1 without mipmaps, else down to 1 x 1.
int FaceLevelCount(uint32_t side, bool mipmaps);

// How the faces of one panorama are cut into bands and given their mip
// rows; shared by the threads that make the bands.
class FaceBandMaker {
public:
    // side: the faces' side at level 0. The bands bring rows of baseLevel
    // (0, or 3 for a first look at an eighth of the size) and the levels
    // below it when mipmaps are wanted.
    FaceBandMaker(uint32_t side, bool mipmaps, int baseLevel = 0);
    ~FaceBandMaker();

    uint32_t Side() const { return m_side; }
    bool Mipmaps() const { return m_mipmaps; }
    int BaseLevel() const { return m_baseLevel; }
    // The side of the faces' rows the bands bring.
    uint32_t BaseSide() const { return m_baseSide; }
    uint32_t BandRows() const { return m_bandRows; }
    uint32_t BandsPerFace() const { return (m_baseSide + m_bandRows - 1) / m_bandRows; }

    // A band of one face's rows from firstRow (a multiple of BandRows), in
    // storage the caller fills: BandRows rows of BaseSide pixels, rows
    // packed. The storage of a band uploaded before may be handed in to be
    // used again: fresh memory costs a page fault per page and zeroing too.
    // A band without levels: its memory could not be had.
    FaceBand Begin(int face, uint32_t firstRow, orv::memory::PixelBuffer storage = {}) const;
    // A band of the strip's rows from firstRow: storage for BandRows rows of
    // stripWidth pixels that the caller fills, and the faces that lie wholly
    // inside that width.
    FaceBand BeginStrip(uint32_t firstRow, uint32_t stripWidth, orv::memory::PixelBuffer storage = {}) const;
    // Adds the mip rows the filled rows decide; on the band that completes a
    // face, the rest of the face's chain too. Safe to call from several
    // threads for different bands.
    void Finish(FaceBand& band);

private:
    uint32_t RowsAt(uint32_t firstRow) const;
    // The bytes after the filled rows that the band's mip rows of faces faces take.
    size_t MipBytes(uint32_t rows, int faces) const;
    // Gives the band storage for rows rows stride bytes apart and their mip
    // rows; false when the memory cannot be had.
    bool GiveStorage(FaceBand& band, uint32_t rows, size_t stride, int faces, orv::memory::PixelBuffer storage) const;

    uint32_t m_side;
    bool m_mipmaps;
    int m_baseLevel;
    uint32_t m_baseSide;
    uint32_t m_bandRows;
    int m_bandLevels;  // how many levels below the base a band decides
    struct Tail;
    std::unique_ptr<Tail> m_tails[6];
};

}  // namespace orv::panorama
