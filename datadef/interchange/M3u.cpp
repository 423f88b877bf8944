// M3U and extended M3U (M3U8 is the same in UTF-8): one location per line;
// "#EXTINF:seconds,Artist - Title" describes the next one, "#EXTALB:" and
// "#EXTART:" give its album and artist; other "#" lines are comments.

#include "datadef/interchange/InterchangeImpl.h"

#include <cstdlib>

namespace QzInterchange {
namespace detail {

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// "123", "123.5" or "-1", possibly followed by attributes: whole seconds, or
// -1 when unknown or out of range.
int ParseSeconds(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double d = std::strtod(begin, &end);
    if (end == begin || !(d >= 0) || d >= 2147483647.0) return -1;
    return static_cast<int>(d);
}

struct Pending {
    bool any = false;
    int duration = -1;
    std::string artist, title, album, extArtist;
    bool hasExtArtist = false;
};

}  // namespace

bool ReadM3u(const std::string& path, bool utf8ByName, const std::string& forcedEncoding, Report& report,
             const EntrySink& sink) {
    Pending p;
    auto orphan = [&] {
        // Information that no location followed.
        if (p.any) {
            ++report.entries;
            ++report.skipped[kSkipNoLocation];
        }
        p = Pending();
    };
    auto onLine = [&](std::string& raw, bool tooLong) {
        if (tooLong) {
            orphan();
            ++report.entries;
            ++report.skipped[kSkipLineTooLong];
            return;
        }
        const std::string line = Trim(raw);
        if (line.empty()) return;
        if (line[0] == '#') {
            if (StartsWithNoCase(line, "#EXTINF:")) {
                orphan();
                p.any = true;
                // Blanks at the end are kept: "Artist - " is an artist alone.
                const std::string info = raw.substr(raw.find(':') + 1);
                // The first comma outside quoted attribute values ends the length.
                bool quoted = false;
                size_t comma = std::string::npos;
                for (size_t i = 0; i < info.size(); ++i) {
                    if (info[i] == '"') quoted = !quoted;
                    if (info[i] == ',' && !quoted) {
                        comma = i;
                        break;
                    }
                }
                p.duration = ParseSeconds(info.substr(0, comma));
                if (comma != std::string::npos) SplitArtistTitle(info.substr(comma + 1), p.artist, p.title);
            } else if (StartsWithNoCase(line, "#EXTALB:")) {
                p.any = true;
                p.album = Trim(line.substr(8));
            } else if (StartsWithNoCase(line, "#EXTART:")) {
                p.any = true;
                p.extArtist = Trim(line.substr(8));
                p.hasExtArtist = true;
            }
            return;
        }
        ++report.entries;
        Entry e;
        e.location = line;
        e.duration = p.duration;
        e.title = p.title;
        e.artist = p.hasExtArtist ? p.extArtist : p.artist;
        e.album = p.album;
        p = Pending();
        sink(e);
    };
    if (!ReadTextLines(path, forcedEncoding, utf8ByName, report, onLine)) return false;
    orphan();
    return true;
}

namespace {

class M3uWriter : public FormatWriter {
public:
    M3uWriter(const TextSink& out, uint64_t& replaced) : out_(out), replaced_(replaced) {}
    bool Begin() override { return out_("#EXTM3U\n"); }
    bool Add(const Entry& e) override {
        const std::string artist = OneLine(e.artist, replaced_);
        const std::string title = OneLine(e.title, replaced_);
        // An artist that "Artist - Title" would not give back (one holding
        // " - ", or ending in " -") goes on a line of its own.
        std::string a, t;
        SplitArtistTitle(JoinArtistTitle(artist, title), a, t);
        const bool ownLine = a != artist || t != title;
        std::string text = "#EXTINF:" + std::to_string(e.duration < 0 ? -1 : e.duration) + "," +
                           JoinArtistTitle(ownLine ? std::string() : artist, title) + "\n";
        if (ownLine) text += "#EXTART:" + artist + "\n";
        if (!e.album.empty()) text += "#EXTALB:" + OneLine(e.album, replaced_) + "\n";
        text += OneLine(e.location, replaced_) + "\n";
        return out_(text);
    }
    bool End() override { return true; }

private:
    const TextSink& out_;
    uint64_t& replaced_;
};

}  // namespace

std::string OneLine(const std::string& s, uint64_t& replaced) {
    std::string out = s;
    for (char& c : out)
        if (c == '\r' || c == '\n') {
            c = '?';
            ++replaced;
        }
    return out;
}

std::unique_ptr<FormatWriter> MakeM3uWriter(const TextSink& out, uint64_t& replaced) {
    return std::unique_ptr<FormatWriter>(new M3uWriter(out, replaced));
}

}  // namespace detail
}  // namespace QzInterchange
