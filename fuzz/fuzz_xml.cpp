// The XML layer on arbitrary bytes. A document that loads is walked whole
// (every element, every attribute); what it writes must load again into the
// same elements with the same attributes in the same order: a saved file
// always reads back unchanged. (Text content, which no reader here uses, may
// change its layout.)

#include "FuzzCommon.h"

#include "datadef/host/qzlib/Xml.h"

#include <string>
#include <vector>

using QzLib::Xml::XmlNode;

namespace {

int AddAttr(void* ctx, const char* name, const char* value) {
    QZ_FUZZ_CHECK(name && value);
    std::string& out = *static_cast<std::string*>(ctx);
    out.append(" ").append(name).append("=").append(value).append(1, '\0');
    return 0;
}

// Elements (with their depth) and attributes of the whole document, in
// document order, without recursion (a document may nest deeper than the
// stack).
std::string Walk(const XmlNode& root) {
    std::string out;
    std::vector<std::pair<QzLib::Xml::iterator, size_t>> stack{{QzLib::Xml::iterator(root), 0}};
    while (!stack.empty()) {
        auto [it, depth] = stack.back();
        stack.pop_back();
        QZ_FUZZ_CHECK(it->IsValid());
        out.append(std::to_string(depth)).append(" <").append(it->TagName());
        it->EnumAttribute(AddAttr, &out);
        out.append(">\n");
        std::vector<QzLib::Xml::iterator> children;
        for (QzLib::Xml::iterator c = it->ChildBegin(), end = it->ChildEnd(); c != end; ++c)
            children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, depth + 1});
    }
    return out;
}

}  // namespace

QZ_FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmlNode doc;
    const std::string text = qzfuzz::AsText(data, size);
    if (!doc.loadString(text)) {
        QZ_FUZZ_CHECK(!doc.IsValid());
        QZ_FUZZ_CHECK(!doc.LastError().empty());
        return 0;
    }
    QZ_FUZZ_CHECK(doc.IsValid());
    const std::string seen = Walk(doc);

    const std::string first = doc.ToString();
    XmlNode again;
    if (!again.loadString(first)) {
        std::fprintf(stderr, "written text does not load: %s\n", again.LastError().c_str());
        std::abort();
    }
    QZ_FUZZ_CHECK(again.TagName() == doc.TagName());
    QZ_FUZZ_CHECK(Walk(again) == seen);
    return 0;
}
