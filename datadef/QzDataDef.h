#pragma once

// Umbrella header: every public class, function and host interface of the
// library. Hosts include only this.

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
