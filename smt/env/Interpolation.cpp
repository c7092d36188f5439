// The environment's interpolant query: the atom classifier's partition is
// set to the given A groups, the theory atoms that search made (in no
// group) get the side of their symbols, and the refutation is walked by
// the interpolator under the system the option chooses. Theory lemmas see
// the sides through a term classifier filled with the symbols of every
// assertion of each side (an assertion the refutation never used still
// puts its symbols on its side). The bit atoms that tie the floating-point
// and bit-vector solvers stand for bits of words: they take the words'
// sides, and the interpolant speaks of the bits, not of the atoms.
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofWalk.h"
#include "smt/env/Environment.h"
#include "smt/itp/IeLocalProofBuilder.h"
#include "smt/itp/Interpolator.h"
#include "smt/itp/LocalWitness.h"
#include "smt/itp/TermClassifier.h"

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_set>
#include <vector>

namespace qsol {

namespace {

// Every user symbol of `itp` is named by some assertion of the groups in
// a_groups and by some assertion of the others.
bool over_group_symbols(TermManager &tm, const std::vector<Term *> &stack, const std::vector<int> &groups, Term *itp,
                        const std::set<int> &a_groups)
{
    // the user symbols of a term, added to `out`
    auto symbols = [&](Term *t, std::unordered_set<Decl *> &out, std::unordered_set<Term *> &seen) {
        std::vector<Term *> todo{t};
        while (!todo.empty()) {
            Term *u = todo.back();
            todo.pop_back();
            if (!seen.insert(u).second) {
                continue;
            }
            if (!tm.is_internal_decl(u->decl)) {
                out.insert(u->decl);
            }
            for (Term *arg : *u) {
                todo.push_back(arg);
            }
        }
    };
    std::unordered_set<Decl *> in_a, in_b, in_itp;
    std::unordered_set<Term *> seen_a, seen_b, seen_itp;
    for (std::size_t i = 0; i < stack.size() && i < groups.size(); ++i) {
        if (stack[i]) {
            a_groups.count(groups[i]) ? symbols(stack[i], in_a, seen_a) : symbols(stack[i], in_b, seen_b);
        }
    }
    symbols(itp, in_itp, seen_itp);
    for (Decl *d : in_itp) {
        if (!in_a.count(d) || !in_b.count(d)) {
            return false;
        }
    }
    return true;
}

// The variables of the theory lemmas of a proof.
std::set<int> lemma_vars(proof::Proof *root)
{
    std::set<int> vars;
    proof::for_each_node(root, [&](proof::Proof *p) {
        if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p)) {
            for (int l : *lemma->get_clause()) {
                vars.insert(lit_var(l));
            }
        }
    });
    return vars;
}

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
    qsol::proof::Proof *root = answer_proof();
    if (!root || !classifier_) {
        throw error("no unsat proof for computing the interpolant");
    }
    // The shared bit atoms of the floating-point/bit-vector combination
    // stand for bits of words: their sides are those of the bits.
    auto *theories = dynamic_cast<StdTheoryManager *>(theory_);
    std::vector<Term *> bit_atoms, bit_meanings;
    if (theories) {
        for (int v : lemma_vars(root)) {
            Term *t = dpll_->var_term(v);
            if (Term *meaning = t ? theories->bit_meaning(t) : nullptr) {
                bit_atoms.push_back(t);
                bit_meanings.push_back(meaning);
                classifier_->set_stand_in(t, meaning);
            }
        }
    }
    // The resolutions on non-local atoms are raised once per answer; a proof
    // the builder cannot read is interpolated as the engine made it.
    if (!itp_proof_) {
        try {
            itp::IeLocalProofBuilder builder(*classifier_);
            itp_proof_.reset(builder.build(root));
        } catch (const Exception &) {
            itp_proof_.reset(root->ref());
        }
    }
    root = itp_proof_.get();
    classifier_->set_a_groups(groups);

    // The sides of the theory lemmas' terms. An atom made during search
    // goes with the side of its symbols; one that mixes both sides counts
    // as B, and the theory interpolators split it. When that gives an
    // interpolant that names a symbol of one side only, the mixed
    // equalities (interface equalities joining a term of each side) are
    // left in no side instead (those between floats, whose deriving
    // lemmas the float solvers split): the resolutions on them are then
    // interpolated as a whole, each lemma that derives one split through a
    // middle term both sides share.
    const std::set<int> a_groups(groups.begin(), groups.end());
    // the lemma atoms in no group and their classes by the assertions'
    // symbols, found by the first road and read again by the second
    struct LemmaAtom {
        int var;
        Term *atom, *meaning;
        itp::TermClass k;
    };
    std::vector<LemmaAtom> lemma_atoms;
    bool atoms_known = false;
    auto interpolate = [&](bool split_mixed, bool &local) -> Term * {
        classifier_->clear_added_vars();
        itp::TermClassifier terms(*tm_, classifier_.get());
        for (std::size_t i = 0; i < stack_.size() && i < groups_.size(); ++i) {
            if (stack_[i]) {
                a_groups.count(groups_[i]) ? terms.add_formula_to_a(stack_[i]) : terms.add_formula_to_b(stack_[i]);
            }
        }
        for (int g = 0; g < classifier_->num_groups(); ++g) {
            for (int v : classifier_->group(g).vars) {
                if (Term *t = dpll_->var_term(v)) {
                    a_groups.count(g) ? terms.add_formula_to_a(t) : terms.add_formula_to_b(t);
                }
            }
        }
        itp::place_witnesses(root, *dpll_, *classifier_, terms);
        if (!atoms_known) {
            for (int v : lemma_vars(root)) {
                Term *t = dpll_->var_term(v);
                if (!t || classifier_->is_var_in_any_group(v) || classifier_->is_scope_var(v)) {
                    continue;
                }
                Term *meaning = theories ? theories->bit_meaning(t) : nullptr;
                lemma_atoms.push_back({v, t, meaning, terms.classify_deep(meaning ? meaning : t)});
            }
            atoms_known = true;
        }
        bool mixed_equalities = false;
        for (const auto &[v, t, meaning, k] : lemma_atoms) {
            switch (k) {
            case itp::A_LOCAL:
                classifier_->mark_a_added(v);
                break;
            case itp::AB_COMMON:
                classifier_->mark_a_added(v);
                classifier_->mark_b_added(v);
                break;
            case itp::AB_MIXED:
                if (!meaning && tm_->is_equal_decl(t->get_decl()) && t->get_arity() == 2 &&
                    tm_->is_fp_type(t->get_arg(0)->get_type()) && classifier_->is_nonlocal_atom(t)) {
                    mixed_equalities = true;
                    if (split_mixed) {
                        break;
                    }
                }
                classifier_->mark_b_added(v);
                break;
            case itp::B_LOCAL:
            case itp::UNKNOWN:
                classifier_->mark_b_added(v);
                break;
            }
        }
        if (split_mixed && !mixed_equalities) {
            return nullptr;
        }
        itp::Interpolator interpolator(*dpll_, theories, *classifier_, &terms);
        Term *result = interpolator.get_interpolant(root, config_.dpll.interpolation_mode);
        Term *shown = bit_atoms.empty() ? result : tm_->substitute_one(result, bit_atoms, bit_meanings);
        local = !classifier_->names_local_symbol(shown);
        // the fresh variables of free-input replacements stand for their
        // terms (whose symbols the sides' atoms no longer show)
        shown = free_coder_ ? free_coder_->put_back(shown) : shown;
        if (split_mixed && local) {
            // a second opinion before the answer changes: A and not I, and
            // I and B, are refuted by a fresh solver
            Term *a = tm_->make_true(), *b = tm_->make_true();
            for (std::size_t i = 0; i < stack_.size() && i < groups_.size(); ++i) {
                if (stack_[i]) {
                    (a_groups.count(groups_[i]) ? a : b) = tm_->make_and(a_groups.count(groups_[i]) ? a : b, stack_[i]);
                }
            }
            Configuration plain;
            Environment check(plain, tm_);
            check.assert_formula(tm_->make_or(tm_->make_and(a, tm_->make_not(shown)), tm_->make_and(b, shown)));
            local = check.solve_with_assumptions_limited({}, 200000) == 0;
        }
        return shown;
    };
    bool local = true;
    Term *itp = nullptr;
    std::exception_ptr failure;
    try {
        itp = interpolate(false, local);
    } catch (const Exception &) {
        failure = std::current_exception();
        local = false;
    }
    if (!local) {
        try {
            bool split_local = false;
            Term *split = interpolate(true, split_local);
            if (split && split_local) {
                itp = split;
                local = true;
            }
        } catch (const Exception &) {
            // the first answer stands, if it is one
        }
    }
    if (!itp) {
        // a refutation of formulas that free-input propagation replaced,
        // which the theories cannot interpolate, is made again from the
        // given formulas
        if (solve_again_without_free_inputs()) {
            return get_interpolant(groups);
        }
        std::rethrow_exception(failure);
    }
    itp = bool_args_ ? bool_args_->restore_arguments(itp) : itp;
    itp = free_coder_ ? free_coder_->put_back(itp) : itp;
    // (the terms put back for free-input replacements are read again: their
    // symbols are checked against the assertions, which the sides' atoms no
    // longer show)
    if ((!local || free_coder_) && !over_group_symbols(*tm_, stack_, groups_, itp, a_groups)) {
        // the refutation of the problem free-input propagation replaced may
        // be one the theories' interpolation cannot split: asked again of
        // the given formulas
        if (solve_again_without_free_inputs()) {
            return get_interpolant(groups);
        }
        // a formula naming a symbol that only one side's assertions name is
        // no interpolant: refused rather than answered
        throw error("interpolation: no interpolant over the shared symbols found");
    }
    return itp;
}

} // namespace qsol
