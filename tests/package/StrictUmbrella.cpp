// A host's translation unit that includes the umbrella header under the
// strictest common warning set; compiled by strict_headers.cmake with every
// compiler at hand, any warning an error.
#include <datadef/QzDataDef.h>

int main() { return QzDataDefVersion()[0] == '\0'; }
