// The preferences a panorama's load follows, read afresh from the settings
// each time (a missing one is written back with its default).
#pragma once

#include <string>

#include "panorama/stream/StripFaces.h"
#include "platform/process/MachineLimits.h"
#include "settings/CMSettingsStore.h"

namespace orv::document {

// The EnableMipmaps preference.
bool MipmapsPreferred(orv::settings::SettingsSource& settings);

// How panoramas are streamed: the preferences and the machine's limits.
orv::panorama::StreamSettings StreamSettingsOf(orv::settings::SettingsSource& settings,
                                               const orv::process::MachineLimits& limits);

// The LensNudges preference: what the user has set for each camera model
// that stitches badly (LensNudge.h), and the same set for one model.
orv::panorama::LensNudges LensNudgesPreferred(orv::settings::SettingsSource& settings);
void SetLensNudgePreferred(orv::settings::SettingsSource& settings, const std::string& model,
                           const orv::panorama::LensNudge& nudge);

// The LoopVideo preference: whether a video starts again at its end.
bool VideoLoopPreferred(orv::settings::SettingsSource& settings);
void SetVideoLoopPreferred(orv::settings::SettingsSource& settings, bool loop);

}  // namespace orv::document
