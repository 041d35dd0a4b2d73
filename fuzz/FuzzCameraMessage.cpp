// A dual-lens camera's metadata message: read or refused with a reason, its
// model printable and short, any calibration taken one that holds.
#include <cstddef>
#include <cstdint>

#include "panorama/camera/CameraMetadata.h"

using namespace orv::panorama;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CameraFacts facts;
    const orv::Result r = ReadCameraMessage(data, size, &facts);
    if (!r.Ok()) {
        if (r.reason.empty() || !facts.model.empty() || facts.calibration) __builtin_trap();
        return 0;
    }
    if (facts.model.size() > kMaxModelName) __builtin_trap();
    for (char c : facts.model)
        if (c < 0x20 || c >= 0x7f) __builtin_trap();
    if (facts.calibration && (!facts.calibrationProblem.empty() || facts.calibration->lenses.empty())) __builtin_trap();
    return 0;
}
