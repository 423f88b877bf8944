#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qztest {

TempDir::TempDir() {
    // std::filesystem makes the name unique the same way on every platform:
    // create_directory refuses a folder that is already there.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
    static thread_local std::mt19937_64 rng(
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "qztest.";
        for (int i = 0; i < 8; ++i) name += kChars[rng() % (sizeof(kChars) - 1)];
        const std::filesystem::path dir = base / name;
        if (std::filesystem::create_directory(dir, ec)) {
            // "/" separators on every platform, so that tests join names alike.
            path_ = dir.generic_u8string() + "/";
            return;
        }
        if (ec) throw std::runtime_error("cannot make a temporary folder: " + ec.message());
    }
    throw std::runtime_error("no free temporary folder name");
}

namespace {

// Removes `dir` and what is in it, each entry once: one that will not go (a
// file some handle still holds open) stays, and so do the folders above it.
// std::filesystem::remove_all under Wine tries such a file for ever: Wine lets
// a file marked for deletion be deleted again, and it stays listed until
// its last handle is closed.
void RemoveTree(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const std::filesystem::path& entry : entries) {
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ec)))
            RemoveTree(entry);
        else
            std::filesystem::remove(entry, ec);
    }
    std::filesystem::remove(dir, ec);
}

}  // namespace

TempDir::~TempDir() { RemoveTree(FsPath(path_)); }

std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qztest
