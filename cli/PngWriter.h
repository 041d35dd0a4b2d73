// Writes RGB rows to a PNG file through libpng.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result/Result.h"

namespace orv::cli {

// rows: height rows of width * 3 bytes, the top row first. A WriteFailed
// result, its reason not naming the file, when the file cannot be written;
// nothing is left behind then.
// xmp, where not empty, goes with it as its XMP packet (an uncompressed
// iTXt chunk "XML:com.adobe.xmp", where readers look for it).
Result WriteRgbPng(const std::string& path, const uint8_t* rows, int width, int height, const std::string& xmp = {});

}  // namespace orv::cli
