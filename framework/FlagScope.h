// TFlagScope: sets a flag for a scope and puts its old value back on every
// path out, exceptions included (nested scopes restore in turn).
#pragma once

namespace fw {

class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag(flag), saved(flag) { flag = true; }
    ~TFlagScope() { flag = saved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag;
    bool saved;
};

} // namespace fw
