#pragma once

// Songs and lists for the list-node tests.

#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <string>
#include <vector>

namespace qztest {

// A song with a name and, optionally, a resource id and a local file.
inline CSongInfoBase* MakeSong(const std::string& name, const std::string& rid = "",
                               const std::string& localPath = "", int serial = -1) {
    CSongInfoBase* song = new CSongInfoBase();
    song->SetSongName(name);
    if (!rid.empty()) song->SetRid(rid);
    if (!localPath.empty()) {
        CLocalResource* res = new CLocalResource();
        res->SetPath(localPath);
        song->SetLocalRes(res);
    }
    song->SetSongDefaultIndex(serial);
    return song;
}

inline CSongInfoBase* MakeCloudSong(const std::string& name, uint32_t sign1, uint32_t sign2) {
    CSongInfoBase* song = new CSongInfoBase();
    song->SetSongName(name);
    CCloudResource* res = new CCloudResource();
    res->SetSig(Sign(sign1, sign2));
    song->SetCloudRes(res);
    return song;
}

// The serial numbers of a list's songs, in list order.
inline std::vector<int> Serials(CSongListBase& list) {
    std::vector<int> out;
    for (int i = 0; CSongInfoBase* s = list.Access(i); ++i) out.push_back(s->GetSongDefaultIndex());
    return out;
}

inline std::vector<std::string> Names(CSongListBase& list) {
    std::vector<std::string> out;
    for (int i = 0; CSongInfoBase* s = list.Access(i); ++i) out.push_back(s->GetSongName());
    return out;
}

// A node under `parent` (null for a detached one), named `name`.
inline CSongListBase* MakeList(CSongListBase* parent, const std::string& name) {
    CSongListBase* list = new CSongListBase();
    list->SetName(name);
    if (parent) parent->AttachChild(list, -1);
    return list;
}

// GBK names of the fixed nodes.
constexpr const char kPlayListsName[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";
constexpr const char kGroup1Name[] = "\xc1\xd0\xb1\xed\xd7\xe9" "1";
constexpr const char kGroup2Name[] = "\xc1\xd0\xb1\xed\xd7\xe9" "2";
constexpr const char kDefaultListName[] = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";

}  // namespace qztest
