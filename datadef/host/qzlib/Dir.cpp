/*
 * Splits and joins GBK path strings and runs file operations on them: most operations refuse empty
 * arguments, hand the work to QzPlatform and turn its answer into 1 or 0. Separators are found by
 * walking whole characters from the start of the string, in LastSeparator or by the same stepping
 * in MakeDir. Folders set by path type sit in one map under g_pathLock; GetQzPath looks there
 * first, and otherwise derives a default below DataHome and creates it.
 */
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/DirImpl.h"

#include "datadef/host/platform/FolderLock.h"
#include "datadef/host/platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace QzLib {
namespace Dir {

namespace {

// Trail bytes can fall in this range too, so the answer holds only at a character boundary, which
// is why callers step from the start of a string and never back from its end.
inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Position of the last separator, stepping over double-byte characters so
// that a trail byte 0x5C is not taken for a backslash; npos when none.
size_t LastSeparator(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A lead byte that ends the string has no partner and is stepped over as a single byte.
        if (IsLead(c) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') last = i;
        ++i;
    }
    return last;
}

// The empty test must come first: size() - 1 wraps to npos for an empty path and would equal the
// "none" of LastSeparator.
bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && LastSeparator(path) == path.size() - 1;
}

// The separator the path already uses, so joined paths stay in one style.
char SeparatorOf(const std::string& path) {
    size_t last = LastSeparator(path);
    return last == std::string::npos ? '/' : path[last];
}

// An empty folder stays empty, since a lone separator would turn it into the root.
std::string WithSeparator(const std::string& folder) {
    if (folder.empty() || EndsWithSeparator(folder)) return folder;
    return folder + SeparatorOf(folder);
}

std::string ShortName(const std::string& path) {
    size_t last = LastSeparator(path);
    return last == std::string::npos ? path : path.substr(last + 1);
}

// Guards the map that SetPaths returns; hold it for as long as an iterator or reference into the
// map is in use.
std::mutex g_pathLock;
std::map<int, std::string>& SetPaths() {
    static std::map<int, std::string> paths;
    return paths;
}

bool ExtensionMatches(const std::string& name, const std::vector<std::string>& filters) {
    if (filters.empty()) return true;
    size_t dot = name.rfind('.');
    // A dot at position 0 starts a name, not an extension, so ".pl" fails the filter "pl".
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = QzPlatform::AsciiLower(name.substr(dot + 1));
    for (std::string filter : filters) {
        // "*.pl", ".pl" and "pl" all come down to "pl". "*.*" comes down to "*", which takes any
        // extension, though a name without a dot has already been turned away above.
        if (filter.compare(0, 2, "*.") == 0) filter.erase(0, 2);
        else if (filter.compare(0, 1, ".") == 0) filter.erase(0, 1);
        if (filter == "*" || QzPlatform::AsciiLower(filter) == ext) return true;
    }
    return false;
}

// `name` against a wildcard: "*" stands for any run of characters, "?" for
// one character (a double-byte one whole); every other byte for itself.
bool WildcardMatches(const char* pattern, const char* name) {
    const char* starAt = nullptr;  // just after the last "*" seen
    const char* resumeAt = nullptr;
    auto step = [](const char* p) {
        return IsLead(static_cast<unsigned char>(*p)) && p[1] != '\0' ? p + 2 : p + 1;
    };
    // Only the last "*" is ever retried. With "*.pl" against "a.b.pl", the first "." matches but
    // "p" fails on "b"; the star then takes "a.", next "a.b", and the remaining ".pl" matches to
    // the end.
    while (*name) {
        if (*pattern == '*') {
            starAt = ++pattern;
            resumeAt = name;
        } else if (*pattern == '?') {
            ++pattern;
            name = step(name);
        } else if (*pattern != '\0' && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starAt) {
            // Let the last "*" take one more character, and try again.
            pattern = starAt;
            // The retry moves on by a whole character, so matching never restarts on a trail byte.
            name = resumeAt = step(resumeAt);
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Stars left over match an empty run, so "a*" accepts "a"; any other rest means the name ended
    // too early.
    return *pattern == '\0';
}

}  // namespace

std::string DataHome() {
#if defined(_WIN32)
    auto fromEnv = [](const wchar_t* name) -> std::string {
        const wchar_t* value = _wgetenv(name);
        if (!value || !*value) return std::string();
        // wchar_t has 16 bits on Windows, so the value can be read as UTF-16 units.
        std::u16string wide(reinterpret_cast<const char16_t*>(value));
        std::string gbk;
        return QzPlatform::Utf16ToGbk(wide, gbk) ? gbk : std::string();
    };
    std::string home = fromEnv(L"QZDATA_HOME");
    if (!home.empty()) return WithSeparator(home);
    // The per-user, per-machine folder of Windows programs.
    std::string local = fromEnv(L"LOCALAPPDATA");
    if (local.empty()) local = fromEnv(L"TEMP");
    return WithSeparator(local) + "qzdata\\";
#else
    auto fromEnv = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        if (!value || !*value) return std::string();
        std::string gbk;
        // The environment is UTF-8; our paths are GBK.
        if (!QzPlatform::Utf8ToGbk(value, gbk)) gbk = value;
        return gbk;
    };
    std::string home = fromEnv("QZDATA_HOME");
    // QZDATA_HOME names the data folder itself, so no "qzdata" level is added; XDG_DATA_HOME is
    // shared between programs and gets one, "/x" giving "/x/qzdata/".
    if (!home.empty()) return WithSeparator(home);
    std::string xdg = fromEnv("XDG_DATA_HOME");
    if (!xdg.empty()) return WithSeparator(xdg) + "qzdata/";
    std::string user = fromEnv("HOME");
    if (user.empty()) user = "/tmp";
    return WithSeparator(user) + ".local/share/qzdata/";
#endif
}

int GetQzPath(int pathType, std::string& out) {
    out.clear();
    {
        // The lock covers only the lookup, so the disk work for a default folder runs without it.
        // A folder that was set is returned as stored and is not created here.
        std::lock_guard<std::mutex> lock(g_pathLock);
        auto it = SetPaths().find(pathType);
        if (it != SetPaths().end()) {
            out = it->second;
            return 1;
        }
    }
    std::string folder;
    const std::string home = DataHome();
    if (pathType == Path_PlayList) folder = home + "playlist" + SeparatorOf(home);
    else if (pathType == Path_Work) folder = home + "work" + SeparatorOf(home);
    else return 0;
    // No installer makes these folders here; the first caller does.
    MakeDir(folder);
    out = folder;
    return 1;
}

// The separator is added before storing, so GetQzPath can hand the text out unchanged.
void SetQzPath(int pathType, const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_pathLock);
    if (folder.empty()) SetPaths().erase(pathType);
    else SetPaths()[pathType] = WithSeparator(folder);
}

