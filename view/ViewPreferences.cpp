#include "ViewPreferences.h"

#include "settings/CMSettingsStore.h"

namespace orv::view {

using namespace orv::settings;

ViewPreferences ReadViewPreferences(SettingsSource& settings) {
    ViewPreferences p;
    CMSettingsStore store(settings);
    p.enableMipmaps = store.GetDword("EnableMipmaps", 1) != 0;
    p.camera.mouseDrag = store.GetDouble("MouseDrag", p.camera.mouseDrag);
    p.camera.mouseInertia = store.GetDouble("MouseInertia", p.camera.mouseInertia);
    p.camera.mouseLockDrag = store.GetDouble("MouseLockDrag", p.camera.mouseLockDrag);
    p.logoSize = store.GetDouble("LogoSize", p.logoSize);
    return p;
}

}  // namespace orv::view
