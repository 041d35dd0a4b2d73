// What a dual-lens camera says about a file in its metadata message (the
// trailer's record of kind 1): its model, its picture's size, and the
// calibration of its lenses. The message is a protocol buffer, read by the
// protobuf library from the program's own description of the fields it needs
// (camera_metadata.proto); its size is checked against a limit before it is
// read into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "panorama/camera/CameraTrailer.h"
#include "panorama/camera/LensCalibration.h"
#include "platform/result/Result.h"

namespace orv::panorama {

struct CameraFacts {
    std::string model;  // as the camera names itself, printable; empty when it does not
    uint32_t pictureWidth = 0, pictureHeight = 0;  // 0 when not stated
    // The calibration the camera states: of the strings in the message, the
    // refined ones of the newest generation first, then the factory's.
    std::optional<LensCalibration> calibration;
    // Why the strings there were all refused; empty when one held or there
    // were none.
    std::string calibrationProblem;
};

// A message larger than this is no camera's metadata (they are a few KB).
inline constexpr uint32_t kMaxCameraMessage = 16u << 20;
// A model name is cut to this many bytes.
inline constexpr size_t kMaxModelName = 64;

// A camera's name as kept: its printable ASCII, cut to kMaxModelName, with
// no trailing spaces.
std::string PrintableName(const std::string& bytes);

// From the message's bytes; BadInput when they are not a message.
Result ReadCameraMessage(const uint8_t* bytes, size_t size, CameraFacts* facts);

// From the trailer of a file of fileSize bytes: *present is false when the
// file has no trailer or the trailer no metadata, which is no failure.
Result ReadCameraFacts(uint64_t fileSize, const ReadAt& read, CameraFacts* facts, bool* present);

}  // namespace orv::panorama
