// PLS play lists from any bytes: read into songs or refused, never a
// crash; the songs written as PLS again read back to the same fields.

#include "InterchangeRoundTrip.h"

namespace {
std::string g_in, g_out;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    g_in = qzfuzz::ScratchFile(".in.pls");
    g_out = qzfuzz::ScratchFile(".out.pls");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::RoundTrip(g_in, g_out, QzInterchange::PlaylistFormat::PLS, data, size);
    return 0;
}
