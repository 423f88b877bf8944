// Importing another player's play list and searching it: an extended M3U
// file is read into new songs (made by the list, so they are of its kind),
// the songs are handed to a list, and the list is searched by text, by full
// pinyin and by pinyin initials, as a player's search box does.
//
//   import_search FOLDER
#include <datadef/QzDataDef.h>

#include "ExampleTree.h"

#include <cstdio>
#include <string>
#include <vector>

using example::Check;

int main(int argc, char** argv) {
    const std::string folder = example::FolderArg(argc, argv);
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, folder);

    // A play list as another player writes it (UTF-8 here; GBK, UTF-16 and
    // others are detected too).
    const std::string m3u = folder + "road trip.m3u8";
    std::FILE* f = std::fopen(m3u.c_str(), "wb");
    Check(f != nullptr, "create the play list");
    std::fputs("#EXTM3U\n"
               "#EXTINF:215,\xe5\x91\xa8\xe6\x9d\xb0\xe4\xbc\xa6 - \xe4\xb8\x83\xe9\x87\x8c\xe9\xa6\x99\n"  // 周杰伦 - 七里香
               "/music/qilixiang.mp3\n"
               "#EXTINF:240,Queen - Bohemian Rhapsody\n"
               "/music/bohemian.flac\n"
               "#EXTINF:198,\xe7\x8e\x8b\xe8\x8f\xb2 - \xe7\xba\xa2\xe8\xb1\x86\n"  // 王菲 - 红豆
               "/music/hongdou.mp3\n",
               f);
    Check(std::fclose(f) == 0, "write the play list");

    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = factory.CreateSongList();
    top->SetName(example::kTop);
    Check(mgr.AddSongList(nullptr, top, 0) == ListNameOk, "add the top list");
    CSongListBase* group = top->CreateSongList();
    group->SetName(example::kGroup);
    Check(mgr.AddSongList(top, group, -1) == ListNameOk, "add the group");
    CSongListBase* list = group->CreateSongList();
    list->SetName("road trip");
    Check(mgr.AddSongList(group, list, -1) == ListNameOk, "add the list");

    // The reader appends new songs that the caller owns until a list takes them.
    QzInterchange::ReadOptions options;
    options.makeSong = [list] { return list->CreateSongInfo(); };
    std::vector<CSongInfoBase*> songs;
    QzInterchange::Report report;
    Check(QzInterchange::ReadPlaylist(m3u, options, songs, report), report.error.c_str());
    std::printf("read %llu songs from %s (%s, %s)\n",
                static_cast<unsigned long long>(report.songs), QzInterchange::FormatName(report.format),
                report.encoding.c_str(), report.encodingSource.c_str());
    Check(songs.size() == 3, "three songs imported");
    Check(mgr.AddSongInfo(list, songs, -1) >= 0, "the list takes the songs");  // now the list's

    // Texts are GBK: 周杰伦 is "\xd6\xdc\xbd\xdc\xc2\xd7".
    struct Query {
        const char* text;
        const char* shown;
        size_t hits;
    };
    const Query queries[] = {
        {"queen", "queen", 1},                  // text, case-blind for ASCII
        {"\xd6\xdc\xbd\xdc\xc2\xd7", "\xe5\x91\xa8\xe6\x9d\xb0\xe4\xbc\xa6", 1},  // 周杰伦
        {"hongdou", "hongdou", 1},              // full pinyin of 红豆
        {"wf", "wf", 1},                        // initials of 王菲
        {"zz top", "zz top", 0},
    };
    for (const Query& q : queries) {
        // SelectBySearch marks the matching songs and gives their number.
        const int count = mgr.SelectBySearch(list, q.text);
        std::vector<CSongInfoBase*> hits;  // lent: the list keeps them
        Check(mgr.GetSearchSelectedSong(list, hits) == 1, "get the hits");
        std::string first;
        if (!hits.empty()) QzPlatform::GbkToUtf8(hits.front()->GetSongName(), first);
        std::printf("  search \"%s\": %d hit%s%s%s\n", q.shown, count, count == 1 ? "" : "s",
                    hits.empty() ? "" : ", first ", first.c_str());
        Check(count == static_cast<int>(q.hits) && hits.size() == q.hits, "the expected hits");
    }
    mgr.CancleSearchSelect(list);
    std::printf("import_search: done\n");
    return 0;
}
