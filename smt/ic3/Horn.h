#pragma once
// Constrained Horn clauses: the reader of SMT-LIB 2 scripts with the logic
// HORN, the conversion of a clause set over one relation into a transition
// system, and the writer of a transition system as three Horn clauses over
// one invariant relation.
//
// After `(set-logic HORN)` every assertion becomes one clause: the
// quantifier prefix is dropped (each binder is a fresh constant named
// ".x{N}", wrapped in the quantifier symbol ".{forall}_S" of its sort; a
// quantifier anywhere inside a clause is an error), the positive relation
// application is the head (none for a query
// clause), the negative ones are the body, and everything else is the
// interpreted constraint. Every relation argument is then a distinct
// variable: a repeated variable or a non-variable argument is replaced by a
// fresh one with an equation in the constraint.
#include "smt/ic3/ModelManager.h"
#include "smt/parser/SmtLib2Parser.h"
#include "smt/utils/LogStream.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace qsol::ic3
{

// The constraint together with every body atom implies the head (false
// when there is none).
struct HornClause {
    Term *constraint = nullptr;
    Term *head = nullptr;
    TermList body;
};

class Smt2HornParser : public SmtLib2Parser
{
public:
    class error : public Exception
    {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
        ~error() override;
    };

    explicit Smt2HornParser(TermManager &tm) : SmtLib2Parser(tm, false) {}
    ~Smt2HornParser() override;

    bool is_horn() const { return horn_; }
    const std::vector<HornClause> &clauses() const { return clauses_; }

    void set_logic(const std::string &name) override;
    Decl *declare_fun(const std::string &name, Type *type) override;
    void assert_formula(Term *term) override;
    Term *make_bound_var(Type *sort) override;
    Term *make_forall(const TermList &vars, Term *body) override;
    Term *make_exists(const TermList &vars, Term *body) override;

private:
    Term *fresh_var(Type *sort);
    bool is_relation(Term *t) const;
    void make_horn_clause(Term *t, HornClause &c);

    bool horn_ = false;
    HashSet<Decl *> relations_;
    TermSet bound_;
    HashSet<Decl *> quantifiers_;
    HashMap<Type *, Decl *> quantifier_of_;
    unsigned counter_ = 1;
    std::vector<HornClause> clauses_;
};

// The transition system of a clause set: one relation R with facts
// (initial clauses), clauses R(x) & phi => R(y) (transitions) and queries
// R(z) & beta => false; several clauses of one role are joined by
// disjunction. State variables are the arguments of R; symbols of the
// initial or query constraints that are no state variable become state
// variables too; those of transitions only stay free inputs.
struct HornSystem {
    std::vector<std::pair<Term *, Term *>> vars; // state and next-state variables
    Term *init = nullptr;
    Term *trans = nullptr;
    Term *property = nullptr; // an invariant
};

// Builds the system over the terms of `tm` (clauses made in `from`): the
// clauses are simplified first (HornSimplifier, at the optimisation level
// given) until one relation with at most one initial, one transition and one
// query clause is left; clauses with two body atoms afterwards are refused
// ("non-unary clause found"). The logger may be null.
void horn_to_system(TermManager &from, const std::vector<HornClause> &clauses, TermManager &tm, HornSystem &out,
                    int level = 2, LogStream *logger = nullptr);

// Removes from the three formulas the operators the solvers do not take
// directly (term-level if-then-else, congruences, ...): each is named by a
// constant its side constraints define. The definitions made for the bad
// states and the initial formula are conjoined to all three (their
// constants then become state variables); the transition formula's own
// stay inside it.
void encode_side_constraints(TermManager &tm, Term *&init, Term *&trans, Term *&bad);

// Writes the clauses as an SMT-LIB 2 script with the logic HORN.
void write_horn_clauses(TermManager &tm, std::ostream &out, const std::vector<HornClause> &clauses);

} // namespace qsol::ic3
