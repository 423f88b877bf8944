/*
 * Runs one uchardet pass over a bounded prefix of the bytes and returns the charset name in upper
 * case, or an empty string on failure.
 */
#include "datadef/host/chardet/CharsetDetectImpl.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace QzCharset {

std::string Detect(const char* data, size_t size, size_t limit) {
    std::unique_ptr<uchardet, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) return std::string();
    // A non-zero result is an allocation failure inside the detector: no answer.
    if (uchardet_handle_data(ud.get(), data, std::min(size, limit)) != 0) return std::string();
    // Must precede reading the name: it tells the detector that the input is complete.
    uchardet_data_end(ud.get());
    const char* name = uchardet_get_charset(ud.get());
    std::string out = name ? name : "";
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace QzCharset
