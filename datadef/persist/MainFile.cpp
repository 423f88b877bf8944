// The shape of the tree on disk: the main file, the CD-list main file, the
// exported list-tree file, and reading a list-tree document into a new tree.

#include "datadef/manager/SongListMgr.h"

#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/persist/MainFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const char kHifiCd[] = "HIFI_CD";
const char kGroupHist[] = "grouphist";
const char kGroupPlaying[] = "groupplaying";
const char kCdMainFileName[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed.pl";  // 播放列表.pl
const char kTempName[] = "TempName";
const char kPropertyTag[] = "property";

const char kMsgNoChildVector[] =  // SaveSongListToXmlFile从节点获取子节点vector失败
    "SaveSongListToXmlFile\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc";
const char kMsgRootNotUnique[] =  // SaveSongListToXmlFile根节点不唯一
    "SaveSongListToXmlFile\xb8\xf9\xbd\xda\xb5\xe3\xb2\xbb\xce\xa8\xd2\xbb";
const char kMsgEmptyFileName[] =  // LoadSongListFromXmlFile 文件名为空
    "LoadSongListFromXmlFile \xce\xc4\xbc\xfe\xc3\xfb\xce\xaa\xbf\xd5";
const char kMsgFileLoadFailed[] =  // LoadSongListFromXmlFile 加载xml文件失败：
    "LoadSongListFromXmlFile \xbc\xd3\xd4\xd8xml\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xba";
const char kMsgStringLoadFailed[] =  // LoadSongListFromXmlString 加载xml字符串失败
    "LoadSongListFromXmlString \xbc\xd3\xd4\xd8xml\xd7\xd6\xb7\xfb\xb4\xae\xca\xa7\xb0\xdc";

// Real trees are a handful of levels deep. A document nested deeper than this
// is refused rather than read, so that neither reading it nor destroying the
// tree it would make can exhaust the stack.
constexpr int kMaxTreeDepth = 1024;

bool NameIs(CSongListBase* list, const char* name) {
    return list->GetName() == name;
}

}  // namespace

bool MainFileFilter(CSongListBase* list) {
    if (!list || list->IsVirtual()) return false;
    return !NameIs(list, kHifiCd) && !NameIs(list, kGroupHist) && !NameIs(list, kGroupPlaying);
}

bool CdFileFilter(CSongListBase* list) {
    if (!list) return false;
    if (NameIs(list, kHifiCd)) return true;
    CSongListBase* parent = list->GetParent();
    return parent && NameIs(parent, kHifiCd);
}

CSongListBase* CSongListMgr::_GetStartList(CSongListBase* list) {
    if (list) return list;
    if (!rootList) {
        _AlertError(kMsgNoChildVector);
        return nullptr;
    }
    std::vector<CSongListBase*>* children = rootList->GetChildrenVector();
    if (!children || children->size() != 1) {
        _AlertError(kMsgRootNotUnique);
        return nullptr;
    }
    return children->front();
}

namespace {

// A failed save names the file and the system's reason in the log.
void LogMainFileFailure(const std::string& path, int err) {
    YL_Log("BaseDataDef", 0, "CSongListMgr::SaveSongListMainFile", "save failed[%s], errno = %d: %s", path.c_str(),
           err, err ? std::strerror(err) : "no system error");
}

}  // namespace

int CSongListMgr::SaveSongListMainFile(CSongListBase* list, std::string path) {
    if (path.empty()) return 0;
    CSongListBase* start = _GetStartList(list);
    if (!start) return 0;
    if (filter) filter->OnBeforeSave(rootList);

    QzLib::Xml::XmlNode mainDoc("pl");
    _SaveMainFileNode(start, QzLib::Xml::iterator(mainDoc), MainFileFilter);
    errno = 0;
    const bool mainSaved = mainDoc.SaveFile(path) != 0;
    if (!mainSaved) LogMainFileFailure(path, errno);

    std::string cdPath = CSongListBase::GetCdListDirPath();
    if (!QzLib::Dir::IsExistFile(cdPath)) QzLib::Dir::MakeDir(cdPath);
    cdPath += kCdMainFileName;

    // Written even when the main file failed: the CD lists are kept apart so
    // that one failure does not cost both.
    QzLib::Xml::XmlNode cdDoc("pl");
    _SaveMainFileNode(start, QzLib::Xml::iterator(cdDoc), CdFileFilter);
    errno = 0;
    const bool cdSaved = cdDoc.SaveFile(cdPath) != 0;
    if (!cdSaved) LogMainFileFailure(cdPath, errno);

    return (mainSaved && cdSaved) ? 1 : 0;
}

void CSongListMgr::_SaveMainFileNode(CSongListBase* list, QzLib::Xml::iterator node,
                                     bool (*keep)(CSongListBase*)) {
    if (!list || list->IsVirtual()) return;
    list->SaveToXml(node);
    if (list->IsLocalFile()) return;
    std::vector<CSongListBase*>* children = list->GetChildrenVector();
    if (!children) return;
    for (CSongListBase* child : *children) {
        if (keep && !keep(child)) continue;
        QzLib::Xml::XmlNode childNode = node->AppendChild("pl");
        _SaveMainFileNode(child, QzLib::Xml::iterator(childNode), keep);
    }
}

