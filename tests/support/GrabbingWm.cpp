// A window manager that holds the X server and never lets it go, as twm does while it waits for
// a click to place a window: the stand-in against which no test may hang. Started as the window
// manager (its arguments are ignored); TAMRISK_GRAB says when it grabs: "now" as soon as it
// manages the screen, "map" (the default) at the first window it is asked to show.

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void HoldTheServer(Display* display) {
    XGrabServer(display);
    XSync(display, False);
    for (;;) {
        pause();
    }
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "grabbing window manager: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    const char* when = std::getenv("TAMRISK_GRAB");
    if (when && std::strcmp(when, "now") == 0) {
        HoldTheServer(display);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            HoldTheServer(display);
        }
        if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& r = event.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
    }
}
