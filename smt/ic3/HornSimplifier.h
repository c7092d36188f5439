#pragma once
// Simplification of constrained Horn clauses towards one transition system:
// a fixed pipeline of clause-set passes, each reading one clause list and
// writing a new one (terms are never changed in place):
//
//   cone of influence of the queries, elimination of local variables by
//   top-level propagation, removal of tautologies, resolution of
//   non-recursive relations that have a single defining clause, merging of
//   clauses of one shape into one clause with a disjunctive constraint,
//   binarisation of bodies (auxiliary relations for the last two atoms of a
//   long body) and combination of every relation into one relation whose
//   arguments hold the arguments of all of them plus a location code in
//   Boolean arguments.
//
// Every clause is universally quantified on its own: passes that bring the
// variables of two clauses together (resolution, merging) rename apart the
// variables that would otherwise be captured. Fresh variables come from
// pools of names that begin with a full stop (".z{0}", ".y{1}", ".loc{1}"),
// skipping names already taken.
#include "smt/ic3/Horn.h"
#include "smt/utils/LogStream.h"

#include <string>
#include <vector>

namespace qsol::ic3
{

using HornClauses = std::vector<HornClause>;

struct HornSimplifierOptions {
    bool binarize = true;
    bool collapse = true;
    bool combine = true;
    int level = 2;
    bool cone = true;
};

// Fresh variables named "." + prefix + "{" + counter + "}".
class FreshVarPool
{
public:
    FreshVarPool(TermManager &tm, std::string prefix, unsigned first = 1)
        : tm_(tm), prefix_(std::move(prefix)), counter_(first)
    {
    }
    Term *get(Type *sort);

private:
    TermManager &tm_;
    std::string prefix_;
    unsigned counter_;
};

class HornSimplifier
{
public:
    // The logger may be null (no log lines).
    HornSimplifier(LogStream *logger, TermManager &tm, HornSimplifierOptions options)
        : logger_(logger), tm_(tm), options_(options)
    {
    }

    // Runs the pipeline; the result is in clauses().
    bool simplify(const HornClauses &input);
    const HornClauses &clauses() const { return clauses_; }

    // The passes: each clears `out` first and answers whether it changed
    // anything.
    bool cone_of_influence(const HornClauses &in, HornClauses &out);
    bool remove_tautologies(const HornClauses &in, HornClauses &out);
    bool inline_locals(const HornClauses &in, HornClauses &out);
    bool collapse(const HornClauses &in, HornClauses &out);
    bool resolve_nonrecursive(const HornClauses &in, HornClauses &out);
    bool binarize(const HornClauses &in, HornClauses &out);
    bool combine_relations(const HornClauses &in, HornClauses &out);

    // Adds the user constants of t to the set (and, when given, to the list
    // in first-occurrence order).
    void collect_constants(Term *t, TermSet &set, TermList *order = nullptr);
    // Whether t is unsatisfiable (an undecided answer counts as satisfiable).
    static bool is_unsat(TermManager &tm, Term *t);

private:
    LogStream *log(int level);
    bool inline_clause_locals(HornClause &c);
    void merge_clause(const HornClause &src, HornClause &dst);
    void collect_conjuncts(Term *t, TermList &out);
    bool resolve_with_definitions(HornClause &c, const HornClauses &defs, FreshVarPool &pool);
    bool resolve_atom(HornClause &o, const HornClause &e, FreshVarPool &pool);
    void make_arguments_distinct(HornClause &c, FreshVarPool &pool);
    Decl *pair_relation(Term *a1, Term *a2);
    Term *location_code(const TermList &vars, unsigned index);
    TypeList argument_sorts(Decl *relation);

    LogStream *logger_;
    TermManager &tm_;
    HornSimplifierOptions options_;
    HornClauses clauses_;
};

} // namespace qsol::ic3
