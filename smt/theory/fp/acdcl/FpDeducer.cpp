// The interval deduction engine: registration of projections per literal,
// the propagation queue with its single-propagation chain limit, unit
// propagation of learnt disjunctions, and the primitives the projections
// write through.
#include "smt/theory/fp/acdcl/FpDeducer.h"

#include "smt/theory/fp/FpTermPredicates.h"

#include <algorithm>
#include <unordered_set>

namespace qsol::fp {

namespace {

// Pairs a projection's member pointer with a printable name, so that a projection can be
// identified by comparing pointers.
struct NamedFn {
    ProjectionFn fn;
    const char *name;
};

// The lookup table behind projection_name; a projection that has no row here is reported with an
// empty name.
const NamedFn kNames[] = {
    {&FpDeducer::proj_add_direct, "proj_add_direct"},   {&FpDeducer::proj_add_inv1, "proj_add_inv1"},
    {&FpDeducer::proj_add_inv2, "proj_add_inv2"},       {&FpDeducer::proj_sub_direct, "proj_sub_direct"},
    {&FpDeducer::proj_sub_inv1, "proj_sub_inv1"},       {&FpDeducer::proj_sub_inv2, "proj_sub_inv2"},
    {&FpDeducer::proj_mul_direct, "proj_mul_direct"},   {&FpDeducer::proj_mul_inv1, "proj_mul_inv1"},
    {&FpDeducer::proj_mul_inv2, "proj_mul_inv2"},       {&FpDeducer::proj_div_direct, "proj_div_direct"},
    {&FpDeducer::proj_div_inv1, "proj_div_inv1"},       {&FpDeducer::proj_div_inv2, "proj_div_inv2"},
    {&FpDeducer::proj_cast_direct, "proj_cast_direct"}, {&FpDeducer::proj_cast_inv, "proj_cast_inv"},
    {&FpDeducer::proj_neg_direct, "proj_neg_direct"},   {&FpDeducer::proj_neg_inv, "proj_neg_inv"},
    {&FpDeducer::proj_eq_arg1, "proj_eq_arg1"},         {&FpDeducer::proj_eq_arg2, "proj_eq_arg2"},
    {&FpDeducer::proj_eq_neg_arg1, "proj_eq_neg_arg1"}, {&FpDeducer::proj_eq_neg_arg2, "proj_eq_neg_arg2"},
    {&FpDeducer::proj_fpeq_arg1, "proj_fpeq_arg1"},     {&FpDeducer::proj_fpeq_arg2, "proj_fpeq_arg2"},
    {&FpDeducer::proj_fpeq_neg_arg1, "proj_fpeq_neg_arg1"}, {&FpDeducer::proj_fpeq_neg_arg2, "proj_fpeq_neg_arg2"},
    {&FpDeducer::proj_lt_arg1, "proj_lt_arg1"},         {&FpDeducer::proj_lt_arg2, "proj_lt_arg2"},
    {&FpDeducer::proj_lt_neg_arg1, "proj_lt_neg_arg1"}, {&FpDeducer::proj_lt_neg_arg2, "proj_lt_neg_arg2"},
    {&FpDeducer::proj_le_arg1, "proj_le_arg1"},         {&FpDeducer::proj_le_arg2, "proj_le_arg2"},
    {&FpDeducer::proj_le_neg_arg1, "proj_le_neg_arg1"}, {&FpDeducer::proj_le_neg_arg2, "proj_le_neg_arg2"},
    {&FpDeducer::proj_from_int_direct, "proj_from_int_direct"},
    {&FpDeducer::proj_offset, "proj_offset"},           {&FpDeducer::proj_offset_neg, "proj_offset_neg"},
    {&FpDeducer::proj_small_sum, "proj_small_sum"},
};

// Decides which narrowed terms count as results in propagate's single mode: a constant symbol that
// is neither internal nor a numeral, or a compound term that is_fp_leaf treats as opaque.
// Narrowing any other term is only an intermediate step there.
bool is_variable_like(TermManager &tm, Term *t)
{
    if (t->get_arity() == 0) {
        return !tm.is_internal_decl(t->get_decl()) && !tm.term_is_number(t->get_decl());
    }
    return is_fp_leaf(tm, t, false);
}

} // namespace

// Builds a special value in the format of like, whose own value is ignored. The fresh value is
// already +0, so SK_PZERO and an unknown kind leave it as it is.
IEEEFloat fp_special(const IEEEFloat &like, int kind)
{
    IEEEFloat v(like.exp_width(), like.sig_width());
    switch (kind) {
    case SK_NAN:
        v.set_nan();
        break;
    case SK_PINF:
        v.set_inf(false);
        break;
    case SK_NINF:
        v.set_inf(true);
        break;
    case SK_PZERO:
        break;
    case SK_NZERO:
        v.set_zero(true);
        break;
    case SK_MIN_SUB:
        v = IEEEFloat::from_bits(Number(1L), like.exp_width(), like.sig_width());
        break;
    case SK_MAX_SUB: {
        // The largest subnormal has every fraction bit set and exponent zero: with sig_width 10
        // the pattern is 2^10 - 1 = 1023.
        Number bits = Number::power_of_two(like.sig_width());
        bits -= 1L;
        v = IEEEFloat::from_bits(bits, like.exp_width(), like.sig_width());
        break;
    }
    default:
        break;
    }
    return v;
}

FpDeducer::FpDeducer(LogStream *logger, BoundElementManager *manager, bool inverse_projections, bool)
    : logger_(logger), manager_(manager), terms_(manager->term_manager()), inverse_projections_(inverse_projections)
{
}

// The list is filled on the first call and not changed afterwards, so the returned references stay
// valid. An unknown function yields the shared empty string rather than an error.
const std::string &FpDeducer::projection_name(ProjectionFn fn) const
{
    static const std::string unnamed;
    static std::vector<std::pair<ProjectionFn, std::string>> names;
    if (names.empty()) {
        for (const NamedFn &n : kNames) {
            names.emplace_back(n.fn, n.name);
        }
    }
    for (const auto &[f, name] : names) {
        if (f == fn) {
            return name;
        }
    }
    return unnamed;
}

// ---- primitives

FpVarInterval &FpDeducer::global_interval_of(Term *t) { return global_->get(*terms_, t); }

// Reads see the narrowings of the current deduction first and fall back to the global interval.
// The reference may therefore point into either store, and one taken before a write can be out of
// date after it.
FpVarInterval &FpDeducer::interval_of(Term *t)
{
    auto it = local_.find(t);
    if (it != local_.end()) {
        return it->second;
    }
    return global_interval_of(t);
}

namespace {
// Gives the entry that writes go to. On the first write to a term its global ends are copied into
// the local map, so changing one end keeps the other and the global interval itself is left as it
// was.
FpVarInterval &local_entry(FpDeducer &d, FpIntervalMap &local, Term *t)
{
    auto it = local.find(t);
    if (it != local.end()) {
        return it->second;
    }
    FpVarInterval &g = d.global_interval_of(t);
    IEEEFloat lo = g.lo(), hi = g.hi();
    FpVarInterval &iv = local[t];
    // The copied ends go in after initialize, so they, and not whatever initialize sets, are what
    // the entry holds.
    iv.initialize(*d.terms(), t);
    iv.lo() = lo;
    iv.hi() = hi;
    return iv;
}
} // namespace

// Overwrites the end without comparing it with the old one; a caller that must not widen the
// interval has to check first, as deduce does.
void FpDeducer::set_lower(Term *t, const IEEEFloat &v) { local_entry(*this, local_, t).lo() = v; }

void FpDeducer::set_upper(Term *t, const IEEEFloat &v) { local_entry(*this, local_, t).hi() = v; }

// Emptiness is expressed by crossed ends: hi becomes +0 and lo the next value above it, the
// smallest subnormal. This gives one fixed form whatever the interval was before.
void FpDeducer::set_empty(Term *t)
{
    FpVarInterval &iv = local_entry(*this, local_, t);
    unsigned e, s;
    fp_term_format(*terms_, t, e, s);
    IEEEFloat zero(e, s);
    iv.hi() = zero;
    zero.adjacent_value(true);
    iv.lo() = zero;
}

// Relies on NaN being the lowest value of the total order: an interval contains NaN exactly when
// its lower end is NaN. Requiring NaN collapses it to that end; excluding NaN raises the lower end
// to -infinity.
void FpDeducer::restrict_nan(Term *t, bool must_be_nan)
{
    FpVarInterval &iv = local_entry(*this, local_, t);
    if (must_be_nan) {
        // a term that cannot be NaN has no value left
        if (!iv.lo().is_nan()) {
            set_empty(t);
            return;
        }
        iv.hi() = iv.lo();
        return;
    }
    if (iv.lo().is_nan()) {
        // For an interval holding NaN alone this puts lo at -infinity above hi at NaN, so the ends
        // cross and the interval counts as having no value, which is how the contradiction shows.
        iv.lo() = fp_special(iv.lo(), SK_NINF);
    }
}

// A literal rounding constant wins, then a mode recorded for the term.
int FpDeducer::rounding_mode_of(Term *rm, bool for_lower) const
{
    if (rm) {
        int code = terms_->rounding_code(rm->get_decl());
        if (code >= 0) {
            return code;
        }
        auto it = rounding_modes_.find(rm);
        if (it != rounding_modes_.end()) {
            return it->second;
        }
    }
    // With the mode unknown, the lower end is rounded down and the upper end up. No other mode
    // gives a result outside those two, so the bound holds whichever mode applies.
    return for_lower ? IEEEFloat::RTN : IEEEFloat::RTP;
}

// ---- deduction

bool FpDeducer::deduce(FpIntervalMap &intervals, const FpConstraint *c, int rounds, bool single)
{
    // False means a conflict; true covers both a deduction and nothing to conclude. A theory
    // literal goes through the projection queue, a disjunction of bounds is handled here by unit
    // propagation, for which rounds and single play no part.
    begin(intervals);
    const FpBoundsConstraint *bc = as_bounds(c);
    if (!bc) {
        attach_literal(static_cast<const FpTLitConstraint *>(c)->literal);
        return propagate(rounds, single);
    }
    // A disjunction without elements cannot be satisfied, so it is a conflict at once.
    if (bc->empty()) {
        return false;
    }
    const FpBoundElement *undecided = nullptr;
    for (const FpBoundElement &e : *bc) {
        auto it = intervals.find(e.term());
        if (it == intervals.end() || !it->second.initialized()) {
            // A term without an interval could still satisfy its element, so nothing can be
            // concluded from the disjunction.
            return true;
        }
        const FpVarInterval &iv = it->second;
        Tri v;
        if (e.is_lower()) {
            // With t in [1, 4], the element t >= 5 is false because hi is below 5, t >= 3 is
            // undecided because only lo is below 3, and t >= 1 is true. Upper elements mirror
            // this.
            v = fp_total_less(iv.hi(), e.value) ? T_FALSE : fp_total_less(iv.lo(), e.value) ? T_UNDEF : T_TRUE;
        } else {
            v = fp_total_less(e.value, iv.lo()) ? T_FALSE : fp_total_less(e.value, iv.hi()) ? T_UNDEF : T_TRUE;
        }
        if (v == T_TRUE) {
            return true;
        }
        if (v == T_UNDEF) {
            // Two undecided elements leave a choice open, so neither bound is implied.
            if (undecided) {
                return true;
            }
            undecided = &e;
        }
    }
    if (!undecided) {
        // Every element is false under the intervals, which is a conflict.
        return false;
    }
    Term *t = undecided->term();
    FpVarInterval &iv = interval_of(t);
    if (undecided->is_lower()) {
        // The bound is written only if it is tighter than the present end, since set_lower would
        // otherwise loosen the interval.
        if (fp_total_less(iv.lo(), undecided->value)) {
            set_lower(t, undecided->value);
        }
    } else if (fp_total_less(undecided->value, iv.hi())) {
        set_upper(t, undecided->value);
    }
    // The interval is looked up again because the write may have created a local entry, while iv
    // still refers to the global one.
    return !interval_of(t).empty();
}

// Tells whether deduce could imply something from c. A theory literal always qualifies; a
// disjunction does when exactly one element is undecided and the rest are false. One that is
// wholly false counts zero undecided elements and gives false, so a conflict is not reported as
// unit.
bool FpDeducer::is_unit(FpIntervalMap &intervals, const FpConstraint *c)
{
    const FpBoundsConstraint *bc = as_bounds(c);
    if (!bc) {
        return true;
    }
    int undecided = 0;
    for (const FpBoundElement &e : *bc) {
        auto it = intervals.find(e.term());
        if (it == intervals.end() || !it->second.initialized()) {
            return false;
        }
        const FpVarInterval &iv = it->second;
        bool f = e.is_lower() ? fp_total_less(iv.hi(), e.value) : fp_total_less(e.value, iv.lo());
        bool t = e.is_lower() ? !fp_total_less(iv.lo(), e.value) : !fp_total_less(iv.hi(), e.value);
        if (t) {
            return false;
        }
        if (!f) {
            ++undecided;
        }
    }
    return undecided == 1;
}

// Collects the projections of the operations below an atom. The list is keyed by the atom without
// its sign, so both literals of the atom share it. The walk keeps a set of visited terms, so a
// shared subterm gets its projections once.
void FpDeducer::register_operations(Term *atom)
{
    std::vector<FpProjection *> &list = by_atom_[reinterpret_cast<std::uintptr_t>(atom)];
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{atom};
    auto make = [&](ProjectionFn fn, Term *r, Term *l, Term *rt, Term *rm, bool inv) {
        pool_.push_back(FpProjection{fn, {r, l, rt, rm}, reinterpret_cast<std::uintptr_t>(atom), inv});
        // The lists keep pointers into pool_, so its elements must not move when it grows.
        list.push_back(&pool_.back());
    };
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second || t->get_arity() == 0) {
            continue;
        }
        SymbolTag tag = terms_->get_decl_tag(t->get_decl());
        if (tag == FP_FROM_SBV || tag == FP_FROM_UBV) {
            // a conversion of a word constant has a known value
            if (terms_->term_is_number(t->get_arg(1)->get_decl())) {
                make(&FpDeducer::proj_from_int_direct, t, t->get_arg(1), nullptr, t->get_arg(0), false);
                global_interval_of(t);
            }
            // The walk stops at a conversion from a word, whether or not its argument is a
            // constant: what lies below is not a floating-point operation.
            continue;
        }
        // A leaf is handled like a variable, so nothing beneath it is registered.
        if (is_fp_leaf(*terms_, t, false)) {
            continue;
        }
        ProjectionFn direct = nullptr, inv1 = nullptr, inv2 = nullptr;
        switch (tag) {
        case FP_NEG:
            direct = &FpDeducer::proj_neg_direct;
            inv1 = &FpDeducer::proj_neg_inv;
            break;
        case FP_ADD:
            direct = &FpDeducer::proj_add_direct;
            inv1 = &FpDeducer::proj_add_inv1;
            inv2 = &FpDeducer::proj_add_inv2;
            break;
        case FP_SUB:
            direct = &FpDeducer::proj_sub_direct;
            inv1 = &FpDeducer::proj_sub_inv1;
            inv2 = &FpDeducer::proj_sub_inv2;
            break;
        case FP_MUL:
            direct = &FpDeducer::proj_mul_direct;
            inv1 = &FpDeducer::proj_mul_inv1;
            inv2 = &FpDeducer::proj_mul_inv2;
            break;
        case FP_DIV:
            direct = &FpDeducer::proj_div_direct;
            inv1 = &FpDeducer::proj_div_inv1;
            inv2 = &FpDeducer::proj_div_inv2;
            break;
        case FP_CAST:
            direct = &FpDeducer::proj_cast_direct;
            inv1 = &FpDeducer::proj_cast_inv;
            break;
        default:
            break;
        }
        if (direct) {
            Term *x, *y = nullptr, *rm = nullptr;
            if (tag == FP_NEG) {
                x = t->get_arg(0);
            } else if (tag == FP_CAST) {
                rm = t->get_arg(0);
                x = t->get_arg(1);
            } else {
                // Argument 0 of a rounded operation is its rounding mode; the operands start at
                // argument 1. Negation has no mode and takes its operand from argument 0.
                rm = t->get_arg(0);
                x = t->get_arg(1);
                y = t->get_arg(2);
            }
            make(direct, t, x, y, rm, false);
            // x op x: narrowing x from the result and x itself only creeps
            // (each round moves a bound by a step), so it is left out
            if (inverse_projections_ && x != y) {
                make(inv1, t, x, y, rm, true);
                if (inv2) {
                    make(inv2, t, x, y, rm, true);
                }
            }
            global_interval_of(t);
            global_interval_of(x);
            if (y) {
                global_interval_of(y);
            }
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    // Direct projections come before inverse ones, each group by ascending result id. The sort is
    // stable, so the two inverses of one operation keep their order. attach_literal depends on
    // this layout when it walks the list backwards for its final pass.
    std::stable_sort(list.begin(), list.end(), [](const FpProjection *a, const FpProjection *b) {
        if (a->inverse != b->inverse) {
            return !a->inverse;
        }
        bool ar = a->block.result != nullptr, br = b->block.result != nullptr;
        if (ar != br) {
            return ar;
        }
        Term *ka = ar ? a->block.result : a->block.left;
        Term *kb = br ? b->block.result : b->block.left;
        return ka->get_id() < kb->get_id();
    });
}

// Fills the queue for one literal, whose lowest bit is the sign and whose other bits are the
// atom's address. Projections are built at the first use of the literal and reused afterwards; the
// queue is rebuilt on each call.
void FpDeducer::attach_literal(std::uintptr_t lit)
{
    Term *atom = reinterpret_cast<Term *>(lit & ~std::uintptr_t(1));
    std::uintptr_t akey = reinterpret_cast<std::uintptr_t>(atom);
    auto found = by_literal_.find(lit);
    if (found == by_literal_.end()) {
        bool neg = (lit & 1) != 0;
        ProjectionFn a = nullptr, b = nullptr;
        switch (terms_->get_decl_tag(atom->get_decl())) {
        case EQ:
            a = neg ? &FpDeducer::proj_eq_neg_arg1 : &FpDeducer::proj_eq_arg1;
            b = neg ? &FpDeducer::proj_eq_neg_arg2 : &FpDeducer::proj_eq_arg2;
            break;
        case FP_EQ:
            a = neg ? &FpDeducer::proj_fpeq_neg_arg1 : &FpDeducer::proj_fpeq_arg1;
            b = neg ? &FpDeducer::proj_fpeq_neg_arg2 : &FpDeducer::proj_fpeq_arg2;
            break;
        case FP_LT:
            a = neg ? &FpDeducer::proj_lt_neg_arg1 : &FpDeducer::proj_lt_arg1;
            b = neg ? &FpDeducer::proj_lt_neg_arg2 : &FpDeducer::proj_lt_arg2;
            break;
        case FP_LE:
            a = neg ? &FpDeducer::proj_le_neg_arg1 : &FpDeducer::proj_le_arg1;
            b = neg ? &FpDeducer::proj_le_neg_arg2 : &FpDeducer::proj_le_arg2;
            break;
        // The class predicates have one argument, so b stays null; the tests on b below use this
        // to leave out the second operand and the offset projection.
        case FP_ISNAN:
            a = neg ? &FpDeducer::proj_isnan_neg : &FpDeducer::proj_isnan;
            break;
        case FP_ISINF:
            a = neg ? &FpDeducer::proj_isinf_neg : &FpDeducer::proj_isinf;
            break;
        case FP_ISZERO:
            a = neg ? &FpDeducer::proj_iszero_neg : &FpDeducer::proj_iszero;
            break;
        case FP_ISSUBNORMAL:
            a = neg ? &FpDeducer::proj_issubnormal_neg : &FpDeducer::proj_issubnormal;
            break;
        default:
            break;
        }
        // Taking the reference creates the entry, so even an atom that yields no projections is
        // examined only once.
        std::vector<FpProjection *> &list = by_literal_[lit];
        // -(-w) is w, bit for bit (NaN included): the atom's projections
        // work on w, so that an atom over w and -(-w) sees one term twice
        auto strip = [&](Term *t) {
            while (t && terms_->get_decl_tag(t->get_decl()) == FP_NEG &&
                   terms_->get_decl_tag(t->get_arg(0)->get_decl()) == FP_NEG) {
                t = t->get_arg(0)->get_arg(0);
            }
            return t;
        };
        Term *x = strip(atom->get_arity() > 0 ? atom->get_arg(0) : nullptr);
        Term *y = strip(atom->get_arity() > 1 ? atom->get_arg(1) : nullptr);
        // the offset projection first: it cuts a whole range at once where
        // the others move a bound by a step (and an examination keeps only
        // the first leaf narrowed)
        bool subtracted;
        if (relational_ && b && x && y && (offset_operand(*terms_, y, x, subtracted) || offset_operand(*terms_, x, y, subtracted))) {
            ProjectionFn fn = neg ? &FpDeducer::proj_offset_neg : &FpDeducer::proj_offset;
            relational_used_ = true;
            // In this block the result slot holds the atom itself and not an arithmetic result,
            // unlike the blocks of register_operations.
            pool_.push_back(FpProjection{fn, {atom, x, y, nullptr}, lit, false});
            list.push_back(&pool_.back());
        }
        // a subnormal sum or difference bounds an operand from the other
        if (relational_ && !neg && x && terms_->get_decl_tag(atom->get_decl()) == FP_ISSUBNORMAL &&
            sum_or_difference(*terms_, x)) {
            relational_used_ = true;
            // Here the result slot is the sum or difference, and the operands are its arguments 1
            // and 2, after the rounding mode.
            pool_.push_back(FpProjection{&FpDeducer::proj_small_sum, {x, x->get_arg(1), x->get_arg(2), nullptr}, lit, false});
            list.push_back(&pool_.back());
        }
        for (ProjectionFn fn : {a, b}) {
            if (fn) {
                // The literal's own projections have no result term: they narrow the atom's
                // arguments, which sit in the left and right slots.
                pool_.push_back(FpProjection{fn, {nullptr, x, b ? y : nullptr, nullptr}, lit, false});
                list.push_back(&pool_.back());
            }
        }
        if (x) {
            global_interval_of(x);
        }
        if (y && b) {
            global_interval_of(y);
        }
        // The opposite literal may already have registered the operations; doing it again would
        // append duplicates to the shared list.
        if (!by_atom_.count(akey)) {
            register_operations(atom);
        }
    }
    queue_.clear();
    // The whole operation list goes first, then the literal's projections, then the inverse ones
    // again in reverse. For x + y < z, with inverses on and no offset projection, that is
    // add_direct, add_inv1, add_inv2, lt_arg1, lt_arg2, add_inv2, add_inv1.
    const std::vector<FpProjection *> &ops = by_atom_[akey];
    for (FpProjection *p : ops) {
        if (!p->block.result) {
            break;
        }
        queue_.push_back(p);
    }
    for (FpProjection *p : by_literal_[lit]) {
        queue_.push_back(p);
    }
    // after the atom's projections the inverse ones run from the outermost
    // operation inwards, so that a bound the atom puts on its argument
    // reaches the leaves under nested operations in one pass (inner first,
    // -(x + y) = +0 narrowed x + y only, and the next examination did the
    // same)
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        if ((*it)->inverse) {
            queue_.push_back(*it);
        }
    }
}

