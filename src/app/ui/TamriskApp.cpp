#include "app/ui/TamriskApp.h"

#include <QFontDatabase>
#include <algorithm>

#include "Version.h"
#include "app/Settings.h"
#include "app/ui/SettingsStore.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"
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

namespace {

constexpr std::string_view kLanguageSwitch = "--language";

}  // namespace

std::string CTamriskApp::StartFolderArgument(const std::vector<std::string>& arguments) {
    bool switches = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (switches && arg == "--") {
            switches = false;
            continue;
        }
        if (switches && arg == kLanguageSwitch) {
            ++i;  // its value is no folder
            continue;
        }
        if (switches && arg.starts_with('-')) {
            continue;  // other switches are ignored
        }
        return arg;
    }
    return {};
}

std::optional<int> CTamriskApp::LanguageArgument(const std::vector<std::string>& arguments,
                                                 std::optional<std::string>* unknown) {
    std::optional<std::string> value;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--") {
            break;
        }
        if (arg == kLanguageSwitch) {
            value = i + 1 < arguments.size() ? arguments[++i] : std::string();
        } else if (arg.starts_with(kLanguageSwitch) && arg[kLanguageSwitch.size()] == '=') {
            value = arg.substr(kLanguageSwitch.size() + 1);
        }
    }
    if (!value) {
        return std::nullopt;
    }
    if (*value == "en") {
        return kLanguageEnglish;
    }
    if (*value == "ja") {
        return kLanguageJapanese;
    }
    if (unknown) {
        *unknown = *value;
    }
    return std::nullopt;
}

bool CTamriskApp::UseLanguage(int language) {
    SetUiLanguage(language);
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
    LoadSettings();
    // The command line's choice is for this run: the stored one stays as the options set it.
    UseLanguage(LanguageArgument(m_arguments).value_or(g_nLanguage));
    setWindowIcon(ApplicationIcon());

    std::string folder = StartFolderArgument(m_arguments);
    if (!folder.empty()) {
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
