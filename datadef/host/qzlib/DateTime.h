#pragma once

// Dates of the utility library.

#include "datadef/QzExport.h"

#include <cstdint>

namespace QzLib {
namespace Time {

// A calendar moment in local time, read once when it is made.
class QZDATADEF_API DateTime {
public:
    // The current local date and time.
    DateTime();

    uint16_t GetYear() const { return year_; }    // e.g. 2024
    uint16_t GetMonth() const { return month_; }  // 1 to 12
    uint16_t GetDay() const { return day_; }      // 1 to 31
    uint16_t GetHour() const { return hour_; }      // 0 to 23
    uint16_t GetMinute() const { return minute_; }  // 0 to 59
    uint16_t GetSecond() const { return second_; }  // 0 to 59 (60: a leap second)

private:
    uint16_t year_ = 1970, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0;
};

}  // namespace Time
}  // namespace QzLib
