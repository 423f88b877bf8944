// Method 2 of the loader: every list file is read with one overlapped read,
// a bounded number of them in flight at once; each is parsed on the queue's
// completion thread as it finishes and handed to the UI thread. The worker
// starts the reads and waits, so that the copy the reads parse into outlives
// every one of them.

#include "datadef/persist/Loading.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/LoadingImpl.h"


#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWaitSliceMs = 1000;
// List files open and read at once, at most: the most one wait can watch.
constexpr size_t kMaxReadsInFlight = QzPlatform::kMaxWaitObjects;
// The Windows error of an open that found no free descriptor.
constexpr uint32_t kTooManyOpenFiles = 4;  // ERROR_TOO_MANY_OPEN_FILES

// What Create makes: the request and the record for the UI thread that its
// completion prepares.
struct ReadRecord : overlapped_read {
    uint64_t job = 0;  // loading_job::id of the job that started it
    QzLoading::ListRecord* result = nullptr;
    ~ReadRecord() { delete result; }
};

// The Windows error a failed open would have given.
uint32_t OpenError(int err) {
    switch (err) {
    case ENOENT: return 2;    // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;   // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4;    // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM: return 5;     // ERROR_ACCESS_DENIED
    default: return 31;       // ERROR_GEN_FAILURE
    }
}

int ReadCompleteThunk(void* object, work_context* context, void* param) {
    try {
        return static_cast<overlapped_read*>(object)->OnReadComplete(context, param);
    } catch (...) {
        return 0;
    }
}

void PostFinal(loading_job* job) {
    loading_result* result = new QzLoading::ListRecord;
    result->job = job->id;
    result->list = job->top;
    result->fullName = job->copy->GetFullName();
    result->final = true;
    if (job->queue->QueueWorkItem("OverlappedWorkFunc", WorkTargetUI, &LoadingAccess::ResultUI,
                                  job->manager, result) < 0)
        delete result;
}

// Waits until every event is set, in batches of the most a wait can take,
// then closes them. Used once the load was canceled: reads may still be
// outstanding and parse into the copy, so the job goes only after the last.
void DrainThenRelease(std::vector<QzPlatform::Event*> events, loading_job* job) {
    for (size_t first = 0; first < events.size();) {
        size_t n = std::min(events.size() - first, QzPlatform::kMaxWaitObjects);
        std::vector<const QzPlatform::Event*> batch(events.begin() + first,
                                                    events.begin() + first + n);
        if (QzPlatform::WaitForAll(batch, QzPlatform::kInfinite) == QzPlatform::WaitResult::Signaled)
            first += n;
        else
            batch.front()->Wait(kWaitSliceMs);  // never give up on a read
    }
    for (QzPlatform::Event* e : events) delete e;
    delete job;
}

}  // namespace

uint64_t QzLoading::ReadJob(const overlapped_read* read) {
    return static_cast<const ReadRecord*>(read)->job;
}

QzLoading::ListRecord* QzLoading::TakeReadResult(overlapped_read* read) {
    ReadRecord* record = static_cast<ReadRecord*>(read);
    ListRecord* result = record->result;
    record->result = nullptr;
    return result;
}

overlapped_read* overlapped_read::Create() {
    overlapped_read* read = new ReadRecord();  // value-initialised: all zero
    read->file = -1;
    read->self = read;
    read->alloc = &std::malloc;
    read->release = &std::free;
    QzLoading::NoteReadCreated();
    return read;
}

bool overlapped_read::StartRead(overlapped_read* read, const std::string& path) {
    read->file = QzPlatform::OpenFile(path, QzPlatform::kOpenRead | QzPlatform::kOpenOverlapped);
    if (read->file < 0) {
        read->lastError = OpenError(errno);
        // A file that could not be opened for want of descriptors is not
        // damaged: the worker opens it again later.
        read->damaged = read->lastError == kTooManyOpenFiles ? 0 : 1;
        read->file = -1;
        return false;
    }
    uint64_t size = 0;
    if (!QzPlatform::GetOpenFileSize(read->file, size) || size >= 0xFFFFFFFFu) return false;
    read->buffer = static_cast<char*>(read->alloc(static_cast<size_t>(size) + 1));
    if (!read->buffer) return false;
    read->capacity = static_cast<uint32_t>(size) + 1;

    read->callbackKind = 1;
    read->callbackObject = read;
    read->callbackParam = read;
    read->callback = &ReadCompleteThunk;
    void* cookie = nullptr;
    if (read->queue->BindIoFile(&cookie, read->file, read->self) < 0) return false;
    // Once handed over, the read may finish and be released at any moment:
    // nothing here touches the record afterwards.
    return QzPlatform::ReadFileOverlapped(read->file, read->buffer, read->capacity - 1,
                                          &read->overlapped);
}

void overlapped_read::ReleaseRead(overlapped_read* read) {
    if (!read) return;
    QzPlatform::Event* done = read->doneEvent;
    if (read->file >= 0) {
        QzPlatform::CloseFile(read->file);
        read->file = -1;
    }
    if (read->buffer) read->release(read->buffer);
    read->buffer = nullptr;
    read->capacity = 0;
    delete static_cast<ReadRecord*>(read);
    QzLoading::NoteReadReleased();
    // Last: the worker may release the copy as soon as it sees this.
    if (done) done->Set();
}

