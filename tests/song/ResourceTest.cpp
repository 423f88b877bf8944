/*
 * Checks the four resource classes as plain value holders: their defaults, their copies, and the
 * few getters that do more than return a field. For each class an overload of Fill sets the fields
 * and an overload of ExpectSame compares them. The template CheckCopies relies on overload
 * resolution to pick the right pair, so one body serves all four types. A new field has to be
 * added to both helpers of its class, or the copy test will not notice when it is lost.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datadef/song/NetResource.h"

namespace {

// Every field set away from its default; `salt` makes two fillings differ.
void Fill(CNetResource& r, int salt) {
    // Within one filling the numbers differ from field to field, so a copy that mixes up two of
    // them is caught as well as one that drops a field.
    r.SetFormat(2 + salt);
    r.SetRid("rid" + std::to_string(salt));
    // The salts used below are 1 to 5, which gives codes 9 to 13, all of them real entries.
    r.SetMediaCode(eMediaCode(8 + salt));
    r.SetSign(Sign(11 + salt, 12 + salt));
    r.SetFileSize(1000 + salt);
    r.SetLength(200 + salt);
    r.SetPopularity(3 + salt);
    r.SetMarks(4 + salt);
    r.SetLocalMarks(5 + salt);
    r.SetProvider("provider" + std::to_string(salt));
    r.SetSource("source" + std::to_string(salt));
    r.SetKalaOk(enKalaOk(6 + salt));
    r.SetSampleRate("44100/" + std::to_string(salt));
    r.SetKpbs(320 + salt);
    r.SetTotalDownPercent(50 + salt);
    r.SetConsequentPercent(40 + salt);
    r.SetHasCopyRight(1 + salt);
    r.SetP2pCachePath("C:\\cache\\" + std::to_string(salt));
}

// The checks do not stop at the first difference, so one run lists every field that was lost.
void ExpectSame(const CNetResource& a, const CNetResource& b) {
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(a.GetRid(), b.GetRid());
    EXPECT_EQ(a.GetMediaCode(), b.GetMediaCode());
    // Signatures are compared through their own equality operator.
    EXPECT_TRUE(a.GetSign() == b.GetSign());
    EXPECT_EQ(a.GetFileSize(), b.GetFileSize());
    EXPECT_EQ(a.GetLength(), b.GetLength());
    EXPECT_EQ(a.GetPopularity(), b.GetPopularity());
    EXPECT_EQ(a.GetMarks(), b.GetMarks());
    EXPECT_EQ(a.GetLocalMarks(), b.GetLocalMarks());
    EXPECT_EQ(a.GetProvider(), b.GetProvider());
    EXPECT_EQ(a.GetSource(), b.GetSource());
    EXPECT_EQ(a.GetKalaOk(), b.GetKalaOk());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetKpbs(), b.GetKpbs());
    EXPECT_EQ(a.GetTotalDownPercent(), b.GetTotalDownPercent());
    EXPECT_EQ(a.GetConsequentPercent(), b.GetConsequentPercent());
    EXPECT_EQ(a.IfHasCopyRight(), b.IfHasCopyRight());
    EXPECT_EQ(a.GetP2PCachePath(), b.GetP2PCachePath());
}

// Cloud resources need their own overload because their setters differ; the signature, for one, is
// set with SetSig instead of SetSign.
void Fill(CCloudResource& r, int salt) {
    r.SetSig(Sign(21 + salt, 22 + salt));
    r.SetFormat(4 + salt);
    r.SetPath("/cloud/" + std::to_string(salt));
    // The getter drops blanks and commas, so the comparison sees the shortened text. The trailing
    // salt survives that and still tells two fillings apart.
    r.SetBps("1,411 kbps " + std::to_string(salt));
    r.SetFileSize(3000 + salt);
    r.SetUpLoadState(2 + salt);
    r.SetDownUrl("http://d/" + std::to_string(salt));
    // Halves are exact in a float, so these values can be compared for plain equality.
    r.SetUploadPercent(0.5f + salt);
    r.SetAudioLength(180 + salt);
    r.SetUploadOffset(4096 + salt);
    r.SetQuality(3 + salt);
    r.SetUploadErrInfo("err" + std::to_string(salt));
    // False for odd salts and true for even ones. Assigning salt 1 over salt 2 therefore has to
    // turn a true flag off.
    r.SetDownloadState(salt % 2 == 0);
    r.SetRecoState(7 + salt);
    r.SetUploadTime(1600000000 + salt);
}

void ExpectSame(const CCloudResource& a, const CCloudResource& b) {
    EXPECT_TRUE(a.GetSig() == b.GetSig());
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(a.GetPath(), b.GetPath());
    EXPECT_EQ(a.GetBps(), b.GetBps());
    EXPECT_EQ(a.GetFileSize(), b.GetFileSize());
    EXPECT_EQ(a.GetUpLoadState(), b.GetUpLoadState());
    EXPECT_EQ(a.GetDownUrl(), b.GetDownUrl());
    EXPECT_EQ(a.GetUploadPercent(), b.GetUploadPercent());
    EXPECT_EQ(a.GetAudioLength(), b.GetAudioLength());
    EXPECT_EQ(a.GetUploadOffset(), b.GetUploadOffset());
    // The value set through SetQuality is read back through GetDownQuality.
    EXPECT_EQ(a.GetDownQuality(), b.GetDownQuality());
    EXPECT_EQ(a.GetUploadErrInfo(), b.GetUploadErrInfo());
    EXPECT_EQ(a.GetDownloadState(), b.GetDownloadState());
    EXPECT_EQ(a.GetRecoState(), b.GetRecoState());
    EXPECT_EQ(a.GetUploadTime(), b.GetUploadTime());
}

// Holds the five fields of the audition clip. Its bit rate comes back with the blank and the comma
// still in it.
void Fill(CAuditionRes& r, int salt) {
    r.SetDuration(30 + salt);
    r.SetStart(60 + salt);
    r.SetEnd(90 + salt);
    r.SetUrl("http://a/" + std::to_string(salt));
    r.SetBps("128 kbps," + std::to_string(salt));
}

void ExpectSame(const CAuditionRes& a, const CAuditionRes& b) {
    EXPECT_EQ(a.GetDuration(), b.GetDuration());
    EXPECT_EQ(a.GetStart(), b.GetStart());
    EXPECT_EQ(a.GetEnd(), b.GetEnd());
    EXPECT_EQ(a.GetUrl(), b.GetUrl());
    EXPECT_EQ(a.GetBps(), b.GetBps());
}

// The longest of the fillings. The two signatures start from different numbers, 31 and 41, so that
// the file's and the AAC's cannot be exchanged unnoticed.
void Fill(CLocalResource& r, int salt) {
    r.SetFormat(3 + salt);
    r.SetPath("D:\\music\\" + std::to_string(salt) + ".ape");
    r.SetFileSize(5000 + salt);
    r.SetLength(240 + salt);
    r.SetUpqState(1 + salt);
    r.SetRecoState(2 + salt);
    r.SetSig(Sign(31 + salt, 32 + salt));
    r.SetBps(" 1,411 kbps" + std::to_string(salt));
    r.SetSampleRate("48000/" + std::to_string(salt));
    r.SetStartPos(10 + salt);
    r.SetEndPos(20 + salt);
    r.SetDownQuality(4 + salt);
    r.SetUploadState(UPLOAD_STATE(5 + salt));
    r.SetUploadToken("token" + std::to_string(salt));
    r.SetUploadServer("server" + std::to_string(salt));
    r.SetAACPath("D:\\aac\\" + std::to_string(salt));
    r.SetFingerprint("fp" + std::to_string(salt));
    r.SetUploadSize(600 + salt);
    r.SetUploadAACSize(700 + salt);
    r.SetBlockSize(800 + salt);
    r.SetAACSign(Sign(41 + salt, 42 + salt));
    r.SetUploadFailedCount(9 + salt);
    // As with the cloud download flag, the parity of the salt makes the two fillings used in the
    // assignment check disagree.
    r.SetPlayOnline(salt % 2 == 0);
}

// Getter names do not always mirror the setters: the flag set by SetPlayOnline is read with
// IsPlayOnLine.
void ExpectSame(const CLocalResource& a, const CLocalResource& b) {
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(a.GetPath(), b.GetPath());
    EXPECT_EQ(a.GetFileSize(), b.GetFileSize());
    EXPECT_EQ(a.GetLength(), b.GetLength());
    EXPECT_EQ(a.GetUpqState(), b.GetUpqState());
    EXPECT_EQ(a.GetRecoState(), b.GetRecoState());
    EXPECT_TRUE(a.GetSig() == b.GetSig());
    EXPECT_EQ(a.GetBps(), b.GetBps());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetStartPos(), b.GetStartPos());
    EXPECT_EQ(a.GetEndPos(), b.GetEndPos());
    EXPECT_EQ(a.GetDownQuality(), b.GetDownQuality());
    EXPECT_EQ(a.GetUploadState(), b.GetUploadState());
    EXPECT_EQ(a.GetUploadToken(), b.GetUploadToken());
    EXPECT_EQ(a.GetUploadServer(), b.GetUploadServer());
    EXPECT_EQ(a.GetAACPath(), b.GetAACPath());
    EXPECT_EQ(a.GetFingerprint(), b.GetFingerprint());
    EXPECT_EQ(a.GetUploadSize(), b.GetUploadSize());
    EXPECT_EQ(a.GetUploadAACSize(), b.GetUploadAACSize());
    EXPECT_EQ(a.GetBlockSize(), b.GetBlockSize());
    EXPECT_TRUE(a.GetAACSign() == b.GetAACSign());
    EXPECT_EQ(a.GetUploadFailedCount(), b.GetUploadFailedCount());
    EXPECT_EQ(a.IsPlayOnLine(), b.IsPlayOnLine());
}

// Copy construction, assignment over a differently filled object, Clone and
// self-assignment, each checked field by field; then the source is destroyed
// and overwritten to show the copies hold their own data.
template <class R>
void CheckCopies() {
    // Held by pointer so that the source can be destroyed in the middle of the test while its
    // copies live on.
    auto source = std::make_unique<R>();
    Fill(*source, 1);
    // Filled separately with the same salt and not copied from the source, so the expected values
    // do not depend on the copying under test.
    R reference;
    Fill(reference, 1);

    R constructed(*source);
    R assigned;
    // The target starts with other values, so any field that the assignment skips keeps its salt 2
    // value and fails the comparison.
    Fill(assigned, 2);
    const R& result = (assigned = *source);
    // Assignment has to return the target itself, not a copy of it.
    EXPECT_EQ(&result, &assigned);
    // The caller owns what Clone returns; the smart pointer deletes it at the end.
    std::unique_ptr<R> cloned(source->Clone());
    // A Clone that returned the object itself would make two owners delete it.
    ASSERT_NE(cloned.get(), source.get());

    R self;
    Fill(self, 3);
    R selfReference;
    Fill(selfReference, 3);
    // Going through a reference is still self-assignment, but without the direct form that some
    // compilers warn about. An operator that released its data before copying would lose it here.
    const R& alias = self;
    self = alias;
    ExpectSame(self, selfReference);

    // One at its defaults, assigned over a filled one, leaves nothing of it.
    R cleared;
    Fill(cleared, 4);
    cleared = R();
    ExpectSame(cleared, R());

    // Overwriting before destroying matters: a copy that shared data with the source would now
    // show salt 5 values instead of salt 1.
    Fill(*source, 5);
    source.reset();
    {
        // Each block ends the life of its trace message, so a failure names only the kind of copy
        // it belongs to.
        SCOPED_TRACE("copy-constructed");
        ExpectSame(constructed, reference);
    }
    {
        SCOPED_TRACE("assigned");
        ExpectSame(assigned, reference);
    }
    {
        SCOPED_TRACE("cloned");
        ExpectSame(*cloned, reference);
    }
}

}  // namespace

TEST(ResourceTest, Defaults) {
    // The objects are const, so this test also fails to compile if one of the getters stops being
    // const.
    const CNetResource net;
    // An unset format is all ones for a network resource, whereas the cloud and local resources
    // below start at 0.
    EXPECT_EQ(net.GetFormat(), 0xFFFFFFFFu);
    EXPECT_EQ(net.GetRid(), "");
    EXPECT_EQ(net.GetMediaCode(), MC_NONE);
    EXPECT_TRUE(net.GetSign() == Sign(0, 0));
    EXPECT_EQ(net.GetFileSize(), 0);
    EXPECT_EQ(net.GetLength(), 0);
    EXPECT_EQ(net.GetPopularity(), 0);
    EXPECT_EQ(net.GetMarks(), 0);
    EXPECT_EQ(net.GetLocalMarks(), 0);
    EXPECT_EQ(net.GetProvider(), "");
    EXPECT_EQ(net.GetSource(), "");
    EXPECT_EQ(net.GetKalaOk(), 0);
    EXPECT_EQ(net.IsKalaOk(), 0);
    EXPECT_EQ(net.GetSampleRate(), "");
    EXPECT_EQ(net.GetKpbs(), 0);
    EXPECT_EQ(net.GetTotalDownPercent(), 0);
    EXPECT_EQ(net.GetConsequentPercent(), 0);
    EXPECT_EQ(net.IfHasCopyRight(), 0);
    EXPECT_EQ(net.GetP2PCachePath(), "");

    const CCloudResource cloud;
    EXPECT_TRUE(cloud.GetSig() == Sign());
    EXPECT_EQ(cloud.GetFormat(), 0u);
    EXPECT_EQ(cloud.GetPath(), "");
    EXPECT_EQ(cloud.GetBps(), "");
    EXPECT_EQ(cloud.GetFileSize(), 0);
    // The upload state and the quality start at -1 and not 0, so a fresh cloud resource differs
    // from one where 0 was set.
    EXPECT_EQ(cloud.GetUpLoadState(), -1);
    EXPECT_EQ(cloud.GetDownUrl(), "");
    EXPECT_EQ(cloud.GetUploadPercent(), 0.0f);
    EXPECT_EQ(cloud.GetAudioLength(), 0);
    EXPECT_EQ(cloud.GetUploadOffset(), 0);
    EXPECT_EQ(cloud.GetDownQuality(), -1);
    EXPECT_EQ(cloud.GetUploadErrInfo(), "");
    EXPECT_FALSE(cloud.GetDownloadState());
    EXPECT_EQ(cloud.GetRecoState(), 0);
    EXPECT_EQ(cloud.GetUploadTime(), 0);

    const CAuditionRes audition;
    EXPECT_EQ(audition.GetDuration(), 0);
    EXPECT_EQ(audition.GetStart(), 0);
    EXPECT_EQ(audition.GetEnd(), 0);
    EXPECT_EQ(audition.GetUrl(), "");
    EXPECT_EQ(audition.GetBps(), "");

    const CLocalResource local;
    EXPECT_EQ(local.GetFormat(), 0u);
    EXPECT_EQ(local.GetPath(), "");
    EXPECT_EQ(local.GetFileSize(), 0);
    EXPECT_EQ(local.GetLength(), 0);
    EXPECT_EQ(local.GetUpqState(), 0u);
    // The recognition state starts at all ones here, although the cloud resource starts its own at
    // 0.
    EXPECT_EQ(local.GetRecoState(), 0xFFFFFFFFu);
    EXPECT_TRUE(local.GetSig() == Sign());
    EXPECT_EQ(local.GetBps(), "");
    EXPECT_EQ(local.GetSampleRate(), "");
    EXPECT_EQ(local.GetStartPos(), 0);
    EXPECT_EQ(local.GetEndPos(), 0);
    EXPECT_EQ(local.GetDownQuality(), 0);
    EXPECT_EQ(local.GetUploadState(), 0);
    EXPECT_EQ(local.GetUploadToken(), "");
    EXPECT_EQ(local.GetUploadServer(), "");
    EXPECT_EQ(local.GetAACPath(), "");
    EXPECT_EQ(local.GetFingerprint(), "");
    EXPECT_EQ(local.GetUploadSize(), 0);
    EXPECT_EQ(local.GetUploadAACSize(), 0);
    EXPECT_EQ(local.GetBlockSize(), 0);
    EXPECT_TRUE(local.GetAACSign() == Sign());
    EXPECT_EQ(local.GetUploadFailedCount(), 0);
    EXPECT_FALSE(local.IsPlayOnLine());
}

TEST(ResourceTest, CopiesCarryEveryFieldAndOwnTheirData) {
    {
        // Names the class in the failure output, because all four runs report from the same lines
        // of the template.
        SCOPED_TRACE("CNetResource");
        CheckCopies<CNetResource>();
    }
    {
        SCOPED_TRACE("CCloudResource");
        CheckCopies<CCloudResource>();
    }
    {
        SCOPED_TRACE("CAuditionRes");
        CheckCopies<CAuditionRes>();
    }
    {
        SCOPED_TRACE("CLocalResource");
        CheckCopies<CLocalResource>();
    }
}

TEST(ResourceTest, NetResourceDestroyedThroughBaseIsComplete) {
    // Songs destroy their network resources through the virtual destructor.
    struct Counted : CNetResource {
        // Keeps a pointer to the caller's counter, as the object itself is gone by the time the
        // count is read.
        explicit Counted(int* n) : n_(n) {}
        ~Counted() override { ++*n_; }
        int* n_;
    };
    int destroyed = 0;
    CNetResource* r = new Counted(&destroyed);
    // The static type is the base class. Only a virtual destructor makes this reach the derived
    // one, and without it the delete would be undefined behaviour.
    delete r;
    EXPECT_EQ(destroyed, 1);
}

TEST(ResourceTest, GetBpsDropsBlanksAndCommasOfCloudAndLocal) {
    // Pairs of stored and shown text. Blanks and commas go wherever they stand, so "9,9;9 9" reads
    // as "99;99" and a text made of nothing else becomes empty. The tab stays.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {" 1,411 kbps", "1411kbps"},
        {"320kbps", "320kbps"},
        {", , ,,  ", ""},
        {"", ""},
        {"1\t411", "1\t411"},  // only blanks and commas go
        {"9,9;9 9", "99;99"},
    };
    for (const auto& c : cases) {
        CLocalResource local;
        local.SetBps(c.stored);
        EXPECT_EQ(local.GetBps(), c.shown) << '"' << c.stored << '"';
        // The second read must give the same answer as the first, since the getter works on a
        // copy.
        EXPECT_EQ(local.GetBps(), c.shown) << "stored text changed by reading it";
        CCloudResource cloud;
        cloud.SetBps(c.stored);
        EXPECT_EQ(cloud.GetBps(), c.shown) << '"' << c.stored << '"';
        EXPECT_EQ(cloud.GetBps(), c.shown) << "stored text changed by reading it";
        // The audition clip shows its bit rate as stored.
        CAuditionRes audition;
        audition.SetBps(c.stored);
        EXPECT_EQ(audition.GetBps(), c.stored);
    }
}

TEST(ResourceTest, IsKalaOkTellsAnyNonZeroKind) {
    CNetResource r;
    // Negative and very large kinds are included because the answer has to be exactly 1 for them,
    // not the stored number or one bit of it.
    for (int kind : {0, 1, 2, -1, 0x7FFFFFFF}) {
        r.SetKalaOk(enKalaOk(kind));
        // The kind itself comes back unchanged, even for numbers that may have no enumerator.
        EXPECT_EQ(r.GetKalaOk(), kind);
        EXPECT_EQ(r.IsKalaOk(), kind != 0 ? 1 : 0) << kind;
    }
}
