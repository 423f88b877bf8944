// Each qzlist command on a scratch copy of the sample folder, its effect read
// back through the library.

#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace tooltest {
namespace {

const std::string kDefault = "列表组1->默认列表";
const std::string kFavourites = "列表组1->我的收藏";
const std::string kRunning = "列表组2->跑步歌单";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of `songs` output that carry the hit mark.
std::vector<int> MarkedPositions(const std::string& out) {
    // A marked line starts with a blank, a star and a blank. The position follows after these
    // three characters; atoi skips further padding and stops at the first character that is not a
    // digit. The results keep the order of the lines, so they can be compared with an ordered
    // list.
    std::vector<int> marked;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 3, " * ") == 0) marked.push_back(std::atoi(line.c_str() + 3));
    return marked;
}

TEST(ToolRead, ReadingCommandsShowTheFolderAndLeaveItAsItIs) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    RunResult tree = s.ToolOn({"tree"});
    ASSERT_EQ(0, tree.status) << tree.err;
    for (const char* part : {"列表组1", "默认列表", "16 songs", "我的收藏", "sorted by artist, ascending",
                             "grouphist", "groupplaying", "音乐电台", "华语金曲电台", "radio", "HIFI_CD",
                             "乐与怒", "45 songs in 6 lists"})
        EXPECT_TRUE(Has(tree.out, part)) << part << "\n" << tree.out;

    // The same list by every form of its name.
    RunResult full = s.ToolOn({"songs", "播放列表->" + kDefault});
    // The full name from the top list down gives the reference output; the shorter forms below
    // must print exactly the same.
    ASSERT_EQ(0, full.status) << full.err;
    for (const std::string& name : {kDefault, std::string("列表组1/默认列表"), std::string("默认列表")}) {
        RunResult r = s.ToolOn({"songs", name});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(full.out, r.out) << name;
    }
    EXPECT_TRUE(Has(full.out, "晴天")) << full.out;
    EXPECT_TRUE(Has(full.out, "Bohemian Rhapsody"));
    // Checked once at the end, so it covers all the reading commands above together.
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

// Song names of every byte form the library may hold, as `songs` shows them:
// GBK characters, four-byte GB18030 ones, and bytes that are not text, shown
// as escapes with the rest of the name still converted. A four-byte code is
// text only where the system converts GB18030 (not under a plain 936).
TEST(ToolRead, SongsShowsEveryByteFormOfANameAsUtf8OrEscapes) {
    // Decides the expected text of the second row alone; the other rows hold under either code
    // page.
    const bool fourByteCodes = QzPlatform::GetGbCodePage() == 54936;
    // Some literals are split because a hex escape swallows every hex digit after it: the "B"
    // following \xA5 would become part of the number. The expected texts show the rule for bytes
    // that form no character: the lead byte is escaped and reading resumes at the very next byte.
    // So without four-byte codes 81 30 81 30 becomes \x81, the digit 0, \x81 and 0 again, and a 7F
    // after a lone lead byte passes through unchanged.
    const std::pair<std::string, std::string> kCases[] = {
        {"A\xB2\xA5" "B", "A播B"},
        {"\x81\x30\x81\x30" "x", fourByteCodes ? "\xC2\x80" "x" : "\\x81" "0\\x81" "0x"},
        {"\xB2\xA5\xFF\xB7\xC5", "播\\xFF放"},
        {"z\x80", "z\\x80"},
        {"\xB2\xA5\xB2", "播\\xB2"},
        {"q\xB2\x7F", "q\\xB2\x7F"},
        {"\xA1\xA1" "end", "\xE3\x80\x80" "end"},
    };
    Sample s;
    {
        Tree tree(s.Lists());
        CSongListBase* list = tree.List(kDefault);
        ASSERT_NE(list, nullptr);
        const std::vector<CSongInfoBase*> songs = tree.Songs(kDefault);
        // There must be a song for every case, or the loop below would index past the end.
        ASSERT_GE(songs.size(), sizeof kCases / sizeof kCases[0]);
        for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) songs[i]->SetSongName(kCases[i].first);
        list->SaveToFile(s.Lists());
    }
    RunResult r = s.ToolOn({"songs", kDefault});
    ASSERT_EQ(0, r.status) << r.err;
    // The blanks on both sides pin the whole name: a name with anything extra at either end would
    // not match.
    for (const auto& c : kCases) EXPECT_TRUE(Has(r.out, "  " + c.second + " ")) << c.second << "\n" << r.out;
}

