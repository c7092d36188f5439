// Bound histories for conflict relaxation.
#include "smt/theory/fp/acdcl/FpBoundHistory.h"

#include <algorithm>
#include <cassert>

namespace qsol::fp {

// Turns the trail of tightened bounds into one record per bound literal, so that a conflict search
// can step a bound back to the weaker values it had earlier. The build method follows a literal's
// trail positions backwards, stops at the first top-level value it meets, and then shifts the
// values so that an entry holds what was known just before its tightening. The unbounded test
// reads the front entry, so it may be called only once build has filled the history.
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
    // The side goes into bit 0 of the address, so a term must lie at an even address for the two
    // to be separable again.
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

// The returned records may be changed in place by the caller; the next call clears them, so
// references must not be kept across calls.
std::vector<FpBoundHistory> &FpBoundHistoryTable::build(const FpIntervalMap &terms)
{
    // Each literal's trail positions come from the domain's index, latest
    // first; the records are ordered by their latest position, latest first,
    // as a backward walk over the whole trail would meet them.
    const std::vector<FpBoundElement *> &trail = domain_->trail;
    records_.clear();
    std::vector<std::pair<unsigned, std::size_t>> latest;
    for (const auto &[t, iv] : terms) {
        for (int side : {FpBoundElement::UPPER, FpBoundElement::LOWER}) {
            std::uintptr_t literal = reinterpret_cast<std::uintptr_t>(t) | static_cast<std::uintptr_t>(side);
            const std::vector<unsigned> *positions = domain_->positions_of(literal);
            if (!positions) {
                continue;
            }
            bool found = false, top_level = false;
            for (std::size_t k = positions->size(); k-- > 0;) {
                unsigned p = (*positions)[k];
                assert(p < trail.size());
                const FpBoundElement *e = trail[p];
                if (e->literal != literal) {
                    continue; // taken out of the trail in place
                }
                // The position is counted from 1, so n > top_level_size holds exactly for indexes
                // p >= top_level_size, those past the top-level part.
                std::size_t n = p + 1;
                if (!found) {
                    found = true;
                    latest.emplace_back(static_cast<unsigned>(n), records_.size());
                    records_.emplace_back(side, t, e->value);
                }
                FpBoundHistory &r = records_.back();
                if (n > top_level_size) {
                    r.history.push_front({static_cast<int>(n), e->value});
                    r.base = e->value;
                } else {
                    r.base = e->value;
                    top_level = true;
                    break; // earlier top-level values are weaker
                }
            }
            // Without a top-level value the literal started with no bound at all, so its history
            // must reach back to the weakest value.
            if (found && !top_level) {
                FpBoundHistory &r = records_.back();
                r.base = weakest_value(r.bound.is_lower(), r.bound.value);
            }
        }
    }
    std::sort(latest.begin(), latest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<FpBoundHistory> ordered;
    ordered.reserve(records_.size());
    for (const auto &[n, index] : latest) {
        ordered.push_back(std::move(records_[index]));
    }
    records_ = std::move(ordered);
    for (FpBoundHistory &r : records_) {
        // With top-level x >= 1, then 3 at position 8 and 5 at position 12, the entries {8, 3},
        // {12, 5} become {-1, 1}, {8, 1}, {12, 3}, while bound keeps the current 5.
        r.history.push_front({-1, r.base});
        // Going from back to front reads each neighbour before it is overwritten.
        for (std::size_t i = r.history.size() - 1; i >= 1; --i) {
            r.history[i].value = r.history[i - 1].value;
        }
    }
    return records_;
}

} // namespace qsol::fp
