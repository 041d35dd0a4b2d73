// The main window: the shell's frame, created at the size the preferences
// give (800 x 800 by default). It never writes its size back.
#pragma once

#include "framework/FrameWindow.h"
#include "settings/CMSettingsStore.h"

namespace orv::app {

class CMPanoramaMainFrame : public orv::framework::FrameWindow {
public:
    explicit CMPanoramaMainFrame(orv::settings::SettingsSource& settings) : m_settings(settings) {}

    bool PreCreateWindow(CreateStruct& cs) override;

    int32_t m_nWindowWidth = 800;
    int32_t m_nWindowHeight = 800;

private:
    orv::settings::SettingsSource& m_settings;
};

}  // namespace orv::app
