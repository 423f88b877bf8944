#pragma once

// Internals of the loader shared by its sources (and reached by its tests).

#include "datadef/list/SongListImpl.h"
#include "datadef/persist/Loading.h"

#include <cstddef>
#include <cstdint>

class CSongListBase;
class CSongListMgr;

// Writes a formatted line (at most 2047 bytes) to the debugger output.
void DebugTrace(const char* format, ...) QZDATADEF_PRINTF(1, 2);

namespace QzLoading {

// The jobs whose items may still be handed to their manager. A job gets a
// number that is never given again when it starts and leaves the set when
// its final record has been handed over, or when its manager's loading ends
// (the manager is going away). An item is matched by its job's number and
// manager, never by the manager's address alone: a manager made where a
// destroyed one stood must not receive the old job's records. Items of a job
// not in the set only release what they carry.
uint64_t RegisterJob(const CSongListMgr* mgr);
void EndJob(uint64_t job);
void EndJobsOf(const CSongListMgr* mgr);
bool IsJobLive(uint64_t job, const CSongListMgr* mgr);
// The job number of a read made by overlapped_read::Create.
uint64_t ReadJob(const overlapped_read* read);

// Jobs and overlapped reads not yet released, for tests that prove nothing
// is left behind.
size_t LiveJobCount();
size_t LiveReadCount();
void NoteReadCreated();
void NoteReadReleased();

// Every record the library posts for the UI thread is one of these: `ready`
// is set when the background side made the songs ready for `list`, so that
// handing them over touches none of them on the UI thread.
struct ListRecord final : loading_result {
    QzListImpl::ReadySongs ready;
    // Songs made ready that no list took over name no list again before the
    // record destroys them.
    ~ListRecord() override;
};

// The record for the UI thread of one list loaded into `copy`: the live list,
// the copy's full name and the copy's songs (the copy keeps none).
ListRecord* ListResult(CSongListBase* list, CSongListBase* copy);

// The record for the UI thread that a read's completion made (the list, its
// full name and its songs, made ready), taken out of the read; null when the
// completion made none. The read must come from overlapped_read::Create.
ListRecord* TakeReadResult(overlapped_read* read);

}  // namespace QzLoading

// The work items of the loader, as the queue calls them: each forwards to the
// manager's work function, and the UI ones drop their record when the manager
// has gone away. No exception leaves them.
struct LoadingAccess {
    static int Worker(void* object, work_context* context, void* param);
    static int OverlappedWorker(void* object, work_context* context, void* param);
    static int ResultUI(void* object, work_context* context, void* param);
    static int ReadUI(void* object, work_context* context, void* param);
};
