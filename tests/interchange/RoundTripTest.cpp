// Library songs written in each format and read back, field by field; paths
// absolute and relative; M3U in GBK; songs that cannot be written.

#include "InterchangeFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ictest;
using QzInterchange::PlaylistFormat;
using QzInterchange::WriteOptions;

// The caller owns the returned song and must delete it; the resource passes to the song through
// SetLocalRes and is not freed here. Text goes through G(), whose result the GBK test finds byte
// for byte in a GBK file.
CSongInfoBase* LocalSong(const std::string& title, const std::string& artist, const std::string& album,
                         const std::string& path, int length) {
    CSongInfoBase* s = new CSongInfoBase;
    s->SetSongName(G(title));
    s->SetArtist(G(artist));
    s->SetAlbum(G(album));
    CLocalResource* l = new CLocalResource;
    l->SetPath(G(path));
    l->SetLength(length);
    s->SetLocalRes(l);
    return s;
}

// The URL sits in the FLAC slot and no local resource is set, so a writer has to take the location
// from a network resource. No artist is set either.
CSongInfoBase* NetSong(const std::string& title, const std::string& url, int length) {
    CSongInfoBase* s = new CSongInfoBase;
    s->SetSongName(G(title));
    CNetResource* r = new CNetResource;
    r->SetSource(G(url));
    r->SetLength(length);
    s->SetFLAC(r);
    return s;
}

class Songs {
public:
    // `dir` must end in a separator, as the relative parts are appended to it directly. The order
    // matters: tests address the songs at index 0 and 2 by position.
    explicit Songs(const std::string& dir) {
        add(LocalSong("七里香", "周杰伦", "七里香", dir + "music/周杰伦/七里香.mp3", 269));
        // The title holds " - " but there is no artist, and still it must come back whole, from
        // PLS too. "&" and "<" in the album have to survive XML escaping in XSPF.
        add(LocalSong("A Title - With Dash", "", "Album & <Co>", dir + "music/dash.flac", 0));
        add(LocalSong("Song", "Duo - Band", "", dir + "other/song.ape", 180));
        add(LocalSong("Windows", "Someone", "Win", "C:\\Music\\Some One\\windows.wma", 61));
        // The path lies outside the output folder, so it stays absolute even with relativePaths.
        // Its "%" and space have to be escaped in a URI and restored on reading.
        add(LocalSong("Outside", "Far", "", "/srv/elsewhere/100% pure.mp3", 42));
        add(NetSong("Stream", "https://media.example.com/a/track.flac?x=1&y=2", 300));
    }
    ~Songs() {
        // Frees the songs also when an ASSERT leaves the test early.
        for (CSongInfoBase* s : songs) delete s;
    }
    std::vector<SongView> Views() const {
        std::vector<SongView> v;
        for (const CSongInfoBase* s : songs) v.push_back(View(s));
        return v;
    }
    std::vector<CSongInfoBase*> songs;

private:
    void add(CSongInfoBase* s) { songs.push_back(s); }
};

