// The list node in XML: its attributes, the "property" child, and the nested
// list nodes of a list-of-lists file.

#include "datadef/list/SongListBase.h"

#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/song/SongInfoBase.h"

using QzLib::Xml::XmlNode;

namespace {

constexpr const char kPropertyTag[] = "property";

int StoreProperty(void* ctx, const char* name, const char* value) {
    (*static_cast<std::map<std::string, std::string>*>(ctx))[name] = value;
    return 0;
}

}  // namespace

int CSongListBase::SaveToXml(QzLib::Xml::iterator& node) {
    XmlNode& element = *node;
    if (maxSongsSerialNum != -1) element.SetAttr("maxsortindex", maxSongsSerialNum);
    if (!name.empty()) element.SetAttr("n", name);
    if (!showName.empty()) element.SetAttr("sn", showName);
    if (!localPath.empty()) element.SetAttr("ref", "local");
    if (sortType != 0xFFFFFFFFu) {
        element.SetAttr("sortype", sortType);
        element.SetAttr("ascsort", ascSort);
    }
    if (loaded)
        element.SetAttr("songcount", static_cast<unsigned int>(songs.size()));
    else
        element.SetAttr("songcount", -1);
    element.SetAttr("readonly", readOnly);
    ChildSave(element);
    return 1;
}

int CSongListBase::SaveToXml(QzLib::Xml::iterator& node, const std::string& folder) {
    SaveToXml(node);
    if (localPath.empty()) return 1;
    const std::string target = folder.empty() ? localPath : folder;
    // Contents still on disk at the same place: the file stays untouched.
    // Elsewhere, SaveToFile reads them in first.
    if (!loaded && target == localPath && QzLib::Dir::IsExistFile(localPath)) return 1;
    SaveToFile(target);
    return 1;
}

int CSongListBase::LoadFromXml(QzLib::Xml::iterator& node, const std::string& folder) {
    XmlNode& element = *node;
    element.GetAttr("n", name);
    element.GetAttr("sn", showName);
    unsigned int count = 0;
    listSongCount = element.GetAttr("songcount", count) ? static_cast<int>(count) : -1;
    element.GetAttr("readonly", readOnly);
    ChildLoad(element);
    maxSongsSerialNum = -1;
    element.GetAttr("maxsortindex", maxSongsSerialNum);
    unsigned int type = 0;
    sortType = element.GetAttr("sortype", type) ? type : 0xFFFFFFFFu;
    ascSort = 0;
    element.GetAttr("ascsort", ascSort);
    std::string ref;
    if (element._GetAttr("ref", ref) && ref == "local") {
        localPath = folder;
        loaded = 0;
    }
    return 1;
}

void CSongListBase::ChildSave(XmlNode& node) {
    if (properties.empty()) return;
    XmlNode child = node.AppendChild(kPropertyTag);
    // SetProperty refuses keys that are not attribute names; one that came in
    // another way is left out rather than written into a file that would not
    // read back.
    for (const auto& entry : properties)
        if (QzLib::Xml::IsAttributeName(entry.first.c_str())) child._SetAttr(entry.first, entry.second);
}

void CSongListBase::ChildLoad(XmlNode& node) {
    XmlNode child = node.FirstChildren(kPropertyTag);
    if (child.IsValid()) child.EnumAttribute(StoreProperty, &properties);
}

void CSongListBase::SaveSongNode(QzLib::Xml::iterator& node) {
    FlushSerials();
    for (CSongInfoBase* song : songs) {
        if (!song) continue;
        XmlNode child = node->AppendChild("so");
        song->SaveToXml(QzLib::Xml::iterator(child));
    }
}

void CSongListBase::SaveListNode(CSongListBase* list, QzLib::Xml::iterator& node,
                                 const std::string& folder) {
    if (!list) return;
    list->SaveToXml(node, folder);
    if (list != this && !list->localPath.empty()) return;
    if (!list->loaded && list->loadingState != ListLoadingInProgress) list->RealLoad();
    for (CSongListBase* child : list->children) {
        if (!child || child->virtualFlag) continue;
        QzLib::Xml::iterator element(node->AppendChild("pl"));
        SaveListNode(child, element, folder);
    }
}

void CSongListBase::ReadListNodes(CSongListBase* list, QzLib::Xml::iterator& node) {
    if (!list) return;
    std::string folder;
    QzLib::Dir::GetFilePath(localPath, folder);
    list->LoadFromXml(node, folder);
    XmlNode& element = *node;
    for (QzLib::Xml::iterator it = element.ChildBegin(), end = element.ChildEnd(); it != end; ++it) {
        // The properties of a list ride along as a child element of its node;
        // they are not a list of their own.
        if (it->TagName() == kPropertyTag) continue;
        CSongListBase* child = CreateSongList();
        if (!child) continue;
        child->parent = list;
        list->children.push_back(child);
        ReadListNodes(child, it);
    }
}
