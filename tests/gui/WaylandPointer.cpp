// A pointer for the Wayland tests, as a person's mouse would move: it joins
// the compositor named by WAYLAND_DISPLAY as a virtual pointer and carries
// out the actions on its command line, in order, then leaves.
//
//   wayland_pointer WIDTH HEIGHT ACTION...
//     move X Y                   to (X, Y) of the WIDTH x HEIGHT output
//     press | release            the left button
//     drag X0 Y0 X1 Y1 STEPS     press at the first point, move to the second
//                                in STEPS steps 20 ms apart, release
//     wheel N                    N notches of the wheel (negative: away from
//                                the user), one at a time, 50 ms apart
//     wait MS                    a pause
//
// Exits 0 once the compositor has taken every action, 1 when it offers no
// virtual pointer, 2 on a bad command line.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

uint32_t Now() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Pointer {
public:
    Pointer(wl_display* display, zwlr_virtual_pointer_v1* pointer, uint32_t width, uint32_t height)
        : m_display(display), m_pointer(pointer), m_width(width), m_height(height) {}

    void Move(uint32_t x, uint32_t y) {
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, Now(), x, y, m_width, m_height);
        Frame();
    }
    void Button(bool pressed) {
        zwlr_virtual_pointer_v1_button(m_pointer, Now(), BTN_LEFT,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        Frame();
    }
    void Notch(int direction) {
        const uint32_t time = Now();
        zwlr_virtual_pointer_v1_axis_source(m_pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(m_pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(15 * direction), direction);
        Frame();
    }

private:
    void Frame() {
        zwlr_virtual_pointer_v1_frame(m_pointer);
        wl_display_roundtrip(m_display);
    }

    wl_display* m_display;
    zwlr_virtual_pointer_v1* m_pointer;
    uint32_t m_width, m_height;
};

bool Number(const std::vector<std::string>& args, size_t at, long* value) {
    if (at >= args.size()) return false;
    char* end = nullptr;
    *value = std::strtol(args[at].c_str(), &end, 10);
    return end && *end == '\0' && !args[at].empty();
}

// Carries out the actions; false at the first one it cannot read.
bool Run(Pointer& pointer, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size();) {
        const std::string& action = args[i];
        long v[5] = {};
        if (action == "move" && Number(args, i + 1, &v[0]) && Number(args, i + 2, &v[1])) {
            pointer.Move(uint32_t(v[0]), uint32_t(v[1]));
            i += 3;
        } else if (action == "press" || action == "release") {
            pointer.Button(action == "press");
            i += 1;
        } else if (action == "drag" && Number(args, i + 1, &v[0]) && Number(args, i + 2, &v[1]) &&
                   Number(args, i + 3, &v[2]) && Number(args, i + 4, &v[3]) && Number(args, i + 5, &v[4]) &&
                   v[4] > 0) {
            pointer.Move(uint32_t(v[0]), uint32_t(v[1]));
            Pause(100);
            pointer.Button(true);
            Pause(100);
            for (long s = 1; s <= v[4]; ++s) {
                Pause(20);
                pointer.Move(uint32_t(v[0] + (v[2] - v[0]) * s / v[4]), uint32_t(v[1] + (v[3] - v[1]) * s / v[4]));
            }
            pointer.Button(false);
            i += 6;
        } else if (action == "wheel" && Number(args, i + 1, &v[0])) {
            for (long n = 0; n < std::labs(v[0]); ++n) {
                pointer.Notch(v[0] > 0 ? 1 : -1);
                Pause(50);
            }
            i += 2;
        } else if (action == "wait" && Number(args, i + 1, &v[0])) {
            Pause(int(v[0]));
            i += 2;
        } else {
            std::fprintf(stderr, "wayland_pointer: cannot read the action at \"%s\"\n", action.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long width = 0, height = 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!Number(args, 0, &width) || !Number(args, 1, &height) || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: wayland_pointer WIDTH HEIGHT ACTION...\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_pointer: no Wayland compositor to join\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "wayland_pointer: the compositor offers no virtual pointer\n");
        wl_display_disconnect(display);
        return 1;
    }
    zwlr_virtual_pointer_v1* virtualPointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, nullptr);
    Pointer pointer(display, virtualPointer, uint32_t(width), uint32_t(height));
    const bool ok = Run(pointer, {args.begin() + 2, args.end()});
    zwlr_virtual_pointer_v1_destroy(virtualPointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return ok ? 0 : 2;
}