int IsExistFile(const std::string& path) {
    return !path.empty() && QzPlatform::FileExists(path) ? 1 : 0;
}

int GetFilePath(const std::string& path, std::string& out) {
    out.clear();
    size_t last = LastSeparator(path);
    if (last == std::string::npos) return 0;
    out = path.substr(0, last + 1);
    return 1;
}

int GetShortFileName(const std::string& path, std::string& out) {
    out = ShortName(path);
    return out.empty() ? 0 : 1;
}

int GetFileNameWithoutExtension(const std::string& path, std::string& out) {
    out = ShortName(path);
    size_t dot = out.rfind('.');
    // Only the last extension goes: "a.b.pl" gives "a.b", while ".pl" stays whole.
    if (dot != std::string::npos && dot > 0) out.erase(dot);
    return out.empty() ? 0 : 1;
}

int RenameFile(const std::string& path, const std::string& newName) {
    // A separator in the new name would move the file to another folder, so it is refused.
    if (path.empty() || newName.empty() || LastSeparator(newName) != std::string::npos) return 0;
    std::string folder;
    // For a bare file name this leaves `folder` empty, and the new name is then relative like the
    // old one.
    GetFilePath(path, folder);
    return QzPlatform::MoveFile(path, folder + newName) ? 1 : 0;
}

