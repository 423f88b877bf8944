/*
 * Counts lists and songs as they arrive, shows the counts on standard error as a bar or as plain
 * lines, and closes with the totals and the time since construction.
 */
#include "Progress.h"
#include "System.h"

#include "Text.h"


#include <cstdio>

namespace qzlist {

Progress::Progress(bool enabled, size_t total)
    : enabled_(enabled), tty_(sys::IsTerminal(stderr)), total_(total),
      start_(std::chrono::steady_clock::now()) {}

// The counts are kept even when nothing is shown.
void Progress::Step(const std::string& name, size_t songs) {
    ++lists_;
    songs_ += songs;
    if (enabled_) Draw(name);
}

void Progress::Draw(const std::string& name) {
    if (tty_) {
        const int width = 24;
        // With 5 of 20 lists in, 5 * 24 / 20 gives 6 "#" and 18 "-". lists_ must not pass total_,
        // or width - filled turns negative.
        const int filled = total_ ? static_cast<int>(lists_ * width / total_) : width;
        std::string bar(static_cast<size_t>(filled), '#');
        bar += std::string(static_cast<size_t>(width - filled), '-');
        std::fprintf(stderr, "\r\033[Kloading [%s] %zu/%zu lists, %zu songs  %s", bar.c_str(),
                     lists_, total_, songs_, Fit(name, 30).c_str());
        std::fflush(stderr);
        return;
    }
    // Plain lines: every list of a small tree, every tenth of a large one.
    const int tenth = total_ ? static_cast<int>(lists_ * 10 / total_) : 10;
    // With 50 lists, lines come at 1, 5, 10 and on to 50; lastTenth_ starts at -1 so that the
    // first list prints.
    if (total_ > 20 && tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(stderr, "loading: %zu/%zu lists, %zu songs (%s)\n", lists_, total_, songs_,
                 name.c_str());
}

void Progress::Done(bool complete) {
    if (!enabled_) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (tty_) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "%s %zu lists, %zu songs in %.2f s\n",
                 complete ? "loaded" : "loading stopped after", lists_, songs_, seconds);
    std::fflush(stderr);
}

}  // namespace qzlist
