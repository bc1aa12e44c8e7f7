#include "app/TamriskApp.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>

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

std::string CTamriskApp::OpenFileArgument(const std::vector<std::string>& arguments,
                                          std::uint32_t* cluster) {
    std::string file;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--") {
            break;
        }
        if (arg.starts_with("--open=")) {
            file = arg.substr(7);
        } else if (arg == "--open" && i + 1 < arguments.size()) {
            file = arguments[++i];
        } else if (arg.starts_with("--cluster=")) {
            const std::string value = arg.substr(10);
            char* end = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            if (!value.empty() && *end == '\0' && n <= (1ul << 30)) {
                *cluster = static_cast<std::uint32_t>(n);
            }
        }
    }
    return file;
}

bool CTamriskApp::UseJapanese() {
    m_qtTranslator = std::make_unique<QTranslator>();
    if (m_qtTranslator->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(m_qtTranslator.get());
    }
    for (const char* family : {"IPAPGothic", "IPAGothic"}) {
        if (QFontDatabase::families().contains(family)) {
            QFont f(family);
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

    LoadSettings();

    g_strOpenFile = OpenFileArgument(m_arguments, &g_nOpenCluster);
    // `--open FILE`'s FILE is no folder to scan.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        if (m_arguments[i] == "--open" && i + 1 < m_arguments.size()) {
            ++i;
            continue;
        }
        rest.push_back(m_arguments[i]);
        if (m_arguments[i] == "--") {
            rest.insert(rest.end(), m_arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        m_arguments.end());
            break;
        }
    }
    std::string folder = StartFolderArgument(rest);
    if (!folder.empty() && g_strOpenFile.empty()) {
        g_strStartFolder = GetLongFolderPath(folder, true);
    }

    OnFileNew();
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
        return;
    }
    m_frame = std::move(frame);
    m_frame->OnCommand(kCmdFileNew);  // the document's new-document step: untitled
    m_frame->show();
}

int CTamriskApp::ExitInstance(int code) {
    m_frame.reset();  // the frame gives its settings back as it goes
    SaveSettings();
    return code;
}

}  // namespace tamrisk
