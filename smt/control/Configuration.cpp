// Defaults, owner links and copying of the configuration records.
#include "smt/control/Configuration.h"

namespace qsol {

// Copies field by field, so a field added to DpllConfig needs a line here too, or copies silently
// keep the old value. The copy constructor also comes through here: its members start from their
// defaults, so a copy-constructed record has a null owner until it is linked.
void DpllConfig::assign(const DpllConfig &src)
{
    Configuration *keep = owner;
    var_activity_factor = src.var_activity_factor;
    clause_activity_factor = src.clause_activity_factor;
    branching_random_frequency = src.branching_random_frequency;
    restart_strategy = src.restart_strategy;
    restart_initial = src.restart_initial;
    restart_geometric_factor = src.restart_geometric_factor;
    agility_decay = src.agility_decay;
    agility_limit = src.agility_limit;
    agility_limit_low = src.agility_limit_low;
    reduce_factor = src.reduce_factor;
    engine_switch_a = src.engine_switch_a;
    engine_switch_b = src.engine_switch_b;
    store_tlemmas = src.store_tlemmas;
    branching_initial_phase = src.branching_initial_phase;
    branching_cache_phase = src.branching_cache_phase;
    branching_random_invalidate_phase_cache = src.branching_random_invalidate_phase_cache;
    branching_random_ignore_polarity = src.branching_random_ignore_polarity;
    ghost_filtering = src.ghost_filtering;
    minimize_model = src.minimize_model;
    allsat_minimize_model = src.allsat_minimize_model;
    pop_btpoint_reset_var_order = src.pop_btpoint_reset_var_order;
    glucose_var_activity = src.glucose_var_activity;
    glucose_learnt_minimization = src.glucose_learnt_minimization;
    interpolation_mode = src.interpolation_mode;
    proof_simplification = src.proof_simplification;
    preprocessor = src.preprocessor;
    // The assignment above also copied src's link, which would leave this SAT record pointing at
    // another DpllConfig.
    preprocessor.owner = this;
    owner = keep;
}

// BvConfig's constructor has already set the random branching frequency to 0.0; this body replaces
// it with 0.01 in the floating-point theory's own bit-vector record, while theory.bv keeps 0.0.
FpConfig::FpConfig()
{
    bv.bit_blast_mode = 2;
    DpllConfig &d = bv.lazydpll;
    d.restart_strategy = 3;
    // With 1, backtrack updates phases only for trail entries past the first one of the topmost
    // level; the default 2 does so for every undone entry.
    d.branching_cache_phase = 1;
    d.glucose_var_activity = true;
    d.glucose_learnt_minimization = true;
    d.branching_random_frequency = 0.01;
}

Configuration::Configuration() { link_owners(); }

void Configuration::link_owners()
{
    preprocessor.owner = this;
    dpll.owner = this;
    dpll.preprocessor.owner = &dpll;
    theory.owner = this;
    theory.euf.owner = &theory;
    theory.la.owner = &theory;
    theory.arr.owner = &theory;
    theory.bv.owner = &theory;
    theory.fp.owner = &theory;
    // A DpllConfig's owner is a Configuration, so engine records nested in a theory link to the
    // root, not to the BvConfig around them.
    theory.bv.lazydpll.owner = this;
    theory.bv.lazydpll.preprocessor.owner = &theory.bv.lazydpll;
    theory.fp.bv.owner = &theory;
    theory.fp.bv.lazydpll.owner = this;
    theory.fp.bv.lazydpll.preprocessor.owner = &theory.fp.bv.lazydpll;
}

void Configuration::copy_to(Configuration &dst) const
{
    if (&dst == this) {
        return;
    }
    dst.verbosity = verbosity;
    dst.proof_generation = proof_generation;
    dst.interpolation = interpolation;
    dst.model_generation = model_generation;
    dst.bool_model_generation = bool_model_generation;
    dst.allow_bool_function_args = allow_bool_function_args;
    dst.unsat_core_generation = unsat_core_generation;
    dst.shallow_incrementality = shallow_incrementality;
    dst.random_seed = random_seed;
    dst.api_call_trace = api_call_trace;
    dst.api_call_trace_filename = api_call_trace_filename;
    dst.api_call_trace_dump_config = api_call_trace_dump_config;
    dst.dump_theory_lemmas = dump_theory_lemmas;
    dst.log_sections = log_sections;
    dst.solver_enabled = solver_enabled;
    dst.preprocessor = preprocessor;
    dst.dpll = dpll;
    // This brings the source's owner pointers along: dst.theory.euf.owner now points at the
    // source's theory. The DpllConfig records inside keep their own owner, through assign.
    dst.theory = theory; // nested records copy member-wise
    dst.printer = printer;
    // Has to follow every record assignment, or the copied links would leave dst pointing into the
    // source.
    dst.link_owners();
}

} // namespace qsol
