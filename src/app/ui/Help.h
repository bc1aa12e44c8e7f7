#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tamrisk {

// The help page shipped with the program, in the window's language (index.html in Japanese,
// index.en.html in English): installed under share/tamrisk/help/ beside the program's bin
// folder, or, for a program run from its build folder, the page made there. Empty when it
// cannot be found.
QString HelpPagePath();
// The page's file name for a language (kLanguageJapanese, kLanguageEnglish).
QString HelpPageName(int language);

// The search behind HelpPagePath, for any pair of folders: `programDir`/../share/tamrisk/help/
// `page` when that is a file, else `buildHelpDir`/`page` when `buildHelpDir` is not empty
// and that is a file, else empty. The result is an absolute, cleaned path.
QString FindHelpPage(const QString& programDir, const QString& buildHelpDir,
                     const QString& page = QStringLiteral("index.html"));

// Opens the help page in the user's browser. When no browser can be started, or the page is
// missing, `message` tells the user where the page is (or that it is missing). The default opener
// is QDesktopServices::openUrl; tests pass their own.
struct HelpServices {
    // Gets the page's file URL, fully encoded (QUrl(url).toLocalFile() is the page); true when a
    // browser took it.
    std::function<bool(const QString& url)> openUrl;
    std::function<void(const QString& text, const QString& caption, QWidget* owner)> message;
    // The page to open; empty: HelpPagePath(). A path that names no file is a missing page.
    QString pagePath;
};
void OpenHelp(QWidget* owner, const HelpServices& services = {});

}  // namespace tamrisk
