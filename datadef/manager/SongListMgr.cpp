// The manager's frame: construction, destruction, validity and the alert.

#include "datadef/manager/SongListMgr.h"

#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdio>
#include <mutex>

CSongInfoBase* BaseListCreater::CreateSongInfo() { return new CSongInfoBase(); }

CSongListBase* BaseListCreater::CreateSongList() { return new CSongListBase(); }

CSongListMgr::CSongListMgr(ICreateFactory* pCreater) {
    if (!pCreater) {
        // "构造函数pCreater为空"
        _AlertError("\xb9\xb9\xd4\xec\xba\xaf\xca\xfdpCreater\xce\xaa\xbf\xd5");
        return;
    }
    factory = pCreater;
    rootList = factory->CreateSongList();
    valid = 1;
}

CSongListMgr::~CSongListMgr() {
    // Loading ends: items still in the host's queue no longer reach us.
    EnsureLoadingExit();
    if (filter) filter->OnBeforeClear(rootList);
    valid = 0;
    // Handles may outlive the manager: release and detach their entries
    // before the tree goes, so no entry names a destroyed list or manager.
    _DetachHandleTable();
    delete rootList;
    rootList = nullptr;
}

int CSongListMgr::_IsValid() { return valid; }

namespace {

std::mutex g_alertMu;
// Made when the library loads, not at the first alert, and never destroyed,
// so that an alert raised while the process exits still finds it.
CSongListMgr::AlertSink* const g_alertSink = new CSongListMgr::AlertSink;
CSongListMgr::AlertSink& AlertSinkSlot() { return *g_alertSink; }

}  // namespace

CSongListMgr::AlertSink CSongListMgr::SetAlertSink(AlertSink sink) {
    std::lock_guard<std::mutex> lock(g_alertMu);
    AlertSink previous = std::move(AlertSinkSlot());
    AlertSinkSlot() = std::move(sink);
    return previous;
}

void CSongListMgr::_AlertError(std::string message) {
    AlertSink sink;
    {
        std::lock_guard<std::mutex> lock(g_alertMu);
        sink = AlertSinkSlot();
    }
    if (sink) {
        sink(message.c_str());
    } else {
        std::fputs(message.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // "严重错误：本不该发生，但它还是发生了，%s！"
    YL_Log("BaseData.txt", 2, "CSongListMgr",
           "\xd1\xcf\xd6\xd8\xb4\xed\xce\xf3\xa3\xba\xb1\xbe\xb2\xbb\xb8\xc3\xb7\xa2\xc9\xfa"
           "\xa3\xac\xb5\xab\xcb\xfc\xbb\xb9\xca\xc7\xb7\xa2\xc9\xfa\xc1\xcb\xa3\xac%s\xa3\xa1",
           message.c_str());
}

void CSongListMgr::SetFilter(IListProcessFilter* f) { filter = f; }
