#pragma once

#include <QApplication>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTranslator;

namespace tamrisk {

class CMainFrame;
class CTamriskDoc;

// The application: start-up (settings, the Japanese texts and font, the command line, the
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

    // The Japanese interface: Qt's own texts in Japanese, and a font that has the characters.
    // False when no Japanese font is installed (the texts then show as empty boxes).
    bool UseJapanese();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CTamriskDoc* Document() const { return m_doc.get(); }

    // The folder argument of a command line: the first argument that does not begin with '-'
    // (a path such as /home is a folder, not a switch); "--" ends the switches. Empty if none.
    static std::string StartFolderArgument(const std::vector<std::string>& arguments);
    // A result file to open instead of a scan: `--open=FILE` or `--open FILE` before "--", the
    // last one given; and `--cluster=N`, the cluster size for an ncdu export that names none
    // (left as it was when not given or not a number). Empty if none.
    static std::string OpenFileArgument(const std::vector<std::string>& arguments,
                                        std::uint32_t* cluster);

  private:
    void OnFileNew();

    std::vector<std::string> m_arguments;  // argv[1..], byte for byte
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<CTamriskDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace tamrisk
