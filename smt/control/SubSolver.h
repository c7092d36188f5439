#pragma once
// A solver environment as the components below the environment run one of
// their own: a theory that confirms a candidate by a search, reads values
// off a model, or interpolates a translated problem. The environment makes
// it (`make_sub_solver`, defined with the environment), so a component that
// needs one includes only this interface.
//
//     auto env = make_sub_solver(config, &tm);
//     env->assert_formula(f);
//     bool unsat = env->solve() == 0;
#include "smt/control/Configuration.h"
#include "smt/terms/Term.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace qsol {

class TermManager;
class TerminationTest;

class SubSolver {
public:
    virtual ~SubSolver() = default;
    virtual TermManager &get_term_manager() = 0;
    virtual void assert_formula(Term *formula) = 0;
    virtual int create_itp_group() = 0;
    virtual void set_itp_group(int group) = 0;
    // 1 satisfiable, 0 unsatisfiable, as the environment answers.
    virtual int solve() = 0;
    virtual int solve_with_assumptions_limited(const std::vector<Term *> &assumptions,
                                               std::uint64_t decision_limit) = 0;
    virtual Term *get_model_value(Term *t) = 0;
    // After an unsatisfiable solve with assumptions: the assumptions it
    // needed.
    virtual std::vector<Term *> get_unsat_assumptions() = 0;
    // Polled by the search; raises to stop it.
    virtual void set_termination_test(TerminationTest *test) = 0;
    virtual Term *get_interpolant(const std::vector<int> &groups) = 0;
};

// A solver environment of the configuration, over a term manager of its own
// when `shared` is null, else over `shared`.
std::unique_ptr<SubSolver> make_sub_solver(const Configuration &config, TermManager *shared = nullptr);

// The SMT-LIB 2 script that poses an interpolation problem: the formulas of
// `a` in group 1, those of `b` in group 2, a check and the interpolant of
// group 1, written as the environment's tracer writes them.
void write_interpolation_script(std::ostream &out, TermManager &tm, const std::vector<Term *> &a,
                                const std::vector<Term *> &b);

} // namespace qsol
