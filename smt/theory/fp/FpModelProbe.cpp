/*
 * Looks for a model of a conjunction of floating-point literals by local search: it gives each
 * leaf a concrete value, counts the literals that come out false and moves one leaf at a time. The
 * constructor collects the leaves, the definitions and the values worth trying once; run and
 * run_drawn then start from a given or a drawn assignment. New leaf values go through set, which
 * keeps values_ and numerals_ in step and notes the leaf in changed_, so that false_count
 * evaluates only what the change touches. A false result means that no model was found, not that
 * there is none.
 */
#include "smt/theory/fp/FpModelProbe.h"

#include "smt/terms/HookScope.h"
#include "smt/terms/SymbolTag.h"
#include "smt/theory/fp/FpTermPredicates.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qsol::fp {

namespace {

// Packs both widths into one key, so s must stay below 65536: e = 8, s = 24 gives 524312, and the
// constructor gets them back as f >> 16 = 8 and f & 0xffff = 24.
std::uint32_t format_key(unsigned e, unsigned s) { return (e << 16) | s; }

// The values every format has: the zeros, ones, halves and twos of either
// sign, the smallest subnormal and normal magnitudes, the largest finite
// one, the infinities and NaN.
void add_format_values(std::vector<IEEEFloat> &out, unsigned e, unsigned s)
{
    // These are biased exponent fields, not exponents. With e = 5 the bias is 15, so field 15 with
    // a zero fraction is 1, field 14 is one half and field 16 is 2. Field 0 with fraction 1 below
    // is the smallest subnormal, field 1 with fraction 0 the smallest normal.
    const Number one_field = IEEEFloat::exponent_bias(e);
    Number half_field = one_field, two_field = one_field;
    half_field -= 1L;
    two_field += 1L;
    auto pattern = [&](const Number &exponent, const Number &fraction, bool negative) {
        Number bits;
        IEEEFloat::pack(e, s, negative, exponent, fraction, bits);
        return IEEEFloat::from_bits(bits, e, s);
    };
    for (bool negative : {false, true}) {
        IEEEFloat zero(e, s);
        zero.set_zero(negative);
        out.push_back(zero);
        out.push_back(pattern(one_field, Number(0L), negative));
        out.push_back(pattern(half_field, Number(0L), negative));
        out.push_back(pattern(two_field, Number(0L), negative));
        out.push_back(pattern(Number(0L), Number(1L), negative));
        out.push_back(pattern(Number(1L), Number(0L), negative));
        IEEEFloat inf(e, s);
        inf.set_inf(negative);
        out.push_back(inf);
        inf.next_value(negative); // the largest finite magnitude
        out.push_back(inf);
    }
    IEEEFloat nan(e, s);
    nan.set_nan();
    out.push_back(nan);
}

Term *mode_constant(TermManager &tm, int code)
{
    switch (code) {
    case IEEEFloat::RNE:
        return tm.make_round_nearest_even();
    case IEEEFloat::RTZ:
        return tm.make_round_toward_zero();
    case IEEEFloat::RTP:
        return tm.make_round_toward_positive();
    case IEEEFloat::RTN:
        return tm.make_round_toward_negative();
    default:
        return tm.make_round_nearest_away();
    }
}

// Compares bit patterns, not IEEE equality: +0 and -0 are different values here, which matters
// because a literal such as x = y tells them apart, and a NaN equals a NaN of the same bits.
bool same_value(const IEEEFloat &a, const IEEEFloat &b) { return a.get_bits() == b.get_bits(); }

} // namespace

