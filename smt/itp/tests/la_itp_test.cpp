// LA(Q) and LA(Z) interpolants of random unsatisfiable problems split in two
// groups, every one checked against exact references: A implies I, I and B
// are contradictory, and I speaks only of the shared variables
// (Fourier-Motzkin over the rationals; enumeration of a bounded integer box
// over the integers).
#include "smt/env/Environment.h"
#include "smt/terms/TermPrinter.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/itp/Interpolator.h"
#include "smt/theory/la/itp/LaItpMapper.h"
#include "smt/theory/la/laz/LaZProof.h"
#include "smt/theory/la/laz/Solver.h"
#include "smt/theory/la/tests/la_reference.h"
#include "smt/theory/tests/itp_check.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>

using namespace qsol;
using namespace qsol::la;

namespace {

// Variables 1, 2 belong to A only, 3, 4 to both, 5, 6 to B only.
itp::TermClass var_class(int v)
{
    return v <= 2 ? itp::A_LOCAL : (v <= 4 ? itp::AB_COMMON : itp::B_LOCAL);
}

Constraint random_over(std::mt19937 &rng, const std::vector<int> &vars, bool allow_neq)
{
    Constraint c = la_ref::random_constraint(rng, static_cast<int>(vars.size()), 4, allow_neq);
    Constraint r = c;
    r.lhs = LinearCombination();
    for (const auto &e : c.lhs.entries()) {
        r.lhs.add(e.coeff, vars[e.var - 1]);
    }
    if (r.lhs.empty()) {
        r.lhs.add(Number(1L), vars[0]);
    }
    return r;
}

// The constraints of the formula (as disjuncts of conjunctions) or of its
// negation.
std::vector<std::vector<Constraint>> dnf(const Interpolant &i, bool negated)
{
    if (i.kind == Interpolant::ATOM) {
        Constraint c;
        for (const auto &e : i.lc.entries()) {
            c.lhs.add(e.coeff, e.var);
        }
        c.rhs = negate(i.lc.constant());
        c.kind = negated ? (i.strict ? LE : LT) : (i.strict ? GT : GE);
        return {{c}};
    }
    const bool conj = (i.kind == Interpolant::AND) != negated;
    std::vector<std::vector<Constraint>> out;
    if (conj) {
        out.push_back({});
        for (const auto &a : i.args) {
            std::vector<std::vector<Constraint>> next;
            for (const auto &left : out) {
                for (const auto &right : dnf(a, negated)) {
                    auto both = left;
                    both.insert(both.end(), right.begin(), right.end());
                    next.push_back(both);
                }
            }
            out.swap(next);
        }
    } else {
        for (const auto &a : i.args) {
            for (auto &d : dnf(a, negated)) {
                out.push_back(d);
            }
        }
    }
    return out;
}

bool q_sat_with(const std::vector<Constraint> &base, const Interpolant &i, bool negated)
{
    for (const auto &d : dnf(i, negated)) {
        auto all = base;
        all.insert(all.end(), d.begin(), d.end());
        if (la_ref::q_sat(all)) {
            return true;
        }
    }
    return false;
}

struct SplitProblem {
    explicit SplitProblem(bool integer)
        : counter(6), simplex(true, 0), slacks(counter), laz(simplex, slacks, true, 3), integer(integer)
    {
        if (integer) {
            for (int v = 1; v <= 6; ++v) {
                laz.set_integer_var(v);
            }
        }
    }
    void add(const Constraint &c, bool in_a)
    {
        all.push_back(c);
        (in_a ? a : b).push_back(c);
        is_a.push_back(in_a);
        Constraint t = c;
        if (integer) {
            laz::tighten_integer_constraint(t);
        }
        slacks.tell(simplex, static_cast<int>(all.size()), t, integer);
    }
    // Pushes everything and checks; false when unsatisfiable.
    bool solve()
    {
        for (std::size_t i = 1; i <= all.size(); ++i) {
            if (!simplex.push_constraint(static_cast<int>(i))) {
                proof = simplex.conflict_proof_;
                proof->add_ref();
                return false;
            }
        }
        if (!integer) {
            if (simplex.check(false)) {
                return true;
            }
            proof = simplex.conflict_proof_;
            proof->add_ref();
            return false;
        }
        laz::Solver::Result r = laz.check(0);
        EXPECT_NE(r, laz::Solver::UNDEF);
        if (r != laz::Solver::UNSAT) {
            return true;
        }
        proof = laz.take_conflict_proof();
        return false;
    }
    Interpolant interpolate()
    {
        SimplexItpContext ctx(
            simplex, slacks, [this](int i) { return is_a.at(i - 1); }, var_class);
        return Interpolator().get_interpolant(ctx, proof);
    }
    ~SplitProblem() { release_proof(proof); }
    SimpleVariableCounter counter;
    Solver simplex;
    SlackTable slacks;
    laz::Solver laz;
    bool integer;
    std::vector<Constraint> all, a, b;
    std::vector<bool> is_a;
    LaProof *proof = nullptr;
};

void expect_shared_only(const Interpolant &i)
{
    for (int v : i.variables()) {
        EXPECT_EQ(var_class(v), itp::AB_COMMON) << "x" << v << " in " << i.to_string();
    }
}

TEST(LaInterpolation, RationalInterpolantsOfRandomSplits)
{
    std::mt19937 rng(31337);
    int done = 0, with_diseq = 0;
    for (int round = 0; round < 3000 && done < 150; ++round) {
        const bool neq = round % 3 == 2;
        SplitProblem p(false);
        const int na = 2 + static_cast<int>(rng() % 3), nb = 2 + static_cast<int>(rng() % 3);
        for (int i = 0; i < na + nb; ++i) {
            const bool in_a = (i % 2 == 0) ? i / 2 < na : i / 2 >= nb;
            p.add(random_over(rng, in_a ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{3, 4, 5, 6}, neq), in_a);
        }
        if (p.solve()) {
            continue;
        }
        ASSERT_FALSE(la_ref::q_sat(p.all)) << round;
        ++done;
        with_diseq += neq;
        Interpolant i = p.interpolate();
        expect_shared_only(i);
        EXPECT_FALSE(q_sat_with(p.a, i, true)) << "A does not imply " << i.to_string() << " (round " << round << ")";
        EXPECT_FALSE(q_sat_with(p.b, i, false)) << i.to_string() << " is consistent with B (round " << round << ")";
    }
    EXPECT_GE(done, 150);
    EXPECT_GT(with_diseq, 10);
}

// Whether some integer point of the box [-r, r]^6 satisfies all of `cs` and
// makes `i` evaluate to `want`.
bool z_point(const std::vector<Constraint> &cs, const Interpolant &i, bool want, int r)
{
    std::map<int, Number> pt;
    std::function<bool(int)> rec = [&](int v) {
        if (v > 6) {
            for (const auto &c : cs) {
                if (!la_ref::holds(c, pt)) {
                    return false;
                }
            }
            return i.eval(pt) == want;
        }
        for (long x = -r; x <= r; ++x) {
            pt[v] = Number(x);
            // Prune early: constraints over variables fixed so far.
            bool ok = true;
            for (const auto &c : cs) {
                if (!c.lhs.empty() && c.lhs.entries().back().var <= v && !la_ref::holds(c, pt)) {
                    ok = false;
                    break;
                }
            }
            if (ok && rec(v + 1)) {
                return true;
            }
        }
        return false;
    };
    return rec(1);
}

TEST(LaInterpolation, IntegerInterpolantsOfRandomSplits)
{
    std::mt19937 rng(4711);
    int done = 0, rational_sat = 0;
    for (int round = 0; round < 3000 && done < 60; ++round) {
        SplitProblem p(true);
        auto box = [&](int v, bool in_a) {
            Constraint lo, hi;
            lo.lhs.add(Number(1L), v);
            lo.kind = GE;
            lo.rhs = Number(-2L);
            hi = lo;
            hi.kind = LE;
            hi.rhs = Number(2L);
            p.add(lo, in_a);
            p.add(hi, in_a);
        };
        for (int v : {1, 2, 3, 4}) {
            box(v, true);
        }
        for (int v : {3, 4, 5, 6}) {
            box(v, false);
        }
        for (int i = 0; i < 4; ++i) {
            const bool in_a = i % 2 == 0;
            Constraint c = random_over(rng, in_a ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{3, 4, 5, 6},
                                       round % 4 == 3);
            c.rhs = Number(static_cast<long>(rng() % 7) - 3);
            p.add(c, in_a);
        }
        if (p.solve()) {
            continue;
        }
        ++done;
        rational_sat += la_ref::q_sat(p.all);
        Interpolant i = p.interpolate();
        expect_shared_only(i);
        EXPECT_FALSE(z_point(p.a, i, false, 2)) << "A does not imply " << i.to_string() << " (round " << round << ")";
        EXPECT_FALSE(z_point(p.b, i, true, 2)) << i.to_string() << " is consistent with B (round " << round << ")";
    }
    EXPECT_GE(done, 60);
    EXPECT_GT(rational_sat, 5);
}

TEST(LaInterpolation, TextAndConstants)
{
    LinearCombination lc;
    lc.add(Number(2L), 3);
    lc.add_constant(Number(-1L));
    Interpolant a = Interpolant::atom(lc, true);
    EXPECT_EQ(a.to_string(), "(2*x3 + -1 > 0)");
    LinearCombination k;
    k.add_constant(Number(-1L));
    EXPECT_TRUE(Interpolant::atom(k, false).is_false());
    EXPECT_TRUE(Interpolant::atom(LinearCombination(), false).is_true());
    EXPECT_TRUE(Interpolant::atom(LinearCombination(), true).is_false());
    Interpolant j = Interpolant::join(Interpolant::OR, a, Interpolant::atom(k, false));
    EXPECT_EQ(j.to_string(), a.to_string());
}

} // namespace

