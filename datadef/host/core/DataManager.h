#pragma once

// The player core's data modules. A host (or a test) registers its modules by
// name with SetData; the library asks for them by name and converts the
// IData* it gets to the interface it needs with dynamic_cast, so a module that
// does not offer that interface yields null.

#include "datadef/QzExport.h"

#include <cstdint>
#include <string>
#include <vector>

class QZDATADEF_API IData {
public:
    virtual ~IData();
};

// Module "modplaylist_1".
class QZDATADEF_API IPlayListData : public virtual IData {
public:
    // Non-zero: do not repair a damaged list file now.
    virtual int SkipListRepair() = 0;
};

// Module "modplaylsit_5".
class QZDATADEF_API IBackupData : public virtual IData {
public:
    // Fills `backups` with the backups held.
    virtual void EnumBackups(std::vector<uint32_t>* backups) = 0;
    // Writes the list named `listName`, as kept in `backup`, to `path`;
    // non-zero on success. May set `*errCode`.
    virtual int RestoreListFromBackup(uint32_t backup, const std::string& listName,
                                      const std::string& path, int* errCode) = 0;
};

// The table of the player core's modules by name (see above).
class QZDATADEF_API IDataManager {
public:
    virtual ~IDataManager();
    // The module registered under `name`, or null; lent (it stays the
    // registrant's). `reserved` is unused (0).
    virtual IData* GetData(const char* name, int reserved) = 0;
    // Registers `module` under `name`, replacing an earlier one; null removes
    // the name. Not owned: the module must outlive its registration. Non-zero
    // on success (0 for a null or empty name).
    virtual int SetData(const char* name, IData* module) = 0;
};

// The process's data manager; thread-safe. Process-wide: never freed.
QZDATADEF_API IDataManager* AfxGetDataManager();