FpModelProbe::FpModelProbe(TermManager &tm, const std::vector<TheoryLit> &literals,
                           std::unordered_map<Term *, int> modes, TerminationTest *termination)
    : tm_(tm), literals_(literals), modes_(std::move(modes)), termination_(termination)
{
    std::unordered_set<Term *> leaf_set;
    std::unordered_set<std::uint32_t> formats;
    std::unordered_map<std::uint32_t, std::vector<IEEEFloat>> named;
    leaves_of_.resize(literals_.size());
    for (std::size_t i = 0; i < literals_.size(); ++i) {
        // Fresh for each literal: a leaf that two literals share must be entered under both in
        // leaves_of_ and literals_of_, or false_count would miss one of them when the leaf moves.
        std::unordered_set<Term *> seen;
        std::vector<Term *> stack{theory_lit_atom(literals_[i])};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).second) {
                continue;
            }
            unsigned e = 0, s = 0;
            const bool fp = tm.is_fp_type(t->get_type(), &e, &s);
            Number bits;
            if (fp && tm.term_is_number(t->get_decl(), &bits)) {
                named[format_key(e, s)].push_back(IEEEFloat::from_bits(bits, e, s));
                continue;
            }
            if (fp && is_fp_leaf_term(tm, t)) {
                // a conversion from a word takes only the values its word
                // gives; reads and applications move as variables do, and
                // a found assignment must give equal values where their
                // arguments are equal
                const SymbolTag leaf_tag = tm.get_decl_tag(t->get_decl());
                free_ = free_ && leaf_tag != FP_FROM_SBV && leaf_tag != FP_FROM_UBV;
                // Must be tested before the leaf enters leaf_set below, which is what keeps an
                // application from being listed twice. An if-then-else is no function application
                // to congruent, so it is left out.
                if (t->get_arity() > 0 && leaf_tag != ITE && leaf_set.count(t) == 0) {
                    applications_.push_back(t);
                }
                formats.insert(format_key(e, s));
                leaves_of_[i].push_back(t);
                literals_of_[t].push_back(i);
                if (leaf_set.insert(t).second) {
                    leaves_.push_back(t);
                }
                // The walk stops at a leaf, so a variable that occurs only inside the arguments of
                // an application gets no value of its own.
                continue;
            }
            for (unsigned k = 0; k < t->get_arity(); ++k) {
                stack.push_back(t->get_arg(k));
            }
        }
        // x = e with x a leaf that e does not contain: x follows e
        Term *atom = theory_lit_atom(literals_[i]);
        const SymbolTag tag = tm.get_decl_tag(atom->get_decl());
        // Only an asserted equality defines its leaf; a denied one fixes no value. A plain number
        // as e makes no definition, since its value already comes in through named and moves_of.
        // Two equalities may define the same leaf, and then the one listed later has the last word
        // in follow_definitions.
        if (!theory_lit_negated(literals_[i]) && (tag == EQ || tag == FP_EQ) && atom->get_arity() == 2) {
            for (unsigned k = 0; k < 2; ++k) {
                Term *x = atom->get_arg(k), *e = atom->get_arg(1 - k);
                if (leaf_set.count(x) && !leaf_set.count(e) && e->get_arity() > 0 &&
                    !tm.term_is_number(e->get_decl()) && !occurs(x, e)) {
                    definitions_.push_back({x, e});
                    break;
                }
            }
        }
    }
    // Every format of a leaf gets an entry, which the fixed_.at lookups in moves_of and run_drawn
    // rely on. Numbers of a format that no leaf has are dropped.
    for (std::uint32_t f : formats) {
        std::vector<IEEEFloat> &values = fixed_[f];
        add_format_values(values, f >> 16, f & 0xffff);
        // Each number of the literals adds itself, its two neighbours and the negations of the
        // three, up to six values. Strict bounds are why the neighbours count: x < 1 together with
        // x >= 1 - ulp needs a value right beside 1.
        for (const IEEEFloat &v : named[f]) {
            for (int step = -1; step <= 1; ++step) {
                IEEEFloat w = v;
                if (step != 0) {
                    w.adjacent_value(step > 0);
                }
                for (bool negated : {false, true}) {
                    if (negated) {
                        w.negate();
                    }
                    if (std::none_of(values.begin(), values.end(),
                                     [&](const IEEEFloat &u) { return same_value(u, w); })) {
                        values.push_back(w);
                    }
                }
            }
        }
    }
}

Term *FpModelProbe::numeral(const IEEEFloat &v) const
{
    return tm_.make_fp_number(v.get_bits(), v.exp_width(), v.sig_width());
}

void FpModelProbe::set(Term *leaf, const IEEEFloat &v)
{
    // An unchanged value is not noted in changed_, so restoring a whole assignment costs
    // evaluations only for the leaves that really moved.
    auto it = values_.find(leaf);
    if (it != values_.end() && same_value(it->second, v)) {
        return;
    }
    values_[leaf] = v;
    numerals_[leaf] = numeral(v);
    changed_.push_back(leaf);
}

// The value of a term over the current assignment, or null when it reads
// something without one.
Term *FpModelProbe::value_of(Term *t)
{
    // Polled on evaluations 0, 64, 128 and so on. The counter is not set back by run, so it goes
    // on across several runs of one probe.
    if (termination_ && (evaluations_ & 63) == 0) {
        termination_->test();
    }
    ++evaluations_;
    return evaluate_fp_term(
        tm_,
        [&](Term *x) -> Term * {
            auto v = numerals_.find(x);
            if (v != numerals_.end()) {
                return v->second;
            }
            auto m = modes_.find(x);
            return m == modes_.end() ? nullptr : mode_constant(tm_, m->second);
        },
        t);
}

