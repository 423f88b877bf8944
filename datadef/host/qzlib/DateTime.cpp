/*
 * Reads the system clock once and splits it into local calendar fields, through a conversion that
 * fills the caller's own struct, not the C library's shared one.
 */
#include "datadef/host/qzlib/DateTime.h"
#include "datadef/host/qzlib/DateTimeImpl.h"

namespace QzLib {
namespace Time {

bool ToLocalTime(std::time_t t, std::tm& out) {
#if defined(_WIN32)
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

DateTime::DateTime() {
    std::time_t now = std::time(nullptr);
    struct tm local;
    // On failure the member defaults stand: 1970-01-01 00:00:00.
    if (!ToLocalTime(now, local)) return;
    year_ = static_cast<uint16_t>(local.tm_year + 1900);
    month_ = static_cast<uint16_t>(local.tm_mon + 1);
    day_ = static_cast<uint16_t>(local.tm_mday);
    hour_ = static_cast<uint16_t>(local.tm_hour);
    minute_ = static_cast<uint16_t>(local.tm_min);
    second_ = static_cast<uint16_t>(local.tm_sec);
}

}  // namespace Time
}  // namespace QzLib
