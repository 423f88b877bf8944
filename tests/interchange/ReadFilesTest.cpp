// Hand-written play-list files of each format and the songs they must give:
// relative, absolute, Windows and URL locations, file URIs, xml:base, entries
// with items missing, empty files.

#include "InterchangeFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ictest;
using QzInterchange::Report;

// Runs play lists written out in the tests through the reader and compares the songs, the entry
// count and the skip reasons with a table. For M3U, PLS and XSPF, a test fills a vector of this
// struct and hands it to RunCases, which gives every case a scratch folder of its own, writes the
// file, reads it and checks the result. The last two tests work without the table: one calls
// ReadPlaylist directly to see that refused files leave the caller's songs alone, the other
// supplies its own song factory.
struct Case {
    const char* name;
    const char* file;     // written below the scratch folder's "lists/"
    std::string content;  // "{dir}" stands for the scratch folder
    std::vector<SongView> songs;  // "{dir}" as above
    // Only reasons with a count above zero need a line here; RunCases also compares the total, so
    // a skip under an unlisted reason still fails the case.
    std::vector<std::pair<QzInterchange::SkipReason, uint64_t>> skipped;
    // Counts skipped entries too: in each case below it equals the songs plus the skips, such as 4
    // + 3 = 7 for the extended M3U.
    uint64_t entries;
};

std::string Fill(std::string s, const std::string& dir) {
    // Each search starts again at the front, so `dir` must not itself contain "{dir}" or the loop
    // would never end. The 5 is the length of that mark.
    for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir);
    return s;
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::TempDir tmp;
        const std::string dir = tmp.path();
        // The scratch path has to end in a separator, here and in the tables' "{dir}lists/". The
        // list lies one folder down so that "../up.flac" still lands inside the scratch folder.
        const std::string lists = dir + "lists/";
        QzPlatform::MakeDir(lists);
        qztest::WriteFileBytes(lists + c.file, Fill(c.content, dir));
        ReadResult r = Read(lists + c.file);
        // A failed read leaves RunCases at once, and the cases after it do not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_TRUE(r.ok) << r.report.error;
        std::vector<SongView> expected = c.songs;
        // Fill must run first, because Resolved recognises a local path by its beginning with
        // `dir`. Paths such as "/srv/..." do not begin with it and keep their slashes on Windows
        // too.
        for (SongView& v : expected) v.where = Resolved(Fill(v.where, dir), dir);
        // Comparing whole vectors checks the number and the order of the songs as well as their
        // fields.
        EXPECT_EQ(expected, r.views);
        EXPECT_EQ(c.entries, r.report.entries);
        EXPECT_EQ(expected.size(), r.report.songs);
        uint64_t skipped = 0;
        for (const auto& s : c.skipped) {
            EXPECT_EQ(s.second, r.report.skipped[s.first]) << QzInterchange::SkipReasonText(s.first);
            skipped += s.second;
        }
        EXPECT_EQ(skipped, r.report.SkippedTotal());
    }
}

// Without #EXTINF the title comes from the file name, less its extension, and is split at " - ":
// "Artist - Four.mp3" gives artist "Artist" and title "Four". Relative paths start at the list's
// own folder, so "./music/./../music/three.ogg" shrinks to "lists/music/three.ogg". Drive paths
// end up with backslashes, even when written "C:/Music/six.mp3".
TEST(InterchangeRead, M3uFiles) {
    using QzInterchange::kSkipBadLocation;
    using QzInterchange::kSkipNoLocation;
    // In the extended list 181.7 seconds become 181, and -1 becomes 0. "Band - Song - Live" splits
    // at the first " - " only, and the comma inside the quoted "a,b" does not end the attributes.
    // An #EXTINF followed by another #EXTINF or by the end of the file is an entry without a
    // location: "No - File" and "Also - Missing" make two. "100%.mp3" is a bad location because it
    // stands in a file URI.
    RunCases({
        {"plain M3U: relative, absolute, Windows, URL", "a.m3u",
         "music/one.mp3\r\n"
         "../up.flac\r\n"
         "sub\\win dir\\two.wma\r\n"
         "./music/./../music/three.ogg\n"
         "/srv/music/Artist - Four.mp3\n"
         "C:\\Music\\five.ape\n"
         "C:/Music/six.mp3\n"
         "\\\\nas\\share\\seven.mp3\n"
         "http://radio.example.com:8000/stream\n"
         "https://cdn.example.com/a/eight.flac?token=1\n",
         {{"one", "", "", "{dir}lists/music/one.mp3", 0},
          {"up", "", "", "{dir}up.flac", 0},
          {"two", "", "", "{dir}lists/sub/win dir/two.wma", 0},
          {"three", "", "", "{dir}lists/music/three.ogg", 0},
          {"Four", "Artist", "", "/srv/music/Artist - Four.mp3", 0},
          {"five", "", "", "C:\\Music\\five.ape", 0},
          {"six", "", "", "C:\\Music\\six.mp3", 0},
          {"seven", "", "", "\\\\nas\\share\\seven.mp3", 0},
          {"stream", "", "", "url:http://radio.example.com:8000/stream", 0},
          {"eight", "", "", "url:https://cdn.example.com/a/eight.flac?token=1", 0}},
         {},
         10},
        {"extended M3U: fields, file URIs, comments, missing items", "b.m3u8",
         "#EXTM3U\n"
         "# a comment line\n"
         "#EXTINF:269,周杰伦 - 七里香\n"
         "file:///srv/%E9%9F%B3%E4%B9%90/%E4%B8%83%E9%87%8C%E9%A6%99.mp3\n"
         "#EXTINF:-1,Radio One\n"
         "http://radio.example.com/one\n"
         "#EXTINF:181.7,Band - Song - Live\n"
         "#EXTALB:Best Of\n"
         "file:///C:/Music/live%20take.mp3\n"
         "#EXTINF:200 tvg-id=\"a,b\",Some - Thing\n"
         "file://nas/share/x.mp3\n"
         "\n"
         "#EXTINF:10,No - File\n"
         "#EXTINF:11,Bad - Escape\n"
         "file:///music/100%.mp3\n"
         "#EXTINF:12,Also - Missing\n",
         {{"七里香", "周杰伦", "", "/srv/音乐/七里香.mp3", 269},
          {"Radio One", "", "", "url:http://radio.example.com/one", 0},
          {"Song - Live", "Band", "Best Of", "C:\\Music\\live take.mp3", 181},
          {"Thing", "Some", "", "\\\\nas\\share\\x.mp3", 200}},
         {{kSkipNoLocation, 2}, {kSkipBadLocation, 1}},
         7},
        {"an empty file", "empty.m3u", "", {}, {}, 0},
        {"only a header", "header.m3u", "#EXTM3U\r\n\r\n", {}, {}, 0},
    });
}

