// The term classifier: four growing sets (symbols and terms of each side)
// and iterative walks over terms with an explicit stack and a visited set
// that is emptied, not reallocated, at the start of each walk.
#include "smt/itp/TermClassifier.h"

#include <algorithm>
#include <iostream>
#include <ostream>

namespace qsol::itp {

namespace {

// Runs while the delegating constructor evaluates its arguments, so a missing engine or manager
// throws before any member is set up.
TermManager &manager_of(AtomClassifier &atoms)
{
    DpllSolver *dpll = atoms.dpll();
    TermManager *tm = dpll ? dpll->get_term_manager() : nullptr;
    if (!tm) {
        throw AtomClassifier::error("TermClassifier: the atom classifier has no engine with a term manager");
    }
    return *tm;
}

// Bit 1 stands for A and bit 2 for B, as symbol_sides and classify build them; the mask cannot
// express a mixture, so AB_MIXED never comes from here.
TermClass class_of_sides(unsigned sides)
{
    switch (sides) {
    case 1:
        return A_LOCAL;
    case 2:
        return B_LOCAL;
    case 3:
        return AB_COMMON;
    default:
        return UNKNOWN;
    }
}

} // namespace

TermClassifier::TermClassifier(AtomClassifier &atoms) : TermClassifier(manager_of(atoms), &atoms) {}

TermClassifier::TermClassifier(TermManager &tm, AtomClassifier *atoms) : tm_(tm), atoms_(atoms)
{
    // With true in all four sets, classify answers AB_COMMON for it, and a strict
    // classify_subterms finds its head on both sides instead of stopping at UNKNOWN.
    Term *t = tm_.make_true();
    add_term(t, a_symbols_, a_terms_);
    add_term(t, b_symbols_, b_terms_);
}

TermClassifier::~TermClassifier() = default;

const char *TermClassifier::class_name(int k)
{
    switch (k) {
    case A_LOCAL:
        return "A_LOCAL";
    case B_LOCAL:
        return "B_LOCAL";
    case AB_COMMON:
        return "AB_COMMON";
    case AB_MIXED:
        return "AB_MIXED";
    default:
        return "UNKNOWN";
    }
}

AtomClassifier &TermClassifier::atoms_needed(const char *operation) const
{
    if (!atoms_ || !atoms_->dpll()) {
        throw AtomClassifier::error(std::string("TermClassifier::") + operation +
                                    ": no atom classifier with an engine");
    }
    return *atoms_;
}

void TermClassifier::add_term(Term *t, SymbolSet &symbols, TermSet &terms)
{
    add_reachable(t, symbols, terms, false);
}

void TermClassifier::add_formula(Term *f, SymbolSet &symbols, TermSet &terms)
{
    add_reachable(f, symbols, terms, true);
}

// Every subterm of root goes into terms, and the symbols at their heads
// (but a term-ite's) into symbols. A term-ite is entered (its arguments
// visited) only when into_ite: for a formula, not for a term.
void TermClassifier::add_reachable(Term *root, SymbolSet &symbols, TermSet &terms, bool into_ite)
{
    // visited_ and stack_ are shared by the non-const walks, so no walk may start another before
    // its own loop has ended.
    visited_.clear();
    stack_.assign(1, root);
    while (!stack_.empty()) {
        Term *x = stack_.back();
        stack_.pop_back();
        // Repeats are judged by visited_ and not by terms: a term can be in the set without its
        // parts, such as a term-ite entered by add_term, and add_formula must still descend into
        // it. A shared sub-term may be pushed twice but is handled once.
        if (!visited_.insert(x).second) {
            continue;
        }
        terms.insert(x);
        if (tm_.is_term_ite_decl(x->get_decl())) {
            if (!into_ite) {
                continue;
            }
        } else {
            symbols.insert(x->get_decl());
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack_.push_back(x->get_arg(i));
        }
    }
}

void TermClassifier::add_a(Term *t)
{
    add_term(t, a_symbols_, a_terms_);
    if (atoms_ && atoms_->dpll()) {
        // Only t itself is marked, not its sub-terms; -1 is the engine's answer for a term without
        // a variable.
        const int v = atoms_->dpll()->find_var_of_term(t);
        if (v != -1) {
            atoms_->mark_a_added(v);
        }
    }
}

void TermClassifier::add_b(Term *t)
{
    add_term(t, b_symbols_, b_terms_);
    if (atoms_ && atoms_->dpll()) {
        const int v = atoms_->dpll()->find_var_of_term(t);
        if (v != -1) {
            atoms_->mark_b_added(v);
        }
    }
}

void TermClassifier::add_atom_of_var(int var, std::vector<Term *> *mixed)
{
    AtomClassifier &atoms = atoms_needed("add_atom_of_var");
    Term *atom = atoms.dpll()->var_term(var);
    if (!atom) {
        return; // an internal variable: nothing to classify
    }
    // Sides fixed by the partition come before vocabulary, and B before A at both stages, so an
    // atom lands in the sets of one side even when both would take it.
    if (atoms.is_var_in_b(var)) {
        add_term(atom, b_symbols_, b_terms_);
        return;
    }
    if (atoms.is_var_in_a(var)) {
        add_term(atom, a_symbols_, a_terms_);
        return;
    }
    const bool in_a = atoms.is_a_expressible(atom);
    const bool in_b = atoms.is_b_expressible(atom);
    if (in_b) {
        add_term(atom, b_symbols_, b_terms_);
        return;
    }
    if (in_a) {
        add_term(atom, a_symbols_, a_terms_);
        return;
    }
    if (!mixed) {
        return;
    }
    // This walk fills no set; it lists the parts of the mixed atom for prepare_clause. visited_ is
    // emptied per atom, so two atoms of a clause can both list the same term.
    visited_.clear();
    stack_.assign(1, atom);
    while (!stack_.empty()) {
        Term *x = stack_.back();
        stack_.pop_back();
        if (!visited_.insert(x).second) {
            continue;
        }
        mixed->push_back(x);
        if (tm_.is_term_ite_decl(x->get_decl())) {
            continue;
        }
        // Pushed last to first so that the first argument is popped first: f(x, y) is listed as f,
        // x, y.
        for (unsigned i = x->get_arity(); i-- > 0;) {
            stack_.push_back(x->get_arg(i));
        }
    }
}

bool TermClassifier::split_equality(int var)
{
    AtomClassifier &atoms = atoms_needed("split_equality");
    Term *atom = atoms.dpll()->var_term(var);
    if (!atom || atoms.is_var_in_a(var) || atoms.is_var_in_b(var) || atoms.is_a_expressible(atom) ||
        atoms.is_b_expressible(atom) || atom->get_arity() != 2) {
        return false;
    }
    Term *l = atom->get_arg(0);
    Term *r = atom->get_arg(1);
    if (atoms.is_a_expressible(l)) {
        add_term(l, a_symbols_, a_terms_);
        add_term(r, b_symbols_, b_terms_);
    } else {
        add_term(r, a_symbols_, a_terms_);
        add_term(l, b_symbols_, b_terms_);
    }
    return true;
}

bool TermClassifier::known(Term *u) const
{
    // add_reachable never enters a term-ite's declaration, so the symbol sets cannot answer for
    // one.
    if (tm_.is_term_ite_decl(u->get_decl())) {
        return a_terms_.count(u) || b_terms_.count(u);
    }
    return a_symbols_.count(u->get_decl()) || b_symbols_.count(u->get_decl());
}

void TermClassifier::prepare_clause(const DpllClause &clause, bool split)
{
    AtomClassifier &atoms = atoms_needed("prepare_clause");
    std::vector<Term *> mixed;
    for (int l : clause) {
        if (!atoms.is_scope_var(lit_var(l))) {
            add_atom_of_var(lit_var(l), &mixed);
        }
    }
    // Entering one term can make later ones known through its symbols, so the order affects which
    // terms are entered; sorting makes it independent of the order of the literals. A duplicate of
    // an entered term meets known and is skipped.
    std::sort(mixed.begin(), mixed.end(), term_id_less);
    for (Term *u : mixed) {
        if (known(u)) {
            continue;
        }
        if (atoms.is_a_expressible(u) && atoms.is_b_expressible(u)) {
            add_term(u, a_symbols_, a_terms_);
            add_term(u, b_symbols_, b_terms_);
        }
    }
    if (!split) {
        return;
    }
    // Splitting comes last because it enters terms on one side only: done earlier, it could make
    // shared sub-terms known, and the loop above would no longer make them common.
    for (int l : clause) {
        const int v = lit_var(l);
        if (atoms.is_scope_var(v) || lit_sign(l)) {
            continue;
        }
        Term *atom = atoms.dpll()->var_term(v);
        if (atom && tm_.is_equal_decl(atom->get_decl())) {
            split_equality(v);
        }
    }
}

std::unique_ptr<TermClassifier> TermClassifier::mirrored() const
{
    auto copy = std::make_unique<TermClassifier>(tm_, atoms_);
    copy->a_symbols_ = b_symbols_;
    copy->a_terms_ = b_terms_;
    copy->b_symbols_ = a_symbols_;
    copy->b_terms_ = a_terms_;
    return copy;
}

TermClass TermClassifier::classify(Term *t) const
{
    // A fixed class wins over the sets and is the one way to get AB_MIXED here.
    if (auto f = fixed_.find(t); f != fixed_.end()) {
        return f->second;
    }
    return class_of_sides((a_terms_.count(t) ? 1u : 0u) | (b_terms_.count(t) ? 2u : 0u));
}

unsigned TermClassifier::symbol_sides(Decl *d) const
{
    return (a_symbols_.count(d) ? 1u : 0u) | (b_symbols_.count(d) ? 2u : 0u);
}

TermClass TermClassifier::classify_symbol(Decl *d) const { return class_of_sides(symbol_sides(d)); }

TermClass TermClassifier::classify_subterms(Term *t, bool strict)
{
    // Each flag stays true while every head met so far is available to its side. For f(x, y) with
    // f on both sides, x only in A and y only in B, x clears b_ok, y clears a_ok, and the answer
    // is AB_MIXED.
    bool a_ok = true, b_ok = true;
    visited_.clear();
    stack_.assign(1, t);
    while (!stack_.empty()) {
        Term *x = stack_.back();
        stack_.pop_back();
        if (!visited_.insert(x).second) {
            continue;
        }
        Decl *d = x->get_decl();
        if (tm_.is_term_ite_decl(d)) {
            const bool in_a = a_terms_.count(x) != 0, in_b = b_terms_.count(x) != 0;
            // One part that neither side holds decides for UNKNOWN at once, even when the parts
            // before it already mix the sides.
            if (!in_a && !in_b) {
                stack_.clear();
                return UNKNOWN;
            }
            a_ok = a_ok && in_a;
            b_ok = b_ok && in_b;
            continue;
        }
        if (strict || !tm_.is_internal_decl(d)) {
            const unsigned s = symbol_sides(d);
            if (s == 0) {
                stack_.clear();
                return UNKNOWN;
            }
            a_ok = a_ok && (s & 1);
            b_ok = b_ok && (s & 2);
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack_.push_back(x->get_arg(i));
        }
    }
    if (a_ok && b_ok) {
        return AB_COMMON;
    }
    if (!a_ok && !b_ok) {
        return AB_MIXED;
    }
    return a_ok ? A_LOCAL : B_LOCAL;
}

unsigned TermClassifier::symbols_side(Term *t, bool &any_symbol) const
{
    // bit 0: an A-only symbol, bit 1: a B-only symbol, bit 2: a symbol of
    // neither side
    unsigned found = 0;
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        Decl *d = x->get_decl();
        if (!tm_.is_internal_decl(d)) {
            any_symbol = true;
            const unsigned s = symbol_sides(d);
            // A symbol of both sides sets no bit, as it rules out neither; any_symbol still
            // records it. That flag is only ever set to true here, so the caller must start it at
            // false.
            found |= s == 1 ? 1 : s == 2 ? 2 : s == 0 ? 4 : 0;
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_arg(i));
        }
    }
    return found;
}

