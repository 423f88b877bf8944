#pragma once

// The platform layer: every file-system and OS call of the library goes through
// here. Paths given to these functions are GBK byte strings with "\\" or "/"
// separators; they are made native (UTF-8, "/") only inside this layer.
//
// The raw calls pass through one seam, `Env`, so that tests can make a chosen
// call fail (no space on write, failed fsync, failed rename, short read).

#include "datadef/QzExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// <windows.h> makes some of the names below macros (MoveFile becomes MoveFileA
// or MoveFileW, and so on). They are set aside while this header declares the
// library's own functions, and put back after; for a host that includes
// <windows.h> before or after this header, forwarding overloads under the A
// and W names (at the end of the file) take the calls the macros rename.
#pragma push_macro("MoveFile")
#pragma push_macro("CopyFile")
#pragma push_macro("DeleteFile")
#pragma push_macro("ReplaceFile")
#pragma push_macro("OutputDebugString")
#undef MoveFile
#undef CopyFile
#undef DeleteFile
#undef ReplaceFile
#undef OutputDebugString

namespace QzPlatform {

// ---------------------------------------------------------------------------
// The seam's types, the same on every system.

// Permission bits as in 0666. On Windows only the write bits count: a file
// with none is read-only there.
using FileMode = uint32_t;
// Offsets and sizes of files: 64 bits on every build, 32-bit ones included.
using FileOffset = int64_t;
// A count of bytes moved, or -1.
using IoCount = std::ptrdiff_t;

// How Env::Open and OpenFile open a file: one access mode, plus options.
enum OpenFlags : uint32_t {
    kOpenRead = 0x0,
    kOpenWrite = 0x1,
    kOpenReadWrite = 0x2,
    kOpenAccessMask = 0x3,
    kOpenCreate = 0x10,     // made when missing, with the given permission bits
    kOpenExclusive = 0x20,  // with kOpenCreate: fails (EEXIST) when it exists
    kOpenTruncate = 0x40,
    kOpenAppend = 0x80,
    kOpenFolder = 0x100,    // a folder, opened to sync its entries
    // Opened only to flush it (Fsync): read access serves on POSIX, Windows
    // needs write access to flush a file.
    kOpenToFlush = 0x200,
    // For ReadFileOverlapped on a system completion port (on Windows the
    // handle is then overlapped; elsewhere it changes nothing).
    kOpenOverlapped = 0x400,
};

// What Env::Stat and Env::Fstat tell of a file.
struct FileInfo {
    uint64_t size = 0;         // bytes (0 for a folder)
    FileMode mode = 0;         // permission bits (07777)
    bool isDirectory = false;  // a folder
    bool isRegular = false;    // a plain file (not a folder, device or pipe)
    // The volume or device the file is on; with `id` it names the file: two
    // names with the same pair are the same file.
    uint64_t device = 0;
    // The file's number on its device (inode, or Windows' file index; 0 when
    // the system would not tell).
    uint64_t id = 0;
};

// Env::Lock operations.
enum class LockOp {
    Exclusive,     // waits for the lock
    TryExclusive,  // fails at once (EWOULDBLOCK) when another holds it
    Unlock,        // lets go
};

// ---------------------------------------------------------------------------
// The seam. Paths here are already native: UTF-8 with "/" separators on every
// system (on Windows the seam makes them UTF-16, with the "\\?\" form for
// long paths). A file is an int: a descriptor on POSIX, the value of the
// file's HANDLE on Windows (handles fit in 32 bits there). Results follow
// POSIX: -1 (or a negative count) with errno set on failure.
class QZDATADEF_API Env {
public:
    virtual ~Env();
    // Opens a file with OpenFlags; `mode` gives a file it makes its
    // permission bits. The file, or -1. Never inherited by child processes;
    // others may read, write, rename and delete the file while it is open.
    virtual int Open(const char* path, uint32_t flags, FileMode mode);
    // Reads up to `n` bytes at the file's position: the count (0 at the end),
    // or -1.
    virtual IoCount Read(int fd, void* buf, size_t n);
    // Reads up to `n` bytes at `offset`, the position unchanged: the count
    // (0 at the end), or -1.
    virtual IoCount PRead(int fd, void* buf, size_t n, FileOffset offset);
    // Writes up to `n` bytes at the file's position: the count, or -1.
    virtual IoCount Write(int fd, const void* buf, size_t n);
    // Flushes the file's data to disk (a folder's entries for one opened
    // with kOpenFolder; EINVAL where the system cannot). 0 or -1.
    virtual int Fsync(int fd);
    // Closes the file, which is released even when this fails. 0 or -1.
    virtual int Close(int fd);
    // Renames `from` to `to`, replacing `to` when it exists. 0 or -1.
    virtual int Rename(const char* from, const char* to);
    // Deletes a file. 0 or -1.
    virtual int Unlink(const char* path);
    // What `path` is; 0 or -1.
    virtual int Stat(const char* path, FileInfo* info);
    // Sets the permission bits (on Windows the read-only attribute). 0 or -1.
    virtual int Chmod(const char* path, FileMode mode);
    // Makes one folder; EEXIST when the name is taken. 0 or -1.
    virtual int Mkdir(const char* path, FileMode mode);
    // Removes an empty folder. 0 or -1.
    virtual int Rmdir(const char* path);
    // Writes up to `n` bytes at `offset`, the position unchanged: the count,
    // or -1.
    virtual IoCount PWrite(int fd, const void* buf, size_t n, FileOffset offset);
    // Moves the file's position; `whence` is SEEK_SET, SEEK_CUR or SEEK_END,
    // as for fseek. The new position, or -1.
    virtual FileOffset Lseek(int fd, FileOffset offset, int whence);
    // What an open file is; 0 or -1.
    virtual int Fstat(int fd, FileInfo* info);
    // A rename that fails with EEXIST when `to` exists.
    virtual int RenameNoReplace(const char* from, const char* to);
    // The names in a folder, without "." and "..", in the order the system gives.
    virtual int ListDir(const char* path, std::vector<std::string>* names);
    // The whole-file lock of the folder lock: flock(2) on POSIX, LockFileEx
    // on Windows (see FolderLock.h). 0 or -1.
    virtual int Lock(int fd, LockOp op);
};

// Forwards every call to a target; a test derives from it and overrides the
// calls it wants to fail.
class QZDATADEF_API EnvWrapper : public Env {
public:
    // Forwards to `target` (not owned; it must outlive the wrapper).
    explicit EnvWrapper(Env* target) : target_(target) {}
    int Open(const char* path, uint32_t flags, FileMode mode) override;
    IoCount Read(int fd, void* buf, size_t n) override;
    IoCount PRead(int fd, void* buf, size_t n, FileOffset offset) override;
    IoCount Write(int fd, const void* buf, size_t n) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int Rename(const char* from, const char* to) override;
    int Unlink(const char* path) override;
    int Stat(const char* path, FileInfo* info) override;
    int Chmod(const char* path, FileMode mode) override;
    int Mkdir(const char* path, FileMode mode) override;
    int Rmdir(const char* path) override;
    IoCount PWrite(int fd, const void* buf, size_t n, FileOffset offset) override;
    FileOffset Lseek(int fd, FileOffset offset, int whence) override;
    int Fstat(int fd, FileInfo* info) override;
    int RenameNoReplace(const char* from, const char* to) override;
    int ListDir(const char* path, std::vector<std::string>* names) override;
    int Lock(int fd, LockOp op) override;
    Env* target() const { return target_; }  // the environment forwarded to

private:
    Env* target_;
};

// The system's environment (POSIX, or Win32 on Windows); the library's own,
// never freed.
QZDATADEF_API Env* DefaultEnv();
// The environment in use (DefaultEnv() unless replaced); not the caller's.
QZDATADEF_API Env* CurrentEnv();
// Replaces the environment in use; null restores the default. Not owned. Meant
// for tests: swap it while no other thread is doing file work.
QZDATADEF_API void SetEnv(Env* env);

// ---------------------------------------------------------------------------
// Code pages (GBK is the library's text; UTF-16 and UTF-8 at the edges).

// 54936 when the system converts GB18030, else 936; chosen once per process.
QZDATADEF_API uint32_t GetGbCodePage();
// The library's narrow text is GBK, converted with the code page above. With
// 54936 (GB18030, a superset of GBK that holds every Unicode character) a
// character that GBK lacks is not refused: it becomes its four-byte GB18030
// sequence (0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39), which the text then
// keeps, and XML files holding such a sequence declare encoding="GB18030".
// Every two-byte character converts exactly as GBK. With 936 such characters
// cannot be converted. A caller that needs GBK proper (text for a program that
// reads only GBK) tests the result for four-byte sequences.
// Each returns false (and leaves `out` empty) when the input holds an invalid
// or truncated sequence for its encoding, or a character the target lacks
// (under 54936 only a lone surrogate or a broken sequence; under 936 every
// character outside GBK).
QZDATADEF_API bool GbkToUtf16(const std::string& gbk, std::u16string& out);
QZDATADEF_API bool Utf16ToGbk(const std::u16string& utf16, std::string& out);  // as GbkToUtf16
QZDATADEF_API bool GbkToUtf8(const std::string& gbk, std::string& out);        // as GbkToUtf16
QZDATADEF_API bool Utf8ToGbk(const std::string& utf8, std::string& out);       // as GbkToUtf16

// GBK path with "\\" or "/" -> native path (UTF-8 with "/", on every system).
// A path that is not valid GBK is passed through byte for byte with only the
// separators changed.
QZDATADEF_API std::string NativePath(const std::string& gbkPath);

// ---------------------------------------------------------------------------
// Files, by GBK path. All return true on success; on failure errno tells why.

QZDATADEF_API bool FileExists(const std::string& path);   // files and folders
QZDATADEF_API bool IsDirectory(const std::string& path);  // an existing folder
// Size in bytes of a file (EISDIR for a folder).
QZDATADEF_API bool GetFileSize(const std::string& path, uint64_t& size);
// The whole file into `bytes` (left empty on failure).
QZDATADEF_API bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes the bytes to a temporary file beside `path`, fsyncs it, renames it over
// `path` and syncs the folder: a crash leaves the old file or the new one.
// On failure the temporary file is removed and the old file is untouched. A
// read-only file is not replaced (EACCES).
QZDATADEF_API bool WriteFileAtomic(const std::string& path, const std::string& bytes);
// Takes bytes for a file being written; false when they could not be written.
typedef std::function<bool(const char* data, size_t n)> FileSink;
// Writes what `produce` hands to its sink, replacing `path` in one step as
// WriteFileAtomic does (a failure, or `produce` returning false, leaves the old
// file). With `sync` false nothing is flushed to disk: for a file that is read
// back and then moved into place by ReplaceFile, which flushes it first, so a
// crash can tear only this file, never the one it is to replace.
QZDATADEF_API bool WriteFileFrom(const std::string& path, bool sync,
                                 const std::function<bool(const FileSink&)>& produce);
// MoveFileEx with replace: `from` takes the place of `to` (replacing it),
// flushed to disk first; the folder is synced after. On failure both files stay
// as they were (`from` is the caller's to remove). A read-only `to` is not
// replaced (EACCES).
QZDATADEF_API bool ReplaceFile(const std::string& from, const std::string& to);
QZDATADEF_API bool MoveFile(const std::string& from, const std::string& to);  // fails if `to` exists
// The copy is written beside `to` and renamed into place, so a failed copy
// leaves no partial file; it keeps the source's permission bits.
QZDATADEF_API bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// A file only (not a folder); a read-only file is not deleted (EACCES).
QZDATADEF_API bool DeleteFile(const std::string& path);
// Read-only means no write bit for anyone; clearing it gives the owner write.
// On Windows it is the read-only attribute.
QZDATADEF_API bool IsReadOnly(const std::string& path);
// Makes the file read-only (every write bit cleared) or writable by its owner.
QZDATADEF_API bool SetReadOnly(const std::string& path, bool readOnly);
QZDATADEF_API bool MakeDir(const std::string& path);       // one level; true if it exists
QZDATADEF_API bool RemoveDir(const std::string& path);     // must be empty

// One name in a folder, as ListFolder gives it.
struct DirEntry {
    std::string name;  // GBK (bytes kept as they are when not UTF-8)
    bool isDirectory = false;  // a folder
};
// What lies directly in a folder, sorted by name (byte order).
QZDATADEF_API bool ListFolder(const std::string& path, std::vector<DirEntry>& entries);

// Raw files for the few callers that read or rewrite a file in place.
// `flags` are OpenFlags (a file is never inherited by child processes); -1 on
// failure.
QZDATADEF_API int OpenFile(const std::string& path, uint32_t flags, FileMode mode = 0666);
// Closes a file from OpenFile, ending its binding to a completion port.
QZDATADEF_API bool CloseFile(int fd);
// Reads up to `n` bytes at `offset`, retrying short reads and EINTR; the count
// read (less than `n` only at the end of the file), or -1.
QZDATADEF_API IoCount ReadAt(int fd, void* buf, size_t n, FileOffset offset);
// Writes all `n` bytes at `offset`, retrying short writes and EINTR.
QZDATADEF_API bool WriteAt(int fd, const void* buf, size_t n, FileOffset offset);

// ---------------------------------------------------------------------------
// Events, threads, time, trace.

// A manual-reset event.
class QZDATADEF_API Event {
public:
    // Not set unless `initiallySet`. On Windows a Win32 event; one the system
    // could not make fails every wait.
    Event(bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();          // sets it, waking every waiter
    void Reset();        // clears it
    bool IsSet() const;  // whether it is set now
    // true when set within `timeoutMs` (0xFFFFFFFF waits for ever).
    bool Wait(uint32_t timeoutMs) const;

private:
    friend struct EventAccess;
#ifdef _WIN32
    void* handle_;  // the Win32 event; null when none could be made
#else
    bool set_;  // guarded by the process-wide event lock
#endif
};

constexpr uint32_t kInfinite = 0xFFFFFFFFu;  // a time-out that never passes
constexpr size_t kMaxWaitObjects = 64;       // most events one wait takes (the system's)
// What a wait for several events ended with.
enum class WaitResult {
    Signaled,  // the events waited for are set
    Timeout,   // the time-out passed first
    Failed,    // the wait could not be made
};
// Waits until every event is set (wait-for-all), or the time-out passes. More
// than kMaxWaitObjects events, or none, gives Failed.
QZDATADEF_API WaitResult WaitForAll(const std::vector<const Event*>& events, uint32_t timeoutMs);
// Waits until at least one event is set (wait-for-any), or the time-out
// passes; on Signaled `*which` (when not null) is the position of the first
// event found set. Failed as WaitForAll.
QZDATADEF_API WaitResult WaitForAny(const std::vector<const Event*>& events, uint32_t timeoutMs,
                                    size_t* which);

// Runs `fn` on a new detached thread at the lowest scheduling priority the
// system allows. false when no thread could be started (fn is not run).
QZDATADEF_API bool StartIdleThread(std::function<void()> fn);

// Milliseconds of a monotonic clock, wrapping at 32 bits.
QZDATADEF_API uint32_t GetTickCount();

// The debugger output: a process-wide sink, replaceable (null restores the
// default). By default it is silent on POSIX and goes to the debugger on
// Windows (OutputDebugStringW); it goes to stderr too when QZDATADEF_TRACE is
// set in the environment. The text is GBK.
using TraceSink = std::function<void(const char* text)>;
// Hands `text` (null is ignored) to the sink in use; a sink that throws loses
// its line.
QZDATADEF_API void OutputDebugString(const char* text);
// Replaces the sink for the whole process (null: the default); safe while
// other threads trace.
QZDATADEF_API void SetTraceSink(TraceSink sink);

// ---------------------------------------------------------------------------
// Text helpers with the behaviour the library fixes.

// First occurrence of `needle` in `hay`, both GBK; never matches starting in
// the middle of a double-byte character. A pointer into `hay`; null when
// absent (an empty needle matches at hay).
QZDATADEF_API const char* MbsStr(const char* hay, const char* needle);
// Byte-wise A-Z -> a-z over every byte, as a plain byte-wise lowering does
// (a trail byte in A-Z is lowered too); every other byte kept.
QZDATADEF_API std::string AsciiLower(const std::string& s);

}  // namespace QzPlatform

namespace QzPlatform {

// ---------------------------------------------------------------------------
// Overlapped reads. A file is bound to a completion port (a host's work queue);
// a read started on it with ReadFileOverlapped is handed to the port, whose
// own threads perform it with PerformOverlappedRead and report it. Closing the
// file (CloseFile) ends its binding.
//
// On Windows a queue may instead associate the file (opened with
// kOpenOverlapped) with a system completion port, SystemCompletionPort: a
// read started on it is then a real overlapped ReadFile, done by the system,
// and its completion is taken from the port with Wait.

// The Windows OVERLAPPED block, the same layout. Zeroed, it reads from
// offset 0.
struct Overlapped {
    uintptr_t Internal;      // status of the finished read: 0, or the error
    uintptr_t InternalHigh;  // bytes transferred
    uint32_t Offset;         // low 32 bits of the read's offset
    uint32_t OffsetHigh;     // high 32 bits
    void* hEvent;            // not used: completion goes to the port
};

// One started read, as the port receives it.
struct OverlappedRequest {
    int fd;                  // the file
    void* buffer;            // where the bytes go
    uint32_t size;           // most bytes to read
    Overlapped* overlapped;  // the read's block: its offset, then its result
};

// A host's completion handling, for files bound with BindIoCompletionPort.
class QZDATADEF_API IoCompletionPort {
public:
    virtual ~IoCompletionPort();
    // Takes a read started on a file bound to this port, on the thread that
    // started it: it must not block and must not perform the read there.
    // false refuses the read (the starter sees the read fail).
    virtual bool PostRead(const OverlappedRequest& request) = 0;
};

// Binds an open file to `port` (replacing an earlier binding); false for a
// negative descriptor or a null port. The port is not owned: it must stay
// until UnbindIoCompletionPort(port).
QZDATADEF_API bool BindIoCompletionPort(int fd, IoCompletionPort* port);
// Ends the binding of every file bound to `port`; a port calls it before it
// goes away. Waits for a PostRead to the port that is under way.
QZDATADEF_API void UnbindIoCompletionPort(IoCompletionPort* port);
// Starts a read of up to `n` bytes at the block's offset. true when the read
// was handed to the file's port (it completes later); false when the file is
// not bound or the port refused it (or, on a system port, the system refused
// the read: errno tells why).
QZDATADEF_API bool ReadFileOverlapped(int fd, void* buf, uint32_t n, Overlapped* ov);
// Performs a posted read through the environment, filling the block's status
// and count; returns the count (0 on failure, with Internal set).
QZDATADEF_API uint32_t PerformOverlappedRead(const OverlappedRequest& request);
// Size of an open file.
QZDATADEF_API bool GetOpenFileSize(int fd, uint64_t& size);

// A system I/O completion port (Windows). Elsewhere there is none: IsOpen()
// is false and every call fails with ENOSYS, and a queue binds its files with
// BindIoCompletionPort instead. Safe to use from several threads at once.
class QZDATADEF_API SystemCompletionPort {
public:
    SystemCompletionPort();
    ~SystemCompletionPort();  // the files associated with it must be closed first
    SystemCompletionPort(const SystemCompletionPort&) = delete;
    SystemCompletionPort& operator=(const SystemCompletionPort&) = delete;