// Entries sort by number, not as text or by line: 3, 1, 10, 7 in the file come out as 1, 3, 7, 10.
// Keys match in any case and with spaces around "=", as "file10 = " and "FILE7" show.
TEST(InterchangeRead, PlsFiles) {
    using QzInterchange::kSkipNoLocation;
    // Title2 has no File2, so it counts as an entry without a location: 4 songs + 1 skip = 5. The
    // claimed 4000000000 entries change nothing, and File5 is ignored because it belongs to
    // another section.
    RunCases({
        {"entries in N order, gaps, missing keys, a false count", "a.pls",
         "[playlist]\n"
         "NumberOfEntries=4000000000\n"
         "File3=http://radio.example.com/three.mp3\n"
         "Title3=Radio - Three\n"
         "Length3=-1\n"
         "File1=music\\one.mp3\n"
         "Title1=Artist One - Song One\n"
         "Length1=215\n"
         "Title2=Orphan title\n"
         "file10 = /srv/ten.flac\n"
         "FILE7=C:\\Music\\seven.mp3\n"
         "Version=2\n"
         "[other]\n"
         "File5=/not/read.mp3\n",
         {{"Song One", "Artist One", "", "{dir}lists/music/one.mp3", 215},
          {"Three", "Radio", "", "url:http://radio.example.com/three.mp3", 0},
          {"seven", "", "", "C:\\Music\\seven.mp3", 0},
          {"ten", "", "", "/srv/ten.flac", 0}},
         {{kSkipNoLocation, 1}},
         5},
        {"an empty file", "empty.pls", "", {}, {}, 0},
        {"a header and nothing else", "bare.pls", "[playlist]\nNumberOfEntries=0\nVersion=2\n", {}, {}, 0},
    });
}

