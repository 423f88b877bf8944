#pragma once

// The writer lock of a play-list folder: one writer at a time.
//
// The protocol, for every program that changes the files of a play-list folder
// (the library's own tool, a player, a script):
//   - The lock is exclusive, on the file FolderLock::FileName()
//     (".qzdatadef.lock") directly in the folder, made when missing: flock(2)
//     on POSIX; on Windows LockFileEx on the one byte at offset 2^62 (so that
//     the holder's process id at the start stays readable), the file opened
//     with read, write and delete sharing. The
//     holder deletes it just before it lets go, so a folder at rest holds no
//     lock file. A writer that was waiting on the file so deleted finds it no
//     longer at that path once it gets the lock, lets go and tries again, so
//     two writers never hold locks on two different files. Nobody else
//     deletes the file.
//   - Take it before reading anything you mean to change, and keep it until
//     the last file (the main file) is written: a change read before the lock
//     may be stale by the time it is saved. A player that keeps the tree in
//     memory and saves it later holds the lock for as long as it may save.
//   - The holder writes its process id into the file, for messages only.
//   - The system releases the lock when the holder's process ends, however
//     it ends, so a crashed writer never leaves the folder locked.
// Readers do not take it: every file is replaced in one step, so a reader
// sees the old file or the new one.

#include "datadef/QzExport.h"

#include <cstdint>
#include <string>

namespace QzPlatform {

// What FolderLock::Lock ended with.
enum class FolderLockResult {
    Locked,  // this object holds the lock
    Busy,    // another writer held it for the whole wait
    Failed,  // the lock file could not be made or locked; errno tells why
};

// The writer lock of one play-list folder, as described above. Not shared
// between threads: one object, one thread at a time.
class QZDATADEF_API FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();  // releases a lock held
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Name of the lock file in a play-list folder.
    static const char* FileName();
    // Process id written by the lock's current (or last) holder; 0 when the
    // file is missing or holds none. `folder` is a GBK path.
    static long HolderPid(const std::string& folder);

    // Takes the lock of `folder` (GBK path), waiting up to `timeoutMs` for
    // another holder to let go (0: one try; kInfinite from Platform.h: no
    // limit). A lock already held by this object is released first. Another
    // FolderLock in the same process counts as another holder.
    FolderLockResult Lock(const std::string& folder, uint32_t timeoutMs);
    // Deletes the lock file and lets go.
    void Unlock();
    bool IsLocked() const { return fd_ >= 0; }  // whether this object holds the lock

private:
    int fd_ = -1;
    std::string path_;  // native
};

}  // namespace QzPlatform
