#pragma once

// Internals of the loader shared by its sources (and reached by its tests).

#include "datadef/persist/Loading.h"

#include <cstddef>

class CSongListBase;
class CSongListMgr;

// Writes a formatted line (at most 2047 bytes) to the debugger output.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace QzLoading {

// The managers that may still receive loader items: a manager enters when it
// starts a load and leaves when its loading ends (it is going away). Items
// that reach a manager not in the set only release what they carry.
void RegisterManager(const CSongListMgr* mgr);
void UnregisterManager(const CSongListMgr* mgr);
bool IsManagerAlive(const CSongListMgr* mgr);

// Jobs and overlapped reads not yet released, for tests that prove nothing
// is left behind.
size_t LiveJobCount();
size_t LiveReadCount();
void NoteReadCreated();
void NoteReadReleased();

// The record for the UI thread of one list loaded into `copy`: the live list,
// the copy's full name and the copy's songs (the copy keeps none).
loading_result* ListResult(CSongListBase* list, CSongListBase* copy);

// The record for the UI thread that a read's completion made (the list, its
// full name and its songs, made ready), taken out of the read; null when the
// completion made none. The read must come from overlapped_read::Create.
loading_result* TakeReadResult(overlapped_read* read);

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
