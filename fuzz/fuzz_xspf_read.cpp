// XSPF play lists from any bytes: read into songs or refused, never a
// crash; the songs written as XSPF again read back to the same fields.

#include "InterchangeRoundTrip.h"

namespace {
std::string g_in, g_out;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    g_in = qzfuzz::ScratchFile(".in.xspf");
    g_out = qzfuzz::ScratchFile(".out.xspf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::RoundTrip(g_in, g_out, QzInterchange::PlaylistFormat::XSPF, data, size);
    return 0;
}
