/*
 * Takes paths apart and puts them together as text, in Windows style (code page 932) or POSIX
 * style, and checks them against a file system where asked. ScanPath finds the separators and
 * colons that are characters of their own, and the functions that split off names, parents and
 * drives build on its result. The two main forms of GetLongFolderPath differ in direction: the one
 * with a find callback works from the last component back to the drive, the one with a FileSystem
 * from the front.
 */
#include "scan/TextHelpers.h"

#include <unistd.h>

#include <cerrno>

#include "platform/FileSystem.h"

namespace tamrisk {

namespace {

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Positions of the characters that start each character, walked as code page 932 (Windows) or
// byte by byte (POSIX: a UTF-8 continuation byte never equals '/').
struct Scan {
    // npos means that none was found; lastCharStart stays npos only for empty text.
    std::size_t lastSeparator = std::string_view::npos;
    std::size_t lastColon = std::string_view::npos;
    std::size_t firstColon = std::string_view::npos;
    std::size_t lastCharStart = std::string_view::npos;
};

Scan ScanPath(std::string_view s, PathStyle style) {
    Scan r;
    char separator = style == PathStyle::kWindows ? '\\' : '/';
    for (std::size_t i = 0; i < s.size();) {
        r.lastCharStart = i;
        auto c = static_cast<unsigned char>(s[i]);
        // The second byte of a double-byte character can be 0x5C, the code of the backslash. In
        // the bytes 83 5C it belongs to the character and must not split the path, so both are
        // skipped. A lead byte at the very end counts as a single character.
        if (style == PathStyle::kWindows && IsLeadByte(c) && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        if (s[i] == separator) {
            r.lastSeparator = i;
        } else if (style == PathStyle::kWindows && s[i] == ':') {
            r.lastColon = i;
            if (r.firstColon == std::string_view::npos) {
                r.firstColon = i;
            }
        }
        ++i;
    }
    return r;
}

char Separator(PathStyle style) {
    return style == PathStyle::kWindows ? '\\' : '/';
}

bool EndsWithSeparator(std::string_view s, PathStyle style) {
    Scan r = ScanPath(s, style);
    // The last byte counts only if a character starts there, not if it is a trail byte. The npos
    // test must come first: for empty text size() - 1 wraps round to npos, and back() would be
    // read from nothing.
    return r.lastCharStart != std::string_view::npos && r.lastCharStart == s.size() - 1 &&
           s.back() == Separator(style);
}

bool EndsWithColon(std::string_view s) {
    Scan r = ScanPath(s, PathStyle::kWindows);
    return r.lastCharStart != std::string_view::npos && r.lastCharStart == s.size() - 1 &&
           s.back() == ':';
}

// Drops one trailing separator; the POSIX root "/" keeps its only one.
std::string_view DropTrailingSeparator(std::string_view s, PathStyle style) {
    if (style == PathStyle::kPosix && s == "/") {
        return s;
    }
    if (EndsWithSeparator(s, style)) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

// Fills the result from the back, so groups are counted from the last digit. For "1234567" the
// size is 7 + 6 / 3 = 9 and the result "1,234,567"; with three digits 2 / 3 adds no comma. Every
// character counts as a digit, so a sign must not be passed in.
std::string InsertThousandsCommas(std::string_view digits) {
    std::size_t n = digits.size();
    std::string out;
    if (n == 0) {
        return out;
    }
    out.resize(n + (n - 1) / 3);
    std::size_t o = out.size();
    for (std::size_t copied = 0; copied < n; ++copied) {
        if (copied != 0 && copied % 3 == 0) {
            out[--o] = ',';
        }
        out[--o] = digits[n - 1 - copied];
    }
    return out;
}

// In Windows style, gives the text up to and including the first colon, or nothing without one. In
// POSIX style, gives the longest listed drive that contains the path, or nothing if none does;
// without a list, an absolute path belongs to "/".
std::string GetDriveSpec(std::string_view path, PathStyle style,
                         const std::vector<std::string>* drives) {
    if (style == PathStyle::kWindows) {
        Scan r = ScanPath(path, style);
        return r.firstColon == std::string_view::npos
                   ? std::string()
                   : std::string(path.substr(0, r.firstColon + 1));
    }
    if (!drives) {
        return path.starts_with('/') ? "/" : "";
    }
    std::string best;
    for (const std::string& d : *drives) {
        // The match must end at a component border, so "/mnt/a" does not contain "/mnt/ab".
        // Reading path[d.size()] is in range, because the path starts with d and is not equal to
        // it.
        bool inside =
            path == d || (path.starts_with(d) && (d.ends_with('/') || path[d.size()] == '/'));
        if (inside && d.size() > best.size()) {
            best = d;
        }
    }
    return best;
}

std::string GetFolderName(std::string_view path, PathStyle style) {
    std::string_view s = DropTrailingSeparator(path, style);
    if (style == PathStyle::kPosix && s == "/") {
        return "/";
    }
    Scan r = ScanPath(s, style);
    // A separator counts only after the last colon. "C:\a\b\" gives "b", while "C:\" is cut to
    // "C:" and returned whole, as is "C:abc".
    bool separatorAfterColon =
        r.lastSeparator != std::string_view::npos &&
        (r.lastColon == std::string_view::npos || r.lastSeparator > r.lastColon);
    if (separatorAfterColon) {
        return std::string(s.substr(r.lastSeparator + 1));
    }
    return std::string(s);
}

std::string GetParentFolder(std::string_view path, PathStyle style) {
    std::string s(DropTrailingSeparator(path, style));
    std::string n = GetFolderName(path, style);
    // When the name is the whole text, as for "/", "C:" or a bare name, there is nothing above it
    // and the text is returned unchanged. Otherwise "/a/b/" becomes "/a/b", then "/a/", then "/a";
    // for "/a" the remaining "/" is kept.
    if (n != s) {
        s.resize(s.size() - n.size());
        std::string_view rest = DropTrailingSeparator(s, style);
        s.resize(rest.size());
    }
    return s;
}

// Unlike GetParentFolder, does not drop a trailing separator first: "/a/b/" gives "/a/b". Text
// without a separator comes back whole.
std::string CutLastComponent(std::string_view path, PathStyle style) {
    Scan r = ScanPath(path, style);
    if (r.lastSeparator == std::string_view::npos) {
        return std::string(path);
    }
    if (style == PathStyle::kPosix && r.lastSeparator == 0) {
        return "/";
    }
    return std::string(path.substr(0, r.lastSeparator));
}

// The caller must make sure that path starts with root, as only the lengths are compared. "/mnt"
// and "/mnt/a" give "/a"; "/" and "/a" also give "/a"; equal paths give empty text.
std::string PathBelow(std::string_view root, std::string_view path) {
    if (path.size() <= root.size()) {
        return {};
    }
    std::string below;
    below.reserve(path.size() - root.size() + 1);
    if (path[root.size()] != '/') {
        below += '/';  // below "/", whose own '/' is the root's
    }
    below += path.substr(root.size());
    return below;
}

void AppendPathName(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
}

std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly, const FindEntryFunc& find) {
    constexpr PathStyle kStyle = PathStyle::kWindows;
    if (path.empty()) {
        return {};
    }
    std::string_view s = DropTrailingSeparator(path, kStyle);
    std::string result;
    // Each round looks up the whole remaining path, puts the name found in front of the result and
    // cuts one component off. It ends at a colon or when no separator is left, and that first part
    // is kept as given. One failed lookup empties the whole answer.
    for (;;) {
        if (EndsWithColon(s)) {
            return std::string(s) + result;
        }
        Scan r = ScanPath(s, kStyle);
        if (r.lastSeparator == std::string_view::npos) {
            return std::string(s) + result;
        }
        std::optional<FoundEntry> found = find(s);
        if (!found) {
            return {};
        }
        // With bFoldersOnly an entry that is not a folder is skipped while its parents are still
        // added, so a file's path yields its folder.
        if (!bFoldersOnly || found->isFolder) {
            result = "\\" + found->name + result;
        }
        s = s.substr(0, r.lastSeparator);
    }
}

namespace {

// The current directory, or empty text.
std::string CurrentDirectory() {
    std::string cwd(256, '\0');
    while (!getcwd(cwd.data(), cwd.size())) {
        // ERANGE means the buffer was too small, so it is doubled and tried again; other errors
        // give up.
        if (errno != ERANGE) {
            return {};
        }
        cwd.resize(cwd.size() * 2);
    }
    // Cuts the buffer at the NUL that getcwd wrote, so the length is that of the path.
    cwd.resize(cwd.find('\0'));
    return cwd;
}

// The names between the slashes, empty ones left out.
std::vector<std::string_view> PathParts(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t pos = 0; pos < path.size();) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > pos) {
            parts.push_back(path.substr(pos, end - pos));
        }
        // Steps over the slash. After the last part this passes the end and stops the loop. The
        // parts are views into the caller's text, which must outlive them.
        pos = end + 1;
    }
    return parts;
}

}  // namespace

