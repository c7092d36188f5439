// Propositional interpolation over the engine's refutation (McMillan 2003).
// The clause hypotheses of formulas in the A groups form the A side, every
// other leaf (clauses of B formulas, selector and assumption units) the B
// side. An A clause contributes its literals over variables that occur in B
// leaves; resolution on a variable that occurs in no B leaf joins the two
// partial interpolants by disjunction, on any other by conjunction. Engine
// variables stand for their terms (atoms or sub-formula labels, whose
// definitions hold in every model of the formulas); selectors are true
// while their backtrack point is open.
//
// A theory lemma is a leaf of neither side: its literals over variables of
// B leaves belong to B, the others to A, and its partial interpolant is the
// theory's interpolant between the negations of its A literals and those of
// its B literals, read off the theory's proof of the lemma.
#include "smt/env/Environment.h"
#include "smt/itp/TermClassifier.h"

#include <algorithm>
#include <map>
#include <set>

namespace qsol {

namespace {

struct Leaf {
    DpllClause *clause = nullptr;
    bool in_a = false;
    qsol::proof::Proof *theory = nullptr; // the theory proof of a lemma
};

} // namespace

Term *Environment::get_interpolant(const std::vector<int> &groups)
{
    if (tracer_) {
        tracer_->trace_get_interpolant(groups);
    }
    if (!config_.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    if (status_ != 0) {
        throw error("the environment status is not UNSAT");
    }
    if (false_formula_group_ >= 0) {
        bool in_a = std::find(groups.begin(), groups.end(), false_formula_group_) != groups.end();
        return in_a ? tm_->make_false() : tm_->make_true();
    }
    qsol::proof::Proof *root = dpll_->get_proof();
    if (!root || !core_store_) {
        throw error("no unsat proof for computing the interpolant");
    }
    std::set<int> a_groups(groups.begin(), groups.end());

    // Classify the leaves and collect the variables of the B side.
    std::map<qsol::proof::Proof *, Leaf> leaves;
    std::set<int> b_vars, a_vars;
    std::vector<qsol::proof::Proof *> order; // children before parents
    {
        std::set<qsol::proof::Proof *> seen;
        std::vector<std::pair<qsol::proof::Proof *, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [p, expanded] = stack.back();
            stack.pop_back();
            if (!p) {
                throw error("no unsat proof for computing the interpolant");
            }
            if (expanded) {
                order.push_back(p);
                continue;
            }
            if (!seen.insert(p).second) {
                continue;
            }
            stack.emplace_back(p, true);
            if (auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
                stack.emplace_back(chain->get_first(), false);
                for (auto &step : chain->get_steps()) {
                    stack.emplace_back(step.second, false);
                }
                continue;
            }
            if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p)) {
                leaves[p] = Leaf{lemma->get_clause(), false, lemma->get_proof()};
                continue;
            }
            auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(p);
            if (!hyp) {
                throw error("no unsat proof for computing the interpolant");
            }
            Leaf leaf{hyp->get_clause(), false};
            if (!dynamic_cast<dpll::proof::AssumptionHyp *>(p)) {
                Term *f = core_store_->formula_of_clause(leaf.clause->id());
                auto g = formula_groups_.find(f);
                leaf.in_a = g != formula_groups_.end() && a_groups.count(g->second) != 0;
            }
            for (int l : *leaf.clause) {
                (leaf.in_a ? a_vars : b_vars).insert(lit_var(l));
            }
            leaves[p] = leaf;
        }
    }

    std::vector<int> selectors;
    dpll_->btpoint_vars(selectors);
    auto term_of_lit = [&](int l) -> Term * {
        int v = lit_var(l);
        if (std::find(selectors.begin(), selectors.end(), v) != selectors.end()) {
            return lit_sign(l) ? tm_->make_false() : tm_->make_true();
        }
        Term *t = dpll_->var_term(v);
        if (!t) {
            throw error("no unsat proof for computing the interpolant");
        }
        return lit_sign(l) ? tm_->make_not(t) : t;
    };

    // The sides of the theory lemmas: the symbols of every assertion of each
    // side (an assertion the refutation never used still puts its symbols on
    // its side), those of each side's leaves (the formulas as the engine got
    // them), and each lemma atom on the side of its variable.
    itp::TermClassifier classifier(*tm_);
    auto *theories = dynamic_cast<StdTheoryManager *>(theory_);
    bool any_lemma = false;
    for (auto &[p, leaf] : leaves) {
        any_lemma = any_lemma || leaf.theory;
    }
    if (any_lemma) {
        if (!theories) {
            throw error("no unsat proof for computing the interpolant");
        }
        for (std::size_t i = 0; i < stack_.size() && i < groups_.size(); ++i) {
            if (stack_[i]) {
                a_groups.count(groups_[i]) ? classifier.add_formula_to_a(stack_[i])
                                           : classifier.add_formula_to_b(stack_[i]);
            }
        }
        for (auto &[p, leaf] : leaves) {
            if (leaf.theory) {
                continue;
            }
            for (int l : *leaf.clause) {
                if (Term *t = dpll_->var_term(lit_var(l))) {
                    leaf.in_a ? classifier.add_formula_to_a(t) : classifier.add_formula_to_b(t);
                }
            }
        }
        classifier.set_class(tm_->make_true(), itp::AB_COMMON);
        classifier.set_class(tm_->make_false(), itp::AB_COMMON);
        for (auto &[p, leaf] : leaves) {
            if (!leaf.theory) {
                continue;
            }
            for (int l : *leaf.clause) {
                int v = lit_var(l);
                Term *t = dpll_->var_term(v);
                if (!t) {
                    continue;
                }
                // an atom of no leaf goes with the side of its symbols
                if (!b_vars.count(v) && !a_vars.count(v) && classifier.classify_deep(t) != itp::A_LOCAL) {
                    b_vars.insert(v);
                }
                classifier.set_class(t, b_vars.count(v) ? itp::B_LOCAL : itp::A_LOCAL);
            }
        }
    }

    std::map<qsol::proof::Proof *, Term *> partial;
    for (qsol::proof::Proof *p : order) {
        auto leaf = leaves.find(p);
        if (leaf != leaves.end() && leaf->second.theory) {
            partial[p] = theories->interpolate_theory_proof(classifier, leaf->second.theory);
            continue;
        }
        if (leaf != leaves.end()) {
            Term *i = leaf->second.in_a ? tm_->make_false() : tm_->make_true();
            if (leaf->second.in_a) {
                for (int l : *leaf->second.clause) {
                    if (b_vars.count(lit_var(l))) {
                        i = tm_->make_or(i, term_of_lit(l));
                    }
                }
            }
            partial[p] = i;
            continue;
        }
        auto *chain = static_cast<dpll::proof::BooleanResolutionChain *>(p);
        Term *i = partial.at(chain->get_first());
        for (auto &[pivot, q] : chain->get_steps()) {
            Term *other = partial.at(q);
            i = b_vars.count(lit_var(pivot)) ? tm_->make_and(i, other) : tm_->make_or(i, other);
        }
        partial[p] = i;
    }
    Term *itp = partial.at(root);
    return bool_args_ ? bool_args_->restore_arguments(itp) : itp;
}

} // namespace qsol
