# SPDX-License-Identifier: MIT
# The public headers, and only they: the umbrella header and everything it
# includes. Internal headers (the *Impl.h ones, the list's search block) stay
# in the source tree. A new public header is added here and to the umbrella.
set(QZ_PUBLIC_HEADERS
  QzDataDef.h QzExport.h Version.h
  host/platform/FolderLock.h host/platform/Platform.h
  host/core/DataManager.h host/core/IWorkQueue.h
  host/qzlib/DateTime.h host/qzlib/Dir.h host/qzlib/Encrypt.h host/qzlib/Filezip.h
  host/qzlib/Json.h host/qzlib/Pinyin.h host/qzlib/StringUtility.h host/qzlib/Xml.h
  host/qzlog/Log.h
  host/queue/WorkQueue.h
  song/CopySongDataInfo.h song/MediaCode.h song/NetResource.h song/NetSongInfo.h
  song/PlaySongInfo.h song/Sign.h song/SongInfoBase.h song/SongInfoLegacy.h
  song/TResInfo.h
  list/HandleEntry.h list/NetSongList.h list/PlayList.h list/SongListBase.h
  manager/SearchSelect.h manager/SongListMgr.h manager/SongSort.h
  persist/Loading.h persist/MainFile.h persist/PlaylistHandle.h
  interchange/Interchange.h)
