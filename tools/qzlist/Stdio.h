#pragma once

// "-" as a file argument: the library reads and writes files by path, so
// standard input is first copied to a scratch file, and a file meant for
// standard output is written to one and then copied out.

#include <string>

namespace qzlist {

class ScratchFile {
public:
    // An empty scratch file in the temporary folder ($TMPDIR, else /tmp; on
    // Windows the user's temporary folder).
    // Throws Error when none can be made.
    ScratchFile();
    ~ScratchFile();  // removes it
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return path_; }  // GBK (ASCII)
    // Copies all of standard input into the file. Throws Error on a read error.
    void FillFromStdin();
    // Copies the file to standard output. Throws Error on a failed write.
    void SendToStdout();

private:
    std::string path_;
};

}  // namespace qzlist
