#pragma once

// What both generators share: a manager over play lists that builds the tree
// and writes it with the library's own save operations.

#include "datadef/QzDataDef.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qzgen {

struct GenError : std::runtime_error {
    explicit GenError(const std::string& m) : std::runtime_error(m) {}
};

// UTF-8 to GBK; throws GenError naming the text when it has no GBK form.
std::string Gbk(const std::string& utf8);

extern const char* const kTopName;  // 播放列表, UTF-8

class PlayFactory : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override { return new CPlaySongInfo; }
    CSongListBase* CreateSongList() override { return new CPlayList; }
};

class TreeWriter {
public:
    // `folder` is the play-list folder (GBK, ends with "/"); it is created.
    explicit TreeWriter(const std::string& folder);
    ~TreeWriter();

    CSongListMgr& Mgr() { return *mgr_; }
    // A group under the top list (GBK name).
    CSongListBase* Group(const std::string& name);
    // A list with a file of its own in the group; CD lists keep theirs in the
    // CD-list folder.
    CSongListBase* List(CSongListBase* group, const std::string& name);
    // Hands the song to the list, then gives it `addTime` (the add time the
    // library sets is now).
    void Add(CSongListBase* list, CSongInfoBase* song, int32_t addTime);
    // Writes every list file, then the main files. Throws GenError.
    void Save();

private:
    std::string folder_;
    PlayFactory factory_;
    std::unique_ptr<CSongListMgr> mgr_;
    CSongListBase* top_ = nullptr;
    std::vector<CSongListBase*> lists_;
};

// A network resource in the slot of `format` ("wma", "mp3", "ape", "flac",
// "aac", "mkv", "mp4"); throws GenError for another.
void SetNetResource(CSongInfoBase* song, const std::string& format, CNetResource* res);

}  // namespace qzgen
