// The pinyin helpers on arbitrary bytes: they stay inside the buffers they are
// given (each buffer is exactly the size promised, so ASan sees one byte too
// many), give only lowercase letters and digits, and agree with one another:
// each initial is the first letter of its syllable at the offset given, a cut
// pinyin text is a prefix of the full one ending at a syllable's edge, and
// FindPinyin finds what a plain substring search finds.

#include "FuzzCommon.h"

#include "datadef/host/qzlib/Pinyin.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace QzLib::utility;

namespace {

bool PinyinChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Bytes in(data, size);
    const uint8_t first = in.U8();
    const int offsetCount = first % 40;
    // The top bit reads the text as names of people (surnames at each start).
    const PinyinText kind = (first & 0x80) ? PinyinText::Names : PinyinText::Plain;
    const int cutSize = 1 + in.U8() % 64;
    std::string rest = in.Rest();
    // The query is what follows the first 0 byte; the text what comes before.
    std::string text = rest.substr(0, rest.find('\0'));
    std::string query = text.size() < rest.size() ? rest.substr(text.size() + 1) : std::string();
    query = query.substr(0, query.find('\0'));

    // Unbounded forms first: every character gives at most one syllable of a
    // few letters, so these sizes always suffice.
    const int fullCount = static_cast<int>(text.size()) + 1;
    std::vector<int> fullOffsets(fullCount);
    std::unique_ptr<char[]> initials(new char[fullCount + 1]);
    const int n = GetFirstLetter(initials.get(), text.c_str(), fullOffsets.data(), fullCount, kind);
    QZ_FUZZ_CHECK(n >= 0 && n <= static_cast<int>(text.size()));
    QZ_FUZZ_CHECK(static_cast<int>(std::strlen(initials.get())) == n);

    const int fullSize = static_cast<int>(text.size()) * 8 + 1;
    std::unique_ptr<char[]> full(new char[fullSize]);
    const int len = ChStringToPinyin(full.get(), text.c_str(), fullSize, kind);
    QZ_FUZZ_CHECK(len >= 0 && len < fullSize);
    QZ_FUZZ_CHECK(static_cast<int>(std::strlen(full.get())) == len);
    QZ_FUZZ_CHECK(std::all_of(full.get(), full.get() + len, PinyinChar));
    QZ_FUZZ_CHECK((n == 0) == (len == 0));
    for (int k = 0; k < n; ++k) {
        QZ_FUZZ_CHECK(fullOffsets[k] >= 0 && fullOffsets[k] < len);
        QZ_FUZZ_CHECK(k == 0 ? fullOffsets[k] == 0 : fullOffsets[k] > fullOffsets[k - 1]);
        QZ_FUZZ_CHECK(full[fullOffsets[k]] == initials[k]);
    }

    // Bounded forms, in buffers of exactly the promised size.
    std::unique_ptr<int[]> offsets(new int[offsetCount ? offsetCount : 1]);
    std::unique_ptr<char[]> cutInitials(new char[offsetCount + 1]);
    const int m = GetFirstLetter(cutInitials.get(), text.c_str(), offsetCount ? offsets.get() : nullptr,
                                 offsetCount, kind);
    QZ_FUZZ_CHECK(m == std::min(n, offsetCount));
    QZ_FUZZ_CHECK(std::memcmp(cutInitials.get(), initials.get(), m) == 0 && cutInitials[m] == '\0');
    for (int k = 0; k < m; ++k) QZ_FUZZ_CHECK(offsets[k] == fullOffsets[k]);

    std::unique_ptr<char[]> cut(new char[cutSize]);
    const int cutLen = ChStringToPinyin(cut.get(), text.c_str(), cutSize, kind);
    QZ_FUZZ_CHECK(cutLen >= 0 && cutLen < cutSize);
    QZ_FUZZ_CHECK(std::memcmp(cut.get(), full.get(), cutLen) == 0 && cut[cutLen] == '\0');
    QZ_FUZZ_CHECK(cutLen == len ||
                  std::find(fullOffsets.begin(), fullOffsets.begin() + n, cutLen) !=
                      fullOffsets.begin() + n);
    // Nothing that fits is cut off.
    if (len < cutSize) QZ_FUZZ_CHECK(cutLen == len);

    // The other readings of the units counted: ascending units, each with at
    // least one valid syllable, never the unit's own.
    std::vector<uint16_t> records;
    std::unique_ptr<char[]> oneWalk(new char[cutSize]);
    std::unique_ptr<char[]> oneInitials(new char[offsetCount + 1]);
    QZ_FUZZ_CHECK(GetFirstLetterAndPinyin(oneInitials.get(), nullptr, offsetCount, oneWalk.get(),
                                          cutSize, text.c_str(), kind, &records) == m);
    int lastUnit = -1;
    for (size_t i = 0; i < records.size();) {
        QZ_FUZZ_CHECK(i + 2 <= records.size());
        const int k = records[i];
        const size_t count = records[i + 1];
        QZ_FUZZ_CHECK(k > lastUnit && k < m && count > 0 && i + 2 + count <= records.size());
        const int end = k + 1 < n ? fullOffsets[k + 1] : len;
        const std::string own(full.get() + fullOffsets[k], static_cast<size_t>(end - fullOffsets[k]));
        for (size_t j = 0; j < count; ++j) {
            const int id = records[i + 2 + j];
            QZ_FUZZ_CHECK(id > 0 && id < PinyinSyllableCount() && own != PinyinSyllable(id));
        }
        lastUnit = k;
        i += 2 + count;
    }

    // FindPinyin against a plain search, on the pinyin text and on raw bytes.
    for (const std::string& hay : {std::string(full.get(), len), text}) {
        bool flag = !query.empty();
        const int at = FindPinyin(hay.c_str(), query.c_str(), flag);
        const size_t expect = query.empty() ? std::string::npos : hay.find(query);
        QZ_FUZZ_CHECK(at == (expect == std::string::npos ? -1 : static_cast<int>(expect)));
        QZ_FUZZ_CHECK(flag == (at >= 0));
    }
    return 0;
}
