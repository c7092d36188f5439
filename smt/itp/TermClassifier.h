#pragma once
// The sides of an interpolation problem as the theory interpolators see
// them. Terms are classified against the A and B parts: a term the parts
// hold is A-local, B-local or common by where it occurs; a term judged by
// its symbols (classify_deep) is common when every user symbol in it occurs
// on both sides, local when all of them occur on one side, and mixed when it
// needs symbols local to both sides.
#include "smt/itp/EqSubstMap.h"
#include "smt/terms/TermManager.h"

#include <unordered_map>
#include <unordered_set>

namespace qsol::itp {

enum TermClass { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

class TermClassifier {
public:
    explicit TermClassifier(TermManager &tm) : tm_(tm) {}
    TermClassifier(const TermClassifier &) = delete;
    TermClassifier &operator=(const TermClassifier &) = delete;
    virtual ~TermClassifier();

    TermManager &term_manager() { return tm_; }

    static bool is_in_a(TermClass k) { return k == A_LOCAL || k == AB_COMMON; }
    static bool is_in_b(TermClass k) { return k == B_LOCAL || k == AB_COMMON; }

    // Enters a formula of one side: the formula itself, its sub-terms and
    // their user symbols.
    void add_formula_to_a(Term *f) { add_formula(f, true); }
    void add_formula_to_b(Term *f) { add_formula(f, false); }
    // Puts a single term on one side (it keeps the other side it had).
    void add_to_a(Term *t) { side_[t] |= 1; }
    void add_to_b(Term *t) { side_[t] |= 2; }
    // Gives a term a fixed class, whatever its occurrences say.
    void set_class(Term *t, TermClass k) { fixed_[t] = k; }

    // The class of the term by the terms the sides hold (never AB_MIXED).
    TermClass classify(Term *t) const;
    // The class of the term by all its sub-terms. Terms without user symbols
    // that no side holds are UNKNOWN when strict, common otherwise.
    TermClass classify_deep(Term *t, bool strict = true) const;

private:
    void add_formula(Term *f, bool a);
    // 1: A, 2: B, 3: both, 0: neither
    unsigned symbols_side(Term *t, bool &any_symbol) const;

    TermManager &tm_;
    std::unordered_map<Term *, unsigned> side_;
    std::unordered_map<Decl *, unsigned> decl_side_;
    std::unordered_map<Term *, TermClass> fixed_;
};

} // namespace qsol::itp
