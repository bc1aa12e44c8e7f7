/*
 * Finds the help page for the interface language and opens it in the browser. The installed page
 * is tried before the one in the build's help folder, unless the services name a page themselves.
 * When the page is missing or the browser does not start, a message names the path. Callbacks that
 * are not set fall back to QDesktopServices and QMessageBox.
 */
#include "app/ui/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "app/Settings.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

namespace {

// Relative to the program's folder: from /usr/bin, cleanPath turns it into
// /usr/share/tamrisk/help.
constexpr const char* kInstalledDir = "/../share/tamrisk/help/";

QString BuildHelpDir() {
#ifdef TAMRISK_BUILD_HELP_DIR
    return QStringLiteral(TAMRISK_BUILD_HELP_DIR);
#else
    // An empty folder makes FindHelpPage skip this place.
    return {};
#endif
}

// Where an installed program keeps the page: what a missing page message names.
QString ExpectedPage() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + kInstalledDir +
                           HelpPageName(UiLanguage()));
}

bool IsPage(const QString& path) {
    // A folder of that name does not count as a page.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

QString HelpPageName(int language) {
    // Any value other than English selects the Japanese page.
    return language == kLanguageEnglish ? QStringLiteral("index.en.html")
                                        : QStringLiteral("index.html");
}

// Returns the first page that exists, as a clean absolute path, or an empty string.
QString FindHelpPage(const QString& programDir, const QString& buildHelpDir, const QString& page) {
    // With an empty folder the path would begin at the file system's root, so the step is skipped.
    if (!programDir.isEmpty()) {
        const QString installed =
            QDir::cleanPath(QFileInfo(programDir + kInstalledDir + page).absoluteFilePath());
        if (IsPage(installed)) {
            return installed;
        }
    }
    if (!buildHelpDir.isEmpty()) {
        const QString built =
            QDir::cleanPath(QFileInfo(buildHelpDir + "/" + page).absoluteFilePath());
        if (IsPage(built)) {
            return built;
        }
    }
    return {};
}

QString HelpPagePath() {
    return FindHelpPage(QCoreApplication::applicationDirPath(), BuildHelpDir(),
                        HelpPageName(UiLanguage()));
}

void OpenHelp(QWidget* owner, const HelpServices& services) {
    const QString caption = UiText(QT_TRANSLATE_NOOP("Tamrisk", "お知らせ"));
    auto message = [&](const QString& text) {
        if (services.message) {
            services.message(text, caption, owner);
        } else {
            QMessageBox::information(owner, caption, text);
        }
    };

    const QString page = services.pagePath.isEmpty() ? HelpPagePath() : services.pagePath;
    if (!IsPage(page)) {
        // An empty path would tell the user nothing, so the message then names the installed
        // place.
        const QString expected = page.isEmpty() ? ExpectedPage() : page;
        message(UiText(QT_TRANSLATE_NOOP("Tamrisk",
                                         "ヘルプのページが見つかりません。\n"
                                         "次の場所にあるはずのファイルです:\n%1"))
                    .arg(QDir::toNativeSeparators(expected)));
        return;
    }

    const QString absolute = QFileInfo(page).absoluteFilePath();
    // Fully encoded, so that a '#', '?' or '%' in the path stays part of the path.
    const QUrl url = QUrl::fromLocalFile(absolute);
    // The callback receives encoded text, in which a '#' in a folder's name is "%23";
    // QDesktopServices takes the QUrl itself.
    const bool opened = services.openUrl ? services.openUrl(url.toString(QUrl::FullyEncoded))
                                         : QDesktopServices::openUrl(url);
    if (!opened) {
        message(UiText(QT_TRANSLATE_NOOP("Tamrisk",
                                         "ブラウザでヘルプを開けませんでした。\n"
                                         "ヘルプのページは次の場所にあります:\n%1"))
                    .arg(QDir::toNativeSeparators(absolute)));
    }
}

}  // namespace tamrisk
