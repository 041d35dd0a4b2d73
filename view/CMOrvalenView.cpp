#include "CMOrvalenView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QExposeEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QOpenGLContext>
#include <QTimerEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "appbase/UserMessages.h"
#include "document/CMOrvalenDoc.h"
#include "panorama/playback/PlaybackTimes.h"
#include "platform/image/Image.h"
#include "platform/process/StartupTrace.h"
#include "platform/x11/KeyboardLevels.h"
#include "resources/Strings.h"
#include "scene/SceneLists.h"
#include "scene/TextureUpload.h"
#include "view/FrameDrawing.h"
#include "view/OffscreenFrame.h"
#include "view/ZoomKeys.h"

// The embedded images sit in a static library: naming their initialiser here
// keeps the linker from dropping them. Q_INIT_RESOURCE names a function of
// the global namespace, so it is called from there.
static void InitGuiResources() { Q_INIT_RESOURCE(gui); }

namespace orv::view {

using namespace orv::document;
using orv::panorama::OpeningView;
using orv::panorama::Projection;

const char* const CMOrvalenView::kLogoResource = ":/GUI/IDR_OPENGL_LOGO";

namespace {

using Work = ViewSchedule::Work;

// The camera's tick, and the turn by itself's: 50 a second.
constexpr double kTickPeriod = 0.02;
// How long the window may spend on a load's uploads at a time: short enough
// that input and the animation go on, long enough to keep up with the decoders.
constexpr int kLoadSliceMs = 8;
// The work ahead on the next file in the folder, a slice each period: it
// leaves most of the window's time to the panorama being looked at.
constexpr int kAheadSliceMs = 4;
constexpr double kAheadPeriod = 0.01;
// The seek bar hides a moment after its time, so that the look at it
// finds it due.
constexpr double kSeekBarHideLate = 0.02;

unsigned MouseFlags(const QMouseEvent& event) {
    unsigned flags = 0;
    if (event.buttons() & Qt::LeftButton) flags |= kLeftButton;
    if (event.modifiers() & Qt::ControlModifier) flags |= kControlKey;
    return flags;
}

ViewPoint PointOf(const QMouseEvent& event, qreal ratio) {
    // Client pixels, as the camera measures drags.
    const QPointF p = event.position() * ratio;
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

}  // namespace

CMOrvalenView::CMOrvalenView(orv::appbase::UserMessages& messages, orv::settings::SettingsSource& settings,
                             std::unique_ptr<GlSurfaceSetup> setup)
    : m_messages(messages),
      m_setup(setup ? std::move(setup) : std::make_unique<GlSurfaceSetup>()),
      m_camera(*this),
      m_logoResource(kLogoResource) {
    InitGuiResources();
    m_preferences = ReadViewPreferences(settings);
    m_camera.SetPreferences(m_preferences.camera);
    m_camera.UseHomeProjection(m_preferences.projection);
    m_autoTurn = AutoTurn(m_preferences.autoRotateDelay, m_preferences.autoRotateSpeed);
    m_clock.start();
}

CMOrvalenView::~CMOrvalenView() { DestroyView(); }

void CMOrvalenView::FailSetUp(const char* step) {
    m_messages.ShowWarning(m_texts.Format(orv::strings::kOpenGlFailed, step));
}

bool CMOrvalenView::CreateView() {
    if (!m_setup->ChooseFormat(*this)) return FailSetUp(kChooseFormatStep), false;
    if (!m_setup->CreateNativeWindow(*this)) return FailSetUp(kSetPixelFormatStep), false;
    if (!m_setup->DescribeFormat(*this)) return FailSetUp(kDescribeFormatStep), false;
    m_context = std::make_unique<QOpenGLContext>();
    if (!m_setup->CreateContext(*m_context, *this)) {
        m_context.reset();
        return FailSetUp(kCreateContextStep), false;
    }
    if (!m_setup->MakeCurrent(*m_context, *this)) {
        m_context.reset();
        return FailSetUp(kMakeCurrentStep), false;
    }
    // Every frame covers the whole window with the cube around the eye: no
    // depth test, no clearing.
    glDisable(GL_DEPTH_TEST);
    if (!PrepareLogo()) {
        DestroyView();
        return false;
    }
    return true;
}

void CMOrvalenView::DestroyView() {
    m_schedule.StopAll();
    m_timer.stop();
    if (!m_context) return;
    m_context->makeCurrent(this);
    m_logoList.Reset();
    m_logoTexture.Reset();
    m_seekBarDrawing.Release();
    m_wide.Release();
    m_context->doneCurrent();
    m_context.reset();
}

bool CMOrvalenView::PrepareLogo() {
    // The logo is prepared and kept with the view, though no frame shows it.
    QFile file(m_logoResource);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;
    auto image = orv::scene::LoadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                 static_cast<size_t>(bytes.size()));
    if (!image || image->LastStatus() != orv::image::Status::Ok) return false;
    // A lock that fails leaves no texture; the list is built all the same.
    m_logoTexture = orv::scene::UploadTexture(
        *image, {0, 0, static_cast<int32_t>(image->Width()), static_cast<int32_t>(image->Height())},
        m_preferences.enableMipmaps);
    m_logoList = orv::scene::CompileOverlayList(m_logoTexture.Id(), 1.0);
    return true;
}

void CMOrvalenView::MakeContextCurrent() {
    if (m_context) m_context->makeCurrent(this);
}

int CMOrvalenView::PixelWidth() const { return qRound(width() * devicePixelRatio()); }
int CMOrvalenView::PixelHeight() const { return qRound(height() * devicePixelRatio()); }

bool CMOrvalenView::TakeDuePicture() {
    // The clock starts once the first picture is on screen.
    if (!m_schedule.Scheduled(Work::Video) || !m_tracedFirstFrame || !m_document || !m_document->Video() ||
        !m_document->Video()->Active())
        return false;
    if (m_document->ContinueVideo()) m_videoPictureToDraw = true;
    return m_videoPictureToDraw;
}

void CMOrvalenView::DrawNow() {
    if (!m_context || !isExposed() || !m_document) return;
    m_context->makeCurrent(this);
    // A frame drawn for whatever reason (a resize, an expose, the camera)
    // shows the video's picture due: a resize's two or three frames in a
    // row once kept the video's own tick waiting until its picture was
    // 50 ms late. One taken just before (by the video's tick) is not
    // looked for again.
    if (!m_videoPictureToDraw) TakeDuePicture();
    UploadVideoForFrame(m_document->GetScene(), m_camera.Frame(), PixelWidth(), PixelHeight());
    const orv::scene::Scene& scene = m_document->GetScene();
    DrawFrame(scene, m_camera.Frame(), PixelWidth(), PixelHeight(), &m_wide);
    if (ShowsVideo() && m_seekBar.Visible(Now())) {
        const orv::playback::VideoPlayer& video = *m_document->Video();
        m_seekBar.Place(PixelWidth(), PixelHeight(), devicePixelRatio());
        m_seekBarDrawing.Draw(m_seekBar, video.Position(), video.Length(), devicePixelRatio());
    }
    m_context->swapBuffers(this);
    if (std::exchange(m_videoPictureToDraw, false)) m_videoDrawnAt = Now();
    // The first frame that shows a panorama (or a video's first picture),
    // at any resolution, and the first that shows one at its full size.
    if (!m_tracedFirstFrame && scene.Shows()) {
        m_tracedFirstFrame = true;
        orv::process::TracePhase("first-frame");
    }
    if (!m_tracedSharpFrame && scene.Shows() && !m_document->Loading()) {
        m_tracedSharpFrame = true;
        orv::process::TracePhase("sharp-frame");
        if (m_onSharpFrame) QMetaObject::invokeMethod(this, [this] { m_onSharpFrame(); }, Qt::QueuedConnection);
    }
    if (ShowsVideo()) m_wide.PrepareStillView(scene.Video());  // while the frame shows
}

QImage CMOrvalenView::GrabView(int width, int height) {
    if (!m_context || !m_document) return {};
    m_context->makeCurrent(this);
    orv::memory::PixelBuffer rgb;
    UploadVideoForFrame(m_document->GetScene(), m_camera.Frame(), width, height);
    if (!DrawOffscreenFrame(m_document->GetScene(), m_camera.Frame(), width, height, &m_wide, &rgb)) return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), rgb.get() + rowBytes * size_t(y), rowBytes);
    return image;
}

