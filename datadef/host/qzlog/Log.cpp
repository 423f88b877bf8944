#include "datadef/host/qzlog/Log.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/StringUtility.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Logging writes with plain POSIX calls, not through the platform seam: a
// test that makes file calls fail must still see the log lines of the failure.

std::string DefaultLogFolder() {
    std::string home;
    if (const char* q = std::getenv("QZDATA_HOME"); q && *q) {
        home = q;
    } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        home = std::string(x) + "/qzdata";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        home = std::string(h) + "/.local/share/qzdata";
    } else {
        home = "/tmp/qzdata";
    }
    if (home.back() != '/') home += '/';
    return home + "log/";
}

int LevelFromEnvironment() {
    const char* text = std::getenv("QZDATADEF_LOG");
    if (!text || !*text) return 0;
    if (std::strcmp(text, "off") == 0) return QzLog::kLogOff;
    char* end = nullptr;
    const long level = std::strtol(text, &end, 10);
    return end && *end == '\0' ? static_cast<int>(level) : 0;
}

struct LogState {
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
        st.nativeFolder = st.folder;  // from the environment: already native
        st.folderSet = true;
    }
    return st.folder;
}

void MakeFolders(const std::string& native) {
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos == native.size() || native[pos] == '/') {
            std::string part = native.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
        }
    }
}

std::string TimeStamp() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    localtime_r(&ts.tv_sec, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000));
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
        ::unlink(path.c_str());
        return;
    }
    ::unlink((path + "." + std::to_string(keep)).c_str());
    for (int n = keep - 1; n >= 1; --n)
        ::rename((path + "." + std::to_string(n)).c_str(), (path + "." + std::to_string(n + 1)).c_str());
    ::rename(path.c_str(), (path + ".1").c_str());
}

void AppendLine(LogState& st, const std::string& fileName, const std::string& line) {
    if (Folder(st).empty() || fileName.empty()) return;
    if (!st.folderMade) {
        MakeFolders(st.nativeFolder);
        st.folderMade = true;
    }
    std::string path = st.nativeFolder + QzPlatform::NativePath(fileName);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat info;
    if (st.maxBytes > 0 && ::fstat(fd, &info) == 0 && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) + line.size() > st.maxBytes) {
        ::close(fd);
        Rotate(path, st.keep);
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
    }
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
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
    if (level < st.level) return;
    AppendLine(st, log,
               TimeStamp() + " [" + std::to_string(level) + "] " + src + ": " + OneLine(message) +
                   "\n");
}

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
