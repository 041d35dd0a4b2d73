// The application object: start-up in its fixed order (platform services,
// the splash, the document manager, the profile, the recent-file list, the
// document template, the shell registration, the command line), then the
// splash closed and the main window shown; shutdown at the end.
#pragma once

#include <QPointer>
#include <memory>

#include "app/PlatformStartup.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "platform/process/MachineLimits.h"
#include "resources/Strings.h"
#include "settings/CMSettingsStore.h"
#include "framework/Application.h"

namespace orv::splash {
class CMSplashScreen;
}  // namespace orv::splash
namespace orv::view {
class CMOrvalenView;
}  // namespace orv::view

namespace orv::app {

// The wait cursor while a panorama loads.
class QtWaitCursor : public orv::appbase::WaitCursor {
public:
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
};

class CMOrvalenApp : public orv::framework::Application {
public:
    // settings: the program's registry and preferences, built by main;
    // limits: what the machine lets a panorama's load use, read by main.
    CMOrvalenApp(int& argc, char** argv, orv::settings::SettingsSource& settings,
                 const orv::process::MachineLimits& limits, std::unique_ptr<PlatformStartup> platform = nullptr);
    ~CMOrvalenApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    void OnAppAbout() override;
    // The program's own commands (the projections, the steps through the
    // folder) and the view's saving and copying, then the shell's.
    void OnCommand(int id) override;

    // Where failures of start-up and loading are shown; message boxes unless
    // a test sets another.
    void SetUserMessages(orv::appbase::UserMessages* messages) { m_userMessages = messages; }

private:
    std::unique_ptr<orv::framework::ShellTemplate> MakeTemplate();
    // Opens the panorama a step (+1, -1) away in the open file's folder.
    void StepInFolder(int step);
    // Once the open panorama shows sharp: its neighbour in the direction of
    // travel starts decoding, if the two fit the memory budget together.
    void PrefetchNeighbour();
    void SaveView();
    void CopyView();
    // Play, pause, seek and loop for the video open.
    void VideoCommand(int id);
    // "Objektive …": the lenses of the camera's file shown, nudged and kept.
    void NudgeLenses();
    std::string OpenPath() const;
    orv::appbase::UserMessages& Messages();

    orv::settings::SettingsSource& m_settings;
    const orv::process::MachineLimits m_limits;
    orv::strings::Texts m_texts;  // in the user's language, handed to the document and the view
    std::unique_ptr<PlatformStartup> m_platform;
    bool m_imageLibraryStarted = false;
    orv::appbase::UserMessages* m_userMessages = nullptr;
    QtWaitCursor m_waitCursor;
    // The file named on the command line, decoding while the window comes up.
    orv::panorama::PanoramaPrefetch m_prefetch;
    QPointer<orv::view::CMOrvalenView> m_view;
    // The direction of the last step through the folder; forward to begin with.
    int m_travel = 1;
};

}  // namespace orv::app
