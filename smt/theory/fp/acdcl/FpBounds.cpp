// Bound elements, constraints and their manager.
#include "smt/theory/fp/acdcl/FpBounds.h"

#include "smt/theory/fp/acdcl/FpIntervalProof.h"

#include <cassert>
#include <sstream>
#include <unordered_map>

namespace qsol::fp {

// Defines the ordering of floating-point values that the bound elements rest on, and the
// operations on those elements: negation, allocation, entailment and merging. Strength is always
// judged through this order: a lower bound is stronger when its value is greater, an upper bound
// when its value is less. Elements come from a pool that reuses released ones, and the two
// sentinels are recognised by address, not by content.
bool fp_total_less(const IEEEFloat &a, const IEEEFloat &b)
{
    const unsigned e = a.exp_width(), s = a.sig_width();
    // The widths leave room for the sign at bit e + s of a 64-bit word. With e == 0 the infinity
    // pattern would be 0 and every nonzero magnitude would pass for a NaN, so such formats take
    // the general path.
    if (e > 0 && e + s < 64 && b.exp_width() == e && b.sig_width() == s) {
        // patterns of at most 64 bits, read as words: a magnitude above
        // the infinity's pattern is a NaN
        const unsigned long wa = a.get_bits().low_word(), wb = b.get_bits().low_word();
        const unsigned long magnitude = (1UL << (e + s)) - 1, inf = ((1UL << e) - 1) << s;
        const bool an = (wa & magnitude) > inf, bn = (wb & magnitude) > inf;
        if (an || bn) {
            // A NaN is below every other value, but two NaNs are never less than each other,
            // whatever their bits.
            return an && !bn;
        }
        const bool aneg = (wa >> (e + s)) != 0, bneg = (wb >> (e + s)) != 0;
        if (aneg != bneg) {
            return aneg;
        }
        // Negative values grow in magnitude as they get smaller, so the comparison is reversed:
        // for e = 8, s = 23, -2 is 0xC0000000 and -1 is 0xBF800000, and the larger word is the
        // lesser value.
        return aneg ? wb < wa : wa < wb;
    }
    bool an = a.is_nan(), bn = b.is_nan();
    if (an || bn) {
        return an && !bn;
    }
    bool aneg = a.is_negative(), bneg = b.is_negative();
    if (aneg != bneg) {
        return aneg;
    }
    return aneg ? b.get_bits() < a.get_bits() : a.get_bits() < b.get_bits();
}

std::string FpBoundElement::to_string() const
{
    std::string s = "MI(";
    // The sentinels have a null term unless one is set, so it must not be handed to the term
    // printer.
    s += term() ? term_repr_short(term()) : std::string("<NULL>");
    s += is_lower() ? " >= " : " <= ";
    s += value.to_string();
    s += ")";
    return s;
}

FpConstraint::~FpConstraint() = default;

std::string FpConstraint::to_string() const
{
    std::ostringstream os;
    print(os);
    return os.str();
}

std::ostream &FpTLitConstraint::print(std::ostream &os) const
{
    Term *atom = theory_lit_atom(literal);
    os << "C[ " << (theory_lit_negated(literal) ? "!" : "") << term_repr(atom) << "{" << atom->get_id() << "}"
       << " ]";
    return os;
}

FpBoundsConstraint *FpBoundsConstraint::create(const std::vector<FpBoundElement *> &elements)
{
    auto *c = new FpBoundsConstraint;
    c->reserve(elements.size());
    for (const FpBoundElement *e : elements) {
        c->push_back(*e);
    }
    return c;
}

std::ostream &FpBoundsConstraint::print(std::ostream &os) const
{
    os << "C[";
    for (const FpBoundElement &e : *this) {
        os << " " << e.to_string();
    }
    os << " ]";
    return os;
}

// x >= v turns into x <= the value just below v, and x <= v into x >= the value just above v. A
// stuck bound flips its side but keeps its value.
void negate_bound(FpBoundElement &e)
{
    bool to_lower = !e.is_lower();
    // the always-true bounds (>= NaN, <= +inf) have no pattern beyond them
    bool stuck = to_lower ? (e.value.is_inf() && !e.value.is_negative()) : e.value.is_nan();
    if (!stuck) {
        e.value.adjacent_value(to_lower);
    }
    e.literal ^= 1;
}

BoundElementManager::BoundElementManager(TermManager *tm) : tm_(tm) {}

FpBoundElement *BoundElementManager::make_bound(int side, Term *t, const IEEEFloat &value)
{
    FpBoundElement *e;
    if (free_.empty()) {
        // A deque keeps its elements in place when it grows at the end, so pointers handed out
        // earlier stay valid.
        store_.emplace_back();
        e = &store_.back();
    } else {
        e = free_.back();
        free_.pop_back();
    }
    e->literal = reinterpret_cast<std::uintptr_t>(t) | static_cast<std::uintptr_t>(side & 1);
    e->value = value;
    return e;
}

void BoundElementManager::release_bound(FpBoundElement *e)
{
    if (e == &true_bound || e == &false_bound || !e) {
        return;
    }
    assert(e->literal != 0); // a bound given back once more than it was made
    // A zero literal marks a free element. An upper bound on a null term would look the same, so
    // such an element must not be made and then released.
    e->literal = 0;
    e->value = IEEEFloat();
    free_.push_back(e);
}

bool BoundElementManager::entails(const FpBoundElement *a, const FpBoundElement *b) const
{
    // The sentinels are settled first, since their literals say nothing about them. False entails
    // everything and everything entails true, including each sentinel itself.
    if (a == &false_bound || b == &true_bound) {
        return true;
    }
    if (a == &true_bound || b == &false_bound) {
        return false;
    }
    if (a->term() != b->term() || a->side() != b->side()) {
        return false;
    }
    // Equal values entail each other; x >= 5 entails x >= 3, but not the reverse.
    return a->is_lower() ? !fp_total_less(a->value, b->value) : !fp_total_less(b->value, a->value);
}

// Two passes: the first finds the weakest value per term and side, the second compacts the vector
// in place and keeps its order. From x >= 5, x >= 3, x <= 1 it leaves x >= 3, x <= 1. Dropped
// elements are not released here, and equal copies of the weakest one all stay.
void BoundElementManager::merge_disjunction(std::vector<FpBoundElement *> &elements, IntervalProofRecorder *recorder)
{
    if (elements.empty()) {
        return;
    }
    struct Weakest {
        IEEEFloat lower, upper;
        bool has_lower = false, has_upper = false;
    };
    std::unordered_map<Term *, Weakest> weakest;
    for (FpBoundElement *e : elements) {
        Weakest &w = weakest[e->term()];
        bool lower = e->is_lower();
        IEEEFloat &kept = lower ? w.lower : w.upper;
        bool &has = lower ? w.has_lower : w.has_upper;
        if (!has) {
            kept = e->value;
            has = true;
            continue;
        }
        // This copy lives on the stack, so the recorder can use its address only during the call.
        // The recorder gets the stronger bound first and the weaker one second.
        FpBoundElement old;
        old.literal = e->literal;
        old.value = kept;
        bool weaker = lower ? fp_total_less(e->value, kept) : fp_total_less(kept, e->value);
        if (weaker) {
            if (recorder) {
                recorder->record_weakening(&old, e);
            }
            kept = e->value;
        } else if (recorder) {
            recorder->record_weakening(e, &old);
        }
    }
    std::size_t n = 0;
    for (FpBoundElement *e : elements) {
        const Weakest &w = weakest[e->term()];
        if (fp_total_equal(e->value, e->is_lower() ? w.lower : w.upper)) {
            elements[n++] = e;
        }
    }
    elements.resize(n);
}

} // namespace qsol::fp
