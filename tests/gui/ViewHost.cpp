// A small host for the view window, driven from outside under Xvfb by
// view_window_test.py. It prints what the driver checks on standard output:
//   context-current-before-show yes|no
//   message <text with \n for line breaks>
//   shown
//   released-with-context yes|no
//   ticked <count>   (with --slow-frame, once the animation has ticked 10 times)
//   ticks <count> <milliseconds from the first tick to the end of the last>
//   camera <what> <target yaw> <target pitch> <target half-angle>
// Usage: view_host [--fail-step N] [--logo PATH] [--slow-frame MS] [--inject-input] FILE
// --inject-input: once the opening animation is over, touchpad scrolls, a
// wheel notch, a touchpad pinch and touch-screen drags and pinches, each
// followed by its camera line, then the host ends.
#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QWheelEvent>
#include <QtGui/qtestsupport_gui.h>
#include <QtTest/qtesttouch.h>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "appbase/UserMessages.h"
#include "platform/registry/FileRegistry.h"
#include "settings/CMSettingsStore.h"
#include "resources/ProgramFolder.h"
#include "view/CMOrvalenView.h"

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

class PrintingMessages : public orv::appbase::UserMessages {
public:
    void ShowWarning(const std::string& text) override {
        std::string line = text;
        for (size_t at; (at = line.find('\n')) != std::string::npos;) line.replace(at, 1, "\\n");
        std::printf("message %s\n", line.c_str());
        std::fflush(stdout);
    }
};

// Fails one set-up step, counted from 1.
class FailingSetup : public GlSurfaceSetup {
public:
    explicit FailingSetup(int step) : m_step(step) {}
    bool ChooseFormat(QWindow& w) override { return m_step != 1 && GlSurfaceSetup::ChooseFormat(w); }
    bool CreateNativeWindow(QWindow& w) override { return m_step != 2 && GlSurfaceSetup::CreateNativeWindow(w); }
    bool DescribeFormat(QWindow& w) override { return m_step != 3 && GlSurfaceSetup::DescribeFormat(w); }
    bool CreateContext(QOpenGLContext& c, QWindow& w) override {
        return m_step != 4 && GlSurfaceSetup::CreateContext(c, w);
    }
    bool MakeCurrent(QOpenGLContext& c, QWindow& w) override {
        return m_step != 5 && GlSurfaceSetup::MakeCurrent(c, w);
    }

private:
    int m_step;
};

// A view whose every frame takes at least the given time, for the tick count.
class SlowView : public CMOrvalenView {
public:
    using CMOrvalenView::CMOrvalenView;
    int slowMs = 0;
    QElapsedTimer clock;
    qint64 firstTickMs = -1, lastTickMs = -1;

protected:
    void timerEvent(QTimerEvent* event) override {
        if (!clock.isValid()) clock.start();
        if (firstTickMs < 0) firstTickMs = clock.elapsed();
        const int before = TimerTicks();
        CMOrvalenView::timerEvent(event);
        if (slowMs) QThread::msleep(static_cast<unsigned long>(slowMs));
        lastTickMs = clock.elapsed();
        if (slowMs && before < kTicksToTell && TimerTicks() >= kTicksToTell) {
            std::printf("ticked %d\n", TimerTicks());
            std::fflush(stdout);
        }
    }

private:
    static constexpr int kTicksToTell = 10;
};

void PrintCamera(CMOrvalenView& view, const char* what) {
    const ViewCamera& c = view.Camera();
    std::printf("camera %s %.4f %.4f %.4f\n", what, c.m_targetYaw, c.m_targetPitch, c.m_targetHalfFov);
    std::fflush(stdout);
}

