#pragma once
// An environment put in place for a scope, taken away however the scope ends
// (a failed assertion too), so that no later test runs on a destroyed one.

#include "datadef/host/platform/Platform.h"

namespace qztest {

class ScopedEnv {
public:
    explicit ScopedEnv(QzPlatform::Env* env) { QzPlatform::SetEnv(env); }
    ~ScopedEnv() { QzPlatform::SetEnv(nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

}  // namespace qztest
