/*
 * Finds the desktop application that opens a MIME type, from the mimeapps.list files and desktop
 * entries in the XDG folders. XdgDirs::FromEnvironment gathers the folders, Levels puts them in
 * order of importance, and ApplicationLookup searches them for DefaultApplication: first for a
 * default at every level, then for an association. Ids found on the way are turned into entries by
 * Installed, which remembers its answers. A lookup lives for one call, so changed files are seen
 * by the next. IsDiskAnalyzer is separate and judges an entry already found.
 */
#include "platform/MimeApps.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace tamrisk {

namespace {

// key=value lines by group, as desktop entries and mimeapps.list files hold them.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// The carriage return is stripped too, so files with CRLF line ends read the same. A blank string
// must return early, because substr with a start of npos throws.
std::string Trim(const std::string& s) {
    const std::size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return {};
    }
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// A file that cannot be opened gives an empty result, the same as one without groups, so callers
// need no check of their own.
KeyFile ReadKeyFile(const std::string& path) {
    KeyFile file;
    std::ifstream in(path);
    std::string line;
    std::map<std::string, std::string>* group = nullptr;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            // A group that appears twice goes on filling the same map. The pointer stays valid as
            // groups are added, since std::map does not move its elements. Until the first header
            // it is null, and key lines there are dropped.
            group = &file[line.substr(1, line.size() - 2)];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (group && eq != std::string::npos) {
            // The first of a repeated key counts, as in the desktop's own readers.
            group->emplace(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
        }
    }
    return file;
}

// A missing group, a missing key and an empty value all come back as an empty string.
std::string Value(const KeyFile& file, const std::string& group, const std::string& key) {
    auto g = file.find(group);
    if (g == file.end()) {
        return {};
    }
    auto v = g->second.find(key);
    return v == g->second.end() ? std::string() : v->second;
}

// Splits at semicolons and drops empty items, so the usual closing semicolon adds nothing:
// "a.desktop;b.desktop;" gives two items. The last pass starts at value.size(), where substr is
// still allowed and returns an empty string.
std::vector<std::string> List(const std::string& value) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at <= value.size()) {
        std::size_t end = value.find(';', at);
        if (end == std::string::npos) {
            end = value.size();
        }
        std::string item = Trim(value.substr(at, end - at));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        at = end + 1;
    }
    return items;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file of desktop id `id` below `apps`: "a-b.desktop" is apps/a-b.desktop or apps/a/b.desktop.
std::string EntryFileIn(const std::string& apps, const std::string& id) {
    if (IsFile(apps + "/" + id)) {
        return apps + "/" + id;
    }
    // Each dash may stand for a folder, so they are tried from left to right. For "a-b-c.desktop"
    // the order is a/b-c.desktop, a/b/c.desktop, then a-b/c.desktop. A folder that exists but
    // lacks the entry does not end the search. The recursion ends because each step passes on a
    // shorter id.
    for (std::size_t dash = id.find('-'); dash != std::string::npos;
         dash = id.find('-', dash + 1)) {
        const std::string sub = apps + "/" + id.substr(0, dash);
        if (IsFolder(sub)) {
            std::string found = EntryFileIn(sub, id.substr(dash + 1));
            if (!found.empty()) {
                return found;
            }
        }
    }
    return {};
}

// Every desktop entry below `apps` that lists `mimeType`, by id.
void EntriesClaiming(const std::string& apps, const std::string& prefix,
                     const std::string& mimeType, int depth, std::vector<std::string>* ids) {
    DIR* dir = opendir(apps.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = apps + "/" + name;
        // The size test leaves out a file named just ".desktop". A folder whose name ends in
        // .desktop fails IsFile and is searched below like other folders.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0 && IsFile(path)) {
            if (Contains(List(Value(ReadKeyFile(path), "Desktop Entry", "MimeType")), mimeType)) {
                ids->push_back(prefix + name);
            }
        } else if (depth < 4 && IsFolder(path)) {
            // The folder name joins the prefix with a dash, so vendor/x.desktop gets the id
            // "vendor-x.desktop", which EntryFileIn can turn back into a path. Folders are
            // followed at most four deep; as stat follows links, this also ends a walk through a
            // link to a parent folder.
            EntriesClaiming(path, prefix + name + "-", mimeType, depth + 1, ids);
        }
    }
    closedir(dir);
}

// One level of the lookup: its mimeapps.list files, most important first, and for a data folder
// its applications folder.
struct Level {
    std::vector<std::string> lists;
    // Empty for a configuration folder, which makes Claimed pass over that level.
    std::string apps;
};

