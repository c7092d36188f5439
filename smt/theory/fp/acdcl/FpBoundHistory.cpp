// Bound histories for conflict relaxation.
#include "smt/theory/fp/acdcl/FpBoundHistory.h"

#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

IEEEFloat weakest_value(bool lower, const IEEEFloat &like)
{
    IEEEFloat v(like.exp_width(), like.sig_width());
    if (lower) {
        v.set_nan();
    } else {
        v.set_inf(false);
    }
    return v;
}

FpBoundHistory::FpBoundHistory(int side, Term *t, const IEEEFloat &value)
    : base(weakest_value(side == FpBoundElement::LOWER, value))
{
    bound.literal = reinterpret_cast<std::uintptr_t>(t) | static_cast<std::uintptr_t>(side);
    bound.value = value;
}

bool FpBoundHistory::is_unbounded() const
{
    const IEEEFloat &v = history.front().value;
    return bound.is_lower() ? v.is_nan() : (v.is_inf() && !v.is_negative());
}

std::string FpBoundHistory::to_string() const
{
    std::string s("S[");
    s.append(bound.to_string());
    if (!history.empty()) {
        s.append(", ").append(history.back().value.to_string()).append(", ");
        s.append(std::to_string(history.back().position));
    }
    s.append(", ").append(std::to_string(history.size())).append(", ").append(std::to_string(weight));
    return s.append("]");
}

std::vector<FpBoundHistory> &FpBoundHistoryTable::build(const FpIntervalMap &terms)
{
    std::vector<FpBoundHistory> found;
    std::unordered_map<std::uintptr_t, std::size_t> by_literal;
    std::unordered_set<std::uintptr_t> top_level;
    const std::vector<FpBoundElement *> &trail = domain_->trail;
    for (std::size_t n = trail.size(); n >= 1; --n) {
        const FpBoundElement *e = trail[n - 1];
        if (!e->term() || !terms.count(e->term())) {
            continue;
        }
        auto it = by_literal.find(e->literal);
        if (it == by_literal.end()) {
            it = by_literal.emplace(e->literal, found.size()).first;
            found.emplace_back(e->side(), e->term(), e->value);
        }
        FpBoundHistory &r = found[it->second];
        if (n > top_level_size) {
            r.history.push_front({static_cast<int>(n), e->value});
            r.base = e->value;
        } else if (top_level.insert(e->literal).second) {
            r.base = e->value;
        }
    }
    records_.clear();
    for (FpBoundHistory &r : found) {
        if (!top_level.count(r.bound.literal)) {
            r.base = weakest_value(r.bound.is_lower(), r.bound.value);
        }
        r.history.push_front({-1, r.base});
        for (std::size_t i = r.history.size() - 1; i >= 1; --i) {
            r.history[i].value = r.history[i - 1].value;
        }
        records_.push_back(std::move(r));
    }
    return records_;
}

} // namespace qsol::fp
