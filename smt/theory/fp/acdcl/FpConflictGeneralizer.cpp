// The conflict generaliser: widening of learnt-clause explanations, and
// removal and relaxation of the bounds that explain a theory literal's
// deduction.
#include "smt/theory/fp/acdcl/FpConflictGeneralizer.h"

#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"

#include <algorithm>
#include <ctime>

namespace qsol::fp {

// Explains why a reason constraint implied a bound, or a conflict when the implied element is the
// false sentinel, with bounds as weak as it can find. The entry point copies the relevant
// intervals into domains_, and run then replaces them by widening against a learnt disjunction or
// by relaxing along the bound histories for a theory literal. What is left in domains_ is emitted
// as new bound elements. Relaxation tests each candidate by asserting bounds in a scratch interval
// map, asking the deducer for a conflict and undoing the bounds through undo_terms_.
FpConflictGeneralizer::FpConflictGeneralizer(LogStream *logger, BoundElementManager *manager, bool generalize_on,
                                             bool generalize_flagged, bool cheap, int single_limit, bool unfair)
    : logger_(logger), manager_(manager), terms_(manager->term_manager()), generalize_on_(generalize_on),
      generalize_flagged_(generalize_flagged), cheap_(cheap), single_limit_(single_limit == 0 ? -1 : single_limit),
      unfair_(unfair), deducer_(logger, manager, false, true)
{
}

// For a learnt disjunction the result is a shared scratch set that the next such call overwrites.
// For a theory literal the leaves below its atom are computed once and cached by atom, so both
// polarities share one entry.
const std::unordered_set<Term *> &FpConflictGeneralizer::relevant_terms(const FpConstraint *c)
{
    if (const FpBoundsConstraint *bc = as_bounds(c)) {
        scratch_terms_.clear();
        for (const FpBoundElement &e : *bc) {
            scratch_terms_.insert(e.term());
        }
        return scratch_terms_;
    }
    Term *atom = theory_lit_atom(static_cast<const FpTLitConstraint *>(c)->literal);
    auto it = cone_cache_.find(atom);
    if (it != cone_cache_.end()) {
        return it->second;
    }
    std::unordered_set<Term *> &set = cone_cache_[atom];
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // Terms share subterms, so without this check a shared part would be walked once for every
        // path that leads to it.
        if (!seen.insert(t).second) {
            continue;
        }
        if (is_fp_leaf(*terms_, t, false)) {
            set.insert(t);
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    return set;
}

void FpConflictGeneralizer::apply_bound(FpIntervalMap &map, const FpBoundElement &e)
{
    Term *t = e.term();
    FpVarInterval &iv = map[t];
    if (!iv.initialized()) {
        unsigned ew, sw;
        fp_term_format(*terms_, t, ew, sw);
        iv.initialize_full(ew, sw);
    }
    if (e.is_lower()) {
        // Only a strictly tighter value is pushed. A bound that changes nothing leaves no undo
        // entry, so take_back pops exactly as often as a value was pushed here.
        if (!fp_total_less(iv.lo(), e.value)) {
            return;
        }
        iv.push(true, e.value);
    } else {
        if (!fp_total_less(e.value, iv.hi())) {
            return;
        }
        iv.push(false, e.value);
    }
    undo_terms_.push_back(t);
}

// Undoes the bounds down to the latest null marker and removes the marker too. A trial must push
// its marker before its first bound; bounds beneath it stay in force.
void FpConflictGeneralizer::take_back(FpIntervalMap &map)
{
    while (!undo_terms_.empty()) {
        Term *t = undo_terms_.back();
        undo_terms_.pop_back();
        if (!t) {
            return;
        }
        map[t].pop();
    }
}

// Appends newly made elements to out without clearing it; they come from the manager's pool and
// have to be released there. The two switches matter only for learnt disjunctions: a theory
// literal goes through relaxation whether or not its switch is on.
void FpConflictGeneralizer::generalize(FpBoundHistoryTable &histories, FpValueDomain &domain, FpBoundElement *implied,
                                       const FpConstraint *reason, bool flag, std::vector<FpBoundElement *> &out)
{
    ++stats_->calls;
    const std::unordered_set<Term *> &relevant = relevant_terms(reason);
    Term *implied_term = implied == &manager_->false_bound ? nullptr : implied->term();
    bool active = flag ? generalize_flagged_ : generalize_on_;
    const FpBoundsConstraint *bc = as_bounds(reason);
    if (!active && bc) {
        for (const FpBoundElement &e : *bc) {
            // The disjunct that yields the implied bound is no part of the explanation; the others
            // must all be false, so their negations are the explanation. For a conflict no
            // disjunct entails the false sentinel, and all are negated.
            if (manager_->entails(&e, implied)) {
                continue;
            }
            FpBoundElement *n = manager_->make_bound(e.side(), e.term(), e.value);
            negate_bound(*n);
            out.push_back(n);
        }
        return;
    }
    domains_.clear();
    for (auto &[t, iv] : domain.intervals) {
        // The implied term is kept even when the reason does not mention it. These are copies, so
        // the later steps leave the value domain's own intervals unchanged.
        if (iv.initialized() && is_fp_leaf(*terms_, t, true) && terms_->is_fp_type(t->get_type()) &&
            (relevant.count(t) || t == implied_term)) {
            domains_[t] = iv;
        }
    }
    reason_ = reason;
    implied_ = implied;
    run(histories, flag);
    for (auto &[t, iv] : domains_) {
        // A lower bound of NaN and an upper bound of +inf hold for every value, so they add
        // nothing to the explanation.
        if (!iv.lo().is_nan()) {
            out.push_back(manager_->make_bound(FpBoundElement::LOWER, t, iv.lo()));
        }
        if (!(iv.hi().is_inf() && !iv.hi().is_negative())) {
            out.push_back(manager_->make_bound(FpBoundElement::UPPER, t, iv.hi()));
        }
    }
}

void FpConflictGeneralizer::run(FpBoundHistoryTable &histories, bool flag)
{
    std::clock_t start = std::clock();
    if (as_bounds(reason_)) {
        widen();
    } else {
        relax(histories, flag);
    }
    stats_->seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// A disjunct is false as long as its term stays on the other side of its value, so each interval
// can grow right up to that value. For x >= 10 with x now in [2, 5], the upper bound moves from 5
// to the value just below 10 and the lower bound is dropped.
void FpConflictGeneralizer::widen()
{
    const FpBoundsConstraint &k = *as_bounds(reason_);
    // An index past the end means that no disjunct is left out, which is the case for a conflict.
    std::size_t skip = k.size();
    if (implied_ != &manager_->false_bound) {
        FpBoundElement n = *implied_;
        negate_bound(n);
        FpVarInterval s;
        s.initialize_full(n.value.exp_width(), n.value.sig_width());
        (n.is_lower() ? s.lo() : s.hi()) = n.value;
        for (std::size_t i = 0; i < k.size(); ++i) {
            const FpBoundElement &e = k[i];
            if (e.term() != implied_->term()) {
                continue;
            }
            // Under the negation of the implied bound, the disjunct that supports it is false. If
            // y >= 4 is implied, y is assumed below 4, which rules out y >= 5, so that disjunct is
            // the one to skip.
            bool is_false = e.is_lower() ? fp_total_less(s.hi(), e.value) : fp_total_less(e.value, s.lo());
            if (is_false) {
                skip = i;
                break;
            }
        }
    }
    FpIntervalMap w;
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (i == skip) {
            continue;
        }
        const FpBoundElement &e = k[i];
        Term *t = e.term();
        auto g = domains_.find(t);
        if (g == domains_.end()) {
            continue;
        }
        const FpVarInterval &G = g->second;
        FpVarInterval &d = w[t];
        if (!d.initialized()) {
            d.initialize_full(G.lo().exp_width(), G.lo().sig_width());
        }
        IEEEFloat wv = e.value;
        if (e.is_lower()) {
            if (fp_total_less(G.hi(), d.hi())) {
                d.hi() = G.hi();
            }
            // Nothing lies below NaN, so there is no neighbouring value to widen to and the
            // current bound stays.
            if (!wv.is_nan()) {
                wv.adjacent_value(false);
                if (fp_total_less(G.hi(), wv)) {
                    d.hi() = wv;
                    ++stats_->widened;
                }
            }
        } else {
            if (fp_total_less(d.lo(), G.lo())) {
                d.lo() = G.lo();
            }
            if (!(wv.is_inf() && !wv.is_negative())) {
                wv.adjacent_value(true);
                if (fp_total_less(wv, G.lo())) {
                    d.lo() = wv;
                    ++stats_->widened;
                }
            }
        }
    }
    // Terms without a processed disjunct vanish here, and sides that were not set stay full, so
    // neither is emitted.
    domains_.clear();
    for (auto &[t, iv] : w) {
        domains_[t] = iv;
    }
}

// Tells whether the reason still fails with all live bounds except the one at position skip.
// Passing live_.size() leaves none out. The map is as before on return, so trials can follow each
// other.
bool FpConflictGeneralizer::check_conflict(const std::vector<FpBoundHistory> &records, FpIntervalMap &w,
                                           std::size_t skip)
{
    undo_terms_.push_back(nullptr);
    for (std::size_t i = 0; i < live_.size(); ++i) {
        if (i != skip) {
            apply_bound(w, records[live_[i]].bound);
        }
    }
    bool conflict = !deducer_.deduce(w, reason_, 1, false);
    take_back(w);
    return conflict;
}

void FpConflictGeneralizer::rebuild_heap(const std::vector<FpBoundHistory> &records, std::size_t count)
{
    if (unfair_) {
        return;
    }
    // Puts the record whose remaining history ends latest at live_[0], so the most recent
    // tightenings are relaxed first. In unfair mode the order is left alone, and the front record
    // is worked on until it is finished.
    std::make_heap(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(count),
                   [&records](std::size_t a, std::size_t b) {
                       return records[a].history.back().position < records[b].history.back().position;
                   });
}

// First drops whole bounds, then weakens the rest one step at a time, and keeps a change only if
// the conflict survives it. Every test uses the bounds as changed so far, so the order of the
// attempts affects the result.
void FpConflictGeneralizer::relax(FpBoundHistoryTable &histories, bool flag)
{
    FpIntervalMap w;
    undo_terms_.clear();
    Term *skip_term = nullptr;
    if (implied_ != &manager_->false_bound) {
        FpBoundElement n = *implied_;
        negate_bound(n);
        // The negated implied bound turns the deduction into a conflict test. It is applied before
        // any marker is pushed, so take_back never removes it.
        apply_bound(w, n);
        if (n.is_lower() && theory_lit_negated(static_cast<const FpTLitConstraint *>(reason_)->literal)) {
            skip_term = n.term();
        }
    }
    std::vector<FpBoundHistory> &records = histories.build(domains_);
    live_.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        FpBoundHistory &r = records[i];
        // The limit grows with the length of the history: a limit of 2 and 3 entries allow 6 split
        // attempts. The value -1 never counts down to 0, so it stands for no limit.
        r.weight = single_limit_ > 0 ? single_limit_ * static_cast<int>(r.history.size()) : -1;
        live_.push_back(i);
    }
    rebuild_heap(records, live_.size());
    if (live_.empty()) {
        return;
    }
    // If the full set gives no conflict, there is nothing to test relaxations against, and
    // domains_ stays as it was. With flag set this check is left out.
    if (!flag && !check_conflict(records, w, live_.size())) {
        return;
    }
    bool log = logger_ && logger_->verbosity >= 3 && logger_->set_section("FPACDCL").set_level(3).admitted();
    for (std::size_t i = 0; i < live_.size();) {
        FpBoundHistory &r = records[live_[i]];
        // Only a bound whose history goes back to the weakest value may vanish; one with a tighter
        // top-level value can at best return to that.
        if (!r.is_unbounded() || (skip_term && r.bound.is_lower() && r.bound.term() == skip_term)) {
            ++i;
            continue;
        }
        ++stats_->attempts;
        if (!check_conflict(records, w, i)) {
            ++i;
            continue;
        }
        ++stats_->successes;
        if (log) {
            *logger_ << "FPABD - REMOVED: " << i << ", " << r.bound.to_string();
            logger_->endl();
        }
        // The last record takes the freed place and i stays put, so that record is tested next.
        live_[i] = live_.back();
        live_.pop_back();
    }
    // Records at positions below count are still being relaxed. Finished ones move behind it but
    // stay in live_, since every later trial must still assert their bounds.
    std::size_t count = live_.size();
    rebuild_heap(records, count);
    while (count > 0) {
        FpBoundHistory &r = records[live_[0]];
        const IEEEFloat &c = r.history.back().value;
        const IEEEFloat &v = r.bound.value;
        // A step that is not cheap aims at the oldest value and can jump past this entry's value,
        // so the entry is also used up when the bound is already weaker than it.
        bool exhausted = fp_total_equal(c, v) || (r.bound.is_lower() ? fp_total_less(v, c) : fp_total_less(c, v));
        if (!exhausted) {
            try_relax(w, records, 0);
        } else if (r.history.size() >= 2) {
            // The next older entry becomes the target, with an earlier position, so the heap has
            // to be rebuilt.
            r.history.pop_back();
            rebuild_heap(records, count);
        } else {
            std::swap(live_[0], live_[count - 1]);
            --count;
            rebuild_heap(records, count);
        }
    }
    domains_.clear();
    for (std::size_t i : live_) {
        const FpBoundHistory &r = records[i];
        FpVarInterval &d = domains_[r.bound.term()];
        if (!d.initialized()) {
            d.initialize_full(r.bound.value.exp_width(), r.bound.value.sig_width());
        }
        (r.bound.is_lower() ? d.lo() : d.hi()) = r.bound.value;
    }
}

// One attempt on the record at position `index` of `live_`.
void FpConflictGeneralizer::try_relax(FpIntervalMap &w, std::vector<FpBoundHistory> &records, std::size_t index)
{
    FpBoundHistory &r = records[live_[index]];
    ++stats_->attempts;
    undo_terms_.push_back(nullptr);
    for (std::size_t i = 0; i < live_.size(); ++i) {
        if (i != index) {
            apply_bound(w, records[live_[i]].bound);
        }
    }
    IEEEFloat v = r.bound.value;
    // The cheap mode goes back one history entry at a time; the other mode looks at once towards
    // the oldest value.
    const IEEEFloat &candidate = cheap_ ? r.history.back().value : r.history.front().value;
    IEEEFloat x = candidate;
    // Once the weight has run down to 0, the candidate itself is tried instead of a point on the
    // way to it.
    if (!cheap_ && r.weight != 0) {
        x = split_point(v, candidate);
        // A split point equal to v would test the unchanged bound and make no progress.
        if (fp_total_equal(x, v)) {
            x = ordinal_midpoint(v, candidate);
        }
    }
    bool log = logger_ && logger_->verbosity >= 3 && logger_->set_section("FPACDCL").set_level(3).admitted();
    if (log) {
        *logger_ << "FPABD - Try relaxing from: " << r.bound.to_string() << " to: " << x.to_string()
                 << ", constr: " << static_cast<const void *>(reason_);
        logger_->endl();
    }
    // Holds the old value during the trial, so that a failure can restore it.
    r.base = v;
    r.bound.value = x;
    if (r.weight > 0) {
        --r.weight;
    }
    apply_bound(w, r.bound);
    bool conflict = !deducer_.deduce(w, reason_, 1, false);
    take_back(w);
    if (log) {
        *logger_ << "FPABD -    " << (conflict ? "OK" : "FAIL");
        logger_->endl();
    }
    if (!conflict) {
        // After a failure the target moves closer to the bound: to the failed point, or to the
        // bound's own value if the target itself failed. The second case marks the entry as used
        // up, so the loop in relax comes to an end.
        if (fp_total_equal(x, r.history.back().value)) {
            x = r.base;
        }
        r.history.back().value = x;
        r.bound.value = r.base;
        return;
    }
    ++stats_->successes;
    r.base = x;
}

} // namespace qsol::fp
