// A Windows host of the DLL, written from the public header alone as a
// player's developer would: <windows.h> comes first (its A/W macros must not
// reach the library's names), paths are GBK with backslashes, and the loop
// that hands the loaded songs over waits on a Win32 event.
//
// It builds a tree with Chinese names in a fresh folder under %TEMP%, saves
// it, reads the main file into a second manager and loads every list's songs
// in the background with overlapped reads (method 2), then checks that every
// song arrived with its fields, and that the files carry their real (UTF-16)
// names on disk. Exit 0 when all holds.
#include <windows.h>

#include <datadef/QzDataDef.h>

#include <windows.h>  // a second time, after the library's headers

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kLists = 6;
const int kSongsPerList = 300;

const std::string kTop = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";      // 播放列表
const std::string kGroup = "\xc1\xd0\xb1\xed\xd7\xe9" "1";        // 列表组1
const std::string kSong = "\xb8\xe8\xc7\xfa";                     // 歌曲
const std::string kArtist = "\xb8\xe8\xca\xd6";                   // 歌手
const std::string kFolder = "\xb2\xe2\xca\xd4\xc1\xd0\xb1\xed";    // 测试列表

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "windows host: FAILED: %s\n", what.c_str());
        ++failures;
    }
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "windows host: FAILED: %s\n", what.c_str());
    std::exit(1);
}

std::string ListName(int i) { return kFolder + " " + std::to_string(i + 1); }
std::string SongName(int list, int n) {
    return kSong + " " + std::to_string(list + 1) + "-" + std::to_string(n + 1);
}

std::wstring Wide(const std::string& gbk) {
    std::u16string utf16;
    if (!QzPlatform::GbkToUtf16(gbk, utf16)) Fail("GBK to UTF-16: " + gbk);
    return std::wstring(utf16.begin(), utf16.end());
}

// The tree: top -> group -> kLists lists, each with its own file.
void WriteTree(const std::string& folder, const std::string& mainFile) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = factory.CreateSongList();
    top->SetName(kTop);
    if (mgr.AddSongList(nullptr, top, 0) != ListNameOk) Fail("add the top list");
    CSongListBase* group = top->CreateSongList();
    group->SetName(kGroup);
    if (mgr.AddSongList(top, group, -1) != ListNameOk) Fail("add the group");
    for (int i = 0; i < kLists; ++i) {
        CSongListBase* list = group->CreateSongList();
        list->SetName(ListName(i));
        if (mgr.AddSongList(group, list, -1) != ListNameOk) Fail("add a list");
        list->SetLocalPath(folder);
        for (int n = 0; n < kSongsPerList; ++n) {
            CSongInfoBase* song = list->CreateSongInfo();
            song->SetSongName(SongName(i, n));
            song->SetArtist(kArtist);
            if (mgr.AddSongInfo(list, song, -1) < 0) {
                delete song;
                Fail("add a song");
            }
        }
        list->SaveToFile(folder);
    }
    if (mgr.SaveSongListMainFile(nullptr, mainFile) != 1) Fail("save the main file");
}

// Hears the loader on the loop's thread (from RunPending).
class Listener : public IListLoadingListener {
public:
    int OnListLoadingProgress(CSongListBase*, unsigned int loaded, unsigned int) override {
        songs += loaded;
        return 0;
    }
    int OnTreeLoadingComplete(int success, CSongListBase*) override {
        done = true;
        ok = success == 1;
        return 0;
    }
    unsigned int songs = 0;
    bool done = false;
    bool ok = false;
};

