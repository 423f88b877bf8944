#pragma once

// Time helpers the host layer shares. Internal to the library.

#include <ctime>

namespace QzLib {
namespace Time {

// `t` as local time; false when the system cannot tell it. Thread-safe.
bool ToLocalTime(std::time_t t, std::tm& out);

}  // namespace Time
}  // namespace QzLib
