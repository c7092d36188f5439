#pragma once
// Installs a simplifier as a term manager's enabled hook for one scope; the
// previous hook and its flag come back on every way out.
#include "smt/terms/TermManager.h"

namespace qsol {

class HookScope {
public:
    HookScope(TermManager &tm, TermSimplifier *s) : tm_(tm), hook_(tm.get_hook()), enabled_(tm.get_hook_enabled())
    {
        tm_.set_hook(s);
        tm_.set_hook_enabled(true);
    }
    ~HookScope()
    {
        tm_.set_hook_enabled(enabled_);
        tm_.set_hook(hook_);
    }
    HookScope(const HookScope &) = delete;
    HookScope &operator=(const HookScope &) = delete;

private:
    TermManager &tm_;
    TermSimplifier *hook_;
    bool enabled_;
};

} // namespace qsol