void LoadInBackground(const std::string& folder, const std::string& mainFile) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = nullptr;
    if (mgr.LoadSongListFromXmlFile(mainFile, top) != 1 || !top) Fail("read the main file");
    if (mgr.AddSongList(nullptr, top, 0) != ListNameOk) Fail("add the tree");

    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake) Fail("CreateEventW");
    Listener listener;
    {
        CWorkQueue queue;
        // Called on the queue's threads: only wake the loop.
        queue.SetWakeCallback([wake] { SetEvent(wake); });
        mgr.SetLoadingMethod(LoadMethodOverlapped);
        if (mgr.GetLoadMethod() != LoadMethodOverlapped) Fail("method 2 not taken");
        if (!mgr.StartLoading(&queue, &listener)) Fail("start loading");
        while (!listener.done) {
            if (WaitForSingleObject(wake, 20000) != WAIT_OBJECT_0) Fail("not woken within 20 s");
            queue.RunPending();
        }
        queue.Stop();
        queue.SetWakeCallback(nullptr);
    }
    CloseHandle(wake);
    Check(listener.ok && mgr.IsLoadingComplete(), "the load completed");
    Check(listener.songs == kLists * kSongsPerList,
          "songs handed over by the loader: " + std::to_string(listener.songs));

    for (int i = 0; i < kLists; ++i) {
        CSongListBase* list = nullptr;
        const std::string fullName = kTop + "->" + kGroup + "->" + ListName(i);
        if (mgr.GetSongList(fullName, list) != 1 || !list) Fail("find list " + std::to_string(i + 1));
        // Names that <windows.h> defines as macros (GetSaveFileName, DeleteFile,
        // MoveFile) must still reach the library's own functions.
        Check(QzPlatform::FileExists(folder + list->GetSaveFileName()),
              "the file of list " + std::to_string(i + 1));
        std::vector<CSongInfoBase*> songs;
        Check(mgr.GetListAllSongInfos(list, songs) == 1, "the songs of list " + std::to_string(i + 1));
        Check(songs.size() == static_cast<size_t>(kSongsPerList),
              "list " + std::to_string(i + 1) + " holds " + std::to_string(songs.size()) + " songs");
        for (size_t n = 0; n < songs.size(); ++n) {
            if (songs[n]->GetSongName() != SongName(i, static_cast<int>(n)) ||
                songs[n]->GetArtist() != kArtist) {
                Check(false, "song " + std::to_string(n + 1) + " of list " + std::to_string(i + 1));
                break;
            }
        }
    }
}

}  // namespace

int main() {
    // A fresh folder with a Chinese name under %TEMP%, given to the library
    // as GBK with backslashes, as a Windows player holds its paths.
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) Fail("GetTempPathW");
    std::string tempGbk;
    if (!QzPlatform::Utf16ToGbk(std::u16string(temp, temp + n), tempGbk)) Fail("temp folder to GBK");
    if (tempGbk.back() != '\\') tempGbk += '\\';
    // Process ids come round again (under Wine with each new server), and a
    // run that was cut off leaves its folder: the next free name is taken.
    std::string folder;
    for (int attempt = 0;; ++attempt) {
        folder = tempGbk + kFolder + "." + std::to_string(GetCurrentProcessId()) + "." +
                 std::to_string(attempt) + "\\";
        if (CreateDirectoryW(Wide(folder).c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 99) Fail("CreateDirectoryW");
    }
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, folder);
    const std::string mainFile = folder + kTop + ".pl";

    WriteTree(folder, mainFile);
    // The names on disk are the UTF-16 forms of the GBK names.
    Check(GetFileAttributesW(Wide(mainFile).c_str()) != INVALID_FILE_ATTRIBUTES,
          "the main file under its UTF-16 name");
    LoadInBackground(folder, mainFile);

    // Clean up through the library: every file of the folder, then the folder.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((Wide(folder) + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring name(found.cFileName);
            std::string gbk;
            Check(QzPlatform::Utf16ToGbk(std::u16string(name.begin(), name.end()), gbk), "a file name");
            names.push_back(gbk);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    int files = 0;
    for (const std::string& name : names) {
        const std::string moved = folder + "moved-" + std::to_string(files++);
        Check(QzPlatform::MoveFile(folder + name, moved), "move " + name);
        Check(QzPlatform::DeleteFile(moved), "delete " + name);
    }
    Check(files >= kLists + 1, "list files and the main file on disk: " + std::to_string(files));
    RemoveDirectoryW(Wide(folder).c_str());

    if (failures) return 1;
    std::printf("windows host: %d lists of %d songs saved and loaded back with overlapped reads\n",
                kLists, kSongsPerList);
    return 0;
}
