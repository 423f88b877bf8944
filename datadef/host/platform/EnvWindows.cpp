// The seam on Windows: the base Env on Win32 calls, paths in UTF-16.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/platform/WindowsImpl.h"

#include <cerrno>
#include <cstdio>

namespace QzPlatform {

namespace {

// Every file is opened so that others may read, write, rename and delete it
// meanwhile, as on POSIX (a list is replaced while a reader has it open).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The plain form holds MAX_PATH characters; a folder's leaves room for a
// file name of 8.3 (CreateDirectoryW's own limit).
constexpr size_t kPlainPathLimit = MAX_PATH - 12;
// The folder lock's byte (see FolderLock.h): far beyond any content.
constexpr DWORD kLockOffsetHigh = 0x40000000u;
// A replace refused because the file is open is tried again this often, for
// about a second in all.
constexpr int kReplaceAttempts = 50;
constexpr DWORD kReplaceRetryMs = 20;
constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056u);

// The NT status behind the last error: CreateFileW reports a file that is
// being deleted as plain ERROR_ACCESS_DENIED.
LONG LastNtStatus() {
    using Fn = LONG(WINAPI*)();
    static const Fn fn = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(
                           ::GetProcAddress(ntdll, "RtlGetLastNtStatus")))
                     : nullptr;
    }();
    return fn ? fn() : 0;
}

void FromHandleInfo(const BY_HANDLE_FILE_INFORMATION& in, FileInfo* info) {
    const bool dir = (in.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = dir ? 0 : (static_cast<uint64_t>(in.nFileSizeHigh) << 32) | in.nFileSizeLow;
    info->mode = (in.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (dir) info->mode |= 0111;
    info->isDirectory = dir;
    info->isRegular = !dir && (in.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    info->device = in.dwVolumeSerialNumber;
    info->id = (static_cast<uint64_t>(in.nFileIndexHigh) << 32) | in.nFileIndexLow;
}

bool IsFolderHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION in;
    return ::GetFileInformationByHandle(h, &in) &&
           (in.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An event of this thread for reads and writes at an offset. Its low bit set
// keeps the completion off a completion port the file may be associated with
// (the caller waits for it here instead).
HANDLE ThreadIoEvent() {
    struct Holder {
        HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Holder() {
            if (event) ::CloseHandle(event);
        }
    };
    thread_local Holder holder;
    return holder.event;
}

// ReadFile or WriteFile of up to `n` bytes at `offset`; the count or -1.
template <typename Call>
IoCount AtOffset(int fd, size_t n, FileOffset offset, Call call) {
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    HANDLE event = ThreadIoEvent();
    if (!event) return FailFromLastError();
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    ov.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(event) | 1);
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!call(HandleOf(fd), want, &done, &ov)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_IO_PENDING) {
            if (::GetOverlappedResult(HandleOf(fd), &ov, &done, TRUE)) return done;
            error = ::GetLastError();
        }
        if (error == ERROR_HANDLE_EOF) return 0;
        errno = ErrnoFromWin32(error);
        return -1;
    }
    return done;
}

}  // namespace

int ErrnoFromWin32(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_FUNCTION:
            return EISDIR;  // a read or write on a folder
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EWOULDBLOCK;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_OPERATION_ABORTED:
            return ECANCELED;
        case WAIT_TIMEOUT:
            return ETIMEDOUT;
        default:
            return EIO;
    }
}

int FailFromLastError() {
    errno = ErrnoFromWin32(::GetLastError());
    return -1;
}

bool WidePath(const char* native, std::wstring& wide) {
    wide.clear();
    const int len = static_cast<int>(std::char_traits<char>::length(native));
    if (len > 0) {
        const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, native, len, nullptr, 0);
        if (n <= 0) {
            errno = ENOENT;  // no file has a name that is not text
            return false;
        }
        wide.resize(static_cast<size_t>(n));
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, native, len, &wide[0], n);
    }
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    if (wide.size() < kPlainPathLimit || wide.compare(0, 4, L"\\\\?\\") == 0) return true;
    // The long form takes no relative parts: it is made from the full path.
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return FailFromLastError(), false;
    std::wstring full(need, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need, &full[0], nullptr);
    if (got == 0 || got >= need) return FailFromLastError(), false;
    full.resize(got);
    if (full.compare(0, 2, L"\\\\") == 0)
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    else
        wide = L"\\\\?\\" + full;
    return true;
}

