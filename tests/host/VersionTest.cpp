/*
 * Keeps three sources of the version in step: the text the library returns, the header's numeric
 * macros and the build's project version.
 */
#include "datadef/QzDataDef.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, LibraryTextMatchesHeaderMacrosAndPackage) {
    const std::string macros = std::to_string(QZDATADEF_VERSION_MAJOR) + "." +
                               std::to_string(QZDATADEF_VERSION_MINOR) + "." +
                               std::to_string(QZDATADEF_VERSION_PATCH);
    EXPECT_EQ(QzDataDefVersion(), macros);
    EXPECT_EQ(QzDataDefVersion(), std::string(QZ_PROJECT_VERSION));
}
