#include "datadef/host/qzlib/DateTime.h"

#include <ctime>

namespace QzLib {
namespace Time {

DateTime::DateTime() {
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    year_ = static_cast<uint16_t>(local.tm_year + 1900);
    month_ = static_cast<uint16_t>(local.tm_mon + 1);
    day_ = static_cast<uint16_t>(local.tm_mday);
    hour_ = static_cast<uint16_t>(local.tm_hour);
    minute_ = static_cast<uint16_t>(local.tm_min);
    second_ = static_cast<uint16_t>(local.tm_sec);
}

}  // namespace Time
}  // namespace QzLib