TEST(ToolRead, SearchMarksExactlyTheSongsThatMatchByTextOrPinyin) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    Tree tree(s.Lists());
    // Worked out from the library's own data rather than written down, so the search is checked
    // against the artists actually stored.
    std::vector<int> jay;  // positions (from 1) of the songs of 周杰伦
    const std::vector<CSongInfoBase*> songs = tree.Songs(kDefault);
    for (size_t i = 0; i < songs.size(); ++i)
        if (U(songs[i]->GetArtist()) == "周杰伦") jay.push_back(static_cast<int>(i) + 1);
    ASSERT_EQ(5u, jay.size());

    struct Case {
        std::string text;
        std::vector<int> expected;
    };
    // "tiankong" begins at the second syllable of 海阔天空 and matches; "iankong" is part of the same
    // pinyin but begins inside a syllable and must not. The positions 12 and 9 are those of the
    // sample list.
    const Case cases[] = {
        {"周杰伦", jay},         // plain text
        {"zhoujielun", jay},     // full pinyin
        {"zhou jie lun", jay},   // spaces dropped for the pinyin query
        {"zjl", jay},            // initials
        {"queen", {12}},         // Latin, any case
        {"tiankong", {9}},       // 海阔天空, from a syllable start
        {"iankong", {}},         // not from a syllable start
        {"no such song", {}},
    };
    for (const Case& c : cases) {
        RunResult r = s.ToolOn({"search", kDefault, c.text});
        ASSERT_EQ(0, r.status) << c.text << ": " << r.err;
        // Without --hits the whole list is printed and the matches are only marked. Comparing the
        // full list of positions catches extra marks as well as missing ones.
        EXPECT_EQ(c.expected, MarkedPositions(r.out)) << c.text << "\n" << r.out;
    }
    RunResult hits = s.ToolOn({"search", kDefault, "zjl", "--hits"});
    EXPECT_EQ(jay, MarkedPositions(hits.out));
    // A song that does not match must now be absent and not just unmarked.
    EXPECT_FALSE(Has(hits.out, "Yesterday")) << hits.out;
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