TermClass TermClassifier::classify_deep(Term *t, bool strict) const
{
    if (auto f = fixed_.find(t); f != fixed_.end()) {
        return f->second;
    }
    bool any_symbol = false;
    const unsigned found = symbols_side(t, any_symbol);
    // Without user symbols, a term held by one side only is still answered as common.
    if (!any_symbol) {
        const TermClass k = classify(t);
        return k == UNKNOWN && strict ? UNKNOWN : AB_COMMON;
    }
    // Tested before the mix, so a found of 7 (A-only, B-only and foreign symbols) is UNKNOWN, not
    // AB_MIXED. A found of 0 further down means shared symbols only, hence common.
    if (found & 4) {
        return UNKNOWN;
    }
    if (found == 3) {
        return AB_MIXED;
    }
    return found == 1 ? A_LOCAL : found == 2 ? B_LOCAL : AB_COMMON;
}

void TermClassifier::dump() const { dump(std::cout); }

void TermClassifier::dump(std::ostream &out) const
{
    // The sets are unordered, so the lines within a section come in no fixed order.
    auto symbols = [&](const SymbolSet &s) {
        for (Decl *d : s) {
            out << "  " << d->name << "\n";
        }
    };
    auto terms = [&](const TermSet &s) {
        for (Term *t : s) {
            out << "  <" << t->get_id() << ">  " << term_repr(t) << "\n";
        }
    };
    out << "BEGIN TCLASSIFIER DUMP\n";
    out << "SYMBOLS OF A:\n";
    symbols(a_symbols_);
    out << "TERMS OF A:\n";
    terms(a_terms_);
    out << "\n";
    out << "SYMBOLS OF B:\n";
    symbols(b_symbols_);
    out << "TERMS OF B:\n";
    terms(b_terms_);
    out << "END TCLASSIFIER DUMP\n";
    out.flush();
}

} // namespace qsol::itp