void CMOrvalenView::LoadStarted() {
    // Work of no period runs whenever the window has nothing else to do;
    // each turn uploads what has arrived for a few milliseconds.
    if (!m_schedule.Scheduled(Work::Load)) m_schedule.Repeat(Work::Load, 0, Now());
    ArmTimer();
}

void CMOrvalenView::VideoStarted() {
    if (!m_schedule.Scheduled(Work::Video)) m_schedule.Repeat(Work::Video, orv::playback::kLookForPicture, Now());
    ArmTimer();
}

void CMOrvalenView::AheadStarted() {
    if (!m_schedule.Scheduled(Work::Ahead)) m_schedule.Repeat(Work::Ahead, kAheadPeriod, Now());
    ArmTimer();
}

void CMOrvalenView::StartView() {
    m_tracedFirstFrame = m_tracedSharpFrame = false;
    const OpeningView opening = m_document ? m_document->Opening() : OpeningView{};
    m_camera.SetOpening(OpeningCameraFor(opening, PixelWidth(), PixelHeight()));
    m_openingNeedsShape = opening.horizontalFov && !isExposed();
    m_camera.StartOpeningAnimation();
    // A new panorama is looked at before it turns by itself.
    NoteInput();
}

void CMOrvalenView::exposeEvent(QExposeEvent*) {
    if (m_openingNeedsShape && isExposed()) {
        m_openingNeedsShape = false;
        StartView();
    }
    DrawNow();
}

