/*
 * Sets up and drives the application. InitInstance starts decoding any file named on the command
 * line and brings up the platform services. It then shows the splash, installs the document
 * manager and the template, registers the file types and runs the command line. MakeTemplate's
 * factories wire each new document and view to the shared texts, preferences, wait cursor and
 * prefetch, and they keep the view in m_view. OnCommand sends the program's commands to helpers
 * that work through m_view and its document. Each helper returns quietly when no view or document
 * exists.
 */
#include "CMOrvalenApp.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>

#include "app/AppResources.h"
#include "app/CMDocManager.h"
#include "app/CMPanoramaAboutDlg.h"
#include "app/CMPanoramaMainFrame.h"
#include "app/FolderSteps.h"
#include "app/LensDialog.h"
#include "framework/Commands.h"
#include "app/Translations.h"
#include "app/ViewExport.h"
#include "panorama/decode/PanoramaSniff.h"
#include "panorama/formats/PanoramaSize.h"
#include "view/OffscreenFrame.h"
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
      m_platform(platform ? std::move(platform) : std::make_unique<PlatformStartup>()) {
    // The translators are installed before anything reads m_texts, since the template, messages
    // and views all take their texts from it.
    InstallTranslations(&m_texts);
}

CMOrvalenApp::~CMOrvalenApp() = default;

orv::appbase::UserMessages& CMOrvalenApp::Messages() {
    // Returns the messages a test installed if there are any; otherwise it falls back to the base
    // application's message boxes.
    return m_userMessages ? *m_userMessages : static_cast<orv::appbase::UserMessages&>(Application::Messages());
}

