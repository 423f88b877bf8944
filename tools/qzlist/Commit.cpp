/*
 * Guards a change against being left half done: files about to be replaced are linked or copied
 * aside, then put back or dropped, and what dead processes left behind is recognised by the
 * process id in its name. FileUndo expects Keep before the write, then Commit or Rollback; both
 * empty its records, so the destructor's Commit finds nothing more to do after either. The working
 * folder's path is shared through g_ownWork for the life of the process. Paths are held in GBK and
 * pass through NativePath where sys or std::filesystem takes them.
 */
#include "Commit.h"

#include "System.h"
#include "Text.h"

#include "datadef/QzDataDef.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qzlist {
namespace {

// Name parts of what writers leave beside a file: the library's temporary
// files (".NAME.qztmp.PID.N"), the tool's kept copies (".NAME.qzundo.PID").
const char kLibraryTemp[] = ".qztmp.";
const char kKeptCopy[] = ".qzundo.";
const char kListSaveTemp[] = ".pl.temp";
const char kWorkPrefix[] = "qzlist.";

// In process 42, "/m/a.pl" gives "/m/.a.pl.qzundo.42". The copy stands in the same folder, so a
// hard link to it and the rename back stay within one file system.
std::string KeptCopyName(const std::string& path) {
    std::string folder, name;
    if (!QzLib::Dir::GetFilePath(path, folder)) folder.clear();
    QzLib::Dir::GetShortFileName(path, name);
    return folder + "." + name + kKeptCopy + std::to_string(sys::ProcessId());
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The process id after `marker` in a hidden name, or 0.
long PidAfter(const std::string& name, const char* marker) {
    if (name.empty() || name[0] != '.') return 0;
    // The last marker counts, because NAME may itself contain one. strtol stops at the first
    // character that is no digit, so ".a.pl.qztmp.123.4" gives 123.
    const size_t at = name.rfind(marker);
    if (at == std::string::npos) return 0;
    const char* digits = name.c_str() + at + std::strlen(marker);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    return end != digits && pid > 0 ? pid : 0;
}

bool ProcessGone(long pid) {
    // PidAfter gives 0 for a name without the marker; that must count as not gone, or ordinary
    // files would be taken for stale ones.
    if (pid <= 0 || pid == sys::ProcessId()) return false;
    return sys::ProcessGone(pid);
}

// Ends with "/". Empty until OwnWorkFolder has made the folder, and again after
// RemoveOwnWorkFolder.
std::string g_ownWork;  // GBK

}  // namespace

std::string Reason(int err) {
    // strerror(0) would describe success, which makes no sense in a failure message.
    if (err == 0) return "no reason given by the system";
    return std::strerror(err);
}


FileUndo::~FileUndo() { Commit(); }

void FileUndo::Keep(const std::string& path) {
    // The first copy holds the oldest content. Keeping the same path again after it was written
    // would put the new content in its place.
    for (const Kept& k : kept_)
        if (k.path == path) return;
    if (!QzPlatform::FileExists(path)) {
        kept_.push_back({path, std::string()});
        return;
    }
    const std::string copy = KeptCopyName(path);
    // A leftover under this very name, from an earlier process with the same id, would make the
    // hard link fail.
    QzPlatform::DeleteFile(copy);
    const std::string native = QzPlatform::NativePath(path);
    const std::string nativeCopy = QzPlatform::NativePath(copy);
    // A hard link costs neither time nor space; a file system without them
    // gets a copy.
    if (!sys::HardLink(native, nativeCopy)) {
        // Clears the error number of the failed link, so that the message cannot give it as the
        // reason why the copy failed.
        errno = 0;
        if (!QzPlatform::CopyFile(path, copy, true))
            throw Error("cannot keep a copy of " + ToUtf8(path) + " while it is replaced: " + Reason(errno) +
                        "; nothing was changed");
    }
    kept_.push_back({path, copy});
}

void FileUndo::Moved(const std::string& from, const std::string& to) { moved_.push_back({from, to}); }

std::string FileUndo::Rollback() {
    std::string failed;
    auto note = [&](const std::string& what) { failed += (failed.empty() ? "" : "; ") + what; };
    // Contents go back before renames are undone. A failure is noted and the loop goes on, so that
    // one stubborn file does not keep the others from being restored.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->copy.empty()) {
            if (QzPlatform::FileExists(it->path) && !QzPlatform::DeleteFile(it->path))
                note("could not remove the new " + ToUtf8(it->path) + ": " + Reason(errno));
        } else if (!QzPlatform::ReplaceFile(it->copy, it->path)) {
            note("could not put back " + ToUtf8(it->path) + " (its old content is in " + ToUtf8(it->copy) +
                 "): " + Reason(errno));
            it->copy.clear();  // kept for the user
        } else {
            // A file never replaced is still the kept link itself, which
            // rename(2) then leaves in place.
            if (QzPlatform::FileExists(it->copy)) QzPlatform::DeleteFile(it->copy);
            it->copy.clear();
        }
    }
    // Reverse order matters for chained renames: a to b, then b to c, is undone as c to b, then b
    // to a.
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it)
        if (!QzPlatform::MoveFile(it->second, it->first))
            note("could not rename " + ToUtf8(it->second) + " back to " + ToUtf8(it->first) + ": " + Reason(errno));
    // With the records gone, the destructor's Commit cannot delete a copy that the returned text
    // tells the user about.
    kept_.clear();
    moved_.clear();
    return failed;
}