namespace {

// Interpolants as terms: atoms built from mapped terms, interpolated, turned
// back into terms and mapped again must say the same on random points.
TEST(LaInterpolation, InterpolantsAsTerms)
{
    for (bool integer : {false, true}) {
        TermManager tm;
        LinearTermMapper mapper(tm);
        Type *type = integer ? tm.get_int_type() : tm.get_real_type();
        Term *x = tm.make_constant(tm.make_symbol("x", type));
        Term *y = tm.make_constant(tm.make_symbol("y", type));
        Term *z = tm.make_constant(tm.make_symbol("z", type));
        Term *two = tm.make_int_number(2), *three = tm.make_int_number(3);
        // A: 2x <= y, y < 3 (A-local y); B: x >= z, 2z >= 3 (B-local z).
        std::vector<std::pair<Term *, bool>> atoms = {
            {tm.make_leq(tm.make_times(two, x), y), false},
            {tm.make_leq(three, y), true},
            {tm.make_leq(z, x), false},
            {tm.make_leq(three, tm.make_times(two, z)), false},
        };
        Solver simplex(true, 0);
        SlackTable slacks(mapper);
        std::vector<bool> in_a;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            Constraint c;
            const int idx = mapper.map_literal(atoms[i].first, atoms[i].second, &c, true);
            ASSERT_TRUE(slacks.tell(simplex, idx, c, integer));
            in_a.push_back(i < 2);
        }
        bool ok = true;
        for (std::size_t i = 1; i <= atoms.size() && ok; ++i) {
            ok = simplex.push_constraint(static_cast<int>(i));
        }
        ok = ok && simplex.check(false);
        ASSERT_FALSE(ok) << integer;
        const int vx = mapper.var_of_term(x, true);
        SimplexItpContext ctx(
            simplex, slacks, [&](int i) { return in_a.at(i - 1); },
            [&](int v) { return v == vx ? itp::AB_COMMON : (mapper.term_of_var(v) == y ? itp::A_LOCAL : itp::B_LOCAL); });
        Interpolant i = Interpolator().get_interpolant(ctx, simplex.conflict_proof_);
        ASSERT_EQ(i.variables(), std::vector<int>{vx}) << i.to_string();
        Term *t = LaItpMapper(tm, mapper).to_term(i);
        ASSERT_NE(t, nullptr);
        const bool negated = t->get_decl() == tm.get_not_decl();
        Term *atom = negated ? t->get_arg(0) : t;
        Constraint back = mapper.to_constraint(atom, negated);
        for (long v = -6; v <= 6; ++v) {
            std::map<int, Number> pt{{vx, Number(v)}};
            if (!integer) {
                pt[vx] /= Number(4L);
            }
            EXPECT_EQ(i.eval(pt), la_ref::holds(back, pt)) << tm.term_to_string(t) << " at " << pt[vx];
        }
    }
}

} // namespace

