// Sign text: arbitrary bytes never crash and give the same words each time;
// and texts built from two known words, dressed the way stored files and
// hand edits dress them (blanks, signs, fractions, trailing junk, further
// commas), must give those words back.

#include "FuzzCommon.h"

#include "datadef/song/Sign.h"

#include <string>

namespace {

// One word as text whose value, cut toward zero, has `word` as its low 32 bits.
std::string WordText(qzfuzz::Bytes& in, uint32_t word) {
    static const char kBlanks[] = " \t\n";
    static const char kJunk[] = "xyz;:!#/ abc";
    std::string s;
    for (int n = in.U8() % 3; n > 0; --n) s += kBlanks[in.U8() % 3];
    const uint8_t form = in.U8();
    switch (form % 4) {
        case 0: s += std::to_string(word); break;
        case 1: s += "+" + std::to_string(word); break;
        case 2:  // -(2^32 - word) has the same low 32 bits
            s += word ? "-" + std::to_string(4294967296ull - word) : "-0";
            break;
        case 3: s += std::to_string(static_cast<uint64_t>(word) + 4294967296ull * (in.U8() % 7)); break;
    }
    if (form & 4) {  // a fraction never carries into the whole part
        s += '.';
        for (int n = in.U8() % 5; n > 0; --n) s += static_cast<char>('0' + in.U8() % 10);
    }
    if (form & 8) {  // junk that cannot continue a number, then anything but a comma
        s += kJunk[in.U8() % (sizeof kJunk - 1)];
        for (int n = in.U8() % 4; n > 0; --n) {
            char c = static_cast<char>(in.U8());
            s += c == ',' ? ';' : c;
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = qzfuzz::AsText(data, size);
    const Sign any(text);
    QZ_FUZZ_CHECK(Sign(text) == any);
    if (text.find(',') == std::string::npos) QZ_FUZZ_CHECK(any == Sign());

    qzfuzz::Bytes in(data, size);
    const uint32_t a = in.U32(), b = in.U32();
    std::string built = WordText(in, a) + "," + WordText(in, b);
    if (in.U8() & 1) built += "," + in.Rest();
    const Sign parsed(built);
    if (parsed.sign1 != a || parsed.sign2 != b) {
        std::fprintf(stderr, "Sign(\"%s\") gave {%u, %u}, expected {%u, %u}\n", built.c_str(),
                     parsed.sign1, parsed.sign2, a, b);
        std::abort();
    }
    return 0;
}
