#pragma once
// The option values of one solver environment, as plain records nested by
// section (preprocessor, DPLL engine, theories, printer). Every field starts
// at its documented default; components read their own record directly.
// Every nested record links back to its enclosing record; copy_to copies the
// values and re-points those links into the destination.
#include <cstdint>
#include <string>
#include <vector>

namespace qsol {

struct Configuration;
struct DpllConfig;
struct TheoryConfig;

struct PreprocessorConfig {
    bool toplevel_propagation = true;
    int toplevel_propagation_limit = 0;
    int simplification = 1;
    bool free_input_propagation = false;
    bool ite_minimization = false;
    int ite_minimization_call_limit = 150000;
    Configuration *owner = nullptr;
};

struct SatPreprocessorConfig {
    int mode = 0;
    int clause_size_limit = 20;
    int subsumption_size_limit = 1000;
    int elimination_grow_limit = 0;
    int elimination_phase = 1;
    bool elimination_recent_vars_only = false;
    bool try_reelimination = true;
    DpllConfig *owner = nullptr;
};

struct DpllConfig {
    double var_activity_factor = 1.0 / 0.95;
    double clause_activity_factor = 1.0 / 0.999;
    double branching_random_frequency = 0.02;
    int restart_strategy = 0;
    int restart_initial = 200;
    double restart_geometric_factor = 1.5;
    double agility_decay = 0.9999;
    double agility_limit = 0.2;
    double agility_limit_low = 0.15;
    double reduce_factor = 1.6;
    bool engine_switch_a = true;
    bool engine_switch_b = true;
    bool store_tlemmas = false;
    int branching_initial_phase = 0;
    int branching_cache_phase = 2;
    bool branching_random_invalidate_phase_cache = false;
    bool branching_random_ignore_polarity = true;
    bool ghost_filtering = false;
    bool minimize_model = false;
    bool allsat_minimize_model = false;
    bool pop_btpoint_reset_var_order = true;
    bool glucose_var_activity = false;
    bool glucose_learnt_minimization = false;
    int interpolation_mode = 0;
    bool proof_simplification = false;
    SatPreprocessorConfig preprocessor;
    Configuration *owner = nullptr;

    DpllConfig() { preprocessor.owner = this; }
    DpllConfig(const DpllConfig &o) { assign(o); }
    DpllConfig &operator=(const DpllConfig &o)
    {
        assign(o);
        return *this;
    }
    // Copies every value of src; keeps this record's owner and points the
    // SAT preprocessor's owner at this record.
    void assign(const DpllConfig &src);
};

struct EufConfig {
    bool enabled = true;
    bool extra_flag = false; // engine constant without an option
    int dyn_ack = 0;
    std::uint32_t dyn_ack_threshold = 1;
    std::uint32_t dyn_ack_limit = 1000;
    TheoryConfig *owner = nullptr;
};

struct LaConfig {
    bool enabled = true;
    std::uint32_t lazy_expl_threshold = 10;
    bool split_rat_eq = true;
    bool delay_alien = false;
    int pivoting_greedy_threshold = 0;
    int interpolation_mode = 0; // set by the IC3 module; no option names it
    bool interpolation_laz_use_floor = true;
    bool pure_equality_filtering = false;
    bool detect_euf_fragment = false;
    bool deduction_enabled = true;
    bool laz_equality_elimination = true;
    bool laz_internal_branch_and_bound = true;
    int laz_internal_branch_and_bound_limit = 1;
    int laz_cuts_from_proofs_mode = 2;
    bool laz_enabled = true;
    // the graph solver for difference constraints in place of the simplex
    // (see StdTheoryManager)
    bool difference_solver = false;
    // its implications follow paths through the new edge: all of them in
    // small graphs with integral weights, up to three edges in others (else
    // the new edge alone)
    bool difference_paths = true;
    TheoryConfig *owner = nullptr;
};

struct ArrayConfig {
    bool enabled = true;
    int mode = 0;
    bool lazy_lemmas = true;
    bool check_on_approx = false;
    bool auto_wr_lemma = true;
    bool enable_wr_lemmas = true;
    bool enable_row_lemmas = true;
    bool enable_ext_lemmas = true;
    int max_wr_lemmas = 0;
    int max_row_lemmas = 0;
    int max_ext_lemmas = 0;
    bool enable_ext_polarity = true;
    bool enable_ext_arg = true;
    bool enable_witness = false;
    bool enable_nonlinear = true;
    bool enable_nonlinear_strat = false;
    bool enable_foreign = false;
    bool permanent_lemma_inst = false;
    std::string debug_filename;
    bool debug_data = false;
    bool debug_lemmas = false;
    TheoryConfig *owner = nullptr;
};

struct BvConfig {
    bool enabled = true;
    bool delay_propagated_eqs = true;
    bool eager = true;
    int bit_blast_mode = 1;
    int interpolation_mode = 0;
    bool proof_simplification = false;
    DpllConfig lazydpll;
    TheoryConfig *owner = nullptr;

    BvConfig() { lazydpll.branching_random_frequency = 0.0; }
};

struct FpConfig {
    bool enabled = true;
    int mode = 1;
    bool bv_combination_enabled = true;
    int acdcl_conflict_generalization = 2;
    int interpolation_mode = 0;
    int acdcl_single_propagation_limit = 0;
    int acdcl_single_generalization_limit = 0;
    bool acdcl_generalization_fair = true;
    BvConfig bv;
    TheoryConfig *owner = nullptr;

    FpConfig();
};

struct TheoryConfig {
    int interface_eq_policy = 2;
    bool pairwise_interface_eq = true;
    bool eq_propagation = true;
    bool pure_literal_filtering = false;
    Configuration *owner = nullptr;
    EufConfig euf;
    LaConfig la;
    ArrayConfig arr;
    BvConfig bv;
    FpConfig fp;
};

struct PrinterConfig {
    int bv_number_format = 0;
    int fp_number_format = 1;
};

struct Configuration {
    std::uint32_t verbosity = 0;
    bool proof_generation = false;
    bool interpolation = false;
    bool model_generation = false;
    bool bool_model_generation = false;
    bool allow_bool_function_args = false;
    int unsat_core_generation = 0;
    bool shallow_incrementality = false;
    int random_seed = 91648253;

    int api_call_trace = 0;
    std::string api_call_trace_filename;
    bool api_call_trace_dump_config = true;
    bool dump_theory_lemmas = false;
    // Empty: every log section; the default holds one empty name.
    std::vector<std::string> log_sections{std::string()};
    bool solver_enabled = true;

    PreprocessorConfig preprocessor;
    DpllConfig dpll;
    TheoryConfig theory;
    PrinterConfig printer;

    Configuration();
    Configuration(const Configuration &) = delete;
    Configuration &operator=(const Configuration &) = delete;

    // Copies every value into dst and points dst's owner links into dst.
    void copy_to(Configuration &dst) const;

private:
    void link_owners();
};

} // namespace qsol
