#pragma once
// Bound histories: for each bound literal (term and side) of a conflict's
// terms, the value it had at the top level and the values it had just
// before each later tightening, read from the trail positions the value
// domain keeps for each literal (no walk over the whole trail), so that
// conflict generalisation can move a bound back towards its earlier values.
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <deque>

namespace qsol::fp {

struct FpBoundHistoryEntry {
    int position;
    IEEEFloat value;
};

struct FpBoundHistory {
    FpBoundHistory(int side, Term *t, const IEEEFloat &value);
    FpBoundElement bound;
    IEEEFloat base;
    std::deque<FpBoundHistoryEntry> history;
    int weight = 0;

    bool is_unbounded() const;
    std::string to_string() const;
};

// The weakest value of a side: NaN for lower bounds, +inf for upper ones.
IEEEFloat weakest_value(bool lower, const IEEEFloat &like);

class FpBoundHistoryTable {
public:
    FpBoundHistoryTable(BoundElementManager *manager, FpValueDomain *domain) : manager_(manager), domain_(domain) {}
    // The histories of the bound literals of the given terms.
    std::vector<FpBoundHistory> &build(const FpIntervalMap &terms);
    unsigned top_level_size = 0;

private:
    [[maybe_unused]] BoundElementManager *manager_;
    FpValueDomain *domain_;
    std::vector<FpBoundHistory> records_;
};

} // namespace qsol::fp