void FileUndo::Commit() {
    for (const Kept& k : kept_)
        if (!k.copy.empty()) QzPlatform::DeleteFile(k.copy);
    kept_.clear();
    moved_.clear();
}

std::vector<std::string> CleanStaleFiles(const std::string& folder) {
    std::vector<std::string> removed;
    std::vector<QzPlatform::DirEntry> entries;
    if (!QzPlatform::ListFolder(folder, entries)) return removed;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    for (const QzPlatform::DirEntry& e : entries) {
        if (e.isDirectory) continue;
        // A list save's ".temp" file lives only while its writer holds the
        // folder's lock, which we now hold.
        const bool stale = ProcessGone(PidAfter(e.name, kLibraryTemp)) ||
                           ProcessGone(PidAfter(e.name, kKeptCopy)) || EndsWith(e.name, kListSaveTemp);
        // A file is listed only if its deletion succeeded; one that could not be deleted is passed
        // over without an error.
        if (stale && QzPlatform::DeleteFile(dir + e.name)) removed.push_back(dir + e.name);
    }
    return removed;
}

std::string OwnWorkFolder() {
    // Callers may point Path_Work at the returned folder. Answering from g_ownWork keeps a second
    // call from nesting a new folder inside the first.
    if (!g_ownWork.empty()) return g_ownWork;
    std::string root;
    QzLib::Dir::GetQzPath(QzLib::Dir::Path_Work, root);
    if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';
    const std::string base = root + "temp/";
    std::error_code ec;
    std::filesystem::create_directories(QzPlatform::NativePath(base), ec);
    // Folders of ours whose process is gone (an interrupted backup or
    // renewal) go first; the library's own, and other programs', stay.
    for (auto it = std::filesystem::directory_iterator(QzPlatform::NativePath(base), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, sizeof kWorkPrefix - 1, kWorkPrefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + sizeof kWorkPrefix - 1, &end, 10);
        std::error_code rm;
        // The rest of the name must be digits to its end: "qzlist.123" can qualify, "qzlist.12x"
        // stays. A bare "qzlist." yields 0, which ProcessGone rejects.
        if (end && *end == '\0' && ProcessGone(pid)) std::filesystem::remove_all(it->path(), rm);
    }
    const std::string own = base + kWorkPrefix + std::to_string(sys::ProcessId()) + "/";
    std::filesystem::create_directories(QzPlatform::NativePath(own), ec);
    // g_ownWork stays empty here, so a later call tries again.
    if (ec) return std::string();
    g_ownWork = own;
    return g_ownWork;
}

void RemoveOwnWorkFolder() {
    if (g_ownWork.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(QzPlatform::NativePath(g_ownWork)), ec);
    g_ownWork.clear();
}

}  // namespace qzlist
