#include "datadef/song/TResInfo.h"

TResInfo::TResInfo()
    : tick(0), br(0), fileDuration(0), quality(0), p2pType(TP2PTaskTypeTag(0)), extra(0) {}

TResInfo::TResInfo(const std::string& url, const std::string& id, const std::string& fmt, int br,
                   int tick, int fileDuration, Sign sign, const std::string& sUrl, int quality,
                   int extra)
    : url(url),
      sUrl(sUrl),
      id(id),
      fmt(fmt),
      tick(static_cast<uint32_t>(tick)),
      br(br),
      fileDuration(fileDuration),
      sign(sign),
      quality(quality),
      p2pType(TP2PTaskTypeTag(0)),
      extra(extra) {}

TResInfo::TResInfo(const TResInfo& other)
    : url(other.url),
      sUrl(other.sUrl),
      id(other.id),
      fmt(other.fmt),
      tick(other.tick),
      br(other.br),
      fileDuration(other.fileDuration),
      sign(other.sign),
      quality(other.quality),
      p2pType(other.p2pType),
      extra(other.extra) {}

// `extra` is copied like every other field: a record that is assigned is the
// other record, and a token renewed through assignment must not keep a value
// that belonged to the record it replaced.
void TResInfo::operator=(const TResInfo& other) {
    if (this == &other) return;
    url = other.url;
    sUrl = other.sUrl;
    id = other.id;
    fmt = other.fmt;
    tick = other.tick;
    br = other.br;
    fileDuration = other.fileDuration;
    sign = other.sign;
    quality = other.quality;
    p2pType = other.p2pType;
    extra = other.extra;
}

void TResInfo::setP2PType(TP2PTaskTypeTag type) { p2pType = type; }
