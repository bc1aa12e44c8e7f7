#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamrisk {

// Which entries a scan leaves out, from shell patterns (fnmatch). A pattern without '/' is
// matched against the name of each folder and file below the scanned folder. A pattern with '/'
// is matched against the entry's path below the scanned folder, '*' staying within one name: with
// a leading '/' from the scanned folder down ("/build/cache"), without one at any depth
// ("build/cache", "*/.cache/thumbnails"). A trailing '/' is ignored.
//
// A rescan of a folder within an earlier result matches as the scan of that result did: `base`
// is the folder's path below the result's scanned folder ("/a/b"), put before every path.
class ExcludeRules {
  public:
    ExcludeRules() = default;
    explicit ExcludeRules(const std::vector<std::string>& patterns, std::string base = {});

    bool Empty() const { return m_names.empty() && m_paths.empty(); }
    // Whether some pattern needs the entry's path, not only its name.
    bool NeedsPath() const { return !m_paths.empty(); }

    // `name` is NUL-terminated. `folderPath` is the path below the scanned folder of the folder
    // that holds the entry, "" for the scanned folder itself, else starting with '/' ("/a/b");
    // only read when NeedsPath().
    bool Excludes(const char* name, std::string_view folderPath) const;

  private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_paths;  // each with a leading '/' when anchored
    std::string m_base;
};

// The patterns of a pattern file: one a line; blank lines and lines that begin with '#' are left
// out, as is a line's trailing CR.
std::vector<std::string> ParsePatternLines(std::string_view text);

}  // namespace tamrisk
