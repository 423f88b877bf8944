#include "datadef/QzDataDef.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, MatchesProjectVersion) {
    EXPECT_EQ(std::string(QzDataDefVersion()).find('.') != std::string::npos, true);
}
