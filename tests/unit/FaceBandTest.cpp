// Faces cut into bands: every level of every band, put together, is byte for
// byte the whole face and the mip chain MipChain builds from it, whatever
// order the bands come in and however many threads make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "panorama/stream/FaceBand.h"
#include "panorama/pixels/MipChain.h"

using namespace orv::panorama;

namespace {

// Fills every byte of the face, alpha included, with the low byte of each draw, so the same seed
// always gives the same face.
std::vector<uint8_t> Noise(uint32_t side, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> face(size_t(side) * side * 4);
    for (uint8_t& b : face) b = static_cast<uint8_t>(random());
    return face;
}

// The face's levels as the bands give them, each pixel written once.
struct Assembled {
    std::vector<std::vector<uint8_t>> levels;
    // Counts how many bands wrote each row, so a test can check that each row came from exactly
    // one band.
    std::vector<std::vector<int>> writes;  // per level, per row
};

// Hands the bands out in a shuffled order to the threads, fills each band's level-zero rows from
// the face before Finish, then copies every level a band holds into place by its first row.
Assembled Assemble(const std::vector<uint8_t>& face, uint32_t side, bool mipmaps, unsigned threads) {
    FaceBandMaker maker(side, mipmaps);
    Assembled out;
    const int levels = FaceLevelCount(side, mipmaps);
    for (int l = 0; l < levels; ++l) {
        // Each level halves the side but never below 1: side 512 gives 1 at level 9, and side 1
        // stays 1 at every level.
        const uint32_t s = std::max(1u, side >> l);
        out.levels.emplace_back(size_t(s) * s * 4, 0);
        out.writes.emplace_back(s, 0);
    }
    // The bands in a shuffled order, shared by the threads.
    std::vector<uint32_t> order(maker.BandsPerFace());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Seeded by the side, so a failing order can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(side));
    // Slot i is only ever written by the thread with i % threads == t, so no two threads write the
    // same slot.
    std::vector<FaceBand> bands(order.size());
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (size_t i = t; i < order.size(); i += threads) {
                const uint32_t first = order[i] * maker.BandRows();
                // Face 2 is arbitrary but fixed; every level is later checked to carry it.
                FaceBand band = maker.Begin(2, first);
                const FaceBandLevel& l0 = band.levels.front();
                // Copies l0.rows whole face rows starting at row first, as one block.
                std::memcpy(band.storage.get(), face.data() + size_t(first) * side * 4, size_t(l0.rows) * side * 4);
                maker.Finish(band);
                bands[i] = std::move(band);
            }
        });
    }
    // The bands are read only after every worker has joined.
    for (std::thread& w : workers) w.join();
    for (const FaceBand& band : bands) {
        for (const FaceBandLevel& l : band.levels) {
            EXPECT_EQ(l.face, 2);
            const size_t row = size_t(l.width) * 4;
            EXPECT_EQ(l.width, std::max(1u, side >> l.level));
            for (uint32_t r = 0; r < l.rows; ++r) {
                // Reads with the band's stride, which may differ from the packed row width it
                // writes.
                std::memcpy(out.levels[l.level].data() + (l.firstRow + r) * row, l.pixels + r * l.stride, row);
            }
            for (uint32_t r = 0; r < l.rows; ++r) ++out.writes[l.level][l.firstRow + r];
        }
    }
    return out;
}

}  // namespace

TEST(FaceBand, BandsGiveTheFaceAndItsMipChainExactly) {
    for (uint32_t side : {1u, 2u, 32u, 64u, 128u, 512u}) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE("side " + std::to_string(side) + ", threads " + std::to_string(threads));
            const std::vector<uint8_t> face = Noise(side, side);
            const Assembled got = Assemble(face, side, true, threads);
            MipChain chain;
            chain.Build(face.data(), side, side, size_t(side) * 4);
            // The chain holds only the reduced levels, so the bands give one more: level zero,
            // compared with the face itself.
            ASSERT_EQ(got.levels.size(), chain.Levels().size() + 1);
            EXPECT_TRUE(got.levels[0] == face);
            for (size_t l = 0; l < chain.Levels().size(); ++l) {
                const MipLevel& m = chain.Levels()[l];
                EXPECT_TRUE(std::equal(got.levels[l + 1].begin(), got.levels[l + 1].end(), m.pixels)) << "level " << l + 1;
            }
            for (const std::vector<int>& rows : got.writes) {
                EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](int n) { return n == 1; }));
            }
        }
    }
}

// Sides 100 and 7 are not powers of two, which only level zero can take.
TEST(FaceBand, WithoutMipmapsAnySideGoesInBandsOfLevelZero) {
    for (uint32_t side : {100u, 64u, 7u}) {
        SCOPED_TRACE(side);
        const std::vector<uint8_t> face = Noise(side, 7);
        const Assembled got = Assemble(face, side, false, 2);
        ASSERT_EQ(got.levels.size(), 1u);
        EXPECT_TRUE(got.levels[0] == face);
        EXPECT_TRUE(std::all_of(got.writes[0].begin(), got.writes[0].end(), [](int n) { return n == 1; }));
    }
    EXPECT_EQ(FaceLevelCount(512, true), 10);
    EXPECT_EQ(FaceLevelCount(512, false), 1);
}
