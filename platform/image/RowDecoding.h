// What the row decoders of each format share, inside the image library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Decoded.h"
#include "platform/memory/MappedRegion.h"
#include "RowDecoder.h"

namespace orv::image {

// The size check of an image decoded by rows: its sides, and its claim
// against the size of its file (see kMaxExpansion). Ok, or TooLarge or
// CorruptData with the reason in *message.
Status CheckStreamedSize(uint64_t width, uint64_t height, uint64_t encodedSize, std::string* message);

// The decoders of the formats that stream. Each reads its header at once.
// An interlaced PNG gives a decoder with its full size and the status
// NotImplemented: it must be decoded whole.
std::unique_ptr<RowDecoder> MakeJpegRowDecoder(const EncodedSource& source, const ScaleChooser& chooseScale);
std::unique_ptr<RowDecoder> MakePngRowDecoder(std::unique_ptr<orv::memory::MappedRegion> file, const uint8_t* bytes, size_t size,
                                              const ScaleChooser& chooseScale);

}  // namespace orv::image
