#pragma once

// What the host layer shares of the folder helpers. Internal to the library.

#include <string>

namespace QzLib {
namespace Dir {

// The folder the default folders live in (GBK, ending with a separator):
// $QZDATA_HOME; else on Windows %LOCALAPPDATA%\qzdata\ (%TEMP% when that is
// unset), elsewhere $XDG_DATA_HOME/qzdata/, else ~/.local/share/qzdata/.
std::string DataHome();

}  // namespace Dir
}  // namespace QzLib
