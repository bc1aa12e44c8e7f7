// tamrisk: the window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Version.h"
#include "app/TamriskApp.h"

namespace {

constexpr const char* kUsage =
    "Usage: tamrisk [FOLDER]\n"
    "Opens the Tamrisk window, which shows how the space of a drive is spread over its folders.\n"
    "With FOLDER, selects that folder and scans it at once.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Other arguments that begin with '-' are ignored; after \"--\" every argument is a folder.\n"
    "tamrisk-report writes the same report without a window (tamrisk-report --help).\n";

}  // namespace

// Returns 0 after help or version, 3 without a display, 1 when the window could not be made, and
// otherwise the event loop's code.
int main(int argc, char** argv) {
    // Answered before anything of a window exists, as any program does.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // What follows "--" is a folder name, so "-- --help" does not print the help.
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::puts("tamrisk (Tamrisk) " TAMRISK_VERSION_TEXT);
            return 0;
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Tested before the application object exists, because Qt ends the process itself when it
    // cannot start a platform. An empty variable counts as unset, and any one of the three is
    // enough: QT_QPA_PLATFORM=offscreen passes without a display.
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
    // The settings are saved only after the loop has ended, through ExitInstance.
    int code = app.exec();
    return app.ExitInstance(code);
}
