#pragma once
// The conflict generaliser: explains one deduction of the interval search (a
// bound a constraint implied, or a conflict) by bound elements as weak as it
// can make them. A learnt clause is explained by the negations of its other
// elements, widened to the intervals the search holds; a theory literal by
// the bounds its terms hold, from which whole bounds are dropped and the
// others moved back towards their earlier values on the trail for as long as
// the literal, the weakened bounds and the negation of the implied bound
// still conflict under interval deduction.
#include "smt/theory/fp/acdcl/FpBoundHistory.h"
#include "smt/theory/fp/acdcl/FpDeducer.h"

#include <unordered_set>

namespace qsol::fp {

struct FpGeneralizerStats {
    unsigned long calls = 0;
    std::uint64_t attempts = 0;
    std::uint64_t successes = 0;
    std::uint64_t widened = 0;
    double seconds = 0;
};

class FpConflictGeneralizer {
public:
    FpConflictGeneralizer(LogStream *logger, BoundElementManager *manager, bool generalize_on,
                          bool generalize_flagged, bool cheap, int single_limit, bool unfair);
    void set_statistics(FpGeneralizerStats *stats) { stats_ = stats; }
    void add_rounding_mode(Term *t, int mode) { deducer_.set_rounding_mode(t, mode); }
    void set_relational(bool on) { deducer_.set_relational(on); }
    // The projections its own deductions have evaluated.
    std::uint64_t projection_attempts() const { return deducer_.statistics().attempts; }
    bool relational_used() const { return deducer_.relational_used(); }
    // Appends to out the explanation of implied (the manager's false_bound
    // for a conflict) by reason.
    void generalize(FpBoundHistoryTable &histories, FpValueDomain &domain, FpBoundElement *implied,
                    const FpConstraint *reason, bool flag, std::vector<FpBoundElement *> &out);

private:
    const std::unordered_set<Term *> &relevant_terms(const FpConstraint *c);
    void apply_bound(FpIntervalMap &map, const FpBoundElement &e);
    void take_back(FpIntervalMap &map);
    void run(FpBoundHistoryTable &histories, bool flag);
    void widen();
    void relax(FpBoundHistoryTable &histories, bool flag);
    // The records still in play are `live_`, positions into the history
    // table's records, in the order the passes keep (the fair heap is built
    // over the positions, so no record moves).
    bool check_conflict(const std::vector<FpBoundHistory> &records, FpIntervalMap &w, std::size_t skip);
    void try_relax(FpIntervalMap &w, std::vector<FpBoundHistory> &records, std::size_t index);
    void rebuild_heap(const std::vector<FpBoundHistory> &records, std::size_t count);

    LogStream *logger_;
    BoundElementManager *manager_;
    TermManager *terms_;
    bool generalize_on_, generalize_flagged_, cheap_;
    int single_limit_;
    bool unfair_;
    FpDeducer deducer_;
    std::unordered_map<Term *, std::unordered_set<Term *>, TermIdHash> cone_cache_;
    std::unordered_set<Term *> scratch_terms_;
    FpIntervalMap domains_;
    const FpConstraint *reason_ = nullptr;
    FpBoundElement *implied_ = nullptr;
    std::vector<Term *> undo_terms_;
    std::vector<std::size_t> live_;
    FpGeneralizerStats own_stats_;
    FpGeneralizerStats *stats_ = &own_stats_;
};

} // namespace qsol::fp