namespace {

// Equalities over the integers that have rational solutions but no integer
// one: the refutation comes from the equality elimination, and its
// interpolant is a congruence or an equation over the shared variables.
TEST(LaInterpolation, IntegerOnlyInfeasibleEqualities)
{
    std::mt19937 rng(2718);
    int done = 0, congruences = 0, from_elimination = 0;
    auto coeff = [&](int span) { return static_cast<long>(rng() % (2 * span + 1)) - span; };
    for (int round = 0; round < 4000 && done < 60; ++round) {
        SplitProblem p(true);
        // Within the box [-3, 3] (so that the checks below see every point),
        // local variables get coefficients that share a factor, so that the
        // local parts only reach a residue class of the shared ones.
        for (int v = 1; v <= 6; ++v) {
            for (const bool in_a : {true, false}) {
                if ((in_a && v >= 5) || (!in_a && v <= 2)) {
                    continue;
                }
                Constraint lo;
                lo.lhs.add(Number(1L), v);
                lo.kind = GE;
                lo.rhs = Number(-3L);
                Constraint hi = lo;
                hi.kind = LE;
                hi.rhs = Number(3L);
                p.add(lo, in_a);
                p.add(hi, in_a);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const bool in_a = side == 0;
            const long f = 2 + static_cast<long>(rng() % 2);
            const int neqs = 1 + static_cast<int>(rng() % 2);
            for (int k = 0; k < neqs; ++k) {
                Constraint c;
                c.kind = la::EQ;
                const int local0 = in_a ? 1 : 5;
                c.lhs.add(Number(f * (coeff(2) | 1)), local0);
                if (rng() % 2) {
                    c.lhs.add(Number(f * coeff(2)), local0 + 1);
                }
                c.lhs.add(Number(coeff(3)), 3);
                if (rng() % 2) {
                    c.lhs.add(Number(coeff(3)), 4);
                }
                c.rhs = Number(coeff(4));
                p.add(c, in_a);
            }
        }
        if (!la_ref::q_sat(p.all) || p.solve()) {
            continue;
        }
        ++done;
        if (auto *eq = dynamic_cast<laz::LaZEqSubProof *>(p.proof)) {
            ++from_elimination;
            // The conflict names what the refutation uses.
            std::set<int> used;
            for (const auto &e : eq->equations) {
                used.insert(e.index);
                if (e.upper != 0) {
                    used.insert(e.upper);
                }
            }
            EXPECT_EQ(std::vector<int>(used.begin(), used.end()), p.laz.conflict()) << round;
        }
        Interpolant i = p.interpolate();
        congruences += i.to_string().find("mod") != std::string::npos;
        expect_shared_only(i);
        EXPECT_FALSE(z_point(p.a, i, false, 3)) << "A does not imply " << i.to_string() << " (round " << round << ")";
        EXPECT_FALSE(z_point(p.b, i, true, 3)) << i.to_string() << " is consistent with B (round " << round << ")";
    }
    EXPECT_GE(done, 60);
    EXPECT_GT(from_elimination, 30);
    EXPECT_GT(congruences, 10);
}

// Equalities read from two bounds: x3 >= 1 in A, x3 <= 1 in B, with
// x3 = 2 x1 (A) or x4 = 2 x5 + x3 + 1 (B; x4 shared and odd by A).
TEST(LaInterpolation, EqualityFromBoundsOnBothSides)
{
    for (int round = 0; round < 2; ++round) {
        SplitProblem p(true);
        auto c = [](std::vector<std::pair<long, int>> lhs, ConstraintKind k, long rhs) {
            Constraint r;
            for (auto [a, v] : lhs) {
                r.lhs.add(Number(a), v);
            }
            r.kind = k;
            r.rhs = Number(rhs);
            return r;
        };
        p.add(c({{1, 3}}, GE, 1), true);
        p.add(c({{1, 3}}, LE, 1), false);
        if (round == 0) {
            p.add(c({{1, 3}, {-2, 1}}, la::EQ, 0), true);
        } else {
            p.add(c({{1, 4}, {-2, 1}}, la::EQ, 1), true);
            p.add(c({{1, 4}, {-2, 5}, {-1, 3}}, la::EQ, 1), false);
        }
        for (int v = 1; v <= 6; ++v) {
            p.add(c({{1, v}}, GE, -3), v <= 4);
            p.add(c({{1, v}}, LE, 3), v >= 3);
        }
        ASSERT_FALSE(p.solve());
        ASSERT_NE(dynamic_cast<laz::LaZEqSubProof *>(p.proof), nullptr) << round;
        Interpolant i = p.interpolate();
        expect_shared_only(i);
        EXPECT_FALSE(z_point(p.a, i, false, 3)) << "A does not imply " << i.to_string();
        EXPECT_FALSE(z_point(p.b, i, true, 3)) << i.to_string() << " is consistent with B";
    }
}

// A context over a fixed table of bound constraints on problem variables.
class TableContext : public ItpContext {
public:
    void add(int index, int var, long bound, int kind, bool in_a)
    {
        BoundConstraint b;
        b.var = var;
        b.bound = BoundValue::make(Number(bound), 0L);
        b.flags = static_cast<uint8_t>(kind);
        rows_[index] = {b, in_a};
    }
    void define(int var, const LinearCombination &lc) { defs_[var] = lc; }
    void set_class(int var, itp::TermClass k) { classes_[var] = k; }
    bool is_a(int index) const override { return rows_.at(index).second; }
    itp::TermClass var_class(int var) const override
    {
        auto it = classes_.find(var);
        return it == classes_.end() ? itp::AB_COMMON : it->second;
    }
    const BoundConstraint &constraint(int index) const override { return rows_.at(index).first; }
    LinearCombination definition(int var) const override
    {
        auto it = defs_.find(var);
        if (it != defs_.end()) {
            return it->second;
        }
        LinearCombination lc;
        lc.add(Number(1L), var);
        return lc;
    }

private:
    std::map<int, std::pair<BoundConstraint, bool>> rows_;
    std::map<int, LinearCombination> defs_;
    std::map<int, itp::TermClass> classes_;
};

// Refutations of integer equalities: the A equalities' share of the
// refuting combination, projected on the common variables.
TEST(LaInterpolation, EquationProjections)
{
    // x1 A-local, x2 common, x3 B-local; slacks 10 = 2x1 + 3x2, 11 = 3x2 - 2x3,
    // 12 = 4x1 + 2x2, 13 = 2x2 - 4x3.
    auto lc = [](std::vector<std::pair<long, int>> es) {
        LinearCombination r;
        for (auto [c, v] : es) {
            r.add(Number(c), v);
        }
        return r;
    };
    struct Case {
        const char *name;
        std::vector<laz::LaZEqSubProof::Equation> eqs;
        bool a10, a11;
        std::string itp;
    };
    using Eq = laz::LaZEqSubProof::Equation;
    const Number quarter = la::div(Number(1L), Number(4L));
    const std::vector<Case> cases = {
        {"no equation", {}, true, false, "true"},
        // 2x1 + 3x2 = 5 (A) and 3x2 - 2x3 = 0 (B): 2x1 + 2x3 = 5.
        {"congruence", {Eq{1, 0, Number(1L)}, Eq{2, 0, Number(-1L)}}, true, false, "(3*x2 + -5 = 0 mod 2)"},
        {"swapped sides", {Eq{1, 0, Number(1L)}, Eq{2, 0, Number(-1L)}}, false, true, "(-3*x2 + 0 = 0 mod 2)"},
        {"all in A", {Eq{1, 0, Number(1L)}, Eq{2, 0, Number(-1L)}}, true, true, "false"},
        {"all in B", {Eq{1, 0, Number(1L)}, Eq{2, 0, Number(-1L)}}, false, false, "true"},
        // A quarter of 4x1 + 2x2 = 2 (A) and of 2x2 - 4x3 = 0 (B): x1 + x3 = 1/2;
        // A's share x1 + x2/2 - 1/2 scaled back to integers.
        {"rational multipliers", {Eq{3, 0, quarter}, Eq{4, 0, la::negate(quarter)}}, true, false,
         "(1*x2 + -1 = 0 mod 2)"},
    };
    for (const Case &c : cases) {
        TableContext ctx;
        // The local variables go with the sides of their equalities.
        ctx.set_class(1, c.a10 || !c.a11 ? itp::A_LOCAL : itp::B_LOCAL);
        ctx.set_class(3, c.a10 || !c.a11 ? itp::B_LOCAL : itp::A_LOCAL);
        ctx.define(10, lc({{2, 1}, {3, 2}}));
        ctx.define(11, lc({{3, 2}, {-2, 3}}));
        ctx.define(12, lc({{4, 1}, {2, 2}}));
        ctx.define(13, lc({{2, 2}, {-4, 3}}));
        ctx.add(1, 10, 5, EQUAL, c.a10);
        ctx.add(2, 11, 0, EQUAL, c.a11);
        ctx.add(3, 12, 2, EQUAL, c.a10);
        ctx.add(4, 13, 0, EQUAL, c.a11);
        LaProof *p = new laz::LaZEqSubProof(c.eqs);
        EXPECT_EQ(Interpolator().get_interpolant(ctx, p).to_string(), c.itp) << c.name;
        p->release();
    }
}

// An implied literal's refutation and a split equality's halves: the
// negated implied literal counts on its side, a fake hypothesis with its
// own combination on its side.
TEST(LaInterpolation, ImpliedLiteralsAndFakeHypotheses)
{
    struct Case {
        bool hyp_in_a;     // x <= 0
        bool implied_in_a; // x <= 5, refuted by x > 5
        const char *itp;
    };
    for (const Case &c : {Case{true, false, "(-1*x1 + 0 >= 0)"}, Case{false, true, "(1*x1 + -5 > 0)"},
                          Case{true, true, "false"}, Case{false, false, "true"}}) {
        TableContext ctx;
        ctx.add(1, 1, 0, UPPER, c.hyp_in_a);
        ctx.add(3, 1, 5, UPPER, c.implied_in_a);
        LaProof *p = new LaCombImp(3, 0, new LaHyp(1, 0));
        EXPECT_EQ(Interpolator().get_interpolant(ctx, p).to_string(), c.itp);
        p->release();
    }
    // x - k >= 0 (a fake A hypothesis) against k - x - 1 >= 0 (B).
    TableContext ctx;
    ctx.add(2, 1, 1, UPPER, false);
    ctx.add(4, 1, 0, LOWER, true);
    auto *def = new LinearCombination;
    def->add(Number(1L), 1);
    def->add(Number(-1L), 2);
    LaProof *p = new LaComb(nullptr, new LaFakeHyp(4, 0, def), nullptr, new LaHyp(2, 0));
    EXPECT_EQ(Interpolator().get_interpolant(ctx, p).to_string(), "(1*x1 + -1*x2 >= 0)");
    p->release();
}

// A: x = 2y, B: x = 2z + 1 has no integer solution; the interpolant says
// that x is even, as a term of the term manager.
TEST(LaInterpolation, ParityInterpolantAsTerm)
{
    TermManager tm;
    LinearTermMapper mapper(tm);
    Type *type = tm.get_int_type();
    Term *x = tm.make_constant(tm.make_symbol("x", type));
    Term *y = tm.make_constant(tm.make_symbol("y", type));
    Term *z = tm.make_constant(tm.make_symbol("z", type));
    Term *two = tm.make_int_number(2);
    std::vector<Term *> atoms = {tm.make_equal(x, tm.make_times(two, y)),
                                 tm.make_equal(x, tm.make_plus(tm.make_times(two, z), tm.make_int_number(1)))};
    Solver simplex(true, 0);
    SlackTable slacks(mapper);
    laz::Solver laz(simplex, slacks, true, 1);
    for (Term *t : atoms) {
        Constraint c;
        const int idx = mapper.map_literal(t, false, &c, true);
        laz::tighten_integer_constraint(c);
        ASSERT_TRUE(slacks.tell(simplex, idx, c, true));
    }
    for (Term *v : {x, y, z}) {
        laz.set_integer_var(mapper.var_of_term(v, true));
    }
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(simplex.push_constraint(i));
    }
    ASSERT_EQ(laz.check(0), laz::Solver::UNSAT);
    LaProof *proof = laz.take_conflict_proof();
    ASSERT_NE(dynamic_cast<laz::LaZEqSubProof *>(proof), nullptr);
    const int vx = mapper.var_of_term(x, true), vy = mapper.var_of_term(y, true);
    SimplexItpContext ctx(
        simplex, slacks, [](int i) { return i == 1; },
        [&](int v) { return v == vx ? itp::AB_COMMON : (v == vy ? itp::A_LOCAL : itp::B_LOCAL); });
    Interpolant i = Interpolator().get_interpolant(ctx, proof);
    proof->release();
    for (long v = -4; v <= 4; ++v) {
        EXPECT_EQ(i.eval({{vx, Number(v)}}), v % 2 == 0) << i.to_string();
    }
    Term *t = LaItpMapper(tm, mapper).to_term(i);
    Number modulus;
    ASSERT_TRUE(tm.is_int_mod_congr_decl(t->get_decl(), &modulus)) << tm.term_to_string(t);
    EXPECT_EQ(modulus, Number(2L));
}

// A branch lemma over a rational r that an equality ties to integers:
// not eq, or row <= 0, or row >= 1. Split between the sides, the
// interpolant says whether r is an integer; on one side, a constant; a tied
// variable that is not shared cannot be named.
TEST(LaInterpolation, TiedRationalLemmaInterpolants)
{
    TermManager tm;
    Type *real = tm.get_real_type();
    Term *r = tm.make_constant(tm.make_symbol("r", real));
    Term *a = tm.make_constant(tm.make_symbol("a", real));
    Term *b = tm.make_constant(tm.make_symbol("b", real));
    Term *zero = tm.make_number(Number(0L)), *one = tm.make_number(Number(1L));
    itp::TermClassifier cl(tm);
    cl.add_formula_to_a(tm.make_leq(a, r));
    cl.add_formula_to_b(tm.make_leq(r, b));
    auto lit = [](Term *t, bool neg) { return reinterpret_cast<std::uintptr_t>(t) | (neg ? 1u : 0u); };
    auto lemma = [&](Term *eq, Term *row, Term *tied) {
        return laz::LaZBBLemma(lit(tm.make_leq(row, zero), false), lit(tm.make_leq(one, row), false), lit(eq, true),
                               tied);
    };
    Term *integral = tm.make_equal(r, tm.make_floor(r));
    Term *eq_a = tm.make_equal(r, a), *eq_b = tm.make_equal(r, b);
    Term *row_a = tm.make_plus(r, a), *row_b = tm.make_plus(r, b);
    struct Case {
        const char *name;
        Term *eq, *row, *want;
    };
    const std::vector<Case> cases = {
        {"equality in A, row in B", eq_a, row_b, integral},
        {"row in A, equality in B", eq_b, row_a, tm.make_not(integral)},
        {"all in A", eq_a, row_a, tm.make_false()},
        {"all in B", eq_b, row_b, tm.make_true()},
        {"a shared row counts as A", eq_b, r, tm.make_not(integral)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Interpolator::itp_bb_lemma(tm, cl, lemma(c.eq, c.row, r)), c.want) << tm.term_to_string(c.want);
    }
    // The tied variable a is A's own: no interpolant names it.
    EXPECT_THROW(Interpolator::itp_bb_lemma(tm, cl, lemma(tm.make_equal(a, r), row_b, a)), Interpolator::error);
}

// A branch lemma over a row that several equalities tie to the integers:
// not eq_1, ..., or row <= 0, or row >= 1, each tie with its share of the
// row's rational part and its value. The interpolant speaks of the ties of
// the side that does not hold the row: with the row in B, A's shares less
// their values are an integer; with the row in A, B's are not.
TEST(LaInterpolation, RowTiedThroughSeveralEqualitiesInterpolants)
{
    TermManager tm;
    Type *real = tm.get_real_type();
    Term *r = tm.make_constant(tm.make_symbol("r", real));
    Term *s = tm.make_constant(tm.make_symbol("s", real));
    Term *a = tm.make_constant(tm.make_symbol("a", real));
    Term *b = tm.make_constant(tm.make_symbol("b", real));
    Term *zero = tm.make_number(Number(0L)), *one = tm.make_number(Number(1L));
    itp::TermClassifier cl(tm);
    cl.add_formula_to_a(tm.make_and(tm.make_leq(a, r), tm.make_leq(a, s)));
    cl.add_formula_to_b(tm.make_and(tm.make_leq(r, b), tm.make_leq(s, b)));
    auto lit = [](Term *t, bool neg) { return reinterpret_cast<std::uintptr_t>(t) | (neg ? 1u : 0u); };
    Term *eq_ra = tm.make_equal(r, a), *eq_rb = tm.make_equal(r, b);
    Term *eq_sa = tm.make_equal(s, a), *eq_sb = tm.make_equal(s, b);
    Term *low_a = tm.make_leq(a, s), *low_b = tm.make_leq(b, s);
    Term *row_a = tm.make_plus(r, a), *row_b = tm.make_plus(s, b);
    const Number half = la::div(Number(1L), Number(2L)), third = la::div(Number(1L), Number(3L));
    auto integral = [&](Term *t) { return tm.make_equal(t, tm.make_floor(t)); };
    using Tie = laz::LaZBBLemma::Tie;
    struct Case {
        const char *name;
        std::vector<Tie> ties;
        Term *row, *want; // want null: refused
    };
    const std::vector<Case> cases = {
        {"one tie in A, one in B, the row in B",
         {{lit(eq_ra, true), r, half}, {lit(eq_sb, true), s, third}},
         row_b,
         integral(tm.make_plus(r, tm.make_number(la::negate(half))))},
        {"one tie in A, one in B, the row in A",
         {{lit(eq_ra, true), r, half}, {lit(eq_sb, true), s, third}},
         row_a,
         tm.make_not(integral(tm.make_plus(s, tm.make_number(la::negate(third)))))},
        {"both ties in A, the row in B",
         {{lit(eq_ra, true), r, Number(0L)}, {lit(eq_sa, true), s, half}},
         row_b,
         integral(tm.make_plus(tm.make_plus(r, s), tm.make_number(la::negate(half))))},
        {"both ties in B, the row in A",
         {{lit(eq_rb, true), r, Number(0L)}, {lit(eq_sb, true), s, Number(0L)}},
         row_a,
         tm.make_not(integral(tm.make_plus(r, s)))},
        {"all in A", {{lit(eq_ra, true), r, half}, {lit(eq_sa, true), s, half}}, row_a, tm.make_false()},
        {"all in B", {{lit(eq_rb, true), r, half}, {lit(eq_sb, true), s, half}}, row_b, tm.make_true()},
        {"a tie of two bounds on one side",
         {{lit(eq_ra, true), r, half}, {lit(low_b, true), s, half, lit(eq_sb, true)}},
         row_b,
         integral(tm.make_plus(r, tm.make_number(la::negate(half))))},
        {"a tie of two bounds split between the sides",
         {{lit(eq_ra, true), r, half}, {lit(low_a, true), s, half, lit(eq_sb, true)}},
         row_b,
         nullptr},
        {"a share naming A's own symbol", {{lit(eq_ra, true), a, half}, {lit(eq_sb, true), s, half}}, row_b, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const laz::LaZBBLemma lemma(lit(tm.make_leq(c.row, zero), false), lit(tm.make_leq(one, c.row), false), c.ties);
        if (!c.want) {
            EXPECT_THROW(Interpolator::itp_bb_lemma(tm, cl, lemma), Interpolator::error);
            continue;
        }
        EXPECT_EQ(Interpolator::itp_bb_lemma(tm, cl, lemma), c.want) << tm.term_to_string(c.want);
    }
}

// The lemmas of the integer solver: the negated clause split by sides.
TEST(LaInterpolation, LemmaInterpolants)
{
    TermManager tm;
    Type *type = tm.get_int_type();
    Term *a = tm.make_constant(tm.make_symbol("a", type));
    Term *s = tm.make_constant(tm.make_symbol("s", type));
    Term *b = tm.make_constant(tm.make_symbol("b", type));
    Term *zero = tm.make_int_number(0);
    itp::TermClassifier cl(tm);
    cl.add_formula_to_a(tm.make_leq(a, s));
    cl.add_formula_to_b(tm.make_leq(s, b));
    Term *pa = tm.make_leq(a, zero), *pb = tm.make_leq(b, zero), *ps = tm.make_leq(s, zero);
    auto lit = [](Term *t, bool neg) { return reinterpret_cast<std::uintptr_t>(t) | (neg ? 1u : 0u); };
    struct Case {
        std::uintptr_t l1, l2, l3;
        Term *want;
    };
    const std::vector<Case> bb = {
        {lit(pa, false), lit(pb, true), 0, tm.make_not(pa)},  // one literal per side
        {lit(pa, true), lit(pb, false), 0, pa},               // a negated A literal
        {lit(pa, false), lit(ps, true), 0, tm.make_false()},  // shared atoms count as A
        {lit(pb, false), lit(pb, true), 0, tm.make_true()},   // all B
        {lit(pa, false), lit(ps, false), lit(pb, true), tm.make_not(pb)}, // two A, one B
    };
    for (const Case &c : bb) {
        EXPECT_EQ(Interpolator::itp_bb_lemma(tm, cl, laz::LaZBBLemma(c.l1, c.l2, c.l3)), c.want)
            << tm.term_to_string(c.want);
    }
    Term *ea = tm.make_equal(a, s), *p = tm.make_leq(a, s), *q = tm.make_leq(s, a);
    Term *eb = tm.make_equal(b, s), *pb2 = tm.make_leq(b, s), *qb = tm.make_leq(s, b);
    EXPECT_EQ(Interpolator::itp_eq_split_lemma(tm, cl, LaEqSplitLemma(ea, pb2, qb)), tm.make_not(ea));
    EXPECT_EQ(Interpolator::itp_eq_split_lemma(tm, cl, LaEqSplitLemma(eb, p, q)), eb);
    EXPECT_EQ(Interpolator::itp_eq_split_lemma(tm, cl, LaEqSplitLemma(eb, pb2, qb)), tm.make_true());
    Term *ab = tm.make_equal(a, b);
    EXPECT_THROW(Interpolator::itp_eq_split_lemma(tm, cl, LaEqSplitLemma(ab, p, q)), Interpolator::error);
}

} // namespace

namespace {

// A problem over terms: literals told to a simplex with proofs, each on a
// side of the classifier.
struct TermProblem {
    explicit TermProblem(bool integer = false)
        : integer(integer), host(config), tm(host.get_term_manager()), mapper(tm), simplex(true, 0), slacks(mapper),
          laz(simplex, slacks, true, 5), itp_mapper(tm, mapper), classifier(tm), map(tm)
    {
    }
    Term *var(const char *name)
    {
        Term *t = tm.make_constant(tm.make_symbol(name, integer ? tm.get_int_type() : tm.get_real_type()));
        if (integer) {
            laz.set_integer_var(mapper.var_of_term(t, false));
        }
        return t;
    }
    Term *lin(std::vector<std::pair<long, Term *>> sum, long k)
    {
        Term *s = tm.make_int_number(k);
        for (auto [c, t] : sum) {
            s = tm.make_plus(s, tm.make_times(tm.make_int_number(c), t));
        }
        return s;
    }
    // side: 'A', 'B', or 0 for a literal no side holds.
    int tell(Term *atom, bool negated, char side)
    {
        Constraint c;
        const int idx = mapper.map_literal(atom, negated, &c, true);
        if (integer) {
            laz::tighten_integer_constraint(c);
        }
        if (told.insert(idx).second) {
            EXPECT_TRUE(slacks.tell(simplex, idx, c, integer));
        }
        Term *lit = negated ? tm.make_not(atom) : atom;
        if (side == 'A') {
            classifier.add_formula_to_a(lit);
            a.push_back(lit);
        } else if (side == 'B') {
            classifier.add_formula_to_b(lit);
            b.push_back(lit);
        }
        return idx;
    }
    // Pushes the constraints and returns the refutation (null when they
    // are consistent); everything is popped again.
    LaProof *refute(const std::vector<int> &indices)
    {
        std::size_t pushed = 0;
        bool ok = true;
        for (int i : indices) {
            ++pushed;
            if (!(ok = simplex.push_constraint(i))) {
                break;
            }
        }
        LaProof *p = nullptr;
        if (!ok || !simplex.check(false)) {
            p = simplex.conflict_proof_;
            p->add_ref();
        } else if (integer) {
            const laz::Solver::Result r = laz.check(0);
            undecided = r == laz::Solver::UNDEF;
            p = r == laz::Solver::UNSAT ? laz.take_conflict_proof() : nullptr;
        }
        while (pushed-- > 0) {
            simplex.pop_constraint();
        }
        return p;
    }
    bool integer;
    bool undecided = false;
    Configuration config;
    Environment host; // owns the terms, for the checks by the solver
    TermManager &tm;
    LinearTermMapper mapper;
    Solver simplex;
    SlackTable slacks;
    laz::Solver laz;
    LaItpMapper itp_mapper;
    std::vector<Term *> a, b; // the literals of the sides
    itp::TermClassifier classifier;
    EqSubstMap map;
    std::set<int> told;
};

// Every hypothesis counted as A: the interpolant is false exactly when each
// refuted case sums to a contradiction.
class EverythingInA : public ItpContext {
public:
    explicit EverythingInA(const ItpContext &c) : c_(c) {}
    bool is_a(int) const override { return true; }
    itp::TermClass var_class(int v) const override { return c_.var_class(v); }
    const BoundConstraint &constraint(int i) const override { return c_.constraint(i); }
    LinearCombination definition(int v) const override { return c_.definition(v); }

private:
    const ItpContext &c_;
};

// A: a = x + 1, B: 2b = 2x + 2 (x shared) refute a != b. The split gives
// k = x + 1 with a refutation of a != k from A alone and one of b != k from
// B alone; a later refutation using a = b is rewritten over the halves and
// interpolated over x.
TEST(LaInterpolation, SplitOfAnAbMixedEquality)
{
    for (bool reversed : {false, true}) {
        TermProblem p;
        Term *a = p.var("a"), *b = p.var("b"), *x = p.var("x");
        Term *eq = reversed ? p.tm.make_equal(b, a) : p.tm.make_equal(a, b);
        const int ia = p.tell(p.tm.make_equal(a, p.lin({{1, x}}, 1)), false, 'A');
        const int ib = p.tell(p.tm.make_equal(p.lin({{2, b}}, 0), p.lin({{2, x}}, 2)), false, 'B');
        const int ineq = p.tell(eq, true, 0);
        LaProof *proof = p.refute({ia, ib, ineq});
        ASSERT_NE(dynamic_cast<LaNeq *>(proof), nullptr);
        ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
        EXPECT_THROW(Interpolator().get_interpolant(ctx, proof), Interpolator::error);
        Interpolator itp;
        auto [pa, pb] = itp.split_proof(ctx, p.itp_mapper, p.classifier, proof, p.map);
        proof->release();
        ASSERT_NE(pa, nullptr);
        ASSERT_NE(pb, nullptr);
        const EqSubstMap::Entry *e = p.map.lookup(eq);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->a, a);
        EXPECT_EQ(e->b, b);
        LinearCombination k, want;
        ASSERT_TRUE(p.itp_mapper.linearize(e->c, k));
        want.add(Number(1L), p.mapper.var_of_term(x, true));
        want.add_constant(Number(1L));
        EXPECT_TRUE(k.equals(want)) << k.to_string(true);
        EXPECT_EQ(p.classifier.classify(p.tm.make_equal(a, e->c)), itp::A_LOCAL);
        EXPECT_EQ(p.classifier.classify(p.tm.make_equal(b, e->c)), itp::B_LOCAL);
        // Each part refutes its half with its own side's hypotheses only.
        EXPECT_TRUE(itp.get_interpolant(ctx, pa).is_false());
        EXPECT_TRUE(itp.get_interpolant(ctx, pb).is_true());
        EXPECT_TRUE(itp.get_interpolant(EverythingInA(ctx), pb).is_false());
        pa->release();
        pb->release();

        // A: a >= 5, B: b <= 3, with a = b.
        const int ilo = p.tell(p.tm.make_leq(p.tm.make_int_number(5), a), false, 'A');
        const int ihi = p.tell(p.tm.make_leq(b, p.tm.make_int_number(3)), false, 'B');
        const int ieq = p.tell(eq, false, 0);
        LaProof *second = p.refute({ilo, ihi, ieq});
        ASSERT_NE(second, nullptr);
        EXPECT_THROW(Interpolator().get_interpolant(ctx, second), Interpolator::error);
        auto [rewritten, none] = itp.split_proof(ctx, p.itp_mapper, p.classifier, second, p.map);
        second->release();
        EXPECT_EQ(none, nullptr);
        Interpolant i = itp.get_interpolant(ctx, rewritten);
        rewritten->release();
        const int vx = p.mapper.var_of_term(x, true);
        ASSERT_EQ(i.variables(), std::vector<int>{vx}) << i.to_string();
        for (long v = -3; v <= 8; ++v) {
            if (v >= 4 || v <= 2) { // a = x + 1 >= 5 against b = x + 1 <= 3
                EXPECT_EQ(i.eval({{vx, Number(v)}}), v >= 4) << i.to_string() << " at " << v;
            }
        }
        // A hypothesis on the negation of a split equality has no halves.
        LaProof *negated = new LaComb(nullptr, new LaHyp(ineq, 1), nullptr, new LaHyp(ilo, 0));
        EXPECT_THROW(itp.split_proof(ctx, p.itp_mapper, p.classifier, negated, p.map), Interpolator::error);
        negated->release();
    }
}

// Equalities that A and B do not pin to one common term are refused.
TEST(LaInterpolation, SplitRefusals)
{
    TermProblem p;
    Term *a = p.var("a"), *b = p.var("b"), *x = p.var("x"), *y = p.var("y");
    // A: x <= a <= y, B: y <= b <= x: a = b only under both.
    std::vector<int> idx = {
        p.tell(p.tm.make_leq(x, a), false, 'A'), p.tell(p.tm.make_leq(a, y), false, 'A'),
        p.tell(p.tm.make_leq(y, b), false, 'B'), p.tell(p.tm.make_leq(b, x), false, 'B'),
        p.tell(p.tm.make_equal(a, b), true, 0)};
    LaProof *proof = p.refute(idx);
    ASSERT_NE(proof, nullptr);
    ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
    ASSERT_NE(dynamic_cast<LaNeq *>(proof), nullptr);
    EXPECT_THROW(Interpolator().split_proof(ctx, p.itp_mapper, p.classifier, proof, p.map), Interpolator::error);
    EXPECT_EQ(p.map.lookup(p.tm.make_equal(a, b)), nullptr);
    proof->release();
    // A proof node of a kind the splitting does not know.
    LaProof *bb = new laz::LaZInternalBBProof(1, Number(0L), Number(1L), 0, 7, 8, new LaHyp(idx[0], 0),
                                               new LaHyp(idx[1], 0));
    EXPECT_THROW(Interpolator().split_proof(ctx, p.itp_mapper, p.classifier, bb, p.map), Interpolator::error);
    bb->release();
}

} // namespace

