// The smallest host: a manager over a tree of play lists, songs added to a
// list, the list and the tree saved to a folder, then read back by a second
// manager as a player does at its next start.
//
//   minimal_host FOLDER
#include <datadef/QzDataDef.h>

#include "ExampleTree.h"

#include <cstdio>
#include <string>

using example::Check;

int main(int argc, char** argv) {
    const std::string folder = example::FolderArg(argc, argv);
    // The library finds the play-list folder (CD lists, repairs) through here.
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, folder);
    const std::string mainFile = folder + example::kMainFile;

    BaseListCreater factory;  // must outlive the managers that use it
    {
        CSongListMgr mgr(&factory);

        // Top list, one group, one list that keeps its songs in its own file.
        // AddSongList takes each list over only when it returns ListNameOk.
        CSongListBase* top = factory.CreateSongList();
        top->SetName(example::kTop);
        Check(mgr.AddSongList(nullptr, top, 0) == ListNameOk, "add the top list");
        CSongListBase* group = top->CreateSongList();
        group->SetName(example::kGroup);
        Check(mgr.AddSongList(top, group, -1) == ListNameOk, "add the group");
        CSongListBase* list = group->CreateSongList();
        list->SetName(example::kDefault);
        Check(mgr.AddSongList(group, list, -1) == ListNameOk, "add the list");
        list->SetLocalPath(folder);

        // AddSongInfo gives the song's position, or -1 when the list did not
        // take it (the song is then still the caller's).
        const char* names[] = {"Morning", "Noon", "Night"};
        for (const char* name : names) {
            CSongInfoBase* song = list->CreateSongInfo();
            song->SetSongName(name);
            song->SetArtist("The Examples");
            if (mgr.AddSongInfo(list, song, -1) < 0) {
                delete song;
                Check(false, "add a song");
            }
        }

        // The list's own file, then the main file with the tree's shape.
        list->SaveToFile(folder);
        Check(mgr.SaveSongListMainFile(nullptr, mainFile) == 1, "save the main file");
    }  // the manager destroys its tree

    // Next start: read the tree, make it the manager's, and find the list by
    // its full name. Its songs are read from its file when first asked for.
    CSongListMgr mgr(&factory);
    CSongListBase* top = nullptr;
    Check(mgr.LoadSongListFromXmlFile(mainFile, top) == 1 && top, "read the main file");
    Check(mgr.AddSongList(nullptr, top, 0) == ListNameOk, "add the tree");
    CSongListBase* list = nullptr;
    const std::string fullName = std::string(example::kTop) + "->" + example::kGroup + "->" +
                                 example::kDefault;
    Check(mgr.GetSongList(fullName, list) == 1 && list, "find the list again");
    std::vector<CSongInfoBase*> songs;
    Check(mgr.GetListAllSongInfos(list, songs) == 1, "get the songs");  // lent, not given
    Check(songs.size() == 3 && songs[2]->GetSongName() == "Night", "the songs came back");
    std::printf("minimal_host: %zu songs read back, the last \"%s\"\n", songs.size(),
                songs.back()->GetSongName().c_str());
    return 0;
}
