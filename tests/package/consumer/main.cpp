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
    std::printf("consumer: QzDataDef %s\n", v);
    return 0;
}
