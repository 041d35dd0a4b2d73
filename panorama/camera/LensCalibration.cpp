/*
 * Parses a lens calibration, a string of numbers joined by '_', into a LensCalibration. The first
 * token is the lens count and the last is a tail whose bits 16 and up give the generation and bits
 * 8 to 15 the flags. The generation picks a Layout, which fixes how many tokens the string must
 * hold. Every token in between is read as a finite number, and each lens then reads its own block
 * of those numbers in a fixed order. Any mismatch returns nullopt with *why set.
 */
#include "panorama/camera/LensCalibration.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orv::panorama {

namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends, so an all-blank token becomes
// empty and then fails to parse.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The whole token as a finite number (from_chars reads no locale's commas).
std::optional<double> Number(std::string_view token) {
    token = Trimmed(token);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole trimmed token must be an integer that fits in int64. Trailing text, an empty token or
// an out-of-range value gives nullopt.
std::optional<int64_t> Whole(std::string_view token) {
    token = Trimmed(token);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
}

// Numbers per lens, and the count of the others (the lens count, the tail,
// and in generation 0 the shared frame).
struct Layout {
    // Per lens, generation 2 holds radius 1, centre 2, yaw/pitch/roll 3, position 3, coefficients
    // 4, frame 2 and type 1, making 16. Generation 0 holds 6 per lens plus 4 others: count, frame
    // width, frame height and tail.
    size_t perLens, others, coefficients;
};

std::optional<Layout> LayoutOf(int generation) {
    switch (generation) {
        case 0: return Layout{6, 4, 0};
        case 2: return Layout{16, 2, 4};
        case 3: return Layout{19, 2, 5};
        case 6: return Layout{27, 2, 13};
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<LensCalibration> ParseLensCalibration(std::string_view text, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<LensCalibration> {
        *why = "the lens calibration " + std::move(reason);
        return std::nullopt;
    };
    std::vector<std::string_view> tokens;
    // Each '_' ends a token, so empty text gives one empty token and a doubled '_' gives an empty
    // token that Number later refuses.
    for (size_t start = 0;;) {
        const size_t cut = text.find('_', start);
        tokens.push_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    const std::optional<int64_t> tail = Whole(tokens.back());
    const std::optional<int64_t> count = Whole(tokens.front());
    if (tokens.size() < 3 || !tail || !count) return refuse("is no string of numbers joined by '_'");
    if (*tail < 0 || *tail > INT32_MAX) return refuse("ends in " + std::to_string(*tail) + ", which is no tail");
    // For example, a tail of 131072 (0x20000) gives generation 2 with flags 0.
    const int generation = int(*tail >> 16);
    const std::optional<Layout> layout = LayoutOf(generation);
    if (!layout) return refuse("is of generation " + std::to_string(generation) + ", which is not known");
    if (*count < 1 || *count > kMaxCalibratedLenses)
        return refuse("describes " + std::to_string(*count) + " lenses");
    const size_t lenses = size_t(*count);
    // For example, two lenses of generation 3 need 2 × 19 + 2 = 40 tokens.
    const size_t expected = lenses * layout->perLens + layout->others;
    if (tokens.size() != expected)
        return refuse("holds " + std::to_string(tokens.size()) + " numbers where generation " +
                      std::to_string(generation) + " with " + std::to_string(lenses) + " lenses has " +
                      std::to_string(expected));

    // This holds every token but the count and the tail, so numbers[i] is token i + 1, and the
    // message reports its 1-based position as i + 2.
    std::vector<double> numbers(tokens.size() - 2);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::optional<double> n = Number(tokens[i + 1]);
        if (!n) return refuse("holds \"" + std::string(Trimmed(tokens[i + 1]).substr(0, 24)) + "\" at " +
                              std::to_string(i + 2) + ", which is no finite number");
        numbers[i] = *n;
    }

    LensCalibration calibration;
    calibration.generation = generation;
    calibration.flags = int(*tail >> 8 & 0xff);
    for (size_t l = 0; l < lenses; ++l) {
        const double* n = numbers.data() + l * layout->perLens;
        CalibratedLens lens;
        size_t at = 0;
        // Generations 0 and 2 start with a radius; later ones start with xi and a focal pair.
        if (generation <= 2) {
            lens.radius = n[at++];
        } else {
            lens.xi = n[at++];
            lens.focal = {n[at], n[at + 1]};
            at += 2;
        }
        lens.centre = {n[at], n[at + 1]};
        lens.yawPitchRoll = {n[at + 2], n[at + 3], n[at + 4]};
        at += 5;
        if (generation == 0) {
            // In generation 0, the shared frame width and height are the two numbers just before
            // the tail, after every lens's block.
            const double* shared = numbers.data() + lenses * layout->perLens;
            lens.frameWidth = shared[0];
            lens.frameHeight = shared[1];
            lens.lensType = int(*tail & 0xff);
        } else {
            lens.position = {n[at], n[at + 1], n[at + 2]};
            at += 3;
            lens.coefficients.assign(n + at, n + at + layout->coefficients);
            at += layout->coefficients;
            lens.frameWidth = n[at];
            lens.frameHeight = n[at + 1];
            // The bound keeps the int conversion in range.
            if (std::fabs(n[at + 2]) > 1e6) return refuse("names lens type " + std::to_string(n[at + 2]));
            lens.lensType = int(n[at + 2]);
        }
        // Each frame must lie in (0, 1e6] on both sides before the lens is kept.
        if (!(lens.frameWidth > 0 && lens.frameHeight > 0 && lens.frameWidth <= 1e6 && lens.frameHeight <= 1e6))
            return refuse("gives lens " + std::to_string(l + 1) + " a frame of " + std::to_string(lens.frameWidth) +
                          " by " + std::to_string(lens.frameHeight));
        calibration.lenses.push_back(std::move(lens));
    }
    return calibration;
}

}  // namespace orv::panorama
