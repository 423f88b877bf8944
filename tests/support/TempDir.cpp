#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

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

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FsPath(path_), ec);
}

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