// Runs the queue in passes until one changes nothing, or until rounds passes are done, where 0
// sets no limit. False is returned only when an interval became empty. With single set it stops at
// the first accepted narrowing of a variable-like term, so that one call explains one deduction.
bool FpDeducer::propagate(int rounds, bool single)
{
    if (logger_ && logger_->verbosity >= 3 && logger_->set_section("FPACDCL").set_level(3).admitted()) {
        *logger_ << "------------------ BEGIN PROPAGATION -------------";
        logger_->endl();
    }
    for (int round = 0; rounds == 0 || round < rounds; ++round) {
        if (queue_.empty()) {
            return true;
        }
        bool changed = false;
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            FpProjection *p = queue_[i];
            ++stats_->attempts;
            // A projection returns the term it narrowed, or null if it changed nothing.
            Term *t = (this->*(p->fn))(p->block);
            if (!t) {
                continue;
            }
            ++stats_->propagations;
            FpVarInterval &iv = interval_of(t);
            if (iv.initialized() && iv.empty()) {
                // A conflict ends the run of repeated deductions, so the next call starts counting
                // afresh.
                queue_.clear();
                last_deduced_ = nullptr;
                chain_length_ = 0;
                return false;
            }
            if (!is_variable_like(*terms_, t) || !single) {
                // An intermediate term, or any term when single is off, does not end the pass;
                // later projections in the queue can use the new bound at once.
                changed = true;
                continue;
            }
            // Counts successive narrowings of the same term. The count and last_deduced_ outlive
            // the call, so slow creeping spread over many single deductions is noticed too.
            if (t == last_deduced_) {
                ++chain_length_;
            } else {
                chain_length_ = 0;
            }
            last_deduced_ = t;
            // A held term must keep its global interval: its local narrowing is dropped and the
            // search goes on for another term.
            if (held_.count(t)) {
                local_.erase(t);
                changed = true;
                continue;
            }
            // A limit below 1 turns the check off. With a limit of 2 the first three deductions in
            // a row on one term have lengths 0, 1 and 2 and are accepted; the fourth has length 3
            // and is refused.
            if (chain_limit_ < 1 || chain_limit_ >= chain_length_) {
                queue_.clear();
                return true;
            }
            if (logger_ && logger_->set_section("FPACDCL").set_level(3).admitted()) {
                *logger_ << "Not deducing " << term_repr_short(t) << " because detected chain of size "
                         << chain_length_ << " (limit is " << chain_limit_ << ")";
                logger_->endl();
            }
            // Erasing the entry undoes all local narrowing of the term, back to its global
            // interval, and the remaining projections get a chance to narrow something else.
            local_.erase(t);
            changed = true;
        }
        if (!changed) {
            return true;
        }
    }
    // The round limit was reached without a conflict; the intervals may still be open to further
    // narrowing.
    return true;
}

} // namespace qsol::fp