std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly, FileSystem& fs) {
    if (path.empty()) {
        return {};
    }
    // The result grows from the front, and each name is checked before it is accepted. A relative
    // path starts from the current directory; if that cannot be had, the answer is empty.
    std::string result = "/";
    if (!path.starts_with('/')) {
        result = CurrentDirectory();
        if (result.empty()) {
            return {};
        }
    }
    const std::vector<std::string_view> parts = PathParts(path);
    EntryStat st;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..") {
            // ".." is resolved on the text built so far, without asking the file system. At "/" it
            // stays there, since GetParentFolder returns "/" for it.
            result = parts[i] == "." ? result : GetParentFolder(result, PathStyle::kPosix);
            continue;
        }
        std::string next = result;
        AppendPathName(next, parts[i]);
        if (fs.StatPath(next, true, &st) != 0) {
            return {};
        }
        // Only the last component may be a file: left out with bFoldersOnly.
        if (!st.isDirectory && i + 1 != parts.size()) {
            return {};
        }
        if (!st.isDirectory && bFoldersOnly) {
            // The file is the last component, so the result built so far is the folder that holds
            // it.
            return result;
        }
        result = std::move(next);
    }
    return result;
}

std::string GetLongFolderPath(std::string_view path, bool bFoldersOnly) {
    return GetLongFolderPath(path, bFoldersOnly, RealFileSystem());
}

bool IsExistingFolder(std::string_view path, const FindEntryFunc& find) {
    std::optional<FoundEntry> found = find(path);
    return found && found->isFolder;
}

bool IsExistingFolder(std::string_view path, FileSystem& fs) {
    EntryStat st;
    // st is read only after StatPath has returned 0; a failure counts as no folder.
    return fs.StatPath(std::string(path), true, &st) == 0 && st.isDirectory;
}

bool IsExistingFolder(std::string_view path) {
    return IsExistingFolder(path, RealFileSystem());
}

}  // namespace tamrisk