int overlapped_read::OnReadComplete(work_context* context, void*) {
    if (buffer && capacity) buffer[bytesRead < capacity ? bytesRead : capacity - 1] = '\0';
    if (IsWorkQueueStopping(context)) {
        ReleaseRead(this);
        return 0;
    }
    // A read that failed has no text to give; the list loads on demand later
    // rather than receiving an empty song vector as if the file were empty.
    if (overlapped.Internal != 0) {
        ReleaseRead(this);
        return 0;
    }
    if (bytesRead > 1 && copy->RealLoadSongInfoFromString(buffer) == 0) damaged = 2;
    // The text and the file are no longer needed: they go here, off the UI
    // thread, which would otherwise hand hundreds of kilobytes back to the
    // system and close a file per list.
    if (buffer) release(buffer);
    buffer = nullptr;
    capacity = 0;
    if (file >= 0) QzPlatform::CloseFile(file);
    file = -1;
    // The record the UI step hands over is made here too, its songs ready for
    // the live list: the UI thread then only looks the list up and takes them.
    // The copy's names never change, so its full name is the one the UI step
    // would read.
    if (!damaged) {
        QzLoading::ListRecord* result = QzLoading::ListResult(list, copy);
        result->job = static_cast<ReadRecord*>(this)->job;
        result->ready = QzListImpl::MakeSongsReady(result->songs, list);
        static_cast<ReadRecord*>(this)->result = result;
    }
    if (queue->QueueWorkItem("CSongListMgr.UIWorkFunc", WorkTargetUI, &LoadingAccess::ReadUI,
                             manager, this) < 0)
        ReleaseRead(this);
    return 0;
}

namespace {

// How a list's read was started.
enum class ReadStart { Started, NotStarted, NoDescriptor };

// Starts the read of one list file; on Started its event joins `window`.
ReadStart StartListRead(loading_job* job, const std::pair<CSongListBase*, CSongListBase*>& pair,
                        const std::string& path, std::vector<QzPlatform::Event*>& window) {
    // Only what the file gives may travel (the copy's songs are clones of
    // the live list's); no read touches this list yet.
    pair.second->DetachSongInfo(nullptr);
    overlapped_read* read = overlapped_read::Create();
    static_cast<ReadRecord*>(read)->job = job->id;
    read->list = pair.first;
    read->manager = job->manager;
    read->copy = pair.second;
    read->queue = job->queue;
    read->damaged = 0;
    std::unique_ptr<QzPlatform::Event> done(new QzPlatform::Event(false));
    read->doneEvent = done.get();
    if (overlapped_read::StartRead(read, path)) {
        window.push_back(done.release());
        return ReadStart::Started;
    }
    read->doneEvent = nullptr;
    const bool noDescriptor = read->file < 0 && read->lastError == kTooManyOpenFiles;
    if (read->damaged)
        DebugTrace("AsyncLoadingOverlappedWorkFunc: fileDamaged=%d, %s\n", read->damaged,
                   path.c_str());
    overlapped_read::ReleaseRead(read);
    return noDescriptor ? ReadStart::NoDescriptor : ReadStart::NotStarted;
}

}  // namespace

// At most kMaxReadsInFlight files are open and read at once; the next read
// starts as one completes, so that a tree of thousands of lists never takes
// the host's file descriptors (a soft limit of 1,024 is common). An open that
// fails for want of descriptors is not damage: it is tried again once a read
// of ours has let its file go, and given up (traced, the list left to load
// on demand) only when none of ours is in flight.
int CSongListMgr::AsyncLoadingOverlappedWorkFunc(work_context* context, void* param) {
    loading_job* job = static_cast<loading_job*>(param);
    if (!job) return 0;

    // Events of the reads in flight; the worker owns them (the reads only
    // set them).
    std::vector<QzPlatform::Event*> window;
    window.reserve(kMaxReadsInFlight);
    size_t next = 0;
    bool canceled = false;
    while (!canceled && (next < job->pairs.size() || !window.empty())) {
        if (IsWorkQueueStopping(context)) {
            canceled = true;
            break;
        }
        while (next < job->pairs.size() && window.size() < kMaxReadsInFlight) {
            const auto& pair = job->pairs[next];
            std::string path;
            pair.second->GetFilePath(path);
            if (path.empty()) {
                ++next;
                continue;
            }
            const ReadStart started = StartListRead(job, pair, path, window);
            // Out of descriptors with reads of ours in flight: again once one ends.
            if (started == ReadStart::NoDescriptor && !window.empty()) break;
            if (started == ReadStart::NoDescriptor)
                DebugTrace("AsyncLoadingOverlappedWorkFunc: no file descriptor, %s\n", path.c_str());
            ++next;
        }
        if (window.empty()) continue;
        std::vector<const QzPlatform::Event*> waiting(window.begin(), window.end());
        size_t which = 0;
        QzPlatform::WaitResult r = QzPlatform::WaitForAny(waiting, kWaitSliceMs, &which);
        if (r == QzPlatform::WaitResult::Signaled) {
            delete window[which];
            window.erase(window.begin() + which);
        } else if (IsWorkQueueStopping(context)) {
            canceled = true;
        } else if (r == QzPlatform::WaitResult::Failed) {
            // The reads are still out there: keep waiting, one at a time,
            // rather than spin or let the copy go.
            window.front()->Wait(kWaitSliceMs);
        }
    }

    if (canceled) {
        QzPlatform::OutputDebugString("*** AsyncLoadingOverlappedWorkFunc: canceled.\n");
        // The job goes once the last outstanding read has let go of the copy;
        // the worker itself returns now.
        if (!QzPlatform::StartIdleThread([window, job]() { DrainThenRelease(window, job); }))
            DrainThenRelease(window, job);
        return 0;
    }

    PostFinal(job);
    delete job;
    return 0;
}
