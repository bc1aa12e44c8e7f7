// tamrisk: the window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
#include "app/ui/TamriskApp.h"

namespace {

constexpr const char* kUsage =
    "Usage: tamrisk [--language=LANG] [FOLDER]\n"
    "       tamrisk [--language=LANG] --open=FILE [--cluster=N]\n"
    "Opens the Tamrisk window, which shows how the space of a drive is spread over its folders.\n"
    "With FOLDER, selects that folder and scans it at once.\n"
    "\n"
    "  --open=FILE      show the result in FILE instead of scanning: a saved scan\n"
    "                   (tamrisk-report --save, or File > save result) or an ncdu export\n"
    "                   (plain, gzip or zstd)\n"
    "  --cluster=N      round an ncdu export that names no cluster size up to N-byte\n"
    "                   clusters (default 4096; 0: exact sizes)\n"
    "  --language=LANG  the window in LANG for this run: ja (Japanese) or en (English);\n"
    "                   without it, the language chosen in the options (Japanese at first)\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Other arguments that begin with '-' are ignored; after \"--\" every argument is a folder.\n"
    "tamrisk-report writes the same report without a window (tamrisk-report --help).\n";

}  // namespace

// Exit status: 0 after --help or --version, 1 when the window could not be made, 2 for an unknown
// language, 3 without a display, else what the event loop returned.
int main(int argc, char** argv) {
    // Answered before anything of a window exists, as any program does.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After "--" a word is a folder even if it looks like a switch: `tamrisk -- --help` goes
        // on to the window.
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
    {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        std::optional<std::string> unknown;
        // A nullopt alone may just mean that no language was asked for; only a filled `unknown` is
        // an error. So `--language=fr` ends here, and so does a last `--language` without a value,
        // which fills it with an empty text.
        if (!tamrisk::CTamriskApp::LanguageArgument(arguments, &unknown) && unknown) {
            std::fprintf(stderr,
                         "tamrisk: unknown language '%s' for --language (ja or en)\n"
                         "Try 'tamrisk --help' for more information.\n",
                         unknown->c_str());
            return 2;
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to nothing counts as unset. QT_QPA_PLATFORM alone is enough to go on, since a
    // platform such as offscreen needs no display. This has to come before the QApplication, which
    // aborts the process when it cannot connect to one.
    if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
                     "tamrisk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset); tamrisk-report writes the same report in a terminal.\n");
        return 3;
    }
    tamrisk::CTamriskApp app(argc, argv);
    // This way out skips ExitInstance, so no settings are saved.
    if (!app.InitInstance()) {
        return 1;
    }
    int code = app.exec();
    // Runs while `app` still exists, because the frame it destroys is a widget and its settings
    // must be back before they are saved.
    return app.ExitInstance(code);
}
