// The managers' alerts go to the host's sink when one is set, and to standard
// output otherwise; setting a sink hands back the one it replaced.

#include "datadef/manager/SongListMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AlertSink, TakesAlertsInsteadOfStandardOutputAndNests) {
    CSongListMgr invalid;  // no factory: every checked call alerts
    std::vector<std::string> outer, inner;
    testing::internal::CaptureStdout();
    CSongListMgr::AlertSink before =
        CSongListMgr::SetAlertSink([&](const char* text) { outer.push_back(text); });
    EXPECT_FALSE(before);  // the default is standard output
    EXPECT_EQ(ListNameFailed, invalid.AddSongList(nullptr, nullptr, 0));
    CSongListMgr::AlertSink replaced =
        CSongListMgr::SetAlertSink([&](const char* text) { inner.push_back(text); });
    EXPECT_EQ(0, invalid.DeleteSongList(nullptr));
    CSongListMgr::SetAlertSink(std::move(replaced));  // a scope puts the outer back
    EXPECT_EQ(0, invalid.RenameSongList(nullptr, "x"));
    CSongListMgr::SetAlertSink(nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<std::string>{"AddSongList NotValid", "RenameSongList NotValid"}), outer);
    EXPECT_EQ((std::vector<std::string>{"DeleteSongList NotValid"}), inner);

    // Back to the default: standard output, one alert per line.
    testing::internal::CaptureStdout();
    invalid.DeleteSongList(nullptr);
    EXPECT_EQ("DeleteSongList NotValid\n", testing::internal::GetCapturedStdout());
}
