#pragma once

// Which lists the tree's two main files hold.

#include "datadef/QzExport.h"

class CSongListBase;

// The main file: every non-virtual list except the CD group, the history
// group and the now-playing group (and so everything below them).
QZDATADEF_API bool MainFileFilter(CSongListBase* list);
// The CD-list main file: the "HIFI_CD" group and its direct children.
QZDATADEF_API bool CdFileFilter(CSongListBase* list);
