#pragma once

// The encrypted-audio test of the utility library.
//
// The encrypted format it recognises is the player's own container, which
// starts with a 16-byte header:
//   bytes 0-7   magic "QZENCAUD"
//   bytes 8-11  format version, little-endian (1)
//   bytes 12-15 header length in bytes, little-endian (16 or more)
// followed by the encrypted audio. Any other file is not encrypted.

#include "datadef/QzExport.h"

enum CheckEncryptAct {
    // Only the magic at the start of the file is looked at.
    CheckEncrypt_Quick = 0,
    // The whole header is checked: magic, version 1 and a header length that
    // the file holds.
    CheckEncrypt_Full = 1,
};

// true when the file at the GBK path is in the encrypted container; false for
// every other file, and for a file that cannot be read.
QZDATADEF_API bool Music_CheckIsEncryptedA(const char* path, CheckEncryptAct act);