void CMOrvalenView::resizeEvent(QResizeEvent*) {
    if (!m_context) return;
    m_context->makeCurrent(this);
    glViewport(0, 0, PixelWidth(), PixelHeight());
    DrawNow();  // the new frame before the handler returns
}

void CMOrvalenView::ShowDragCursor(DragCursor cursor) {
    if (cursor == DragCursor::Unchanged) return;
    m_previousCursor = this->cursor();
    setCursor(cursor == DragCursor::Horizontal ? Qt::SizeHorCursor : Qt::SizeAllCursor);
}

void CMOrvalenView::mousePressEvent(QMouseEvent* event) {
    NoteInput();
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        // After this handler: the step opens a file, which may show a
        // message box.
        if (m_onFolderStep) {
            const int step = event->button() == Qt::ForwardButton ? 1 : -1;
            QMetaObject::invokeMethod(this, [this, step] { m_onFolderStep(step); }, Qt::QueuedConnection);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (SeekBarPressed(event->position())) return;
    ShowDragCursor(m_camera.OnLButtonDown(MouseFlags(*event), PointOf(*event, devicePixelRatio())));
}

void CMOrvalenView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (m_seekBar.Dragging()) {
        m_seekBar.SetDragging(false);
        m_seekBar.PointerMoved(int(event->position().x() * devicePixelRatio()),
                               int(event->position().y() * devicePixelRatio()), Now());
        ScheduleSeekBarHide();
        return;
    }
    setCursor(m_previousCursor);
}

void CMOrvalenView::mouseMoveEvent(QMouseEvent* event) {
    NoteInput();
    SeekBarMoved(event->position());
    if (m_seekBar.Dragging()) return;  // the bar's drag, not the camera's
    const DragCursor cursor = m_camera.OnMouseMove(MouseFlags(*event), PointOf(*event, devicePixelRatio()));
    if (cursor != DragCursor::Unchanged) setCursor(cursor == DragCursor::Horizontal ? Qt::SizeHorCursor : Qt::SizeAllCursor);
}

