#pragma once

// Only what carries QZDATADEF_API is visible outside the shared library; the
// library itself is built with hidden visibility.
#define QZDATADEF_API __attribute__((visibility("default")))