void CSongListMgr::SaveSongListToXML(CSongListBase* list, QzLib::Xml::iterator node,
                                     bool (*keep)(CSongListBase*)) {
    _SaveMainFileNode(list, node, keep);
}

int CSongListMgr::SaveSongListToXmlFile(CSongListBase* list, std::string path) {
    if (!_IsValid()) {
        _AlertError("SaveSongListToXmlFile NotValid");
        return 0;
    }
    CSongListBase* start = _GetStartList(list);
    if (!start) return 0;

    QzLib::Xml::XmlNode doc("pl");
    QzLib::Xml::iterator root(doc);
    if (path.empty()) {
        std::string noFolder;
        _SaveNode(start, root, noFolder);
        return 1;
    }
    std::string folder;
    QzLib::Dir::GetFilePath(path, folder);
    _SaveNode(start, root, folder);
    // The lists' own files are already written; report whether the tree's
    // file made it too, so a caller never takes a lost export for a good one.
    return doc.SaveFile(path) ? 1 : 0;
}

void CSongListMgr::_SaveNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder) {
    if (!list || list->IsVirtual()) return;
    list->SaveToXml(node, folder);
    if (list->IsLocalFile()) return;
    std::vector<CSongListBase*>* children = list->GetChildrenVector();
    if (!children) return;
    for (CSongListBase* child : *children) {
        if (child->IsVirtual()) continue;
        QzLib::Xml::XmlNode childNode = node->AppendChild("pl");
        QzLib::Xml::iterator childIt(childNode);
        _SaveNode(child, childIt, folder);
    }
}

int CSongListMgr::LoadSongListFromXmlFile(std::string path, CSongListBase*& list) {
    list = nullptr;
    // Out of memory: no tree, and no alert (it would need memory too).
    try {
        return _LoadTreeFile(path, list);
    } catch (const std::bad_alloc&) {
        list = nullptr;
        return 0;
    }
}

int CSongListMgr::_LoadTreeFile(const std::string& path, CSongListBase*& list) {
    if (!_IsValid()) {
        _AlertError("LoadSongListFromXmlFile NotValid");
        return 0;
    }
    if (path.empty()) {
        _AlertError(kMsgEmptyFileName);
        return 0;
    }
    QzLib::Xml::XmlNode doc("");
    if (!doc.LoadFile(path) || !doc.IsValid()) {
        _AlertError(std::string(kMsgFileLoadFailed) + doc.LastError());
        return 0;
    }
    std::string folder;
    QzLib::Dir::GetFilePath(path, folder);
    return _ReadTree(doc, folder, list, [&] {
        _AlertError(std::string(kMsgFileLoadFailed) + "document nested too deep");
    });
}

int CSongListMgr::LoadSongListFromXmlString(std::string xml, CSongListBase*& list, std::string folder) {
    list = nullptr;
    if (!_IsValid()) {
        _AlertError("LoadSongListFromXmlString NotValid");
        return 0;
    }
    try {
        QzLib::Xml::XmlNode doc("");
        if (!doc.loadString(xml) || !doc.IsValid()) {
            _AlertError(kMsgStringLoadFailed);
            return 0;
        }
        return _ReadTree(doc, folder, list, [&] { _AlertError(kMsgStringLoadFailed); });
    } catch (const std::bad_alloc&) {
        list = nullptr;
        return 0;
    }
}

int CSongListMgr::_ReadTree(QzLib::Xml::XmlNode& doc, std::string& folder, CSongListBase*& list,
                            const std::function<void()>& onTooDeep) {
    CSongListBase* tree = factory ? factory->CreateSongList() : nullptr;
    if (!tree) return 0;
    QzLib::Xml::iterator root(doc);
    bool read = false;
    try {
        read = _ReadNode(tree, root, folder, 0);
    } catch (const std::bad_alloc&) {
        delete tree;
        throw;
    }
    if (!read) {
        delete tree;
        onTooDeep();
        return 0;
    }
    list = tree;
    return 1;
}

void CSongListMgr::_ReadNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder) {
    _ReadNode(list, node, folder, 0);
}

bool CSongListMgr::_ReadNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder,
                             int depth) {
    if (depth > kMaxTreeDepth) return false;
    list->LoadFromXml(node, folder);
    if (list->IsVirtual() || list->IsLocalFile()) return true;
    std::vector<CSongListBase*>* children = list->GetChildrenVector();
    if (!children) return true;
    for (QzLib::Xml::iterator it = node->ChildBegin(); it != node->ChildEnd(); ++it) {
        // A list's "property" child carries its properties (read above by the
        // list itself), not a sub-list.
        if (it->TagName() == kPropertyTag) continue;
        std::unique_ptr<CSongListBase> made(factory->CreateSongList());
        if (!made) continue;
        // Appended before it is read, so that the caller's destruction of the
        // tree frees it when a level below is refused or memory runs out.
        children->push_back(made.get());
        CSongListBase* child = made.release();
        child->SetParent(list);
        child->SetName(kTempName);
        if (!_ReadNode(child, it, folder, depth + 1)) return false;
    }
    return true;
}

void CSongListMgr::OnAfterLoadTree() {
    if (filter) filter->OnAfterLoad(rootList);
}