void CMOrvalenView::wheelEvent(QWheelEvent* event) {
    NoteInput();
    // Two fingers on a touchpad scroll in phases or by pixels: they turn the
    // view. A wheel's notches have neither, and zoom. (Qt labels every
    // Wayland wheel a touchpad, so the device cannot tell them apart.)
    if (event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull()) {
        const QPointF pixels = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0
                                                            : QPointF(event->pixelDelta()) * devicePixelRatio();
        if (!pixels.isNull()) m_camera.OnScroll(pixels.x(), pixels.y());
    } else {
        m_camera.OnMouseWheel(event->angleDelta().y());
    }
    event->accept();
}

bool CMOrvalenView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::NativeGesture: {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            NoteInput();
            if (gesture->gestureType() == Qt::ZoomNativeGesture) m_camera.OnPinch(1 + gesture->value());
            event->accept();
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            NoteInput();
            OnTouch(*static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        case QEvent::Leave:
            m_seekBar.PointerLeft();
            return QWindow::event(event);
        default: return QWindow::event(event);
    }
}

bool CMOrvalenView::ShowsVideo() const { return m_document && m_document->Video(); }

void CMOrvalenView::SeekBarMoved(QPointF at) {
    if (!ShowsVideo()) return;
    const double now = Now();
    const bool was = m_seekBar.Visible(now);
    const int x = int(at.x() * devicePixelRatio()), y = int(at.y() * devicePixelRatio());
    m_seekBar.Place(PixelWidth(), PixelHeight(), devicePixelRatio());
    m_seekBar.PointerMoved(x, y, now);
    if (m_seekBar.Dragging()) SeekBarSeek(x);
    else if (!was) DrawNow();
    ScheduleSeekBarHide();
}

bool CMOrvalenView::SeekBarPressed(QPointF at) {
    if (!ShowsVideo()) return false;
    const int x = int(at.x() * devicePixelRatio()), y = int(at.y() * devicePixelRatio());
    m_seekBar.Place(PixelWidth(), PixelHeight(), devicePixelRatio());
    if (!m_seekBar.Visible(Now()) || !m_seekBar.Bar().Contains(x, y)) return false;
    m_seekBar.SetDragging(true);
    SeekBarSeek(x);
    return true;
}

void CMOrvalenView::SeekBarSeek(int x) {
    orv::playback::VideoPlayer* video = m_document->Video();
    video->SeekTo(m_seekBar.TimeAt(x, video->Length()));
    VideoStarted();  // the picture of that time comes, playing or paused
    DrawNow();
}

void CMOrvalenView::ScheduleSeekBarHide() {
    m_schedule.Stop(Work::SeekBarHide);
    const double now = Now(), left = m_seekBar.HidesAt() - now;
    if (left > 0 || m_seekBar.Dragging()) m_schedule.Once(Work::SeekBarHide, now + std::max(left, 0.1) + kSeekBarHideLate);
    ArmTimer();
}

void CMOrvalenView::OnTouch(const QTouchEvent& event) {
    // One finger drags as the left button does; two pinch. A finger added or
    // lifted starts the gesture afresh from where the fingers are, so that
    // nothing jumps.
    const auto& points = event.points();
    const qreal ratio = devicePixelRatio();
    const bool ended = event.type() == QEvent::TouchEnd || event.type() == QEvent::TouchCancel;
    bool changed = false;
    for (const QEventPoint& p : points) changed |= p.state() == QEventPoint::Pressed || p.state() == QEventPoint::Released;
    if (ended) {
        m_pinchDistance = 0;
        return;
    }
    if (points.size() == 1) {
        const QPointF at = points.front().position() * ratio;
        const ViewPoint point{int(at.x()), int(at.y())};
        if (changed || event.type() == QEvent::TouchBegin) m_camera.OnLButtonDown(kLeftButton, point);
        else m_camera.OnMouseMove(kLeftButton, point);
        m_pinchDistance = 0;
    } else if (points.size() >= 2) {
        const QPointF d = points[0].position() - points[1].position();
        const double distance = std::hypot(d.x(), d.y());
        if (!changed && m_pinchDistance > 0 && distance > 0) m_camera.OnPinch(distance / m_pinchDistance);
        m_pinchDistance = distance;
    }
}