TEST(ToolRead, LoadingMethodsGiveTheSameTreeAndProgressIsPlainLinesOffATerminal) {
    Sample s;
    // A changing command loads every list (`songs` reads only its own): a dry
    // run shows the result without saving it.
    RunResult worker = s.ToolOn({"-n", "sort", kDefault, "name"});
    ASSERT_EQ(0, worker.status) << worker.err;
    for (const char* method : {"overlapped", "demand"}) {
        RunResult r = s.Tool({"--method", method, "-n", s.Lists(), "sort", kDefault, "name"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(worker.out, r.out) << method;
    }
    EXPECT_TRUE(Has(worker.err, "loading: 4/4 lists")) << worker.err;
    EXPECT_TRUE(Has(worker.err, "loaded 4 lists, 39 songs")) << worker.err;
    // The test captures the error stream, so it is no terminal: a progress line that redraws
    // itself with a carriage return would fill a log with junk.
    EXPECT_EQ(std::string::npos, worker.err.find('\r'));
    RunResult quiet = s.Tool({"-q", "-n", s.Lists(), "sort", kDefault, "name"});
    // Quiet means no message at all on success, not just fewer.
    EXPECT_EQ("", quiet.err);
}

TEST(ToolSort, TheSameSortAgainCyclesTheDirectionAndEndsInTheDefaultOrder) {
    Sample s;
    // The order before any sort, which the last step must bring back.
    const std::vector<std::string> original = Tree(s.Lists()).Names(kDefault);
    std::vector<std::string> byName = original;
    // Names compare as the library's text sort does in the C locale: GBK bytes.
    std::sort(byName.begin(), byName.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(G(a).c_str(), G(b).c_str()) < 0;
    });
    // Reversing the ascending names gives the expected descending order even with repeated names,
    // because equal names stand side by side whichever comes first.
    std::vector<std::string> byNameDesc(byName.rbegin(), byName.rend());

    // What the saved list must look like after one run: its sort type, its direction and the order
    // of its names.
    struct Step {
        uint32_t type;
        int asc;
        const std::vector<std::string>* order;
    };
    // The same command runs three times, each on what the last one saved: name ascending, name
    // descending, and then, because of --to-default, type 15 with the original order.
    const Step steps[] = {{0, 1, &byName}, {0, 0, &byNameDesc}, {15, 1, &original}};
    for (const Step& step : steps) {
        RunResult r = s.ToolOn({"sort", kDefault, "name", "--to-default"});
        ASSERT_EQ(0, r.status) << r.err;
        Tree tree(s.Lists());
        CSongListBase* list = tree.List(kDefault);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(step.type, list->GetDwSortType());
        EXPECT_EQ(step.asc, list->IsAscSort());
        // Equal names may come in either order: compare the names only.
        EXPECT_EQ(*step.order, tree.Names(kDefault)) << r.out;
    }
    // By number, and by the enumerator's name.
    ASSERT_EQ(0, s.ToolOn({"sort", kDefault, "3"}).status);
    EXPECT_EQ(3u, Tree(s.Lists()).List(kDefault)->GetDwSortType());
    // The first sort by play count goes from most to least, unlike the first one by name, hence
    // the direction 0.
    ASSERT_EQ(0, s.ToolOn({"sort", kDefault, "SongSortPlayedTimes"}).status);
    Tree tree(s.Lists());
    EXPECT_EQ(0, tree.List(kDefault)->IsAscSort());
    const std::vector<CSongInfoBase*> songs = tree.Songs(kDefault);
    // Strictly greater, so songs with equal counts are accepted in either order.
    EXPECT_TRUE(std::is_sorted(songs.begin(), songs.end(), [](CSongInfoBase* a, CSongInfoBase* b) {
        return a->GetPlayedTimes() > b->GetPlayedTimes();
    }));
}

TEST(ToolSort, ShuffleKeepsTheSongsAndDefaultRestoresTheirOrder) {
    Sample s;
    const std::vector<std::string> original = Tree(s.Lists()).Names(kDefault);
    // The fixed seed gives the same shuffle in each run, so the check that the order changed
    // cannot fail by chance now and then.
    RunResult r = s.ToolOn({"shuffle", kDefault, "--seed", "7"});
    ASSERT_EQ(0, r.status) << r.err;
    {
        Tree tree(s.Lists());
        EXPECT_EQ(11u, tree.List(kDefault)->GetDwSortType());
        std::vector<std::string> shuffled = tree.Names(kDefault);
        EXPECT_NE(original, shuffled);
        // Sorted copies are compared, which ignores the order but still notices a lost, added or
        // doubled song.
        std::vector<std::string> a = original;
        std::sort(a.begin(), a.end());
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(a, shuffled);
    }
    ASSERT_EQ(0, s.ToolOn({"default", kDefault}).status);
    // The shuffle must not touch the default order the list remembers; this fails if it renumbered
    // the songs.
    EXPECT_EQ(original, Tree(s.Lists()).Names(kDefault));
}

TEST(ToolSongs, DedupeRemovesTheLaterCopiesOnceAndThenFindsNone) {
    Sample s;
    RunResult r = s.ToolOn({"dedupe", kDefault});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "removed 3 duplicates")) << r.out;
    Tree tree(s.Lists());
    const std::vector<std::string> names = tree.Names(kDefault);
    // 16 songs less the 3 duplicates. Each of the three names checked below must be left exactly
    // once.
    ASSERT_EQ(13u, names.size());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "晴天"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "十年"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Yesterday"));
    // The first copy stays: 晴天 with its network resource and play count.
    EXPECT_EQ(87, tree.Songs(kDefault)[0]->GetPlayedTimes());

    // With nothing to remove the second run must not alter a single byte, which also shows that
    // the first left no duplicate behind.
    const auto before = Snapshot(s.Lists());
    RunResult again = s.ToolOn({"dedupe", kDefault});
    EXPECT_EQ(0, again.status);
    EXPECT_TRUE(Has(again.out, "no duplicates")) << again.out;
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

