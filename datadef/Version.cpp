#include "datadef/Version.h"

#ifndef QZDATADEF_VERSION_TEXT
#define QZDATADEF_VERSION_TEXT "0.1.0"
#endif

const char* QzDataDefVersion() { return QZDATADEF_VERSION_TEXT; }
