// Validity of a list folder, and its backup into a scrambled archive and
// renewal from one.

#include "datadef/persist/ListBackupImpl.h"

#include "datadef/host/platform/FolderLock.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/platform/ScopedFileImpl.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Filezip.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"


#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace QzBackup {

namespace {

constexpr size_t kBlockSize = 1048576;
constexpr uint64_t kMaxArchiveSize = 4294967295ull;

// Files with the extension "pl" directly in `folder`, as full paths; false
// when the folder cannot be read (which is not the same as holding none).
bool ListFilesIn(const std::string& folder, std::vector<std::string>& files) {
    std::vector<std::string> dirs;
    std::vector<std::string> filters{"pl"};
    files.clear();
    return QzLib::Dir::FindDirAndFile(dirs, files, folder, filters, 1) != 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') return folder + "\\" + name;
    return folder + name;
}

}  // namespace

void ScrambleBytes(unsigned char* data, size_t n) {
    // XOR with a fixed byte is its own inverse and position-free, so blocks can
    // be transformed independently; it is enough that the archive no longer
    // reads as an ordinary zip.
    for (size_t i = 0; i < n; ++i) data[i] ^= 0xA7;
}

int ScrambleArchive(const std::string& path) {
    if (!QzPlatform::FileExists(path) || QzPlatform::IsDirectory(path)) return -1;
    uint64_t size = 0;
    if (QzPlatform::GetFileSize(path, size) && size > kMaxArchiveSize) return -2;

    QzPlatform::Env* env = QzPlatform::CurrentEnv();
    const std::string native = QzPlatform::NativePath(path);
    QzPlatform::ScopedFile file(env, env->Open(native.c_str(), QzPlatform::kOpenReadWrite, 0));
    const int fd = file.get();
    if (fd < 0) return errno ? errno : -5;

    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlockSize]);
    QzPlatform::FileOffset offset = 0;
    int result = 0;
    for (;;) {
        const QzPlatform::IoCount got = env->PRead(fd, buffer.get(), kBlockSize, offset);
        if (got == 0) break;
        if (got < 0) {
            // A half-transformed archive must not pass for a good one.
            result = -6;
            break;
        }
        ScrambleBytes(buffer.get(), static_cast<size_t>(got));
        const QzPlatform::IoCount put = env->PWrite(fd, buffer.get(), static_cast<size_t>(got), offset);
        if (put != got) {
            result = -4;
            break;
        }
        offset += got;
    }
    if (result == 0 && env->Fsync(fd) != 0) result = -4;
    return result;
}

int CopyListFiles(const std::string& source, const std::string& target) {
    if (target.empty()) return 0;
    std::vector<std::string> files;
    if (!ListFilesIn(source, files)) return 0;
    for (const std::string& file : files) {
        if (file.empty()) continue;
        std::string name;
        QzLib::Dir::GetShortFileName(file, name);
        if (!QzLib::Dir::CopyFileA(file, JoinPath(target, name), 1)) return 0;
    }
    return 1;
}

std::string MakeAsideFolder(const std::string& folder) {
    // Dot-prefixed: listings of list files skip it, and emptying the folder
    // (which removes files only) leaves it.
    const std::string base = JoinPath(folder, ".renew-");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char tick[16];
        std::snprintf(tick, sizeof tick, "%u", static_cast<unsigned>(QzPlatform::GetTickCount()));
        const std::string aside = base + tick;
        if (QzLib::Dir::IsExistFile(aside)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        return QzPlatform::MakeDir(aside) ? aside : std::string();
    }
    return std::string();
}

bool MoveFilesAside(const std::string& folder, const std::string& aside,
                    std::vector<std::string>& moved) {
    moved.clear();
    std::vector<QzPlatform::DirEntry> entries;
    if (!QzPlatform::ListFolder(folder, entries)) return false;
    // Room first: a file that has moved is always named in `moved`, even when
    // memory runs out on the way.
    moved.reserve(entries.size());
    for (const QzPlatform::DirEntry& entry : entries) {
        // The writer lock stays with its holder, as emptying the folder leaves it.
        if (entry.isDirectory || entry.name == QzPlatform::FolderLock::FileName()) continue;
        std::string name = entry.name;
        if (!QzPlatform::MoveFile(JoinPath(folder, name), JoinPath(aside, name))) return false;
        moved.push_back(std::move(name));
    }
    return true;
}

