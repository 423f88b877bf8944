#pragma once

// Umbrella header: every public class, function and host interface of the
// library. Hosts include only this.

#include "datadef/QzExport.h"
#include "datadef/Version.h"

// Host layer: platform
#include "datadef/host/platform/Platform.h"

// Host layer: utility library, logging, player core

// Song records: media codes, resources, Sign, quality tokens
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "datadef/song/TResInfo.h"

// Song records: the song record and its XML node

// Song records: song kinds and the legacy record

// Song lists: the list node, its index and files

// Song lists: play lists and network lists

// List manager: frame, list and song operations, handles

// List manager: selection, search, sorting

// Tree persistence: main files, validity, backup

// Asynchronous loading and the reference work queue
