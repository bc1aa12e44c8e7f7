#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamrisk {

// Which entries a scan leaves out, from shell patterns (fnmatch), made ready for matching once,
// where the patterns are read. A pattern without '/' is matched against the name of each folder
// and file below the scanned folder. A pattern with '/' is matched against the entry's path below
// the scanned folder, '*' staying within one name: with a leading '/' from the scanned folder down
// ("/build/cache"), without one at any depth ("build/cache", "*/.cache/thumbnails"). A trailing
// '/' is ignored.
class ExcludeRules {
  public:
    ExcludeRules() = default;
    explicit ExcludeRules(std::vector<std::string> patterns);

    bool Empty() const { return m_names.empty() && m_paths.empty(); }
    // Whether some pattern needs the entry's path, not only its name.
    bool NeedsPath() const { return !m_paths.empty(); }
    // The patterns as they were given.
    const std::vector<std::string>& Patterns() const { return m_patterns; }

    // `name` is NUL-terminated. `folderPath` is the path below the scanned folder of the folder
    // that holds the entry, "" for the scanned folder itself, else starting with '/' ("/a/b"); a
    // rescan of a folder within an earlier result gives the path below that result's scanned
    // folder, so that it matches as the result's scan did. Only read when NeedsPath().
    bool Excludes(const char* name, std::string_view folderPath) const;

  private:
    std::vector<std::string> m_patterns;
    std::vector<std::string> m_names;
    std::vector<std::string> m_paths;  // each with a leading '/' when anchored
};

// The patterns of a pattern file: one a line; blank lines and lines that begin with '#' are left
// out, as is a line's trailing CR.
std::vector<std::string> ParsePatternLines(std::string_view text);

}  // namespace tamrisk
