// The panorama view: a window with an OpenGL context of its own, made
// current when the view is created, before anything is shown, and kept
// current until the view is destroyed. It draws its document's scene with the
// frame drawing, turns the camera with mouse and keys, and runs the 20 ms
// animation timer while the camera moves.
#pragma once

#include <QBasicTimer>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <memory>

#include "document/PanoramaView.h"
#include "resources/Strings.h"
#include "scene/GlObjects.h"
#include "view/AutoTurn.h"
#include "view/GlSurfaceSetup.h"
#include "view/SeekBar.h"
#include "view/SeekBarDrawing.h"
#include "view/ViewCamera.h"
#include "view/ViewPreferences.h"
#include "view/ViewSchedule.h"
#include "view/WideViewProgram.h"

namespace orv::document {
class CMOrvalenDoc;
}  // namespace orv::document
namespace orv::appbase {
class UserMessages;
}  // namespace orv::appbase

class QOpenGLContext;
class QTouchEvent;

namespace orv::view {

// The letter keys that choose a projection (not digits, whose levels differ
// between layouts): R rectilinear, S stereographic, P Pannini, F equisolid
// fisheye, E equidistant fisheye, A automatic, L the little planet.
struct ProjectionKey {
    int key;
    orv::panorama::Projection projection;
};
constexpr ProjectionKey kProjectionKeys[] = {
    {Qt::Key_R, orv::panorama::Projection::Rectilinear},
    {Qt::Key_S, orv::panorama::Projection::Stereographic},
    {Qt::Key_P, orv::panorama::Projection::Pannini},
    {Qt::Key_F, orv::panorama::Projection::EquisolidFisheye},
    {Qt::Key_E, orv::panorama::Projection::EquidistantFisheye},
    {Qt::Key_A, orv::panorama::Projection::Automatic},
    {Qt::Key_L, orv::panorama::Projection::LittlePlanet},
};
// The letter key that switches turning by itself on and off (drehen).
constexpr int kAutoTurnKey = Qt::Key_D;

class CMOrvalenView : public QWindow, public orv::document::PanoramaView, private AnimationTimer {
public:
    // Reads the view's preferences. messages shows the set-up failure.
    // settings: where the view's preferences are read.
    CMOrvalenView(orv::appbase::UserMessages& messages, orv::settings::SettingsSource& settings,
                  std::unique_ptr<GlSurfaceSetup> setup = nullptr);
    ~CMOrvalenView() override;

    // Creates the native window and its context, makes the context current,
    // turns depth testing off and prepares the logo. False when a step
    // failed: the message names the step (no message when only the logo
    // failed). The view then holds nothing to release.
    bool CreateView();
    // Releases the logo and the context. Also run by the destructor.
    void DestroyView();

    void SetDocument(orv::document::CMOrvalenDoc* doc) { m_document = doc; }
    orv::document::CMOrvalenDoc* Document() const { return m_document; }
    // What the mouse's back (-1) and forward (+1) buttons do: a step
    // through the open file's folder.
    void SetFolderStepHandler(std::function<void(int)> handler) { m_onFolderStep = std::move(handler); }
    // Runs once per open, after the first frame that shows the panorama at
    // its full size (the trace's sharp-frame), from the event loop.
    void SetSharpFrameHandler(std::function<void()> handler) { m_onSharpFrame = std::move(handler); }
    // The window that Escape closes; without one, Escape closes the view.
    void SetMainWindow(QObject* window) { m_mainWindow = window; }
    // The texts it shows, in the program's language (German until set).
    void SetTexts(const orv::strings::Texts& texts) { m_texts = texts; }

    // The opening animation towards the document's opening view, after
    // every open.
    void StartView() override;
    void LoadStarted() override;
    void AheadStarted() override;
    void VideoStarted() override;
    void MakeContextCurrent() override;
    void DrawNow();

