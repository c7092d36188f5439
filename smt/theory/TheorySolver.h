#pragma once
// qsol::TheorySolver: what every theory solver offers the theory manager.
// The manager drives the solvers only through these operations; each has a
// default, so a theory overrides what it supports, and an unsupported
// operation throws TheorySolver::error.
//
// A theory literal is the address of an atom term with bit 0 set for the
// negated atom; 0 is no literal. Conflicts, explanations and lemmas travel
// as vectors of theory literals.
#include "smt/control/Callbacks.h"
#include "smt/preprocess/PolarityChecker.h"
#include "smt/proof/Proof.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qsol {

using TheoryLit = std::uintptr_t;

inline Term *theory_lit_atom(TheoryLit l) { return reinterpret_cast<Term *>(l & ~TheoryLit(1)); }
inline bool theory_lit_negated(TheoryLit l) { return (l & 1) != 0; }
inline TheoryLit make_theory_lit(Term *atom, bool negated)
{
    return reinterpret_cast<TheoryLit>(atom) | (negated ? 1 : 0);
}

struct TellAtomResult {
    bool owned = false;
    bool wants_assignments = false;
    // The solver's own name of the atom (0: none), handed back with every
    // assignment of it (see TheorySolver::tell_engine_atom).
    std::uint64_t key = 0;
};

// How the manager adds a lemma's clause.
enum LemmaFlags : std::uint32_t {
    LEMMA_GHOST = 0x01,        // registered with the ghost filter; permanent unless LEMMA_NOT_PERMANENT
    LEMMA_INTERNAL_ATOMS = 0x02,
    LEMMA_COPY_DECISION = 0x04,
    LEMMA_ITP_GROUPS = 0x08,
    LEMMA_NOT_PERMANENT = 0x10,
    LEMMA_MARK_VARS = 0x20,
};

struct LemmaDescriptor {
    std::int32_t handle = 0;
    std::uint32_t flags = 0;
    Term *related_term = nullptr;
};

using StatPairList = std::vector<std::pair<std::string, std::string>>;

class TheoryEq;
class EqPropagationHub;
class ProofManager;
class ProofNode;

class EqSubstMap;
namespace itp {
class AtomClassifier;
class TermClassifier;
} // namespace itp

class TheorySolver {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit TheorySolver(TermManager *tm);
    TheorySolver(const TheorySolver &) = delete;
    TheorySolver &operator=(const TheorySolver &) = delete;
    virtual ~TheorySolver();

    // Opens one log line: selects the section of the tag and the level and
    // writes "<tag> - " when the line is printable.
    LogStream &log_line(int level, const char *tag);

