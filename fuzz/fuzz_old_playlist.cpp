// Old play-list files imported from disk: arbitrary bytes never crash; a file
// is either refused with nothing appended, or yields exactly one song per
// child element of a "Playlist" root, appended after what the caller had.

#include "FuzzCommon.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/SongInfoBase.h"

#include <string>
#include <vector>

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    g_file = qzfuzz::ScratchFile(".xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!qzfuzz::WriteScratch(g_file, data, size)) return 0;
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongInfoBase* mine = new CSongInfoBase();
    std::vector<CSongInfoBase*> songs{mine};
    const int result = mgr.LoadSongsFromOldXmlFile(g_file, songs);

    QzLib::Xml::XmlNode doc;
    size_t elements = 0;
    const bool old = doc.LoadFile(g_file) && doc.IsValid() && doc.TagName() == "Playlist";
    if (old)
        for (QzLib::Xml::iterator it = doc.ChildBegin(); it != doc.ChildEnd(); ++it) ++elements;
    QZ_FUZZ_CHECK(result == (old ? 1 : 0));
    QZ_FUZZ_CHECK(songs.size() == 1 + elements);
    QZ_FUZZ_CHECK(songs[0] == mine);
    for (CSongInfoBase* s : songs) {
        QZ_FUZZ_CHECK(s != nullptr);
        delete s;
    }
    return 0;
}
