// The menu's dialogs reached through the frame's dispatcher: drive information, about, options
// and help, each with what the frame hands it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QUrl>

#include "app/Settings.h"
#include "app/ui/AboutDialog.h"
#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "frame/ui/DriveInfoDialog.h"
#include "frame/ui/MainFrame.h"
#include "options/ui/OptionSheet1.h"
#include "resources/Resources.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

// Holds one document and the services a frame is given, each replaced by a lambda that notes the
// call in a member. Tests set inspect or answerOptions before sending a command, as both are
// called while OnCommand runs. The document belongs to the fixture and so outlives the frame,
// which is local to a test.
class DialogCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reader finds no value for any key, so settings left by an earlier test or by the
        // user do not carry over.
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        g_strStartFolder.clear();
        t.Folder("drive/a");
    }
    std::unique_ptr<CMainFrame> MakeFrame() {
        CMainFrame::Services services;
        services.listDrives = [this] { return std::vector<Drive>{{t.Path("drive"), kDriveFixed}}; };
        services.runDialog = [this](QDialog& dialog) {
            // The pointers serve for counting. What a dialog contains has to be looked at in
            // inspect, while the frame is still running it.
            shown.push_back(&dialog);
            inspect(dialog);
        };
        services.runOptions = [this](COptionSheet1& sheet) {
            ++optionRuns;
            return answerOptions(sheet);
        };
        services.openUrl = [this](const QString& url) {
            urls.push_back(url);
            return true;
        };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        EXPECT_TRUE(frame->Create());
        return frame;
    }
    testing::TempTree t;
    CTamriskDoc doc;
    std::vector<QDialog*> shown;
    std::function<void(QDialog&)> inspect = [](QDialog&) {};
    int optionRuns = 0;
    // Cancels by default, so a test that does not set an answer sees the options unchanged.
    std::function<int(COptionSheet1&)> answerOptions = [](COptionSheet1&) {
        return int(QDialog::Rejected);
    };
    std::vector<QString> urls;
    std::vector<QString> notices;
};

TEST_F(DialogCommandsTest, DriveInformationShowsTheSelectedDrivesGeometry) {
    auto frame = MakeFrame();
    QString heading;
    inspect = [&](QDialog& dialog) {
        auto* info = qobject_cast<CDriveInfoDialog*>(&dialog);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_strDrive, t.Path("drive"));
        EXPECT_EQ(info->m_dwTotalClusters, frame->m_dwTotalClusters);
        EXPECT_EQ(info->m_dwBytesPerSector, frame->m_dwBytesPerSector);
        // The dialog is not really opened here, so its texts are filled by hand.
        info->OnInitDialog();
        // A temporary folder's path can be too long for the heading, which then shortens the path
        // and keeps the whole text in the tool tip.
        heading = info->Text(1016)->toolTip().isEmpty() ? info->Text(1016)->text()
                                                        : info->Text(1016)->toolTip();
    };
    frame->OnCommand(kCmdDriveInfo);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(heading.endsWith(QString::fromUtf8(" ﾄﾞﾗｲﾌﾞの情報"))) << heading.toStdString();
}

TEST_F(DialogCommandsTest, AboutOptionsAndHelp) {
    auto frame = MakeFrame();
    inspect = [](QDialog& dialog) { EXPECT_NE(qobject_cast<CAboutDialog*>(&dialog), nullptr); };
    frame->OnCommand(kCmdAppAbout);
    EXPECT_EQ(shown.size(), 1u);

    g_nThreshold = 33;
    frame->OnCommand(kCmdOptions);
    EXPECT_EQ(optionRuns, 1);
    EXPECT_EQ(g_nThreshold, 33) << "a cancelled sheet changes nothing";

    frame->OnCommand(kCmdHelp);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(QUrl(urls[0]).isLocalFile());
    EXPECT_TRUE(urls[0].endsWith("index.html"));
    EXPECT_TRUE(notices.empty());
}

TEST_F(DialogCommandsTest, TheOptionsBaseTakesEffectInTheDocumentAtOnce) {
    auto frame = MakeFrame();
    // The frame already holds this document, so it is filled in place. The folder's total is 1000
    // and the last argument, 4000, is the capacity of the drive.
    testing::BuildDoc(doc, {{"/r", 0, 1000, 1000}}, 4000.0);
    ASSERT_EQ(doc.PercentBase(), 1000) << "the scanned folder's own total";
    answerOptions = [](COptionSheet1& sheet) {
        sheet.m_page1.m_nBaseUnit = 1;  // the drive's capacity
        return int(QDialog::Accepted);
    };
    frame->OnCommand(kCmdOptions);
    EXPECT_EQ(g_nBaseUnit, 1);
    EXPECT_EQ(doc.PercentBase(), 4000) << "the graph and the next report take the drive";

    // The sheet is changed back to 0 and then cancelled: had the page been read regardless of the
    // result, the base would drop from 4000 to 1000.
    answerOptions = [](COptionSheet1& sheet) {
        sheet.m_page1.m_nBaseUnit = 0;
        return int(QDialog::Rejected);
    };
    frame->OnCommand(kCmdOptions);
    EXPECT_EQ(doc.PercentBase(), 4000) << "a cancelled sheet changes nothing";
}

}  // namespace
}  // namespace tamrisk
