#pragma once
// bv::lazy::LazyBVSolverInterface: bit-blasts bit-vector atoms into a DPLL
// engine of its own and uses it as a satisfiability oracle. It records the
// literals and interface equalities the main engine assumes; a complete
// check solves the inner engine under them (and under the main engine's
// values of the bits shared with the floating-point solver) as
// assumptions, and an unsatisfiable answer's failed assumptions come back
// as the conflict. It never propagates and makes no lemmas. A solver that
// uses it as its bit-level engine may give the complete checks a number of
// inner conflicts; a check past them is undecided.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/BvValueComputer.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/theory/bv/lazy/ClausificationMap.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace qsol::bv::lazy {

// Clauses into the inner engine; atoms get fresh variables.
class LazyClauseSink : public ClauseSink {
public:
    explicit LazyClauseSink(DpllSolver *engine) : engine_(engine) {}
    BitLit new_var() override { return engine_->new_var() + 2; }
    bool atom_literal(Term *, BitLit &) override { return false; }
    void add_clause() override;
    unsigned num_clauses() const { return num_clauses_; }

private:
    DpllSolver *engine_;
    std::vector<int> scratch_;
    unsigned num_clauses_ = 0;
};

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    LazyBVSolverInterface(BvConfig *options, TermManager *tm);
    ~LazyBVSolverInterface() override;

    std::string name() const override { return "bv"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    // An equality between interface terms that another theory derived: it
    // joins the inner search as an assumption (after a first search without
    // the equalities when theory.bv.delay_propagated_eqs is set). Ignored
    // until a bit-vector interface term exists.
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    // The proof of the last conflict (null when proofs are off), once.
    proof::Proof *conflict_proof() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;
    const ClausificationMap &clausification_map() const { return cmap_; }
    // The inner engine's model of the last complete check is the model.
    void compute_model() override {}
    void build_abstract_model() override {}
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    StatPairList statistics() override;

    // The combination with the floating-point solver: the bits of interface
    // terms are copied once and tied to the shared bits at every check.
    void set_combination(FpBvCombination *c) override;
    void new_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

    // For a floating-point solver that uses this solver as its bit-level
    // engine: its log section and line prefix (set before the logger);
    // whether Boolean connectives are atoms of their own (and not alien);
    // a Boolean term asserted for good (a unit clause of the inner engine);
    // whether any interface-term bit exists.
    void set_logger_with_section(LogStream *logger, const std::string &section);
    void set_embedded(bool bool_connectives) { bool_connectives_ = bool_connectives; }
    void add_permanent_constraint(Term *t);
    void add_permanent_constraint(TheoryLit lit);
    bool has_interface_bits() const { return !bit_owner_.empty(); }
    // After a failed complete check: whether its conflict names shared bits
    // that the check forced. Then the same literals solved without the
    // forced bits: true with a model of the inner engine's own (the failed
    // check's conflict stays), false with the conflict of that solve, over
    // the literals alone.
    bool conflict_reads_shared_bits() const { return conflict_reads_bits_; }
    bool solve_without_shared_bits();
    // The inner engine's conflicts allowed to each complete check (0: no
    // limit). A check that reaches them answers true, with undecided() set
    // until the next complete check.
    void set_check_budget(std::uint64_t conflicts) { check_budget_ = conflicts; }
    // Whether complete checks take the main engine's values of the shared
    // bits (on by default).
    void set_shared_bits_forced(bool on) { forcing_ = on; }
    bool undecided() const { return undecided_; }
    // The inner engine's conflicts so far.
    std::uint64_t inner_conflicts() const { return inner_->statistics().conflicts; }

    // The model value of a term as the inner engine's last model gives it
    // (a numeral, a term rebuilt from sub-term values, or null).
    Term *value_of(Term *t);
    // Whether the solver takes an atom (the bit-vector relations, and the
    // Boolean connectives when embedded).
    bool takes_atom(Term *atom) const;

private:
    class Values;
    bool logging(int level) const { return logger && logger->verbosity >= level; }
    LogStream &log(int level) { return log_line(level, log_name_.c_str()); }
    // Bit-blasts an atom into the inner engine (once): its bit literal.
    BitLit register_atom(Term *atom);
    // The bit literal of a registered atom (0 when unknown).
    BitLit atom_code(Term *atom) const;
    void bind_interface_term(Term *t);
    void take_fp_variables();
    // Appends the shared bits' values of the interface terms as assumptions.
    void force_interface_bits(bool with_log);
    Term *equality_of(const TheoryEq &eq);
    bool proofs_on() const;
    void set_pending_eq_conflict(const TheoryEq &eq);
    void release_conflict_proof();
    // The theory literal of a failed inner assumption (negated: the
    // assumed literal).
    TheoryLit assumed_literal_of(int inner_lit);
    // Shrinks the failed assumptions of a refutation to the forced bits it needs.
    void drop_needless_bits(std::vector<int> &failed);
    bool partial_check();
    // The inner engine on the assumptions, within the check budget: l_Undef
    // past it.
    lbool solve_assumed();
    bool assume_atom(TheoryLit l, Term *atom);
    // The conflict of p over the bits its shared bit atoms stand for, or null.
    proof::Proof *with_bit_meanings(itp::TermClassifier &classifier, proof::Proof *p);

    BvConfig *options_;
    DpllConfig inner_config_;
    std::unique_ptr<DpllSolver> inner_;
    std::unique_ptr<WordClausifierInterface> clausifier_;
    LazyClauseSink sink_;
    ClausificationMap cmap_; // atom -> bit literal, inner variable -> atom
    std::vector<Term *> retold_atoms_;
    std::vector<TheoryLit> trail_; // 0 marks an assumed interface equality
    // the length of the trail at the last partial check (lowered when the
    // trail is cut below it)
    std::size_t partial_checked_ = 0;
    std::vector<std::size_t> level_marks_;
    std::vector<int> assumptions_;
    std::unordered_set<int> forced_bits_; // the interface-bit assumptions of the check
    bool forcing_ = true;
    bool conflict_reads_bits_ = false;
    std::uint64_t check_budget_ = 0;
    bool undecided_ = false;
    std::vector<TheoryLit> conflict_lits_;
    TheoryEq *pending_eq_conflict_ = nullptr;
    proof::Proof *conflict_proof_obj_ = nullptr;
    std::unordered_map<TheoryLit, TheoryEq *> eq_table_;
    std::vector<TheoryEq *> assumed_eqs_;
    bool interface_flag_ = false;
    Term *interface_flag_atom_ = nullptr;
    Term *last_told_atom_ = nullptr;
    bool bool_connectives_ = false;
    std::unordered_map<Term *, BitVec> interface_bits_;
    std::vector<Term *> interface_order_; // the keys of interface_bits_ as made
    std::vector<std::size_t> interface_marks_; // interface_order_'s size at each backtrack point
    std::unordered_map<int, Term *> bit_owner_;
    FpBvCombination *combination_ = nullptr;
    std::string log_name_ = "BV";
    std::unordered_map<Term *, bool> assigned_; // atom -> truth, while on the trail
    StdTermSimplifier folder_;
    std::unique_ptr<Interpolator> itp_;
    Interpolator &interpolator();
};

} // namespace qsol::bv::lazy
