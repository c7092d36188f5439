#pragma once
// The interval deduction engine: given the search's intervals and one
// constraint, it narrows the intervals the constraint allows. For a theory
// literal it runs small projection functions, each narrowing one term of one
// floating-point operation or atom from the intervals of the others, with
// rounding directed outward so that no value that can occur is cut; for a
// learnt disjunction of bounds it propagates the one undecided element.
// Conclusions go to a local interval map; the search's map is never written.
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

class FpDeducer;

// The four terms a projection reads: the operation's own term (null for
// atoms), its operands and its rounding-mode term (null where none).
struct ProjectionBlock {
    Term *result = nullptr;
    Term *left = nullptr;
    Term *right = nullptr;
    Term *rounding = nullptr;
    ProjectionBlock swapped() const { return {result, right, left, rounding}; }
};

using ProjectionFn = Term *(FpDeducer::*)(const ProjectionBlock &);

struct FpProjection {
    ProjectionFn fn;
    ProjectionBlock block;
    std::uintptr_t trigger;
    bool inverse;
};

struct FpDeducerStats {
    unsigned long calls = 0;
    std::uint64_t attempts = 0;
    std::uint64_t propagations = 0;
};

// Three-valued answers: 0 true, 1 false, 2 undecided.
enum Tri { T_TRUE = 0, T_FALSE = 1, T_UNDEF = 2 };

class FpDeducer {
public:
    FpDeducer(LogStream *logger, BoundElementManager *manager, bool inverse_projections, bool flag);
    FpDeducer(const FpDeducer &) = delete;
    FpDeducer &operator=(const FpDeducer &) = delete;

    void set_chain_limit(int limit)
    {
        chain_limit_ = limit;
        last_deduced_ = nullptr;
        chain_length_ = 0;
    }
    void set_rounding_mode(Term *t, int mode) { rounding_modes_[t] = mode; }
    // Terms whose deductions single propagation refuses (as those of a
    // chain that is too long) until the holds are released; a deduction
    // that empties a held term's interval is still a conflict.
    void hold(Term *t) { held_.insert(t); }
    void release_holds() { held_.clear(); }
    void set_statistics(FpDeducerStats *s) { stats_ = s; }
    const FpDeducerStats &statistics() const { return *stats_; }
    // Starts a deduction over the given intervals (an empty local map).
    void begin(FpIntervalMap &intervals)
    {
        global_ = &intervals;
        if (!local_.empty()) {
            local_.clear(); // (a clear sweeps every bucket, also of an empty map)
        }
    }
    // false on a conflict.
    bool deduce(FpIntervalMap &intervals, const FpConstraint *c, int rounds, bool single);
    bool is_unit(FpIntervalMap &intervals, const FpConstraint *c);
    void attach_literal(std::uintptr_t lit);
    bool propagate(int rounds, bool single);
    FpIntervalMap &local_intervals() { return local_; }
    const std::string &projection_name(ProjectionFn fn) const;

    // ---- primitives of the projections
    FpVarInterval &interval_of(Term *t);
    FpVarInterval &global_interval_of(Term *t);
    void set_lower(Term *t, const IEEEFloat &v);
    void set_upper(Term *t, const IEEEFloat &v);
    void set_empty(Term *t);
    void restrict_nan(Term *t, bool must_be_nan);
    int rounding_mode_of(Term *rm, bool for_lower) const;
    bool mode_fixed(Term *rm) const { return rounding_mode_of(rm, true) == rounding_mode_of(rm, false); }