TEST(ToolSongs, AddMoveAndDeleteByPosition) {
    Sample s;
    // Both files go in at position 2 in the order given, so they become songs 2 and 3, indexes 1
    // and 2, and the old song 2 moves to 4.
    RunResult add = s.ToolOn({"add", kRunning, s.Music() + "周杰伦 - 夜曲.mp3", s.Music() + "Coldplay - Yellow.flac",
                              "--at", "2"});
    ASSERT_EQ(0, add.status) << add.err;
    {
        Tree tree(s.Lists());
        const std::vector<CSongInfoBase*> songs = tree.Songs(kRunning);
        ASSERT_EQ(7u, songs.size());
        EXPECT_EQ("夜曲", U(songs[1]->GetSongName()));
        EXPECT_EQ("周杰伦", U(songs[1]->GetArtist()));
        ASSERT_NE(nullptr, songs[1]->GetLocalRes());
        EXPECT_EQ(static_cast<uint32_t>(NSF_MP3), songs[1]->GetLocalRes()->GetFormat());
        // The stored path is the absolute one with links and dots resolved, so the expected path
        // has to be resolved in the same way.
        EXPECT_EQ(std::filesystem::canonical(qztest::FsPath(s.Music() + "周杰伦 - 夜曲.mp3")).u8string(),
                  U(songs[1]->GetLocalRes()->GetPath()));
        EXPECT_EQ(416, songs[1]->GetLocalRes()->GetFileSize());
        EXPECT_EQ("Yellow", U(songs[2]->GetSongName()));
        EXPECT_EQ(static_cast<uint32_t>(NSF_FLAC), songs[2]->GetLocalRes()->GetFormat());
    }
    const std::vector<std::string> names = Tree(s.Lists()).Names(kRunning);
    // Positions count from 1: songs 1 and 3 go before song 6.
    ASSERT_EQ(0, s.ToolOn({"move", kRunning, "3", "1", "--to", "6"}).status);
    // The extra brackets keep the preprocessor from splitting the braced list at its commas into
    // several macro arguments.
    EXPECT_EQ((std::vector<std::string>{names[1], names[3], names[4], names[0], names[2], names[5], names[6]}),
              Tree(s.Lists()).Names(kRunning));
    // The list has seven songs, so 8 is the place after the last. The song moved is names[1],
    // which came first after the previous move.
    ASSERT_EQ(0, s.ToolOn({"move", kRunning, "1", "--to", "8"}).status);  // to the end
    EXPECT_EQ(names[1], Tree(s.Lists()).Names(kRunning).back());

    // The list now reads names 3, 4, 0, 2, 5, 6, 1. Positions 2 and 3 are names 4 and 0, and 7 is
    // name 1, again all counted before anything is removed; 3, 2, 5 and 6 remain.
    ASSERT_EQ(0, s.ToolOn({"delete", kRunning, "2-3", "7"}).status);
    EXPECT_EQ((std::vector<std::string>{names[3], names[2], names[5], names[6]}), Tree(s.Lists()).Names(kRunning));
}

