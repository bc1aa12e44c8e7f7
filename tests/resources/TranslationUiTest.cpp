// The window's English: every marked text has one, built into the program; the English keeps the
// places, keys and lines of the Japanese; Japanese stays the source byte for byte; a window made
// in English shows English.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QXmlStreamReader>
#include <vector>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/FrameRules.h"
#include "frame/ui/MainFrame.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

// Checks the window's English against the translation file and against the tables that menus,
// dialogs and status panes are built from. TsEntries and TableTexts gather the texts, and UiText
// turns each into the language currently set. That language is state shared by the whole program,
// so a test that switches to English has to switch back, which the InEnglish fixture does. The
// last test builds a real main frame in English and reads the texts off its widgets.
struct Entry {
    QString source;
    QString translation;
};

// The texts of the .ts kept in the repository.
std::vector<Entry> TsEntries() {
    // EXPECT and not ASSERT, because ASSERT cannot leave a function that returns a value. If the
    // file does not open, the list comes back empty and the caller's size check fails too.
    QFile file(TAMRISK_TS_FILE);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TAMRISK_TS_FILE;
    QXmlStreamReader xml(&file);
    std::vector<Entry> entries;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"source") {
            // readElementText reads on to the closing tag, so the loop continues behind the
            // element. The entry starts without a translation, and stays so if none follows.
            entries.push_back({xml.readElementText(), {}});
        } else if (xml.isStartElement() && xml.name() == u"translation" && !entries.empty()) {
            // A translation belongs to the source read last. The check for an empty list keeps
            // back() from being called before any source was seen.
            entries.back().translation = xml.readElementText();
        }
    }
    // The loop also ends at malformed XML, which would otherwise look like a shorter file.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// Looks for U+3000 to U+30FF (punctuation and kana), U+4E00 to U+9FFF (ideographs) and U+FF00 to
// U+FFEF (half- and full-width forms). The expression is static, so it is built once.
bool HasJapanese(const QString& text) {
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-"
                       "\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(japanese);
}

// Every text of the tables a person reads: menus with their prompts, the context menus, the
// dialog templates, the status panes' width patterns.
std::vector<std::string_view> TableTexts() {
    // The views point into the tables and copy nothing, so they are good only as long as the
    // tables' texts live.
    std::vector<std::string_view> texts;
    auto items = [&](const std::vector<MenuItem>& menu) {
        for (const MenuItem& item : menu) {
            texts.push_back(item.text);
            texts.push_back(item.prompt);
        }
    };
    for (const MenuPopup& popup : MainMenu()) {
        texts.push_back(popup.text);
        items(popup.items);
    }
    items(FolderContextMenu());
    items(FileContextMenu());
    // The dialogs are listed by number. A new template is not checked until its number is added
    // here.
    for (int id : {100, 130, 136, 137, 138, 140}) {
        const DialogTemplate& t = FindDialogTemplate(id);
        texts.push_back(t.caption);
        for (const DialogControl& control : t.controls) {
            texts.push_back(control.text);
        }
    }
    texts.insert(texts.end(), kStatusPaneTemplates.begin(), kStatusPaneTemplates.end());
    return texts;
}

class InEnglish : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SetUiLanguage(kLanguageEnglish)); }
    // Runs after a failed test as well. Without it, later tests in the same process would find the
    // window still in English.
    void TearDown() override { SetUiLanguage(kLanguageJapanese); }
};

TEST_F(InEnglish, EveryJapaneseTextHasItsEnglishBuiltIn) {
    const std::vector<Entry> entries = TsEntries();
    // An empty or cut-off list would let the loop below pass without checking much.
    ASSERT_GT(entries.size(), 100u);
    for (const Entry& e : entries) {
        // What the program carries is what the repository's .ts says.
        EXPECT_EQ(UiText(e.source.toStdString()), e.translation) << e.source.toStdString();
    }
    for (std::string_view text : TableTexts()) {
        // A string_view need not end in a zero byte, so its length is passed along.
        const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // Japanese is offered by its own name in either language.
        if (HasJapanese(source) && source != QStringLiteral("日本語")) {
            const QString english = UiText(text);
            // Getting the source back counts as having no translation; the next check also catches
            // one that is only partly translated.
            EXPECT_NE(english, source) << text;
            EXPECT_FALSE(HasJapanese(english)) << text << " -> " << english.toStdString();
        }
    }
}

// The accelerator of a menu text: the letter after a single '&', or 0.
QChar Accelerator(const QString& text) {
    // Stops one short of the end, so that text[i + 1] exists; a lone '&' as the last character is
    // no accelerator.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            // A doubled '&' stands for the character itself, and both are skipped. In "A && &B"
            // the pair is passed over and the result is 'b'.
            if (text[i + 1] != u'&') {
                // Lower case, so that "&File" and "&find" count as the same key.
                return text[i + 1].toLower();
            }
            ++i;
        }
    }
    return {};
}