    // ---- the catalogue of projections
    Term *proj_add_direct(const ProjectionBlock &b);
    Term *proj_add_inv1(const ProjectionBlock &b);
    Term *proj_add_inv2(const ProjectionBlock &b) { return proj_add_inv1(b.swapped()); }
    Term *proj_sub_direct(const ProjectionBlock &b);
    Term *proj_sub_inv1(const ProjectionBlock &b);
    Term *proj_sub_inv2(const ProjectionBlock &b);
    Term *proj_mul_direct(const ProjectionBlock &b);
    Term *proj_mul_inv1(const ProjectionBlock &b);
    Term *proj_mul_inv2(const ProjectionBlock &b) { return proj_mul_inv1(b.swapped()); }
    Term *proj_div_direct(const ProjectionBlock &b);
    Term *proj_div_inv1(const ProjectionBlock &b);
    Term *proj_div_inv2(const ProjectionBlock &b);
    Term *proj_cast_direct(const ProjectionBlock &b);
    Term *proj_cast_inv(const ProjectionBlock &b);
    Term *proj_neg_direct(const ProjectionBlock &b);
    Term *proj_neg_inv(const ProjectionBlock &b);
    Term *proj_from_int_direct(const ProjectionBlock &b);
    Term *proj_eq_arg1(const ProjectionBlock &b);
    Term *proj_eq_arg2(const ProjectionBlock &b) { return proj_eq_arg1(b.swapped()); }
    Term *proj_eq_neg_arg1(const ProjectionBlock &b);
    Term *proj_eq_neg_arg2(const ProjectionBlock &b) { return proj_eq_neg_arg1(b.swapped()); }
    Term *proj_fpeq_arg1(const ProjectionBlock &b);
    Term *proj_fpeq_arg2(const ProjectionBlock &b) { return proj_fpeq_arg1(b.swapped()); }
    Term *proj_fpeq_neg_arg1(const ProjectionBlock &b);
    Term *proj_fpeq_neg_arg2(const ProjectionBlock &b) { return proj_fpeq_neg_arg1(b.swapped()); }
    Term *proj_lt_arg1(const ProjectionBlock &b);
    Term *proj_lt_arg2(const ProjectionBlock &b);
    Term *proj_lt_neg_arg1(const ProjectionBlock &b);
    Term *proj_lt_neg_arg2(const ProjectionBlock &b);
    Term *proj_le_arg1(const ProjectionBlock &b);
    Term *proj_le_arg2(const ProjectionBlock &b);
    Term *proj_le_neg_arg1(const ProjectionBlock &b);
    Term *proj_le_neg_arg2(const ProjectionBlock &b);
    Term *proj_isnan(const ProjectionBlock &b);
    Term *proj_isnan_neg(const ProjectionBlock &b);
    Term *proj_isinf(const ProjectionBlock &b);
    Term *proj_isinf_neg(const ProjectionBlock &b);
    Term *proj_iszero(const ProjectionBlock &b);
    Term *proj_iszero_neg(const ProjectionBlock &b);
    Term *proj_issubnormal(const ProjectionBlock &b);
    Term *proj_issubnormal_neg(const ProjectionBlock &b);
    // an atom between x (left) and an offset x + y of it (right; or the
    // other way round), the atom's term as the block's result
    Term *proj_offset(const ProjectionBlock &b);
    Term *proj_offset_neg(const ProjectionBlock &b);
    // a subnormal x + y or x - y (the atom's argument as the block's
    // result): an operand's magnitude from the other's
    Term *proj_small_sum(const ProjectionBlock &b);
    // Projections that relate an atom's arguments beyond their intervals
    // (offsets); off by default.
    void set_relational(bool on) { relational_ = on; }
    // Whether a relational projection was made (its steps are sound, but
    // the interval proofs have no form for them).
    bool relational_used() const { return relational_used_; }

    TermManager *terms() const { return terms_; }

private:
    Tri nan_status(Term *t);
    Term *narrow(Term *t, const IEEEFloat &L, const IEEEFloat &U, bool changed);
    Term *direct_arith(const ProjectionBlock &b, int op);
    Term *direct_arith_bounds(const ProjectionBlock &b, int op);
    Term *nan_possible_arith(const ProjectionBlock &b, int op, int mlo, int mhi);
    Tri negative_status_of(const FpVarInterval &iv);
    Term *inverse_additive(const ProjectionBlock &b, int op, int which);
    Term *inverse_multiplicative(const ProjectionBlock &b, int op, int which);
    Term *fold_binary(int op, Term *target, const ProjectionBlock &b, bool assign);
    Term *fold_cast(Term *target, const ProjectionBlock &b, bool assign);
    Term *fold_neg(Term *target, Term *z, Term *x, bool assign);
    Term *fix_special(Term *target, int kind);
    Term *compare_step(Term *t, Term *u, int kind, bool drop_nan);
    Term *offset_step(const ProjectionBlock &b, bool negated);
    Term *offset_apart(Term *x, Term *y, int dir, int mode);
    Term *offset_by_zero(Term *atom, Term *x, bool negated);
    Term *cut_magnitude(Term *y, const IEEEFloat &v, bool from_above);
    void register_operations(Term *atom);

    LogStream *logger_;
    BoundElementManager *manager_;
    TermManager *terms_;
    bool inverse_projections_;
    bool relational_ = false;
    bool relational_used_ = false;
    FpIntervalMap *global_ = nullptr;
    FpIntervalMap local_;
    // operation projections per atom, atom projections per literal
    std::unordered_map<std::uintptr_t, std::vector<FpProjection *>> by_atom_, by_literal_;
    std::deque<FpProjection *> queue_;
    std::deque<FpProjection> pool_;
    std::unordered_map<Term *, int, TermIdHash> rounding_modes_;
    int chain_limit_ = -1;
    std::unordered_set<Term *, TermIdHash> held_;
    Term *last_deduced_ = nullptr;
    int chain_length_ = 0;
    FpDeducerStats own_stats_;
    FpDeducerStats *stats_ = &own_stats_;
};

// Values of the format of v: +-0, +-inf, NaN, the least and the largest
// positive subnormal.
IEEEFloat fp_special(const IEEEFloat &like, int kind);
enum SpecialKind { SK_NAN = 0, SK_PINF = 1, SK_NINF = 2, SK_PZERO = 3, SK_NZERO = 4, SK_MIN_SUB = 5, SK_MAX_SUB = 6 };

} // namespace qsol::fp
