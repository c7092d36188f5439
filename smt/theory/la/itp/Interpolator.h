#pragma once
// Craig interpolants of linear real and integer arithmetic from the proofs
// of the simplex and of the integer solver. Farkas combinations sum their
// A-side hypotheses with the proof's multipliers (the B-side ones contribute
// nothing): A implies the partial sum, and the partial sum contradicts B.
// Case splits combine the interpolants of their two refutations: a split of
// the A side (an A disequality, or a branch on a variable that is not
// B-local) by disjunction, a split of the B side by conjunction.
// Integer conflicts of the equality elimination give congruences: the A
// equalities' share of the refuting combination, with its A-local variables
// projected away, holds modulo the gcd of their coefficients. A constraint
// the integer solver derived by substituting equalities and rounding counts
// with A's share of its derivation, divided and rounded down where it is
// integral and with one floor term over the common variables where it is
// not (without floor terms: less its remainder modulo the divisor, and the
// remainders are enumerated with the congruences they need). The lemmas of
// the integer solver (branches, equality splits) are interpolated from the
// sides of their literals.
//
// Usage:
//   SimplexItpContext ctx(simplex, slacks, is_a, var_class);
//   la::Interpolator itp;
//   Interpolant i = itp.get_interpolant(ctx, proof);
// or, with the sides from a term classifier (see LaItpMapper.h):
//   ClassifierItpContext ctx(simplex, slacks, itp_mapper, classifier);
//   auto [pa, pb] = itp.split_proof(ctx, itp_mapper, classifier, proof, eq_map);
#include "smt/itp/TermClassifier.h"
#include "smt/theory/la/BoundValue.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LinearCombination.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/utils/Exception.h"

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smt/theory/la/laz/LaZProof.h"

namespace qsol::la {

class LaEqSplitLemma;
class LaItpMapper;

// A Boolean combination of linear atoms "lc >= 0" or "lc > 0", equations
// "lc = 0" and congruences "lc = 0 (mod modulus)" (lc with its constant;
// the last two over integer variables with integer coefficients). An AND
// without arguments is true, an OR without arguments false.
struct Interpolant {
    enum Kind { ATOM, AND, OR, EQUAL, CONGR };
    Kind kind = AND;
    LinearCombination lc;
    bool strict = false;
    Number modulus;
    std::vector<Interpolant> args;
    // At the root: the variables (ids below -1) that stand for floor terms,
    // floor(num / den) with num an integer combination of problem variables.
    std::map<int, std::pair<LinearCombination, Number>> floors;

