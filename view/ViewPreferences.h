// The view's five preferences. The view reads them when it is made, in the
// order their defaults are written back to the store: EnableMipmaps,
// MouseDrag, MouseInertia, MouseLockDrag, LogoSize. Values are used as they
// are stored; a change in the store takes effect for a view made later.
#pragma once

#include "settings/CMSettingsStore.h"
#include "view/ViewCamera.h"

namespace orv::view {

struct ViewPreferences {
    bool enableMipmaps = true;  // the logo's texture; the document reads its own
    CameraPreferences camera;
    // Kept with the logo, which the frame never draws: read so that the
    // default is in the store, and used by nothing.
    double logoSize = 100;
};

ViewPreferences ReadViewPreferences(orv::settings::SettingsSource& settings);

}  // namespace orv::view
