#include "datadef/host/qzlib/XmlFlatImpl.h"

#include <cassert>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace QzLib {
namespace Xml {

namespace {

// Byte classes. Names are taken in ASCII only: a name with other bytes is
// left to the parser, as is any byte the parser treats specially in a value.
enum : uint8_t { kSpace = 1, kStart = 2, kName = 4, kHigh = 8 };

struct Classes {
    uint8_t of[256] = {};
    // Per quote: the bytes that end the plain run of a value.
    uint8_t stopDouble[256] = {};
    uint8_t stopSingle[256] = {};
    Classes() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') k |= kSpace;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':')
                k |= kStart | kName;
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') k |= kName;
            if (c >= 0x80) k |= kHigh;
            of[c] = k;
        }
        for (const unsigned char c : {'\0', '&', '<', '\t', '\r', '\n'}) stopDouble[c] = stopSingle[c] = 1;
        stopDouble[static_cast<unsigned char>('"')] = 1;
        stopSingle[static_cast<unsigned char>('\'')] = 1;
    }
};

const Classes& Cls() {
    static const Classes classes;
    return classes;
}

inline uint8_t Of(const Classes& k, char c) { return k.of[static_cast<unsigned char>(c)]; }

constexpr size_t kMaxDepth = 32;

// The end of the run of bytes from `p` that a value takes as they are: the
// first byte in `stop` (the quote, '&', '<', a blank the parser changes, a
// zero), or `end`.
inline char* PlainRun(char* p, char* end, char quote, const uint8_t* stop) {
#ifdef __SSE2__
    // 16 bytes at a time: the quote, '&' and the control bytes are candidates.
    const __m128i q = _mm_set1_epi8(quote), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                  ctl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, amp)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(_mm_max_epu8(v, ctl), ctl)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask) {
            char* c = p + QzLib::LowestBit(mask);
            if (stop[static_cast<unsigned char>(*c)]) return c;
            mask &= mask - 1;  // another control byte: part of the value
        }
        p += 16;
    }
