#pragma once

// JSON values and writers of the utility library: JsonCpp itself, whose
// interface (Value, ValueType, FastWriter) the library was written against.
//
// Mind that JsonCpp's writers take strings for UTF-8: FastWriter escapes the
// bytes of a GBK text as if they were UTF-8 (other characters come out). To
// write GBK bytes as they are, use a StreamWriterBuilder with "emitUTF8" set.

// Some JsonCpp releases mark the old writers deprecated; the compact
// FastWriter is the one the library's JSON texts are made with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>
#pragma GCC diagnostic pop

namespace QzLib {
namespace Json = ::Json;
}  // namespace QzLib