// Configuration folders come before data folders, and in both the user's own comes first. Within a
// folder the lists of the current desktops precede the general one: with "gnome", /etc/xdg gives
// /etc/xdg/gnome-mimeapps.list, then /etc/xdg/mimeapps.list. The data folder /usr/share is
// searched in /usr/share/applications.
std::vector<Level> Levels(const XdgDirs& dirs) {
    std::vector<Level> levels;
    auto add = [&](const std::string& dir, bool data) {
        // Without this test an empty folder name would turn into paths at the root of the file
        // system, such as "/mimeapps.list".
        if (dir.empty()) {
            return;
        }
        Level level;
        const std::string base = data ? dir + "/applications" : dir;
        for (const std::string& desktop : dirs.desktops) {
            level.lists.push_back(base + "/" + desktop + "-mimeapps.list");
        }
        level.lists.push_back(base + "/mimeapps.list");
        if (data) {
            level.apps = base;
        }
        levels.push_back(std::move(level));
    };
    add(dirs.configHome, false);
    for (const std::string& d : dirs.configDirs) {
        add(d, false);
    }
    add(dirs.dataHome, true);
    for (const std::string& d : dirs.dataDirs) {
        add(d, true);
    }
    return levels;
}

// Finds installed entries by id: the first data folder that has the id defines it, and a hidden
// entry there hides the id.
class Installed {
  public:
    explicit Installed(const XdgDirs& dirs) {
        if (!dirs.dataHome.empty()) {
            m_apps.push_back(dirs.dataHome + "/applications");
        }
        for (const std::string& d : dirs.dataDirs) {
            m_apps.push_back(d + "/applications");
        }
    }

    // The returned reference points into m_found and stays valid through later calls, because
    // std::map keeps its elements in place and nothing is erased.
    const std::optional<DesktopEntry>& Find(const std::string& id) {
        auto known = m_found.find(id);
        if (known != m_found.end()) {
            return known->second;
        }
        // The empty entry is stored before the search, so an id that is not installed is
        // remembered too and the folders are searched for it once.
        std::optional<DesktopEntry>& entry = m_found[id];
        for (const std::string& apps : m_apps) {
            const std::string path = EntryFileIn(apps, id);
            if (path.empty()) {
                continue;
            }
            const KeyFile file = ReadKeyFile(path);
            // A file without a "Desktop Entry" group counts as no application, like a hidden one;
            // the id then stays empty.
            if (Value(file, "Desktop Entry", "Hidden") != "true" &&
                file.count("Desktop Entry") != 0) {
                // The Japanese name is preferred, and the plain Name is used when there is none.
                std::string name = Value(file, "Desktop Entry", "Name[ja]");
                entry = DesktopEntry{id, path,
                                     name.empty() ? Value(file, "Desktop Entry", "Name") : name,
                                     List(Value(file, "Desktop Entry", "Categories"))};
            }
            // The search stops at the first folder that has the file, even if the entry was
            // refused. This is how a hidden entry in the user's folder switches off one of the
            // same id in /usr/share.
            break;
        }
        return entry;
    }

  private:
    std::vector<std::string> m_apps;
    std::map<std::string, std::optional<DesktopEntry>> m_found;
};

std::string HomeFolder() {
    // A relative HOME is passed over in favour of the user database. Its record lies in storage
    // that later calls may overwrite, so the path is returned as a copy.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid())) {
        return pw->pw_dir;
    }
    return {};
}

// An absolute path from the environment, else the fallback.
std::string DirFromEnv(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

// A colon-separated list from the environment (relative entries left out), else the fallback.
std::vector<std::string> DirsFromEnv(const char* name, std::vector<std::string> fallback) {
    const char* value = std::getenv(name);
    std::vector<std::string> dirs;
    std::string text = value ? value : "";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(':', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string dir = text.substr(at, end - at);
        // Closing slashes go, but "/" itself stays: "/usr/share/" becomes "/usr/share".
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        if (!dir.empty() && dir[0] == '/') {
            dirs.push_back(std::move(dir));
        }
        at = end + 1;
    }
    // The fallback also applies when the variable is set but holds no absolute path.
    return dirs.empty() ? fallback : dirs;
}

}  // namespace

