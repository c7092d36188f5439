// All-SAT enumeration: every complete assignment is handed to the hook
// projected on the important variables and then blocked by a clause that is
// analysed like a conflict, until the blocking clauses make the problem
// unsatisfiable.
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol {

// Returns the number of models blocked, or -2 when there are no variables. An empty `important`
// selects every variable.
int DpllSolver::all_sat(AllSatModelFoundHook *hook, const std::vector<int> &important)
{
    drop_kept_levels();
    allsat_important_ = important;
    if (preprocessor_) {
        // The enumeration blocks models over these variables: they stay.
        for (int v : important) {
            if (v >= 0 && v < num_vars()) {
                preprocessor_->set_frozen(v, true);
            }
        }
    }
    allsat_hook_ = hook;
    allsat_mode_ = true;
    allsat_count_ = 0;
    auto reset = [this] {
        allsat_important_.clear();
        allsat_count_ = 0;
        allsat_mode_ = false;
        allsat_hook_ = nullptr;
    };
    // The return value is read before this runs, so the count survives the reset; an exception
    // leaving the search clears the mode too.
    ScopeExit reset_at_end(reset);
    if (num_vars() == 0) {
        return -2;
    }
    solve_plain();
    return allsat_count_;
}

// Returns false once the blocking clause conflicts at level 0, which means no model is left. With
// x true and y false the clause is (~x | y), false under the current assignment as a conflict must
// be.
bool DpllSolver::block_model()
{
    ++allsat_count_;
    std::vector<int> lits;
    auto add_var = [&](int v) {
        if (v < 0 || v >= num_vars() || !var_term(v)) {
            return;
        }
        if (assigns_[v] == l_True) {
            lits.push_back(mk_lit(v, true));
        } else if (assigns_[v] == l_False) {
            lits.push_back(mk_lit(v, false));
        }
    };
    if (allsat_important_.empty()) {
        for (int v = 0; v < num_vars(); ++v) {
            add_var(v);
        }
    } else {
        for (int v : allsat_important_) {
            add_var(v);
        }
    }
    if (config_->allsat_minimize_model && occurrences_) {
        model_ = assigns_;
        const int base = num_btpoints();
        std::size_t before = lits.size();
        std::size_t j = 0;
        for (std::size_t i = 0; i < lits.size(); ++i) {
            int p = lits[i];
            int v = lit_var(p);
            // Literals at or below the backtrack points' levels are kept untested. A dropped one
            // stays undefined in model_, so if either of two literals could go alone, the second
            // is tested with the first already gone.
            if (levels_[v] > base) {
                lbool saved = model_[v];
                model_[v] = l_Undef;
                if (!needed_in_model(lit_neg(p))) {
                    continue; // v stays undefined for the following tests
                }
                model_[v] = saved;
            }
            lits[j++] = p;
        }
        lits.resize(j);
        if (logger_->verbosity >= 4) {
            log(4) << "allsat minimization, orig: " << before << ", now: " << lits.size();
            logger_->endl();
        }
    }
    if (allsat_hook_) {
        allsat_cube_.clear();
        for (int l : lits) {
            // Clause literals are the model's negated, hence the inverted sign: ~x in the clause
            // reaches the hook as x.
            allsat_cube_.push_back(tag_term(var_term(lit_var(l)), !lit_sign(l)));
        }
        if (!allsat_hook_->model_found(allsat_cube_)) {
            throw interrupted("AllSat hook returned false, aborting");
        }
    }
    // Ties the clause to the innermost backtrack point. Added after the cube is built, so the hook
    // does not see it.
    if (!btpoint_lits_.empty()) {
        lits.push_back(lit_neg(btpoint_lits_.back()));
    }
    if (!lits.empty()) {
        // learn_from_conflict takes the conflict level from the first two literals alone, so the
        // highest levels must come first.
        sort_watch_order(lits.data(), lits.size());
    }
    DpllClause *c = new_clause(lits, true, false);
    if (proofs_on_) {
        // A blocking clause does not follow from the input, so it has no proof to record; the
        // analysis accepts null here.
        set_clause_proof(c, nullptr);
    }
    // With no literal to block, the empty clause backtracks to level 0 and ends the enumeration
    // after this model.
    return learn_from_conflict(c);
}

} // namespace qsol
