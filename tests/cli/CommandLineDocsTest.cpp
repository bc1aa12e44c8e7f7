// The manual pages and the bash completion: they render cleanly, name every option the tools
// have, and the completion completes in bash as bash-completion loads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/ReportTool.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ReadAll;
using testing::RunProcess;
using testing::TempTree;
using testing::Tool;

// Unset and empty come back alike, as an empty string. The null test has to come first, since a
// std::string may not be built from a null pointer.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// `command` is built into the shell, hence the sh. The name goes into the script unquoted, so it
// must be a plain word.
bool Have(const std::string& tool) {
    return RunProcess({"sh", "-c", "command -v " + tool}).exitCode == 0;
}

// The commands built: the window's only where it is.
std::vector<std::string> Commands() {
    // The report tool is listed without a check. A size above one therefore tells the completion
    // test that the window's program is there too.
    std::vector<std::string> commands{"tamrisk-report"};
    if (!Env("TAMRISK_APP").empty()) {
        commands.emplace_back("tamrisk");
    }
    return commands;
}

// The options a --help lists: the names before each description ("  -o, --output=FILE  ...").
std::set<std::string> HelpOptions(const std::string& help) {
    // A set, so an option listed twice counts once.
    std::set<std::string> options;
    // The whole line must match: two blanks, then names joined by ", ". "  -o, --output=FILE  ..."
    // yields "-o, --output=FILE"; a line whose third character is no dash is passed over.
    const std::regex names("  (-[^ ,]*(, -[^ ,]*)*).*");
    // Takes the names out of that list without their values: "--output=FILE" gives "--output", as
    // "=" ends the match.
    const std::regex name("-(-[a-z][a-z-]*|[a-zA-Z])");
    // Only text that ends in a newline is read as a line.
    for (std::size_t pos = 0, end; (end = help.find('\n', pos)) != std::string::npos;
         pos = end + 1) {
        const std::string line = help.substr(pos, end - pos);
        std::smatch m;
        if (!std::regex_match(line, m, names)) {
            continue;
        }
        // Copied into a named string because the iterator below points into it; a temporary would
        // be gone while the loop still reads it.
        const std::string listed = m[1];
        for (auto n = std::sregex_iterator(listed.begin(), listed.end(), name);
             n != std::sregex_iterator(); ++n) {
            options.insert((*n)[0]);
        }
    }
    return options;
}

TEST(ManPages, RenderWithoutWarnings) {
    if (!Have("groff")) {
        GTEST_SKIP() << "no groff (Debian: groff-base)";
    }
    for (const std::string& command : Commands()) {
        SCOPED_TRACE(command);
        const std::string page = Env("TAMRISK_MAN_DIR") + "/" + command + ".1";
        // ReadAll gives an empty string for a file it cannot open, so this catches a wrong folder
        // as well as an empty page.
        ASSERT_FALSE(ReadAll(page).empty()) << page;
        // -z drops the formatted page and -ww turns on every warning. Warnings need not change the
        // exit code, so the error output must be empty as well.
        auto groff = RunProcess({"timeout", "30", "groff", "-ww", "-z", "-man", page});
        EXPECT_EQ(groff.exitCode, 0);
        EXPECT_EQ(groff.err, "");
        if (Have("man")) {
            // The fixed width keeps line breaking, and the warnings it can raise, independent of
            // the terminal.
            auto man = RunProcess(
                {"env", "MANWIDTH=80", "timeout", "30", "man", "--warnings", "-l", page});
            EXPECT_EQ(man.exitCode, 0);
            EXPECT_EQ(man.err, "");
            EXPECT_NE(man.out.find("SYNOPSIS"), std::string::npos);
        }
    }
}

TEST(ManPages, TheyAndTheCompletionNameEveryOptionOfTheHelp) {
    for (const std::string& command : Commands()) {
        SCOPED_TRACE(command);
        const std::string tool = command == "tamrisk" ? Env("TAMRISK_APP") : Tool();
        const std::set<std::string> options = HelpOptions(RunProcess({tool, "--help"}).out);
        // A floor on the count: if --help failed or its layout changed, the set would be empty and
        // the loop below would pass without checking anything.
        EXPECT_GE(options.size(), command == "tamrisk" ? 4u : 25u) << "the help's options read";
        // In roff a minus sign is "\-".
        const std::string page = std::regex_replace(
            ReadAll(Env("TAMRISK_MAN_DIR") + "/" + command + ".1"), std::regex("\\\\-"), "-");
        const std::string completion = ReadAll(Env("TAMRISK_COMPLETION_DIR") + "/" + command);
        ASSERT_FALSE(completion.empty());
        for (const std::string& option : options) {
            // No lower-case letter or dash may touch the name, so "--by" is not found in
            // "--by-size", nor "-o" in "--output". HelpOptions yields only letters and dashes, so
            // nothing needs escaping in the pattern.
            const std::regex word("(^|[^a-z-])" + option + "($|[^a-z-])");
            EXPECT_TRUE(std::regex_search(page, word)) << option << " in the manual page";
            EXPECT_TRUE(std::regex_search(completion, word)) << option << " in the completion";
        }
    }
}