    ViewCamera& Camera() { return m_camera; }
    // The projection drawn from now on (the menu's choice and the letter
    // keys'; see ViewCamera::SetProjection).
    void SetProjection(orv::panorama::Projection projection);
    // The current view, overlay included, drawn off screen at width x height
    // as orvalen-render draws it; a null image when the GL cannot draw that
    // size (see LargestOffscreenSide) or there is nothing to draw.
    QImage GrabView(int width, int height);
    // The window's client area in pixels.
    QSize PixelSize() const { return {PixelWidth(), PixelHeight()}; }
    // Turning by itself (see AutoTurn): whether it is on, and switching it.
    bool AutoTurnEnabled() const { return m_autoTurn.Enabled(); }
    void SetAutoTurn(bool enabled);
    QOpenGLContext* Context() const { return m_context.get(); }
    GLuint LogoList() const { return m_logoList.Id(); }
    GLuint LogoTexture() const { return m_logoTexture.Id(); }
    int TimerTicks() const { return m_ticks; }

    // Where the logo is read from: a resource path of the program.
    static const char* const kLogoResource;
    void SetLogoResource(QString path) { m_logoResource = std::move(path); }

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Touch screens and touchpads' native gestures, which have no handler
    // of their own in a window.
    bool event(QEvent* event) override;

private:
    // Where a video plays, puts up its picture due now, if that is another
    // one (the context current); true when a picture is up that no frame
    // has shown yet.
    bool TakeDuePicture();
    void StartAnimationTimer() override;
    void StopAnimationTimer() override;
    bool PrepareLogo();
    void FailSetUp(const char* step);
    void ShowDragCursor(DragCursor cursor);
    // Any input: the turn by itself stops and its delay starts again.
    void NoteInput();
    // The turn by itself's start and ticks, as its state asks.
    void ScheduleAutoTurn();
    // Does each work due (see ViewSchedule), draws the frame once if any of
    // them changed it, and sets the timer for the next.
    void RunDueWork();
    // The one timer, set to the schedule's next work.
    void ArmTimer();
    double Now() const;
    // Whether the camera's ticks leave drawing to a playing video's pictures.
    bool VideoCarriesCamera() const;
    void OnTouch(const QTouchEvent& event);
    // The open video's seek bar: shown on the pointer's moves, hidden by
    // its timer; a press on it seeks, and so does dragging from there.
    bool ShowsVideo() const;
    void SeekBarMoved(QPointF at);
    bool SeekBarPressed(QPointF at);
    void SeekBarSeek(int x);
    void ScheduleSeekBarHide();
    int PixelWidth() const;
    int PixelHeight() const;

    orv::appbase::UserMessages& m_messages;
    orv::strings::Texts m_texts;
    std::unique_ptr<GlSurfaceSetup> m_setup;
    std::unique_ptr<QOpenGLContext> m_context;
    orv::document::CMOrvalenDoc* m_document = nullptr;
    QPointer<QObject> m_mainWindow;
    std::function<void(int)> m_onFolderStep;
    std::function<void()> m_onSharpFrame;
    ViewPreferences m_preferences;
    ViewCamera m_camera;
    WideViewProgram m_wide;  // the projections past the flat one, made on first use
    orv::scene::GlTexture m_logoTexture;
    orv::scene::GlList m_logoList;
    QString m_logoResource;
    QCursor m_previousCursor;
    // What the window has to do and when, and the one timer that wakes it
    // for the earliest.
    ViewSchedule m_schedule;
    QBasicTimer m_timer;
    double m_videoDrawnAt = -1;  // by Now(), when a video's picture last drew
    bool m_videoPictureToDraw = false;  // a video's picture went up since the last frame
    SeekBar m_seekBar;
    SeekBarDrawing m_seekBarDrawing;
    int m_ticks = 0;
    AutoTurn m_autoTurn{0, 0};
    QElapsedTimer m_clock;
    // Two fingers on a touch screen: their distance at the last event.
    double m_pinchDistance = 0;
    // An opening view given as a horizontal field needs the window's shape,
    // which a window not yet shown does not have: it is worked out again
    // when the window first shows.
    bool m_openingNeedsShape = false;
    // The trace's first frame that shows a panorama, and first sharp one,
    // of each open.
    bool m_tracedFirstFrame = false;
    bool m_tracedSharpFrame = false;
};

}  // namespace orv::view
