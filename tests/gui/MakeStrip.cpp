// Writes a large panorama strip for the tests of long loads, a row at a time
// through libjpeg: colours that change smoothly with fine noise over them.
//   make_strip WIDTH HEIGHT OUT.orvp [--restarts]
// With --restarts, a restart marker after every row of MCUs, as orvalen-pack
// writes them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_strip WIDTH HEIGHT OUT.orvp [--restarts]\n");
        return 2;
    }
    const unsigned w = unsigned(std::atoi(argv[1])), h = unsigned(std::atoi(argv[2]));
    FILE* out = std::fopen(argv[3], "wb");
    if (!out || w == 0 || h == 0) return 1;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (argc > 4 && std::strcmp(argv[4], "--restarts") == 0) c.restart_in_rows = 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    unsigned state = 1;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 28) - 8;
            const unsigned face = x / h, u = x % h;
            unsigned char* p = &row[size_t(x) * 3];
            p[0] = (unsigned char)((u * 255 / h + face * 40 + noise) & 0xFF);
            p[1] = (unsigned char)((y * 255 / h + noise) & 0xFF);
            p[2] = (unsigned char)(((u + y) * 127 / h + 60 + noise) & 0xFF);
        }
        JSAMPROW at = row.data();
        jpeg_write_scanlines(&c, &at, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(out) == 0 ? 0 : 1;
}
