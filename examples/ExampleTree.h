// Shared by the examples: the names of the player's tree (GBK bytes, as the
// library stores every text) and a small check that ends the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace example {

const char* const kTop = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";        // 播放列表 (play lists)
const char* const kGroup = "\xc1\xd0\xb1\xed\xd7\xe9" "1";          // 列表组1 (list group 1)
const char* const kDefault = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";    // 默认列表 (default list)
const char* const kMainFile = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed.pl";  // the main file's name

// Ends the program with a message when `ok` is false.
inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "example failed: %s\n", what);
        std::exit(1);
    }
}

// The folder to work in: the first argument, with a separator at its end.
inline std::string FolderArg(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s EMPTY-FOLDER\n", argv[0]);
        std::exit(2);
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace example
