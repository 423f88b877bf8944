// Allocation failure in the readers. This binary replaces the global
// operator new so that a test can make the N-th allocation fail, once or from
// then on; each reader is run with every allocation failing in turn. No
// exception may leave the library, nothing may leak, and no file may be
// changed: a list file that could not be read for want of memory is not
// damaged, so it is neither set aside nor rewritten.

#include "support/ListFixtures.h"
#include "support/TempDir.h"

#include "datadef/host/core/DataManager.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/manager/SongListMgr.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The allocator's state, for the thread that armed it only.
thread_local long tArmedAt = 0;  // fail from this allocation on (0: never)
thread_local bool tOnce = false;
thread_local long tCount = 0;
thread_local long tFailed = 0;
long gLive = 0;  // allocations not yet freed, all threads (tests here run on one)

#if defined(__MINGW32__)
// MinGW's C++ runtime keeps the destructor of a thread_local object in a
// record it takes from operator new the first time a thread reaches the
// object (from inside __cxa_thread_atexit, which this binary wraps), and frees
// it when the thread ends; glibc keeps that record outside operator new. The
// record is the runtime's, not the library's: it is neither failed nor
// counted, and neither is its release. A thread_local first reached on a path
// that only a failed allocation takes would otherwise show as one leak.
thread_local bool tRuntimeRecord = false;
constexpr int kMaxRuntimeRecords = 256;
void* gRuntimeRecords[kMaxRuntimeRecords];
std::atomic<int> gRuntimeRecordCount{0};  // changed under the lock
std::atomic_flag gRuntimeRecordLock = ATOMIC_FLAG_INIT;

