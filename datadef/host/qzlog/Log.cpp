/*
 * Formats log and user-action messages into single lines, shows them to observers and appends them
 * to size-capped files. Each public function takes the one recursive mutex of the shared LogState,
 * which holds folder, limits, level and observers. A message goes to its observer first, then past
 * the level check to AppendLine, which makes the folder if needed, rotates a full file and writes.
 * The file is opened and closed for each line, so no descriptor is kept between calls.
 */
#include "datadef/host/qzlog/Log.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/DateTimeImpl.h"
#include "datadef/host/qzlib/DirImpl.h"
#include "datadef/host/qzlib/StringUtility.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Logging writes through the system's own environment, not the one in use: a
// test that makes file calls fail must still see the log lines of the failure.
QzPlatform::Env& Files() { return *QzPlatform::DefaultEnv(); }

// The last character of data home serves as its separator and is repeated, so that the folder ends
// in the same style. Home must not be empty here.
std::string DefaultLogFolder() {
    const std::string home = QzLib::Dir::DataHome();
    return home + "log" + home.back();
}

// Unset, empty or not wholly a number gives 0: "2" gives 2, but "2x" leaves end on the "x" and
// gives 0.
int LevelFromEnvironment() {
    const char* text = std::getenv("QZDATADEF_LOG");
    if (!text || !*text) return 0;
    if (std::strcmp(text, "off") == 0) return QzLog::kLogOff;
    char* end = nullptr;
    const long level = std::strtol(text, &end, 10);
    return end && *end == '\0' ? static_cast<int>(level) : 0;
}

struct LogState {
    // Recursive because observers run under the lock: one that logs or reads a setting on the same
    // thread would otherwise deadlock.
    std::recursive_mutex mutex;
    bool folderSet = false;
    std::string folder;        // as given (GBK), ending with a separator; "" = no files
    std::string nativeFolder;  // made native, once
    bool folderMade = false;
    uint64_t maxBytes = 1u << 20;
    int keep = 3;
    int level = LevelFromEnvironment();
    QzLog::LogObserver logObserver;
    QzLog::UserActObserver userActObserver;
};

LogState& State() {
    static LogState* state = new LogState;  // outlives static destructors that log
    return *state;
}

std::string& Folder(LogState& st) {
    if (!st.folderSet) {
        st.folder = DefaultLogFolder();
        st.nativeFolder = QzPlatform::NativePath(st.folder);
        st.folderSet = true;
    }
    return st.folder;
}

// Tries each prefix that ends before a "/" and then the whole path: for "/a/b" that is "/a" and
// "/a/b". Starting at 1 skips the root. Folders that exist are passed over; another error stops
// the walk.
void MakeFolders(const std::string& native) {
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos == native.size() || native[pos] == '/') {
            std::string part = native.substr(0, pos);
            // "C:" of a Windows path is no folder to make.
            if (part.size() == 2 && part[1] == ':') continue;
            if (Files().Mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
        }
    }
}

std::string TimeStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    struct tm local = {};
    QzLib::Time::ToLocalTime(seconds, local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
}

// One line: breaks inside the message become blanks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// NAME -> NAME.1 -> ... -> NAME.keep, the oldest dropped; with no old files
// kept, the full file just goes.
void Rotate(const std::string& path, int keep) {
    if (keep <= 0) {
        Files().Unlink(path.c_str());
        return;
    }
    // The highest number is freed first and the loop runs downwards, so that each rename finds its
    // target free. With keep 3: .3 goes, .2 becomes .3, .1 becomes .2, and the file itself becomes
    // .1. A missing file only makes a call fail, which is ignored.
    Files().Unlink((path + "." + std::to_string(keep)).c_str());
    for (int n = keep - 1; n >= 1; --n)
        Files().Rename((path + "." + std::to_string(n)).c_str(), (path + "." + std::to_string(n + 1)).c_str());
    Files().Rename(path.c_str(), (path + ".1").c_str());
}

