// A host that knows only the installed package.
#include <datadef/QzDataDef.h>

#include <cstdio>
#include <cstring>

int main() {
    const char* v = QzDataDefVersion();
    if (!v || std::strlen(v) == 0) {
        std::fprintf(stderr, "no version\n");
        return 1;
    }
    if (String2MediaCode("MP3192") != MC_MP3192 || MediaCode2String(MC_MP4HV) != "MP4HV" ||
        MediaCode2Format(MC_AAC48) != NSF_M4A || MusicFormat("flac", 0) != NSF_FLAC ||
        SongFileExtense().size() != 12) {
        std::fprintf(stderr, "media-code vocabulary wrong\n");
        return 1;
    }
    Sign sign("123,456");
    if (!(sign == Sign(123, 456))) {
        std::fprintf(stderr, "Sign text wrong\n");
        return 1;
    }
    std::printf("consumer: QzDataDef %s, %s\n", v, Format2String(NSF_WAVPACK).c_str());
    return 0;
}