    bool IsOpen() const { return port_ != nullptr; }  // whether the system made the port
    // Associates a file opened with kOpenOverlapped: a ReadFileOverlapped on it
    // is then done by the system and completes on this port, with `key`.
    // Once associated, a file stays so until it is closed.
    bool Associate(int fd, uintptr_t key);
    // Queues a completion by hand (a wake-up, say): Wait hands it out as it is.
    bool Post(uintptr_t key, Overlapped* ov, uint32_t bytes);

    // One completion taken from the port.
    struct Completion {
        uintptr_t key = 0;                 // the file's key, or the posted one
        Overlapped* overlapped = nullptr;  // as posted or as the read was started
        uint32_t bytes = 0;                // bytes read
        int error = 0;                     // 0, or the errno of a failed read
    };
    // Takes the next completion, waiting up to `timeoutMs` (kInfinite: no
    // limit). false on time-out (errno ETIMEDOUT) or when the port failed.
    bool Wait(uint32_t timeoutMs, Completion& out);

private:
    void* port_ = nullptr;
};

}  // namespace QzPlatform

#ifdef _WIN32
// The names <windows.h> gives the calls above when it is included, before or
// after this header, in a file that calls them. Defined while the macros are
// still set aside, so that each forwards to the library's call.
namespace QzPlatform {
#define QZ_PLATFORM_FORWARD(name, suffix)                                                   \
    inline bool name##suffix(const std::string& from, const std::string& to) {           \
        return ::QzPlatform::name(from, to);                                             \
    }
QZ_PLATFORM_FORWARD(MoveFile, A)
QZ_PLATFORM_FORWARD(MoveFile, W)
QZ_PLATFORM_FORWARD(ReplaceFile, A)
QZ_PLATFORM_FORWARD(ReplaceFile, W)
#undef QZ_PLATFORM_FORWARD
inline bool CopyFileA(const std::string& from, const std::string& to, bool failIfExists) {
    return ::QzPlatform::CopyFile(from, to, failIfExists);
}
inline bool CopyFileW(const std::string& from, const std::string& to, bool failIfExists) {
    return ::QzPlatform::CopyFile(from, to, failIfExists);
}
inline bool DeleteFileA(const std::string& path) { return ::QzPlatform::DeleteFile(path); }
inline bool DeleteFileW(const std::string& path) { return ::QzPlatform::DeleteFile(path); }
inline void OutputDebugStringA(const char* text) { ::QzPlatform::OutputDebugString(text); }
inline void OutputDebugStringW(const char* text) { ::QzPlatform::OutputDebugString(text); }
}  // namespace QzPlatform
#endif

#pragma pop_macro("MoveFile")
#pragma pop_macro("CopyFile")
#pragma pop_macro("DeleteFile")
#pragma pop_macro("ReplaceFile")
#pragma pop_macro("OutputDebugString")