// The events a touchpad and a touch screen send, through the window
// system's own path where Qt offers one to tests (touch), else delivered to
// the view as the platform plug-in would (wheel, native gesture).
void InjectInput(CMOrvalenView& view) {
    const QPointF centre(320, 240);
    PrintCamera(view, "start");
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase) {
        QWheelEvent event(centre, view.mapToGlobal(centre), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(&view, &event);
    };
    wheel({}, {}, Qt::ScrollBegin);
    for (int i = 0; i < 10; ++i) wheel({10, 0}, {80, 0}, Qt::ScrollUpdate);
    wheel({}, {}, Qt::ScrollEnd);
    PrintCamera(view, "touchpad-scroll");
    wheel({}, {0, 120}, Qt::NoScrollPhase);
    PrintCamera(view, "wheel-notch");
    static QPointingDevice* touchpad =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad, QInputDevice::Capability::Position);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, touchpad, 2, centre, centre, view.mapToGlobal(centre), 0.5, {});
    QCoreApplication::sendEvent(&view, &pinch);
    PrintCamera(view, "touchpad-pinch");

    // A drag starts from the camera as drawn: the glide first comes to rest.
    while (view.Camera().Running()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    static QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&view, screen).press(0, QPoint(200, 200), &view);
    QTest::touchEvent(&view, screen).move(0, QPoint(250, 200), &view);
    QTest::touchEvent(&view, screen).move(0, QPoint(300, 200), &view);
    QTest::touchEvent(&view, screen).release(0, QPoint(300, 200), &view);
    QCoreApplication::processEvents();
    PrintCamera(view, "touch-drag");
    QTest::touchEvent(&view, screen).press(0, QPoint(300, 240), &view).press(1, QPoint(340, 240), &view);
    QTest::touchEvent(&view, screen).move(0, QPoint(280, 240), &view).move(1, QPoint(360, 240), &view);
    QTest::touchEvent(&view, screen).release(0, QPoint(280, 240), &view).release(1, QPoint(360, 240), &view);
    QCoreApplication::processEvents();
    PrintCamera(view, "touch-pinch");
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<orv::reg::FileRegistry> registry =
        orv::reg::FileRegistry::InProgramFolder(orv::strings::kProgramFolder);
    orv::settings::SettingsSource settings(*registry);
    QApplication app(argc, argv);
    int failStep = 0, slowMs = 0;
    bool inject = false;
    QString logo, file;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fail-step") && i + 1 < argc) failStep = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--logo") && i + 1 < argc) logo = argv[++i];
        else if (!std::strcmp(argv[i], "--slow-frame") && i + 1 < argc) slowMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--inject-input")) inject = true;
        else file = QString::fromLocal8Bit(argv[i]);
    }
    PrintingMessages messages;
    CMOrvalenDoc doc(settings, orv::process::ReadMachineLimits());
    doc.SetUserMessages(&messages);

    QWidget frame;
    frame.setWindowTitle("view host");
    auto* view = new SlowView(messages, settings, failStep ? std::make_unique<FailingSetup>(failStep) : nullptr);
    view->slowMs = slowMs;
    if (!logo.isEmpty()) view->SetLogoResource(logo);
    if (!view->CreateView()) {
        std::printf("create-failed\n");
        return 3;
    }
    std::printf("context-current-before-show %s\n",
                QOpenGLContext::currentContext() == view->Context() && view->Context() ? "yes" : "no");
    view->SetDocument(&doc);
    view->SetMainWindow(&frame);
    doc.AddView(view);  // as the shell attaches it: a load that streams asks it to go on
    doc.LoadPanorama(file.toStdString());
    view->StartView();

    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* container = QWidget::createWindowContainer(view, &frame);
    container->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(container);
    frame.resize(640, 480);
    frame.move(0, 0);
    frame.show();
    container->setFocus();
    std::printf("shown\n");
    std::fflush(stdout);
    if (inject) {
        // Once the opening animation has come to rest, however long its
        // ticks take on this machine.
        auto* rest = new QTimer(view);
        QObject::connect(rest, &QTimer::timeout, view, [view, rest] {
            if (view->Camera().Running()) return;
            rest->stop();
            InjectInput(*view);
            QCoreApplication::quit();
        });
        rest->start(50);
    }
    const int result = app.exec();

    // The scene goes while the view's context still exists.
    view->Context()->makeCurrent(view);
    const GLuint cube = doc.GetScene().CubeList();
    doc.ReleaseScene();
    doc.RemoveView(view);
    std::printf("released-with-context %s\n", cube && !glIsList(cube) ? "yes" : "no");
    std::printf("ticks %d %lld\n", view->TimerTicks(), view->lastTickMs - view->firstTickMs);
    std::fflush(stdout);
    return result;
}
