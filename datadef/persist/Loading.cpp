// Background loading of the tree: choosing the method, starting the job, the
// worker's read-and-parse pass (method 1) and the UI steps that hand each
// list its songs.

#include "datadef/persist/Loading.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/LoadingImpl.h"
#include "datadef/song/SongInfoBase.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <iterator>
#include <mutex>
#include <unordered_map>

void DebugTrace(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    buffer[sizeof buffer - 1] = '\0';
    QzPlatform::OutputDebugString(buffer);
}

namespace QzLoading {

namespace {

struct LiveJobs {
    std::mutex lock;
    std::unordered_map<uint64_t, const CSongListMgr*> manager;  // guarded by lock
    uint64_t next = 1;                                           // guarded by lock
};
// Items may run on a host's threads until the very end of the process.
LiveJobs& Jobs() {
    static QzPlatform::NoDestructor<LiveJobs> jobs;
    return *jobs;
}

std::atomic<size_t> g_liveJobs{0};
std::atomic<size_t> g_liveReads{0};

void NoteJobCreated() { ++g_liveJobs; }
void NoteJobReleased() { --g_liveJobs; }

}  // namespace

uint64_t RegisterJob(const CSongListMgr* mgr) {
    LiveJobs& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.lock);
    const uint64_t id = jobs.next++;
    jobs.manager[id] = mgr;
    return id;
}

void EndJob(uint64_t job) {
    LiveJobs& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.lock);
    jobs.manager.erase(job);
}

void EndJobsOf(const CSongListMgr* mgr) {
    LiveJobs& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.lock);
    for (auto it = jobs.manager.begin(); it != jobs.manager.end();)
        it = it->second == mgr ? jobs.manager.erase(it) : std::next(it);
}

bool IsJobLive(uint64_t job, const CSongListMgr* mgr) {
    LiveJobs& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.lock);
    auto it = jobs.manager.find(job);
    return it != jobs.manager.end() && it->second == mgr;
}

size_t LiveJobCount() { return g_liveJobs.load(); }
size_t LiveReadCount() { return g_liveReads.load(); }
void NoteReadCreated() { ++g_liveReads; }
void NoteReadReleased() { --g_liveReads; }

ListRecord* ListResult(CSongListBase* list, CSongListBase* copy) {
    ListRecord* result = new ListRecord;
    result->list = list;
    result->fullName = copy->GetFullName();
    copy->DetachSongInfo(&result->songs);
    result->final = false;
    return result;
}

}  // namespace QzLoading

