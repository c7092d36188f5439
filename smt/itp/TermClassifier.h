#pragma once
// The sides of an interpolation problem as the theory interpolators see
// them. Four sets describe the sides: the symbols (declarations) and the
// terms of the A side and of the B side. They are filled from the proof
// being interpolated (a lemma clause at a time with prepare_clause, an atom
// at a time with add_atom_of_var, a term at a time with add_a and add_b) or,
// for the environment-wide view, from the asserted formulas of each side
// (add_formula_to_a, add_formula_to_b); they only grow.
//
// Two kinds of question: classify looks a term up in the term sets;
// classify_subterms judges a term by its parts (if-then-else terms by the
// term sets, every other head by the symbol sets), so it also classifies
// terms never added and finds terms that mix both sides. classify_deep is
// the environment-wide variant: user symbols only, through if-then-else
// terms.
//
//     itp::TermClassifier c(atoms);   // atoms: partition already computed
//     c.add_a(f_x_x);
//     c.add_b(f_y_y);
//     c.classify_subterms(f_x_y, false);   // AB_MIXED
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/EqSubstMap.h"
#include "smt/terms/TermManager.h"

#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::itp {

enum TermClass { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

// Orders terms by their numeric id, smaller first.
inline bool term_id_less(const Term *x, const Term *y) { return x->get_id() < y->get_id(); }

class TermClassifier {
public:
    using SymbolSet = std::unordered_set<Decl *>;
    using TermSet = std::unordered_set<Term *>;

    // Over an atom classifier whose engine holds the atoms (the term
    // manager is the engine's). The true term starts on both sides.
    explicit TermClassifier(AtomClassifier &atoms);
    // Without an atom classifier: the operations that need one
    // (add_atom_of_var, split_equality, prepare_clause) must not be called,
    // and add_a/add_b mark no variable.
    explicit TermClassifier(TermManager &tm, AtomClassifier *atoms = nullptr);
    TermClassifier(const TermClassifier &) = delete;
    TermClassifier &operator=(const TermClassifier &) = delete;
    virtual ~TermClassifier();

    TermManager &term_manager() { return tm_; }
    AtomClassifier *atom_classifier() const { return atoms_; }

    static bool is_in_a(int k) { return k == A_LOCAL || k == AB_COMMON; }
    static bool is_in_b(int k) { return k == B_LOCAL || k == AB_COMMON; }
    // "A_LOCAL", "B_LOCAL", "AB_COMMON", "AB_MIXED"; "UNKNOWN" for any other value.
    static const char *class_name(int k);

    // --- filling the sets
    // A term and its sub-terms into a symbol and a term set: every term
    // walked enters the term set; an if-then-else term is a leaf (neither
    // its declaration nor its children are entered), every other term's
    // head declaration enters the symbol set and its children are walked.
    void add_term(Term *t, SymbolSet &symbols, TermSet &terms);
    // add_term into the A (resp. B) sets; the variable the engine has for
    // the term, if any, is marked as added to that side in the atom
    // classifier.
    void add_a(Term *t);
    void add_b(Term *t);
    // The atom of an engine variable into the sets of its side: B when the
    // atom classifier puts the variable in B, else A when it puts it in A,
    // else by vocabulary (both or only B-expressible: B; only A: A). An atom
    // that mixes the vocabularies is entered nowhere; with `mixed`, its
    // distinct sub-terms (if-then-else terms as leaves) are appended to it
    // in depth-first order. The atom classifier's marks are not touched.
    void add_atom_of_var(int var, std::vector<Term *> *mixed = nullptr);
    // An AB-mixed equality that no side holds, split: its A-expressible
    // side into the A sets, the other into the B sets (true). False, doing
    // nothing, for a variable of a side or an expressible atom.
    bool split_equality(int var);
    // The atoms of a lemma clause (backtrack-point variables skipped): each
    // by add_atom_of_var; then the sub-terms of mixed atoms that no set
    // knows and that both vocabularies express become common, in id order;
    // with `split`, the clause's positive equalities are split.
    void prepare_clause(const DpllClause &clause, bool split);
    // A new classifier over the same atom classifier with the sides
    // exchanged (the true term on both sides as always).
    std::unique_ptr<TermClassifier> mirrored() const;

    // Enters a formula of one side with all its sub-terms, if-then-else
    // branches included, and their declarations (the environment-wide view).
    void add_formula_to_a(Term *f) { add_formula(f, a_symbols_, a_terms_); }
    void add_formula_to_b(Term *f) { add_formula(f, b_symbols_, b_terms_); }
    // Puts a single term on one side (it keeps the other side it had).
    void add_to_a(Term *t) { a_terms_.insert(t); }
    void add_to_b(Term *t) { b_terms_.insert(t); }
    // Gives a term a fixed class that classify and classify_deep answer
    // whatever the sets say.
    void set_class(Term *t, TermClass k) { fixed_[t] = k; }

    // --- questions
    // By the term sets: both 2, only B 1, only A 0, neither 4 (never AB_MIXED).
    TermClass classify(Term *t) const;
    // By the parts of the term (see the file comment); numerals and other
    // internal heads count only when strict.
    TermClass classify_subterms(Term *t, bool strict);
    // By the declaration sets.
    TermClass classify_symbol(Decl *d) const;
    // The environment-wide judgement by all user symbols of the term
    // (through if-then-else terms). Terms without user symbols that no side
    // holds are UNKNOWN when strict, common otherwise.
    TermClass classify_deep(Term *t, bool strict = true) const;

    const SymbolSet &a_symbols() const { return a_symbols_; }
    const TermSet &a_terms() const { return a_terms_; }
    const SymbolSet &b_symbols() const { return b_symbols_; }
    const TermSet &b_terms() const { return b_terms_; }

    // Debugging aid: the four sets, to standard output unless told otherwise.
    void dump() const;
    void dump(std::ostream &out) const;

private:
    void add_formula(Term *f, SymbolSet &symbols, TermSet &terms);
    void add_reachable(Term *root, SymbolSet &symbols, TermSet &terms, bool into_ite);
    // 1: A, 2: B, 3: both, 0: neither
    unsigned symbol_sides(Decl *d) const;
    unsigned symbols_side(Term *t, bool &any_symbol) const;
    // Whether a sub-term of a mixed atom is known to a side already.
    bool known(Term *u) const;
    AtomClassifier &atoms_needed(const char *operation) const;

    TermManager &tm_;
    AtomClassifier *atoms_;
    SymbolSet a_symbols_;
    TermSet a_terms_;
    SymbolSet b_symbols_;
    TermSet b_terms_;
    std::vector<Term *> stack_;
    TermSet visited_;
    std::unordered_map<Term *, TermClass> fixed_;
};

} // namespace qsol::itp