// XSPF durations are in milliseconds, so 215500 gives 215 seconds. When a track has several
// locations, a bad one is passed over for the next: "bad%zz.mp3" yields to "six.mp3" and is not
// counted as a skip. The track whose only location is "%" has nothing to turn to and is the one
// bad location.
TEST(InterchangeRead, XspfFiles) {
    using QzInterchange::kSkipBadLocation;
    using QzInterchange::kSkipNoLocation;
    // Nested xml:base values build on each other: "rock/" on the track list resolves against
    // ".../lib/" to ".../lib/rock/", so "../b.ogg" climbs back to ".../lib/b.ogg". An empty file
    // is accepted as a list without songs, although it is not well-formed XML.
    RunCases({
        {"locations, xml:base, fields, several locations, missing items", "a.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
         "  <title>Mix</title>\n"
         "  <trackList>\n"
         "    <track><location>music/one%20song.mp3</location><title>One</title>"
         "<creator>Artist</creator><album>Album</album><duration>215500</duration>"
         "<trackNum>1</trackNum></track>\n"
         "    <track xml:base=\"file:///srv/base/\"><location>sub/two.flac</location></track>\n"
         "    <track><location>/abs/three.mp3</location><title>Three &amp; more</title></track>\n"
         "    <track><location>file:///C:/Music/four.mp3</location></track>\n"
         "    <track><location>http://example.com/five.mp3</location><title>Five</title></track>\n"
         "    <track><location>bad%zz.mp3</location><location>file:///srv/six.mp3</location></track>\n"
         "    <track><title>No location</title></track>\n"
         "    <track><location>%</location></track>\n"
         "    <track><location>C:\\Plain\\seven.wma</location></track>\n"
         "  </trackList>\n"
         "</playlist>\n",
         {{"One", "Artist", "Album", "{dir}lists/music/one song.mp3", 215},
          {"two", "", "", "/srv/base/sub/two.flac", 0},
          {"Three & more", "", "", "/abs/three.mp3", 0},
          {"four", "", "", "C:\\Music\\four.mp3", 0},
          {"Five", "", "", "url:http://example.com/five.mp3", 0},
          {"six", "", "", "/srv/six.mp3", 0},
          {"seven", "", "", "C:\\Plain\\seven.wma", 0}},
         {{kSkipNoLocation, 1}, {kSkipBadLocation, 1}},
         9},
        {"xml:base on the playlist, a prefix, nesting the reader passes over", "b.xspf",
         "<x:playlist xmlns:x=\"http://xspf.org/ns/0/\" xml:base=\"http://media.example.com/lib/\">"
         "<x:trackList xml:base=\"rock/\">"
         "<x:track><x:location>a.mp3</x:location><x:extension><deep><deeper/></deep></x:extension></x:track>"
         "<x:track><x:location>../b.ogg</x:location></x:track>"
         "</x:trackList></x:playlist>",
         {{"a", "", "", "url:http://media.example.com/lib/rock/a.mp3", 0},
          {"b", "", "", "url:http://media.example.com/lib/b.ogg", 0}},
         {},
         2},
        {"an empty file", "empty.xspf", "", {}, {}, 0},
        {"a play list without tracks", "none.xspf", "<playlist version=\"1\"><trackList/></playlist>", {}, {}, 0},
    });
}

TEST(InterchangeRead, RefusedFilesAppendNothing) {
    qztest::TempDir tmp;
    struct Bad {
        const char* file;
        std::string content;
        const char* error;
    };
    // The first file breaks off only after a complete, valid track, so a song already parsed must
    // not reach the caller. The second is well-formed and fails on its root element alone.
    const std::vector<Bad> cases = {
        {"broken.xspf", "<playlist><trackList><track><location>a.mp3</location></track>", "well-formed"},
        {"other.xspf", "<html><body/></html>", "not an XSPF play list"},
        {"list.txt", "a.mp3\n", "not a play-list format"},
        {"missing.m3u", "", "cannot open"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.file);
        // The missing file is deliberately not written, so that opening it fails.
        if (std::string(c.file) != "missing.m3u") qztest::WriteFileBytes(tmp.file(c.file), c.content);
        // The null entry stands for songs the caller already had: a size of 1 afterwards shows
        // that nothing was added and the vector was not cleared.
        std::vector<CSongInfoBase*> songs{nullptr};
        Report report;
        EXPECT_FALSE(QzInterchange::ReadPlaylist(G(tmp.file(c.file)), {}, songs, report));
        EXPECT_EQ(1u, songs.size());
        EXPECT_NE(std::string::npos, report.error.find(c.error)) << report.error;
    }
}

TEST(InterchangeRead, SongsComeFromTheFactoryWithTheFormatOfTheirExtension) {
    qztest::TempDir tmp;
    qztest::WriteFileBytes(tmp.file("a.m3u8"), "x.flac\nhttp://h/y.wma\nz.unknownext\n");
    struct Kind : CSongInfoBase {};
    int made = 0;
    QzInterchange::ReadOptions options;
    // Read takes the options by value, but the lambda holds a reference to `made`, so the count is
    // still seen here. The reader's caller owns the new songs; Read puts them into unique_ptrs.
    options.makeSong = [&] {
        ++made;
        return new Kind;
    };
    ReadResult r = Read(tmp.file("a.m3u8"), options);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(3u, r.songs.size());
    // One call for each song, none to spare.
    EXPECT_EQ(3, made);
    for (auto& s : r.songs) EXPECT_NE(nullptr, dynamic_cast<Kind*>(s.get()));
    EXPECT_EQ(static_cast<uint32_t>(NSF_FLAC), r.songs[0]->GetLocalRes()->GetFormat());
    // A network song sits in the slot of its format, so "y.wma" is looked for under WMA; the check
    // also guards the dereference that follows.
    ASSERT_NE(nullptr, r.songs[1]->GetWMA());
    EXPECT_EQ(static_cast<uint32_t>(NSF_WMA), r.songs[1]->GetWMA()->GetFormat());
    // An unknown extension does not drop the entry; it only leaves the format unknown.
    EXPECT_EQ(static_cast<uint32_t>(NSF_UNKNOWN), r.songs[2]->GetLocalRes()->GetFormat());
}

}  // namespace
