#pragma once
// A DPLL engine over its own term manager (constants folded on the fly, as
// in an environment) with an atom classifier on it, for the tests that
// build refutations by hand.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllProof.h"
#include "smt/itp/AtomClassifier.h"
#include "smt/terms/StdTermSimplifier.h"

#include <string>
#include <vector>

namespace qsol::testing_itp {

struct ClassifierFixture {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    DpllConfig config;
    DpllSolver dpll{&config, &tm};
    itp::AtomClassifier c;
    ClassifierFixture()
    {
        tm.set_hook(&simplifier);
        tm.set_hook_enabled(true);
        c.set_dpll(&dpll);
    }
    ClassifierFixture(const ClassifierFixture &) = delete;
    ClassifierFixture &operator=(const ClassifierFixture &) = delete;
    ~ClassifierFixture() { tm.set_hook(nullptr); }
    Term *boolean(const std::string &n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
    Term *real(const std::string &n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); }
    // The engine variable of an atom (made on first use).
    int var(Term *t)
    {
        int v;
        dpll.var_of_term(t, v);
        return v;
    }
    DpllClause *clause(std::vector<int> lits) { return make_clause(false, 1, lits, false, false); }
    // A hypothesis of a clause held by group g.
    dpll::proof::ClauseHyp *hyp(int g, std::vector<int> lits)
    {
        DpllClause *k = clause(std::move(lits));
        c.add_clause(k, g);
        return new dpll::proof::ClauseHyp(k);
    }
};

} // namespace qsol::testing_itp
