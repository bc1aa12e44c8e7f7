/*
 * Starts the program, owns its document and window, and shuts it down. InitInstance runs before
 * the event loop and ExitInstance after it. The document is made before the frame, which receives
 * a pointer to it.
 */
#include "app/TamriskApp.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>

#include "Version.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "document/TamriskDoc.h"
#include "frame/MainFrame.h"
#include "resources/DriveImages.h"
#include "resources/Resources.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

CTamriskApp::CTamriskApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The arguments as bytes, after Qt has taken its own options out: a folder's name need not be
    // valid UTF-8, and a round trip through QString would change it.
    for (int i = 1; i < argc; ++i) {
        m_arguments.emplace_back(argv[i]);
    }
    setApplicationName("Tamrisk");
    setOrganizationName("KOVELT Soft");
    setApplicationVersion(TAMRISK_VERSION_TEXT);
}

CTamriskApp::~CTamriskApp() = default;

// "-x /home" gives "/home"; "-- -x" gives "-x", because after the first "--" a leading hyphen no
// longer marks a switch.
std::string CTamriskApp::StartFolderArgument(const std::vector<std::string>& arguments) {
    bool switches = true;
    for (const std::string& arg : arguments) {
        if (switches && arg == "--") {
            switches = false;
            continue;
        }
        if (switches && arg.starts_with('-')) {
            continue;  // switches are ignored
        }
        return arg;
    }
    return {};
}

bool CTamriskApp::UseJapanese() {
    // installTranslator does not take ownership, so the member keeps the translator alive.
    m_qtTranslator = std::make_unique<QTranslator>();
    if (m_qtTranslator->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(m_qtTranslator.get());
    }
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
        if (QFontDatabase::families().contains(family)) {
            QFont f(family);
            // At least 9 points; pointSize is -1 for a font sized in pixels, and the maximum
            // covers that too.
            f.setPointSize(std::max(9, font().pointSize()));
            setFont(f);
            return true;
        }
    }
    return false;
}

bool CTamriskApp::InitInstance() {
    UseJapanese();
    setWindowIcon(ApplicationIcon());

    // Must come before OnFileNew, which builds the document's display rule from the loaded
    // settings.
    LoadSettings();

    std::string folder = StartFolderArgument(m_arguments);
    if (!folder.empty()) {
        g_strStartFolder = GetLongFolderPath(folder, true);
    }

    OnFileNew();
    // OnFileNew returns nothing; an empty m_frame is the sign that creation failed.
    if (!m_frame) {
        return false;
    }
    m_frame->UpdateFolderTitle();
    return true;
}

void CTamriskApp::OnFileNew() {
    m_doc = std::make_unique<CTamriskDoc>(DisplayRuleFromSettings());
    auto frame = std::make_unique<CMainFrame>(m_doc.get());
    if (!frame->Create()) {
        // The local pointer destroys the failed frame here, and m_frame stays unset for
        // InitInstance to see.
        return;
    }
    m_frame = std::move(frame);
    m_frame->OnCommand(kCmdFileNew);  // the document's new-document step: untitled
    m_frame->show();
}

// A failed save does not change the exit code.
int CTamriskApp::ExitInstance(int code) {
    m_frame.reset();  // the frame gives its settings back as it goes
    SaveSettings();
    return code;
}

}  // namespace tamrisk
