#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamrisk {

// The folders where the desktop keeps its settings and its applications' entries.
struct XdgDirs {
    std::string configHome;               // $XDG_CONFIG_HOME, else ~/.config
    std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
    std::string dataHome;                 // $XDG_DATA_HOME, else ~/.local/share
    std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
    std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower case

    static XdgDirs FromEnvironment();
};

// An installed application entry (a .desktop file), as far as choosing it needs.
struct DesktopEntry {
    std::string id;    // its desktop file id, "org.example.App.desktop"
    std::string path;  // the file that defines it
    std::string name;  // Name[ja] where it has one, else Name
    std::vector<std::string> categories;
};

// The application the desktop opens `mimeType` with, as the freedesktop.org MIME applications
// rules pick it: the first installed entry of a "Default Applications" list, through the
// mimeapps.list files in their order of precedence (the desktop's own files first at each level);
// without one, the most preferred association (the "Added Associations", then the entries that
// claim the type, in mimeinfo.cache order or by name, each level's "Removed Associations" taken
// out). Empty when nothing opens the type.
std::optional<DesktopEntry> DefaultApplication(const std::string& mimeType, const XdgDirs& dirs);

// A program that measures disk usage rather than browsing folders: this program itself, the
// well-known ones by their ids, and any entry that calls itself a file system tool (category
// Filesystem) without being a file manager (category FileManager).
bool IsDiskAnalyzer(const DesktopEntry& entry);

// This program's desktop file id.
inline constexpr char kOwnDesktopId[] = "tamrisk.desktop";

}  // namespace tamrisk