namespace {

// Random AB-mixed equalities a = b that A and B pin to one common term
// through chains of local definitions: every split gives that term, an A
// part refuted by A alone and a B part refuted by B alone.
TEST(LaInterpolation, SplitsOfRandomMixedEqualities)
{
    std::mt19937 rng(99);
    auto coeff = [&]() { return static_cast<long>(rng() % 7) - 3; };
    int split = 0;
    for (int round = 0; round < 60; ++round) {
        TermProblem p;
        Term *a = p.var("a"), *b = p.var("b"), *x = p.var("x"), *y = p.var("y");
        Term *u = p.var("u"), *v = p.var("v");
        const long cx = coeff(), cy = coeff(), c0 = coeff();
        const long ku = 1 + static_cast<long>(rng() % 3), kv = 1 + static_cast<long>(rng() % 3);
        std::vector<int> idx;
        // A: ku*u = ku*cx*x + ku*c0, a = u + cy*y;  B: b - v = cx*x + c0, kv*v = kv*cy*y
        idx.push_back(p.tell(p.tm.make_equal(p.lin({{ku, u}}, 0), p.lin({{ku * cx, x}}, ku * c0)), false, 'A'));
        idx.push_back(p.tell(p.tm.make_equal(a, p.lin({{1, u}, {cy, y}}, 0)), false, 'A'));
        idx.push_back(p.tell(p.tm.make_equal(p.lin({{1, b}, {-1, v}}, 0), p.lin({{cx, x}}, c0)), false, 'B'));
        idx.push_back(p.tell(p.tm.make_equal(p.lin({{kv, v}}, 0), p.lin({{kv * cy, y}}, 0)), false, 'B'));
        // Bounds that take part in no refutation of a != b.
        idx.push_back(p.tell(p.tm.make_leq(p.tm.make_int_number(coeff() - 10), x), false, rng() % 2 ? 'A' : 'B'));
        Term *eq = rng() % 2 ? p.tm.make_equal(a, b) : p.tm.make_equal(b, a);
        idx.push_back(p.tell(eq, true, 0));
        std::shuffle(idx.begin(), idx.end() - 1, rng);
        LaProof *proof = p.refute(idx);
        ASSERT_NE(proof, nullptr) << round;
        if (!dynamic_cast<LaNeq *>(proof)) {
            proof->release();
            continue;
        }
        ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
        Interpolator itp;
        auto [pa, pb] = itp.split_proof(ctx, p.itp_mapper, p.classifier, proof, p.map);
        proof->release();
        ++split;
        const EqSubstMap::Entry *e = p.map.lookup(eq);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->a, a);
        LinearCombination k, want;
        ASSERT_TRUE(p.itp_mapper.linearize(e->c, k));
        ASSERT_TRUE(p.itp_mapper.linearize(p.lin({{cx, x}, {cy, y}}, c0), want));
        EXPECT_TRUE(k.equals(want)) << k.to_string(true) << " round " << round;
        EXPECT_TRUE(itp.get_interpolant(ctx, pa).is_false()) << round;
        EXPECT_TRUE(itp.get_interpolant(ctx, pb).is_true()) << round;
        EXPECT_TRUE(itp.get_interpolant(EverythingInA(ctx), pb).is_false()) << round;
        pa->release();
        pb->release();
    }
    EXPECT_GT(split, 40);
}

} // namespace