bool PutFilesBack(const std::string& aside, const std::string& folder,
                  const std::vector<std::string>& moved) {
    bool all = true;
    // Each one over whatever stands under its name now; one that fails does
    // not stop the others.
    for (const std::string& name : moved)
        if (!QzPlatform::ReplaceFile(JoinPath(aside, name), JoinPath(folder, name))) all = false;
    return all;
}

std::string MakeTempFolder() {
    std::string base;
    QzLib::Dir::GetQzPath(100, base);
    base += "temp\\";
    QzLib::Dir::MakeDir(base);
    // A taken name (a call in the same millisecond, a leftover) waits for the
    // next tick count; a second's worth of taken names means something else
    // is wrong.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char tick[16];
        std::snprintf(tick, sizeof tick, "%d", static_cast<int>(QzPlatform::GetTickCount()));
        std::string folder = base + tick;
        if (QzLib::Dir::IsExistFile(folder)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (!QzLib::Dir::MakeDir(folder)) return std::string();
        return folder;
    }
    return std::string();
}

void RemoveTempFolder(const std::string& folder) {
    if (folder.empty()) return;
    QzLib::Dir::ClearDir(folder, "");
    QzLib::Dir::DeleteDir(folder);
}

}  // namespace QzBackup

using QzBackup::CopyListFiles;
using QzBackup::MakeTempFolder;
using QzBackup::RemoveTempFolder;
using QzBackup::ScrambleArchive;

int CSongListMgr::_CheckListValid(CSongListBase* list, const std::string& folder) {
    if (!list) return 0;
    std::vector<CSongListBase*>* children = list->GetChildrenVector();
    if (!children) return 1;
    for (CSongListBase* child : *children) {
        if (child->IsLocalFile()) {
            if (!QzLib::Dir::IsExistFile(folder + child->GetSaveFileName())) return 0;
        } else if (!_CheckListValid(child, folder)) {
            return 0;
        }
    }
    return 1;
}

