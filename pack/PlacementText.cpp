/*
 * Turns the user's "X;Y;SIZE;ANCHOR;OPACITY" text into an overlay placement and back.
 * ParsePlacement splits on every ';', requires exactly five whole numbers and checks each against
 * its range. FormatPlacement writes the same five fields, rounding to whole numbers.
 */
#include "PlacementText.h"

#include <charconv>
#include <cmath>
#include <vector>

using namespace orv::panorama;

namespace orv::pack {
namespace {

bool ParseInteger(std::string_view field, long* value) {
    // from_chars rejects a leading '+', so one is stripped first; "++5" still fails.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    const auto r = std::from_chars(field.data(), field.data() + field.size(), *value);
    // The field must be non-empty and wholly consumed: "5x" and "" are both rejected.
    return !field.empty() && r.ec == std::errc() && r.ptr == field.data() + field.size();
}

}  // namespace

Result ParsePlacement(std::string_view text, OverlayDescription* placement) {
    std::vector<std::string_view> fields;
    // Every ';' ends a field, so "1;2;;3;4" has six fields including an empty one, and a trailing
    // ';' adds an empty last field.
    for (size_t start = 0;;) {
        const size_t end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const auto wrong = [](std::string why) { return Result::Fail(ResultStatus::BadRequest, std::move(why)); };
    if (fields.size() != 5) return wrong("needs five fields X;Y;SIZE;ANCHOR;OPACITY, has " + std::to_string(fields.size()));
    static const char* const kNames[5] = {"X", "Y", "SIZE", "ANCHOR", "OPACITY"};
    // SIZE starts at 1, and ANCHOR runs only from 0 to 4.
    static const long kMin[5] = {0, 0, 1, 0, 0}, kMax[5] = {100, 100, 100, 4, 100};
    long values[5];
    for (int i = 0; i < 5; ++i) {
        if (!ParseInteger(fields[size_t(i)], &values[i])) {
            return wrong(std::string(kNames[i]) + " is not a whole number: '" + std::string(fields[size_t(i)]) + "'");
        }
        if (values[i] < kMin[i] || values[i] > kMax[i]) {
            return wrong(std::string(kNames[i]) + " must be from " + std::to_string(kMin[i]) + " to " +
                         std::to_string(kMax[i]) + ", is " + std::to_string(values[i]));
        }
    }
    *placement = {double(values[0]), double(values[1]), double(values[2]), int32_t(values[3]), double(values[4])};
    return {};
}

std::string FormatPlacement(const OverlayDescription& placement) {
    // Non-finite values are written as 0, and the others are rounded half away from zero: 2.5
    // becomes 3.
    const auto whole = [](double v) { return std::to_string(std::isfinite(v) ? std::lround(v) : 0L); };
    return whole(placement.posX) + ";" + whole(placement.posY) + ";" + whole(placement.size) + ";" +
           std::to_string(placement.anchor) + ";" + whole(placement.opacity);
}

}  // namespace orv::pack
