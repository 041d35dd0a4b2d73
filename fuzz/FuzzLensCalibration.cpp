// A camera's lens calibration string: what is taken describes between one
// and kMaxCalibratedLenses lenses of finite numbers; what is refused says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "panorama/camera/LensCalibration.h"

using namespace orv::panorama;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto calibration = ParseLensCalibration(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!calibration) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (calibration->lenses.empty() || calibration->lenses.size() > size_t(kMaxCalibratedLenses)) __builtin_trap();
    for (const CalibratedLens& lens : calibration->lenses) {
        for (double v : {lens.radius, lens.xi, lens.focal[0], lens.focal[1], lens.centre[0], lens.centre[1],
                         lens.yawPitchRoll[0], lens.yawPitchRoll[1], lens.yawPitchRoll[2], lens.frameWidth,
                         lens.frameHeight})
            if (!std::isfinite(v)) __builtin_trap();
        for (double v : lens.coefficients)
            if (!std::isfinite(v)) __builtin_trap();
        if (!(lens.frameWidth > 0 && lens.frameHeight > 0)) __builtin_trap();
    }
    return 0;
}