int CSongListMgr::IsListValid(const std::string& path) {
    try {
        return _CheckMainFile(path);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CSongListMgr::_CheckMainFile(const std::string& path) {
    if (path.empty()) return 0;
    std::string folder;
    if (!QzLib::Dir::GetFilePath(path, folder)) return 0;
    if (!QzLib::Dir::IsExistFile(path)) return 0;

    // Bytes that are not valid in the encoding the file declares would be
    // read as something other than what was written.
    std::string bytes;
    if (!QzPlatform::ReadWholeFile(path, bytes) || !QzLib::Xml::HasValidEncoding(bytes)) return 0;
    QzLib::Xml::XmlNode doc("");
    if (!doc.loadString(bytes) || !doc.IsValid()) return 0;
    bytes = std::string();
    if (doc.FindChildren("pl").empty()) return 0;

    // Read as LoadSongListFromXmlFile reads, but silently: every failure here
    // is a plain 0.
    BaseListCreater creater;
    CSongListMgr checker(&creater);
    CSongListBase* list = nullptr;
    if (!checker._ReadTree(doc, folder, list, [] {}) || !list) return 0;
    const int ok = _CheckListValid(list, folder);
    delete list;
    return ok ? 1 : 0;
}

int CSongListMgr::BackupList(const std::string& mainFile, const std::string& archive) {
    std::string temp, made;
    int ok = 0, err = 0;
    try {
        if (mainFile.empty() || archive.empty() || !QzLib::Dir::IsExistFile(mainFile)) return 0;
        // The archive in place is not deleted first: only a complete new one
        // takes its place, in one step, so that a failure or a power cut on
        // the way leaves the previous backup. One that could not be replaced
        // is refused before any work.
        if (QzLib::Dir::IsExistFile(archive) &&
            (QzPlatform::IsDirectory(archive) || QzPlatform::IsReadOnly(archive)))
            return 0;
        temp = MakeTempFolder();
        if (temp.empty()) return 0;
        std::string folder;
        QzLib::Dir::GetFilePath(mainFile, folder);
        std::string mainName;
        QzLib::Dir::GetShortFileName(mainFile, mainName);

        // The system's reason for the first step that failed, kept for the
        // caller (errno) and the log through the clean-up that follows.
        errno = 0;
        ok = CopyListFiles(folder, temp) && IsListValid(temp + "\\" + mainName);
        if (!ok) err = errno;
        if (ok) {
            // Made and scrambled beside its place, then moved there in one
            // step: the archive path never holds a partial or unscrambled one.
            made = archive + ".new";
            std::vector<std::string> files;
            ok = QzBackup::ListFilesIn(folder, files) && QzLib::Filezip::Compress(files, made) &&
                 ScrambleArchive(made) == 0 && QzPlatform::ReplaceFile(made, archive);
            if (!ok) err = errno;
        }
    } catch (const std::bad_alloc&) {
        ok = 0;  // out of memory: the previous archive stays
        err = ENOMEM;
    }
    try {
        if (!ok && !made.empty()) QzPlatform::DeleteFile(made);
        RemoveTempFolder(temp);
        if (!ok)
            YL_Log("BaseDataDef", 0, "CSongListMgr::BackupList", "backup failed[%s], errno = %d: %s",
                   archive.c_str(), err, err ? std::strerror(err) : "no system error");
    } catch (const std::bad_alloc&) {
    }
    if (!ok) errno = err;
    return ok;
}

int CSongListMgr::RenewList(const std::string& archive, const std::string& mainFileName,
                            const std::string& folder) {
    // The archive itself is never written: a copy of it is unscrambled and
    // read, so no failure on the way can leave the backup half transformed.
    std::string temp, plain;
    int ok = 0;
    try {
        if (archive.empty() || folder.empty() || !QzLib::Dir::IsExistFile(archive) ||
            !QzLib::Dir::IsExistFile(folder))
            return 0;
        temp = MakeTempFolder();
        if (temp.empty()) return 0;
        plain = MakeTempFolder();
        const std::string copy = plain.empty() ? std::string() : plain + "\\archive.zip";
        std::vector<std::string> extracted;
        if (!copy.empty() && QzLib::Dir::CopyFileA(archive, copy, 1) &&
            ScrambleArchive(copy) == 0 && QzLib::Filezip::UnCompress(copy, temp, extracted, true) &&
            IsListValid(temp + "\\" + mainFileName)) {
            ok = _ReplaceListFiles(temp, folder);
        }
    } catch (const std::bad_alloc&) {
        ok = 0;  // out of memory before the folder was touched
    }
    try {
        RemoveTempFolder(plain);
        RemoveTempFolder(temp);
    } catch (const std::bad_alloc&) {
    }
    return ok;
}

int CSongListMgr::_ReplaceListFiles(const std::string& restored, const std::string& folder) {
    // The target's files are moved aside, into a folder beside them, rather
    // than deleted: a rename needs no room on the disk and keeps every byte,
    // so a copy that fails part way (a full disk, a file that cannot be
    // written) is undone by moving them back.
    const std::string aside = QzBackup::MakeAsideFolder(folder);
    if (aside.empty()) return 0;
    std::vector<std::string> moved;
    bool emptied = false, renewed = false;
    try {
        emptied = QzBackup::MoveFilesAside(folder, aside, moved);
        renewed = emptied && CopyListFiles(restored, folder);
    } catch (const std::bad_alloc&) {
        renewed = false;  // out of memory part way: undone below
    }
    if (renewed) {
        try {
            if (!QzLib::Dir::ClearDir(aside, "") || !QzLib::Dir::DeleteDir(aside))
                YL_Log("BaseDataDef", 0, "CSongListMgr::RenewList",
                       "renewed [%s]; the former files could not all be removed from [%s]",
                       folder.c_str(), aside.c_str());
        } catch (const std::bad_alloc&) {
        }
        return 1;
    }
    // What the copy put in goes (a file that will not go is replaced by the
    // original of its name, if there is one), and the originals come back.
    // Out of memory even here, the aside folder keeps them.
    try {
        if (emptied) QzLib::Dir::ClearDir(folder, "");
        if (QzBackup::PutFilesBack(aside, folder, moved) && QzLib::Dir::DeleteDir(aside)) return 0;
        YL_Log("BaseDataDef", 0, "CSongListMgr::RenewList",
               "renewal of [%s] failed and its former files could not all be put back: they are "
               "kept in [%s]",
               folder.c_str(), aside.c_str());
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
