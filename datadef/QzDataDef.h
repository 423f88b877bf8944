#pragma once

// Umbrella header: every public class, function and host interface of the
// library. Hosts include only this.
//
// Threads. The library takes no locks around the tree; it is safe because
// each thing stays on its thread:
//   - The UI thread (the one that owns the tree, as a rule the thread that
//     made the manager) makes every call on CSongListMgr, on lists and on
//     songs of the live tree, and hears every listener (IListLoadingListener)
//     and filter (IListProcessFilter) call. The loader's UI items must run
//     there, in the order queued (see datadef/host/core/IWorkQueue.h).
//   - From any thread: CSongListMgr::IsLoadingComplete; QueueWorkItem and
//     the other calls of a host queue; the play-list handles' reference
//     counts; the process-wide settings (QzLib::Dir::SetQzPath,
//     QzLog::SetLogFolder, QzPlatform::SetTraceSink,
//     CSongListMgr::SetAlertSink) and the logs, although a host should set
//     the settings once at start, before the loading begins; songs, lists and
//     managers that no other thread can reach (a tree being built, or a
//     second manager of its own).
//   - The library's own threads touch only what the host handed over: the
//     queue's worker and completion threads run the loader on a deep copy of
//     the top list; a list deleted by ClearAll is destroyed on a thread of its
//     own once it has left the tree.
// While a background load runs (StartLoading until IsLoadingComplete), the
// host may change the live tree as usual: a list deleted, renamed or moved
// meanwhile simply gets no songs from the load.

#include "datadef/QzExport.h"
#include "datadef/Version.h"

// Host layer: platform
#include "datadef/host/platform/Platform.h"
#include "datadef/host/platform/FolderLock.h"

// Host layer: utility library, logging, player core
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/core/DataManager.h"
#include "datadef/host/core/IWorkQueue.h"
#include "datadef/host/qzlib/DateTime.h"
#include "datadef/host/qzlib/Encrypt.h"
#include "datadef/host/qzlib/Filezip.h"
#include "datadef/host/qzlib/Json.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"

// Song records: media codes, resources, Sign, quality tokens
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "datadef/song/TResInfo.h"

// Song records: the song record and its XML node
#include "datadef/song/SongInfoBase.h"

// Song records: song kinds and the legacy record
#include "datadef/song/CopySongDataInfo.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongInfoLegacy.h"

// Song lists: the list node, its index and files
#include "datadef/list/SongListBase.h"

// Song lists: play lists and network lists
#include "datadef/list/NetSongList.h"
#include "datadef/list/PlayList.h"

// List manager: frame, list and song operations, handles
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/PlaylistHandle.h"

// List manager: selection, search, sorting
#include "datadef/manager/SearchSelect.h"
#include "datadef/manager/SongSort.h"

// Tree persistence: main files, validity, backup
#include "datadef/persist/MainFile.h"

// Play lists of other players: M3U, M3U8, PLS, XSPF
#include "datadef/interchange/Interchange.h"

// Asynchronous loading and the reference work queue
#include "datadef/persist/Loading.h"
#include "datadef/host/queue/WorkQueue.h"