namespace {

// What a key press means for zooming, from the key's place on the layout
// where the X keyboard map can be read, else from the character it typed.
ZoomKey ZoomKeyOfEvent(const QKeyEvent& event) {
    const QString text = event.text();
    const uint32_t typed = text.size() == 1 ? text.at(0).unicode() : 0;
    uint32_t level0 = 0, level1 = 0;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        orv::x11::KeyLevels(x11->display(), event.nativeScanCode(), event.nativeModifiers(), &level0, &level1);
    }
    return ZoomKeyOf(level0, level1, typed);
}

// The frame is a widget, which the view knows only as an object: its
// full-screen state is a property and its window states are slots.
bool IsFullScreen(QObject* window) {
    if (auto* w = qobject_cast<QWindow*>(window)) return w->visibility() == QWindow::FullScreen;
    return window->property("fullScreen").toBool();
}

// The letter keys of the projections, typed without Ctrl or Alt.
std::optional<Projection> ProjectionOfKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    for (const ProjectionKey& k : kProjectionKeys) {
        if (event.key() == k.key) return k.projection;
    }
    return std::nullopt;
}

void Invoke(QObject* target, const char* slot) { QMetaObject::invokeMethod(target, slot, Qt::QueuedConnection); }

}  // namespace

void CMOrvalenView::keyPressEvent(QKeyEvent* event) {
    NoteInput();
    QObject* window = m_mainWindow ? m_mainWindow.data() : this;
    switch (event->key()) {
        case Qt::Key_Escape:
            // Full screen is left first; otherwise Escape closes the program.
            // Posted, so that the window changes after this handler.
            Invoke(window, IsFullScreen(window) ? "showNormal" : "close");
            break;
        case Qt::Key_F11:
            Invoke(window, IsFullScreen(window) ? "showNormal" : "showFullScreen");
            break;
        case Qt::Key_Left: m_camera.OnArrowKey(-1, 0); break;
        case Qt::Key_Right: m_camera.OnArrowKey(1, 0); break;
        case Qt::Key_Up: m_camera.OnArrowKey(0, -1); break;
        case Qt::Key_Down: m_camera.OnArrowKey(0, 1); break;
        case Qt::Key_Home: m_camera.ReturnToOpeningView(); break;
        default:
            if (const auto projection = ProjectionOfKey(*event)) {
                SetProjection(*projection);
                break;
            }
            if (event->key() == kAutoTurnKey &&
                !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                SetAutoTurn(!m_autoTurn.Enabled());
                break;
            }
            switch (ZoomKeyOfEvent(*event)) {
                case ZoomKey::In: m_camera.OnZoomKey(true); break;
                case ZoomKey::Out: m_camera.OnZoomKey(false); break;
                case ZoomKey::None: break;  // every other key is ignored
            }
            break;
    }
    event->accept();
}

void CMOrvalenView::SetProjection(Projection projection) {
    m_camera.SetProjection(projection);
    // Drawn at once: a projection chosen while the camera rests changes the
    // picture before any tick.
    DrawNow();
}

double CMOrvalenView::Now() const { return double(m_clock.nsecsElapsed()) / 1e9; }

void CMOrvalenView::SetAutoTurn(bool enabled) {
    m_autoTurn.SetEnabled(enabled, Now());
    ScheduleAutoTurn();
}

void CMOrvalenView::NoteInput() {
    const bool wasTurning = m_schedule.Scheduled(Work::Turn);
    m_autoTurn.NoteInput(Now());
    if (wasTurning || m_autoTurn.Enabled()) ScheduleAutoTurn();
}

