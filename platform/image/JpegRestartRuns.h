// A JPEG cut at its restart markers into runs of rows that decode on their
// own, so that several threads can decode one file. libjpeg-turbo cannot
// start decoding at a restart marker (skipping scanlines still decodes
// their data), so each run becomes a whole JPEG of its own: the file's
// headers with the frame's height set to the run's, the run's entropy-coded
// data with its restart markers numbered again from RST0, and an end marker.
// The coder starts afresh at every restart marker, but smoothing the colour
// planes up to full size looks at the rows beside each row: so each run also
// holds the interval before its first row and the one after its last, whose
// rows are decoded for that and dropped. Decoding the runs then gives exactly
// the pixels of the whole file.
//
// Only a sequential JPEG with one interleaved scan whose restart interval is
// a whole number of MCU rows can be cut so; a file whose markers are not all
// there (one cut short or broken) is not cut, and decodes in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory/PixelBuffer.h"

namespace orv::image {

struct JpegRun {
    orv::memory::PixelBuffer bytes;           // a JPEG file of its own, size bytes
    size_t size = 0;
    uint32_t firstRow = 0;       // of the whole image, in its pixels
    uint32_t rows = 0;
    uint32_t skipRows = 0;       // the run's first rows, which are only context
};

// Runs cut as near to the given shares of the height (ascending, between 0
// and 1) as restart intervals allow, each beginning at a row that is a
// multiple of rowMultiple: one more run than cuts, or fewer where no
// boundary fits a cut. A cut above the middle falls at or above its share,
// one below at or below it. Empty when the file cannot be cut at all.
std::vector<JpegRun> SplitJpegAtRestarts(const uint8_t* bytes, size_t size, const std::vector<double>& cutAt,
                                         uint32_t rowMultiple);

}  // namespace orv::image
