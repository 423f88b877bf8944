// qzgen: writes play-list folders through the QzDataDef library.
//
//   qzgen sample DESCRIPTION OUT          the sample folder (OUT/playlist/, OUT/old-playlist.xml, OUT/music/)
//   qzgen synthetic OUT -n LISTS -m SONGS [--seed S] [--cd]

#include "FolderGen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qzgen sample DESCRIPTION OUT\n"
                 "       qzgen synthetic FOLDER -n LISTS -m SONGS [--seed S] [--cd]\n");
    return 2;
}

bool Number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == '\0' && out >= 0 && out <= 100000000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    std::string error;
    if (mode == "sample" && argc == 4) {
        if (!qzgen::MakeSampleFolder(argv[2], argv[3], &error)) {
            std::fprintf(stderr, "qzgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote the sample folder %s/playlist/ (main file %s), %s/old-playlist.xml and %s/music/\n",
                    argv[3], qzgen::MainFileName().c_str(), argv[3], argv[3]);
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