#endif
    while (p < end && !stop[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// The five named entities, replaced in place; any other '&' stays as it is.
size_t DecodeEntities(char* v, size_t len) {
    struct Entity {
        const char* text;
        size_t len;
        char c;
    };
    static const Entity kEntities[] = {
        {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
    };
    char* w = v;
    const char* r = v;
    const char* const end = v + len;
    while (r < end) {
        if (*r == '&') {
            const Entity* hit = nullptr;
            for (const Entity& e : kEntities)
                if (static_cast<size_t>(end - r) >= e.len && std::memcmp(r, e.text, e.len) == 0) {
                    hit = &e;
                    break;
                }
            if (hit) {
                *w++ = hit->c;
                r += hit->len;
                continue;
            }
        }
        *w++ = *r++;
    }
    return static_cast<size_t>(w - v);
}

}  // namespace

const char* FlatElement::FindAttr(const char* name) const {
    const size_t n = AttrCount();
    const FlatAttr* a = Attrs();
    // A reader asks for a few dozen names in elements of a few dozen
    // attributes: the first byte settles most comparisons without a call.
    for (size_t i = 0; i < n; ++i)
        if (a[i].name[0] == name[0] && std::strcmp(a[i].name, name) == 0) return a[i].value;
    return nullptr;
}

FlatNameSet::FlatNameSet(const char* const* names, size_t count)
    : names_(names), count_(static_cast<uint32_t>(count)) {
    assert(count <= 32);
    for (size_t k = 0; k < count; ++k) {
        const size_t len = std::strlen(names[k]);
        assert(len < 64);
        len_[k] = static_cast<uint8_t>(len);
        lengths_ |= uint64_t(1) << len;
    }
}

void FlatElement::FindAttrs(const FlatNameSet& set, const char** values, uint64_t among) const {
    const uint32_t count = set.count_;
    for (uint32_t k = 0; k < count; ++k) values[k] = nullptr;
    const uint32_t all = count == 32 ? UINT32_MAX : (uint32_t(1) << count) - 1;
    uint32_t found = 0;
    uint32_t next = 0;
    const size_t n = AttrCount();
    const FlatAttr* a = Attrs();
    auto tryAttr = [&](size_t i) {
        const uint32_t len = a[i].nameLen;
        if (len >= 64 || !((set.lengths_ >> len) & 1u)) return;
        uint32_t k = next;
        uint32_t tried = 0;
        for (; tried < count; ++tried, k = k + 1 == count ? 0 : k + 1)
            if (set.len_[k] == len && SameBytes(set.names_[k], a[i].name, len)) break;
        if (tried == count) return;
        next = k + 1 == count ? 0 : k + 1;
        // A repeated name keeps its first value, as FindAttr finds it.
        if (!((found >> k) & 1u)) {
            found |= uint32_t(1) << k;
            values[k] = a[i].value;
        }
    };
    // Positions in ascending order, so the first of a repeated name is met first.
    uint64_t left = n >= 64 ? among : among & ((uint64_t(1) << n) - 1);
    while (left && found != all) {
        tryAttr(static_cast<size_t>(QzLib::LowestBit64(left)));
        left &= left - 1;
    }
    for (size_t i = 64; i < n && found != all; ++i) tryAttr(i);
}

bool FlatScanner::Scan(char* text, size_t size) {
    size_t used = 0;
    if (!Read(text, size, false, used)) {
        top_ = kNone;  // nothing of a declined piece is handed out
        return false;
    }
    Commit();
    return true;
}

bool FlatScanner::ScanFirst(char* text, size_t size, size_t& used) {
    used = 0;
    if (!Read(text, size, true, used) || top_ == kNone) {
        top_ = kNone;
        return false;
    }
    Commit();
    return true;
}

bool FlatScanner::Read(char* text, size_t size, bool firstOnly, size_t& used) {
    // A piece of 2 GiB or more is left to the parser: while a piece is read,
    // the top bit of a value's length marks an entity in it.
    if (size >= kEntityBit) return false;
    const Classes& k = Cls();
    elements_.clear();
    attrs_.clear();
    open_.clear();
    top_ = topLast_ = kNone;
    char* p = text;
    char* const end = text + size;
    for (;;) {
        // Text between elements is skipped: the parser drops it or keeps it
        // apart from the elements, which are all that is read. A zero byte
        // would end the text for the parser: left to it.
        while (p < end && *p != '<') {
            if (*p == '\0') return false;
            ++p;
        }
        if (p == end) break;
        if (++p == end) return false;
        if (*p == '/') {
            // An end tag: the open element's name, blanks, '>'.
            if (open_.empty()) return false;
            const Element& e = elements_[open_.back()];
            ++p;
            if (static_cast<size_t>(end - p) < e.tagLen || !SameBytes(p, e.tag, e.tagLen))
                return false;
            p += e.tagLen;
            while (p < end && (Of(k, *p) & kSpace)) ++p;
            if (p == end || *p != '>') return false;
            ++p;
            open_.pop_back();
            if (firstOnly && open_.empty()) break;
            continue;
        }
        if (!(Of(k, *p) & kStart)) return false;  // "<!", "<?" and anything unusual

        const uint32_t index = static_cast<uint32_t>(elements_.size());
        Element e;
        e.tag = p;
        while (p < end && (Of(k, *p) & kName)) ++p;
        if (p == end || (Of(k, *p) & kHigh)) return false;
        e.tagLen = static_cast<uint32_t>(p - e.tag);
        e.attrBegin = static_cast<uint32_t>(attrs_.size());
        bool empty = false;
        if (*p == '>') {
            ++p;
        } else if (*p == '/') {
            if (++p == end || *p != '>') return false;
            ++p;
            empty = true;
        } else if (Of(k, *p) & kSpace) {
            for (;;) {
                while (p < end && (Of(k, *p) & kSpace)) ++p;
                if (p == end) return false;
                if (Of(k, *p) & kStart) {
                    // Filled in place: a record built aside and copied in
                    // whole makes the copy wait on its last field's store.
                    FlatAttr& a = attrs_.emplace_back();
                    a.name = p;
                    while (p < end && (Of(k, *p) & kName)) ++p;
                    if (p == end || (Of(k, *p) & kHigh)) return false;
                    a.nameLen = static_cast<uint32_t>(p - a.name);
                    while (p < end && (Of(k, *p) & kSpace)) ++p;
                    if (p == end || *p != '=') return false;
                    ++p;
                    while (p < end && (Of(k, *p) & kSpace)) ++p;
                    if (p == end || (*p != '"' && *p != '\'')) return false;
                    const char quote = *p++;
                    const uint8_t* stop = quote == '"' ? k.stopDouble : k.stopSingle;
                    a.value = p;
                    bool entity = false;
                    for (;;) {
                        p = PlainRun(p, end, quote, stop);
                        if (p == end) return false;
                        if (*p == quote) break;
                        // A character reference, '<', a blank the parser
                        // would change, a zero: left to the parser.
                        if (*p != '&' || (p + 1 < end && p[1] == '#')) return false;
                        entity = true;
                        ++p;
                    }
                    a.valueLen = static_cast<uint32_t>(p - a.value);
                    ++p;
                    // The parser refuses a name straight after a value.
                    if (p < end && (Of(k, *p) & (kStart | kHigh))) return false;
                    if (entity) a.valueLen |= kEntityBit;
                } else if (*p == '/') {
                    if (++p == end || *p != '>') return false;
                    ++p;
                    empty = true;
                    break;
                } else if (*p == '>') {
                    ++p;
                    break;
                } else {
                    return false;
                }
            }
        } else {
            return false;
        }
        e.attrEnd = static_cast<uint32_t>(attrs_.size());
        if (open_.empty()) {
            if (topLast_ == kNone)
                top_ = index;
            else
                elements_[topLast_].nextSibling = index;
            topLast_ = index;
        } else {
            Element& parent = elements_[open_.back()];
            if (parent.lastChild == kNone)
                parent.firstChild = index;
            else
                elements_[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        elements_.push_back(e);
        if (!empty) {
            if (open_.size() >= kMaxDepth) return false;
            open_.push_back(index);
        } else if (firstOnly && open_.empty()) {
            break;
        }
    }
    used = static_cast<size_t>(p - text);
    return open_.empty();
}

void FlatScanner::Commit() {
    // Every byte written over ends a name or a value: a blank, '=', a quote,
    // '>' or '/', none of which is read again.
    for (Element& e : elements_) e.tag[e.tagLen] = '\0';
    for (FlatAttr& a : attrs_) {
        const_cast<char*>(a.name)[a.nameLen] = '\0';
        char* v = const_cast<char*>(a.value);
        if (a.valueLen & kEntityBit)
            a.valueLen = static_cast<uint32_t>(DecodeEntities(v, a.valueLen & ~kEntityBit));
        v[a.valueLen] = '\0';
    }
}

}  // namespace Xml
}  // namespace QzLib