// A group under the top list, written into the main file through the library
// (the tool makes lists inside groups only).
void AddGroup(const std::string& lists, const std::string& name) {
    // The manager gets its songs and lists through this factory. It is declared before the manager
    // and so destroyed after it, which keeps the pointer given to the manager valid throughout.
    struct Factory : ICreateFactory {
        CSongInfoBase* CreateSongInfo() override { return new CPlaySongInfo; }
        CSongListBase* CreateSongList() override { return new CPlayList; }
    } factory;
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, G(lists));
    CSongListMgr mgr(&factory);
    CSongListBase* top = nullptr;
    ASSERT_TRUE(mgr.LoadSongListFromXmlFile(G(lists + "播放列表.pl"), top) && top);
    // The loaded tree is first handed to the manager as its top, without a parent; only then is
    // the new group put below it.
    mgr.AddSongList(nullptr, top, 0);
    CSongListBase* group = top->CreateSongList();
    group->SetName(G(name));
    ASSERT_EQ(ListNameOk, mgr.AddSongList(top, group, -1));
    // Only the main file is saved: that is enough for later runs of the tool to find the group,
    // which has no songs of its own.
    ASSERT_TRUE(mgr.SaveSongListMainFile(nullptr, G(lists + "播放列表.pl")));
}

TEST(ToolLists, CreateRenameAndDeleteAListWithItsFile) {
    Sample s;
    ASSERT_EQ(0, s.ToolOn({"mklist", "列表组1", "新歌"}).status);
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-列表组1-新歌.pl")));
    ASSERT_NE(nullptr, Tree(s.Lists()).List("列表组1->新歌"));
    // Gives the list some content, so that the rename can be seen to carry the songs along and not
    // just create an empty file under the new name.
    ASSERT_EQ(0, s.ToolOn({"add", "列表组1->新歌", s.Music() + "周杰伦 - 夜曲.mp3"}).status);

    RunResult rename = s.ToolOn({"rename", "列表组1->新歌", "夜曲合集"});
    ASSERT_EQ(0, rename.status) << rename.err;
    // A list's file is named after the top list, the group and the list, so a rename has to move
    // it. Both halves are checked: the old file gone and the new one there.
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-列表组1-新歌.pl")));
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-列表组1-夜曲合集.pl")));
    EXPECT_EQ(nullptr, Tree(s.Lists()).List("列表组1->新歌"));
    EXPECT_EQ(std::vector<std::string>{"夜曲"}, Tree(s.Lists()).Names("列表组1->夜曲合集"));

    // Renaming a group of the user's own renames the files of its lists.
    AddGroup(s.Lists(), "我的分组");
    // The group is made first and then filled, so that there is a file whose name contains the
    // group's.
    ASSERT_EQ(0, s.ToolOn({"mklist", "我的分组", "歌单"}).status);
    ASSERT_EQ(0, s.ToolOn({"add", "我的分组->歌单", s.Music() + "周杰伦 - 夜曲.mp3"}).status);
    ASSERT_EQ(0, s.ToolOn({"rename", "我的分组", "新分组"}).status);
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-我的分组-歌单.pl")));
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-新分组-歌单.pl")));
    EXPECT_EQ(std::vector<std::string>{"夜曲"}, Tree(s.Lists()).Names("新分组->歌单"));

    ASSERT_EQ(0, s.ToolOn({"rmlist", "列表组1->夜曲合集"}).status);
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-列表组1-夜曲合集.pl")));
    Tree tree(s.Lists());
    EXPECT_EQ(nullptr, tree.List("列表组1->夜曲合集"));
    // Deleting one list must leave its sibling with all its songs.
    EXPECT_EQ(16u, tree.Names(kDefault).size());
}

