#include "document/DocumentPreferences.h"

namespace orv::document {

bool MipmapsPreferred(orv::settings::SettingsSource& settings) {
    return orv::settings::CMSettingsStore(settings).GetDword("EnableMipmaps", 1) != 0;
}

orv::panorama::StreamSettings StreamSettingsOf(orv::settings::SettingsSource& settings,
                                               const orv::process::MachineLimits& limits) {
    orv::panorama::StreamSettings streaming;
    streaming.mipmaps = MipmapsPreferred(settings);
    streaming.memoryBudget = limits.memoryBudget;
    streaming.threads = limits.threads;
    return streaming;
}

bool VideoLoopPreferred(orv::settings::SettingsSource& settings) {
    return orv::settings::CMSettingsStore(settings).GetDword("LoopVideo", 0) != 0;
}

void SetVideoLoopPreferred(orv::settings::SettingsSource& settings, bool loop) {
    orv::settings::WriteSetting(settings.Registry(), "LoopVideo", orv::reg::kDword, {loop ? uint8_t(1) : uint8_t(0), 0, 0, 0});
}

}  // namespace orv::document
