// libjpeg reads the headers; what libjpeg does not tell, where the frame
// header and the restart markers lie, is found by walking the marker
// segments and the entropy-coded data, every read checked against the end.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "JpegErrors.h"
#include "JpegRestartRuns.h"

namespace orv::image {
namespace {

constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kSos = 0xDA, kEoi = 0xD9, kRst0 = 0xD0, kRst7 = 0xD7;

void IgnoreMessage(j_common_ptr, int) {}

struct Header {
    uint32_t width = 0, height = 0;
    uint32_t mcuHeight = 0, mcusPerRow = 0;
    uint32_t restartInterval = 0;  // in MCUs
    size_t dataStart = 0;          // the first byte after the scan header
    bool splittable = false;
};

bool ReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* err, const uint8_t* bytes, size_t size, Header* h) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    h->width = cinfo->image_width;
    h->height = cinfo->image_height;
    h->mcuHeight = uint32_t(cinfo->max_v_samp_factor) * DCTSIZE;
    const uint32_t mcuWidth = uint32_t(cinfo->max_h_samp_factor) * DCTSIZE;
    h->mcusPerRow = mcuWidth ? (h->width + mcuWidth - 1) / mcuWidth : 0;
    h->restartInterval = cinfo->restart_interval;
    h->dataStart = size_t(cinfo->src->next_input_byte - bytes);
    h->splittable = !cinfo->progressive_mode && cinfo->comps_in_scan == cinfo->num_components &&
                    cinfo->num_components > 1 && h->restartInterval > 0 && h->mcusPerRow > 0 &&
                    h->restartInterval % h->mcusPerRow == 0;
    return true;
}

// Where the frame header's height field lies: walks the marker segments
// from the start of the file to the scan header.
bool FindFrameHeight(const uint8_t* bytes, size_t end, size_t* at) {
    size_t pos = 2;  // after SOI
    while (pos + 4 <= end) {
        if (bytes[pos] != 0xFF) return false;
        const uint8_t marker = bytes[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        const size_t length = size_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
        if (length < 2 || pos + 2 + length > end) return false;
        if (marker == kSof0 || marker == kSof1) {
            if (length < 7) return false;
            *at = pos + 5;  // FF Cn, length, precision, then the height
            return true;
        }
        if (marker == kSos) return false;
        pos += 2 + length;
    }
    return false;
}

}  // namespace

std::vector<JpegRun> SplitJpegAtRestarts(const uint8_t* bytes, size_t size, const std::vector<double>& cutAt,
                                         uint32_t rowMultiple) {
    if (cutAt.empty() || size < 4 || rowMultiple == 0) return {};
    Header h;
    {
        jpeg_decompress_struct cinfo{};
        JpegErrors err{};
        cinfo.err = UseJpegErrors(&err, IgnoreMessage);
        const bool read = ReadHeader(&cinfo, &err, bytes, size, &h);
        jpeg_destroy_decompress(&cinfo);
        if (!read || !h.splittable || h.dataStart >= size) return {};
    }
    size_t heightAt = 0;
    if (!FindFrameHeight(bytes, h.dataStart, &heightAt)) return {};

    // The restart markers, and the end of the scan's data.
    const uint32_t rowsPerInterval = h.restartInterval / h.mcusPerRow * h.mcuHeight;
    const uint32_t intervals = (h.height + rowsPerInterval - 1) / rowsPerInterval;
    std::vector<size_t> restarts;
    restarts.reserve(intervals);
    size_t end = size;
    for (size_t pos = h.dataStart; pos + 1 < size; ++pos) {
        const uint8_t* found = static_cast<const uint8_t*>(std::memchr(bytes + pos, 0xFF, size - 1 - pos));
        if (!found) break;
        pos = size_t(found - bytes);
        const uint8_t next = bytes[pos + 1];
        if (next == 0x00 || next == 0xFF) continue;  // a stuffed byte or fill
        if (next >= kRst0 && next <= kRst7) {
            if (next != kRst0 + restarts.size() % 8) return {};
            restarts.push_back(pos);
            ++pos;
            continue;
        }
        end = pos;  // EOI, or another marker: the scan ends here
        break;
    }
    if (restarts.size() + 1 != intervals || end == size || bytes[end + 1] != kEoi) return {};

    // Cut points: interval boundaries at multiples of rowMultiple, as near
    // to the shares asked for as there are; a cut above the middle is made
    // at or above its share, one below at or below, so that the runs
    // between them cover at least what was asked.
    std::vector<uint32_t> cuts = {0};  // in intervals
    for (double share : cutAt) {
        const double wanted = std::clamp(share, 0.0, 1.0) * intervals;
        uint32_t best = 0;
        double bestDistance = 0;
        for (uint32_t i = cuts.back() + 1; i < intervals; ++i) {
            if ((uint64_t(i) * rowsPerInterval) % rowMultiple != 0) continue;
            if ((share < 0.5 && i > wanted) || (share > 0.5 && i < wanted)) continue;
            const double distance = std::abs(double(i) - wanted);
            if (best == 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best != 0) cuts.push_back(best);
    }
    cuts.push_back(intervals);
    if (cuts.size() < 3) return {};  // too few intervals to cut at all

    std::vector<JpegRun> runs;
    for (size_t r = 0; r + 1 < cuts.size(); ++r) {
        // The run's own intervals, and one more each side for context.
        const uint32_t own = cuts[r], ownEnd = cuts[r + 1];
        const uint32_t first = own > 0 ? own - 1 : 0, last = std::min(ownEnd + 1, intervals);
        const size_t from = first == 0 ? h.dataStart : restarts[first - 1] + 2;
        const size_t to = last == intervals ? end : restarts[last - 1];
        JpegRun run;
        run.firstRow = own * rowsPerInterval;
        run.rows = std::min<uint32_t>(ownEnd * rowsPerInterval, h.height) - run.firstRow;
        run.skipRows = (own - first) * rowsPerInterval;
        const uint32_t height = std::min<uint32_t>(last * rowsPerInterval, h.height) - first * rowsPerInterval;
        run.size = h.dataStart + (to - from) + 2;
        if (!run.bytes.Allocate(run.size)) return {};
        uint8_t* out = run.bytes.get();
        std::memcpy(out, bytes, h.dataStart);
        out[heightAt] = uint8_t(height >> 8);
        out[heightAt + 1] = uint8_t(height);
        uint8_t* data = out + h.dataStart;
        std::memcpy(data, bytes + from, to - from);
        // The markers inside the run, numbered from RST0 again.
        for (uint32_t i = first; i + 1 < last; ++i) data[(restarts[i] - from) + 1] = uint8_t(kRst0 + (i - first) % 8);
        data[to - from] = 0xFF;
        data[to - from + 1] = kEoi;
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace orv::image
