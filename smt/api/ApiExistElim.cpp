// Existential elimination, negation normal form, Boolean simplification and
// reduction by interpolation at the function interface.
#include "smt/api/ApiSupport.h"
#include "smt/existelim/ExistElim.h"
#include "smt/existelim/ItpReducer.h"

using namespace qsol;
using namespace qsol::api;

namespace {

// A library error gives the error term and, unlike the other functions,
// leaves the environment's last error untouched.
template <class F> qsol_term quiet(qsol_env e, F &&f)
{
    return guarded(e, error_term, [&](EnvRecord &r) { return wrap(f(r)); }, true);
}

} // namespace


extern "C" {

// A failed elimination leaves its reason as the environment's last error
// (an integer variable it cannot eliminate exactly is named there).
qsol_term qsol_exist_elim(qsol_env env, qsol_term formula, qsol_term *variables, size_t count, int algorithm,
                          int toplevel_propagation, int bool_simplification, int interpolation_reduction)
{
    if (algorithm != 0 && algorithm != 1) {
        return error_term;
    }
    return guarded(env, error_term, [&](EnvRecord &r) {
        Term *f = term_of(r, formula);
        std::vector<Term *> vars;
        for (size_t i = 0; i < count; ++i) {
            vars.push_back(term_of(r, variables[i]));
        }
        existelim::ExistElimOptions options;
        options.toplevel_propagation = toplevel_propagation != 0;
        options.bool_simplification = bool_simplification != 0;
        options.interpolation_reduction = interpolation_reduction != 0;
        options.allsat_minimize_model = true;
        options.model_limit = -1;
        options.integer_exact = true;
        return wrap(existelim_eliminate(r.env->get_term_manager(), r.env->get_logger(), f, vars, algorithm, options));
    });
}

qsol_term qsol_to_nnf(qsol_env env, qsol_term formula)
{
    return quiet(env, [&](EnvRecord &r) {
        existelim::NnfConverter nnf(r.env->get_term_manager());
        return nnf.convert(term_of(r, formula));
    });
}

qsol_term qsol_bool_simplify(qsol_env env, qsol_term formula)
{
    return guarded(env, error_term, [&](EnvRecord &r) {
        existelim::AigBoolSimplifier simplifier(r.env->get_term_manager());
        return wrap(simplifier.simplify(term_of(r, formula)));
    });
}

qsol_term qsol_itp_reduce(qsol_env env, qsol_term formula)
{
    return quiet(env, [&](EnvRecord &r) {
        existelim::AigBoolSimplifier simplifier(r.env->get_term_manager());
        existelim::ItpReducer reducer(r.env->get_term_manager(), r.env->get_logger(), &simplifier);
        return reducer.reduce(term_of(r, formula));
    });
}
}
