// PLS: an INI-style "[playlist]" section of FileN, TitleN and LengthN keys
// (NumberOfEntries and Version are not needed to read it). Entries go in the
// order of N; gaps and missing keys are tolerated, and nothing is sized by
// what NumberOfEntries claims.

#include "datadef/interchange/InterchangeImpl.h"

#include <cstdlib>
#include <map>

namespace QzInterchange {
namespace detail {

namespace {

struct PlsEntry {
    bool hasFile = false;
    Entry e;
};

// "file12" -> ("file", 12); false when the key has no number of at most 18 digits.
bool SplitKey(const std::string& key, std::string& name, uint64_t& n) {
    size_t i = key.size();
    while (i > 0 && key[i - 1] >= '0' && key[i - 1] <= '9') --i;
    if (i == key.size() || key.size() - i > 18) return false;
    name = key.substr(0, i);
    n = std::strtoull(key.c_str() + i, nullptr, 10);
    return true;
}

}  // namespace

bool ReadPls(const std::string& path, const std::string& forcedEncoding, Report& report, const EntrySink& sink) {
    std::map<uint64_t, PlsEntry> entries;
    bool inPlaylist = true;  // keys before any section header count
    uint64_t tooMany = 0;
    auto onLine = [&](std::string& raw, bool tooLong) {
        if (tooLong) {
            ++report.entries;
            ++report.skipped[kSkipLineTooLong];
            return;
        }
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        if (line[0] == '[') {
            inPlaylist = AsciiLower(line) == "[playlist]";
            return;
        }
        if (!inPlaylist) return;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        std::string name;
        uint64_t n = 0;
        if (!SplitKey(AsciiLower(Trim(line.substr(0, eq))), name, n)) return;
        if (name != "file" && name != "title" && name != "length") return;
        auto it = entries.find(n);
        if (it == entries.end()) {
            if (entries.size() >= kMaxEntries) {
                ++tooMany;
                return;
            }
            it = entries.emplace(n, PlsEntry()).first;
        }
        const std::string value = Trim(line.substr(eq + 1));
        Entry& e = it->second.e;
        if (name == "file") {
            it->second.hasFile = !value.empty();
            e.location = value;
        } else if (name == "title") {
            // Untrimmed: " - Title" is how a title holding " - " is written,
            // and "Artist - " an artist alone.
            SplitArtistTitle(raw.substr(raw.find('=') + 1), e.artist, e.title);
        } else {
            char* end = nullptr;
            const long long v = std::strtoll(value.c_str(), &end, 10);
            e.duration = end != value.c_str() && v >= 0 && v <= 2147483647 ? static_cast<int>(v) : -1;
        }
    };
    if (!ReadTextLines(path, forcedEncoding, false, report, onLine)) return false;
    report.entries += tooMany;
    report.skipped[kSkipTooMany] += tooMany;
    for (auto& item : entries) {
        ++report.entries;
        if (!item.second.hasFile) {
            ++report.skipped[kSkipNoLocation];
            continue;
        }
        sink(item.second.e);
    }
    return true;
}

namespace {

class PlsWriter : public FormatWriter {
public:
    PlsWriter(const TextSink& out, uint64_t& replaced) : out_(out), replaced_(replaced) {}
    bool Begin() override { return out_("[playlist]\n"); }
    bool Add(const Entry& e) override {
        const std::string n = std::to_string(++count_);
        std::string text = "File" + n + "=" + OneLine(e.location, replaced_) + "\n";
        const std::string title = JoinArtistTitle(OneLine(e.artist, replaced_), OneLine(e.title, replaced_));
        if (!title.empty()) text += "Title" + n + "=" + title + "\n";
        text += "Length" + n + "=" + std::to_string(e.duration < 0 ? -1 : e.duration) + "\n";
        return out_(text);
    }
    bool End() override { return out_("NumberOfEntries=" + std::to_string(count_) + "\nVersion=2\n"); }

private:
    const TextSink& out_;
    uint64_t& replaced_;
    uint64_t count_ = 0;
};

}  // namespace

std::unique_ptr<FormatWriter> MakePlsWriter(const TextSink& out, uint64_t& replaced) {
    return std::unique_ptr<FormatWriter>(new PlsWriter(out, replaced));
}

}  // namespace detail
}  // namespace QzInterchange
