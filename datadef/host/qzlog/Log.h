#pragma once

// The logging library. Each call appends one line to a file in the log folder:
//   YL_Log        -> <log folder><log name>
//   LogUserActMsg -> <log folder>UserActMsg.txt
// A line reads "YYYY-MM-DD HH:MM:SS.mmm [level] source: message"; a user-action
// line "YYYY-MM-DD HH:MM:SS.mmm kind: message | extra (flag)", without
// " | extra" when extra is null, the flag as 0 or 1. Line breaks inside a
// message are written as blanks. Thread-safe: lines never
// interleave. Failures to write are ignored; logging never fails a caller.

#include "datadef/QzExport.h"

#include <cstdint>
#include <functional>
#include <string>

// Appends one formatted line to the named log.
QZDATADEF_API void YL_Log(const char* logName, int level, const char* source, const char* fmt,
                          ...) QZDATADEF_PRINTF(4, 5);

// Reports one message of the given kind to the usage records. `extra` may be
// null.
QZDATADEF_API void LogUserActMsg(const std::string& kind, const std::string& message,
                                 const char* extra, bool flag);

namespace QzLog {

// The folder that logs go to (a GBK path; a separator is added when missing;
// the folder is made when the first line is written). "" stops writing log
// files (observers still hear every line). The default is <data home>/log/,
// where data home is $QZDATA_HOME, else on Windows %LOCALAPPDATA%\qzdata,
// elsewhere $XDG_DATA_HOME/qzdata, else ~/.local/share/qzdata.
QZDATADEF_API void SetLogFolder(const std::string& folder);
QZDATADEF_API std::string GetLogFolder();

// How much the log files keep. Each file is capped: a line that would take it
// past `maxBytes` first moves it to NAME.1 (NAME.1 to NAME.2, and so on),
// keeping `keep` old files and dropping the oldest; `maxBytes` 0 lifts the
// cap. The default is 1 MiB and 3 old files.
QZDATADEF_API void SetLogLimit(uint64_t maxBytes, int keep);

// Lines of a level below `level` are not written to the files (observers
// still hear every line); kLogOff writes none. The library logs routine loads
// and failed saves at level 0 and its error alerts at level 2. The default is
// 0 (everything), or what the environment variable QZDATADEF_LOG says when the
// process starts: a level number, or "off".
constexpr int kLogOff = 1000;
QZDATADEF_API void SetLogLevel(int level);
QZDATADEF_API int GetLogLevel();

// Process-wide observers, called (under the log lock, in call order) for every
// line with the formatted message, before it is written. An empty function
// removes the observer. Meant for hosts that mirror logs and for tests.
using LogObserver = std::function<void(const std::string& log, int level,
                                       const std::string& source, const std::string& message)>;
using UserActObserver = std::function<void(const std::string& kind, const std::string& message,
                                           const char* extra, bool flag)>;
QZDATADEF_API void SetLogObserver(LogObserver observer);
QZDATADEF_API void SetUserActObserver(UserActObserver observer);

}  // namespace QzLog