    static Interpolant atom(const LinearCombination &lc, bool strict);
    static Interpolant equation(const LinearCombination &lc);
    // Modulus > 0; modulus 1 is true.
    static Interpolant congruence(const LinearCombination &lc, const Number &modulus);
    static Interpolant constant(bool value);
    static Interpolant join(Kind kind, Interpolant a, Interpolant b);
    bool is_true() const { return kind == AND && args.empty(); }
    bool is_false() const { return kind == OR && args.empty(); }
    // The negation (floor terms kept). A congruence is negated as the
    // disjunction of its other residues; throws Interpolator::error when
    // the modulus is too large for that.
    Interpolant negated() const;
    bool eval(const std::map<int, Number> &values) const;
    std::vector<int> variables() const;
    std::string to_string() const;
};

// What the interpolator knows of a conflict's constraints.
class ItpContext {
public:
    virtual ~ItpContext() = default;
    // The constraint of `index` is a hypothesis of A (else of B).
    virtual bool is_a(int index) const = 0;
    virtual itp::TermClass var_class(int var) const = 0;
    // The bound of constraint `index`: its simplex variable, bound and kind.
    virtual const BoundConstraint &constraint(int index) const = 0;
    // A simplex variable as a combination of problem variables.
    virtual LinearCombination definition(int var) const = 0;
};

// The context of a simplex fed through a slack table.
class SimplexItpContext : public ItpContext {
public:
    SimplexItpContext(const Solver &simplex, const SlackTable &slacks, std::function<bool(int)> is_a,
                      std::function<itp::TermClass(int)> var_class)
        : simplex_(simplex), slacks_(slacks), is_a_(std::move(is_a)), var_class_(std::move(var_class))
    {
    }
    bool is_a(int index) const override { return is_a_(index); }
    itp::TermClass var_class(int var) const override { return var_class_(var); }
    const BoundConstraint &constraint(int index) const override;
    LinearCombination definition(int var) const override;

private:
    const Solver &simplex_;
    const SlackTable &slacks_;
    std::function<bool(int)> is_a_;
    std::function<itp::TermClass(int)> var_class_;
};

// One summand of a partial interpolant: the constraint lc >= 0 (strict by
// a negative coefficient on the infinitesimal), already multiplied by the
// factor the proof uses it with.
struct ItpPiece {
    LinearCombination lc;
};

// The context with the roles of A and B exchanged.
class SwappedItpContext : public ItpContext {
public:
    explicit SwappedItpContext(const ItpContext &c) : c_(c) {}
    bool is_a(int index) const override { return !c_.is_a(index); }
    itp::TermClass var_class(int var) const override;
    const BoundConstraint &constraint(int index) const override { return c_.constraint(index); }
    LinearCombination definition(int var) const override { return c_.definition(var); }

private:
    const ItpContext &c_;
};

class Interpolator {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    // Without floor terms, the integer rounding of constraints derived from
    // both sides is eliminated by enumerating its remainders instead.
    // Interpolation modes: 0 sums A's hypotheses into one inequality; 1
    // keeps the sums of hypotheses that share no A-local variable apart and
    // gives their conjunction; 2 interpolates with the roles of A and B
    // exchanged and negates the result. Any other value means 0.
    explicit Interpolator(bool use_floor = true, int mode = 0)
        : use_floor_(use_floor), mode_(mode >= 0 && mode <= 2 ? mode : 0)
    {
    }
    int mode() const { return mode_; }

    // The interpolant of the refutation `proof` (not consumed).
    Interpolant get_interpolant(const ItpContext &ctx, const LaProof *proof);

    // Interpolants of the lemmas of the integer solver: the negation of the
    // clause split by the sides of its atoms (the classifier's sides, or
    // their symbols' for atoms it does not hold; common atoms count as A).
    static Term *itp_bb_lemma(TermManager &tm, const itp::TermClassifier &classifier, const laz::LaZBBLemma &lemma);
    static Term *itp_eq_split_lemma(TermManager &tm, const itp::TermClassifier &classifier,
                                    const LaEqSplitLemma &lemma);

    // The pieces of a partial interpolant summed into one combination.
    static LinearCombination sum_pieces(const std::vector<ItpPiece> &pieces);

    // Debugging aids. print_proof writes the proof tree, one node a line,
    // nested nodes indented by one blank a level, each hypothesis with its
    // constraint as a combination "lc >= 0".
    void print_proof(const ItpContext &ctx, const LaProof *proof, std::ostream &out);
    // Writes five SMT-LIB 1 benchmarks into the working folder:
    // la_a_imp_itp.NNN.smt (A and not I), la_b_and_itp.NNN.smt (B and I;
    // both must be unsatisfiable), la_a.NNN.smt, la_b.NNN.smt and
    // la_itp.NNN.smt, NNN counting this interpolator's calls from 001. A
    // and B conjoin the literals of the proof's hypotheses (the negated
    // implied literals of implications included) whose atoms the
    // classifier puts in B, and the others. False when a file could not
    // be written.
    bool dump_check(const LaItpMapper &mapper, const itp::TermClassifier &classifier, const LaProof *proof, Term *itp);

    // The infinitesimal's variable in partial sums.
    static constexpr int delta_var = -1;
    // The index of the trivially true constraint 0 >= 0.
    static constexpr int true_index = -1;