int RemoveFile(const std::string& path) {
    return !path.empty() && QzPlatform::DeleteFile(path) ? 1 : 0;
}

int MoveFileA(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && QzPlatform::MoveFile(from, to) ? 1 : 0;
}

int CopyFileA(const std::string& from, const std::string& to, int failIfExists) {
    return !from.empty() && !to.empty() && QzPlatform::CopyFile(from, to, failIfExists != 0) ? 1 : 0;
}

int MakeDir(const std::string& path) {
    if (path.empty()) return 0;
    if (QzPlatform::IsDirectory(path)) return 1;
    // Make each missing level, from the top down.
    std::string level;
    for (size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        size_t len = (IsLead(c) && i + 1 < path.size()) ? 2 : 1;
        // A level is made when the separator after it is reached. For "C:\a\b" the drive "C:" is
        // skipped, "C:\a" is made here and "C:\a\b" after the loop. A leading separator or a
        // doubled one ends no new level.
        if (len == 1 && (c == '\\' || c == '/') && !level.empty() && !EndsWithSeparator(level) &&
            level.back() != ':') {
            if (!QzPlatform::IsDirectory(level) && !QzPlatform::MakeDir(level)) return 0;
        }
        level.append(path, i, len);
        i += len;
    }
    // A path that ends with a separator had its last level made inside the loop.
    if (!EndsWithSeparator(level) && !QzPlatform::MakeDir(level)) return 0;
    return QzPlatform::IsDirectory(path) ? 1 : 0;
}

int DeleteDir(const std::string& path) {
    return !path.empty() && QzPlatform::RemoveDir(path) ? 1 : 0;
}

int ClearDir(const std::string& path, const std::string& pattern) {
    std::vector<QzPlatform::DirEntry> entries;
    if (path.empty() || !QzPlatform::ListFolder(path, entries)) return 0;
    std::string folder = WithSeparator(path);
    int ok = 1;
    for (const auto& entry : entries) {
        if (entry.isDirectory) continue;
        // The folder's writer lock belongs to its holder, not to the folder's
        // contents: emptying the folder (a renewal) must not let a second
        // writer in.
        if (entry.name == QzPlatform::FolderLock::FileName()) continue;
        // Bytes are compared as they are, so "*.pl" leaves "A.PL" in place, unlike the extension
        // filters of FindDirAndFile.
        if (!pattern.empty() && !WildcardMatches(pattern.c_str(), entry.name.c_str())) continue;
        std::string file = folder + entry.name;
        // Emptying the folder is the point: a read-only file goes too.
        if (QzPlatform::IsReadOnly(file)) QzPlatform::SetReadOnly(file, false);
        // One failure does not end the sweep: the remaining files are still tried, and the result
        // tells of it.
        if (!QzPlatform::DeleteFile(file)) ok = 0;
    }
    return ok;
}

int FindDirAndFile(std::vector<std::string>& dirs, std::vector<std::string>& files,
                   const std::string& folder, const std::vector<std::string>& filters,
                   int fullPath) {
    dirs.clear();
    files.clear();
    std::vector<QzPlatform::DirEntry> entries;
    if (folder.empty() || !QzPlatform::ListFolder(folder, entries)) return 0;
    std::string prefix = fullPath ? WithSeparator(folder) : std::string();
    // Nothing is sorted here; both lists keep the order in which ListFolder gives the entries. The
    // filters apply to files only.
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (entry.isDirectory) dirs.push_back(prefix + entry.name);
        else if (ExtensionMatches(entry.name, filters)) files.push_back(prefix + entry.name);
    }
    return 1;
}

int GetFileSize(const std::string& path, double& size) {
    size = 0;
    uint64_t bytes = 0;
    if (path.empty() || !QzPlatform::GetFileSize(path, bytes)) return 0;
    // A double holds whole byte counts exactly up to 2^53.
    size = static_cast<double>(bytes);
    return 1;
}

}  // namespace Dir
}  // namespace QzLib