struct RuntimeRecordLock {
    RuntimeRecordLock() {
        while (gRuntimeRecordLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~RuntimeRecordLock() { gRuntimeRecordLock.clear(std::memory_order_release); }
};

void KeepRuntimeRecord(void* p) {
    RuntimeRecordLock lock;
    const int n = gRuntimeRecordCount.load(std::memory_order_relaxed);
    if (n == kMaxRuntimeRecords) std::abort();  // more thread_locals than this binary has
    gRuntimeRecords[n] = p;
    gRuntimeRecordCount.store(n + 1, std::memory_order_relaxed);
}

// Whether `p` (being freed) is one of the runtime's records; it leaves the set.
bool TakeRuntimeRecord(void* p) {
    if (gRuntimeRecordCount.load(std::memory_order_relaxed) == 0) return false;
    RuntimeRecordLock lock;
    const int n = gRuntimeRecordCount.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        if (gRuntimeRecords[i] == p) {
            gRuntimeRecords[i] = gRuntimeRecords[n - 1];
            gRuntimeRecordCount.store(n - 1, std::memory_order_relaxed);
            return true;
        }
    return false;
}
#else
bool TakeRuntimeRecord(void*) { return false; }
#endif

void* Allocate(size_t n) {
#if defined(__MINGW32__)
    if (tRuntimeRecord) {
        void* p = std::malloc(n ? n : 1);
        if (!p) throw std::bad_alloc();
        KeepRuntimeRecord(p);
        return p;
    }
#endif
    if (tArmedAt) {
        ++tCount;
        if (tCount == tArmedAt || (!tOnce && tCount > tArmedAt)) {
            ++tFailed;
            throw std::bad_alloc();
        }
    }
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    __atomic_add_fetch(&gLive, 1, __ATOMIC_RELAXED);
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    if (TakeRuntimeRecord(p)) {
        std::free(p);
        return;
    }
    __atomic_sub_fetch(&gLive, 1, __ATOMIC_RELAXED);
    std::free(p);
}

}  // namespace

#if defined(__MINGW32__)
extern "C" int __real___cxa_thread_atexit(void (*destroy)(void*), void* object, void* dso);
extern "C" int __wrap___cxa_thread_atexit(void (*destroy)(void*), void* object, void* dso) {
    tRuntimeRecord = true;
    const int result = __real___cxa_thread_atexit(destroy, object, dso);
    tRuntimeRecord = false;
    return result;
}
#endif

// The XML parser's own allocations go through the same counter; it wants a
// null pointer, not an exception, when memory runs out.
void* ParserAllocate(size_t n) {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
struct ParserAllocator {
    ParserAllocator() { pugi::set_memory_management_functions(ParserAllocate, Release); }
} gParserAllocator;

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

// Counts the allocations of `fn` (run unarmed).
long CountAllocations(const std::function<void()>& fn) {
    tArmedAt = std::numeric_limits<long>::max();  // long has 32 bits on Windows
    tCount = 0;
    fn();
    const long n = tCount;
    tArmedAt = 0;
    return n;
}

#ifdef _WIN32
// The system's handle table (Wine's GetProcessHandleCount always says 0, and
// it would count a worker thread the library starts on first use). Wine 8's
// server crashes when this read meets a process that is starting, so the
// Windows suite runs this test alone.
struct HandleEntry {
    USHORT process, creator;
    UCHAR type, flags;
    USHORT handle;
    void* object;
    ACCESS_MASK access;
};

const std::vector<char>& HandleTable() {
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    constexpr ULONG kHandleInformation = 16;
    constexpr LONG kTooSmall = static_cast<LONG>(0xC0000004);
    static std::vector<char> table(1 << 16);  // kept from one count to the next
    LONG status;
    while ((status = query(kHandleInformation, table.data(), static_cast<ULONG>(table.size()), nullptr)) ==
           kTooSmall)
        table.resize(table.size() * 2);
    if (status != 0) {
        std::cerr << "the handle table cannot be read: " << std::hex << status << std::endl;
        std::abort();
    }
    return table;
}

// Calls `each` with this process's entries.
template <typename Each>
void ForEachOwnHandle(Each each) {
    const std::vector<char>& table = HandleTable();
    ULONG count;
    std::memcpy(&count, table.data(), sizeof count);
    const HandleEntry* entries = reinterpret_cast<const HandleEntry*>(table.data() + sizeof(void*));
    const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
    for (ULONG i = 0; i < count; ++i)
        if (entries[i].process == self) each(entries[i]);
}
#endif

// The files the process has open: a reader that runs out of memory must close
// what it opened.
long OpenFiles() {
#ifdef _WIN32
    // Files only: the kind of handle is a number that differs between
    // versions of the system, so it is read off a file opened here.
    static const UCHAR fileType = [] {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        HANDLE h = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        UCHAR type = 0;
        ForEachOwnHandle([&](const HandleEntry& e) {
            if (e.handle == static_cast<USHORT>(reinterpret_cast<uintptr_t>(h))) type = e.type;
        });
        CloseHandle(h);
        return type;
    }();
    long n = 0;
    ForEachOwnHandle([&](const HandleEntry& e) { n += e.type == fileType; });
    return n;
#else
    std::error_code ec;
    long n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
#endif
}

struct Plan {
    // Makes, unarmed, what the reader works on (the test's own allocations
    // must not fail), and destroys it after.
    std::function<void()> setup = [] {};
    std::function<void()> teardown = [] {};
    // The reader.
    std::function<void()> run;
    // Checks after a run in which an allocation failed.
    std::function<void()> verify = [] {};
};

// Runs the plan with every allocation failing in turn (every `stride`-th for
// long operations), once and from then on; checks that nothing escaped and
// nothing leaked. The number of runs.
long ForEveryAllocation(const Plan& plan, long stride = 1) {
    // Caches and lazily made tables are made by the first run.
    plan.setup();
    plan.run();
    plan.teardown();
    plan.setup();
    const long total = CountAllocations(plan.run);
    plan.teardown();
    EXPECT_GT(total, 0);
    long runs = 0;
    for (bool once : {true, false}) {
        for (long n = 1; n <= total && !::testing::Test::HasFailure(); n += stride) {
            SCOPED_TRACE(std::string(once ? "allocation " : "allocations from ") + std::to_string(n) +
                         " of " + std::to_string(total));
            const long files = OpenFiles();  // first: it may allocate
            const long live = gLive;
            plan.setup();
            tCount = 0;
            tFailed = 0;
            tOnce = once;
            tArmedAt = n;
            bool escaped = false;
            try {
                plan.run();
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
            tArmedAt = 0;
            plan.teardown();
            ++runs;
            EXPECT_FALSE(escaped) << "std::bad_alloc left the library";
            EXPECT_EQ(gLive, live) << "allocations leaked";
            EXPECT_EQ(OpenFiles(), files) << "files left open";
            plan.verify();
        }
    }
    return runs;
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        QzLog::SetLogFolder("");
        QzLog::SetLogObserver([](const std::string&, int, const std::string&, const std::string&) {});
        QzLog::SetUserActObserver([](const std::string&, const std::string&, const char*, bool) {});
        QzLib::Dir::SetQzPath(118, dir.path());
        QzLib::Dir::SetQzPath(100, work.path());
        // With the player's modules present a damaged file would be repaired.
        AfxGetDataManager()->SetData("modplaylist_1", &playList);
    }
    void TearDown() override {
        AfxGetDataManager()->SetData("modplaylist_1", nullptr);
        QzLib::Dir::SetQzPath(118, "");
        QzLib::Dir::SetQzPath(100, "");
        QzLog::SetLogObserver(nullptr);
        QzLog::SetUserActObserver(nullptr);
        std::cout << "[ figures ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
                  << ": " << runs << " runs with a failed allocation" << std::endl;
    }

    // Every file directly in the play-list folder, name -> bytes. The names
    // are GBK, so the files are read by GBK path.
    std::map<std::string, std::string> Files() {
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(dir.path(), entries);
        std::map<std::string, std::string> out;
        for (const auto& e : entries) {
            std::string bytes;
            if (!e.isDirectory && QzPlatform::ReadWholeFile(dir.path() + e.name, bytes)) out[e.name] = bytes;
        }
        return out;
    }

    // A list of group 1 with `n` songs saved in its own file in the play-list
    // folder; the caller owns the tree under `top`.
    CSongListBase* SavedList(CSongListBase*& top, int n) {
        top = qztest::MakeList(nullptr, qztest::kPlayListsName);
        CSongListBase* list = qztest::MakeList(qztest::MakeList(top, qztest::kGroup1Name), "saved");
        for (int i = 0; i < n; ++i)
            list->InsertOneSong(-1, qztest::MakeSong("s" + std::to_string(i), "r", "C:\\m\\" + std::to_string(i) + ".mp3"), 1);
        list->SaveToFile(dir.path());
        return list;
    }

    class NoSkip : public IPlayListData {
    public:
        int SkipListRepair() override { return 0; }
    } playList;
    qztest::TempDir dir, work;
    long runs = 0;
};

}  // namespace

TEST_F(AllocationFailure, XmlDocumentLoad) {
    CSongListBase* top = nullptr;
    CSongListBase* list = SavedList(top, 20);
    const std::string path = dir.path() + list->GetSaveFileName();
    std::unique_ptr<QzLib::Xml::XmlNode> doc, text;
    Plan plan;
    plan.setup = [&] {
        doc.reset(new QzLib::Xml::XmlNode);
        text.reset(new QzLib::Xml::XmlNode);
    };
    plan.run = [&] {
        doc->LoadFile(path);
        text->loadString("<?xml version=\"1.0\"?><so><so name=\"\xe6\x92\xad\"/></so>");
        int pieces = 0;
        QzLib::Xml::XmlNode::ReadChildren(path, "so", [&](QzLib::Xml::iterator&) { ++pieces; });
    };
    plan.teardown = [&] {
        doc.reset();
        text.reset();
    };
    runs = ForEveryAllocation(plan);
    delete top;
}

TEST_F(AllocationFailure, SongFileReadOnFirstAccess) {
    CSongListBase* top = nullptr;
    CSongListBase* saved = SavedList(top, 20);
    const std::map<std::string, std::string> before = Files();
    CSongListBase* group = saved->GetParent();
    CSongListBase* list = nullptr;
    Plan plan;
    plan.setup = [&] {
        // A list of the main file whose songs are in its file, read on access.
        list = group->CreateSongList();
        list->SetName("saved");
        group->AttachChild(list, -1);
        QzLib::Xml::XmlNode element("pl");
        element._SetAttr("ref", "local");
        QzLib::Xml::iterator it(element);
        list->LoadFromXml(it, dir.path());
    };
    plan.run = [&] { list->GetSongInfoVector(); };
    plan.teardown = [&] {
        group->DettachChild(list);
        delete list;
    };
    plan.verify = [&] { EXPECT_EQ(Files(), before) << "a read for want of memory changed a file"; };
    runs = ForEveryAllocation(plan);
    delete top;
}

TEST_F(AllocationFailure, CompactFileAndMainFileReads) {
    CSongListBase* top = nullptr;
    CSongListBase* saved = SavedList(top, 10);
    const std::string qzl = dir.path() + "songs.qzl";
    saved->SaveToQzlFile(qzl);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase* tree = nullptr;
    mgr.AddSongList(nullptr, top, 0);
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, dir.path() + "main.pl"));
    const std::map<std::string, std::string> before = Files();
    std::unique_ptr<CSongListBase> reader;
    const std::string mainFile = dir.path() + "main.pl";
    std::string argument;  // taken by value: the copy is made before the call
    Plan plan;
    plan.setup = [&] {
        reader.reset(new CSongListBase);
        argument = mainFile;
    };
    plan.run = [&] {
        reader->OpenQzlFile(qzl);
        mgr.LoadSongListFromXmlFile(std::move(argument), tree);
        CSongListMgr::IsListValid(mainFile);
    };
    plan.teardown = [&] {
        reader.reset();
        delete tree;
        tree = nullptr;
    };
    plan.verify = [&] { EXPECT_EQ(Files(), before); };
    runs = ForEveryAllocation(plan);
}

