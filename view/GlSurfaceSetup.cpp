/*
 * Gives a window a double-buffered desktop OpenGL surface and a context current on it, one Qt step
 * per method, each reporting success as a bool. The context takes the window's format, so
 * CreateContext only makes sense after CreateNativeWindow has fixed that format, and MakeCurrent
 * after both.
 */
#include "GlSurfaceSetup.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

namespace orv::view {

const char* const kChooseFormatStep = "ChoosePixelFormat()";
const char* const kSetPixelFormatStep = "SetPixelFormat()";
const char* const kDescribeFormatStep = "DescribePixelFormat()";
const char* const kCreateContextStep = "wglCreateContext()";
const char* const kMakeCurrentStep = "wglMakeCurrent()";

bool GlSurfaceSetup::ChooseFormat(QWindow& window) {
    // Fails unless Qt drives desktop OpenGL, rather than OpenGL ES.
    if (QOpenGLContext::openGLModuleType() != QOpenGLContext::LibGL) return false;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // No alpha or stencil planes are asked for.
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    window.setSurfaceType(QWindow::OpenGLSurface);
    window.setFormat(format);
    return true;
}

bool GlSurfaceSetup::CreateNativeWindow(QWindow& window) {
    window.create();
    return window.handle() != nullptr;
}

bool GlSurfaceSetup::DescribeFormat(QWindow& window) {
    const QSurfaceFormat actual = window.format();
    // After creation the window's format is the one it got; an OpenGL ES surface is refused like
    // an unsupported one.
    return window.supportsOpenGL() && actual.renderableType() != QSurfaceFormat::OpenGLES;
}

bool GlSurfaceSetup::CreateContext(QOpenGLContext& context, QWindow& window) {
    // The context is made with the window's own format so that it can be made current on that
    // window.
    context.setFormat(window.format());
    return context.create();
}

bool GlSurfaceSetup::MakeCurrent(QOpenGLContext& context, QWindow& window) {
    return context.makeCurrent(&window);
}

}  // namespace orv::view
