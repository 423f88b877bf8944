/*
 * Tells whether a local song's file is encrypted, as 1 or 0.
 */
#include "datadef/host/qzlib/Encrypt.h"
#include "datadef/song/NetResource.h"

int CLocalResource::CheckIsEncrypted(bool act) {
    return Music_CheckIsEncryptedA(path.c_str(), act ? CheckEncrypt_Full : CheckEncrypt_Quick) ? 1 : 0;
}
