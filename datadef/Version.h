#pragma once

#include "datadef/QzExport.h"

// The library's version as "major.minor.patch", for hosts that check what
// they loaded.
QZDATADEF_API const char* QzDataDefVersion();