TEST_F(InEnglish, TheEnglishKeepsPlacesKeysAndLines) {
    static const QRegularExpression place(QStringLiteral("%\\d"));
    auto places = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m : place.globalMatch(text)) {
            found << m.captured();
        }
        // Sorted, because English may need the places in another order: "%2 of %1" matches a
        // source with %1 before %2. Repeats are kept, so a place used twice must be used twice in
        // both.
        found.sort();
        return found;
    };
    for (const Entry& e : TsEntries()) {
        const std::string s = e.source.toStdString();
        EXPECT_EQ(places(e.translation), places(e.source)) << s;
        // Only whether there is a key is compared; the letter itself may differ between the
        // languages.
        EXPECT_EQ(Accelerator(e.translation).isNull(), Accelerator(e.source).isNull()) << s;
        // A prompt's tip after its line feed, a message's lines, a pattern's trailing line feed.
        EXPECT_EQ(e.translation.count(u'\n'), e.source.count(u'\n')) << s;
    }
    // Within a menu, and along the menu bar, each key opens one thing.
    QSet<QChar> bar;
    // Collects the keys of one menu in a set of its own, so the same letter may serve in different
    // menus. Items with id 0 or without a key are left out.
    auto unique = [](const std::vector<MenuItem>& items, const char* menu) {
        QSet<QChar> keys;
        for (const MenuItem& item : items) {
            const QChar key = Accelerator(UiText(item.text));
            if (item.id != 0 && !key.isNull()) {
                EXPECT_FALSE(keys.contains(key)) << menu << ": " << UiText(item.text).toStdString();
                keys.insert(key);
            }
        }
    };
    for (const MenuPopup& popup : MainMenu()) {
        const QChar key = Accelerator(UiText(popup.text));
        // Popups without a key are not left out here as items are, so a second popup lacking one
        // would fail as a repeat.
        EXPECT_FALSE(bar.contains(key)) << UiText(popup.text).toStdString();
        bar.insert(key);
        unique(popup.items, popup.text.data());
    }
    unique(FolderContextMenu(), "folder");
    unique(FileContextMenu(), "file");
}

TEST(Japanese, TextsAreTheirSourcesByteForByteAlsoAfterEnglish) {
    // The second round goes through English first, to show that nothing of it remains after
    // switching back.
    for (bool wasEnglish : {false, true}) {
        if (wasEnglish) {
            ASSERT_TRUE(SetUiLanguage(kLanguageEnglish));
            ASSERT_EQ(UiText(kStrReady), QStringLiteral("Ready"));
        }
        ASSERT_TRUE(SetUiLanguage(kLanguageJapanese));
        EXPECT_EQ(UiLanguage(), kLanguageJapanese);
        for (const Entry& e : TsEntries()) {
            // Compared as UTF-8 bytes, so even a change of character form, such as half-width kana
            // turned full-width, would show.
            EXPECT_EQ(UiText(e.source.toStdString()).toUtf8(), e.source.toUtf8())
                << e.source.toStdString();
        }
        for (std::string_view text : TableTexts()) {
            EXPECT_EQ(UiText(text).toStdString(), text);
        }
        // The core's builders, given the window's lookup, build what they build without one.
        EXPECT_EQ(StatusPaneTexts(5e8, 1e8, -1, 42, 4096, UiLookup()),
                  StatusPaneTexts(5e8, 1e8, -1, 42, 4096));
        // Reading a language's text leaves the window's language alone.
        EXPECT_EQ(UiTextIn(kLanguageEnglish, kStrReady), QStringLiteral("Ready"));
        EXPECT_EQ(UiText(kStrReady), QString::fromUtf8(kStrReady.data(), kStrReady.size()));
    }
}

TEST_F(InEnglish, AWindowMadeInEnglishShowsEnglish) {
    // Answers every key with nothing, so no setting stored on the machine can change the window
    // under test.
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    testing::TempTree t;
    t.Folder("disk/alpha");
    CTamriskDoc doc;
    CMainFrame::Services services;
    // Stands in for the machine's drives with one folder of the temporary tree. The lambda refers
    // to `t`, which is declared before the frame and so outlives it.
    services.listDrives = [&] { return std::vector<Drive>{{t.Path("disk"), kDriveFixed}}; };
    std::vector<QString> dialogs;
    // Takes the place of running a dialog, which would wait for a user. It shows the dialog,
    // collects its title and then its label texts, closes it and keeps them as one string joined
    // by '|'.
    services.runDialog = [&](QDialog& dialog) {
        dialog.show();
        QStringList texts{dialog.windowTitle()};
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            texts << label->text();
        }
        dialog.close();
        dialogs.push_back(texts.join('|'));
    };
    CMainFrame frame(&doc, services);
    ASSERT_TRUE(frame.Create());
    frame.OnCommand(kCmdFileNew);
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Settings", "&Help"}));
    QMenu* file = frame.menuBar()->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("Save &As..."));
    EXPECT_EQ(file->actions()[0]->statusTip(),
              QStringLiteral("Save the scan result as a text report under a new name"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Tamrisk - Untitled"));
    QStringList panes;
    for (QLabel* label : frame.statusBar()->findChildren<QLabel*>()) {
        // The status bar may hold other labels; the panes are told by their object names.
        if (label->objectName().startsWith("pane")) {
            panes << label->text();
        }
    }
    EXPECT_TRUE(panes.contains("Ready")) << panes.join('|').toStdString();
    // The figure depends on the disk the test runs on, so only its form is fixed: digits and
    // commas followed by M, in exactly one pane.
    EXPECT_TRUE(panes.filter(QRegularExpression("^Capacity [0-9,]+M$")).size() == 1)
        << panes.join('|').toStdString();
    frame.OnCommand(kCmdDriveInfo);
    // Exactly one dialog in the whole test, so creating the frame and the New command must not
    // have opened one.
    ASSERT_EQ(dialogs.size(), 1u);
    // The title comes first in the joined string, hence the '|' straight after it.
    EXPECT_TRUE(dialogs[0].startsWith("Drive Information|")) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].contains("Bytes per sector: ")) << dialogs[0].toStdString();
    EXPECT_FALSE(HasJapanese(dialogs[0])) << dialogs[0].toStdString();
}

}  // namespace
}  // namespace tamrisk