bool FpModelProbe::holds(std::size_t literal)
{
    // Compares with the wanted constant itself, so a literal whose atom has no value (null) or
    // does not fold to a constant counts as false whether it is asserted or denied. A zero count
    // therefore means that every literal was really evaluated.
    Term *v = value_of(theory_lit_atom(literals_[literal]));
    const bool negated = theory_lit_negated(literals_[literal]);
    return v == (negated ? tm_.make_false() : tm_.make_true());
}

void FpModelProbe::follow_definitions()
{
    // a definition may read another's leaf: twice over covers chains of two
    for (int pass = 0; pass < 2; ++pass) {
        // With x = y + 1 listed before y = z + 1, the first pass computes x from the old y and
        // then moves y; the second brings x up to date. A longer chain in such an order may lag
        // behind, which shows as a false literal. An expression without a value leaves its leaf as
        // it was.
        for (const Definition &d : definitions_) {
            Term *v = value_of(d.expression);
            Number bits;
            unsigned e = 0, s = 0;
            if (v && tm_.term_is_number(v->get_decl(), &bits) && tm_.is_fp_type(v->get_type(), &e, &s)) {
                set(d.leaf, IEEEFloat::from_bits(bits, e, s));
            }
        }
    }
}

// The number of false literals, evaluating again only the literals over
// leaves changed since the last count.
unsigned FpModelProbe::false_count()
{
    // An empty truth_ is how run asks for a full count, which makes the pending changes
    // irrelevant.
    if (truth_.size() != literals_.size()) {
        truth_.assign(literals_.size(), 0);
        for (std::size_t i = 0; i < literals_.size(); ++i) {
            truth_[i] = holds(i) ? 1 : 0;
        }
        changed_.clear();
    }
    std::unordered_set<std::size_t> dirty;
    for (Term *x : changed_) {
        auto it = literals_of_.find(x);
        if (it != literals_of_.end()) {
            dirty.insert(it->second.begin(), it->second.end());
        }
    }
    changed_.clear();
    for (std::size_t i : dirty) {
        truth_[i] = holds(i) ? 1 : 0;
    }
    return static_cast<unsigned>(std::count(truth_.begin(), truth_.end(), 0));
}

// The values a leaf of a false literal may move to.
std::vector<IEEEFloat> FpModelProbe::moves_of(std::size_t literal, Term *leaf)
{
    unsigned e = 0, s = 0;
    tm_.is_fp_type(leaf->get_type(), &e, &s);
    std::vector<IEEEFloat> out;
    // Offers a value and its two neighbours, but only in the leaf's own format: a value of another
    // width is ignored, not converted.
    auto add = [&](IEEEFloat v) {
        if (v.exp_width() == e && v.sig_width() == s) {
            for (int step = -1; step <= 1; ++step) {
                IEEEFloat w = v;
                if (step != 0) {
                    w.adjacent_value(step > 0);
                }
                out.push_back(w);
            }
        }
    };
    Term *atom = theory_lit_atom(literals_[literal]);
    // When the leaf is itself a side of the atom, the value of the other side is the natural
    // target: for x < e with e at 2, the lower neighbour of 2 makes the literal true.
    for (unsigned k = 0; atom->get_arity() == 2 && k < 2; ++k) {
        if (atom->get_arg(k) != leaf) {
            continue;
        }
        Term *v = value_of(atom->get_arg(1 - k));
        Number bits;
        if (v && tm_.term_is_number(v->get_decl(), &bits) && tm_.is_fp_type(v->get_type())) {
            add(IEEEFloat::from_bits(bits, e, s));
        }
    }
    for (Term *other : leaves_of_[literal]) {
        if (other != leaf && values_.count(other)) {
            IEEEFloat v = values_.at(other);
            add(v);
            v.negate();
            add(v);
        }
    }
    // These six draws also keep the result from being empty, so run can pick a random candidate
    // from it without a check.
    const std::vector<IEEEFloat> &fixed = fixed_.at(format_key(e, s));
    for (int i = 0; i < 6; ++i) {
        out.push_back(fixed[draw(static_cast<unsigned>(fixed.size()))]);
    }
    return out;
}

