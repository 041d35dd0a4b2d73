// The view's preferences. The view reads them when it is made, in the order
// their defaults are written back to the store: EnableMipmaps, MouseDrag,
// MouseInertia, MouseLockDrag, LogoSize, Projection, AutoRotateDelay,
// AutoRotateSpeed. Values are used as they
// are stored; a change in the store takes effect for a view made later.
// Projection is the name of the projection the view starts in and Home
// returns to from the little planet (see ProjectionNamed; "auto" by
// default); a name it does not know, or the little planet, means "auto".
// AutoRotateDelay is the seconds without input after which the view turns by
// itself (0, the default: never), AutoRotateSpeed its degrees per second.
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
    orv::panorama::Projection projection = orv::panorama::Projection::Automatic;
    double autoRotateDelay = 0;
    double autoRotateSpeed = 5;
};

ViewPreferences ReadViewPreferences(orv::settings::SettingsSource& settings);

}  // namespace orv::view
