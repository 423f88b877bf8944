// Loading a saved tree in the background, as a player with a GUI main loop
// does at start: the reference work queue reads the list files on its own
// threads and wakes the main loop when a list's songs are ready to be handed
// over on the main (UI) thread. Both loading methods, each with one of the
// queue's two ways to wake a loop:
//   - worker reads (LoadMethodWorker), the loop polling the queue's descriptor;
//   - overlapped reads (LoadMethodOverlapped), the queue calling a wake-up
//     function that posts to the loop's own pipe.
//
//   background_load FOLDER
#include <datadef/QzDataDef.h>

#include "ExampleTree.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using example::Check;

namespace {

const int kLists = 4;
const int kSongsPerList = 500;

// Writes a tree of kLists lists of kSongsPerList songs each into `folder`.
void WriteTree(const std::string& folder, const std::string& mainFile) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = factory.CreateSongList();
    top->SetName(example::kTop);
    Check(mgr.AddSongList(nullptr, top, 0) == ListNameOk, "add the top list");
    CSongListBase* group = top->CreateSongList();
    group->SetName(example::kGroup);
    Check(mgr.AddSongList(top, group, -1) == ListNameOk, "add the group");
    for (int i = 0; i < kLists; ++i) {
        CSongListBase* list = group->CreateSongList();
        list->SetName("list " + std::to_string(i + 1));
        Check(mgr.AddSongList(group, list, -1) == ListNameOk, "add a list");
        list->SetLocalPath(folder);
        for (int n = 0; n < kSongsPerList; ++n) {
            CSongInfoBase* song = list->CreateSongInfo();
            song->SetSongName("song " + std::to_string(n + 1));
            Check(mgr.AddSongInfo(list, song, -1) >= 0, "add a song");
        }
        list->SaveToFile(folder);
    }
    Check(mgr.SaveSongListMainFile(nullptr, mainFile) == 1, "save the main file");
}

// Hears the loader; every call comes on the main thread, from RunPending.
class Progress : public IListLoadingListener {
public:
    int OnListLoadingProgress(CSongListBase* list, unsigned int loaded, unsigned int) override {
        std::string name;  // names are GBK; the terminal wants UTF-8
        QzPlatform::GbkToUtf8(list->GetFullName(), name);
        std::printf("  %s: %u songs\n", name.c_str(), loaded);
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

// Reads the main file into a fresh manager and loads its songs in the
// background with `method`; `loop` runs the main loop until the load is done.
template <typename Loop>
void Load(const std::string& mainFile, ListLoadingMethod method, CWorkQueue& queue, Loop loop) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = nullptr;
    Check(mgr.LoadSongListFromXmlFile(mainFile, top) == 1 && top, "read the main file");
    Check(mgr.AddSongList(nullptr, top, 0) == ListNameOk, "add the tree");

    Progress progress;
    mgr.SetLoadingMethod(method);  // the lists are now the loader's until it is done
    Check(mgr.StartLoading(&queue, &progress), "start loading");
    loop(progress);
    Check(progress.ok && mgr.IsLoadingComplete(), "the load completed");
    Check(progress.songs == kLists * kSongsPerList, "every song arrived");
    // Stop the queue before the manager goes (the manager may also go first).
    queue.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = example::FolderArg(argc, argv);
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, folder);
    const std::string mainFile = folder + example::kMainFile;
    WriteTree(folder, mainFile);

    // 1. Worker reads; the loop polls the queue's descriptor.
    std::printf("worker reads, woken through the queue's descriptor:\n");
    {
        CWorkQueue queue;
        Load(mainFile, LoadMethodWorker, queue, [&](Progress& progress) {
            pollfd watch{queue.GetWakeFd(), POLLIN, 0};
            Check(watch.fd >= 0, "a wake-up descriptor");
            while (!progress.done) {
                // A GUI toolkit watches the descriptor among its own sources.
                Check(poll(&watch, 1, 10000) == 1, "woken within 10 s");
                queue.RunPending();  // runs the waiting UI items, drains the descriptor
            }
        });
    }

    // 2. Overlapped reads; the queue calls a wake-up function, which here
    // writes to the loop's own pipe (a GUI posts an event to its loop instead).
    std::printf("overlapped reads, woken through a callback:\n");
    {
        int loopPipe[2];
        Check(pipe(loopPipe) == 0, "a pipe for the loop");
        fcntl(loopPipe[1], F_SETFL, O_NONBLOCK);
        CWorkQueue queue;
        // Called on the queue's threads: only wake the loop, never touch the tree.
        queue.SetWakeCallback([&] {
            const char byte = 1;
            (void)!write(loopPipe[1], &byte, 1);  // non-blocking: a full pipe is awake enough
        });
        Load(mainFile, LoadMethodOverlapped, queue, [&](Progress& progress) {
            pollfd watch{loopPipe[0], POLLIN, 0};
            while (!progress.done) {
                Check(poll(&watch, 1, 10000) == 1, "woken within 10 s");
                char bytes[64];
                (void)!read(loopPipe[0], bytes, sizeof bytes);
                queue.RunPending();
            }
        });
        queue.SetWakeCallback(nullptr);
        close(loopPipe[0]);
        close(loopPipe[1]);
    }
    std::printf("background_load: both methods loaded %d songs\n", kLists * kSongsPerList);
    return 0;
}
