// The network list node: its attributes, its copies, and no "property" child.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/NetSongList.h"
#include "datadef/song/NetSongInfo.h"

#include "support/XmlAttrs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using QzLib::Xml::XmlNode;
using qztest::Attr;
using qztest::AttrNames;

// A node as the list reader would find it, with every attribute set.
XmlNode FullNode()
{
    // The values differ from one another, so an attribute read into the wrong field shows up in
    // the checks. "t" is the largest unsigned 32-bit number, written as text because it does not
    // fit a signed int.
    XmlNode node("pl");
    node.SetAttr("bu", "base");
    node.SetAttr("nu", "net");
    node.SetAttr("hu", "html");
    node.SetAttr("u", "url");
    node.SetAttr("c", -4);
    node.SetAttr("i", "ico");
    node.SetAttr("new", 1);
    node.SetAttr("h", 2);
    node.SetAttr("s", 3);
    node.SetAttr("t", "4294967295");
    node.SetAttr("r", 5);
    node.SetAttr("date", "2020-01-01");
    return node;
}

TEST(NetSongList, DefaultsWriteNothing)
{
    CNetSongList list;
    // A property is set on purpose: the base list stores it, but saving this node must still leave
    // out the "property" child.
    list.SetProperty("k", "v");
    XmlNode node("pl");
    list.ChildSave(node);
    EXPECT_TRUE(AttrNames(node).empty());
    EXPECT_FALSE(node.FirstChildren("property").IsValid());

    // The factories return base pointers owned by the caller. The casts check that the songs and
    // sublists created are the network kinds and not the base ones.
    std::unique_ptr<CSongInfoBase> song(list.CreateSongInfo());
    EXPECT_NE(nullptr, dynamic_cast<CNetSongInfo*>(song.get()));
    std::unique_ptr<CSongListBase> child(list.CreateSongList());
    EXPECT_NE(nullptr, dynamic_cast<CNetSongList*>(child.get()));
}

TEST(NetSongList, AttributesReadAndWrite)
{
    XmlNode in = FullNode();
    // Placed in the input so that the empty GetProperty result below shows the child being
    // ignored, not merely absent.
    XmlNode property = in.AppendChild("property");
    property.SetAttr("k", "v");
    CNetSongList list;
    list.ChildLoad(in);
    EXPECT_EQ("base", list.GetBaseUrl());
    EXPECT_EQ("net", list.GetNetUrl());
    EXPECT_EQ("html", list.GetHtmlUrl());
    EXPECT_EQ("url", list.GetUrl());
    EXPECT_EQ(-4, list.GetCount());
    EXPECT_EQ("ico", list.GetIcoFile());
    EXPECT_EQ(1, list.IsNew());
    EXPECT_EQ(2, list.IsHot());
    EXPECT_EQ(3, list.IsDefaultShow());
    // Would fail if the text were read through a signed int that stops at 2147483647.
    EXPECT_EQ(0xFFFFFFFFu, list.GetListType());
    EXPECT_EQ(5, static_cast<int>(list.GetRiseType()));
    EXPECT_EQ("2020-01-01", list.GetPublishTime());
    EXPECT_EQ("", list.GetProperty("k"));  // no "property" child is read

    XmlNode out("pl");
    list.ChildSave(out);
    // Comparing whole vectors fixes the order in which attributes are written as well as their
    // set.
    EXPECT_EQ((std::vector<std::string>{"bu", "nu", "hu", "u", "c", "i", "new", "h", "s", "t",
                                        "r", "date"}),
              AttrNames(out));
    for (const char* name : {"bu", "nu", "hu", "u", "c", "i", "new", "h", "s", "t", "r", "date"})
        EXPECT_EQ(Attr(in, name), Attr(out, name)) << name;

    // Absent attributes: "t" reads 0, the others keep their values.
    XmlNode typeOnly("pl");
    // Gives the type a known non-zero value first, so that the following load from an empty node
    // shows a reset to 0 and not a leftover default.
    typeOnly.SetAttr("t", 3);
    list.ChildLoad(typeOnly);
    EXPECT_EQ(3u, list.GetListType());
    XmlNode empty("pl");
    list.ChildLoad(empty);
    EXPECT_EQ(0u, list.GetListType());
    EXPECT_EQ("base", list.GetBaseUrl());
    EXPECT_EQ(-4, list.GetCount());
    EXPECT_EQ(5, static_cast<int>(list.GetRiseType()));
}

TEST(NetSongList, CopiesKeepEverythingWithTheirOwnArtist)
{
    XmlNode in = FullNode();
    CNetSongList list;
    list.ChildLoad(in);
    list.SetName("net");
    // The artist data is filled in by hand, since loading the node does not touch it in this test;
    // each field gets its own value so the copies can be told apart from defaults.
    list.GetSingerInfo().singerName = "singer";
    list.GetSingerInfo().sortKey = 8;
    list.GetSingerInfo().hostWords[2] = 9;
    // The list takes over the new song and frees it.
    list.InsertOneSong(-1, new CNetSongInfo, 0);

    std::unique_ptr<CSongListBase> cloneBase(list.Clone());
    // Clone returns a base pointer; the cast proves the network type survived, and the assertion
    // after it guards the dereferences in the loop.
    auto* clone = dynamic_cast<CNetSongList*>(cloneBase.get());
    ASSERT_NE(nullptr, clone);
    CNetSongList assigned;
    assigned = list;
    // Cloning and assignment are held to the same checks, so a field added to one path and
    // forgotten in the other fails here.
    for (CNetSongList* c : {clone, &assigned}) {
        EXPECT_EQ("net", c->GetName());
        EXPECT_EQ("base", c->GetBaseUrl());
        EXPECT_EQ("net", c->GetNetUrl());
        EXPECT_EQ("html", c->GetHtmlUrl());
        EXPECT_EQ("url", c->GetUrl());
        EXPECT_EQ(-4, c->GetCount());
        EXPECT_EQ("ico", c->GetIcoFile());
        EXPECT_EQ(1, c->IsNew());
        EXPECT_EQ(2, c->IsHot());
        EXPECT_EQ(3, c->IsDefaultShow());
        EXPECT_EQ(0xFFFFFFFFu, c->GetListType());
        EXPECT_EQ(5, static_cast<int>(c->GetRiseType()));
        EXPECT_EQ("2020-01-01", c->GetPublishTime());
        EXPECT_EQ("singer", c->GetSingerInfo().singerName);
        EXPECT_EQ(8u, c->GetSingerInfo().sortKey);
        EXPECT_EQ(9u, c->GetSingerInfo().hostWords[2]);
        // Each list must have its own artist record; equal values alone would also pass if the
        // copies shared one.
        EXPECT_NE(&list.GetSingerInfo(), &c->GetSingerInfo());
        ASSERT_EQ(1u, c->GetSongInfoVector()->size());
        EXPECT_NE(nullptr, dynamic_cast<CNetSongInfo*>(c->Access(0)));
    }
    // Writing through the clone and reading the source confirms that nothing is shared underneath.
    clone->GetSingerInfo().singerName = "changed";
    EXPECT_EQ("singer", list.GetSingerInfo().singerName);
}

}  // namespace
