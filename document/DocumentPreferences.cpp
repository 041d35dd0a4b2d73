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

}  // namespace orv::document
