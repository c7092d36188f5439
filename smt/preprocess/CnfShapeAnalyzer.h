#pragma once
// Clause-shape analysis for the conversion to clauses: whether a formula,
// with negations pushed inwards, is already a disjunction of literals (or an
// equivalence of two literals), so that it is emitted without Tseitin
// variables; and the sharing counts of the terms of the asserted formulas
// (how many connective argument positions use each term); and the plain
// clauses, disjunctions of literals over Boolean constants, that no
// preprocessing step changes.
#include "smt/terms/TermManager.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qsol {

class CnfShapeAnalyzer {
public:
    using ClauseCache = HashMap<Term *, bool, TermIdHash>;
    using SharingCounts = HashMap<Term *, int, TermIdHash>;

    explicit CnfShapeAnalyzer(TermManager &tm) : tm_(tm) {}

    // Adds (or removes) one count per argument occurrence of every
    // non-atom term of the formula, each distinct term once.
    void update_sharing_counts(Term *formula, SharingCounts &counts, bool adding);
    // The cached answer for the formula, computed when missing.
    bool &is_clause(Term *formula, ClauseCache &cache);
    // Whether the formula is a disjunction of two or more literals over
    // distinct Boolean constants (a constant or its negation, the
    // disjunction nested in any way): literals receives each literal's
    // constant and whether it is negated, left to right, as the conversion
    // to clauses emits them. False (literals then incomplete) for any other
    // shape, for a constant met twice, and past `limit` terms walked.
    using Literals = std::vector<std::pair<Term *, bool>>;
    bool plain_clause(Term *formula, Literals &literals, std::size_t limit = 4096) const;

    bool is_atom(const Term *t) const
    {
        Decl *d = t->decl;
        return decl_result_type(d) == tm_.get_bool_type() && d != tm_.get_true_decl() &&
               d != tm_.get_false_decl() && d != tm_.get_and_decl() && d != tm_.get_or_decl() &&
               d != tm_.get_not_decl() && d != tm_.get_iff_decl();
    }
    // Strips leading negations; flips `negated` once per negation.
    Term *strip(Term *t, bool &negated) const
    {
        while (t->decl == tm_.get_not_decl()) {
            t = t->args[0];
            negated = !negated;
        }
        return t;
    }

private:
    TermManager &tm_;
};

} // namespace qsol