XdgDirs XdgDirs::FromEnvironment() {
    XdgDirs dirs;
    const std::string home = HomeFolder();
    dirs.configHome = DirFromEnv("XDG_CONFIG_HOME", home + "/.config");
    dirs.configDirs = DirsFromEnv("XDG_CONFIG_DIRS", {"/etc/xdg"});
    dirs.dataHome = DirFromEnv("XDG_DATA_HOME", home + "/.local/share");
    dirs.dataDirs = DirsFromEnv("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::string text = desktops ? desktops : "";
    // The desktop names become part of lower-case file names: "ubuntu:GNOME" gives "ubuntu" and
    // "gnome", in that order of importance. The lambda takes an unsigned char because tolower is
    // undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(':', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        // An empty part would make Levels look for a file named "-mimeapps.list".
        if (end > at) {
            dirs.desktops.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return dirs;
}

namespace {

// The application for one MIME type, looked up over the levels, most important first.
class ApplicationLookup {
  public:
    // Reads every list up front, so that Default and Associated can both go through them without
    // opening a file twice. Lists that do not exist are kept as empty ones.
    ApplicationLookup(const std::string& mimeType, const XdgDirs& dirs)
        : m_type(mimeType), m_levels(Levels(dirs)), m_installed(dirs) {
        for (const Level& level : m_levels) {
            for (const std::string& path : level.lists) {
                m_lists.emplace(path, ReadKeyFile(path));
            }
        }
    }

    // The first installed application that a list names as the default.
    std::optional<DesktopEntry> Default() {
        for (const Level& level : m_levels) {
            for (const std::string& path : level.lists) {
                for (const std::string& id : Listed(path, "Default Applications")) {
                    // An id that is not installed, or is hidden, is passed over and the next one
                    // tried. Removed associations are not consulted here, so they do not cancel a
                    // default.
                    if (const auto& entry = m_installed.Find(id)) {
                        return entry;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // With no usable default: the most preferred association. What a level removes, it removes
    // for itself and every level below it.
    std::optional<DesktopEntry> Associated() {
        for (const Level& level : m_levels) {
            for (const std::string& path : level.lists) {
                // All lists of the level give up their removals before any addition is looked at,
                // so a removal in mimeapps.list also cancels an addition in a desktop's own list
                // beside it.
                for (std::string& id : Listed(path, "Removed Associations")) {
                    m_removed.insert(std::move(id));
                }
            }
            // Additions go before claims within a level, but a claim here still wins over an
            // addition at a lower level.
            if (auto entry = Added(level)) {
                return entry;
            }
            if (auto entry = Claimed(level)) {
                return entry;
            }
        }
        return std::nullopt;
    }

  private:
    std::vector<std::string> Listed(const std::string& path, const char* group) {
        return List(Value(m_lists[path], group, m_type));
    }

    std::optional<DesktopEntry> Added(const Level& level) {
        for (const std::string& path : level.lists) {
            for (const std::string& id : Listed(path, "Added Associations")) {
                if (m_removed.count(id) != 0) {
                    continue;
                }
                if (const auto& entry = m_installed.Find(id)) {
                    return entry;
                }
            }
        }
        return std::nullopt;
    }

    // The first application of the level's own folder that claims the type.
    std::optional<DesktopEntry> Claimed(const Level& level) {
        if (level.apps.empty()) {
            return std::nullopt;
        }
        std::vector<std::string> claims;
        const std::string cache = level.apps + "/mimeinfo.cache";
        // When the cache file exists it alone answers, even if it has no line for the type. The
        // entries themselves are read only without it.
        if (IsFile(cache)) {
            claims = List(Value(ReadKeyFile(cache), "MIME Cache", m_type));
        } else {
            EntriesClaiming(level.apps, "", m_type, 0, &claims);
            // readdir returns names in no fixed order, so sorting keeps the choice the same from
            // run to run. The order of a cache line is kept as it stands.
            std::sort(claims.begin(), claims.end());
        }
        for (const std::string& id : claims) {
            // If both the user's folder and /usr/share have a.desktop, Find returns the user's
            // path, which does not begin with /usr/share/applications/, so the claim is skipped at
            // that level. The slash in the comparison keeps a folder whose name merely starts the
            // same from matching.
            const auto& entry = m_installed.Find(id);
            // An entry of this folder that a higher one has replaced speaks there, not here.
            if (m_removed.count(id) == 0 && entry &&
                entry->path.compare(0, level.apps.size() + 1, level.apps + "/") == 0) {
                return entry;
            }
        }
        return std::nullopt;
    }

    // Only a reference, so the string given to the constructor must outlive the lookup.
    const std::string& m_type;
    const std::vector<Level> m_levels;
    std::map<std::string, KeyFile> m_lists;
    Installed m_installed;
    // Grows as Associated goes down the levels, which is what carries a removal to the levels
    // below.
    std::set<std::string> m_removed;
};

}  // namespace

// Every level is searched for a default before any association counts, so a default named in the
// last data folder beats an association in the user's own configuration. The result is empty when
// neither search finds an installed application.
std::optional<DesktopEntry> DefaultApplication(const std::string& mimeType, const XdgDirs& dirs) {
    ApplicationLookup lookup(mimeType, dirs);
    if (auto entry = lookup.Default()) {
        return entry;
    }
    return lookup.Associated();
}

bool IsDiskAnalyzer(const DesktopEntry& entry) {
    static const char* const kKnown[] = {
        kOwnDesktopId,
        "org.gnome.baobab.desktop",
        "baobab.desktop",
        "qdirstat.desktop",
        "k4dirstat.desktop",
        "kdirstat.desktop",
        "org.kde.filelight.desktop",
        "filelight.desktop",
    };
    for (const char* id : kKnown) {
        if (entry.id == id) {
            return true;
        }
    }
    // Other programs are judged by category: "System;Filesystem;" counts, while
    // "System;FileManager;Filesystem;" does not, as file managers may list both.
    return Contains(entry.categories, "Filesystem") && !Contains(entry.categories, "FileManager");
}

}  // namespace tamrisk
