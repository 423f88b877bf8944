/*
 * Builds whole file operations from the single system calls of the current Env. Callers' paths go
 * through NativePath first, and the helpers in the unnamed namespace expect that native form. New
 * contents take one route, WriteThroughTemp: a temporary file beside the target is filled, flushed
 * if asked, closed and renamed over the target, and then the folder is synced, so a reader finds
 * the old contents or the new, not a mixture. A failure comes back as false or -1 with the reason
 * in errno, which is why clean-up steps must not disturb it.
 */
#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/platform/ScopedFileImpl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace QzPlatform {

namespace {

constexpr FileMode kOwnerWrite = 0200;

// Keeps errno across clean-up calls so the caller sees the first failure.
class ErrnoKeeper {
public:
    // Takes errno as it is now, so the object must be made after the failing call and before the
    // clean-up.
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

// A write may take part of the data: of 100000 bytes it may accept 65536, and the loop goes on
// with the other 34464. After a failure the bytes already accepted stay in the file.
bool WriteAll(Env* env, int fd, const char* data, size_t n) {
    while (n > 0) {
        IoCount w = env->Write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {  // no progress: treat as a full disk rather than spin
            errno = ENOSPC;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int FsyncRetry(Env* env, int fd) {
    int rc;
    do {
        rc = env->Fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

std::string FolderOf(const std::string& native) {
    size_t slash = native.rfind('/');
    // "/a/b" gives "/a" and "b" gives ".". For "/b" the part before the slash is empty, so the
    // root is named outright.
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return native.substr(0, slash);
}

std::string BaseOf(const std::string& native) {
    size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Flushes a folder's entries (a rename or a new file) to disk. Some file
// systems cannot sync a folder; the entry change itself has happened, so a
// failure here is traced and not reported.
void SyncFolder(Env* env, const std::string& folder) {
    ErrnoKeeper keep;
    int fd = env->Open(folder.c_str(), kOpenRead | kOpenFolder, 0);
    if (fd < 0) {
        OutputDebugString("QzPlatform: cannot open folder to sync it\n");
        return;
    }
    // EINVAL is how a folder that cannot be synced is reported, by the Windows Env as well, so it
    // is not worth a trace.
    if (FsyncRetry(env, fd) != 0 && errno != EINVAL) {
        OutputDebugString("QzPlatform: folder sync failed\n");
    }
    env->Close(fd);
}

bool StatNative(const std::string& native, FileInfo& info) {
    return CurrentEnv()->Stat(native.c_str(), &info) == 0;
}

bool IsReadOnlyNative(const std::string& native) {
    FileInfo info;
    // Read-only means no write bit for anyone: 0444 is, 0644 is not. A missing file is not
    // read-only, which lets the writers create it.
    return StatNative(native, info) && (info.mode & 0222) == 0;
}

// A name beside `target` that no other writer picks: dot-prefixed so listings
// by extension skip it.
std::string TempNameFor(const std::string& target) {
    // Shared by all threads, so two writers in this process get different names; the process id
    // keeps other processes apart.
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".qztmp.%lu.%u",
                  static_cast<unsigned long>(CurrentProcessId()), counter.fetch_add(1));
    size_t slash = target.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // For "/d/list.txt", process 41 and counter 0 this is "/d/.list.txt.qztmp.41.0". Staying in
    // the target's folder keeps the rename within one file system.
    return prefix + "." + BaseOf(target) + suffix;
}

// Creates a fresh temporary file beside `target`; fd or -1.
int CreateTemp(Env* env, const std::string& target, FileMode mode, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TempNameFor(target);
        int fd = env->Open(tempPath.c_str(), kOpenWrite | kOpenCreate | kOpenExclusive, mode);
        // A taken name, perhaps left by an earlier process with the same id, leads to a new try
        // with the next counter value. Other errors return at once, and after 100 tries errno is
        // still EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Streams `fill` into a temporary file, syncs it and moves it to `target`.
// On failure the temporary file is gone and `target` untouched.
// Without `sync` nothing is flushed (see WriteFileFrom).
template <typename Fill>
bool WriteThroughTemp(const std::string& target, FileMode mode, bool noReplace, Fill fill,
                      bool sync = true) {
    Env* env = CurrentEnv();
    std::string temp;
    ScopedFile file(env, CreateTemp(env, target, mode, temp));
    if (file.get() < 0) return false;
    bool ok;
    try {
        // The flush comes before the rename, so that after a crash the target's name does not lead
        // to contents that never reached the disk.
        ok = fill(env, file.get()) && (!sync || FsyncRetry(env, file.get()) == 0);
    } catch (...) {
        // Out of memory while filling it: the half-written file goes too.
        file.Close();
        env->Unlink(temp.c_str());
        throw;
    }
    // Some file systems report a failed write as late as close, so a bad close also stops the
    // rename.
    if (file.Close() != 0) ok = false;
    if (ok) {
        // With `noReplace` a target that appeared while the file was being filled makes this step
        // fail, and that file is kept.
        ok = (noReplace ? env->RenameNoReplace(temp.c_str(), target.c_str())
                        : env->Rename(temp.c_str(), target.c_str())) == 0;
    }
    if (!ok) {
        ErrnoKeeper keep;
        env->Unlink(temp.c_str());
        return false;
    }
    // The rename itself lives in the folder's entries, which need their own flush to survive a
    // crash.
    if (sync) SyncFolder(env, FolderOf(target));
    return true;
}

}  // namespace

bool FileExists(const std::string& path) {
    FileInfo info;
    // True for a folder as well. Any failure of Stat gives false, not just a missing name.
    return StatNative(NativePath(path), info);
}

bool IsDirectory(const std::string& path) {
    FileInfo info;
    return StatNative(NativePath(path), info) && info.isDirectory;
}

bool GetFileSize(const std::string& path, uint64_t& size) {
    FileInfo info;
    if (!StatNative(NativePath(path), info)) return false;
    if (info.isDirectory) {
        errno = EISDIR;
        return false;
    }
    size = info.size;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Emptied at the start and filled after the last read, so a failure leaves the caller with no
    // partial contents.
    bytes.clear();
    Env* env = CurrentEnv();
    ScopedFile file(env, env->Open(NativePath(path).c_str(), kOpenRead, 0));
    const int fd = file.get();
    if (fd < 0) return false;
    std::string data;
    FileInfo info;
    // The size is a hint for reserving memory. The loop below reads to the end, so a file that
    // grows meanwhile or reports size 0 is still read in full.
    if (env->Fstat(fd, &info) == 0 && info.isRegular && info.size > 0) {
        // reserve would throw for such a size; the caller gets EFBIG instead.
        if (info.size > data.max_size()) {
            errno = EFBIG;
            return false;
        }
        data.reserve(static_cast<size_t>(info.size));
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        IoCount r = env->Read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (r == 0) break;
        data.append(buf, static_cast<size_t>(r));
    }
    if (!ok) return false;
    bytes = std::move(data);
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    std::string native = NativePath(path);
    // A POSIX rename asks for write permission on the folder, not on the file it replaces, so a
    // read-only target must be refused here.
    if (IsReadOnlyNative(native)) {
        errno = EACCES;
        return false;
    }
    return WriteThroughTemp(native, 0666, false, [&](Env* env, int fd) {
        return WriteAll(env, fd, bytes.data(), bytes.size());
    });
}

bool WriteFileFrom(const std::string& path, bool sync,
                   const std::function<bool(const FileSink&)>& produce) {
    std::string native = NativePath(path);
    if (IsReadOnlyNative(native)) {
        errno = EACCES;
        return false;
    }
    return WriteThroughTemp(
        native, 0666, false,
        [&](Env* env, int fd) {
            // `produce` may call the sink many times, and the pieces land in the file in that
            // order. If it returns false, the temporary file is dropped and the target stays as it
            // was.
            return produce([env, fd](const char* data, size_t n) { return WriteAll(env, fd, data, n); });
        },
        sync);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    Env* env = CurrentEnv();
    std::string nativeFrom = NativePath(from);
    std::string nativeTo = NativePath(to);
    if (IsReadOnlyNative(nativeTo)) {
        errno = EACCES;
        return false;
    }
    // The new contents must be on disk before the name points at them.
    int fd = env->Open(nativeFrom.c_str(), kOpenRead | kOpenToFlush, 0);
    if (fd < 0) return false;
    bool synced = FsyncRetry(env, fd) == 0;
    {
        // Close must not replace the errno of a failed sync, which the caller reads after the
        // return below.
        ErrnoKeeper keep;
        env->Close(fd);
    }
    if (!synced) return false;
    if (env->Rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return false;
    SyncFolder(env, FolderOf(nativeTo));
    // A move between folders changes the entries of both. The names are compared as text, which
    // saves a second sync of the same folder.
    if (FolderOf(nativeFrom) != FolderOf(nativeTo)) SyncFolder(env, FolderOf(nativeFrom));
    return true;
}

bool MoveFile(const std::string& from, const std::string& to) {
    Env* env = CurrentEnv();
    std::string nativeFrom = NativePath(from);
    std::string nativeTo = NativePath(to);
    // Fails if `to` already exists. Unlike ReplaceFile, the file's contents are not flushed here,
    // just the folder entries afterwards.
    if (env->RenameNoReplace(nativeFrom.c_str(), nativeTo.c_str()) != 0) return false;
    SyncFolder(env, FolderOf(nativeTo));
    if (FolderOf(nativeFrom) != FolderOf(nativeTo)) SyncFolder(env, FolderOf(nativeFrom));
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    Env* env = CurrentEnv();
    std::string nativeTo = NativePath(to);
    ScopedFile source(env, env->Open(NativePath(from).c_str(), kOpenRead, 0));
    const int in = source.get();
    if (in < 0) return false;
    FileInfo info;
    bool ok = env->Fstat(in, &info) == 0;
    if (ok && info.isDirectory) {
        errno = EISDIR;
        ok = false;
    }
    FileInfo existing;
    // An early answer that saves copying everything for nothing. The rename without replacing, at
    // the end of WriteThroughTemp, checks again.
    if (ok && failIfExists && StatNative(nativeTo, existing)) {
        errno = EEXIST;
        ok = false;
    }
    if (ok && !failIfExists && IsReadOnlyNative(nativeTo)) {
        errno = EACCES;
        ok = false;
    }
    if (ok) {
        const FileMode mode = info.mode & 07777;
        // A source with mode 0444 gets a temporary file with 0644, and the Chmod below brings the
        // finished copy back to 0444.
        ok = WriteThroughTemp(nativeTo, mode | kOwnerWrite, failIfExists, [&](Env* e, int out) {
            char buf[65536];
            for (;;) {
                IoCount r = e->Read(in, buf, sizeof buf);
                if (r < 0) {
                    if (errno == EINTR) continue;
                    return false;
                }
                if (r == 0) return true;
                if (!WriteAll(e, out, buf, static_cast<size_t>(r))) return false;
            }
        });
        // The temporary file had to be writable while it was filled.
        if (ok && (mode & kOwnerWrite) == 0) {
            // The copy is already in place, so a failed Chmod is not reported and errno stays as
            // it was.
            ErrnoKeeper keep;
            env->Chmod(nativeTo.c_str(), mode);
        }
    }
    return ok;
}

bool DeleteFile(const std::string& path) {
    std::string native = NativePath(path);
    FileInfo info;
    if (!StatNative(native, info)) return false;
    if (info.isDirectory) {
        errno = EISDIR;
        return false;
    }
    // On POSIX, unlink looks at the folder's permissions and would remove a read-only file, so the
    // refusal is made here.
    if ((info.mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    return CurrentEnv()->Unlink(native.c_str()) == 0;
}

bool IsReadOnly(const std::string& path) { return IsReadOnlyNative(NativePath(path)); }

bool SetReadOnly(const std::string& path, bool readOnly) {
    std::string native = NativePath(path);
    FileInfo info;
    if (!StatNative(native, info)) return false;
    FileMode mode = info.mode & 07777;
    // Setting clears the write bit for everyone, while clearing gives it back to the owner alone:
    // 0664 becomes 0444, and then 0644.
    mode = readOnly ? (mode & ~static_cast<FileMode>(0222)) : (mode | kOwnerWrite);
    return CurrentEnv()->Chmod(native.c_str(), mode) == 0;
}

bool MakeDir(const std::string& path) {
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (CurrentEnv()->Mkdir(native.c_str(), 0777) == 0) return true;
    // A folder that is already there counts as success. Trying Mkdir first means that another
    // process making it at the same moment does no harm.
    if (errno != EEXIST) return false;
    FileInfo info;
    if (StatNative(native, info) && info.isDirectory) return true;
    // Stat may have changed errno, so the reason from Mkdir is put back.
    errno = EEXIST;
    return false;
}

bool RemoveDir(const std::string& path) {
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return CurrentEnv()->Rmdir(native.c_str()) == 0;
}

bool ListFolder(const std::string& path, std::vector<DirEntry>& entries) {
    entries.clear();
    Env* env = CurrentEnv();
    std::string native = NativePath(path);
    std::vector<std::string> names;
    if (env->ListDir(native.empty() ? "." : native.c_str(), &names) != 0) return false;
    // Made to be joined directly with a name: "a" becomes "a/", "a/" stays, and an empty path
    // leaves the names relative to the current folder.
    std::string prefix = native.empty() ? "" : (native.back() == '/' ? native : native + "/");
    for (const std::string& name : names) {
        DirEntry entry;
        // If the conversion to GBK fails, the entry keeps the bytes the system gave, so no file
        // drops out of the listing.
        if (!Utf8ToGbk(name, entry.name)) entry.name = name;
        FileInfo info;
        // Uses the system's own name, since the converted one need not lead to the file. An entry
        // that cannot be examined is listed as not being a folder.
        entry.isDirectory = env->Stat((prefix + name).c_str(), &info) == 0 && info.isDirectory;
        entries.push_back(std::move(entry));
    }
    // ListDir promises no order. This one follows the bytes of the converted names, not a
    // language's alphabet.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

int OpenFile(const std::string& path, uint32_t flags, FileMode mode) {
    return CurrentEnv()->Open(NativePath(path).c_str(), flags, mode);
}

bool CloseFile(int fd) {
    // Must come before Close: once closed, the same number may be given to a file that another
    // thread opens.
    UnbindIoFile(fd);
    return CurrentEnv()->Close(fd) == 0;
}

IoCount ReadAt(int fd, void* buf, size_t n, FileOffset offset) {
    Env* env = CurrentEnv();
    size_t done = 0;
    while (done < n) {
        IoCount r = env->PRead(fd, static_cast<char*>(buf) + done, n - done,
                               offset + static_cast<FileOffset>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // The end of the file is the one case with a count below `n`: with 30 bytes left, a
        // request for 100 returns 30. An error after some bytes returns -1, not the partial count.
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<IoCount>(done);
}

bool WriteAt(int fd, const void* buf, size_t n, FileOffset offset) {
    Env* env = CurrentEnv();
    size_t done = 0;
    while (done < n) {
        IoCount w = env->PWrite(fd, static_cast<const char*>(buf) + done, n - done,
                                offset + static_cast<FileOffset>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // No progress would loop forever, so it is reported as a full disk, as in WriteAll. The
        // first `done` bytes are already in the file.
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace QzPlatform
