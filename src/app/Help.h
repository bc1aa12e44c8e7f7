#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tamrisk {

// The help page shipped with the program (Japanese HTML): installed under
// share/tamrisk/help/index.html beside the program's bin folder, or found in the source tree for a
// program run from its build folder. Empty when it cannot be found.
QString HelpPagePath();

// Opens the help page in the user's browser. When no browser can be started, or the page is
// missing, `message` tells the user where the page is (or that it is missing). The default opener
// is QDesktopServices::openUrl; tests pass their own.
struct HelpServices {
    std::function<bool(const QString& url)> openUrl;
    std::function<void(const QString& text, const QString& caption, QWidget* owner)> message;
};
void OpenHelp(QWidget* owner, const HelpServices& services = {});

}  // namespace tamrisk
