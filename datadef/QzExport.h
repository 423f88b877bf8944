#pragma once

// QZDATADEF_API marks what the shared library exports; the library itself is
// built with hidden visibility, so nothing else is visible outside it.
//   - QZDATADEF_BUILDING: defined while the library itself is compiled.
//   - QZDATADEF_STATIC: defined by a build that links the library's objects
//     statically (the tests do); nothing is then exported or imported.
// A host linking the shared library defines neither.
#if defined(QZDATADEF_STATIC)
#define QZDATADEF_API
#elif defined(_WIN32)
#if defined(QZDATADEF_BUILDING)
#define QZDATADEF_API __declspec(dllexport)
#else
#define QZDATADEF_API __declspec(dllimport)
#endif
#else
#define QZDATADEF_API __attribute__((visibility("default")))
#endif
