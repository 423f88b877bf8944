#include "datadef/song/TResInfo.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Json.h"
#include "datadef/song/TResInfoImpl.h"

namespace {

std::atomic<QzSongDetail::TickSource> g_tickSource{nullptr};

uint32_t CurrentTick() {
    QzSongDetail::TickSource source = g_tickSource.load(std::memory_order_acquire);
    return source ? source() : QzPlatform::GetTickCount();
}

// Texts this long are unusual; the trace makes them easy to spot.
constexpr size_t kLongJson = 4095;

// The downloader's compact form: no blanks, members in key order, a line feed
// at the end. Text bytes are written as they are: they are GBK, and escaping
// them as if they were UTF-8 would hand the reader other characters.
std::string WriteCompact(const QzLib::Json::Value& value) {
    QzLib::Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::ostringstream out;
    std::unique_ptr<QzLib::Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(value, &out);
    out << '\n';
    return out.str();
}

}  // namespace

namespace QzSongDetail {

void SetTResInfoTickSource(TickSource source) { g_tickSource.store(source, std::memory_order_release); }

}  // namespace QzSongDetail

bool TResInfo::isValid(int minutes) const {
    // Unsigned 32-bit arithmetic: a wrap of the tick counter between taking
    // the record and now still gives the true age.
    const uint32_t age = CurrentTick() - tick;
    const uint32_t limit = static_cast<uint32_t>(minutes) * 60000u;
    if (!(age < limit)) return false;
    return !toJson({}).empty();
}

std::string TResInfo::toJson(std::map<std::string, std::string> extraMembers) const {
    if (url.empty() || id.empty()) return std::string();
    try {
        QzLib::Json::Value root(QzLib::Json::objectValue);
        root["url"] = url;
        root["sUrl"] = sUrl;
        root["id"] = id;
        root["taskType"] = static_cast<int>(p2pType);
        root["fmt"] = fmt;
        root["br"] = br;
        // Milliseconds, in 32 bits as the downloader reads them.
        root["fileDuration"] =
            static_cast<int32_t>(static_cast<uint32_t>(fileDuration) * 1000u);
        for (const auto& member : extraMembers) root[member.first] = member.second;

        std::string text = WriteCompact(root);
        if (text.size() > kLongJson) {
            char line[64];
            std::snprintf(line, sizeof line, "ls-new:resInfo size = %d\r\n",
                          static_cast<int>(text.size()));
            QzPlatform::OutputDebugString(line);
        }
        return text;
    } catch (...) {
        // Out of memory or a writer failure: no text rather than an exception
        // across the library's boundary.
        return std::string();
    }
}
