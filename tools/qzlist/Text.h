#pragma once

// The tool's text edge: the terminal speaks UTF-8, the library GBK. Every
// text crosses here, in both directions, and nowhere else.

#include <stdexcept>
#include <string>

namespace qzlist {

// A user-facing failure: one line, UTF-8. The tool prints it and exits non-zero.
struct Error : std::runtime_error {
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Bad usage rather than bad data: the tool adds a hint at its usage.
struct UsageError : Error {
    explicit UsageError(const std::string& message) : Error(message) {}
};

// Terminal text to the library's GBK. `what` names the input in the error
// ("list name", "search text", ...) when the text is not valid UTF-8 or holds
// a character that GBK cannot represent.
std::string ToGbk(const std::string& utf8, const std::string& what);

// A list name typed by the user, as the library's GBK, checked: the library
// would cut a longer name, and the list's file name (its full name joined by
// "-") must fit the file system. Throws Error saying why.
std::string ToListName(const std::string& utf8);
// The longest list name, in GBK bytes.
constexpr size_t kMaxListNameBytes = 128;

// A library path as the user's system writes it: UTF-8, "/" between names.
std::string ShowPath(const std::string& gbk);

// Library text to UTF-8. Never fails: a byte sequence that is not GBK is shown
// as \xNN escapes, so a damaged name is still visible.
std::string ToUtf8(const std::string& gbk);
// The same, appended to `out`.
void AppendUtf8(std::string& out, const std::string& gbk);

bool IsValidUtf8(const std::string& text);

// Flushes standard output, remembering the system's reason for the first
// failed write; a failed write also sets the stream's error flag.
void FlushOutput();
// Writes `size` bytes to standard output, remembering the system's reason
// when they do not all arrive; false then.
bool WriteOutput(const char* data, size_t size);
// That reason (an errno value), or 0.
int OutputError();

// Columns the text takes on a terminal (East Asian wide characters count 2).
size_t DisplayWidth(const std::string& utf8);

// The text padded with blanks to `width` columns, or cut (ending in "…") when
// it is wider.
std::string Fit(const std::string& utf8, size_t width);
// The same, appended to `out`.
void AppendFit(std::string& out, const std::string& utf8, size_t width);
// Library text to UTF-8 fitted to `width` columns, appended to `out`: the
// same as AppendFit(out, ToUtf8(gbk), width), in one pass over the text.
void AppendFitUtf8(std::string& out, const std::string& gbk, size_t width);

// Right-aligned in `width` columns.
std::string FitRight(const std::string& utf8, size_t width);

}  // namespace qzlist
