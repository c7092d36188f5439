// Labelled propositional interpolation over the engine's resolution
// chains. A variable's label says on which side its literals count: under
// McMillan's system shared variables count as B, under the inverse system
// as A, under the symmetric system as both. An A hypothesis contributes
// its literals labelled B (the disjunction), a B hypothesis the negation
// of its literals labelled A; a resolution on an A-labelled pivot joins
// the partial interpolants by "or", on a B-labelled one by "and", and on a
// pivot of both sides by the case split (x ∨ I1) ∧ (¬x ∨ I2). Backtrack-
// point variables never enter an interpolant: their literals are skipped
// and resolutions on them join by "or".
#include "smt/itp/Interpolator.h"

#include "smt/terms/TermPrinter.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofWalk.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/utils/ScopeExit.h"

#include <set>

namespace qsol::itp {

using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

Interpolator::error::~error() = default;

Interpolator::Interpolator(DpllSolver &dpll, TheoryProofInterpolation *theory, AtomClassifier &classifier,
                           TermClassifier *terms)
    : dpll_(dpll), tm_(*dpll.get_term_manager()), theory_(theory), classifier_(classifier), terms_(terms)
{
}

Interpolator::~Interpolator() = default;

int Interpolator::mcmillan_label(int v) const { return classifier_.is_var_in_b(v) ? 2 : 1; }

int Interpolator::symmetric_label(int v) const
{
    if (classifier_.is_var_in_a(v)) {
        return classifier_.is_var_in_b(v) ? 3 : 1;
    }
    return classifier_.is_scope_var(v) ? 1 : 2;
}

int Interpolator::inverse_mcmillan_label(int v) const
{
    return classifier_.is_var_in_a(v) || classifier_.is_scope_var(v) ? 1 : 2;
}

int Interpolator::var_label(int v) const
{
    switch (system_) {
    case MCMILLAN:
        return mcmillan_label(v);
    case SYMMETRIC:
        return symmetric_label(v);
    case INVERSE_MCMILLAN:
        return inverse_mcmillan_label(v);
    default:
        return 0;
    }
}

Term *Interpolator::literal_term(int lit) const
{
    Term *t = dpll_.var_term(lit_var(lit));
    if (!t) {
        return nullptr;
    }
    return lit_sign(lit) ? tm_.make_not(t) : t;
}

Term *Interpolator::clause_interpolant(const DpllClause *c, int target)
{
    Term *result = nullptr;
    for (int l : *c) {
        const int v = lit_var(l);
        if (!label_leq(var_label(v), target)) {
            continue;
        }
        Term *t = literal_term(l);
        if (!t) {
            if (!classifier_.is_scope_var(v)) {
                throw error("Invalid proxy for global atom");
            }
            continue;
        }
        result = result ? tm_.make_or(result, t) : t;
    }
    return result ? result : tm_.make_false();
}

Term *Interpolator::hypothesis_interpolant(proof::Proof *p)
{
    auto *hyp = static_cast<ClauseHyp *>(p);
    DpllClause *c = hyp->get_clause();
    if (classifier_.is_clause_in_a(c)) {
        return clause_interpolant(c, 2);
    }
    if (!classifier_.is_clause_in_b(c)) {
        if (!dynamic_cast<AssumptionHyp *>(p)) {
            throw error("Hypothesis belongs neither to A nor to B");
        }
        const int v = c->size() > 0 ? lit_var((*c)[0]) : -1;
        if (classifier_.is_scope_var(v)) {
            return tm_.make_false();
        }
        switch (var_label(v)) {
        case 3:
            throw error("Assumption literal shared by A and B");
        case 1:
            return clause_interpolant(c, 2);
        case 2:
            break;
        default:
            throw error("Unclassified assumption literal");
        }
    }
    return tm_.make_not(clause_interpolant(c, 1));
}

Term *Interpolator::lemma_interpolant(proof::Proof *p)
{
    auto *lemma = dynamic_cast<TheoryLemma *>(p);
    if (!lemma || !theory_ || !terms_) {
        throw error("Unexpected proof node");
    }
    return theory_->interpolate_theory_proof(*terms_, lemma->get_proof());
}

// A lemma literal goes to the side its variable's label names (both sides:
// B, which a shared literal may take either way).
void Interpolator::prepare_lemma_sides(proof::Proof *root)
{
    if (!terms_) {
        return;
    }
    AtomClassifier *atoms = terms_->atom_classifier();
    const bool prepared = atoms && atoms->dpll() == &dpll_;
    proof::for_each_node(root, [&](proof::Proof *p) {
        auto *lemma = dynamic_cast<TheoryLemma *>(p);
        if (!lemma) {
            return;
        }
        // the lemma's atoms (and the parts of its mixed atoms) join the
        // sides their variables and vocabularies give them
        if (prepared) {
            terms_->prepare_clause(*lemma->get_clause(), false);
        }
        for (int l : *lemma->get_clause()) {
            const int v = lit_var(l);
            Term *t = dpll_.var_term(v);
            if (!t || classifier_.is_scope_var(v)) {
                continue;
            }
            if (!classifier_.is_var_in_a(v) && !classifier_.is_var_in_b(v)) {
                // an atom of neither side (an equality of both sides that
                // the lemmas deriving it split): its class stays the one
                // its terms give, so that those lemmas see it mixed
                continue;
            }
            const int label = var_label(v);
            terms_->set_class(t, label == 1 ? A_LOCAL : B_LOCAL);
        }
    });
    terms_->set_class(tm_.make_true(), AB_COMMON);
    terms_->set_class(tm_.make_false(), AB_COMMON);
}

bool Interpolator::starts_ie_local(proof::Proof *p) const
{
    auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
    if (!chain || chain->get_steps().empty()) {
        return false;
    }
    const int v = lit_var(chain->get_steps().front().first);
    return !classifier_.is_var_in_any_group(v) && !classifier_.is_scope_var(v) && !classifier_.is_var_in_a(v) &&
           !classifier_.is_var_in_b(v);
}

namespace {

// Whether t is one of the operands at the top of f's tree of the
// connective d (looked for among a bounded number of nodes).
bool top_operand(Term *f, Term *t, Decl *d)
{
    Term *stack[32];
    int n = 0, budget = 32;
    stack[n++] = f;
    while (n > 0 && budget-- > 0) {
        Term *g = stack[--n];
        if (g == t) {
            return true;
        }
        if (g->get_decl() == d && n + 2 <= 32) {
            stack[n++] = g->get_arg(1);
            stack[n++] = g->get_arg(0);
        }
    }
    return false;
}

} // namespace

// a or b (and b when disjunction is false), leaving out an operand the
// other already has at its top, and an operand the other absorbs
// (a or (a and y) is a).
Term *Interpolator::join(Term *a, Term *b, bool disjunction)
{
    Decl *same = disjunction ? tm_.get_or_decl() : tm_.get_and_decl();
    Decl *dual = disjunction ? tm_.get_and_decl() : tm_.get_or_decl();
    if (top_operand(a, b, same) || top_operand(b, a, dual)) {
        return a;
    }
    if (top_operand(b, a, same) || top_operand(a, b, dual)) {
        return b;
    }
    return disjunction ? tm_.make_or(a, b) : tm_.make_and(a, b);
}

Term *Interpolator::get_interpolant(proof::Proof *root, int system)
{
    if (!root) {
        throw error("no unsat proof for computing the interpolant");
    }
    system_ = system >= MCMILLAN && system <= INVERSE_MCMILLAN ? system : MCMILLAN;
    partials_.clear();
    prepare_lemma_sides(root);
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        if (!p) {
            throw error("no unsat proof for computing the interpolant");
        }
        if (find_partial(p)) {
            stack.pop_back();
            continue;
        }
        if (dynamic_cast<ClauseHyp *>(p)) {
            stack.pop_back();
            set_partial(p, hypothesis_interpolant(p));
            continue;
        }
        auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
        if (chain && starts_ie_local(p)) {
            stack.pop_back();
            set_partial(p, ie_local_interpolant(p));
            continue;
        }
        if (!chain) {
            stack.pop_back();
            set_partial(p, lemma_interpolant(p));
            continue;
        }
        bool pushed = false;
        if (!find_partial(chain->get_first())) {
            stack.push_back(chain->get_first());
            pushed = true;
        }
        for (auto &s : chain->get_steps()) {
            if (!find_partial(s.second)) {
                stack.push_back(s.second);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        Term *acc = find_partial(chain->get_first());
        for (auto &[d, q] : chain->get_steps()) {
            const int v = lit_var(d);
            Term *i = find_partial(q);
            if (classifier_.is_scope_var(v)) {
                acc = join(acc, i, true);
                continue;
            }
            switch (var_label(v)) {
            case 2:
                acc = join(acc, i, false);
                break;
            case 3: {
                Term *x = literal_term(lit_neg(d));
                acc = join(join(x, acc, true), join(tm_.make_not(x), i, true), false);
                break;
            }
            case 1:
                acc = join(acc, i, true);
                break;
            default:
                throw error("Unclassified pivot variable");
            }
        }
        set_partial(p, acc);
    }
    Term *result = find_partial(root);
    partials_.clear();
    return result;
}

Term *Interpolator::ie_local_interpolant(proof::Proof *top)
{
    EqSubstMap map(tm_);
    std::unordered_map<proof::Proof *, std::pair<Term *, Term *>> pairs;
    auto release_splits = [&] {
        for (auto it = split_proofs_.rbegin(); it != split_proofs_.rend(); ++it) {
            (*it)->release();
        }
        split_proofs_.clear();
    };
    ScopeExit release_at_end(release_splits);
    {
        std::vector<proof::Proof *> stack{top};
        while (!stack.empty()) {
            proof::Proof *p = stack.back();
            if (pairs.count(p)) {
                stack.pop_back();
                continue;
            }
            if (auto *chain = dynamic_cast<BooleanResolutionChain *>(p)) {
                bool pushed = false;
                if (!pairs.count(chain->get_first())) {
                    stack.push_back(chain->get_first());
                    pushed = true;
                }
                for (auto &[d, q] : chain->get_steps()) {
                    Term *e = dpll_.var_term(lit_var(d));
                    if (!e || !classifier_.is_nonlocal_atom(e)) {
                        throw error("can't build ie-local interpolant");
                    }
                    if (!pairs.count(q)) {
                        stack.push_back(q);
                        pushed = true;
                    }
                }
                if (pushed) {
                    continue;
                }
                stack.pop_back();
                Term *acc = pairs.at(chain->get_first()).first;
                for (auto &[d, q] : chain->get_steps()) {
                    Term *e = dpll_.var_term(lit_var(d));
                    auto [n, pp] = pairs.at(q);
                    Term *part = n, *eq = e;
                    if (const EqSubstMap::Entry *entry = map.lookup(e)) {
                        if (pp) {
                            // q derives a = b as two lemmas, a = m (A's
                            // half, interpolant n) and b = m (B's, pp); the
                            // clause so far uses both halves: resolving on
                            // a = m (local to A) joins by or, then on b = m
                            // (local to B) by and. A half that reads a
                            // literal of B has an n other than false, which
                            // the and must not skip.
                            acc = tm_.make_and(tm_.make_or(acc, n), pp);
                            continue;
                        }
                        eq = make_equal_with_hook(tm_, entry->b, entry->c);
                    }
                    if (classifier_.is_b_expressible(eq)) {
                        acc = tm_.make_and(acc, part);
                    } else if (classifier_.is_a_expressible(eq)) {
                        acc = tm_.make_or(acc, part);
                    } else {
                        throw error("cur_eq unknown to the classifier");
                    }
                }
                pairs[p] = {acc, nullptr};
                continue;
            }
            auto *lemma = dynamic_cast<TheoryLemma *>(p);
            if (!lemma) {
                throw error("Unexpected proof node in a ie-local subproof");
            }
            stack.pop_back();
            if (!theory_ || !terms_) {
                throw error("no theory manager for the lemmas of a ie-local subproof");
            }
            // the clause of a lemma whose proof is split: its positive
            // mixed equalities are divided between the sides
            if (AtomClassifier *atoms = terms_->atom_classifier(); atoms && atoms->dpll() == &dpll_) {
                terms_->prepare_clause(*lemma->get_clause(), true);
            }
            map.set_classifier(terms_);
            auto [first, second] = theory_->split_theory_proof(*terms_, lemma->get_proof(), map);
            map.set_classifier(nullptr);
            Term *n = nullptr, *pp = nullptr;
            if (first) {
                split_proofs_.push_back(first);
                n = theory_->interpolate_theory_proof(*terms_, first);
                set_partial(first, n);
            }
            if (second) {
                split_proofs_.push_back(second);
                pp = theory_->interpolate_theory_proof(*terms_, second);
                set_partial(second, pp);
            }
            pairs[p] = {n, pp};
        }
    }
    return pairs.at(top).first;
}

Term *Interpolator::clause_term(const DpllClause *c)
{
    Term *r = tm_.make_false();
    for (int l : *c) {
        if (Term *t = literal_term(l)) {
            r = tm_.make_or(r, t);
        }
    }
    return r;
}

std::pair<Term *, Term *> Interpolator::leaf_formulas(proof::Proof *root)
{
    Term *a = tm_.make_true(), *b = tm_.make_true();
    proof::for_each_node(root, [&](proof::Proof *p) {
        if (auto *hyp = dynamic_cast<ClauseHyp *>(p)) {
            if (classifier_.is_clause_in_a(hyp->get_clause())) {
                a = tm_.make_and(a, clause_term(hyp->get_clause()));
            } else if (classifier_.is_clause_in_b(hyp->get_clause())) {
                b = tm_.make_and(b, clause_term(hyp->get_clause()));
            }
        }
    });
    return {a, b};
}

proof::LiteralSet Interpolator::clause_literal_set(const DpllClause *c)
{
    proof::LiteralSet set;
    if (c) {
        for (int l : *c) {
            set.insert(l);
        }
    }
    return set;
}

proof::LiteralSet &Interpolator::literal_set_of(proof::Proof *node, LiteralSetTable &table) { return table[node]; }

proof::LiteralSet Interpolator::chain_literal_set(proof::Proof *p, LiteralSetTable &table)
{
    auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
    if (!chain) {
        throw error("Unexpected proof node");
    }
    proof::LiteralSet set = literal_set_of(chain->get_first(), table);
    for (const auto &[d, q] : chain->get_steps()) {
        set.erase(lit_neg(d));
        set.merge(literal_set_of(q, table));
        set.erase(d);
    }
    return set;
}

std::pair<std::string, std::string> Interpolator::dump_check_files(Term *a, Term *b, proof::Proof *node,
                                                                   LiteralSetTable &table, Term *partial)
{
    static unsigned counter = 0;
    Term *ca = tm_.make_false(), *cb = tm_.make_false();
    for (int l : literal_set_of(node, table)) {
        const int v = lit_var(l);
        Term *t = literal_term(l);
        if (!t) {
            continue;
        }
        if (classifier_.is_var_in_b(v)) {
            cb = tm_.make_or(cb, t);
        } else if (classifier_.is_var_in_a(v)) {
            ca = tm_.make_or(ca, t);
        } else if (classifier_.is_a_expressible(dpll_.var_term(v))) {
            ca = tm_.make_or(ca, t);
        } else if (classifier_.is_b_expressible(dpll_.var_term(v))) {
            cb = tm_.make_or(cb, t);
        }
    }
    char number[16];
    std::snprintf(number, sizeof number, "%04u", ++counter);
    std::pair<std::string, std::string> names{std::string("res_a.") + number + ".smt",
                                              std::string("res_b.") + number + ".smt"};
    auto write = [&](const std::string &name, Term *f) {
        std::ofstream out(name, std::ios::out | std::ios::trunc);
        if (!out) {
            throw error("cannot write " + name);
        }
        SmtLib1TermPrinter printer(tm_, nullptr, "", "");
        printer.print(out, f);
    };
    write(names.first, tm_.make_and(a, tm_.make_not(tm_.make_or(partial, ca))));
    write(names.second, tm_.make_and(tm_.make_and(b, partial), tm_.make_not(cb)));
    return names;
}

void Interpolator::print_literal_set(const proof::LiteralSet &set) { print_literal_set(std::cout, set); }

void Interpolator::print_literal_set(std::ostream &out, const proof::LiteralSet &set)
{
    for (int l : set) {
        out << (lit_sign(l) ? "~" : "") << lit_var(l) << " ";
    }
    out << "\n";
    out.flush();
}

} // namespace qsol::itp
