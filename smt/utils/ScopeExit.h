#pragma once
// Runs a function when the scope ends, also when an exception unwinds
// through it: the one-off undo steps that have no owner type of their own
// (restoring a saved flag, popping a level, destroying a scanner). An error
// the step raises on the normal way out propagates as from the code it
// follows; one it raises while another error unwinds is dropped, so the
// first error goes on (and the program is not ended).
//
//     const unsigned level = graph.level();
//     ScopeExit undo([&] { graph.backtrack(level); });
#include <exception>
#include <utility>

namespace qsol {

template <class Fn> class ScopeExit {
public:
    explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;
    ~ScopeExit() noexcept(false)
    {
        if (!armed_) {
            return;
        }
        if (std::uncaught_exceptions() == unwinding_) {
            fn_();
            return;
        }
        try {
            fn_();
        } catch (...) {
        }
    }
    // The function will not run.
    void dismiss() { armed_ = false; }

private:
    Fn fn_;
    bool armed_ = true;
    int unwinding_ = std::uncaught_exceptions();
};

// Gives `slot` the value `value` until the scope ends, then the value it had.
//
//     auto quiet = assign_for_scope(verbose_, false);
template <class T, class U> [[nodiscard]] auto assign_for_scope(T &slot, U &&value)
{
    T saved = slot;
    slot = std::forward<U>(value);
    return ScopeExit([&slot, saved = std::move(saved)]() mutable { slot = std::move(saved); });
}

} // namespace qsol
