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

// QZDATADEF_PRINTF(f, a) lets the compiler check a printf-style call: `f` is
// the position of the format, `a` of the first value. mingw-w64 formats with
// its own standard printf, hence gnu_printf there; other compilers check
// nothing.
#if defined(__MINGW32__)
#define QZDATADEF_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define QZDATADEF_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define QZDATADEF_PRINTF(f, a)
#endif