    // Splits the refutation `proof` of a disequality a != b whose atom
    // a = b is AB-mixed (a with symbols of A, b of B) into a refutation of
    // a != k from A hypotheses and one of b != k from B hypotheses, for a
    // term k over the common symbols: returns both (new references), enters
    // (a, b, k) in `map` and tells the classifier that a = k is an A atom
    // and b = k a B atom. Any other proof comes back (second result null)
    // with every hypothesis on an equality split before replaced by the sum
    // of its two halves. Throws error when the proof cannot be split.
    std::pair<LaProof *, LaProof *> split_proof(const ItpContext &ctx, LaItpMapper &mapper,
                                                itp::TermClassifier &classifier, const LaProof *proof, EqSubstMap &map);

private:
    struct Hyp {
        BoundConstraint bound;
        bool in_a;
    };
    Interpolant walk(const LaProof *p);
    // Appends the A parts of the Farkas combination p, times factor, as
    // pieces, and collects the variables of its B hypotheses in b_vars.
    void farkas_pieces(const LaProof *p, const Number &factor, std::vector<ItpPiece> &pieces, std::set<int> &b_vars);
    // Sums the pieces from `start` on that share a variable that is neither
    // the infinitesimal, nor a floor or remainder variable, nor in b_vars
    // (the variables of the B hypotheses met so far), until none do.
    static void merge_pieces(std::vector<ItpPiece> &pieces, std::size_t start, const std::set<int> &b_vars);
    // The partial interpolant at the root of a Farkas combination.
    Interpolant interpolant_of(const std::vector<ItpPiece> &pieces);
    // The multipliers of a combination's two premises when the combination
    // itself is taken `factor` times.
    static std::pair<Number, Number> premise_factors(const LaComb &c, const Number &factor);
    const Hyp &hyp(int index);
    LinearCombination hyp_form(const BoundConstraint &b, int eq_dir) const;
    Interpolant itp_eq_sub_proof(const laz::LaZEqSubProof &p);
    // lhs - rhs of an integer equality of a refutation; in_a when A holds it.
    LinearCombination equation_form(const laz::LaZEqSubProof::Equation &eq, bool &in_a);
    // A's share of a tightened constraint (with a floor term over common
    // variables where it is not integral).
    LinearCombination tightening_part(const laz::LaZTighteningProof &t);
    // The congruence or equation over the common variables that the integer
    // equation lc = 0 implies once its other variables are projected away.
    Interpolant itp_laz_equation(const LinearCombination &lc) const;

    struct SplitWalk;
    // The A and B parts of one refutation (new references; B null when
    // not splitting).
    std::pair<LaProof *, LaProof *> split_node(const LaProof *p, const Number &factor, SplitWalk &w);
    // The two halves a = k, b = k of a hypothesis on the equality `atom`
    // split before as (a, b, k).
    std::pair<LaFakeHyp *, LaFakeHyp *> split_hyp_halves(const LaHyp &h, const EqSubstMap::Entry &e, SplitWalk &w);

    // A Farkas sum as an atom (strict by its infinitesimal).
    static Interpolant sum_atom(LinearCombination sum);
    // A Farkas sum over bounded integer variables of tightened constraints
    // as the disjunction over their values.
    Interpolant eliminate_fresh(const LinearCombination &sum);

    void print_node(const LaProof *p, int depth, std::ostream &out);

    bool use_floor_;
    int mode_;
    int dump_counter_ = 1;
    const ItpContext *ctx_ = nullptr;
    int next_aux_var_ = -2; // floor terms and bounded variables: -2, -3, ...
    std::map<int, std::pair<LinearCombination, Number>> floors_;
    struct FreshBound {
        Number modulus;
        LinearCombination a_part;
    };
    std::map<int, FreshBound> fresh_;
    // Disjuncts of equalities read from bounds on both sides.
    Interpolant escapes_;
    std::unordered_map<int, Hyp> hyps_;
    std::unordered_map<int, Hyp> branch_hyps_;
};

} // namespace qsol::la
