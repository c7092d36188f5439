// Intervals, interval maps and the value domain of one search.
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <algorithm>
#include <cassert>

namespace qsol::fp {

// Leaves both widths at 0 when t has no floating-point type, so callers can test e + s > 0 before
// building values. The second reset discards whatever the failed type query may have stored.
void fp_term_format(TermManager &tm, Term *t, unsigned &e, unsigned &s)
{
    e = s = 0;
    if (!tm.is_fp_type(t->get_type(), &e, &s)) {
        e = s = 0;
    }
}

// Starts from [NaN, +inf]: NaN sorts below the numbers here, so a NaN lower end means the term may
// still be NaN.
void FpVarInterval::initialize_full(unsigned e, unsigned s)
{
    IEEEFloat nan(e, s), inf(e, s);
    if (e + s > 0) {
        nan.set_nan();
        inf.set_inf(false);
    }
    lower.push_back(nan);
    upper.push_back(inf);
    // This one entry stands for the initial pair, so sides stays one shorter than lower and upper
    // together. A pop must therefore match an earlier push and never reach this entry.
    sides.push_back(false);
}

void FpVarInterval::initialize(TermManager &tm, Term *t)
{
    unsigned e, s;
    fp_term_format(tm, t, e, s);
    initialize_full(e, s);
    Number bits;
    if (e + s > 0 && tm.term_is_number(t->get_decl(), &bits)) {
        IEEEFloat v = IEEEFloat::from_bits(bits, e, s);
        // A numeral overwrites the initial ends in place, giving a point interval that no pop
        // widens again.
        lower.back() = v;
        upper.back() = v;
    }
}

// Stacks v over the older bound without comparing them; the caller checks that it tightens.
void FpVarInterval::push(bool lower_side, const IEEEFloat &v)
{
    sides.push_back(lower_side);
    (lower_side ? lower : upper).push_back(v);
}

void FpVarInterval::pop()
{
    bool lower_side = sides.back();
    sides.pop_back();
    (lower_side ? lower : upper).pop_back();
}

std::string FpVarInterval::to_string() const
{
    if (!initialized()) {
        return "[EMPTY]";
    }
    std::string s("[");
    s.append(lo().to_string()).append(":").append(hi().to_string()).append("]");
    return s.append(std::to_string(sides.size()));
}

std::string FpIntervalMap::to_string() const
{
    std::string out;
    for (const auto &[t, iv] : *this) {
        out += term_repr_short(t) + "{" + std::to_string(t->get_id()) + "} := " + iv.to_string() + "\n";
    }
    return out;
}

// Terms such as ITE and array reads count as leaves although they have arguments.
bool is_fp_leaf(TermManager &tm, Term *t, bool skip_internal)
{
    Decl *d = t->get_decl();
    if (t->get_arity() == 0) {
        return !(skip_internal && (tm.is_internal_decl(d) || tm.term_is_number(d)));
    }
    SymbolTag tag = tm.get_decl_tag(d);
    if (tag == ITE || tag == ARRAY_READ || tag == FP_FROM_SBV || tag == FP_FROM_UBV) {
        return true;
    }
    return tm.is_uf_decl(d);
}

FpValueDomain::FpValueDomain(BoundElementManager *m) : manager(m), terms(m->term_manager()) {}

void FpValueDomain::append(FpBoundElement *e)
{
    // Taken before the bound is applied: with 5 entries in changed, a tightening bound makes 6,
    // and undoing it cuts back to 5.
    undo_marks.push_back(static_cast<int>(changed.size()));
    std::uintptr_t literal = e->term() ? e->literal : 0;
    if (literal != 0) {
        positions_[literal].push_back(static_cast<unsigned>(trail.size()));
    }
    trail_literals_.push_back(literal);
    trail.push_back(e);
    assert(undo_marks.size() == trail.size()); // one undo mark per trail element
    apply_last();
}

void FpValueDomain::apply_last()
{
    FpBoundElement *e = trail.back();
    Term *t = e->term();
    FpVarInterval &iv = interval(t);
    if (e->is_lower()) {
        // Strict comparison: an equal or weaker bound stays on the trail but pushes nothing, so
        // its undo pops no interval.
        if (fp_total_less(iv.lo(), e->value)) {
            iv.push(true, e->value);
            changed.push_back(t);
        }
    } else if (fp_total_less(e->value, iv.hi())) {
        iv.push(false, e->value);
        changed.push_back(t);
    }
    if (iv.empty()) {
        conflict = t;
    }
}

const std::vector<unsigned> *FpValueDomain::positions_of(std::uintptr_t literal) const
{
    auto it = positions_.find(literal);
    // Undoing leaves emptied lists in the map, so an empty list also counts as absent.
    return it == positions_.end() || it->second.empty() ? nullptr : &it->second;
}

void FpValueDomain::pop_last()
{
    assert(!trail.empty() && undo_marks.size() == trail.size());
    std::size_t mark = static_cast<std::size_t>(undo_marks.back());
    assert(mark <= changed.size());
    undo_marks.pop_back();
    while (changed.size() > mark) {
        intervals[changed.back()].pop();
        changed.pop_back();
    }
    FpBoundElement *e = trail.back();
    trail.pop_back();
    assert(trail_literals_.size() == trail.size() + 1); // one literal per trail slot
    // Read from the copy saved by append, so the lookup uses the same key even if the element's
    // literal has changed. Positions were added in trail order, so the last one is this slot.
    if (std::uintptr_t literal = trail_literals_.back(); literal != 0) {
        auto it = positions_.find(literal);
        assert(it != positions_.end() && !it->second.empty() && it->second.back() == trail.size());
        it->second.pop_back();
    }
    trail_literals_.pop_back();
    conflict = nullptr;
    // Released last, once neither the trail nor the index refers to it.
    manager->release_bound(e);
}

} // namespace qsol::fp
