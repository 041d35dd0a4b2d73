// Writes RGB rows to a PNG file through libpng.
#pragma once

#include <cstdint>
#include <string>

namespace orv::cli {

// rows: height rows of width * 3 bytes, the top row first. False, with the
// reason in *error (not naming the file), when the file cannot be written;
// nothing is left behind then.
bool WriteRgbPng(const std::string& path, const uint8_t* rows, int width, int height, std::string* error);

}  // namespace orv::cli