TEST(ToolFiles, ImportAnOldPlayListAndExportThenOpenACompactListFile) {
    Sample s;
    RunResult imp = s.ToolOn({"import", kFavourites, s.OldFile()});
    ASSERT_EQ(0, imp.status) << imp.err;
    {
        Tree tree(s.Lists());
        const std::vector<CSongInfoBase*> songs = tree.Songs(kFavourites);
        // The 8 songs the list had and 6 imported ones, which start at index 8.
        ASSERT_EQ(14u, songs.size());
        EXPECT_EQ("忘情水", U(songs[8]->GetSongName()));
        EXPECT_EQ("刘德华", U(songs[8]->GetArtist()));
        ASSERT_NE(nullptr, songs[8]->GetLocalRes());
        // 爱如潮水 is a network song of the old format: a WMA resource with its id.
        ASSERT_NE(nullptr, songs[9]->GetWMA());
        EXPECT_EQ("3001", songs[9]->GetWMA()->GetRid());
        EXPECT_EQ(64, songs[9]->GetWMA()->GetPopularity());
        // The imported songs are numbered into the list's default order.
        EXPECT_GT(songs[8]->GetSongDefaultIndex(), songs[9]->GetSongDefaultIndex());
    }
    const std::string qzl = s.Scratch() + "收藏.qzl";
    const auto before = Snapshot(s.Lists());
    ASSERT_EQ(0, s.ToolOn({"export", kFavourites, qzl}).status);
    // Exporting only reads: the file goes to the scratch folder and the lists stay as they were.
    EXPECT_EQ(before, Snapshot(s.Lists()));
    ASSERT_TRUE(std::filesystem::exists(qztest::FsPath(qzl)));

    RunResult open = s.ToolOn({"open", kRunning, qzl});
    ASSERT_EQ(0, open.status) << open.err;
    Tree tree(s.Lists());
    std::vector<std::string> expected = tree.Names(kRunning);
    // The 5 songs that were there and the 14 opened, which must follow from index 5 in their own
    // order.
    ASSERT_EQ(19u, expected.size());
    const std::vector<std::string> favourites = tree.Names(kFavourites);
    EXPECT_TRUE(std::equal(favourites.begin(), favourites.end(), expected.begin() + 5));
    // Default order survives: back to it, the opened songs still follow the old ones.
    ASSERT_EQ(0, s.ToolOn({"default", kRunning}).status);
    EXPECT_EQ(expected, Tree(s.Lists()).Names(kRunning));
}

TEST(ToolFiles, DryRunChangesNothingAndSaveRewritesAReadableFolder) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    RunResult dry = s.Tool({"-n", s.Lists(), "delete", kDefault, "1"});
    ASSERT_EQ(0, dry.status) << dry.err;
    EXPECT_TRUE(Has(dry.out, "nothing saved"));
    EXPECT_EQ(before, Snapshot(s.Lists()));

    // Names are compared and not bytes, because save may write the same list in a different
    // layout.
    const std::vector<std::string> names = Tree(s.Lists()).Names(kDefault);
    ASSERT_EQ(0, s.ToolOn({"save"}).status);
    EXPECT_EQ(names, Tree(s.Lists()).Names(kDefault));
    EXPECT_EQ(2u, Tree(s.Lists()).Names("HIFI_CD->乐与怒").size());
    // The library's own check is asked too, so the folder is known to be readable by more than the
    // tool that wrote it.
    EXPECT_EQ(1, CSongListMgr::IsListValid(G(s.Main())));
}