bool FpModelProbe::run(const std::unordered_map<Term *, IEEEFloat> &start, unsigned moves)
{
    values_.clear();
    numerals_.clear();
    truth_.clear();
    if (!free_ || spent()) {
        return false;
    }
    // All leaves get a value, also those the start does not name; the copy of values_ taken in the
    // loop and its at lookups depend on that.
    for (Term *x : leaves_) {
        auto v = start.find(x);
        unsigned e = 0, s = 0;
        tm_.is_fp_type(x->get_type(), &e, &s);
        set(x, v != start.end() ? v->second : IEEEFloat(e, s));
    }
    HookScope scope(tm_, tm_.get_hook()); // folds operations on constants
    follow_definitions();
    unsigned now = false_count();
    for (unsigned m = 0; m < moves && now > 0 && !spent(); ++m) {
        std::vector<std::size_t> falsified;
        for (std::size_t i = 0; i < literals_.size(); ++i) {
            if (!truth_[i]) {
                falsified.push_back(i);
            }
        }
        const std::size_t lit = falsified[draw(static_cast<unsigned>(falsified.size()))];
        if (leaves_of_[lit].empty()) {
            return false; // false over constants alone
        }
        Term *best_leaf = nullptr;
        IEEEFloat best_value;
        // Starts above any count, so the best candidate is taken even when it makes more literals
        // false than before. That lets the search leave an assignment that no single move
        // improves.
        unsigned best = ~0u;
        // On such a move each leaf of the literal offers one drawn candidate instead of all; the
        // best of these is still the one chosen.
        const bool random_move = draw(5) == 0;
        const std::unordered_map<Term *, IEEEFloat> before = values_;
        for (Term *leaf : leaves_of_[lit]) {
            std::vector<IEEEFloat> candidates = moves_of(lit, leaf);
            if (random_move) {
                candidates = {candidates[draw(static_cast<unsigned>(candidates.size()))]};
            }
            for (const IEEEFloat &v : candidates) {
                if (same_value(v, before.at(leaf))) {
                    continue;
                }
                set(leaf, v);
                follow_definitions();
                const unsigned n = false_count();
                if (n < best || (n == best && draw(2) == 0)) {
                    best = n;
                    best_leaf = leaf;
                    best_value = v;
                }
                // Undoes the trial for all leaves, not just the one moved, because
                // follow_definitions may have changed others.
                for (auto &[x, w] : before) {
                    set(x, w);
                }
                // Called for its effect: it brings truth_ back in line with the restored
                // assignment before the next trial.
                false_count();
                if (n == 0 || spent()) {
                    break;
                }
            }
            if (best == 0 || spent()) {
                break;
            }
        }
        if (!best_leaf) {
            continue;
        }
        set(best_leaf, best_value);
        follow_definitions();
        now = best;
    }
    // every literal once more, from the assignment itself (past the limit
    // too: a found model is worth its last count)
    truth_.clear();
    return now == 0 && false_count() == 0 && congruent();
}

// Whether two reads or applications of one function (one array) whose
// arguments take equal values have equal values themselves. An argument is
// compared by its value when it is a float the assignment evaluates, else
// as a term (a word or an array the interval search does not value: the
// combination with their theories settles those).
bool FpModelProbe::congruent()
{
    std::unordered_map<Term *, std::vector<Term *>> key_of;
    for (Term *t : applications_) {
        // The function's declaration leads the key, cast only to fit the vector and never read as
        // a term; it keeps applications of different functions from matching.
        std::vector<Term *> key{reinterpret_cast<Term *>(t->get_decl())};
        for (unsigned k = 0; k < t->get_arity(); ++k) {
            Term *a = t->get_arg(k);
            Term *v = tm_.is_fp_type(a->get_type()) ? value_of(a) : nullptr;
            key.push_back(v ? v : a);
        }
        key_of.emplace(t, std::move(key));
    }
    for (std::size_t i = 0; i < applications_.size(); ++i) {
        for (std::size_t j = i + 1; j < applications_.size(); ++j) {
            Term *a = applications_[i], *b = applications_[j];
            // With f(x) at 2, f(y) at 3 and both x and y at 1, the two keys are equal and the
            // values differ, so the assignment is no model. The run then fails; it does not try to
            // repair the values.
            if (key_of.at(a) == key_of.at(b) && !same_value(values_.at(a), values_.at(b))) {
                return false;
            }
        }
    }
    return true;
}

bool FpModelProbe::run_drawn(unsigned moves)
{
    // Each leaf is drawn on its own from the values of its format; run then overrides the leaves
    // that a definition fixes.
    std::unordered_map<Term *, IEEEFloat> start;
    for (Term *x : leaves_) {
        unsigned e = 0, s = 0;
        tm_.is_fp_type(x->get_type(), &e, &s);
        const std::vector<IEEEFloat> &fixed = fixed_.at(format_key(e, s));
        start.emplace(x, fixed[draw(static_cast<unsigned>(fixed.size()))]);
    }
    return run(start, moves);
}

} // namespace qsol::fp
