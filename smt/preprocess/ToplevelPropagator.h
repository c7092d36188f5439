#pragma once
// Top-level propagation: a formula read as a conjunction loses the variables
// that one of its conjuncts pins down (x = t, p <-> q, a lone literal, and
// the bit-vector and linear forms the checkers recognise). Candidates are
// ordered so that no variable is replaced by a term mentioning a variable
// replaced later, candidates closing a cycle are dropped, and the chosen
// variables are replaced everywhere; this repeats until the formula stops
// changing. Every elimination is remembered (and recorded on the rewrite
// trail) so that later formulas, model completion and backtracking agree.
#include "smt/control/Callbacks.h"
#include "smt/preprocess/RewriteTrail.h"
#include "smt/preprocess/TermDagVisitor.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/LogStream.h"
#include <cassert>

#include <memory>
#include <string>
#include <vector>

namespace qsol {

class ToplevelPropagator {
public:
    // Recognises one shape of conjunct and yields the substitution it implies.
    class subst_check_fun {
    public:
        virtual ~subst_check_fun();
        virtual bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r);
        virtual bool check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, bool &keep);
        virtual bool first_iteration_only() const { return false; }
        virtual std::string name() const { return "v"; }
    };

    ToplevelPropagator(TermManager *tm, RewriteTrail *trail, bool model_generation);
    ToplevelPropagator(const ToplevelPropagator &) = delete;
    ToplevelPropagator &operator=(const ToplevelPropagator &) = delete;
    virtual ~ToplevelPropagator();

    // Not owned; replaces (and deletes) the propagator's own logger.
    void set_logger(LogStream *logger);
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    // Takes ownership of the checker.
    void register_checker(SymbolTag tag, subst_check_fun *checker);

    // limit >= 1 bounds the iterations; 0 or less: until nothing changes.
    Term *propagate(Term *formula, int limit);
    // What propagate keeps of a formula that it leaves as it is and that
    // fixes no variable (a plain clause over constants none of which is
    // eliminated): its constants become known, so that a later elimination
    // of one gives its definition back. One constant a call.
    void note_known_constant(Term *constant);
    void freeze(Term *t)
    {
        assert(!collecting_ && "ToplevelPropagator::freeze: the checkers read the frozen set of the collection");
        frozen_.insert(t);
    }

    // The term an eliminated term finally stands for (free of eliminated
    // variables), or null.
    Term *get_substitution(Term *t);
    // f with every eliminated variable replaced by what it finally stands for.
    Term *substitute(Term *f);
    bool has_substitution(Term *t) const { return substitution_.contains(t); }
    bool occurs_in(Term *x, Term *t);
    Term *apply_substitution(Term *t, const TermMap &m);
    Term *apply_to_fixpoint(Term *t, const TermMap &m);
    // For the checkers: the current iteration's substitution, the frozen
    // terms (nothing is frozen while candidates are collected, so the set
    // the checkers read stays that of the collection's start), fresh
    // variables.
    const TermMap &get_iteration_substitution() const { return iteration_substitution_; }
    bool is_frozen(Term *t) const { return frozen_.contains(t); }
    void note_variable(Term *t) { formula_vars_.insert(t); }

    void push_scope() { known_trail_.push_back(nullptr); }
    void pop_scope();

    // Used by the rewrite steps.
    void forget_substitution(Term *t) { substitution_.erase(t); }
    Term *replacement_of(Term *t) const;

private:
    struct Candidate {
        Term *x;
        Term *r;
        bool keep;
    };
    LogStream &log(int level);
    void collect_variables(Term *f);
    void collect_candidates(Term *f);
    bool find_substitution(Term *t, Term *&x, Term *&r, bool &keep);
    void collect_dependencies(Term *x, Term *r);
    void build_substitution();
    void check_termination()
    {
        if (termination_test_) {
            termination_test_->test();
        }
    }

    TermManager *tm_;
    RewriteTrail *trail_;
    [[maybe_unused]] bool model_generation_;  // kept from the constructor; read by no step yet
    LogStream *logger_;
    std::unique_ptr<LogStream> own_logger_;
    TerminationTest *termination_test_ = nullptr;

    TermMap iteration_substitution_;
    TermMap substitution_;
    TermMap apply_cache_;
    TermSet frozen_;
    std::vector<std::pair<Term *, Term *>> kept_equations_;
    TermSet known_vars_;
    std::vector<Term *> known_trail_; // null: scope marker
    TermSet formula_vars_;
    HashMap<unsigned, std::vector<std::unique_ptr<subst_check_fun>>> checkers_;
    bool first_iteration_ = false;
    bool collecting_ = false;

    TermSet visited_;
    TermSet candidate_vars_;
    std::vector<Term *> stack_;
    HashMap<Term *, int, TermIdHash> order_;
    HashMap<Term *, std::pair<std::uint32_t, std::uint32_t>, TermIdHash> leaf_range_;
    std::vector<Candidate> candidates_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> dependencies_;
};

// The elimination of one variable by top-level propagation, as the rewrite
// trail keeps it.
class ToplevelpropRewriteStep : public RewriteStep {
public:
    ToplevelpropRewriteStep(ToplevelPropagator *tp, Term *var) : tp_(tp), var_(var) {}
    void undo() override { tp_->forget_substitution(var_); }
    Term *get_term() override { return var_; }
    Term *get_replacement() override;
    bool is_inverse() override { return false; }

private:
    ToplevelPropagator *tp_;
    Term *var_;
};

// Registers the default checkers (see SubstitutionCheckers.h).
void register_default_checkers(ToplevelPropagator &tp);

} // namespace qsol
