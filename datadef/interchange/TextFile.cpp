// Reading a play-list text file: its encoding, then its lines as UTF-8, a
// piece at a time so that no line or file is ever held whole.

#include "datadef/interchange/InterchangeImpl.h"

#include "datadef/host/chardet/CharsetDetectImpl.h"
#include "datadef/host/platform/CharsetImpl.h"
#include "datadef/host/platform/Platform.h"


#include <cerrno>
#include <cstring>
#include <memory>

namespace QzInterchange {
namespace detail {

namespace {

// Besides being the read size, this bounds the sample that GuessUtf16 and the charset detector get
// to see.
constexpr size_t kChunk = 1u << 20;

// Owns the descriptor and closes it on every way out. The position is kept here and passed to each
// read, so Seek only sets a number and the next Read starts there.
class File {
public:
    explicit File(const std::string& path) : fd_(QzPlatform::OpenFile(path, QzPlatform::kOpenRead)) {}
    ~File() {
        if (fd_ >= 0) QzPlatform::CloseFile(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // The count read (0 at the end), or -1.
    QzPlatform::IoCount Read(char* buf, size_t n) {
        const QzPlatform::IoCount got =
            QzPlatform::ReadAt(fd_, buf, n, static_cast<QzPlatform::FileOffset>(offset_));
        // The end of the file and a failed read leave the position where it was.
        if (got > 0) offset_ += static_cast<uint64_t>(got);
        return got;
    }
    void Seek(uint64_t offset) { offset_ = offset; }

private:
    int fd_;
    uint64_t offset_ = 0;
};

// Takes the reason from errno, so it has to run before another call can change that value.
std::string ReadFailure(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

// UTF-16 without a byte-order mark: text in Latin letters leaves every other
// byte zero. "UTF-16LE", "UTF-16BE" or "".
std::string GuessUtf16(const char* p, size_t n) {
    // Fewer than four code units are too small a sample to judge.
    if (n < 8) return std::string();
    size_t zeroEven = 0, zeroOdd = 0;
    const size_t pairs = n / 2;
    // Even offsets hold the first byte of each unit. The letter "A" is 41 00 in little-endian, so
    // Latin text in that order has its zeros at odd offsets.
    for (size_t i = 0; i + 1 < n; i += 2) {
        zeroEven += p[i] == 0;
        zeroOdd += p[i + 1] == 0;
    }
    // Most code units of the one half zero, hardly any of the other.
    if (zeroOdd * 10 >= pairs * 4 && zeroEven * 20 <= pairs) return "UTF-16LE";
    // Both tests ask for zeros in at least 40% of the units on one side and at most 5% on the
    // other. With 100 units that means 40 or more against 5 or fewer.
    if (zeroEven * 10 >= pairs * 4 && zeroOdd * 20 <= pairs) return "UTF-16BE";
    return std::string();
}

// Assembles lines from pieces of UTF-8 (or of an ASCII-compatible charset).
class LineSplitter {
public:
    using Sink = std::function<void(std::string&, bool)>;
    explicit LineSplitter(const Sink& sink) : sink_(sink) {}
    void Feed(const char* p, size_t n) {
        // "\n", "\r\n" and a lone "\r" each end a line (empty lines are
        // dropped, so "\r\n" needs no pairing).
        size_t start = 0;
        // Looking for the bare bytes works because the input is ASCII-compatible. In UTF-16 a 0x0A
        // can be half of another character, so ReadTextLines decodes that before feeding it.
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != '\n' && p[i] != '\r') continue;
            Take(p + start, i - start);
            Emit();
            start = i + 1;
        }
        // What follows the last line end stays in line_ and is continued by the next Feed.
        Take(p + start, n - start);
    }
    void Finish() {
        // The last line may lack a line end; without this call it would be lost.
        if (!line_.empty() || tooLong_) Emit();
    }

private:
    void Take(const char* p, size_t n) {
        if (tooLong_) return;
        // From here to the line's end everything is dropped and the memory already used is given
        // back, so an endless line cannot grow the buffer. Emit then reports the line once, with
        // no text.
        if (line_.size() + n > kMaxLineBytes) {
            tooLong_ = true;
            std::string().swap(line_);
            return;
        }
        line_.append(p, n);
    }
    void Emit() {
        if (tooLong_) {
            std::string none;
            sink_(none, true);
        } else if (!line_.empty()) {
            sink_(line_, false);
        }
        // Cleared only after the sink has returned, because the sink works on line_ itself through
        // a reference.
        line_.clear();
        tooLong_ = false;
    }
    Sink sink_;
    std::string line_;
    bool tooLong_ = false;
};

}  // namespace

// For formats that need the whole document at once. On failure report.error says why, and bytes
// may hold a part of the file.
bool ReadWholeFileBounded(const std::string& path, uint64_t limit, std::string& bytes, Report& report) {
    uint64_t size = 0;
    if (!QzPlatform::GetFileSize(path, size)) {
        report.error = ReadFailure("cannot read the file");
        return false;
    }
    if (size > limit) {
        report.error = "the file is larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    }
    File f(path);
    if (!f.Ok()) {
        report.error = ReadFailure("cannot open the file");
        return false;
    }
    bytes.clear();
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (;;) {
        const QzPlatform::IoCount got = f.Read(buf.get(), kChunk);
        if (got < 0) {
            report.error = ReadFailure("cannot read the file");
            return false;
        }
        if (got == 0) break;
        // The size asked for earlier may be out of date if the file grows meanwhile, so the limit
        // is also enforced on what is really read.
        if (bytes.size() + static_cast<size_t>(got) > limit) {
            report.error = "the file is larger than " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
        bytes.append(buf.get(), static_cast<size_t>(got));
    }
    return true;
}

// Settles the encoding first, in this order: byte-order mark, the caller's choice, the file
// extension, the look of UTF-16, strict UTF-8, the detector. Then it reads the file from the start
// and delivers its lines. A read error in that second part returns false after some lines have
// already reached the callback.
bool ReadTextLines(const std::string& path, const std::string& forcedEncoding, bool utf8ByName,
                   Report& report, const std::function<void(std::string& line, bool tooLong)>& line) {
    File f(path);
    if (!f.Ok()) {
        report.error = ReadFailure("cannot open the file");
        return false;
    }
    std::unique_ptr<char[]> buf(new char[kChunk]);
    QzPlatform::IoCount got = f.Read(buf.get(), kChunk);
    if (got < 0) {
        report.error = ReadFailure("cannot read the file");
        return false;
    }
    const char* head = buf.get();
    const size_t headSize = static_cast<size_t>(got);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(head);

    std::string encoding;
    size_t skip = 0;
    // A mark is tested before forcedEncoding and so wins over it. An empty file has headSize 0 and
    // fails all three mark tests.
    if (headSize >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        encoding = "UTF-8", skip = 3, report.encodingSource = "byte-order mark";
    } else if (headSize >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
        encoding = "UTF-16LE", skip = 2, report.encodingSource = "byte-order mark";
    } else if (headSize >= 2 && u[0] == 0xFE && u[1] == 0xFF) {
        encoding = "UTF-16BE", skip = 2, report.encodingSource = "byte-order mark";
    } else if (!forcedEncoding.empty()) {
        encoding = forcedEncoding, report.encodingSource = "chosen";
        // Upper case is for the comparisons here and below; the error message keeps the caller's
        // spelling.
        for (char& c : encoding)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (encoding != "UTF-8" && encoding != "UTF-16LE" && encoding != "UTF-16BE" &&
            !QzPlatform::CanConvertToUtf8(encoding)) {
            report.error = "unknown text encoding \"" + forcedEncoding + "\"";
            return false;
        }
    } else if (utf8ByName) {
        encoding = "UTF-8", report.encodingSource = "extension";
    } else if (!(encoding = GuessUtf16(head, headSize)).empty()) {
        // This guess has to come before the UTF-8 check: a zero byte is valid ASCII, so Latin text
        // in UTF-16 without a mark would pass as UTF-8.
        report.encodingSource = "detected";
    } else {
        // Strict UTF-8 over the whole file first: a file that passes is UTF-8
        // (or ASCII), whatever a detector would guess from a sample.
        Utf8Validator v;
        v.Feed(head, headSize);
        if (v.Valid() || headSize == kChunk) {
            // The rest goes into a second buffer because head must stay intact for the detector,
            // should a later piece prove invalid.
            std::unique_ptr<char[]> more(new char[kChunk]);
            for (QzPlatform::IoCount n; v.Valid() && (n = f.Read(more.get(), kChunk)) != 0;) {
                if (n < 0) {
                    report.error = ReadFailure("cannot read the file");
                    return false;
                }
                v.Feed(more.get(), static_cast<size_t>(n));
            }
        }
        if (v.Valid()) {
            encoding = v.Ascii() ? "ASCII" : "UTF-8";
            report.encodingSource = "valid UTF-8";
        } else {
            // The detector sees the first piece only, at most 1 MiB, even when the invalid byte
            // came later in the file.
            encoding = QzCharset::Detect(head, headSize);
            report.encodingSource = "detected";
            if (encoding == "UTF-8" || encoding == "ASCII") {
                encoding = "UTF-8";  // invalid sequences become "?"
            } else if (encoding.empty() || !QzPlatform::CanConvertToUtf8(encoding)) {
                // Nothing tells: the text most files without a marker hold here.
                encoding = "GB18030";
                report.encodingSource = "assumed";
            }
        }
    }
    report.encoding = encoding;

    const bool utf16 = encoding == "UTF-16LE" || encoding == "UTF-16BE";
    // ASCII is named separately for the report only; from here on it is handled as UTF-8.
    const bool utf8 = encoding == "UTF-8" || encoding == "ASCII";
    Utf16Decoder decoder(encoding == "UTF-16BE");
    auto deliver = [&](std::string& text, bool tooLong) {
        // A line that was too long arrives without text, so there is nothing to convert and only
        // the flag is passed on.
        if (tooLong || text.empty()) {
            line(text, tooLong);
            return;
        }
        if (utf8 || utf16) {
            std::string clean = SanitizeUtf8(text, report.replaced);
            line(clean, false);
            return;
        }
        std::string converted;
        size_t replaced = 0;
        // Converting whole lines rather than pieces of the file means that a multi-byte character
        // is never cut at the edge of a buffer.
        QzPlatform::ToUtf8Lenient(encoding, text, converted, replaced);
        report.replaced += replaced;
        line(converted, false);
    };
    LineSplitter splitter(deliver);

    // Start again after the byte-order mark: the head may have been read past.
    f.Seek(skip);
    std::string decoded;
    for (;;) {
        const QzPlatform::IoCount n = f.Read(buf.get(), kChunk);
        if (n < 0) {
            report.error = ReadFailure("cannot read the file");
            return false;
        }
        if (n == 0) break;
        if (utf16) {
            // Holds the text of the current piece only. A unit or surrogate pair split between
            // pieces is carried by the decoder, not by this string.
            decoded.clear();
            decoder.Feed(buf.get(), static_cast<size_t>(n), decoded, report.replaced);
            splitter.Feed(decoded.data(), decoded.size());
        } else {
            splitter.Feed(buf.get(), static_cast<size_t>(n));
        }
    }
    // A "?" for an unfinished character belongs to the last line, so the decoder has to finish
    // before the splitter does.
    if (utf16) {
        decoded.clear();
        decoder.Finish(decoded, report.replaced);
        splitter.Feed(decoded.data(), decoded.size());
    }
    splitter.Finish();
    return true;
}

}  // namespace detail
}  // namespace QzInterchange
