// The repair of a damaged song file with a file-system call failing at every
// step: what the damaged file held is never lost. After each run the damaged
// bytes are at the list file's path or kept beside it, and when the salvaged
// songs were reported written, the list file holds them.

#include "FaultEnv.h"
#include "Reliability.h"

#include "support/TempDir.h"

#include "datadef/host/core/DataManager.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"

#include <gtest/gtest.h>

using namespace qztest;

namespace {

struct RepairAllowed : IPlayListData {
    int SkipListRepair() override { return 0; }
};

constexpr const char kDamaged[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<so>\n\t<so name=\"a\"/>\n\t<so name=\"b\"/>\n\t<so name=\"c";
const std::vector<std::string> kSalvaged{"a", "b"};

// A list "L" of group 1 whose file in `folder` is damaged; read on first access.
struct DamagedList : qztest::Group1List {
    using Group1List::Group1List;
    std::string Path() {
        std::string path;
        list->GetFilePath(path);
        return path;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; CSongInfoBase* s = list->Access(i); ++i) out.push_back(s->GetSongName());
        return out;
    }
};

}  // namespace

TEST(SalvageFaults, TheDamagedFileIsNeverLost) {
    TempDir dir;
    QzLib::Dir::SetQzPath(118, dir.path());
    RepairAllowed module;
    AfxGetDataManager()->SetData("modplaylist_1", &module);
    std::vector<std::string> reports;
    QzLog::SetUserActObserver([&](const std::string& kind, const std::string& message, const char*, bool) {
        if (kind == "SAVEXMLRES" && message.compare(0, 9, "salvaged ") == 0) reports.push_back(message);
    });
    FaultEnv env;
    long calls = 0;
    {
        DamagedList clean(dir.path());
        WriteGbk(clean.Path(), kDamaged);
        env.Arm(FaultEnv::Mode::Never, 0);
        ScopedEnv scope(&env);
        clean.list->GetSongInfoVector();
        calls = env.calls();
        EXPECT_EQ(clean.Names(), kSalvaged);
    }
    ASSERT_GT(calls, 5);
    int written = 0, putBack = 0;
    for (FaultEnv::Mode mode : {FaultEnv::Mode::Once, FaultEnv::Mode::FromThenOn}) {
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE((mode == FaultEnv::Mode::Once ? "once at " : "from ") + std::to_string(n));
            TempDir fresh;
            QzLib::Dir::SetQzPath(118, fresh.path());
            DamagedList damaged(fresh.path());
            const std::string path = damaged.Path();
            WriteGbk(path, kDamaged);
            reports.clear();
            {
                env.Arm(mode, n);
                ScopedEnv scope(&env);
                damaged.list->GetSongInfoVector();
            }
            // Where the damaged bytes are: in place, or kept beside.
            const bool inPlace = ReadGbk(path) == kDamaged;
            const bool aside = ReadGbk(path + ".damaged") == kDamaged;
            EXPECT_TRUE(inPlace || aside) << "the damaged file is gone";
            std::vector<std::string> names;
            if (!reports.empty() && reports[0].find("bSaveSuc = 1") != std::string::npos) {
                ++written;
                EXPECT_TRUE(aside);
                EXPECT_TRUE(ReadSongNames(path, names));
                EXPECT_EQ(names, kSalvaged);
            }
            if (!reports.empty() && reports[0].find("bSaveSuc = 0") != std::string::npos) {
                // Put back for the next start (when the disk still lets it);
                // the songs are still in memory.
                putBack += inPlace;
                EXPECT_EQ(damaged.Names(), kSalvaged);
            }
        }
    }
    // Runs where the salvaged songs were written, and runs where their save
    // failed and the damaged file went back, both occurred.
    EXPECT_GT(written, 0);
    EXPECT_GT(putBack, 0);
    QzLog::SetUserActObserver(nullptr);
    AfxGetDataManager()->SetData("modplaylist_1", nullptr);
    QzLib::Dir::SetQzPath(118, "");
}