void AppendLine(LogState& st, const std::string& fileName, const std::string& line) {
    if (Folder(st).empty() || fileName.empty()) return;
    if (!st.folderMade) {
        MakeFolders(st.nativeFolder);
        // Set whether or not the folders could be made: they are not tried again until
        // SetLogFolder clears it.
        st.folderMade = true;
    }
    std::string path = st.nativeFolder + QzPlatform::NativePath(fileName);
    const uint32_t flags = QzPlatform::kOpenWrite | QzPlatform::kOpenAppend | QzPlatform::kOpenCreate;
    int fd = Files().Open(path.c_str(), flags, 0644);
    if (fd < 0) return;
    QzPlatform::FileInfo info;
    // A line longer than the cap still goes into an empty file, as rotating would gain nothing.
    // With a cap of 100, a file of 90 takes a line of 10 but is rotated for one of 11.
    if (st.maxBytes > 0 && Files().Fstat(fd, &info) == 0 && info.size > 0 &&
        info.size + line.size() > st.maxBytes) {
        // The descriptor would stay with the renamed file, so it is closed and the name opened
        // anew.
        Files().Close(fd);
        Rotate(path, st.keep);
        fd = Files().Open(path.c_str(), flags, 0644);
        if (fd < 0) return;
    }
    const char* p = line.data();
    size_t left = line.size();
    // A write may take only part of the line; an interrupted one is repeated, and any other error
    // or a count of zero drops the rest.
    while (left > 0) {
        const QzPlatform::IoCount n = Files().Write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    Files().Close(fd);
}

}  // namespace

void YL_Log(const char* logName, int level, const char* source, const char* fmt, ...) {
    std::string message;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        message = QzLib::StringUtility::FormatV(fmt, args);
        va_end(args);
    }
    const std::string log = logName ? logName : "";
    const std::string src = source ? source : "";
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    if (st.logObserver) st.logObserver(log, level, src, message);
    // The observer has already had the message, with its line breaks kept; the level holds back
    // only the file.
    if (level < st.level) return;
    AppendLine(st, log,
               TimeStamp() + " [" + std::to_string(level) + "] " + src + ": " + OneLine(message) +
                   "\n");
}

// Records carry no level of their own, so a setting of 2 still lets them into the file; only
// kLogOff, 1000, or more stops them.
void LogUserActMsg(const std::string& kind, const std::string& message, const char* extra,
                   bool flag) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    if (st.userActObserver) st.userActObserver(kind, message, extra, flag);
    // Usage records go with the rest of the log when it is turned off.
    if (st.level >= QzLog::kLogOff) return;
    std::string line = TimeStamp() + " " + kind + ": " + OneLine(message);
    if (extra) line += " | " + OneLine(extra);
    line += flag ? " (1)" : " (0)";
    AppendLine(st, "UserActMsg.txt", line + "\n");
}

namespace QzLog {

void SetLogFolder(const std::string& folder) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    // Set even for "", or Folder would put the default in its place.
    st.folderSet = true;
    st.folderMade = false;
    st.folder = folder;
    if (!st.folder.empty() && st.folder.back() != '\\' && st.folder.back() != '/')
        st.folder += '\\';
    st.nativeFolder = st.folder.empty() ? std::string() : QzPlatform::NativePath(st.folder);
}

std::string GetLogFolder() {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    return Folder(st);
}

void SetLogLimit(uint64_t maxBytes, int keep) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.maxBytes = maxBytes;
    // With 0, Rotate deletes the full file instead of renaming it.
    st.keep = keep < 0 ? 0 : keep;
}

void SetLogLevel(int level) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.level = level;
}

int GetLogLevel() {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    return st.level;
}

void SetLogObserver(LogObserver observer) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.logObserver = std::move(observer);
}

void SetUserActObserver(UserActObserver observer) {
    LogState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.userActObserver = std::move(observer);
}

}  // namespace QzLog
