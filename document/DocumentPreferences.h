// The preferences a panorama's load follows, read afresh from the settings
// each time (a missing one is written back with its default).
#pragma once

#include "panorama/stream/StripFaces.h"
#include "platform/process/MachineLimits.h"
#include "settings/CMSettingsStore.h"

namespace orv::document {

// The EnableMipmaps preference.
bool MipmapsPreferred(orv::settings::SettingsSource& settings);

// How panoramas are streamed: the preferences and the machine's limits.
orv::panorama::StreamSettings StreamSettingsOf(orv::settings::SettingsSource& settings,
                                               const orv::process::MachineLimits& limits);

// The LoopVideo preference: whether a video starts again at its end.
bool VideoLoopPreferred(orv::settings::SettingsSource& settings);
void SetVideoLoopPreferred(orv::settings::SettingsSource& settings, bool loop);

}  // namespace orv::document
