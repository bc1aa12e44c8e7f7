#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrisk {

class FileSystem;

// The two path forms: Windows (backslash separators, a drive written as letter and colon, text in
// code page 932 whose trail bytes may look like a backslash) and POSIX ('/', which never occurs
// inside a UTF-8 character; a drive is a mount point; "/" is its own parent).
enum class PathStyle { kWindows, kPosix };

// "1234567" -> "1,234,567". Every byte counts alike; the callers pass digits only.
std::string InsertThousandsCommas(std::string_view digits);

// Windows: the text up to and including the first colon, or empty. POSIX: the longest of `drives`
// that contains the path, or "/" for an absolute path when no drives are given, else empty.
std::string GetDriveSpec(std::string_view path, PathStyle style = PathStyle::kPosix,
                         const std::vector<std::string>* drives = nullptr);
// The last component ("C:\A\B" -> "B"; "C:" and "C:\" -> "C:"; "/" -> "/").
std::string GetFolderName(std::string_view path, PathStyle style = PathStyle::kPosix);
// The path without its last component ("C:\A" -> "C:", "/a" -> "/"; "C:", "/" and a bare name
// stay).
std::string GetParentFolder(std::string_view path, PathStyle style = PathStyle::kPosix);
// The path cut at its last separator ("C:\A\" -> "C:\A", "/a" -> "/").
std::string CutLastComponent(std::string_view path, PathStyle style = PathStyle::kPosix);

// The path of `path` below `root`, which it starts with (a scanned folder and one of its folders):
// "" for the root itself, else "/a/b", whether or not the root ends with '/'.
std::string PathBelow(std::string_view root, std::string_view path);
// Appends a '/' and `name` to a folder's path; "/" takes no second '/'.
void AppendPathName(std::string& path, std::string_view name);

// The answer of a Windows directory search for one exact path.
struct FoundEntry {
    std::string name;  // as the file system stores it (long name, stored case)
    bool isFolder = false;
};
using FindEntryFunc = std::function<std::optional<FoundEntry>(std::string_view path)>;

// Windows form: rebuilds the path from the right with each component's stored name; empty when a
// component does not exist. With `bFoldersOnly` a component that is a file is left out.
std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly, const FindEntryFunc& find);
// POSIX form: makes a relative path absolute against the current directory, resolves "." and
// "..", checks that every component exists (empty text otherwise) and, with `bFoldersOnly`, drops
// a final component that is not a folder.
std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly, FileSystem& fs);
std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly);

// Windows form: the search finds the path and it is a folder.
bool IsExistingFolder(std::string_view path, const FindEntryFunc& find);
// POSIX form: the path names an existing folder (a symbolic link to one counts).
bool IsExistingFolder(std::string_view path, FileSystem& fs);
bool IsExistingFolder(std::string_view path);

}  // namespace tamrisk