std::string Utf8FromWide(const wchar_t* text, size_t n) {
    std::string out;
    if (n == 0) return out;
    const int len = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                          nullptr, nullptr);
    if (len <= 0) return out;
    out.resize(static_cast<size_t>(len));
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), &out[0], len, nullptr, nullptr);
    return out;
}

uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

int Env::Open(const char* path, uint32_t flags, FileMode mode) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    DWORD access = 0;
    switch (flags & kOpenAccessMask) {
        case kOpenWrite: access = GENERIC_WRITE; break;
        case kOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        default: access = GENERIC_READ; break;
    }
    // FlushFileBuffers takes only a handle with write access.
    if (flags & kOpenToFlush) access |= GENERIC_WRITE;
    // Appending without the right to write elsewhere: every write goes to the
    // end, as with O_APPEND.
    if ((flags & kOpenAppend) && (access & GENERIC_WRITE))
        access = (access & ~GENERIC_WRITE) | (FILE_GENERIC_WRITE & ~FILE_WRITE_DATA);
    DWORD disposition = OPEN_EXISTING;
    if (flags & kOpenCreate) {
        disposition = (flags & kOpenExclusive) ? CREATE_NEW
                      : (flags & kOpenTruncate) ? CREATE_ALWAYS
                                                : OPEN_ALWAYS;
    } else if (flags & kOpenTruncate) {
        disposition = TRUNCATE_EXISTING;
    }
    DWORD attributes = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    // A folder opens only so; a read-only open takes folders too, as open(2)
    // does (a read on one then fails with EISDIR).
    if ((flags & kOpenFolder) || access == GENERIC_READ) attributes |= FILE_FLAG_BACKUP_SEMANTICS;
    if (flags & kOpenOverlapped) attributes |= FILE_FLAG_OVERLAPPED;
    HANDLE h = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, attributes,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        errno = (error == ERROR_ACCESS_DENIED && LastNtStatus() == kStatusDeletePending)
                    ? EBUSY
                    : ErrnoFromWin32(error);
        return -1;
    }
    return FileOf(h);
}

IoCount Env::Read(int fd, void* buf, size_t n) {
    DWORD done = 0;
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    if (::ReadFile(HandleOf(fd), buf, want, &done, nullptr)) return done;
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    errno = ErrnoFromWin32(error);
    return -1;
}

IoCount Env::PRead(int fd, void* buf, size_t n, FileOffset offset) {
    return AtOffset(fd, n, offset, [buf](HANDLE h, DWORD want, DWORD* done, OVERLAPPED* ov) {
        return ::ReadFile(h, buf, want, done, ov);
    });
}

IoCount Env::Write(int fd, const void* buf, size_t n) {
    DWORD done = 0;
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    if (!::WriteFile(HandleOf(fd), buf, want, &done, nullptr)) return FailFromLastError();
    return done;
}

IoCount Env::PWrite(int fd, const void* buf, size_t n, FileOffset offset) {
    return AtOffset(fd, n, offset, [buf](HANDLE h, DWORD want, DWORD* done, OVERLAPPED* ov) {
        return ::WriteFile(h, buf, want, done, ov);
    });
}

int Env::Fsync(int fd) {
    if (::FlushFileBuffers(HandleOf(fd))) return 0;
    // A folder's entries are not flushed on Windows: the renames that change
    // them are written through (MOVEFILE_WRITE_THROUGH).
    if (IsFolderHandle(HandleOf(fd))) {
        errno = EINVAL;
        return -1;
    }
    return FailFromLastError();
}

int Env::Close(int fd) { return ::CloseHandle(HandleOf(fd)) ? 0 : FailFromLastError(); }

