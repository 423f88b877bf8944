// Song-file text, as the background loader hands it to a list. Whatever
// loads, the list writes back (as its file would hold it); that text must load
// into the same songs, and from the second round on the text must not change:
// saving what was read never loses a song.

#include "FuzzCommon.h"
#include "FuzzSongList.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <string>
#include <vector>

namespace {

class FuzzList : public qzfuzz::SongFileList {
public:
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; CSongInfoBase* s = Access(i); ++i) out.push_back(s->GetSongName());
        return out;
    }
};

}  // namespace

QZ_FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = qzfuzz::AsText(data, size);
    FuzzList first;
    if (!first.RealLoadSongInfoFromString(text.c_str())) {
        QZ_FUZZ_CHECK(first.CountSongs() == 0);
        return 0;
    }
    const std::vector<std::string> names = first.Names();
    for (const std::string& n : names) QZ_FUZZ_CHECK(!n.empty());

    const std::string saved1 = first.SongFileText();
    FuzzList second;
    QZ_FUZZ_CHECK(second.RealLoadSongInfoFromString(saved1.c_str()) == 1);
    QZ_FUZZ_CHECK(second.Names() == names);

    const std::string saved2 = second.SongFileText();
    FuzzList third;
    QZ_FUZZ_CHECK(third.RealLoadSongInfoFromString(saved2.c_str()) == 1);
    QZ_FUZZ_CHECK(third.Names() == names);
    if (third.SongFileText() != saved2) {
        std::fprintf(stderr, "song file text changed on a second round trip\n--\n%s\n--\n%s\n",
                     saved2.c_str(), third.SongFileText().c_str());
        std::abort();
    }
    return 0;
}