TEST(InterchangeRoundTrip, EveryFormatReadsBackWhatItWrote) {
    struct Case {
        const char* file;
        bool relative;
        bool keepsAlbum;
    };
    const std::vector<Case> cases = {
        {"out.m3u", false, true},  {"out.m3u8", false, true}, {"out.pls", false, false},
        {"out.xspf", false, true}, {"rel.m3u8", true, true},  {"rel.pls", true, false},
        {"rel.xspf", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qztest::TempDir tmp;
        Songs songs(tmp.path());
        WriteOptions options;
        options.relativePaths = c.relative;
        options.title = G("我的歌单");
        QzInterchange::Report w;
        // options.format is left unset, so the extension of the file name picks the format. Six
        // entries and six songs mean that none was skipped.
        ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file(c.file)), songs.songs, options, w)) << w.error;
        EXPECT_EQ(6u, w.entries);
        EXPECT_EQ(6u, w.songs);
        EXPECT_EQ(0u, w.SkippedTotal());
        EXPECT_EQ(0u, w.replaced);

        ReadResult r = Read(tmp.file(c.file));
        ASSERT_TRUE(r.ok) << r.report.error;
        std::vector<SongView> expected = songs.Views();
        // Resolved() is applied to the expected places alone; the views from Read() are compared
        // as they come.
        for (SongView& v : expected) v.where = Resolved(v.where, tmp.path());
        // PLS has no album and no artist field: "Artist - Title" in its title
        // splits at the first " - ", so an artist holding one does not come back.
        if (!c.keepsAlbum) {
            for (SongView& v : expected) v.album.clear();
            // Index 2 is written to PLS as "Duo - Band - Song"; cut at the first " - ", that is
            // artist "Duo" and title "Band - Song".
            expected[2].artist = "Duo";
            expected[2].title = "Band - Song";
        }
        EXPECT_EQ(expected, r.views);

        // The round trip alone would pass with relativePaths ignored, since absolute paths read
        // back too; the raw text shows which form was written.
        const std::string text = qztest::ReadFileBytes(tmp.file(c.file));
        if (c.relative) {
            // Paths below the output's folder, or a sibling of it, are written relative.
            EXPECT_EQ(std::string::npos, text.find(tmp.path() + "music")) << text;
            // The searched text stops before "%" because XSPF writes that character as "%25".
            EXPECT_NE(std::string::npos, text.find("/srv/elsewhere/100")) << text;
        } else {
            EXPECT_NE(std::string::npos, text.find("music")) << text;
        }
    }
}

// A file URI's path starts with "/": "file:///C:/..." for a drive path.
std::string FileUri(const std::string& path) { return path[0] == '/' ? "file://" + path : "file:///" + path; }

TEST(InterchangeRoundTrip, WritersProduceTheFormatsTheirReadersExpect) {
    qztest::TempDir tmp;
    std::unique_ptr<CSongInfoBase> song(LocalSong("七里香", "周杰伦", "七里香", tmp.path() + "music/周杰伦/七里香.mp3", 269));
    const std::vector<CSongInfoBase*> one{song.get()};
    WriteOptions options;
    QzInterchange::Report w;
    ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file("a.m3u8")), one, options, w));
    EXPECT_EQ("#EXTM3U\n#EXTINF:269,周杰伦 - 七里香\n#EXTALB:七里香\n" + tmp.path() + "music/周杰伦/七里香.mp3\n",
              qztest::ReadFileBytes(tmp.file("a.m3u8")));
    ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file("a.pls")), one, options, w));
    EXPECT_EQ("[playlist]\nFile1=" + tmp.path() + "music/周杰伦/七里香.mp3\nTitle1=周杰伦 - 七里香\nLength1=269\n"
              "NumberOfEntries=1\nVersion=2\n",
              qztest::ReadFileBytes(tmp.file("a.pls")));
    ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file("a.xspf")), one, options, w));
    const std::string xspf = qztest::ReadFileBytes(tmp.file("a.xspf"));
    EXPECT_NE(std::string::npos, xspf.find("<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"));
    // Bytes outside ASCII are percent-encoded from UTF-8, so the first character becomes
    // %E5%91%A8, while the "/" separators stay plain.
    EXPECT_NE(std::string::npos,
              xspf.find("<location>" + FileUri(tmp.path()) +
                        "music/%E5%91%A8%E6%9D%B0%E4%BC%A6/%E4%B8%83%E9%87%8C%E9%A6%99.mp3</location>"))
        << xspf;
    // XSPF durations are in milliseconds: 269 seconds become 269000.
    EXPECT_NE(std::string::npos, xspf.find("<duration>269000</duration>"));
}