namespace {

using testing_itp::solve_alone;
using testing_itp::user_symbols;

// A implies the interpolant, the interpolant and B are contradictory (both
// decided by the solver on the interpolant's term), and the term has no
// symbol but the shared ones.
void check_by_solver(TermProblem &p, const Interpolant &i, const std::vector<Term *> &shared, int round)
{
    Term *t = p.itp_mapper.to_term(i);
    std::vector<Term *> a_not_i = p.a, b_and_i = p.b;
    a_not_i.push_back(p.tm.make_not(t));
    b_and_i.push_back(t);
    EXPECT_EQ(solve_alone(p.tm, a_not_i), 0) << "A implies " << p.tm.term_to_string(t) << " round " << round;
    EXPECT_EQ(solve_alone(p.tm, b_and_i), 0) << p.tm.term_to_string(t) << " and B, round " << round;
    std::set<Decl *> syms;
    user_symbols(p.tm, t, syms);
    for (Decl *d : syms) {
        EXPECT_TRUE(std::any_of(shared.begin(), shared.end(), [&](Term *x) { return x->get_decl() == d; }))
            << p.tm.term_to_string(t);
    }
}

// Whether the proof has a node of class T.
template <class T> bool has_node(const LaProof *p)
{
    if (!p) {
        return false;
    }
    if (dynamic_cast<const T *>(p)) {
        return true;
    }
    if (auto *c = dynamic_cast<const LaComb *>(p)) {
        return has_node<T>(c->proof1) || has_node<T>(c->proof2);
    }
    if (auto *n = dynamic_cast<const LaNeq *>(p)) {
        return has_node<T>(n->proof1) || has_node<T>(n->proof2);
    }
    if (auto *ci = dynamic_cast<const LaCombImp *>(p)) {
        return has_node<T>(ci->proof);
    }
    if (auto *b = dynamic_cast<const laz::LaZInternalBBProof *>(p)) {
        return has_node<T>(b->left) || has_node<T>(b->right);
    }
    return false;
}

// Random integer problems over terms split in two groups, refuted by the
// integer solver with proofs (integer equalities, branch and bound); every
// interpolant, as a term, is checked by the solver itself: A and not I and
// I and B are unsatisfiable, and I speaks of shared symbols only.
TEST(LaInterpolation, IntegerInterpolantsCheckedBySolver)
{
    std::mt19937 rng(1234);
    auto coeff = [&](int span) { return static_cast<long>(rng() % (2 * span + 1)) - span; };
    int done = 0, congruences = 0;
    for (int round = 0; round < 4000 && done < 40; ++round) {
        TermProblem p(true);
        Term *x[7];
        const char *names[] = {"", "x1", "x2", "x3", "x4", "x5", "x6"};
        for (int v = 1; v <= 6; ++v) {
            x[v] = p.var(names[v]);
        }
        std::vector<int> idx;
        for (const char side : {'A', 'B'}) {
            const int local = side == 'A' ? 1 : 5;
            for (int v : {local, local + 1, 3, 4}) {
                idx.push_back(p.tell(p.tm.make_leq(p.tm.make_int_number(-4), x[v]), false, side));
                idx.push_back(p.tell(p.tm.make_leq(x[v], p.tm.make_int_number(4)), false, side));
            }
            const long f = 2 + static_cast<long>(rng() % 2);
            Term *lhs = p.lin({{f * (coeff(2) | 1), x[local]}, {f * coeff(2), x[local + 1]}, {coeff(3), x[3]},
                               {coeff(3), x[4]}},
                              0);
            Term *atom = rng() % 3 != 0 ? p.tm.make_equal(lhs, p.tm.make_int_number(coeff(4)))
                                        : p.tm.make_leq(lhs, p.tm.make_int_number(coeff(4)));
            if (atom == p.tm.make_true() || atom == p.tm.make_false()) {
                idx.clear(); // simplified away: draw again
                break;
            }
            idx.push_back(p.tell(atom, rng() % 4 == 0, side));
        }
        if (idx.empty()) {
            continue;
        }
        LaProof *proof = p.refute(idx);
        if (!proof) {
            continue;
        }
        ++done;
        ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
        Interpolant i = Interpolator().get_interpolant(ctx, proof);
        congruences += i.to_string().find("mod") != std::string::npos;
        check_by_solver(p, i, {x[3], x[4]}, round);
        // The conjunction of partial sums, and B's interpolant negated.
        for (int mode : {1, 2}) {
            check_by_solver(p, Interpolator(true, mode).get_interpolant(ctx, proof), {x[3], x[4]}, round);
        }
        proof->release();
    }
    EXPECT_GE(done, 40);
    EXPECT_GT(congruences, 5);
}

} // namespace

