#include "app/ui/TamriskApp.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdlib>
#include <optional>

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
constexpr std::string_view kOpenSwitch = "--open";
constexpr std::string_view kClusterSwitch = "--cluster";

// The value of `name` when `arguments[*i]` is `name=VALUE` or `name VALUE` (then *i moves past
// the value); nullopt for another argument. A missing value after `name` is empty.
std::optional<std::string> SwitchValue(const std::vector<std::string>& arguments, std::size_t* i,
                                       std::string_view name) {
    const std::string& arg = arguments[*i];
    if (arg == name) {
        return *i + 1 < arguments.size() ? arguments[++*i] : std::string();
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        return arg.substr(name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string CTamriskApp::StartFolderArgument(const std::vector<std::string>& arguments) {
    bool switches = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (switches && arg == "--") {
            switches = false;
            continue;
        }
        if (switches && (arg == kLanguageSwitch || arg == kOpenSwitch || arg == kClusterSwitch)) {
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
        if (std::optional<std::string> v = SwitchValue(arguments, &i, kLanguageSwitch)) {
            value = std::move(v);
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

std::string CTamriskApp::OpenFileArgument(const std::vector<std::string>& arguments,
                                          std::uint32_t* cluster) {
    std::string file;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            break;
        }
        if (std::optional<std::string> v = SwitchValue(arguments, &i, kOpenSwitch)) {
            file = std::move(*v);
        } else if (std::optional<std::string> n = SwitchValue(arguments, &i, kClusterSwitch)) {
            char* end = nullptr;
            const unsigned long size = std::strtoul(n->c_str(), &end, 10);
            if (!n->empty() && *end == '\0' && size <= (1ul << 30)) {
                *cluster = static_cast<std::uint32_t>(size);
            }
        }
    }
    return file;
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

    g_strOpenFile = OpenFileArgument(m_arguments, &g_nOpenCluster);
    std::string folder = StartFolderArgument(m_arguments);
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
