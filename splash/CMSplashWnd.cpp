#include "CMSplashWnd.h"

#include <QResource>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/image/Image.h"
#include "splash/SplashPlacement.h"

// Xlib last: its macros (Status, Bool, None) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#undef Status  // Xlib's macro; ours is orv::image::Status

namespace orv::splash {

namespace {

// The monitors as RandR 1.5 lists them, or as Xinerama does where only that is
// offered (its first screen stands for the primary one).
std::vector<ScreenRect> Monitors(Display* display, Window root) {
    std::vector<ScreenRect> monitors;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
            }
            XRRFreeMonitors(info);
        }
    }
    if (monitors.empty() && XineramaIsActive(display)) {
        int count = 0;
        if (XineramaScreenInfo* info = XineramaQueryScreens(display, &count)) {
            for (int i = 0; i < count; ++i) {
                monitors.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height, i == 0});
            }
            XFree(info);
        }
    }
    return monitors;
}

}  // namespace

CMSplashWnd::CMSplashWnd(_XDisplay* display, bool loadImage, const std::string& title)
    : m_loadImage(loadImage), m_display(display) {
    if (!m_display) return;
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    if (m_loadImage) LoadStartupImage();
    const ScreenRect area =
        SplashArea(Monitors(m_display, root), DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    SplashPosition(area, m_imageWidth, m_imageHeight, &m_x, &m_y);
    // An undecorated window that the window manager leaves alone; a window of
    // no size cannot be made, and without an image nothing would be seen.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask;
    attributes.background_pixmap = None;
    m_window = XCreateWindow(m_display, root, m_x, m_y,
                             static_cast<unsigned>(m_imageWidth > 0 ? m_imageWidth : 1),
                             static_cast<unsigned>(m_imageHeight > 0 ? m_imageHeight : 1), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixmap,
                             &attributes);
    XStoreName(m_display, m_window, title.c_str());
    if (!m_pixels.empty()) MakeBitmapForWindow();
}

CMSplashWnd::~CMSplashWnd() {
    if (m_bitmap) XDestroyImage(m_bitmap);  // frees the pixels too
    if (m_window) XDestroyWindow(m_display, m_window);
    if (m_display) XFlush(m_display);
}

bool CMSplashWnd::LoadStartupImage() {
    // The resource's bytes are static data of the program: safe to read from
    // this thread.
    const QResource resource(":/GUI/IDR_STARTUP_IMAGE");
    if (!resource.isValid() || resource.size() == 0 || !resource.data()) return false;
    auto image = orv::image::Image::FromMemory(resource.data(), static_cast<size_t>(resource.size()));
    if (image->LastStatus() != orv::image::Status::Ok) return false;
    const int w = static_cast<int>(image->Width()), h = static_cast<int>(image->Height());
    orv::image::LockedBits bits;
    if (image->LockBits({0, 0, w, h}, &bits) != orv::image::Status::Ok) return false;
    // Transparent pixels show opaque black, as on a black background.
    m_pixels.assign(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bits.scan0 + size_t(y) * bits.stride;
        uint8_t* dst = m_pixels.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const unsigned a = src[x * 4 + 3];
            for (int c = 0; c < 3; ++c) dst[x * 4 + c] = static_cast<uint8_t>(src[x * 4 + c] * a / 255);
            dst[x * 4 + 3] = 255;
        }
    }
    image->UnlockBits(bits);
    m_imageWidth = w;
    m_imageHeight = h;
    return true;
}

bool CMSplashWnd::MakeBitmapForWindow() {
    // The pixels are written for the visual the window really has: its depth,
    // its channel masks and the server's byte order. Only true-colour
    // visuals are drawn; others show nothing.
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_display, m_window, &a) || !a.visual) return false;
    const int visualClass = a.visual->c_class;
    if (visualClass != TrueColor && visualClass != DirectColor) return false;
    const PixelMasks masks{a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask};
    XImage* bitmap = XCreateImage(m_display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(m_imageWidth), static_cast<unsigned>(m_imageHeight), 32, 0);
    if (!bitmap) return false;
    bitmap->data = static_cast<char*>(std::calloc(size_t(bitmap->bytes_per_line), size_t(m_imageHeight)));
    if (!bitmap->data) {
        XDestroyImage(bitmap);
        return false;
    }
    for (int y = 0; y < m_imageHeight; ++y) {
        const uint8_t* row = m_pixels.data() + size_t(y) * m_imageWidth * 4;
        for (int x = 0; x < m_imageWidth; ++x) {
            const uint8_t* bgr = row + x * 4;
            XPutPixel(bitmap, x, y, PackPixel(masks, bgr[2], bgr[1], bgr[0]));
        }
    }
    m_bitmap = bitmap;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    return true;
}

void CMSplashWnd::Show() {
    if (!m_window || !m_bitmap) return;  // nothing to be seen
    XMapRaised(m_display, m_window);
    XFlush(m_display);
}

void CMSplashWnd::Hide() {
    if (!m_window) return;
    XUnmapWindow(m_display, m_window);
    XFlush(m_display);
}

void CMSplashWnd::Paint() {
    if (!m_bitmap || !m_window) return;
    GC gc = XCreateGC(m_display, m_window, 0, nullptr);
    XWindowAttributes a;
    XGetWindowAttributes(m_display, m_window, &a);
    const int left = std::max(0, (a.width - m_imageWidth) / 2), top = std::max(0, (a.height - m_imageHeight) / 2);
    XPutImage(m_display, m_window, gc, m_bitmap, 0, 0, left, top, static_cast<unsigned>(m_imageWidth),
              static_cast<unsigned>(m_imageHeight));
    XFreeGC(m_display, gc);
    XFlush(m_display);
}

}  // namespace orv::splash
