/*
 * Builds a tree of one top list, its groups and their lists inside a CSongListMgr, then has the
 * library write it to disk; a refusal noticed on the way becomes a GenError. The TreeWriter
 * constructor creates the folder and the top list that every group hangs from, so List needs a
 * result of Group, Add needs a result of List, and Save comes last. List also records each list in
 * lists_, which is what Save walks to write the list files.
 */
#include "GenCommon.h"

#include "FolderGen.h"

namespace qzgen {

const char* const kTopName = "播放列表";

std::string MainFileName() { return std::string(kTopName) + ".pl"; }

std::string Gbk(const std::string& utf8) {
    std::string out;
    if (!QzPlatform::Utf8ToGbk(utf8, out)) throw GenError("no GBK form for \"" + utf8 + "\"");
    return out;
}

TreeWriter::TreeWriter(const std::string& folder) : folder_(folder) {
    if (!QzLib::Dir::MakeDir(folder_)) throw GenError("cannot create the folder");
    // The CD-list main file lives under the play-list folder.
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, folder_);
    mgr_.reset(new CSongListMgr(&factory_));
    top_ = factory_.CreateSongList();
    top_->SetName(Gbk(kTopName));
    mgr_->AddSongList(nullptr, top_, 0);
}

TreeWriter::~TreeWriter() = default;

CSongListBase* TreeWriter::Group(const std::string& name) {
    CSongListBase* group = top_->CreateSongList();
    group->SetName(name);
    // A refused node has not joined the tree, so it is deleted here before the throw; List does
    // the same.
    if (mgr_->AddSongList(top_, group, -1) != ListNameOk) {
        delete group;
        throw GenError("the library refused a group name");
    }
    return group;
}

CSongListBase* TreeWriter::List(CSongListBase* group, const std::string& name) {
    CSongListBase* list = group->CreateSongList();
    list->SetName(name);
    if (mgr_->AddSongList(group, list, -1) != ListNameOk) {
        delete list;
        throw GenError("the library refused a list name");
    }
    // The group's exact name decides where its lists are stored, so a group spelled differently is
    // treated as an ordinary one.
    const bool cd = group->GetName() == "HIFI_CD";
    const std::string where = cd ? CSongListBase::GetCdListDirPath() : folder_;
    if (cd && !QzLib::Dir::MakeDir(where)) throw GenError("cannot create the CD-list folder");
    list->SetLocalPath(where);
    lists_.push_back(list);
    return list;
}

void TreeWriter::Add(CSongListBase* list, CSongInfoBase* song, int32_t addTime) {
    if (mgr_->AddSongInfo(list, song, -1) < 0) throw GenError("the library refused a song");
    song->SetAddTime(addTime);
}

void TreeWriter::Save() {
    for (CSongListBase* list : lists_) {
        list->SaveToFile(list->GetLocalPath());
        std::string path;
        list->GetFilePath(path);
        // Success is judged from the disk: the list file must exist and no ".temp" file may remain
        // beside it.
        if (!QzPlatform::FileExists(path) || QzPlatform::FileExists(path + ".temp"))
            throw GenError("could not save a list file");
    }
    if (!mgr_->SaveSongListMainFile(nullptr, folder_ + Gbk(MainFileName())))
        throw GenError("could not save the main file");
}

void SetNetResource(CSongInfoBase* song, const std::string& format, CNetResource* res) {
    const enNetSongFormat f = MusicFormat(format, 0);
    res->SetFormat(static_cast<uint32_t>(f));
    if (format == "wma") song->SetWMA(res);
    else if (format == "mp3") song->SetMP3(res);
    else if (format == "ape") song->SetAPE(res);
    else if (format == "flac") song->SetFLAC(res);
    else if (format == "aac") song->SetAAC(res);
    else if (format == "mkv") song->SetMKV(res);
    else if (format == "mp4") song->SetMP4(res);
    else {
        // The resource is released on this path too, so a caller must not touch or delete it after
        // the throw.
        delete res;
        throw GenError("no network slot for the format \"" + format + "\"");
    }
}

}  // namespace qzgen
