// Locations of play-list entries: relative and absolute paths (POSIX and
// Windows), file URIs with their percent escapes, and other URLs. All the
// work is done on UTF-8, where no byte of a multi-byte character can pass for
// a separator (GBK trail bytes can be "\\").

#include "datadef/interchange/InterchangeImpl.h"

#include <filesystem>
#include <system_error>

namespace QzInterchange {
namespace detail {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSep(char c) { return c == '/' || c == '\\'; }

// "C:\..." or "C:/..."
bool IsDrivePath(const std::string& p) { return p.size() >= 3 && IsAlpha(p[0]) && p[1] == ':' && IsSep(p[2]); }
// "\\server\share..."
bool IsUncPath(const std::string& p) { return p.size() >= 2 && p[0] == '\\' && p[1] == '\\'; }
bool IsWindowsPath(const std::string& p) { return IsDrivePath(p) || IsUncPath(p); }

// The path's parts between separators ("\\" and "/" for Windows paths, "/"
// for POSIX ones), with "." dropped and ".." taking back the part before it
// (never the root).
std::vector<std::string> Parts(const std::string& path, bool windows) {
    std::vector<std::string> parts;
    std::string cur;
    auto flush = [&] {
        if (cur == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!cur.empty() && cur != ".") {
            parts.push_back(cur);
        }
        cur.clear();
    };
    for (char c : path) {
        if (c == '/' || (windows && c == '\\')) {
            flush();
        } else {
            cur.push_back(c);
        }
    }
    flush();
    return parts;
}

// An absolute path rebuilt from its root and parts, in its own style.
std::string Normalize(const std::string& path) {
    if (IsDrivePath(path)) {
        std::string out = path.substr(0, 2);
        for (const std::string& p : Parts(path.substr(3), true)) out += "\\" + p;
        return out.size() == 2 ? out + "\\" : out;
    }
    if (IsUncPath(path)) {
        // The server and share are the root: ".." stops below them.
        const std::vector<std::string> parts = Parts(path.substr(2), true);
        std::string out = "\\\\";
        for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
        return out;
    }
    // "\\" separates here too: the library makes it "/" wherever a path
    // reaches the file system.
    std::string out;
    for (const std::string& p : Parts(path, true)) out += "/" + p;
    return out.empty() ? "/" : out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded text; false for an invalid escape, a NUL or bytes that are
// not UTF-8.
bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out.find('\0') == std::string::npos && IsValidUtf8(out.data(), out.size());
}

std::string PercentEncode(const std::string& in, bool keepColon) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size());
    for (unsigned char c : in) {
        const bool plain = IsAlpha(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                           c == '_' || c == '~' || c == '/' || (keepColon && c == ':');
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The scheme of a URI ("http", "file"), lower case; "" when it has none. A
// single letter before ":" is a drive, not a scheme.
std::string SchemeOf(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (IsAlpha(text[i]) || (i > 0 && ((text[i] >= '0' && text[i] <= '9') ||
                                                               text[i] == '+' || text[i] == '-' ||
                                                               text[i] == '.'))))
        ++i;
    if (i < 2 || i >= text.size() || text[i] != ':') return std::string();
    return AsciiLower(text.substr(0, i));
}

Location Local(const std::string& utf8, Report& report) {
    Location l;
    l.kind = LocationKind::Local;
    l.text = ToLibrary(utf8, report);
    return l;
}

Location Bad() { return Location(); }

// A file URI's path in the library's form.
Location FromFileUri(const std::string& uri, Report& report) {
    std::string rest = uri.substr(uri.find(':') + 1);
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.resize(cut);
    std::string host;
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    std::string path;
    if (!PercentDecode(rest, path) || path.empty()) return Bad();
    if (AsciiLower(host) == "localhost") host.clear();
    if (!host.empty()) {
        std::string decodedHost;
        if (!PercentDecode(host, decodedHost)) return Bad();
        return Local(Normalize("\\\\" + decodedHost + path), report);
    }
    // "/C:/Music/a.mp3" (and the old "/C|/Music/a.mp3") is a Windows path.
    if (path.size() >= 4 && path[0] == '/' && IsAlpha(path[1]) && (path[2] == ':' || path[2] == '|') &&
        path[3] == '/') {
        std::string drive = path.substr(1);
        drive[1] = ':';
        return Local(Normalize(drive), report);
    }
    if (path[0] != '/') return Bad();
    return Local(Normalize(path), report);
}

struct UriParts {
    std::string scheme, authority, path;
    bool hasAuthority = false;
};

UriParts Split(const std::string& uri) {
    UriParts u;
    u.scheme = SchemeOf(uri);
    std::string rest = u.scheme.empty() ? uri : uri.substr(u.scheme.size() + 1);
    if (rest.compare(0, 2, "//") == 0) {
        u.hasAuthority = true;
        const size_t slash = rest.find('/', 2);
        u.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    u.path = rest;
    return u;
}

// RFC 3986's removal of dot segments, on a path that starts with "/".
std::string RemoveDots(const std::string& path) {
    std::string suffix;
    std::string body = path;
    const size_t q = body.find_first_of("?#");
    if (q != std::string::npos) {
        suffix = body.substr(q);
        body.resize(q);
    }
    const bool trailing = !body.empty() && (body.back() == '/' || body == "." || body == ".." ||
                                            (body.size() >= 2 && body.compare(body.size() - 2, 2, "/.") == 0) ||
                                            (body.size() >= 3 && body.compare(body.size() - 3, 3, "/..") == 0));
    std::string out;
    for (const std::string& p : Parts(body, false)) out += "/" + p;
    if (out.empty() || trailing) out += "/";
    return out + suffix;
}

}  // namespace

bool HasUrlScheme(const std::string& text) {
    const std::string scheme = SchemeOf(text);
    return !scheme.empty() && text.compare(scheme.size(), 3, "://") == 0;
}

std::string AbsoluteFolderOf(const std::string& path) {
    Report ignored;
    std::string utf8 = FromLibrary(path, ignored);
    const size_t sep = utf8.find_last_of("/\\");
    std::string folder = sep == std::string::npos ? std::string() : utf8.substr(0, sep + 1);
    if (!(folder.size() && (folder[0] == '/' || IsWindowsPath(folder)))) {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        if (ec || cwd.empty()) cwd = "/";
        if (cwd.back() != '/') cwd += "/";
        folder = cwd + folder;
    }
    std::string out = Normalize(folder);
    const char sepChar = IsWindowsPath(out) ? '\\' : '/';
    if (out.back() != sepChar) out += sepChar;
    return out;
}

std::string FileUriOf(const std::string& utf8Path) {
    if (IsUncPath(utf8Path)) {
        std::string p = utf8Path.substr(2);
        for (char& c : p)
            if (c == '\\') c = '/';
        return "file://" + PercentEncode(p, false);
    }
    std::string p = utf8Path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (IsDrivePath(utf8Path)) return "file:///" + PercentEncode(p, true);
    return "file://" + PercentEncode(p, false);
}

Location ResolvePlain(const std::string& utf8, const std::string& folder, Report& report) {
    if (utf8.find('\0') != std::string::npos) return Bad();
    const std::string scheme = SchemeOf(utf8);
    if (scheme == "file") return FromFileUri(utf8, report);
    if (HasUrlScheme(utf8)) {
        Location l;
        l.kind = LocationKind::Url;
        l.text = ToLibrary(utf8, report);
        return l;
    }
    return Local(PlainPath(utf8, folder), report);
}

std::string PlainPath(const std::string& utf8, const std::string& folder) {
    if (IsWindowsPath(utf8) || utf8[0] == '/') return Normalize(utf8);
    // Relative: below the play list's own folder, in that folder's style.
    return Normalize(folder + utf8);
}

std::string ResolveReference(const std::string& ref, const std::string& base) {
    if (!SchemeOf(ref).empty()) return ref;
    const UriParts b = Split(base);
    if (b.scheme.empty()) return ref;
    const std::string head = b.scheme + ":" + (b.hasAuthority ? "//" + b.authority : std::string());
    if (ref.compare(0, 2, "//") == 0) return b.scheme + ":" + ref;
    if (ref.empty()) return base;
    if (ref[0] == '/') return head + RemoveDots(ref);
    if (ref[0] == '?' || ref[0] == '#') {
        const size_t q = b.path.find_first_of(ref[0] == '?' ? "?#" : "#");
        return head + b.path.substr(0, q) + ref;
    }
    std::string basePath = b.path;
    const size_t q = basePath.find_first_of("?#");
    if (q != std::string::npos) basePath.resize(q);
    const size_t slash = basePath.rfind('/');
    const std::string merged =
        slash == std::string::npos ? "/" + ref : basePath.substr(0, slash + 1) + ref;
    return head + RemoveDots(merged);
}

Location ResolveUri(const std::string& utf8, const std::string& baseUri, Report& report) {
    const std::string text = Trim(utf8);
    if (text.empty() || text.find('\0') != std::string::npos) return Bad();
    // Writers that put a plain Windows path where a URI belongs.
    if (IsWindowsPath(text)) return Local(Normalize(text), report);
    const std::string uri = ResolveReference(text, baseUri);
    const std::string scheme = SchemeOf(uri);
    if (scheme == "file") return FromFileUri(uri, report);
    if (HasUrlScheme(uri)) {
        Location l;
        l.kind = LocationKind::Url;
        l.text = ToLibrary(uri, report);
        return l;
    }
    return Bad();
}

std::string PathForExport(const std::string& path, const std::string& outFolder, bool relative) {
    if (!relative) return path;
    const bool windows = IsWindowsPath(path);
    if (windows != IsWindowsPath(outFolder) || (!windows && (path.empty() || path[0] != '/')) ||
        outFolder.empty())
        return path;
    // Windows: the same drive (or server and share), letter case ignored.
    auto same = [&](const std::string& a, const std::string& b) {
        return windows ? AsciiLower(a) == AsciiLower(b) : a == b;
    };
    std::string rootA, rootB;
    if (IsDrivePath(path)) {
        if (!IsDrivePath(outFolder) || !same(path.substr(0, 2), outFolder.substr(0, 2))) return path;
    } else if (windows && !IsDrivePath(outFolder)) {
        // UNC paths: the server and share must agree.
        const std::vector<std::string> a = Parts(path.substr(2), true), b = Parts(outFolder.substr(2), true);
        if (a.size() < 2 || b.size() < 2 || !same(a[0], b[0]) || !same(a[1], b[1])) return path;
    } else if (windows) {
        return path;
    }
    const std::vector<std::string> a = Parts(IsDrivePath(path) ? path.substr(2) : path, windows);
    const std::vector<std::string> b = Parts(IsDrivePath(outFolder) ? outFolder.substr(2) : outFolder, windows);
    if (a.empty()) return path;
    size_t k = 0;
    while (k < a.size() - 1 && k < b.size() && same(a[k], b[k])) ++k;
    // Nothing in common but the root: the absolute path says more.
    if (k == 0) return path;
    const std::string sep = windows ? "\\" : "/";
    std::string out;
    for (size_t i = k; i < b.size(); ++i) out += ".." + sep;
    for (size_t i = k; i < a.size(); ++i) out += a[i] + (i + 1 < a.size() ? sep : "");
    return out;
}

std::string UriForExport(const std::string& utf8Path, bool isRelative) {
    if (!isRelative) return FileUriOf(utf8Path);
    std::string p = utf8Path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return PercentEncode(p, false);
}

}  // namespace detail
}  // namespace QzInterchange