namespace {

// Equalities whose solved form, substituted into the other side's bounds
// and tightened, refutes them: x = f*(b1*y + b2*z) + r on one side, and
// bounds lo <= x + f*v <= hi that leave out the residue r on the other
// (the substitution comes before any branching).
// The interpolants have floor terms; each is checked by the solver.
TEST(LaInterpolation, TighteningInterpolantsCheckedBySolver)
{
    std::mt19937 rng(777);
    auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % (hi - lo + 1)); };
    int done = 0, tightened = 0, with_floors = 0, enumerated = 0;
    for (int round = 0; round < 200 && done < 30; ++round) {
        TermProblem p(true);
        Term *x = p.var("x"), *s = p.var("s"), *y = p.var("y"), *z = p.var("z"), *v = p.var("v");
        const long f = pick(2, 5), r = pick(0, f - 1), b1 = pick(1, 3), b2 = pick(-3, 3);
        const long lo = r + 1 + f * pick(-2, 2), hi = lo + f - 2;
        const char eq_side = rng() % 2 ? 'A' : 'B', bound_side = eq_side == 'A' ? 'B' : 'A';
        // s shared: x + s on both sides when cs is not 0.
        const long cs = pick(0, 1);
        std::vector<int> idx;
        idx.push_back(p.tell(p.tm.make_equal(p.lin({{1, x}, {cs, s}}, 0), p.lin({{f * b1, y}, {f * b2, z}}, r)), false,
                             eq_side));
        Term *bounded = p.lin({{1, x}, {cs, s}, {f * pick(0, 1), v}}, 0);
        idx.push_back(p.tell(p.tm.make_leq(p.tm.make_int_number(lo), bounded), false, bound_side));
        idx.push_back(p.tell(p.tm.make_leq(bounded, p.tm.make_int_number(hi)), false, bound_side));
        // Wide boxes (so that the checks by the solver end), the shared
        // symbols' on both sides.
        auto box = [&](Term *t, char side) {
            idx.push_back(p.tell(p.tm.make_leq(p.tm.make_int_number(-60), t), false, side));
            idx.push_back(p.tell(p.tm.make_leq(t, p.tm.make_int_number(60)), false, side));
        };
        for (Term *t : {x, s}) {
            box(t, 'A');
            box(t, 'B');
        }
        box(y, eq_side);
        box(z, eq_side);
        box(v, bound_side);
        std::shuffle(idx.begin(), idx.end(), rng);
        LaProof *proof = p.refute(idx);
        ASSERT_NE(proof, nullptr) << round;
        ++done;
        ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
        Interpolant i = Interpolator().get_interpolant(ctx, proof);
        with_floors += !i.floors.empty();
        check_by_solver(p, i, {x, s}, round);
        // Without floor terms: the rounding enumerated.
        Interpolant e = Interpolator(false).get_interpolant(ctx, proof);
        EXPECT_TRUE(e.floors.empty());
        enumerated += e.to_string().find("mod") != std::string::npos;
        check_by_solver(p, e, {x, s}, round);
        for (bool use_floor : {true, false}) {
            for (int mode : {1, 2}) {
                check_by_solver(p, Interpolator(use_floor, mode).get_interpolant(ctx, proof), {x, s}, round);
            }
        }
        tightened += has_node<laz::LaZTighteningProof>(proof);
        proof->release();
    }
    EXPECT_GE(done, 30);
    EXPECT_GT(tightened, 15);
    EXPECT_GT(with_floors, 10);
    EXPECT_GT(enumerated, 10);
}

