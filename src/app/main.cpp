// tamrisk: the window.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/TamriskApp.h"

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
                     "tamrisk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset); tamrisk-report writes the same report in a terminal.\n");
        return 3;
    }
    tamrisk::CTamriskApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    int code = app.exec();
    return app.ExitInstance(code);
}