TEST(ToolArchive, ValidateBackupAndRenew) {
    Sample s;
    RunResult valid = s.ToolOn({"validate"});
    EXPECT_EQ(0, valid.status) << valid.out << valid.err;
    EXPECT_TRUE(Has(valid.out, "the folder is valid")) << valid.out;

    const std::string archive = s.Scratch() + "lists.bak";
    RunResult backup = s.ToolOn({"backup", archive});
    ASSERT_EQ(0, backup.status) << backup.err;
    ASSERT_TRUE(std::filesystem::exists(qztest::FsPath(archive)));
    // Renewing restores the list files of the folder itself (the CD-list
    // folder below it is not part of the archive).
    auto topLevel = [&] {
        // Drops the entries whose path begins with "CDList". Erasing returns the next entry, so
        // the loop goes on from there and not from an iterator that is no longer valid.
        auto files = Snapshot(s.Lists());
        for (auto it = files.begin(); it != files.end();)
            it = it->first.compare(0, 6, "CDList") == 0 ? files.erase(it) : std::next(it);
        return files;
    };
    const auto before = topLevel();
    // Kept to show that renewing only reads the archive, so the same one can be used again.
    const std::string archiveBytes = qztest::ReadFileBytes(archive);

    // Damage the folder: a list loses songs, another its file.
    ASSERT_EQ(0, s.ToolOn({"delete", kDefault, "1-10"}).status);
    // Removed behind the tool's back, while the main file still names the list; validate has to
    // notice the gap.
    std::filesystem::remove(qztest::FsPath(s.Lists() + "播放列表-列表组2-跑步歌单.pl"));
    RunResult invalid = s.ToolOn({"validate"});
    EXPECT_EQ(1, invalid.status);
    EXPECT_TRUE(Has(invalid.out, "跑步歌单.pl: missing")) << invalid.out;

    RunResult renew = s.ToolOn({"renew", archive});
    ASSERT_EQ(0, renew.status) << renew.err;
    // The restored files equal the old ones byte for byte, and a stray extra file would show up
    // here as well.
    EXPECT_EQ(before, topLevel());
    EXPECT_EQ(archiveBytes, qztest::ReadFileBytes(archive));
    EXPECT_EQ(16u, Tree(s.Lists()).Names(kDefault).size());
    EXPECT_EQ(0, s.ToolOn({"validate"}).status);
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

TEST(ToolRepair, ValidateCountsWhatRepairThenSalvagesAndTheDamagedFileIsKept) {
    Sample s;
    const std::vector<std::string> names = Tree(s.Lists()).Names(kDefault);
    ASSERT_EQ(16u, names.size());
    // Cut short inside the sixth song.
    const std::string file = s.Lists() + "播放列表-列表组1-默认列表.pl";
    const std::string whole = qztest::ReadFileBytes(file);
    size_t at = 0;
    // Each search starts one past the last hit, so after six rounds the position is the line break
    // in front of the sixth song.
    for (int i = 0; i < 6; ++i) at = whole.find("\n\t<so ", at + 1);
    // Twelve characters from that line break are kept: the six of the pattern and six more of the
    // song's attributes. The file thus ends inside the sixth song, with five whole ones before it.
    const std::string damaged = whole.substr(0, at + 12);
    qztest::WriteFileBytes(file, damaged);

    RunResult validate = s.ToolOn({"validate"});
    EXPECT_EQ(1, validate.status);
    // The same count must come back from repair below: validate's forecast has to match what is
    // really salvaged.
    EXPECT_TRUE(Has(validate.out, "a repair would salvage 5 songs (1 damaged stretch passed over)"))
        << validate.out;
    const auto before = Snapshot(s.Lists());
    RunResult dry = s.Tool({"-n", s.Lists(), "repair"});
    EXPECT_EQ(0, dry.status) << dry.err;
    EXPECT_TRUE(Has(dry.out, "dry run: nothing repaired")) << dry.out;
    EXPECT_EQ(before, Snapshot(s.Lists()));

    RunResult repair = s.ToolOn({"repair"});
    ASSERT_EQ(0, repair.status) << repair.out << repair.err;
    EXPECT_TRUE(Has(repair.out, "salvaged 5 songs (1 damaged stretch passed over); the damaged file is kept as " +
                                    file + ".damaged"))
        << repair.out;
    // The five songs before the cut, in their old order; the sixth and all after it are gone from
    // the list.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), Tree(s.Lists()).Names(kDefault));
    // The damaged bytes are kept unchanged beside the new file, so a better salvage can still be
    // tried by hand.
    EXPECT_EQ(damaged, qztest::ReadFileBytes(file + ".damaged"));
    EXPECT_EQ(0, s.ToolOn({"validate"}).status);
    // The kept .damaged file must not count as a list in need of repair, or every later run would
    // find work again.
    RunResult again = s.ToolOn({"repair"});
    EXPECT_EQ(0, again.status);
    EXPECT_TRUE(Has(again.out, "nothing to repair")) << again.out;
}

}  // namespace
}  // namespace tooltest
