// Finding and opening the help page.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <string>
#include <string_view>

#include "Version.h"
#include "app/Settings.h"
#include "app/ui/Help.h"
#include "resources/ui/UiText.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using tamrisk::testing::TempTree;

// Reads the bytes as UTF-8, which the Japanese folder names further down rely on.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The page made in this build folder, Japanese or English.
QString BuiltPage(const char* name = "index.html") {
    // The canonical path resolves symbolic links, so two ways of naming the same file compare
    // equal. It is empty when the file does not exist.
    return QFileInfo(QStringLiteral(TAMRISK_BUILD_HELP_DIR "/") + name).canonicalFilePath();
}

TEST(HelpPage, IsFoundInTheBuildFolderByAProgramThatIsNotInstalled) {
    const QString page = HelpPagePath();
    ASSERT_FALSE(page.isEmpty());
    // Without the two checks for empty, a missing page on both sides would compare equal and pass.
    ASSERT_FALSE(BuiltPage().isEmpty());
    EXPECT_EQ(QFileInfo(page).canonicalFilePath(), BuiltPage());
    EXPECT_TRUE(QFileInfo(page).isAbsolute());
}

// One tree goes through the states in turn: neither page, a folder in the installed page's place,
// a built page beside that folder, then both pages as real files. Each step builds on what the one
// before left on disk.
TEST(HelpPage, TheInstalledPageComesBeforeTheBuiltOneAndAFolderIsNoPage) {
    TempTree tree;
    const QString bin = Q(tree.Path("prefix/bin"));
    const QString installed = Q(tree.Path("prefix/share/tamrisk/help/index.html"));
    const QString built = Q(tree.Path("build/help/index.html"));
    tree.Folder("prefix/bin");
    tree.Folder("build/help");
    const QString buildHelpDir = Q(tree.Path("build/help"));

    EXPECT_EQ(FindHelpPage(bin, buildHelpDir), QString());  // neither exists
    tree.Folder("prefix/share/tamrisk/help/index.html");    // a folder of that name
    EXPECT_EQ(FindHelpPage(bin, buildHelpDir), QString());
    // The folder still occupies the installed page's place here, so this shows that the search
    // passes over it and goes on to the build folder.
    tree.File("build/help/index.html", 10);
    EXPECT_EQ(FindHelpPage(bin, buildHelpDir), built);
    EXPECT_EQ(FindHelpPage(bin, QString()), QString());  // no build folder to fall back on

    // The folder has to go first, as a file cannot be created under a name a folder holds.
    testing::RemoveTree(installed.toStdString());
    tree.File("prefix/share/tamrisk/help/index.html", 10);
    EXPECT_EQ(FindHelpPage(bin, buildHelpDir), installed);
    EXPECT_EQ(FindHelpPage(bin + "/", QString()), installed);  // cleaned, no "//" or ".."
}

TEST(HelpPage, EachLanguageHasItsOwnPage) {
    // The language holds for the whole process. A destructor puts it back even when an ASSERT
    // returns early, so that later tests still start in Japanese.
    struct RestoreJapanese {
        ~RestoreJapanese() { SetUiLanguage(kLanguageJapanese); }
    } restore;
    ASSERT_TRUE(SetUiLanguage(kLanguageEnglish));
    // HelpPagePath takes no language: the page follows the one set just before the call.
    // FindHelpPage below is given the file name instead.
    EXPECT_EQ(QFileInfo(HelpPagePath()).canonicalFilePath(), BuiltPage("index.en.html"));
    ASSERT_TRUE(SetUiLanguage(kLanguageJapanese));
    EXPECT_EQ(QFileInfo(HelpPagePath()).canonicalFilePath(), BuiltPage());
    // An installed English page is found where the Japanese one is.
    TempTree tree;
    tree.Folder("prefix/bin");
    tree.File("prefix/share/tamrisk/help/index.en.html", 10);
    EXPECT_EQ(FindHelpPage(Q(tree.Path("prefix/bin")), QString(), HelpPageName(kLanguageEnglish)),
              Q(tree.Path("prefix/share/tamrisk/help/index.en.html")));
    // Only the English page is installed and no build folder is given: the Japanese page is
    // reported as not found, and the English one is not taken in its place.
    EXPECT_EQ(FindHelpPage(Q(tree.Path("prefix/bin")), QString(), HelpPageName(kLanguageJapanese)),
              QString());
}

