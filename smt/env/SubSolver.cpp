// The environment behind the sub-solver interface of the components below it.
#include "smt/control/SubSolver.h"

#include "smt/env/ApiTracer.h"
#include "smt/env/Environment.h"

namespace qsol {

namespace {

// Lets components that know only the sub-solver interface run a full environment: each call is
// handed on unchanged to an environment owned by the wrapper, which lives and dies with it. If a
// term manager is passed in, the environment is built on it and the caller's terms can be used
// directly; with null it is built from the configuration alone, and terms should come from
// get_term_manager(). A second entry point solves nothing and writes an interpolation problem as a
// script through the API tracer.
class EnvironmentSubSolver : public SubSolver {
public:
    EnvironmentSubSolver(const Configuration &config, TermManager *shared)
        : env_(shared ? std::make_unique<Environment>(config, shared) : std::make_unique<Environment>(config))
    {
    }
    TermManager &get_term_manager() override { return env_->get_term_manager(); }
    void assert_formula(Term *formula) override { env_->assert_formula(formula); }
    int create_itp_group() override { return env_->create_itp_group(); }
    void set_itp_group(int group) override { env_->set_itp_group(group); }
    int solve() override { return env_->solve(); }
    int solve_with_assumptions_limited(const std::vector<Term *> &assumptions, std::uint64_t decision_limit) override
    {
        return env_->solve_with_assumptions_limited(assumptions, decision_limit);
    }
    Term *get_model_value(Term *t) override { return env_->get_model_value(t); }
    std::vector<Term *> get_unsat_assumptions() override { return env_->get_unsat_assumptions(); }
    void set_termination_test(TerminationTest *test) override { env_->set_termination_test(test); }
    Term *get_interpolant(const std::vector<int> &groups) override { return env_->get_interpolant(groups); }

private:
    std::unique_ptr<Environment> env_;
};

} // namespace

std::unique_ptr<SubSolver> make_sub_solver(const Configuration &config, TermManager *shared)
{
    return std::make_unique<EnvironmentSubSolver>(config, shared);
}

// Drives a tracer that has no environment, so no configuration is dumped, and that uses global
// declarations, so subterms common to both sides are defined once. Formulas of a go to group 1 and
// those of b to group 2; the group has to be set before the assertions it labels.
void write_interpolation_script(std::ostream &out, TermManager &tm, const std::vector<Term *> &a,
                                const std::vector<Term *> &b)
{
    SmtLib2ApiTracer tracer(nullptr, tm, out, true, false);
    tracer.trace_set_itp_group(1);
    for (Term *t : a) {
        tracer.trace_assert(t);
    }
    tracer.trace_set_itp_group(2);
    for (Term *t : b) {
        tracer.trace_assert(t);
    }
    tracer.trace_solve();
    // Naming group 1 alone makes a the side to interpolate, with b as the rest.
    tracer.trace_get_interpolant({1});
}

} // namespace qsol
