/*
 * Supplies the benchmarks' shared helpers. Seeded synthetic pixels and in-memory encoders make the
 * inputs, and the floor decode and upload call libjpeg and GL directly. The timing, memory and
 * process helpers take the measurements. Forked children run work whose memory must stay out of
 * the caller, returning results by exit status or pipe.
 */
#include "BenchSupport.h"

#include "support/JpegEncoding.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace orv::bench {

std::vector<uint8_t> MakeStripPixels(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // A fixed seed, so every call yields the same strip.
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            // The state's top four bits, 0..15, shifted to noise of -8..7.
            const int noise = int(state >> 28) - 8;
            uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
            // Bytes are B, G, R, A. Blue rises across the strip: x = 6144 of 12288 gives 127
            // before noise. Green rises down, and red is an XOR pattern in 64..191. Clamping stops
            // the noise from wrapping.
            p[0] = uint8_t(std::clamp((x * 255 / w) + noise, 0, 255));
            p[1] = uint8_t(std::clamp((y * 255 / h) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(((x ^ y) & 255) / 2 + 64 + noise, 0, 255));
            p[3] = 255;
        }
    }
    return px;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& bgra, int w, int h, int quality, bool progressive) {
    return orv::test::EncodeBgraJpeg(bgra, w, h, quality, progressive);
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& bgra, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_BGR;  // no alpha, as a panorama has none
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) std::memcpy(&bgr[i * 3], &bgra[i * 4], 3);
    png_alloc_size_t size = 0;
    // The first call, without a buffer, only reports the needed size. The second writes into a
    // buffer that large and sets the written length.
    png_image_write_to_memory(&image, nullptr, &size, 0, bgr.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, bgr.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

bool WriteJpegInChild(const std::string& path, int w, int h) {
    const pid_t pid = fork();
    // The child encodes and writes, then leaves by _exit with status 0 only if the stream is still
    // good.
    if (pid == 0) {
        const std::vector<uint8_t> bytes = EncodeJpeg(MakeStripPixels(w, h), w, h, 90);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        _exit(out ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FloorDecodeJpeg(const uint8_t* data, size_t size, uint8_t* out, size_t stride, unsigned scaleDenom) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRA;
    d.scale_num = 1;
    // With scaleDenom 4, a 12288 x 2048 strip decodes to 3072 x 512.
    d.scale_denom = scaleDenom;
    jpeg_start_decompress(&d);
    JSAMPROW rows[16];
    while (d.output_scanline < d.output_height) {
        // At most 16 rows per call, each row pointer stride bytes after the previous one.
        const JDIMENSION n = std::min<JDIMENSION>(16, d.output_height - d.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = out + size_t(d.output_scanline + i) * stride;
        jpeg_read_scanlines(&d, rows, n);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void FloorUploadFaces(const uint8_t* strip, int stripWidth, int face, bool mipmaps, unsigned ids[6]) {
    for (int i = 0; i < 6; ++i) {
        // Rows in memory are a whole strip wide, so each face is read straight from the strip. The
        // setting stays in effect after return.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stripWidth);
        glGenTextures(1, &ids[i]);
        glBindTexture(GL_TEXTURE_2D, ids[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        // Face i starts i * face pixels into the row; with face 2048, i = 3 starts 24576 bytes in.
        const uint8_t* pixels = strip + size_t(i) * face * 4;
        if (mipmaps) gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, face, face, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, face, face, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

double BestOfMs(int runs, const std::function<void()>& fn) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

FloorAndOurs AlternatingBestMs(int rounds, const std::function<void()>& floor, const std::function<void()>& ours) {
    FloorAndOurs best{1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        // One run of each per round, floor first; each keeps its best.
        best.floor = std::min(best.floor, BestOfMs(1, floor));
        best.ours = std::min(best.ours, BestOfMs(1, ours));
    }
    return best;
}

namespace {

long long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // A line starting with field, such as "VmHWM:   98000 kB", yields 98000. The result is -1
        // when no line matches.
        if (line.rfind(field, 0) == 0) {
            std::istringstream s(line.substr(std::strlen(field)));
            long long kb = -1;
            s >> kb;
            return kb;
        }
    }
    return -1;
}

}  // namespace

long long PeakGrowthBytes(const std::function<void()>& fn) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        // Writing 5 to clear_refs resets the peak to the current size.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = StatusKb("VmRSS:");
        fn();
        const long long peak = StatusKb("VmHWM:");
        // VmHWM after fn less VmRSS after the reset, converted from kB to bytes: 50000 and 98000
        // give 49152000. The result is -1 if either was not read.
        const long long growth = (before < 0 || peak < 0) ? -1 : (peak - before) * 1024;
        (void)!write(pipeFds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeFds[1]);
    long long growth = -1;
    // The figure comes through the pipe because the child's memory dies with it. A short read, as
    // when the child exits first, gives -1.
    if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return growth;
}

bool Report(const std::string& name, double figure, double floor, double limit, const char* unit) {
    // A floor of zero or less gives ratio 0, so any non-negative limit passes. Figure 12 against
    // floor 10 is ratio 1.2, over a limit of 1.10, so the line says OVER.
    const double ratio = floor > 0 ? figure / floor : 0;
    const bool ok = ratio <= limit;
    std::printf("%-44s %10.2f %s   floor %10.2f %s   ratio %.3f (limit %.2f) %s\n", name.c_str(), figure, unit,
                floor, unit, ratio, limit, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

ProcessRun RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 1 goes to /dev/null; standard error is left alone.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Looks argv[0] up on PATH. On failure the run keeps -1, -1, false.
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    // Counted from before the spawn, so start-up is included.
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives MiB.
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    // With an even count this is the upper middle: {1, 2, 3, 4} gives 3. Empty input gives -1.
    return values[values.size() / 2];
}

}  // namespace orv::bench
