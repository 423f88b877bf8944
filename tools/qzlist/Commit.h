#pragma once

// What makes a change land whole: signals held while files move, the old
// files kept aside until the main file is saved, and the leftovers of writers
// that were cut off removed when the folder is next opened for writing.

#include <string>
#include <vector>

namespace qzlist {

// Holds SIGINT, SIGTERM and SIGHUP while it lives: one that arrives meanwhile
// takes effect when the window closes, after the change has landed whole or
// been put back. Any thread may receive it; the handler only records it.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// Outside a SignalHold, a signal that ends the process takes the writer lock
// file (native path) along; ForgetLockFile once the lock is let go.
void RemoveLockFileOnSignal(const std::string& nativePath);
void ForgetLockFile();

// The files a change replaces, creates and moves before its main file is
// saved, so that a failed save can put every one of them back.
class FileUndo {
public:
    FileUndo() = default;
    FileUndo(const FileUndo&) = delete;
    FileUndo& operator=(const FileUndo&) = delete;
    ~FileUndo();  // drops what Commit did not

    // Sets aside the present content of `path` (GBK) before it is replaced
    // (a hard link beside it, else a copy); a missing file is noted as new, to
    // be removed. Throws Error when the copy cannot be made: nothing has
    // changed yet.
    void Keep(const std::string& path);
    // `from` was renamed to `to` (GBK).
    void Moved(const std::string& from, const std::string& to);
    // Puts everything back, newest first. What could not be put back (UTF-8,
    // one clause per file); empty when all is back.
    std::string Rollback();
    // The change stands: the kept copies go.
    void Commit();

private:
    struct Kept {
        std::string path, copy;  // copy empty: the file was new
    };
    std::vector<Kept> kept_;
    std::vector<std::pair<std::string, std::string>> moved_;
};

// Removes from `folder` (GBK) what writers that are gone left there: the
// library's hidden temporary files whose process is gone, the ".temp" files of
// list saves, and the tool's own kept copies. Call with the folder's writer
// lock held. The names removed (GBK).
std::vector<std::string> CleanStaleFiles(const std::string& folder);

// A working folder of this process's own under the library's working root
// (GBK, ends with "/"), for the library's backup and renewal to make their
// temporary folders in; folders left there by processes that are gone are
// removed first. Empty when none could be made.
std::string OwnWorkFolder();
// Removes this process's working folder (at exit).
void RemoveOwnWorkFolder();

// The system's text for an error number, UTF-8.
std::string Reason(int err);

}  // namespace qzlist