std::unique_ptr<orv::framework::ShellTemplate> CMOrvalenApp::MakeTemplate() {
    auto t = std::make_unique<orv::framework::ShellTemplate>();
    // The template's window title, filter and type strings all come from one translated document
    // string parsed here.
    t->strings = orv::appbase::ParseDocStrings(m_texts.Text(orv::strings::kDocumentString));
    t->moreOpenFilters = {m_texts.Text(orv::strings::kPhotoOpenFilter),
                          m_texts.Text(orv::strings::kVideoOpenFilter)};
    // Every document the manager creates gets the same preferences, limits, wait cursor and
    // prefetch. This is how a decode started in InitInstance reaches the document that opens that
    // file.
    t->createDocument = [this] {
        auto doc = std::make_unique<CMOrvalenDoc>(m_settings, m_limits);
        doc->SetUserMessages(&Messages());
        doc->SetTexts(m_texts);
        doc->SetWaitCursor(&m_waitCursor);
        doc->SetPrefetch(&m_prefetch);
        return doc;
    };
    // The template pointer is captured raw, and the template outlives this lambda because it owns
    // it.
    t->createFrame = [this, t = t.get()]() -> std::unique_ptr<orv::framework::FrameWindow> {
        auto frame = std::make_unique<CMPanoramaMainFrame>(m_settings);
        const std::string title = t->strings.windowTitle.value_or("");
        // A frame whose window fails to load is dropped, and null is returned instead.
        if (!frame->LoadFrame(MainMenu(), MainShortcuts(), ApplicationIcon(), QString::fromStdString(title)))
            return nullptr;
        frame->SetAvailableQuery([this](int id) {
            // The lenses command is available only while the open document has a camera stitch; it
            // is unavailable with no view or document.
            return id == ID_VIEW_LENSES && m_view && m_view->Document() && m_view->Document()->Camera().has_value();
        });
        frame->SetCheckedQuery([this](int id) {
            if (!m_view) return false;
            if (id == ID_VIEW_AUTO_TURN) return m_view->AutoTurnEnabled();
            if (id == ID_VIDEO_LOOP) return m_view->Document() && m_view->Document()->LoopingVideos();
            const auto projection = ProjectionOfCommand(id);
            // Only projection commands fall through to here. The item is checked when the camera's
            // current projection equals the command's.
            return projection && m_view->Camera().CurrentProjection() == *projection;
        });
        return frame;
    };
    t->createView = [this](orv::framework::FrameWindow& frame, orv::appbase::Document& doc) -> QWindow* {
        auto* view = new CMOrvalenView(Messages(), m_settings);
        view->SetTexts(m_texts);
        const bool created = view->CreateView();
        orv::process::TracePhase("view");
        // A view whose creation failed is deleted here, because no frame has taken it yet.
        if (!created) {
            delete view;
            return nullptr;
        }
        view->SetDocument(static_cast<CMOrvalenDoc*>(&doc));
        view->SetMainWindow(&frame);
        view->SetFolderStepHandler([this](int step) { StepInFolder(step); });
        view->SetSharpFrameHandler([this] { PrefetchNeighbour(); });
        // m_view is a QPointer, so it turns null if the view is destroyed, and every later use
        // checks it.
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
    // Only an open request with a file name starts a prefetch. The path is made absolute so the
    // document's later open of the same file can match it.
    if (info.action == orv::appbase::CommandLineInfo::Action::FileOpen && !info.fileName.empty()) {
        m_prefetch.Start(QFileInfo(QString::fromStdString(info.fileName)).absoluteFilePath().toStdString(),
                       StreamSettingsOf(m_settings, m_limits));
    }
    m_platform->InitCommonControls();
    // Start-up stops with a warning if OLE or the image library fails to start. In that case
    // m_imageLibraryStarted stays false, so ExitInstance does not stop the library.
    if (!m_platform->InitOle()) {
        Messages().ShowWarning(std::string(m_texts.Text(orv::strings::kOleFailed)));
        return false;
    }
    if (!m_platform->StartImageLibrary()) {
        Messages().ShowWarning(std::string(m_texts.Text(orv::strings::kImageLibraryFailed)));
        return false;
    }
    m_imageLibraryStarted = true;

    // The splash is a local object, so it closes when splash is reset after the command line.
    auto splash = std::make_unique<CMSplashScreen>(AppName());
    SetDocManager(std::make_unique<CMDocManager>(m_settings.Registry()));
    SetRegistryKey(orv::strings::kProgramFolder);
    // Loads up to 4 recent files.
    LoadStdProfileSettings(4);
    AddDocTemplate(MakeTemplate());
    // Registration runs on every start, before the command line is processed.
    RegisterShellFileTypes(true);
    orv::process::TracePhase("registered");

    if (!ProcessShellCommand(info)) return false;  // the splash ends with the process
    orv::process::TracePhase("command-line");
    splash.reset();

    // When the command line opened no window, no frame exists and start-up still counts as
    // successful.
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
    // Stopped only when InitInstance got as far as starting it.
    if (m_imageLibraryStarted) m_platform->StopImageLibrary();
    return Application::ExitInstance();
}

void CMOrvalenApp::OnCommand(int id) {
    // Projection commands are tested first, because they form a range rather than single case
    // labels.
    if (const auto projection = ProjectionOfCommand(id)) {
        if (m_view) m_view->SetProjection(*projection);
        return;
    }
    switch (id) {
        case ID_FILE_NEXT_PANORAMA: StepInFolder(1); return;
        case ID_FILE_PREVIOUS_PANORAMA: StepInFolder(-1); return;
        case ID_VIEW_LENSES: NudgeLenses(); return;
        case ID_VIEW_AUTO_TURN:
            if (m_view) m_view->SetAutoTurn(!m_view->AutoTurnEnabled());
            return;
        case ID_VIDEO_PLAY:
        case ID_VIDEO_BACK:
        case ID_VIDEO_FORWARD:
        case ID_VIDEO_LOOP: VideoCommand(id); return;
        case orv::framework::ID_FILE_SAVE: SaveView(); return;
        case orv::framework::ID_EDIT_COPY: CopyView(); return;
        default: Application::OnCommand(id); return;
    }
}

void CMOrvalenApp::NudgeLenses() {
    CMOrvalenDoc* doc = m_view ? m_view->Document() : nullptr;
    // With no view, no document or no camera stitch, nothing happens.
    if (!doc || !doc->Camera()) return;
    // The stitch is copied, so the dialog and the saved nudge are unaffected when the document
    // reloads afterwards.
    const orv::panorama::CameraStitch stitch = *doc->Camera();
    LensDialog dialog(stitch, GetDocManager()->Frame());
    if (dialog.exec() != QDialog::Accepted) return;
    // The nudge is stored per camera model, so every file from that model uses it.
    SetLensNudgePreferred(m_settings, stitch.model, dialog.Nudge());
    // Drawn again with it: the photo's faces are made anew, the video opens
    // anew.
    const std::string path = OpenPath();
    if (!path.empty()) GetDocManager()->OpenDocumentFile(path);
}

std::string CMOrvalenApp::OpenPath() const {
    const auto* manager = GetDocManager();
    // Gives an empty path when there is no manager or no open document, which callers treat as
    // nothing open.
    return manager && manager->TheDocument() ? manager->TheDocument()->PathName() : std::string();
}

void CMOrvalenApp::StepInFolder(int step) {
    const std::string current = OpenPath();
    if (current.empty() || !GetDocManager()) return;
    // A file that went since the folder was read fails its header check and
    // is passed over like any other that is not a panorama: no message.
    const auto next = orv::app::StepInFolder(current, step, orv::panorama::OpensAsPanorama, FileNameCollator());
    // The direction is remembered even when no file lies that way. PrefetchNeighbour then looks
    // ahead in the direction the user last moved.
    m_travel = step > 0 ? 1 : -1;
    if (next) GetDocManager()->OpenDocumentFile(*next);
}

void CMOrvalenApp::PrefetchNeighbour() {
    const std::string current = OpenPath();
    if (current.empty() || !m_view || !m_view->Document()) return;
    const auto neighbour =
        orv::app::StepInFolder(current, m_travel, orv::panorama::OpensAsPanorama, FileNameCollator());
    // If stepping wraps back to the open file, or nothing is found, there is nothing to prefetch.
    if (!neighbour || *neighbour == current) return;
    // What the neighbour's decode holds (its pixels, four bytes each) and
    // its textures with their mip levels (a third more), beside the open
    // panorama's textures. A file whose header states no size is not
    // guessed at.
    const uint64_t pixels = orv::panorama::StatedPanoramaPixels(*neighbour);
    // For a neighbour stating 8000 × 4000, pixels is 32,000,000. The decode needs 128,000,000
    // bytes, the textures with mips need 170,666,666, and next is about 298.7 million bytes.
    const uint64_t next = pixels * 4 + pixels * 4 * 4 / 3;
    // (A video playing holds no faces' textures, and its file is not read
    // again for a size.)
    const uint64_t open =
        m_view->Document()->Video() ? 0 : orv::panorama::StatedPanoramaPixels(current) * 4 * 4 / 3;
    // The prefetch starts only if the neighbour's needs and the open panorama's textures fit in
    // memoryBudget together. A neighbour stating no size gives 0 and is skipped.
    if (pixels == 0 || next + open > m_limits.memoryBudget) return;
    m_prefetch.Start(*neighbour, StreamSettingsOf(m_settings, m_limits));
    // The document is told about the prefetched path, as well as starting the decode.
    m_view->Document()->PrepareAhead(*neighbour);
}

void CMOrvalenApp::SaveView() {
    // Saving is skipped while the scene shows nothing.
    if (!m_view || !m_view->Document() || !m_view->Document()->GetScene().Shows()) return;
    auto* frame = GetDocManager() ? GetDocManager()->Frame() : nullptr;
    const std::string open = OpenPath();
    // The save dialog starts in the open file's folder, or in no particular folder when nothing is
    // open.
    const std::string folder = open.empty() ? std::string() : QFileInfo(QString::fromStdString(open)).absolutePath().toStdString();
    // The view's context is made current before the dialog's size limit is read from
    // LargestOffscreenSide, and before the view is grabbed.
    m_view->MakeContextCurrent();
    const auto choice = AskWhereToSaveView(frame, m_view->PixelSize(), folder, orv::view::LargestOffscreenSide());
    if (!choice) return;
    const QImage picture = m_view->GrabView(choice->size.width(), choice->size.height());
    // A null image means the view could not be drawn at the chosen size. The warning names that
    // size, for example "4096 × 2048".
    if (picture.isNull()) {
        const std::string size = std::to_string(choice->size.width()) + " × " + std::to_string(choice->size.height());
        Messages().ShowWarning(m_texts.Format(orv::strings::kViewNotDrawn, size));
        return;
    }
    std::string why;
    // WriteViewPicture fills why with the reason when writing fails.
    if (!WriteViewPicture(picture, choice->path, open, m_texts, &why)) Messages().ShowWarning(why);
}

void CMOrvalenApp::VideoCommand(int id) {
    CMOrvalenDoc* doc = m_view ? m_view->Document() : nullptr;
    if (!doc) return;
    if (id == ID_VIDEO_LOOP) {
        // Looping is a document setting, so it toggles even when no video is open.
        doc->SetLoopingVideos(!doc->LoopingVideos());
        return;
    }
    orv::playback::VideoPlayer* video = doc->Video();
    if (!video) return;
    switch (id) {
        case ID_VIDEO_PLAY: video->SetPlaying(!video->Playing()); break;
        case ID_VIDEO_BACK: video->SeekBy(-kVideoSeekSeconds); break;
        case ID_VIDEO_FORWARD: video->SeekBy(kVideoSeekSeconds); break;
        default: return;
    }
    // Runs after play, pause and both seeks, so a paused or ended video draws again.
    m_view->VideoStarted();  // a paused or ended video's pictures come again
}

void CMOrvalenApp::CopyView() {
    if (!m_view || !m_view->Document() || !m_view->Document()->GetScene().Shows()) return;
    const QSize size = m_view->PixelSize();
    const QImage picture = m_view->GrabView(size.width(), size.height());
    // The view is grabbed at its current pixel size. If nothing was grabbed, the clipboard is left
    // unchanged.
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

void CMOrvalenApp::OnAppAbout() {
    // The dialog is parented to the main frame when one exists, and is modal either way.
    CMPanoramaAboutDlg dialog(GetDocManager() ? GetDocManager()->Frame() : nullptr);
    dialog.exec();
}

}  // namespace orv::app