    virtual std::string name() const;
    virtual bool is_euf() const;
    virtual void set_logger(LogStream *logger);
    virtual void set_termination_test(TerminationTest *test);
    virtual void set_polarity_checker(PolarityChecker *pc);
    // Where the solver reports the equalities between terms it derives.
    virtual void set_eq_listener(EqPropagationHub *hub);
    virtual TellAtomResult tell_atom(Term *atom);
    // tell_atom for an atom that an engine variable stands for: the
    // result's key comes back with each assignment of the atom
    // (assume_keyed), and the variable with each implication of it
    // (next_implied_var), so that neither needs a look-up by the term. By
    // default these are the plain calls.
    virtual TellAtomResult tell_engine_atom(Term *atom, int /*var*/) { return tell_atom(atom); }
    virtual void retract_atom(Term *atom);
    virtual void new_level();
    virtual void cancel_until(unsigned level);
    // Before any solver opens a backtrack point: finish pending work of the
    // current level (see TheoryManager::prepare_backtrack_point).
    virtual void prepare_backtrack_point() {}
    // The interpolation groups of the environment (null when it does not
    // interpolate): a solver that makes new atoms may ask which group's
    // vocabulary holds them. They outlive every search.
    virtual void set_interpolation_groups(const itp::AtomClassifier * /*groups*/) {}
    virtual void push_backtrack_point();
    virtual void pop_backtrack_point();
    virtual bool assume_literal(TheoryLit lit);
    // assume_literal for a literal over an atom told with tell_engine_atom,
    // with the key it answered.
    virtual bool assume_keyed(TheoryLit lit, std::uint64_t /*key*/) { return assume_literal(lit); }
    virtual bool assume_equality(const TheoryEq &eq);
    virtual bool check(bool partial);
    virtual void get_conflict(std::vector<TheoryLit> &out);
    virtual proof::Proof *conflict_proof();
    virtual TheoryLit next_implied();
    // next_implied with the engine variable its atom was told with through
    // tell_engine_atom; -1 when the solver does not know it (the caller
    // then looks it up, as it must check any variable it gets).
    virtual TheoryLit next_implied_var(int &var)
    {
        var = -1;
        return next_implied();
    }
    // Whether next_implied_var names variables (the manager calls the plain
    // next_implied of a solver that does not).
    virtual bool names_implied_vars() const { return false; }
    virtual bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out);
    virtual proof::Proof *explanation_proof(TheoryLit lit);
    // Whether explanations of implied literals stay valid while the literal
    // holds, whatever was asserted or explained after it.
    virtual bool explains_any_time() const { return false; }
    // Whether the solver's current assignment of its own variables makes
    // the unassigned atom true (1) or false (0); -1 when it cannot tell.
    // The engine may branch on the atom with that value: a decision the
    // solver's assignment already satisfies moves nothing.
    virtual int atom_value_now(Term * /*atom*/) { return -1; }
    // After a complete check that found no conflict: whether the solver
    // could not decide the assignment within its work and asks the engine
    // for another one (the engine goes back to its base level and decides
    // again, steered by atom_value_now). A solver asks so at most once for
    // one conjunction of literals, so that every assignment is decided in
    // the end.
    virtual bool wants_new_assignment() { return false; }
    virtual bool has_pending();
    virtual LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out);
    virtual proof::Proof *lemma_proof(std::int32_t handle);
    virtual void retract_lemma(std::int32_t handle);
    virtual void compute_model();
    virtual Term *model_value(Term *t);
    virtual int value_level(Term *t);
    virtual void build_abstract_model();
    virtual bool model_equal(Term *a, Term *b);
    virtual bool detect_alien(Term *t);
    virtual void add_interface_term(Term *t);
    // Whether an interface term is one the solver reasons about: a solver
    // that owns no atom takes part in the manager's checks once it is told
    // such a term. By default every term is.
    virtual bool shares_term(Term * /*t*/) const { return true; }
    virtual void remove_interface_term(Term *t);
    virtual bool equality_relevant(Term *a, Term *b);
    // A necessary condition of equality_relevant on either side: false for
    // t means no pair with t is relevant, so the caller may skip asking.
    virtual bool equality_relevant_side(Term *t);
    virtual StatPairList statistics();
    // Interpolation and proof output of the theory's refutations.
    virtual Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p);
    virtual std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                                  EqSubstMap &map);
    virtual ProofNode *export_proof(ProofManager &pm, proof::Proof *p);

protected:
    TermManager *term_manager;
    LogStream *logger;
    bool owns_logger = true;
    TerminationTest *termination_test = nullptr;
    PolarityChecker *polarity_checker = nullptr;
    EqPropagationHub *eq_listener = nullptr;
};

// An equality between two terms that one theory derived and can explain.
class TheoryEq {
public:
    TheoryEq(Term *a, Term *b) : lhs_(a->get_id() <= b->get_id() ? a : b), rhs_(a->get_id() <= b->get_id() ? b : a) {}
    virtual ~TheoryEq();
    Term *lhs() const { return lhs_; }
    Term *rhs() const { return rhs_; }
    // Whether the theory that derived the equality still entails it: then
    // out (cleared first) holds the theory literals it rests on and, when
    // proof is not null, *proof a theory proof of it (one reference for the
    // caller). false leaves both untouched.
    virtual bool explain(std::vector<TheoryLit> &out, proof::Proof **proof = nullptr) const;
    virtual TheoryEq *clone() const = 0;
    virtual void dispose() { delete this; }
    // "Teq(= lhs rhs)", for diagnostics.
    static std::string to_string(const TheoryEq &eq);

private:
    Term *lhs_, *rhs_;
};

} // namespace qsol