// What a user opens, in either language: UTF-8 HTML that needs nothing from outside its file,
// and whose links inside the page all land; the English page is English but where it names the
// Japanese of the language choice.
TEST(HelpPage, IsSelfContainedHtmlInItsLanguage) {
    for (const char* name : {"index.html", "index.en.html"}) {
        SCOPED_TRACE(name);
        const bool english = std::string_view(name) == "index.en.html";
        QFile file(BuiltPage(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoding happens in this conversion, so hasError() has a meaning only after it. An
        // invalid sequence would not stop it, only leave a replacement character and set the
        // error.
        const QString html = utf8(bytes);
        ASSERT_FALSE(utf8.hasError());
        EXPECT_TRUE(html.contains(english ? R"(<html lang="en">)" : R"(<html lang="ja">)"));
        EXPECT_TRUE(html.contains(R"(<meta charset="utf-8">)"));
        if (english) {
            // The permitted names are cut from a copy; the checks after this block still need the
            // whole page.
            QString rest = html;
            for (const char* named : {"言語 (Language)", "日本語", "設定(S)", "オプション(O)"}) {
                rest.remove(QString::fromUtf8(named));
            }
            // The ranges take in Japanese punctuation with hiragana and katakana, then the common
            // ideographs, then the full-width and half-width forms.
            static const QRegularExpression japanese(
                QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
            const QRegularExpressionMatch left = japanese.match(rest);
            // On failure the message shows the surroundings of the match: one at 100 prints
            // characters 60 to 139, one at 10 starts from 0, since the start is kept from going
            // negative.
            EXPECT_FALSE(left.hasMatch())
                << rest.mid(std::max<qsizetype>(0, left.capturedStart() - 40), 80).toStdString();
        }

        // All ids are gathered before a link is checked, because a link may stand above its target
        // in the page. An id must have at least one character, so a bare "#" link finds nothing
        // and fails.
        QSet<QString> ids;
        const QRegularExpression idAttribute(R"(\bid="([^"]+)\")");
        for (auto it = idAttribute.globalMatch(html); it.hasNext();) {
            ids.insert(it.next().captured(1));
        }
        // Group 1 is the attribute and group 2 its value. The value may be empty, so that an empty
        // link is caught too: it reaches the last branch below and fails there.
        const QRegularExpression reference(R"(\b(src|href)="([^"]*)\")");
        int references = 0;
        for (auto it = reference.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString target = m.captured(2);
            ++references;
            if (target.startsWith('#')) {
                EXPECT_TRUE(ids.contains(target.mid(1))) << target.toStdString();
            } else if (target == "screenshot.png") {
                // The README's picture, beside the page where it is made and where it is installed.
                EXPECT_TRUE(QFileInfo::exists(QFileInfo(BuiltPage()).path() + "/screenshot.png"));
            } else {
                // What is left must be a picture embedded in the page, and only as a src. A link
                // to another address, or to a file other than the screenshot, ends here and fails;
                // the message is cut to 60 characters to keep picture data out of it.
                EXPECT_TRUE(m.captured(1) == "src" && target.startsWith("data:image/png;base64,"))
                    << target.left(60).toStdString();
            }
        }
        // If the pattern matched nothing, the loop would pass without having checked a single
        // link.
        EXPECT_GT(references, 0);
        // Style sheets can load things without a src or href, so the loop above would not see
        // these two.
        EXPECT_FALSE(html.contains(QRegularExpression(R"(url\(|@import)")));
        EXPECT_TRUE(html.contains(QStringLiteral("Tamrisk Version " TAMRISK_VERSION_TEXT)));
        EXPECT_FALSE(html.contains(QRegularExpression("@[A-Z_]+@")))
            << "every placeholder was filled";
    }
}

// Takes the place of the browser and the message box: each call is noted, and `opens` is what the
// opener answers. The functions made by Services hold a pointer to the recorder, so it has to
// outlive them.
struct Recorder {
    QStringList urls;
    QStringList texts;
    QStringList captions;
    QList<QWidget*> owners;
    bool opens = true;

    HelpServices Services(const QString& page) {
        HelpServices services;
        services.pagePath = page;
        services.openUrl = [this](const QString& url) {
            urls << url;
            return opens;
        };
        services.message = [this](const QString& text, const QString& caption, QWidget* owner) {
            texts << text;
            captions << caption;
            owners << owner;
        };
        return services;
    }
};

TEST(OpenHelp, HandsTheOpenerTheFileUrlOfThePage) {
    {
        Recorder recorder;
        OpenHelp(nullptr, recorder.Services(QString()));  // the page HelpPagePath finds
        ASSERT_EQ(recorder.urls.size(), 1);
        const QUrl url(recorder.urls[0]);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(QFileInfo(url.toLocalFile()).canonicalFilePath(), BuiltPage());
        EXPECT_TRUE(recorder.texts.isEmpty());
    }
    // Characters that mean something in a URL stay part of the path.
    TempTree tree;
    tree.Folder("ヘルプ #1 100%?");
    tree.File("ヘルプ #1 100%?/index.html", 10);
    const QString page = Q(tree.Path("ヘルプ #1 100%?/index.html"));
    Recorder recorder;
    OpenHelp(nullptr, recorder.Services(page));
    ASSERT_EQ(recorder.urls.size(), 1);
    // Three slashes: the host between the second and the third is empty, and the third begins the
    // absolute path.
    EXPECT_TRUE(recorder.urls[0].startsWith("file:///")) << recorder.urls[0].toStdString();
    // The way back proves the escaping: an unescaped "#" would start a fragment and an unescaped
    // "?" a query, and toLocalFile() would return a shortened path.
    EXPECT_EQ(QUrl(recorder.urls[0]).toLocalFile(), page);
    EXPECT_TRUE(recorder.texts.isEmpty());
}

TEST(OpenHelp, WhenNoBrowserTakesThePageTheMessageSaysWhereItIs) {
    TempTree tree;
    tree.Folder("help");
    tree.File("help/index.html", 10);
    const QString page = Q(tree.Path("help/index.html"));
    Recorder recorder;
    // The page exists, so the opener is asked once and its refusal alone brings up the message.
    recorder.opens = false;
    QWidget owner;
    OpenHelp(&owner, recorder.Services(page));
    EXPECT_EQ(recorder.urls.size(), 1);
    ASSERT_EQ(recorder.texts.size(), 1);
    EXPECT_TRUE(recorder.texts[0].contains(page)) << recorder.texts[0].toStdString();
    EXPECT_EQ(recorder.captions[0], QString::fromUtf8("お知らせ"));
    EXPECT_EQ(recorder.owners[0], &owner);
}

TEST(OpenHelp, AMissingPageIsReportedAndNothingIsOpened) {
    TempTree tree;
    tree.Folder("help/index.html");  // a folder is no page either
    // The first path has nothing at it, not even its parent folder; the second exists but is a
    // folder.
    for (const std::string& missing :
         {tree.Path("nowhere/index.html"), tree.Path("help/index.html")}) {
        SCOPED_TRACE(missing);
        Recorder recorder;
        OpenHelp(nullptr, recorder.Services(Q(missing)));
        // `opens` is still true, so the message cannot come from a refusal: the page is checked
        // before the opener is called.
        EXPECT_TRUE(recorder.urls.isEmpty());
        ASSERT_EQ(recorder.texts.size(), 1);
        EXPECT_TRUE(recorder.texts[0].contains(QString::fromUtf8("見つかりません")));
        EXPECT_TRUE(recorder.texts[0].contains(Q(missing)));
        EXPECT_EQ(recorder.captions[0], QString::fromUtf8("お知らせ"));
    }
}

}  // namespace
}  // namespace tamrisk
