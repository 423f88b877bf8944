#pragma once

#include "datadef/QzExport.h"

// The version the headers belong to. The build reads these three lines for
// the package version, so they are the one place a release changes.
#define QZDATADEF_VERSION_MAJOR 0
#define QZDATADEF_VERSION_MINOR 1
#define QZDATADEF_VERSION_PATCH 0

// The version of the library actually loaded, as "major.minor.patch": the
// same text as the macros above when the headers and the library match. The
// text is static; never freed.
QZDATADEF_API const char* QzDataDefVersion();