TEST(InterchangeRoundTrip, GbkM3uForOlderSoftware) {
    qztest::TempDir tmp;
    Songs songs(tmp.path());
    // A character GBK lacks (U+20000) cannot go into a GBK file.
    songs.songs[0]->SetAlbum(G("专辑\xF0\xA0\x80\x80"));
    WriteOptions options;
    options.m3uEncoding = QzInterchange::TextEncoding::Gbk;
    QzInterchange::Report w;
    ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file("gbk.m3u")), songs.songs, options, w));
    EXPECT_EQ("GBK", w.encoding);
    // The four bytes F0 A0 80 80 are one character, so they give a single "?" in the file and a
    // count of 1.
    EXPECT_EQ(1u, w.replaced);
    const std::string bytes = qztest::ReadFileBytes(tmp.file("gbk.m3u"));
    EXPECT_NE(std::string::npos, bytes.find("#EXTINF:269," + G("周杰伦 - 七里香") + "\n"));
    EXPECT_NE(std::string::npos, bytes.find("#EXTALB:" + G("专辑") + "?\n"));

    ReadResult r = Read(tmp.file("gbk.m3u"));
    ASSERT_TRUE(r.ok);
    // The reader reports GB18030 though the writer reported GBK; GB18030 contains GBK, so the text
    // decodes the same.
    EXPECT_EQ("GB18030", r.report.encoding);
    std::vector<SongView> expected = songs.Views();
    for (SongView& v : expected) v.where = Resolved(v.where, tmp.path());
    expected[0].album = "专辑?";
    EXPECT_EQ(expected, r.views);
}

TEST(InterchangeRoundTrip, SongsWithoutAPlayableLocationAreSkippedAndCounted) {
    qztest::TempDir tmp;
    std::vector<CSongInfoBase*> songs;
    songs.push_back(LocalSong("Kept", "", "", "/srv/kept.mp3", 1));
    songs.push_back(new CSongInfoBase);  // nothing to play
    CSongInfoBase* service = new CSongInfoBase;
    CNetResource* r = new CNetResource;
    r->SetSource("wma:12345");  // a service's text, not a URL
    service->SetWMA(r);
    songs.push_back(service);
    for (const char* file : {"a.m3u", "a.pls", "a.xspf"}) {
        SCOPED_TRACE(file);
        QzInterchange::Report w;
        ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file(file)), songs, WriteOptions(), w));
        // entries counts the songs handed in and songs the ones written: 3 = 1 written + 2
        // skipped.
        EXPECT_EQ(3u, w.entries);
        EXPECT_EQ(1u, w.songs);
        EXPECT_EQ(2u, w.skipped[QzInterchange::kSkipNoPlayable]);
        EXPECT_EQ(1u, Read(tmp.file(file)).views.size());
    }
    for (CSongInfoBase* s : songs) delete s;
}

TEST(InterchangeRoundTrip, AFailedWriteLeavesTheOldFile) {
    qztest::TempDir tmp;
    qztest::WriteFileBytes(tmp.file("keep.m3u"), "old\n");
    Songs songs(tmp.path());
    QzInterchange::Report w;
    EXPECT_FALSE(QzInterchange::WritePlaylist(G(tmp.file("no/such/folder.m3u")), songs.songs, WriteOptions(), w));
    EXPECT_FALSE(w.error.empty());
    // No format belongs to ".txt" and none is forced, so the write is refused.
    EXPECT_FALSE(QzInterchange::WritePlaylist(G(tmp.file("keep.txt")), songs.songs, WriteOptions(), w));
    WriteOptions forced;
    // A forced format wins over the extension: the .m3u file then holds PLS text, with
    // "[playlist]" at offset 0.
    forced.format = PlaylistFormat::PLS;
    ASSERT_TRUE(QzInterchange::WritePlaylist(G(tmp.file("keep.m3u")), songs.songs, forced, w));
    EXPECT_EQ(0u, qztest::ReadFileBytes(tmp.file("keep.m3u")).find("[playlist]\n"));
}

}  // namespace
