/*
 * Reads the view's preferences through a CMSettingsStore over the given source, passing each
 * field's own default as the fallback. The stored projection name replaces Automatic only when it
 * names a known projection other than the little planet or equirectangular.
 */
#include "ViewPreferences.h"

#include <string>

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
    const std::u16string stored = store.GetString("Projection", u"auto");
    // The names are ASCII: anything else names no projection.
    std::string name;
    // Each character past ASCII becomes '?', so a stored name with one cannot match a projection
    // name unless that name has '?' in the same place.
    for (char16_t c : stored) name += c < 0x80 ? char(c) : '?';
    const auto named = orv::panorama::ProjectionNamed(name);
    if (named && *named != orv::panorama::Projection::LittlePlanet &&
        *named != orv::panorama::Projection::Equirectangular)
        p.projection = *named;
    p.autoRotateDelay = store.GetDword("AutoRotateDelay", 0);
    p.autoRotateSpeed = store.GetDouble("AutoRotateSpeed", p.autoRotateSpeed);
    return p;
}

}  // namespace orv::view
