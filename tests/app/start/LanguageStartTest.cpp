// The program's start in each language: the stored choice, the command line's, and the default
// whatever the locale. Each start runs in a child process (one application object each): this
// program again, which starts the window as the program does and prints what it shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/ui/TamriskApp.h"
#include "frame/ui/MainFrame.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

// The child: starts the application with `argv` and prints the menu bar's titles and the first
// status pane, one a line, then exits as the program does (the settings saved).
int RunChild(int argc, char** argv) {
    CTamriskApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    for (QAction* action : app.MainFrame()->menuBar()->actions()) {
        std::cout << action->text().toStdString() << '\n';
    }
    std::cout << app.MainFrame()->statusBar()->findChild<QLabel*>("pane0")->text().toStdString()
              << '\n';
    return app.ExitInstance(0);
}

struct Start {
    std::string out;
    int storedAfter = -1;  // Option/Language as the run left it
};

Start RunStart(const std::vector<std::string>& arguments, const char* stored) {
    testing::TempTree home;
    home.Folder("config/KOVELT Soft");
    if (stored) {
        std::ofstream(home.Path("config/KOVELT Soft/Tamrisk.conf"))
            << "[Option]\nLanguage=" << stored << "\n";
    }
    // An English locale: the window is Japanese unless asked otherwise.
    std::vector<std::string> command = {"env",
                                        "LANG=en_US.UTF-8",
                                        "LC_ALL=en_US.UTF-8",
                                        "LANGUAGE=en",
                                        "QT_QPA_PLATFORM=offscreen",
                                        "XDG_CONFIG_HOME=" + home.Path("config"),
                                        "XDG_DATA_HOME=" + home.Path("data"),
                                        "XDG_CACHE_HOME=" + home.Path("cache"),
                                        std::filesystem::read_symlink("/proc/self/exe").string(),
                                        "--child"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testing::ProcessOptions options;
    options.timeoutMs = 60000;
    const testing::ProcessResult result = testing::RunProcess(command, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    QSettings after(QString::fromStdString(home.Path("config/KOVELT Soft/Tamrisk.conf")),
                    QSettings::IniFormat);
    return {result.out, after.value("Option/Language", -1).toInt()};
}

TEST(LanguageStart, StoredChoiceCommandLineAndDefault) {
    const std::string japanese = "ﾌｧｲﾙ(&F)\n編集(&E)\n表示(&V)\n設定(&S)\nﾍﾙﾌﾟ(&H)\nﾚﾃﾞｨ\n";
    const std::string english = "&File\n&Edit\n&View\n&Settings\n&Help\nReady\n";
    const struct {
        std::vector<std::string> arguments;
        const char* stored;  // null: a first start
        const std::string& shown;
        int storedAfter;
    } cases[] = {
        {{}, nullptr, japanese, 0},
        {{"--language=en"}, nullptr, english, 0},  // for this run only
        {{"--language", "en"}, "0", english, 0},
        {{}, "1", english, 1},
        {{"--language=ja"}, "1", japanese, 1},
        {{"--language=ja", "--language=en"}, "0", english, 0},  // the last one counts
        {{}, "7", japanese, 0},                                 // a language it does not have
    };
    for (const auto& c : cases) {
        std::string trace = c.stored ? std::string("stored ") + c.stored : "first start";
        for (const std::string& a : c.arguments) {
            trace += " " + a;
        }
        SCOPED_TRACE(trace);
        const Start start = RunStart(c.arguments, c.stored);
        EXPECT_EQ(start.out, c.shown);
        EXPECT_EQ(start.storedAfter, c.storedAfter);
    }
}

TEST(LanguageStart, TheLanguagesValueIsNoFolder) {
    EXPECT_EQ(CTamriskApp::StartFolderArgument({"--language", "en", "/home"}), "/home");
    EXPECT_EQ(CTamriskApp::StartFolderArgument({"--language=en", "/home"}), "/home");
    EXPECT_EQ(CTamriskApp::StartFolderArgument({"--", "--language", "en"}), "--language");
    std::optional<std::string> unknown;
    EXPECT_EQ(CTamriskApp::LanguageArgument({"--", "--language=en"}, &unknown), std::nullopt);
    EXPECT_EQ(unknown, std::nullopt);
    EXPECT_EQ(CTamriskApp::LanguageArgument({"--language"}, &unknown), std::nullopt);
    EXPECT_EQ(unknown, std::string());
    EXPECT_EQ(CTamriskApp::LanguageArgument({"--languages=en"}), std::nullopt);
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        argv[1] = argv[0];  // the child's own arguments follow, as the program gets them
        return tamrisk::RunChild(argc - 1, argv + 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
