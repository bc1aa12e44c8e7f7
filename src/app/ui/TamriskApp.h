#pragma once

#include <QApplication>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamrisk {

class CMainFrame;
class CTamriskDoc;

// The application: start-up (settings, the window's language and font, the command line, the
// document and its window) and shutdown (the settings saved).
class CTamriskApp : public QApplication {
    Q_OBJECT
  public:
    CTamriskApp(int& argc, char** argv);
    ~CTamriskApp() override;

    // False when the window could not be made; the program then ends.
    bool InitInstance();
    // Saves the settings; returns `code`, the program's exit code.
    int ExitInstance(int code);

    // The window's texts in `language` (kLanguageJapanese, kLanguageEnglish), Qt's own texts
    // in Japanese with Japanese, and a font that has the Japanese characters (file names are
    // Japanese in either language). False when no Japanese font is installed (those characters
    // then show as empty boxes).
    bool UseLanguage(int language);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CTamriskDoc* Document() const { return m_doc.get(); }

    // The folder argument of a command line: the first argument that does not begin with '-'
    // (a path such as /home is a folder, not a switch) and is not the value of --language;
    // "--" ends the switches. Empty if none.
    static std::string StartFolderArgument(const std::vector<std::string>& arguments);
    // The language a command line asks for with --language=LANG or --language LANG: "en" is
    // English, "ja" Japanese; the last one given counts. Nullopt when none is asked for, or when
    // the value names no language (then `unknown`, when given, gets the value).
    static std::optional<int> LanguageArgument(const std::vector<std::string>& arguments,
                                               std::optional<std::string>* unknown = nullptr);
    // A result file to open instead of a scan: `--open=FILE` or `--open FILE` before "--", the
    // last one given; and `--cluster=N` or `--cluster N`, the cluster size for an ncdu export that
    // names none (left as it was when not given or not a number). Empty if none.
    static std::string OpenFileArgument(const std::vector<std::string>& arguments,
                                        std::uint32_t* cluster);

  private:
    void OnFileNew();

    std::vector<std::string> m_arguments;  // argv[1..], byte for byte
    std::unique_ptr<CTamriskDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace tamrisk