// The archive layer: a renewal out of memory leaves the folder as it was or
// renewed, and the archive byte for byte.
TEST_F(AllocationFailure, Renewal) {
    CSongListBase* top = nullptr;
    SavedList(top, 5);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    mgr.AddSongList(nullptr, top, 0);
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, dir.path() + "main.pl"));
    const std::map<std::string, std::string> archived = Files();
    const std::string archive = work.path() + "lists.bak";
    ASSERT_EQ(1, CSongListMgr::BackupList(dir.path() + "main.pl", archive));
    const std::string packed = qztest::ReadFileBytes(archive);
    const std::map<std::string, std::string> current{{"main.pl", "<pl n=\"other\"/>"}, {"other.pl", "<so/>"}};
    auto reset = [&] {
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(dir.path(), entries);
        for (const auto& e : entries)
            if (e.isDirectory && e.name.rfind(".renew-", 0) == 0) {
                QzLib::Dir::ClearDir(dir.path() + e.name, "");
                QzLib::Dir::DeleteDir(dir.path() + e.name);
            }
        for (const auto& kv : Files()) QzPlatform::DeleteFile(dir.path() + kv.first);
        for (const auto& kv : current) qztest::WriteFileBytes(dir.path() + kv.first, kv.second);
    };
    Plan plan;
    plan.setup = reset;
    const std::string mainName = "main.pl", folder = dir.path();
    plan.run = [&] { CSongListMgr::RenewList(archive, mainName, folder); };
    plan.verify = [&] {
        EXPECT_EQ(qztest::ReadFileBytes(archive), packed);
        const std::map<std::string, std::string> now = Files();
        if (now == current || now == archived) return;
        // Out of memory even for putting them back: every former file is in
        // the folder or in the one it was moved aside into.
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(dir.path(), entries);
        for (const auto& kv : current) {
            bool found = now.count(kv.first) && now.at(kv.first) == kv.second;
            for (const auto& e : entries)
                if (e.isDirectory && e.name.rfind(".renew-", 0) == 0)
                    found = found || qztest::ReadFileBytes(dir.path() + e.name + "/" + kv.first) == kv.second;
            EXPECT_TRUE(found) << kv.first << " is lost";
        }
    };
    runs = ForEveryAllocation(plan, 7);
}
