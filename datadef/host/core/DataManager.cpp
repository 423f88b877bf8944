/*
 * Keeps a process-wide table from module names to borrowed pointers, created on first use. One
 * mutex guards each lookup and change, but not the use of a module after GetData returns it.
 */
#include "datadef/host/core/DataManager.h"

#include <map>
#include <mutex>

IData::~IData() = default;
IDataManager::~IDataManager() = default;

namespace {

class DataManager final : public IDataManager {
public:
    IData* GetData(const char* name, int) override {
        if (!name) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = modules_.find(name);
        return it == modules_.end() ? nullptr : it->second;
    }

    int SetData(const char* name, IData* module) override {
        if (!name || !*name) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        // Null unregisters; removing a name that was never registered still returns 1.
        if (module)
            modules_[name] = module;
        else
            modules_.erase(name);
        return 1;
    }

private:
    std::mutex mutex_;
    // The transparent std::less<> lets find compare the C string without building a std::string.
    std::map<std::string, IData*, std::less<>> modules_;
};

}  // namespace

IDataManager* AfxGetDataManager() {
    // Never destroyed: modules may be looked up from static destructors.
    static DataManager* manager = new DataManager;
    return manager;
}