// What bash offers for a command line, the cursor at its end: the words split as readline
// splits them (at blanks and at '=', which COMP_WORDBREAKS holds), the command's completion
// found by bash-completion's loader in XDG_DATA_DIRS where bash-completion is installed.
class BashCompletion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Have("bash")) {
            GTEST_SKIP() << "no bash";
        }
        for (const std::string& command : Commands()) {
            // Laid out as the loader looks for it under a data folder, one file named after each
            // command; cp then overwrites the empty file.
            data.File("bash-completion/completions/" + command, 0);
            RunProcess({"cp", Env("TAMRISK_COMPLETION_DIR") + "/" + command,
                        data.Path("bash-completion/completions/" + command)});
        }
        // A folder with a blank in its name, a plain folder and a file: enough to tell apart
        // options that offer files from those that offer folders only.
        data.Folder("cwd/sub dir");
        data.Folder("cwd/other");
        data.File("cwd/old.scan", 1);
    }

    // Without readline the script fills the COMP_ variables itself. "tamrisk-report --encoding="
    // becomes three words with "=" the current one; "--hard-links=o" has "o" current and "="
    // before it. A trailing blank adds an empty word to complete. Exit code 4 means that no
    // completion was registered.
    std::set<std::string> Complete(const std::string& line) {
        const std::string script = R"(
            framework=/usr/share/bash-completion/bash_completion
            if [ -r "$framework" ]; then
                . "$framework"
                _completion_loader "$2"  # 124 when it loaded one: readline then asks again
            else
                . "$COMPLETIONS/$2"
            fi
            complete -p "$2" >/dev/null || exit 4
            line=$1
            read -ra COMP_WORDS <<<"${line//=/ = }"
            [[ $line == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE=$line COMP_POINT=${#line}
            function=$(complete -p "$2" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
            "$function" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf '%s\n' "${COMPREPLY[@]}"
        )";
        const std::string command = line.substr(0, line.find(' '));
        // The outer sh takes the first two arguments, the folder to enter and the data folder, and
        // shifts them away. What remains goes to bash -c: the script, "bash" as $0, the line as $1
        // and the command as $2. Names are completed relative to the folder entered.
        auto r = RunProcess({"sh", "-c",
                             "cd \"$1\" && data=$2 && shift 2 && exec env XDG_DATA_DIRS=\"$data\" "
                             "COMPLETIONS=\"$data/bash-completion/completions\" timeout 30 "
                             "bash --norc --noprofile -c \"$@\"",
                             "sh", data.Path("cwd"), data.Root(), script, "bash", line, command});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> words;
        for (std::size_t pos = 0, end; (end = r.out.find('\n', pos)) != std::string::npos;
             pos = end + 1) {
            // With no candidates printf still prints one blank line; skipping it gives the empty
            // set that "--depth=" expects.
            if (end > pos) {
                words.insert(r.out.substr(pos, end - pos));
            }
        }
        return words;
    }

    TempTree data;
};

TEST_F(BashCompletion, CompletesOptionsTheirValuesAndFolders) {
    using Words = std::set<std::string>;
    // After "=" the bare value is expected, not the whole option, because the words are split
    // there. Order does not count, as both sides are sets.
    struct Case {
        std::string line;
        Words expected;
    } cases[] = {
        {"tamrisk-report --enc", {"--encoding="}},
        {"tamrisk-report --by", {"--by-size", "--by-name", "--by-growth"}},
        {"tamrisk-report --encoding=", {"cp932", "utf-8"}},
        {"tamrisk-report --encoding u", {"utf-8"}},
        {"tamrisk-report --hard-links=o", {"once"}},
        {"tamrisk-report --open=", {"sub dir", "other", "old.scan", "-"}},
        {"tamrisk-report -o o", {"other", "old.scan"}},
        {"tamrisk-report --csv ", {"sub dir", "other"}},
        {"tamrisk-report -- ", {"sub dir", "other"}},
        {"tamrisk-report --depth=", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Complete(c.line), c.expected);
    }
    if (Commands().size() > 1) {
        EXPECT_EQ(Complete("tamrisk --v"), (Words{"--version"}));
        EXPECT_EQ(Complete("tamrisk s"), (Words{"sub dir"}));
    }
}

}  // namespace
}  // namespace tamrisk
