// Writes a large panorama strip for the tests of long loads, a row at a time
// through libjpeg: colours that change smoothly with fine noise over them.
//   make_strip WIDTH HEIGHT OUT.orvp [--restarts]
// With --restarts, a restart marker after every row of MCUs, as orvalen-pack
// writes them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/JpegEncoding.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_strip WIDTH HEIGHT OUT.orvp [--restarts]\n");
        return 2;
    }
    const unsigned w = unsigned(std::atoi(argv[1])), h = unsigned(std::atoi(argv[2]));
    if (w == 0 || h == 0) return 1;
    const bool restarts = argc > 4 && std::strcmp(argv[4], "--restarts") == 0;
    unsigned state = 1;
    const bool written = orv::test::WriteRgbJpegFile(argv[3], w, h, {85, false, restarts}, [&](uint32_t y, uint8_t* row) {
        for (unsigned x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 28) - 8;
            const unsigned face = x / h, u = x % h;
            uint8_t* p = &row[size_t(x) * 3];
            p[0] = uint8_t((u * 255 / h + face * 40 + noise) & 0xFF);
            p[1] = uint8_t((y * 255 / h + noise) & 0xFF);
            p[2] = uint8_t(((u + y) * 127 / h + 60 + noise) & 0xFF);
        }
    });
    return written ? 0 : 1;
}
