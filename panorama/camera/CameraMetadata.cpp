/*
 * Turns a camera's metadata message into CameraFacts, either from bytes in memory or from the
 * trailer's metadata record. ReadCameraFacts finds that record, checks its size, reads it whole
 * and hands it to ReadCameraMessage. The model is kept as a printable name, and the picture size
 * only when both sides are positive. The first calibration string that parses is the one taken.
 */
#include "panorama/camera/CameraMetadata.h"

#include <string_view>
#include <vector>

#include "panorama/camera/camera_metadata.pb.h"

namespace orv::panorama {

// Printable ASCII only, cut to kMaxModelName: the name is shown, logged and
// used as a settings key.
std::string PrintableName(const std::string& bytes) {
    std::string name;
    for (char c : bytes) {
        // The cut counts kept bytes, so skipped unprintable bytes do not use up the limit.
        // Trailing spaces are trimmed afterwards, so a cut name may end up shorter than
        // kMaxModelName.
        if (name.size() == kMaxModelName) break;
        if (c >= 0x20 && c < 0x7f) name.push_back(c);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

namespace {

Result TooLarge(uint64_t size) {
    return Result::Fail(ResultStatus::BadInput,
                        "the camera's metadata claims " + std::to_string(size) + " bytes, more than any camera writes");
}

}  // namespace

Result ReadCameraMessage(const uint8_t* bytes, size_t size, CameraFacts* facts) {
    *facts = {};
    if (size > kMaxCameraMessage) return TooLarge(size);
    camera_message::CameraMetadata message;
    // The size limit checked above also keeps the cast to int from overflowing, since 16 MiB fits.
    if (!message.ParseFromArray(bytes, int(size)))
        return Result::Fail(ResultStatus::BadInput, "the camera's metadata is no message that can be read");

    facts->model = PrintableName(message.model());
    if (message.has_picture_size() && message.picture_size().width() > 0 && message.picture_size().height() > 0) {
        facts->pictureWidth = uint32_t(message.picture_size().width());
        facts->pictureHeight = uint32_t(message.picture_size().height());
    }
    // The strings are tried in this order. For example, with an unparseable calibration_v3 and a
    // good calibration_v2, the calibration comes from v2 and calibrationProblem is cleared.
    const std::string* strings[] = {&message.calibration_v3(),          &message.calibration_v2(),
                                    &message.calibration(),             &message.original_calibration_v3(),
                                    &message.original_calibration_v2(), &message.original_calibration()};
    for (const std::string* text : strings) {
        if (text->empty()) continue;
        std::string why;
        std::optional<LensCalibration> calibration = ParseLensCalibration(*text, &why);
        if (calibration) {
            facts->calibration = std::move(calibration);
            facts->calibrationProblem.clear();
            break;
        }
        // Only the first refusal's reason is kept.
        if (facts->calibrationProblem.empty()) facts->calibrationProblem = why;
    }
    return {};
}

Result ReadCameraFacts(uint64_t fileSize, const ReadAt& read, CameraFacts* facts, bool* present) {
    *facts = {};
    *present = false;
    CameraTrailer trailer;
    if (Result r = ReadCameraTrailer(fileSize, read, &trailer); !r) return r;
    const TrailerRecord* record = trailer.Find(TrailerRecordKind::Metadata);
    if (!record) return {};
    // Checked before the bytes are taken into memory.
    if (record->size > kMaxCameraMessage) return TooLarge(record->size);
    std::vector<uint8_t> bytes(record->size);
    if (!read(record->offset, bytes.data(), bytes.size()))
        return Result::Fail(ResultStatus::BadInput, "the camera's metadata cannot be read");
    if (Result r = ReadCameraMessage(bytes.data(), bytes.size(), facts); !r) return r;
    *present = true;
    return {};
}

}  // namespace orv::panorama