// x = 3y + 3z in A, 1 <= x <= 2 in B: A's shares of the two tightened
// bounds sum to floor(-x/3) + floor(x/3) >= 0, that is, 3 divides x.
TEST(LaInterpolation, FloorInterpolantOfTightenedBounds)
{
    TermProblem p(true);
    Term *x = p.var("x"), *y = p.var("y"), *z = p.var("z");
    std::vector<int> idx = {p.tell(p.tm.make_equal(x, p.lin({{3, y}, {3, z}}, 0)), false, 'A'),
                            p.tell(p.tm.make_leq(p.tm.make_int_number(1), x), false, 'B'),
                            p.tell(p.tm.make_leq(x, p.tm.make_int_number(2)), false, 'B')};
    LaProof *proof = p.refute(idx);
    ASSERT_NE(proof, nullptr);
    EXPECT_TRUE(has_node<laz::LaZTighteningProof>(proof));
    ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
    const int vx = p.mapper.var_of_term(x, true);
    for (bool use_floor : {true, false}) {
        Interpolant i = Interpolator(use_floor).get_interpolant(ctx, proof);
        EXPECT_EQ(i.variables(), std::vector<int>{vx}) << i.to_string();
        EXPECT_EQ(i.floors.empty(), !use_floor);
        for (long v = -7; v <= 7; ++v) {
            // A allows the multiples of 3, B the values 1 and 2.
            if (v % 3 == 0 || v == 1 || v == 2) {
                EXPECT_EQ(i.eval({{vx, Number(v)}}), v % 3 == 0) << i.to_string() << " at " << v;
            }
        }
        check_by_solver(p, i, {x}, use_floor);
    }
    proof->release();
}

} // namespace

namespace {

using testing_itp::solve_alone;

// The constraint lhs <rel> k as a literal told to the problem: rel 0 is <=,
// 1 is >=, 2 is <, 3 is =, 4 is !=. -1 when the atom simplified to a
// constant.
int tell_rel(TermProblem &p, Term *lhs, int rel, long k, char side)
{
    Term *n = p.tm.make_int_number(k);
    Term *atom = rel == 0 ? p.tm.make_leq(lhs, n)
                          : (rel >= 3 ? p.tm.make_equal(lhs, n) : p.tm.make_leq(n, lhs)); // < is not (k <= lhs)
    if (atom == p.tm.make_true() || atom == p.tm.make_false()) {
        return -1;
    }
    return p.tell(atom, rel == 2 || rel == 4, side);
}

// Random problems over a1, a2 (A only), s1, s2 (shared) and b1, b2 (B only):
// A ties each a_j to s_j, B constrains the s_j and its own variables. Every
// interpolant of every mode is checked by the solver; the conjunction of
// mode 1 implies the sum of mode 0, which it splits.
void every_mode_checked_by_solver(bool integer, unsigned seed, int wanted)
{
    std::mt19937 rng(seed);
    auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % (hi - lo + 1)); };
    int done = 0, split_conjunctions = 0, case_splits = 0;
    for (int round = 0; round < 3000 && done < wanted; ++round) {
        TermProblem p(integer);
        Term *a1 = p.var("a1"), *a2 = p.var("a2"), *s1 = p.var("s1"), *s2 = p.var("s2"), *b1 = p.var("b1"),
             *b2 = p.var("b2");
        std::vector<int> idx;
        auto add = [&](Term *lhs, char side) {
            // Disequalities only over the rationals, where one in A splits
            // the refutation into two.
            idx.push_back(tell_rel(p, lhs, static_cast<int>(rng() % (integer ? 4 : 5)), pick(-4, 4), side));
        };
        for (auto [a, s] : {std::pair{a1, s1}, std::pair{a2, s2}}) {
            add(p.lin({{pick(1, 3), s}, {pick(-3, -1), a}}, 0), 'A');
            add(p.lin({{pick(-2, 2) | 1, a}}, 0), 'A');
        }
        add(p.lin({{pick(-3, 3), s1}, {pick(-3, 3), s2}, {pick(-3, 3), b1}}, 0), 'B');
        add(p.lin({{pick(-3, 3), s1}, {pick(-3, 3), s2}, {pick(-3, 3), b2}}, 0), 'B');
        add(p.lin({{pick(-3, 3), b1}, {pick(-3, 3), b2}}, 0), 'B');
        if (!integer && round % 3 == 0) {
            // A disequality of one side that the other side's bounds pin
            // down: a case split.
            const char side = rng() % 2 ? 'A' : 'B', other = side == 'A' ? 'B' : 'A';
            Term *lhs = p.lin({{pick(1, 2), s1}, {pick(-2, 2), s2}}, 0);
            const long k = pick(-2, 2);
            idx.push_back(tell_rel(p, lhs, 4, k, side));
            idx.push_back(tell_rel(p, lhs, 0, k + pick(0, 1), other));
            idx.push_back(tell_rel(p, lhs, 1, k - pick(0, 1), other));
        }
        if (integer) {
            for (Term *t : {a1, a2, s1, s2, b1, b2}) {
                for (char side : {'A', 'B'}) {
                    if ((side == 'A' && (t == b1 || t == b2)) || (side == 'B' && (t == a1 || t == a2))) {
                        continue;
                    }
                    idx.push_back(tell_rel(p, t, 1, -5, side));
                    idx.push_back(tell_rel(p, t, 0, 5, side));
                }
            }
        }
        if (std::find(idx.begin(), idx.end(), -1) != idx.end()) {
            continue;
        }
        LaProof *proof = p.refute(idx);
        if (!proof) {
            continue;
        }
        ++done;
        case_splits += has_node<LaNeq>(proof);
        ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
        for (bool use_floor : {true, false}) {
            if (!integer && !use_floor) {
                continue;
            }
            Term *by_mode[3];
            for (int mode : {0, 1, 2}) {
                Interpolator itp(use_floor, mode);
                ASSERT_EQ(itp.mode(), mode);
                const Interpolant i = itp.get_interpolant(ctx, proof);
                check_by_solver(p, i, {s1, s2}, round);
                by_mode[mode] = p.itp_mapper.to_term(i);
                split_conjunctions += mode == 1 && i.kind == Interpolant::AND && i.args.size() >= 2;
            }
            EXPECT_EQ(solve_alone(p.tm, {by_mode[1], p.tm.make_not(by_mode[0])}), 0)
                << p.tm.term_to_string(by_mode[1]) << " vs " << p.tm.term_to_string(by_mode[0]) << " round "
                << round;
        }
        proof->release();
    }
    EXPECT_GE(done, wanted);
    EXPECT_GT(split_conjunctions, wanted / 10);
    if (!integer) {
        EXPECT_GT(case_splits, wanted / 20);
    }
}

TEST(LaInterpolationModes, RationalProblemsCheckedBySolver) { every_mode_checked_by_solver(false, 2024, 60); }

TEST(LaInterpolationModes, IntegerProblemsCheckedBySolver) { every_mode_checked_by_solver(true, 99, 30); }

} // namespace

