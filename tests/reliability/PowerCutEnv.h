#pragma once

// A power cut through the platform seam. A kill leaves the page cache intact,
// so it cannot show a missing fsync; this environment can. It remembers, for
// every file under a watched folder, its contents as of its last fsync, and
// for every folder the names it held as of its last fsync. A crash is armed at
// one step (a call that changes the disk); from that step on every call fails,
// as nothing more reaches the disk. ApplyCrash then puts on disk what a power
// cut would have left: each folder holds the names of its last sync, each
// file the bytes of its last sync (nothing, when it never had one). Written
// data, creations, renames and deletions that no sync made durable are lost.
//
// Files are known by an identity of their own, not by name or inode, so that a
// name moved by an unsynced rename comes back with the contents it had.

#include "datadef/host/platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qztest {

class PowerCutEnv : public QzPlatform::EnvWrapper {
public:
    // `root`: a native folder path; only what lies under it is modelled.
    explicit PowerCutEnv(std::string root) : EnvWrapper(QzPlatform::DefaultEnv()), root_(Trim(root)) {}

    // Takes everything under the root as durable and starts counting steps;
    // `crashAt` 0 never crashes.
    void Start(long crashAt) {
        live_.clear();
        data_.clear();
        dirs_.clear();
        fileOf_.clear();
        dirOf_.clear();
        nextId_ = 1;
        steps_ = 0;
        crashAt_ = crashAt;
        crashed_ = false;
        SnapshotFolder(root_);
    }
    long steps() const { return steps_; }
    bool crashed() const { return crashed_; }

    // Leaves on disk what the power cut left.
    void ApplyCrash() { Rebuild(root_); }

    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        const bool creates = (flags & QzPlatform::kOpenCreate) != 0;
        if (creates && Step()) return Fail();
        if (crashed_) return Fail();
        const std::string p(path);
        const bool existed = Exists(p);
        const int fd = EnvWrapper::Open(path, flags, mode);
        if (fd < 0 || !Under(p)) return fd;
        QzPlatform::FileInfo info;
        if (EnvWrapper::Fstat(fd, &info) == 0 && info.isDirectory) {
            dirOf_[fd] = Trim(p);
        } else {
            if (!existed || !live_.count(p)) live_[p] = nextId_++;
            fileOf_[fd] = live_[p];
        }
        return fd;
    }
    QzPlatform::IoCount Read(int fd, void* buf, size_t n) override {
        return crashed_ ? Fail() : EnvWrapper::Read(fd, buf, n);
    }
    QzPlatform::IoCount PRead(int fd, void* buf, size_t n, QzPlatform::FileOffset offset) override {
        return crashed_ ? Fail() : EnvWrapper::PRead(fd, buf, n, offset);
    }
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        return Step() ? Fail() : EnvWrapper::Write(fd, buf, n);
    }
    QzPlatform::IoCount PWrite(int fd, const void* buf, size_t n, QzPlatform::FileOffset offset) override {
        return Step() ? Fail() : EnvWrapper::PWrite(fd, buf, n, offset);
    }
    int Fsync(int fd) override {
        if (Step()) return Fail();
        const int rc = EnvWrapper::Fsync(fd);
        if (rc != 0) return rc;
        auto dir = dirOf_.find(fd);
        if (dir != dirOf_.end()) {
            dirs_[dir->second] = Entries(dir->second);
        } else {
            auto file = fileOf_.find(fd);
            if (file != fileOf_.end()) data_[file->second] = ReadAll(fd);
        }
        return rc;
    }
    int Close(int fd) override {
        fileOf_.erase(fd);
        dirOf_.erase(fd);
        return EnvWrapper::Close(fd);  // the descriptor is released in any case
    }
    int Rename(const char* from, const char* to) override {
        if (Step()) return Fail();
        const int rc = EnvWrapper::Rename(from, to);
        if (rc == 0) Moved(from, to);
        return rc;
    }
    int RenameNoReplace(const char* from, const char* to) override {
        if (Step()) return Fail();
        const int rc = EnvWrapper::RenameNoReplace(from, to);
        if (rc == 0) Moved(from, to);
        return rc;
    }
    int Unlink(const char* path) override {
        if (Step()) return Fail();
        const int rc = EnvWrapper::Unlink(path);
        if (rc == 0) live_.erase(path);
        return rc;
    }
    int Mkdir(const char* path, QzPlatform::FileMode mode) override {
        return Step() ? Fail() : EnvWrapper::Mkdir(path, mode);
    }
    int Rmdir(const char* path) override { return Step() ? Fail() : EnvWrapper::Rmdir(path); }
    int Chmod(const char* path, QzPlatform::FileMode mode) override {
        return Step() ? Fail() : EnvWrapper::Chmod(path, mode);
    }
    int Stat(const char* path, QzPlatform::FileInfo* st) override {
        return crashed_ ? Fail() : EnvWrapper::Stat(path, st);
    }
    int Fstat(int fd, QzPlatform::FileInfo* st) override {
        return crashed_ ? Fail() : EnvWrapper::Fstat(fd, st);
    }
    QzPlatform::FileOffset Lseek(int fd, QzPlatform::FileOffset offset, int whence) override {
        return crashed_ ? Fail() : EnvWrapper::Lseek(fd, offset, whence);
    }
    int ListDir(const char* path, std::vector<std::string>* names) override {
        return crashed_ ? Fail() : EnvWrapper::ListDir(path, names);
    }