int Env::Rename(const char* from, const char* to) {
    std::wstring wfrom, wto;
    if (!WidePath(from, wfrom) || !WidePath(to, wto)) return -1;
    // The system refuses to replace a file that another handle holds open (a
    // reader, a virus scanner, an indexer); such holders let go soon, so the
    // replace is tried again for a while before it fails.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(wfrom.c_str(), wto.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == kReplaceAttempts) {
            errno = ErrnoFromWin32(error);
            return -1;
        }
        ::Sleep(kReplaceRetryMs);
    }
}

int Env::RenameNoReplace(const char* from, const char* to) {
    std::wstring wfrom, wto;
    if (!WidePath(from, wfrom) || !WidePath(to, wto)) return -1;
    return ::MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_WRITE_THROUGH) ? 0
                                                                              : FailFromLastError();
}

int Env::Unlink(const char* path) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    return ::DeleteFileW(wide.c_str()) ? 0 : FailFromLastError();
}

int Env::Stat(const char* path, FileInfo* info) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    // Opened with no access (attributes only), folders included.
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION in;
        const bool ok = ::GetFileInformationByHandle(h, &in) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        if (!ok) {
            errno = ErrnoFromWin32(error);
            return -1;
        }
        FromHandleInfo(in, info);
        return 0;
    }
    // A file nobody may open (one being deleted, a system file): its
    // attributes still tell what it is, without its id.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return FailFromLastError();
    BY_HANDLE_FILE_INFORMATION in{};
    in.dwFileAttributes = data.dwFileAttributes;
    in.nFileSizeHigh = data.nFileSizeHigh;
    in.nFileSizeLow = data.nFileSizeLow;
    FromHandleInfo(in, info);
    return 0;
}

int Env::Fstat(int fd, FileInfo* info) {
    BY_HANDLE_FILE_INFORMATION in;
    if (!::GetFileInformationByHandle(HandleOf(fd), &in)) return FailFromLastError();
    FromHandleInfo(in, info);
    return 0;
}

int Env::Chmod(const char* path, FileMode mode) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FailFromLastError();
    if ((mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    else
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return ::SetFileAttributesW(wide.c_str(), attributes) ? 0 : FailFromLastError();
}

int Env::Mkdir(const char* path, FileMode) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : FailFromLastError();
}

int Env::Rmdir(const char* path) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    return ::RemoveDirectoryW(wide.c_str()) ? 0 : FailFromLastError();
}

FileOffset Env::Lseek(int fd, FileOffset offset, int whence) {
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!::SetFilePointerEx(HandleOf(fd), to, &now, method)) return FailFromLastError();
    return now.QuadPart;
}

int Env::ListDir(const char* path, std::vector<std::string>* names) {
    std::wstring wide;
    if (!WidePath(path, wide)) return -1;
    if (!wide.empty() && wide.back() != L'\\') wide += L'\\';
    wide += L'*';
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    names->clear();
    if (find == INVALID_HANDLE_VALUE) {
        // A folder with nothing in it, not even "." (a drive's root).
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
        return FailFromLastError();
    }
    DWORD error = ERROR_NO_MORE_FILES;
    try {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names->push_back(Utf8FromWide(name.data(), name.size()));
        } while (::FindNextFileW(find, &found));
        error = ::GetLastError();
    } catch (...) {
        ::FindClose(find);  // out of memory: the search handle is not lost
        throw;
    }
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        errno = ErrnoFromWin32(error);
        return -1;
    }
    return 0;
}

int Env::Lock(int fd, LockOp op) {
    OVERLAPPED ov{};
    ov.OffsetHigh = kLockOffsetHigh;
    BOOL ok;
    if (op == LockOp::Unlock) {
        ok = ::UnlockFileEx(HandleOf(fd), 0, 1, 0, &ov);
    } else {
        DWORD how = LOCKFILE_EXCLUSIVE_LOCK;
        if (op == LockOp::TryExclusive) how |= LOCKFILE_FAIL_IMMEDIATELY;
        ok = ::LockFileEx(HandleOf(fd), how, 0, 1, 0, &ov);
    }
    return ok ? 0 : FailFromLastError();
}

}  // namespace QzPlatform
