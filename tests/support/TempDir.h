#pragma once

#include <filesystem>
#include <string>

namespace qztest {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder (UTF-8, "/" separators on every platform), ending with "/".
    const std::string& path() const { return path_; }
    // path() + name.
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// A UTF-8 path as the standard library's file calls take it (on Windows their
// narrow forms would read it in the ANSI code page).
std::filesystem::path FsPath(const std::string& utf8);

// Whole-file helpers for fixtures; paths in UTF-8.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace qztest
