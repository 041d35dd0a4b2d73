#include "CMOrvalenApp.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>

#include "app/AppResources.h"
#include "app/CMDocManager.h"
#include "app/CMPanoramaAboutDlg.h"
#include "app/CMPanoramaMainFrame.h"
#include "document/CMOrvalenDoc.h"
#include "document/DocumentPreferences.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "platform/process/StartupTrace.h"
#include "resources/ProgramFolder.h"
#include "resources/Strings.h"
#include "splash/CMSplashScreen.h"
#include "view/CMOrvalenView.h"

using namespace orv::splash;

namespace orv::app {

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

void QtWaitCursor::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtWaitCursor::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

CMOrvalenApp::CMOrvalenApp(int& argc, char** argv, orv::settings::SettingsSource& settings,
                           const orv::process::MachineLimits& limits, std::unique_ptr<PlatformStartup> platform)
    : Application(argc, argv, settings.Registry()),
      m_settings(settings),
      m_limits(limits),
      m_platform(platform ? std::move(platform) : std::make_unique<PlatformStartup>()) {}

CMOrvalenApp::~CMOrvalenApp() = default;

orv::appbase::UserMessages& CMOrvalenApp::Messages() {
    return m_userMessages ? *m_userMessages : static_cast<orv::appbase::UserMessages&>(Application::Messages());
}

std::unique_ptr<orv::framework::ShellTemplate> CMOrvalenApp::MakeTemplate() {
    auto t = std::make_unique<orv::framework::ShellTemplate>();
    t->strings = orv::appbase::ParseDocStrings(orv::strings::Text(orv::strings::kDocumentString));
    t->moreOpenFilters = {std::string(orv::strings::kPhotoOpenFilter)};
    t->createDocument = [this] {
        auto doc = std::make_unique<CMOrvalenDoc>(m_settings, m_limits);
        doc->SetUserMessages(&Messages());
        doc->SetWaitCursor(&m_waitCursor);
        doc->SetPrefetch(&m_prefetch);
        return doc;
    };
    t->createFrame = [this, t = t.get()]() -> std::unique_ptr<orv::framework::FrameWindow> {
        auto frame = std::make_unique<CMPanoramaMainFrame>(m_settings);
        const std::string title = t->strings.windowTitle.value_or("");
        if (!frame->LoadFrame(MainMenu(), MainShortcuts(), ApplicationIcon(), QString::fromStdString(title)))
            return nullptr;
        frame->SetCheckedQuery([this](int id) {
            const auto projection = ProjectionOfCommand(id);
            return m_view && projection && m_view->Camera().CurrentProjection() == *projection;
        });
        return frame;
    };
    t->createView = [this](orv::framework::FrameWindow& frame, orv::appbase::Document& doc) -> QWindow* {
        auto* view = new CMOrvalenView(Messages(), m_settings);
        const bool created = view->CreateView();
        orv::process::TracePhase("view");
        if (!created) {
            delete view;
            return nullptr;
        }
        view->SetDocument(static_cast<CMOrvalenDoc*>(&doc));
        view->SetMainWindow(&frame);
        m_view = view;
        return view;
    };
    return t;
}

bool CMOrvalenApp::InitInstance() {
    orv::process::TracePhase("init");
    // The file to open is known now: it decodes on a second core while the
    // splash shows and the window and its GL context come up.
    const orv::appbase::CommandLineInfo info = orv::appbase::ParseCommandLine(Arguments());
    if (info.action == orv::appbase::CommandLineInfo::Action::FileOpen && !info.fileName.empty()) {
        m_prefetch.Start(QFileInfo(QString::fromStdString(info.fileName)).absoluteFilePath().toStdString(),
                       StreamSettingsOf(m_settings, m_limits));
    }
    m_platform->InitCommonControls();
    if (!m_platform->InitOle()) {
        Messages().ShowWarning(std::string(orv::strings::Text(orv::strings::kOleFailed)));
        return false;
    }
    if (!m_platform->StartImageLibrary()) {
        Messages().ShowWarning(std::string(orv::strings::Text(orv::strings::kImageLibraryFailed)));
        return false;
    }
    m_imageLibraryStarted = true;

    auto splash = std::make_unique<CMSplashScreen>(AppName());
    SetDocManager(std::make_unique<CMDocManager>(m_settings.Registry()));
    SetRegistryKey(orv::strings::kProgramFolder);
    LoadStdProfileSettings(4);
    AddDocTemplate(MakeTemplate());
    RegisterShellFileTypes(true);
    orv::process::TracePhase("registered");

    if (!ProcessShellCommand(info)) return false;  // the splash ends with the process
    orv::process::TracePhase("command-line");
    splash.reset();

    orv::framework::FrameWindow* frame = GetDocManager()->Frame();
    if (!frame) return true;  // nothing to show
    frame->show();
    frame->raise();
    frame->activateWindow();
    frame->AcceptDroppedFiles(true);
    orv::process::TracePhase("shown");
    return true;
}

int CMOrvalenApp::ExitInstance() {
    if (m_imageLibraryStarted) m_platform->StopImageLibrary();
    return Application::ExitInstance();
}

void CMOrvalenApp::OnCommand(int id) {
    if (const auto projection = ProjectionOfCommand(id)) {
        if (m_view) m_view->SetProjection(*projection);
        return;
    }
    Application::OnCommand(id);
}

void CMOrvalenApp::OnAppAbout() {
    CMPanoramaAboutDlg dialog(GetDocManager() ? GetDocManager()->Frame() : nullptr);
    dialog.exec();
}

}  // namespace orv::app
