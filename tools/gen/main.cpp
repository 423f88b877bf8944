// qzgen: writes play-list folders through the QzDataDef library.
//
//   qzgen sample [DESCRIPTION] OUT        the sample folder (OUT/playlist/, OUT/old-playlist.xml, OUT/music/)
//   qzgen synthetic OUT -n LISTS -m SONGS [--seed S] [--cd]

#include "FolderGen.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char kUsage[] =
    "usage: qzgen sample [DESCRIPTION] OUT\n"
    "       qzgen synthetic FOLDER -n LISTS -m SONGS [--seed S] [--cd]\n"
    "\n"
    "sample     the sample folder: OUT/playlist/, OUT/old-playlist.xml, OUT/music/;\n"
    "           DESCRIPTION defaults to the installed sample-folder.txt\n"
    "synthetic  LISTS lists of SONGS songs each, in two groups (--cd: CD lists too)\n"
    "\n"
    "exit codes: 0 done, 1 failed, 2 bad command line\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// The folder of this program (UTF-8, ending with a separator), or "".
std::string ProgramFolder() {
#if defined(_WIN32)
    wchar_t self[4096];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, 4096);
    if (n == 0 || n >= 4096) return "";
    const std::string path = std::filesystem::path(std::wstring(self, n)).u8string();
#else
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, static_cast<size_t>(n));
#endif
    return path.substr(0, path.find_last_of("/\\") + 1);
}

// The description an installed qzgen was installed with (found from the
// program's own folder); in a build tree, the source tree's.
std::string DefaultDescription() {
#ifdef QZGEN_SAMPLE_INSTALLED
    const std::string dir = ProgramFolder();
    if (!dir.empty()) {
        const std::string installed = dir + QZGEN_SAMPLE_INSTALLED;
        if (IsFile(installed)) return installed;
    }
#endif
#ifdef QZGEN_SAMPLE_SOURCE
    if (IsFile(QZGEN_SAMPLE_SOURCE)) return QZGEN_SAMPLE_SOURCE;
#endif
    return "";
}

bool Number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == '\0' && out >= 0 && out <= 100000000;
}

// The arguments as UTF-8: on Windows from the wide command line (the narrow
// one holds only what the ANSI code page can).
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) args.push_back(std::filesystem::path(wide[i]).u8string());
        ::LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

int Run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    return Run(static_cast<int>(args.size()), pointers.data());
}

namespace {

int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    if (mode == "-h" || mode == "--help" || mode == "help") return Help();
    // Help anywhere after the mode is help; and no option is ever taken for a
    // folder to write into.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") return Help();
    }
    if (argc >= 3 && argv[2][0] == '-') return Usage();
    std::string error;
    if (mode == "sample" && (argc == 3 || argc == 4)) {
        const std::string description = argc == 4 ? argv[2] : DefaultDescription();
        const char* out = argv[argc - 1];
        if (description.empty()) {
            std::fprintf(stderr, "qzgen: no sample description installed; give its path\n");
            return 1;
        }
        if (!qzgen::MakeSampleFolder(description, out, &error)) {
            std::fprintf(stderr, "qzgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote the sample folder %s/playlist/ (main file %s), %s/old-playlist.xml and %s/music/\n",
                    out, qzgen::MainFileName().c_str(), out, out);
        return 0;
    }
    if (mode == "synthetic" && argc >= 3) {
        qzgen::SyntheticSpec shape;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            long v = 0;
            if (a == "--cd") {
                shape.cdLists = true;
            } else if ((a == "-n" || a == "-m" || a == "--seed") && i + 1 < argc && Number(argv[i + 1], v)) {
                ++i;
                if (a == "-n") shape.lists = static_cast<int>(v);
                else if (a == "-m") shape.songs = static_cast<int>(v);
                else shape.seed = static_cast<uint32_t>(v);
            } else {
                return Usage();
            }
        }
        if (!qzgen::MakeSyntheticFolder(argv[2], shape, &error)) {
            std::fprintf(stderr, "qzgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s: %d lists of %d songs (main file %s)\n", argv[2], shape.lists, shape.songs,
                    qzgen::MainFileName().c_str());
        return 0;
    }
    return Usage();
}

}  // namespace
