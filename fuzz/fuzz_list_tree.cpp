// List-tree text read into a new, detached tree. Whatever reads, the tree is
// written back in the main-file form; that text must read into the same tree
// (names, show names, sort settings, read-only flags, own-file marks, shape).
// A direction without a sort type, and an empty name, are not kept, by the
// file's design.
// No list file is ever opened outside the folder given.

#include "FuzzCommon.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The tree, one line per list in pre-order, without recursion.
std::string Dump(CSongListBase* tree) {
    std::string out;
    std::vector<std::pair<CSongListBase*, int>> stack{{tree, 0}};
    while (!stack.empty()) {
        CSongListBase* list = stack.back().first;
        const int depth = stack.back().second;
        stack.pop_back();
        // The children as they stand: a list of its own file is not loaded here.
        std::vector<CSongListBase*> children;
        if (!list->IsLocalFile() && !list->IsVirtual()) children = *list->GetChildrenVector();
        // An empty name is not written; a sub-list read without one is "TempName".
        auto named = [depth](std::string n) { return depth > 0 && n.empty() ? "TempName" : n; };
        out += std::to_string(depth) + "|" + named(list->GetName()) + "|" + named(list->GetShowName()) + "|" +
               std::to_string(list->GetDwSortType()) + "|" +
               // The direction is kept with a sort type only.
               std::to_string(list->GetDwSortType() == 0xFFFFFFFFu ? 0 : list->IsAscSort()) + "|" +
               std::to_string(list->GetReadOnlyFlag()) + "|" + std::to_string(list->IsLocalFile()) +
               "|" + std::to_string(children.size()) + "\n";
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, depth + 1});
    }
    return out;
}

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    // A folder that does not exist: a list marked as keeping its own file
    // finds nothing there, and nothing else may be opened.
    g_folder = qzfuzz::ScratchFile("-no-such-folder/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* tree = reinterpret_cast<CSongListBase*>(1);
    const std::string text = qzfuzz::AsText(data, size);
    if (!mgr.LoadSongListFromXmlString(text, tree, g_folder)) {
        QZ_FUZZ_CHECK(tree == nullptr);
        return 0;
    }
    QZ_FUZZ_CHECK(tree && tree->GetParent() == nullptr);
    const std::string first = Dump(tree);

    QzLib::Xml::XmlNode doc("pl");
    mgr.SaveSongListToXML(tree, QzLib::Xml::iterator(doc), nullptr);
    CSongListBase* again = nullptr;
    QZ_FUZZ_CHECK(mgr.LoadSongListFromXmlString(doc.ToString(), again, g_folder) == 1);
    const std::string second = Dump(again);
    if (second != first) {
        std::fprintf(stderr, "tree changed on a round trip\n--\n%s--\n%s", first.c_str(), second.c_str());
        std::abort();
    }
    delete again;
    delete tree;
    return 0;
}