namespace {

constexpr const char kNotExisted[] = "list %s(0x%s) not existed.\n";

// A pointer as the Windows debugger output shows it: upper-case hex, padded
// to the pointer's width.
std::string PointerText(const void* p) {
    char text[2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<uintptr_t>(p));
    return text;
}

// Queues a record for the UI thread; a record the queue refuses is released
// here, songs and all.
void PostResult(IWorkQueue* queue, const char* name, CSongListMgr* manager,
                loading_result* result) {
    if (queue->QueueWorkItem(name, WorkTargetUI, &LoadingAccess::ResultUI, manager, result) < 0)
        delete result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

loading_job::loading_job() {
    pairs.reserve(100);
    QzLoading::NoteJobCreated();
}

loading_job::~loading_job() {
    delete copy;
    QzLoading::NoteJobReleased();
}

loading_result::~loading_result() {
    for (CSongInfoBase* song : songs) delete song;
}

QzLoading::ListRecord::~ListRecord() { QzListImpl::UnreadySongs(songs, ready); }

// ---------------------------------------------------------------------------
// Work items as the queue calls them.

int LoadingAccess::Worker(void*, work_context* context, void* param) {
    try {
        return CSongListMgr::AsyncLoadingWorkFunc(context, param);
    } catch (...) {
        return 0;
    }
}

int LoadingAccess::OverlappedWorker(void*, work_context* context, void* param) {
    try {
        return CSongListMgr::AsyncLoadingOverlappedWorkFunc(context, param);
    } catch (...) {
        return 0;
    }
}

int LoadingAccess::ResultUI(void* object, work_context* context, void* param) {
    CSongListMgr* mgr = static_cast<CSongListMgr*>(object);
    loading_result* result = static_cast<loading_result*>(param);
    if (!mgr || !result || !QzLoading::IsJobLive(result->job, mgr)) {
        delete result;
        return 0;
    }
    try {
        return mgr->OnLoadingCompleteUIWorkFunc(context, param);
    } catch (...) {
        return 0;
    }
}

int LoadingAccess::ReadUI(void* object, work_context* context, void* param) {
    CSongListMgr* mgr = static_cast<CSongListMgr*>(object);
    overlapped_read* read = static_cast<overlapped_read*>(param);
    if (!mgr || !read || !QzLoading::IsJobLive(QzLoading::ReadJob(read), mgr)) {
        overlapped_read::ReleaseRead(read);
        return 0;
    }
    try {
        return mgr->OnLoadingOverlappedCompleteUIWorkFunc(context, param);
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The manager's side.

bool CSongListMgr::SetLoadingMethod(ListLoadingMethod method) {
    if (method == LoadMethodWorker || method == LoadMethodOverlapped) {
        if (QueueSongLists() > 0) {
            loadingMethod = method;
            loadingState = ListLoadingInProgress;
        }
        return true;
    }
    if (loadingState == ListLoadingInProgress) UnqueueSongLists();
    loadingMethod = LoadMethodNone;
    loadingState = ListLoadingIdle;
    return true;
}

ListLoadingMethod CSongListMgr::GetLoadMethod() { return loadingMethod; }

ListLoadingState CSongListMgr::GetLoadingState() { return loadingState; }

bool CSongListMgr::IsLoadingComplete() {
    if (static_cast<int32_t>(loadingMethod.load()) < 1) return true;
    return loadingState == ListLoadingComplete;
}

bool CSongListMgr::StartLoading(IWorkQueueData* queueData, IListLoadingListener* listener) {
    try {
        const ListLoadingMethod method = loadingMethod;
        if (static_cast<int32_t>(method) < 1 || !queueData) return false;
        IWorkQueue* queue = queueData->GetWorkQueue();
        if (!queue || !rootList) return false;
        std::vector<CSongListBase*>* rootChildren = rootList->GetChildrenVector();
        if (rootChildren->empty() || !rootChildren->front()) return false;

        loadingListener = listener;
        CSongListBase* top = rootChildren->front();
        std::unique_ptr<loading_job> job(new loading_job);
        job->queue = queue;
        job->manager = this;
        job->copy = top->Clone();
        job->top = top;
        if (!job->copy) return false;

        std::vector<CSongListBase*> live, copies;
        CollectQueuedLists(top, live);
        CollectQueuedLists(job->copy, copies);
        if (live.size() != copies.size()) return false;
        for (size_t i = 0; i < live.size(); ++i) job->pairs.emplace_back(live[i], copies[i]);

        work_func fn = nullptr;
        if (method == LoadMethodWorker)
            fn = &LoadingAccess::Worker;
        else if (method == LoadMethodOverlapped)
            fn = &LoadingAccess::OverlappedWorker;
        if (!fn) return false;

        job->id = QzLoading::RegisterJob(this);
        if (queue->QueueWorkItem("CSongListMgr.StartLoading", WorkTargetWorker, fn, this,
                                 job.get()) < 0) {
            QzLoading::EndJob(job->id);
            return false;
        }
        job.release();
        return true;
    } catch (...) {
        return false;
    }
}

void CSongListMgr::EnsureLoadingExit() {
    loadingState = ListLoadingExit;
    // Items still in the host's queue must not reach a manager that is going.
    QzLoading::EndJobsOf(this);
}

void CSongListMgr::InitLoadingState() {
    loadingMethod = LoadMethodNone;
    loadingListener = nullptr;
    loadingState = ListLoadingIdle;
}

int CSongListMgr::AsyncLoadingWorkFunc(work_context*, void* param) {
    std::unique_ptr<loading_job> job(static_cast<loading_job*>(param));
    if (!job) return 0;
    for (const auto& pair : job->pairs) {
        CSongListBase* copy = pair.second;
        // The copy's songs are clones of what the live list already holds;
        // only what the file gives may travel, even when it cannot be read.
        copy->DetachSongInfo(nullptr);
        if (copy->IsSongListNode()) copy->RealLoadSongInfo();
        QzLoading::ListRecord* result = QzLoading::ListResult(pair.first, copy);
        result->job = job->id;
        result->ready = QzListImpl::MakeSongsReady(result->songs, pair.first);
        PostResult(job->queue, "AsyncLoadingWorkFunc.1", job->manager, result);
    }
    loading_result* last = new QzLoading::ListRecord;
    last->job = job->id;
    last->list = job->top;
    last->fullName = job->copy->GetFullName();
    last->final = true;
    PostResult(job->queue, "AsyncLoadingWorkFunc.1", job->manager, last);
    return 0;
}

int CSongListMgr::OnLoadingCompleteUIWorkFunc(work_context* context, void* param) {
    // Every record the library posts is a ListRecord (LoadingImpl.h).
    std::unique_ptr<QzLoading::ListRecord> result(static_cast<QzLoading::ListRecord*>(param));
    if (!result) return 0;
    if (IsWorkQueueStopping(context)) return 0;

    const unsigned int count = static_cast<unsigned int>(result->songs.size());
    CSongListBase* target = nullptr;
    CSongListBase* top = nullptr;
    if (result->final) {
        if (rootList) {
            std::vector<CSongListBase*>* children = rootList->GetChildrenVector();
            if (!children->empty()) top = children->front();
        }
        // The job has handed over all it had: nothing of it may come after.
        QzLoading::EndJob(result->job);
        if (result->list == top) {
            MarkTreeLoaded();
            loadingState = ListLoadingComplete;
            target = top;
            if (target) target->AttachSongInfo(result->songs);
        } else {
            DebugTrace(kNotExisted, result->fullName.c_str(), PointerText(result->list).c_str());
        }
    } else {
        CSongListBase* found = nullptr;
        GetSongList(result->fullName, found);
        if (found && found == result->list) {
            // A list that is no longer claimed (given back, or filled by an
            // earlier job) has its songs already or will load them itself;
            // one already loaded (touched before it was claimed, loaded
            // before, or made in memory) holds them: attaching would add
            // them twice.
            if (found->GetLoadingState() == ListLoadingInProgress && !found->loaded) {
                target = found;
                QzListImpl::AttachReadySongs(*target, result->songs, result->ready);
            }
        } else {
            DebugTrace(kNotExisted, result->fullName.c_str(), PointerText(result->list).c_str());
        }
    }

    if (loadingListener && target) {
        loadingListener->OnListLoadingProgress(target, count, count);
        loadingListener->OnListLoadingStateChanged(target, ListLoadingInProgress,
                                                   ListLoadingComplete);
    }
    if (loadingListener && result->final)
        loadingListener->OnTreeLoadingComplete(target ? 1 : 0, top);
    return 0;
}

int CSongListMgr::OnLoadingOverlappedCompleteUIWorkFunc(work_context* context, void* param) {
    overlapped_read* read = static_cast<overlapped_read*>(param);
    if (!read) return 0;
    // A record always has its copy; should one not, it is still released, or
    // the worker would wait for it for ever.
    if (!read->copy || IsWorkQueueStopping(context)) {
        overlapped_read::ReleaseRead(read);
        return 0;
    }
    if (read->damaged) {
        QzPlatform::OutputDebugString("OnLoadingCompleteUIWorkFunc2: fileDamaged\n");
        overlapped_read::ReleaseRead(read);
        return 0;
    }
    QzLoading::ListRecord* result = QzLoading::TakeReadResult(read);
    if (!result) {
        result = QzLoading::ListResult(read->list, read->copy);
        result->job = QzLoading::ReadJob(read);
    }
    OnLoadingCompleteUIWorkFunc(context, result);
    overlapped_read::ReleaseRead(read);
    return 0;
}