private:
    struct Entry {
        bool isDir;
        long id;  // files only
    };
    using Folder = std::map<std::string, Entry>;

    static std::string Trim(std::string p) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }
    bool Under(const std::string& p) const { return p.rfind(root_ + "/", 0) == 0 || p == root_; }
    static bool Exists(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    }
    // Counts a step that changes the disk; true when the power is gone.
    bool Step() {
        if (crashed_) return true;
        ++steps_;
        if (crashAt_ && steps_ >= crashAt_) crashed_ = true;
        return crashed_;
    }
    static int Fail() {
        errno = EIO;
        return -1;
    }
    long IdOf(const std::string& path) {
        auto it = live_.find(path);
        if (it != live_.end()) return it->second;
        return live_[path] = nextId_++;  // made outside the seam: no durable bytes
    }
    void Moved(const std::string& from, const std::string& to) {
        if (!Under(from) && !Under(to)) return;
        const long id = IdOf(from);
        live_.erase(from);
        live_[to] = id;
    }
    // The file's bytes, through a descriptor of its own: the one synced may
    // be open for writing only.
    static std::string ReadAll(int fd) {
        std::string out;
        const int in = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return out;
        char buf[65536];
        for (off_t at = 0;;) {
            const ssize_t r = ::pread(in, buf, sizeof buf, at);
            if (r <= 0) break;
            out.append(buf, static_cast<size_t>(r));
            at += r;
        }
        ::close(in);
        return out;
    }
    // The names in a folder now, each with its identity.
    Folder Entries(const std::string& folder) {
        Folder out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            const bool isDir = e.is_directory(ec);
            out[name] = Entry{isDir, isDir ? 0 : IdOf(folder + "/" + name)};
        }
        return out;
    }
    void SnapshotFolder(const std::string& folder) {
        dirs_[folder] = Entries(folder);
        for (const auto& [name, entry] : dirs_[folder]) {
            const std::string path = folder + "/" + name;
            if (entry.isDir) {
                SnapshotFolder(path);
            } else {
                std::ifstream in(path, std::ios::binary);
                data_[entry.id].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    // Makes `folder` hold what its last sync recorded (nothing, for a folder
    // whose own names were never made durable).
    void Rebuild(const std::string& folder) {
        const Folder durable = dirs_.count(folder) ? dirs_[folder] : Folder();
        std::error_code ec;
        std::vector<std::filesystem::path> present;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) present.push_back(e.path());
        for (const auto& path : present) {
            auto it = durable.find(path.filename().string());
            const bool keepDir = it != durable.end() && it->second.isDir &&
                                 std::filesystem::is_directory(path, ec);
            if (!keepDir) std::filesystem::remove_all(path, ec);
        }
        for (const auto& [name, entry] : durable) {
            const std::string path = folder + "/" + name;
            if (entry.isDir) {
                std::filesystem::create_directory(path, ec);
                Rebuild(path);
                continue;
            }
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            auto bytes = data_.find(entry.id);
            if (bytes != data_.end()) out << bytes->second;
        }
    }

    std::string root_;
    std::map<std::string, long> live_;  // path -> identity of the file there now
    std::map<long, std::string> data_;  // identity -> bytes as of its last fsync
    std::map<std::string, Folder> dirs_;  // folder -> names as of its last fsync
    std::map<int, long> fileOf_;          // open descriptor -> identity
    std::map<int, std::string> dirOf_;    // open descriptor of a folder -> its path
    long nextId_ = 1;
    long steps_ = 0;
    long crashAt_ = 0;
    bool crashed_ = false;
};

}  // namespace qztest
