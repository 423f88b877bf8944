/*
 * Builds the library's version text at compile time.
 */
#include "datadef/Version.h"

#define QZ_TEXT(x) #x
// Expands its arguments first; QZ_TEXT used directly would quote the macro names.
#define QZ_VERSION_TEXT(major, minor, patch) QZ_TEXT(major) "." QZ_TEXT(minor) "." QZ_TEXT(patch)

const char* QzDataDefVersion() {
    return QZ_VERSION_TEXT(QZDATADEF_VERSION_MAJOR, QZDATADEF_VERSION_MINOR,
                           QZDATADEF_VERSION_PATCH);
}