namespace {

// A: a <= 0, s - a <= 0, t <= -1; B: s + t >= 1 (a A-local, s and t shared).
struct TwoSumsFixture {
    TwoSumsFixture()
    {
        ctx.set_class(1, itp::A_LOCAL);
        LinearCombination s_minus_a, s_plus_t;
        s_minus_a.add(Number(1L), 2);
        s_minus_a.add(Number(-1L), 1);
        s_plus_t.add(Number(1L), 2);
        s_plus_t.add(Number(1L), 3);
        ctx.define(10, s_minus_a);
        ctx.define(11, s_plus_t);
        ctx.add(1, 1, 0, UPPER, true);
        ctx.add(2, 10, 0, UPPER, true);
        ctx.add(3, 3, -1, UPPER, true);
        ctx.add(4, 11, 1, LOWER, false);
        proof = new LaComb(nullptr, new LaComb(nullptr, new LaHyp(1, 0), nullptr, new LaHyp(2, 0)), nullptr,
                           new LaComb(nullptr, new LaHyp(3, 0), nullptr, new LaHyp(4, 0)));
    }
    ~TwoSumsFixture() { proof->release(); }
    TableContext ctx;
    LaProof *proof;
};

// Mode 0 sums all of A's share; mode 1 sums only the hypotheses tied by the
// A-local a and keeps the bound on t apart; mode 2 negates B's share.
TEST(LaInterpolationModes, PartialSumsOfAFixture)
{
    TwoSumsFixture f;
    struct Case {
        int mode;
        const char *itp;
    };
    for (const Case &c : {Case{0, "(-1*x2 + -1*x3 + -1 >= 0)"}, Case{1, "(and (-1*x2 >= 0) (-1*x3 + -1 >= 0))"},
                          Case{2, "(-1*x2 + -1*x3 + 1 > 0)"}, Case{7, "(-1*x2 + -1*x3 + -1 >= 0)"}}) {
        Interpolator itp(true, c.mode);
        EXPECT_EQ(itp.get_interpolant(f.ctx, f.proof).to_string(), c.itp) << "mode " << c.mode;
        // A request after another gives the same.
        EXPECT_EQ(itp.get_interpolant(f.ctx, f.proof).to_string(), c.itp) << "mode " << c.mode;
    }
    // Errors of the swapped request leave the mode as it was.
    Interpolator itp(true, 2);
    EXPECT_THROW(itp.get_interpolant(f.ctx, nullptr), Interpolator::error);
    EXPECT_EQ(itp.mode(), 2);
    EXPECT_EQ(itp.get_interpolant(f.ctx, f.proof).to_string(), "(-1*x2 + -1*x3 + 1 > 0)");
}

// A: s <= 0, s + t <= -1; B: 2s + t >= 1 (s, t shared). Two A pieces over s
// are summed unless a B hypothesis on s came before them in the walk.
TEST(LaInterpolationModes, PiecesMergedByWhatBShowedSoFar)
{
    TableContext ctx;
    LinearCombination s_t, s2_t;
    s_t.add(Number(1L), 2);
    s_t.add(Number(1L), 3);
    s2_t.add(Number(2L), 2);
    s2_t.add(Number(1L), 3);
    ctx.define(12, s_t);
    ctx.define(13, s2_t);
    ctx.add(5, 2, 0, UPPER, true);
    ctx.add(6, 12, -1, UPPER, true);
    ctx.add(7, 13, 1, LOWER, false);
    auto a_part = [] { return new LaComb(nullptr, new LaHyp(5, 0), nullptr, new LaHyp(6, 0)); };
    LaProof *a_first = new LaComb(nullptr, a_part(), nullptr, new LaHyp(7, 0));
    LaProof *b_first = new LaComb(nullptr, new LaHyp(7, 0), nullptr, a_part());
    Interpolator itp(true, 1);
    EXPECT_EQ(itp.get_interpolant(ctx, a_first).to_string(), "(-2*x2 + -1*x3 + -1 >= 0)");
    EXPECT_EQ(itp.get_interpolant(ctx, b_first).to_string(), "(and (-1*x2 + 0 >= 0) (-1*x2 + -1*x3 + -1 >= 0))");
    a_first->release();
    b_first->release();
}

// The negation of every kind of interpolant, checked by evaluation.
TEST(LaInterpolationModes, NegatedInterpolants)
{
    LinearCombination x_minus_1;
    x_minus_1.add(Number(1L), 1);
    x_minus_1.add_constant(Number(-1L));
    LinearCombination y;
    y.add(Number(1L), 2);
    const std::vector<Interpolant> cases = {
        Interpolant::atom(x_minus_1, false),
        Interpolant::atom(x_minus_1, true),
        Interpolant::equation(x_minus_1),
        Interpolant::congruence(x_minus_1, Number(3L)),
        Interpolant::join(Interpolant::AND, Interpolant::atom(x_minus_1, false), Interpolant::atom(y, true)),
        Interpolant::join(Interpolant::OR, Interpolant::equation(y), Interpolant::congruence(x_minus_1, Number(2L))),
        Interpolant::constant(true),
        Interpolant::constant(false),
    };
    for (const Interpolant &i : cases) {
        const Interpolant n = i.negated();
        for (long x = -4; x <= 4; ++x) {
            for (long v = -2; v <= 2; ++v) {
                const std::map<int, Number> pt{{1, Number(x)}, {2, Number(v)}};
                EXPECT_NE(i.eval(pt), n.eval(pt)) << i.to_string() << " / " << n.to_string() << " at " << x << "," << v;
            }
        }
    }
    EXPECT_THROW(Interpolant::congruence(x_minus_1, Number(100000L)).negated(), Interpolator::error);
}

// The proof tree, each hypothesis with its combination (read "lc >= 0").
TEST(LaInterpolationDebug, ProofPrinter)
{
    TwoSumsFixture f;
    std::ostringstream out;
    Interpolator().print_proof(f.ctx, f.proof, out);
    EXPECT_EQ(out.str(), "(LACOMB: 1 1\n"
                         " (LACOMB: 1 1\n"
                         "  (LAHYP: 1 0 -> -1*x1 + 0 = 0)\n"
                         "  (LAHYP: 2 0 -> 1*x1 + -1*x2 + 0 = 0))\n"
                         " (LACOMB: 1 1\n"
                         "  (LAHYP: 3 0 -> -1*x3 + -1 = 0)\n"
                         "  (LAHYP: 4 0 -> 1*x2 + 1*x3 + -1 = 0)))\n");
    // The other rules; a missing premise prints as unknown.
    auto *def = new LinearCombination;
    def->add(Number(1L), 1);
    LaProof *p = new LaNeq(5, new LaComb(new Number(2L), new LaFakeHyp(4, 1, def), nullptr, new LaHyp(-1, 0)),
                           new LaCombImp(3, 0,
                                         new laz::LaZTighteningProof(
                                             2, Number(1L), {laz::LaZEqSubProof::Equation{1, 0, Number(-3L)}},
                                             Number(3L))));
    std::ostringstream out2;
    Interpolator().print_proof(f.ctx, p, out2);
    EXPECT_EQ(out2.str(), "(LANEQ: 5\n"
                          " (LACOMB: 2 1\n"
                          "  (LAFAKEHYP: 4 1 1*x1 = 0)\n"
                          "  (LAHYP: -1 0 -> EMPTY))\n"
                          " (LACOMBIMP: 3 0 -> -1*x3 + -1 = 0\n"
                          "  (LATIGHTHYP: 2 -3*1 )))\n");
    p->release();
    std::ostringstream out3;
    Interpolator().print_proof(f.ctx, nullptr, out3);
    EXPECT_EQ(out3.str().rfind("(UNKNOWN: ", 0), 0u);
}

} // namespace

namespace {

std::string file_text(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs in a fresh folder, back to the old working folder at the end.
struct InTempFolder {
    InTempFolder()
    {
        old = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "la_dump_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::filesystem::current_path(dir);
    }
    ~InTempFolder()
    {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path old, dir;
};

// A: x <= 0, B: 1 <= x. The five benchmarks of each check, numbered by
// call; a link at a benchmark's name is not followed.
TEST(LaInterpolationDebug, DumpCheckBenchmarks)
{
    TermProblem p;
    Term *x = p.var("x");
    Term *a = p.tm.make_leq(x, p.tm.make_int_number(0)), *b = p.tm.make_leq(p.tm.make_int_number(1), x);
    LaProof *proof = p.refute({p.tell(a, false, 'A'), p.tell(b, false, 'B')});
    ASSERT_NE(proof, nullptr);
    ClassifierItpContext ctx(p.simplex, p.slacks, p.itp_mapper, p.classifier);
    Interpolator itp;
    Term *i = p.itp_mapper.to_term(itp.get_interpolant(ctx, proof));
    auto text = [&](Term *f) {
        std::ostringstream s;
        SmtLib1TermPrinter(p.tm, nullptr, "QF_LRA", "").print(s, f);
        return s.str();
    };
    InTempFolder tmp;
    ASSERT_TRUE(itp.dump_check(p.itp_mapper, p.classifier, proof, i));
    Term *all_a = p.tm.make_and(p.tm.make_true(), a), *all_b = p.tm.make_and(p.tm.make_true(), b);
    EXPECT_EQ(file_text("la_a_imp_itp.001.smt"), text(p.tm.make_and(all_a, p.tm.make_not(i))));
    EXPECT_EQ(file_text("la_b_and_itp.001.smt"), text(p.tm.make_and(all_b, i)));
    EXPECT_EQ(file_text("la_a.001.smt"), text(all_a));
    EXPECT_EQ(file_text("la_b.001.smt"), text(all_b));
    EXPECT_EQ(file_text("la_itp.001.smt"), text(i));
    EXPECT_NE(file_text("la_itp.001.smt").find("QF_LRA"), std::string::npos);
    ASSERT_TRUE(itp.dump_check(p.itp_mapper, p.classifier, proof, i));
    EXPECT_EQ(file_text("la_itp.002.smt"), text(i));
    {
        std::ofstream("victim") << "keep";
    }
    std::filesystem::create_symlink("victim", "la_a.003.smt");
    EXPECT_FALSE(itp.dump_check(p.itp_mapper, p.classifier, proof, i));
    EXPECT_EQ(file_text("victim"), "keep");
    EXPECT_EQ(file_text("la_b.003.smt"), text(all_b));
    proof->release();
}

} // namespace
