#pragma once

// Loading progress on standard error: one line redrawn in place on a
// terminal, plain lines otherwise (a log, a pipe, a test).

#include <chrono>
#include <cstddef>
#include <string>

namespace qzlist {

class Progress {
public:
    // `total` lists are expected; nothing is shown when `enabled` is false.
    Progress(bool enabled, size_t total);
    // One more list arrived with `songs` songs; `name` is its full name (UTF-8).
    void Step(const std::string& name, size_t songs);
    // All lists are in (or the loader gave up): the closing line.
    void Done(bool complete);

private:
    void Draw(const std::string& name);

    bool enabled_;
    bool tty_;
    size_t total_;
    size_t lists_ = 0;
    size_t songs_ = 0;
    int lastTenth_ = -1;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace qzlist
