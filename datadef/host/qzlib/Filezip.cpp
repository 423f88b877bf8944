/*
 * Packs files into a flat zip archive through libzip and unpacks such an archive into an existing
 * folder. Both directions go through the whole list of names before they write, so a bad name
 * fails early. Names are GBK inside this code and are converted to or from UTF-8 at the archive's
 * edge. The archive handle belongs to a unique_ptr whose deleter discards changes, so packing must
 * call zip_close itself to get anything written.
 */
#include "datadef/host/qzlib/Filezip.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/StringUtility.h"

#include <zip.h>

#include <cerrno>

#include <new>
#include <set>

namespace QzLib {
namespace Filezip {

namespace {

inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Position of the last "\\" or "/" that is a character of its own (the trail
// byte of a GBK character may be 0x5C), or npos.
size_t LastSeparator(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        // Skipping both bytes keeps a 0x5C trail byte from counting: for the bytes 0x81 0x5C '/'
        // 'a' the scan goes from 0 to 2, the result is 2, and FileNameOf gives "a".
        if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (IsSeparator(path[i])) last = i;
        ++i;
    }
    return last;
}

std::string FileNameOf(const std::string& path) {
    size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    size_t sep = LastSeparator(folder);
    if (sep != std::string::npos && sep + 1 == folder.size()) return folder + name;
    // Keep the folder's own style of separator.
    bool slashes = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    // A folder with no separator, or with both kinds, gets a backslash: "music" and "a.mp3" give
    // "music\a.mp3".
    return folder + (slashes ? "/" : "\\") + name;
}

struct ArchiveCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The entry's name as GBK. Names flagged UTF-8 (and plain ASCII) are
// converted; other names are taken as the local code page, GBK.
bool EntryName(zip_t* z, zip_uint64_t index, std::string& out) {
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    if (!raw) return false;
    const char* strict = zip_get_name(z, index, ZIP_FL_ENC_STRICT);
    std::string rawName(raw);
    // Strict mode reads an unflagged name as CP437 and returns it as UTF-8, which changes every
    // non-ASCII byte: 0xB0 comes back as three bytes. Equal strings therefore mean the name was
    // flagged UTF-8 or is plain ASCII.
    if (strict && rawName == strict) {
        if (!QzPlatform::Utf8ToGbk(rawName, out)) out = rawName;
    } else {
        out = rawName;
    }
    return true;
}

}  // namespace

bool Compress(const std::vector<std::string>& files, const std::string& archive) {
    if (files.empty() || archive.empty()) return false;
    try {
        std::set<std::string> names;
        for (const std::string& file : files) {
            std::string name = FileNameOf(file);
            // The name is empty when a path ends in a separator. "a/x.mp3" and "b/x.mp3" would
            // both become the entry "x.mp3", so the second one fails the call.
            if (name.empty() || !names.insert(name).second) return false;
            if (!QzPlatform::FileExists(file) || QzPlatform::IsDirectory(file)) return false;
        }

        // Written beside the archive, then moved over it (flushed first), so
        // a failure leaves the old archive and never a partial one.
        const std::string temp = archive + ".qztmp";
        QzPlatform::DeleteFile(temp);
        int err = 0;
        Archive z(zip_open(QzPlatform::NativePath(temp).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
        if (!z) return false;
        for (const std::string& file : files) {
            // libzip reads the contents only in zip_close, so the files must stay in place until
            // then, and a read error shows up there.
            zip_source_t* src = zip_source_file(z.get(), QzPlatform::NativePath(file).c_str(), 0, -1);
            if (!src) return false;
            std::string name = FileNameOf(file);
            std::string utf8;
            zip_int64_t added;
            if (QzPlatform::GbkToUtf8(name, utf8))
                added = zip_file_add(z.get(), utf8.c_str(), src, ZIP_FL_ENC_UTF_8);
            else
                added = zip_file_add(z.get(), name.c_str(), src, ZIP_FL_ENC_RAW);
            if (added < 0) {
                // A successful add hands the source to the archive; after a failed one it still
                // belongs to this function.
                zip_source_free(src);
                return false;
            }
        }
        if (zip_close(z.get()) != 0) {
            // The system's reason (a full disk) is the caller's to report.
            const int err = zip_error_code_system(zip_get_error(z.get()));
            // The error code is saved before this call and errno set after it, because deleting
            // the file may change errno.
            QzPlatform::DeleteFile(temp);
            errno = zip_error_system_type(zip_get_error(z.get())) == ZIP_ET_SYS ? err : 0;
            return false;
        }
        // A successful zip_close has already freed the handle, so the deleter must not run on it
        // again.
        z.release();
        if (!QzPlatform::ReplaceFile(temp, archive)) {
            QzPlatform::DeleteFile(temp);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool UnCompress(const std::string& archive, const std::string& folder,
                std::vector<std::string>& files, bool overwrite) {
    files.clear();
    if (archive.empty() || folder.empty() || !QzPlatform::IsDirectory(folder)) return false;
    try {
        int err = 0;
        Archive z(zip_open(QzPlatform::NativePath(archive).c_str(), ZIP_RDONLY, &err));
        if (!z) return false;
        zip_int64_t count = zip_get_num_entries(z.get(), 0);
        if (count < 0) return false;

        // Every name is checked before anything is written.
        struct Entry {
            zip_uint64_t index;
            std::string target;
            zip_uint64_t size;
        };
        std::vector<Entry> entries;
        std::set<std::string> seen;
        for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
            std::string name;
            if (!EntryName(z.get(), i, name)) return false;
            // Folder entries are skipped, not created; a file inside one, such as "dir/a.txt",
            // fails the next check because of its slash.
            if (!name.empty() && name.back() == '/') continue;  // a folder entry
            if (!QzLib::StringUtility::IsValidPath(name)) return false;
            if (!seen.insert(name).second) return false;
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(z.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
            std::string target = JoinPath(folder, name);
            if (!overwrite && QzPlatform::FileExists(target)) return false;
            entries.push_back(Entry{i, target, st.size});
        }

        for (const Entry& e : entries) {
            zip_file_t* f = zip_fopen_index(z.get(), e.index, 0);
            if (!f) return false;
            std::string data(static_cast<size_t>(e.size), '\0');
            zip_uint64_t got = 0;
            bool ok = true;
            // zip_fread may return less than was asked for, and 0 here means the data ended early.
            // An entry of size 0 skips the loop and is written as an empty file.
            while (got < e.size) {
                zip_int64_t n = zip_fread(f, &data[got], e.size - got);
                if (n <= 0) {
                    ok = false;
                    break;
                }
                got += static_cast<zip_uint64_t>(n);
            }
            char extra;
            // Reading at the end also makes libzip compare the checksum, so a damaged entry gives
            // -1 and fails here too.
            if (ok && zip_fread(f, &extra, 1) != 0) ok = false;  // longer than it said
            zip_fclose(f);
            if (!ok) return false;
            if (!QzPlatform::WriteFileAtomic(e.target, data)) return false;
            // Listed only once written: if a later entry fails, the earlier files stay in the
            // folder and this list names them.
            files.push_back(e.target);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace Filezip
}  // namespace QzLib