void CMOrvalenView::ScheduleAutoTurn() {
    m_schedule.Stop(Work::TurnBegins);
    const double now = Now(), wait = m_autoTurn.SecondsUntilTurning(now);
    if (wait != 0) m_schedule.Stop(Work::Turn);
    if (wait == 0 && !m_schedule.Scheduled(Work::Turn)) m_schedule.Repeat(Work::Turn, kTickPeriod, now);
    if (wait > 0) m_schedule.Once(Work::TurnBegins, now + wait);
    ArmTimer();
}

void CMOrvalenView::StartAnimationTimer() {
    // Starting again restarts the period, as setting a window timer does.
    m_schedule.Repeat(Work::CameraTick, kTickPeriod, Now());
    ArmTimer();
}

void CMOrvalenView::StopAnimationTimer() {
    m_schedule.Stop(Work::CameraTick);
    ArmTimer();
}

void CMOrvalenView::ArmTimer() {
    const double wait = m_schedule.NextDue() - Now();
    if (!(wait < 1e9)) {
        m_timer.stop();
        return;
    }
    // Whole milliseconds, never early: a work looked for before its time
    // would only set the timer again.
    m_timer.start(int(std::ceil(std::max(0.0, wait) * 1000)), Qt::PreciseTimer, this);
}

void CMOrvalenView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) return QWindow::timerEvent(event);
    RunDueWork();
}

void CMOrvalenView::RunDueWork() {
    bool draw = false;  // whether a work changed what the frame shows
    for (const Work work : m_schedule.TakeDue(Now())) {
        switch (work) {
            case Work::Load: {
                if (m_context) m_context->makeCurrent(this);
                const auto step = m_document ? m_document->ContinueLoad(kLoadSliceMs) : CMOrvalenDoc::LoadStep::Done;
                if (step == CMOrvalenDoc::LoadStep::Done) m_schedule.Stop(Work::Load);
                draw |= step != CMOrvalenDoc::LoadStep::Loading;
                break;
            }
            case Work::Ahead:
                if (m_context) m_context->makeCurrent(this);
                if (!m_document || !m_document->ContinueAhead(kAheadSliceMs)) m_schedule.Stop(Work::Ahead);
                break;
            case Work::Video:
                if (!m_document || !m_document->Video() || !m_document->Video()->Active()) {
                    m_schedule.Stop(Work::Video);
                    break;
                }
                if (m_context) m_context->makeCurrent(this);
                draw |= TakeDuePicture();
                break;
            case Work::SeekBarHide:
                if (m_seekBar.Visible(Now())) ScheduleSeekBarHide();  // the pointer rests on it
                else draw = true;
                break;
            case Work::TurnBegins:
                ScheduleAutoTurn();
                break;
            case Work::Turn: {
                const double degrees = m_autoTurn.Advance(Now());
                // Only a panorama or a video turns; the camera's own glide
                // draws its frames, and so do a playing video's pictures.
                if (m_document && m_document->GetScene().Shows() && degrees != 0) {
                    m_camera.TurnBy(degrees);
                    draw |= !m_camera.Running() && !VideoCarriesCamera();
                }
                break;
            }
            case Work::CameraTick:
                // One tick however late it comes: a frame slower than the
                // period lowers the tick rate instead of piling up ticks.
                ++m_ticks;
                m_camera.Tick();
                draw |= !VideoCarriesCamera();
                break;
        }
    }
    if (draw) DrawNow();
    ArmTimer();
}

bool CMOrvalenView::VideoCarriesCamera() const {
    const orv::playback::VideoPlayer* video = m_document ? m_document->Video() : nullptr;
    return video && video->Playing() && m_schedule.Scheduled(Work::Video) &&
           Now() - m_videoDrawnAt < orv::playback::kPicturesCarryCamera;
}

}  // namespace orv::view
