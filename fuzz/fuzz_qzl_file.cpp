// Compact list files opened from disk: arbitrary bytes in the file never crash,
// a file that opens appends only named songs after the list's own, and what
// SaveToQzlFile writes opens again into the same songs.

#include "FuzzCommon.h"

#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(CSongListBase& list) {
    std::vector<std::string> out;
    for (int i = 0; CSongInfoBase* s = list.Access(i); ++i) out.push_back(s->GetSongName());
    return out;
}

std::string g_file, g_copy;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    g_file = qzfuzz::ScratchFile(".qzl");
    g_copy = qzfuzz::ScratchFile("-copy.qzl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!qzfuzz::WriteScratch(g_file, data, size)) return 0;
    CSongListBase list;
    CSongInfoBase* own = new CSongInfoBase();
    own->SetSongName("own");
    list.InsertOneSong(-1, own, 0);
    if (!list.OpenQzlFile(g_file)) {
        QZ_FUZZ_CHECK(Names(list) == std::vector<std::string>{"own"});
        return 0;
    }
    std::vector<std::string> names = Names(list);
    QZ_FUZZ_CHECK(!names.empty() && names[0] == "own");
    for (const std::string& n : names) QZ_FUZZ_CHECK(!n.empty());

    list.SaveToQzlFile(g_copy);
    CSongListBase reopened;
    QZ_FUZZ_CHECK(reopened.OpenQzlFile(g_copy));
    QZ_FUZZ_CHECK(Names(reopened) == names);
    return 0;
}
