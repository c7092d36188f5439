// The option table of a Configuration and the setter that fills it: parsing
// of configuration texts into sections, transfer of parsed values with range
// checks and dependent settings, and printing in the configuration format.
#include "smt/env/ConfigurationSetter.h"

#include <cstring>
#include <limits>
#include <sstream>

namespace qsol {

// Read by load_default_config as one text: the pieces are joined without a separator, so each has
// to carry its own newline, and the null pointer ends the list. The one piece here is a comment
// line, which read_config skips, so no entry results from it.
const char *const default_config_text[] = {"# default configuration settings (empty)\n", nullptr};

namespace {

enum FieldKind { B, I, U, F, T, L };
// Infinite bounds let the one comparison in apply_to serve rows without a limit as well, since any
// finite number lies between the two.
constexpr double NOLO = -std::numeric_limits<double>::infinity();
constexpr double NOHI = std::numeric_limits<double>::infinity();

// One row of the table that drives registration, transfer and printing alike, so a plain new
// option needs just a new row. The name does more than label the row: print_order groups by its
// prefix, and apply_to looks for some names by their full text, so renaming an option can move it
// in the output or cut off the settings that depend on it.
struct OptionSpec {
    const char *name;
    FieldKind kind;
    const char *help;
    // Index into section_titles, from 0 to 5.
    int section;
    // Gives the address of the option's field inside the record passed in, so the pointer is valid
    // as long as that record. The path need not match the name: theory.fp.bit_blast_mode is kept
    // in theory.fp.bv.bit_blast_mode.
    void *(*field)(Configuration &);
    // Inclusive bounds, used for the numeric kinds I, U and F and ignored for the others.
    // dpll.restart_strategy has the upper bound 3, so 3 passes and 4 is refused;
    // dpll.preprocessor.elimination_phase has the lower bound 1, so 0 is refused.
    double low;  // NOLO: none
    double high; // NOHI: none
};

// Indexed by OptionSpec::section, so the order here and the numbers in the rows have to change
// together. print_order relies on the same numbers: it treats 4 as the DPLL section and 5 as the
// theory section.
const char *const section_titles[] = {"General options:", "Debug options:", "Printer options:",
                                      "Preprocessor options:", "DPLL options:", "Theory options:"};

// One option per line (clang-format would break the rows).
// clang-format off
const OptionSpec option_table[] = {
    {"verbosity", U, "Set the vebosity level.", 0, [](Configuration &c) -> void * { return &c.verbosity; }, NOLO, NOHI},
    {"proof_generation", B, "Enable proof generation.", 0, [](Configuration &c) -> void * { return &c.proof_generation; }, NOLO, NOHI},
    {"interpolation", B, "Enable interpolation.", 0, [](Configuration &c) -> void * { return &c.interpolation; }, NOLO, NOHI},
    {"model_generation", B, "Enable model generation.", 0, [](Configuration &c) -> void * { return &c.model_generation; }, NOLO, NOHI},
    {"bool_model_generation", B, "Enable a restricted form of model generation, that only assigns values to the atoms seen by the DPLL engine.", 0, [](Configuration &c) -> void * { return &c.bool_model_generation; }, NOLO, NOHI},
    {"unsat_core_generation", I, "Enable unsat core generation. Possible values are:\n- 0 : turn off unsat core generation\n- 1 : use proof-based unsat core generation\n- 2 : use lemma-lifting algorithm.", 0, [](Configuration &c) -> void * { return &c.unsat_core_generation; }, NOLO, 2},
    {"shallow_incrementality", B, "Enable shallow incrementality.", 0, [](Configuration &c) -> void * { return &c.shallow_incrementality; }, NOLO, NOHI},
    {"random_seed", I, "Set seed for pseudo-random number generators.", 0, [](Configuration &c) -> void * { return &c.random_seed; }, NOLO, NOHI},
    {"allow_bool_function_args", B, "If true, allow to create terms with Boolean arguments. WARNING: the solver doesn't support them, use only if you know what you are doing.", 0, [](Configuration &c) -> void * { return &c.allow_bool_function_args; }, NOLO, NOHI},
    {"debug.api_call_trace", I, "Enable API call tracing facility. Possible values are:\n- 0 : turn off tracing\n- 1 : trace as an SMT-LIB v2 script (with global declarations)\n- 2 : trace as a C source file\n- 3 : trace as an SMT-LIB v2 script (with scoped declarations)", 1, [](Configuration &c) -> void * { return &c.api_call_trace; }, NOLO, 3},
    {"debug.api_call_trace_filename", T, "Name of the output file for API call tracing.If not given, stdout will be used.", 1, [](Configuration &c) -> void * { return &c.api_call_trace_filename; }, NOLO, NOHI},
    {"debug.api_call_trace_dump_config", B, "If true, include the current config settings in the trace of API calls.", 1, [](Configuration &c) -> void * { return &c.api_call_trace_dump_config; }, NOLO, NOHI},
    {"debug.dump_theory_lemmas", B, "If true, dump all the theory lemmas (in SMT-LIB v2 format) to files called tlemma_XXX.smt2 in the current directory.", 1, [](Configuration &c) -> void * { return &c.dump_theory_lemmas; }, NOLO, NOHI},
    {"debug.log_sections", L, "Comma-separated list of logging sections to enable. The special value ALL means to enable all sections.", 1, [](Configuration &c) -> void * { return &c.log_sections; }, NOLO, NOHI},
    {"debug.solver_enabled", B, "If false, the solver will be disabled. This is useful e.g. in combination with debug.api_call_trace to generate traces of queries without actually solving them.", 1, [](Configuration &c) -> void * { return &c.solver_enabled; }, NOLO, NOHI},
    {"printer.bv_number_format", I, "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal format\n- 1 : binary format\n- 2 : hexadecimal format (binary will be used if the bit-width is not a multiple of 4).", 2, [](Configuration &c) -> void * { return &c.printer.bv_number_format; }, NOLO, 2},
    {"printer.fp_number_format", I, "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal representation of the BV encoding\n- 1 : binary representation of the BV encoding\n- 2 : decimal floating-point format.", 2, [](Configuration &c) -> void * { return &c.printer.fp_number_format; }, NOLO, 2},
    {"preprocessor.free_input_propagation", B, "Enable free input propagation (currently only for bit-vectors).", 3, [](Configuration &c) -> void * { return &c.preprocessor.free_input_propagation; }, NOLO, NOHI},
    {"preprocessor.toplevel_propagation", B, "Enable propagation of toplevel facts.", 3, [](Configuration &c) -> void * { return &c.preprocessor.toplevel_propagation; }, NOLO, NOHI},
    {"preprocessor.toplevel_propagation_limit", I, "Limit on the number of iterations during toplevel propagation (0: unlimited).", 3, [](Configuration &c) -> void * { return &c.preprocessor.toplevel_propagation_limit; }, NOLO, NOHI},
    {"preprocessor.simplification", I, "Controls the kind of formula simplifications performed during preprocessing. INT should be a bitwise-or of the following values:\n- 0 : no simplification\n- 1 : generic Term-ITE simplifications\n- 2 : bit-vector specific simplifications\n- 4 : array-specific simplifications.", 3, [](Configuration &c) -> void * { return &c.preprocessor.simplification; }, NOLO, 7},
    {"preprocessor.ite_minimization", B, "Controls, the use of agressive ite_minimization, false by default", 3, [](Configuration &c) -> void * { return &c.preprocessor.ite_minimization; }, NOLO, NOHI},
    {"preprocessor.ite_minimization_call_limit", I, "Controls the maximum nr of calls made in ite minimization (150000 by default). 0 means no limit", 3, [](Configuration &c) -> void * { return &c.preprocessor.ite_minimization_call_limit; }, 0, NOHI},
    {"dpll.restart_strategy", I, "Restart strategy. Possible values are:\n- 0 : geometric strategy\n- 1 : frequent restart strategy based on Luby sequence\n- 2 : like 1, but adjust dynamically the Luby unit according to agility\n- 3 : use the dynamic restart strategy of the Glucose SAT solver.", 4, [](Configuration &c) -> void * { return &c.dpll.restart_strategy; }, NOLO, 3},
    {"dpll.restart_initial", I, "With the geometric strategy, perform first restart after INT conflict. For the Luby strategy, this is the Luby unit.", 4, [](Configuration &c) -> void * { return &c.dpll.restart_initial; }, NOLO, NOHI},
    {"dpll.restart_geometric_factor", F, "Multiplicative factor to use for the geometric strategy.", 4, [](Configuration &c) -> void * { return &c.dpll.restart_geometric_factor; }, NOLO, NOHI},
    {"dpll.store_tlemmas", B, "Store all the T-lemmas generated during search, so that it is possible to retrieve them.", 4, [](Configuration &c) -> void * { return &c.dpll.store_tlemmas; }, NOLO, NOHI},
    {"dpll.branching_random_frequency", F, "Frequency of random case splits.", 4, [](Configuration &c) -> void * { return &c.dpll.branching_random_frequency; }, NOLO, 1.0},
    {"dpll.branching_initial_phase", I, "Initial phase used when branching on a variable. Possible values are:\n- 0: false first\n- 1: true first\n- 2: according to polarity of the atom (true if variable occurs only negatively in the formula, false otherwise).", 4, [](Configuration &c) -> void * { return &c.dpll.branching_initial_phase; }, NOLO, 2},
    {"dpll.branching_cache_phase", I, "Controls the kind of phase caching when branching on a variable. Possible values are:\n- 0: disable phase caching\n- 1: cache phase except for variables assigned at the last decision level\n- 2: always cache phase.", 4, [](Configuration &c) -> void * { return &c.dpll.branching_cache_phase; }, NOLO, 2},
    {"dpll.branching_random_invalidate_phase_cache", B, "If true, invalidate the phase cache of selected variables when performing random branching.", 4, [](Configuration &c) -> void * { return &c.dpll.branching_random_invalidate_phase_cache; }, NOLO, NOHI},
    {"dpll.branching_random_ignore_polarity", B, "If true, use random polarity when performing random branching.", 4, [](Configuration &c) -> void * { return &c.dpll.branching_random_ignore_polarity; }, NOLO, NOHI},
    {"dpll.ghost_filtering", B, "If true, enable ghost literal filtering.", 4, [](Configuration &c) -> void * { return &c.dpll.ghost_filtering; }, NOLO, NOHI},
    {"dpll.minimize_model", B, "Minimize propositional models.", 4, [](Configuration &c) -> void * { return &c.dpll.minimize_model; }, NOLO, NOHI},
    {"dpll.allsat_minimize_model", B, "Minimize propositional models before calling the All-SAT callback.", 4, [](Configuration &c) -> void * { return &c.dpll.allsat_minimize_model; }, NOLO, NOHI},
    {"dpll.pop_btpoint_reset_var_order", B, "If true, reset variable ordering when popping a backtracking point.", 4, [](Configuration &c) -> void * { return &c.dpll.pop_btpoint_reset_var_order; }, NOLO, NOHI},
    {"dpll.glucose_var_activity", B, "Use the Glucose var activity update heuristic.", 4, [](Configuration &c) -> void * { return &c.dpll.glucose_var_activity; }, NOLO, NOHI},
    {"dpll.glucose_learnt_minimization", B, "Use the Glucose learnt clause minimization heuristic.", 4, [](Configuration &c) -> void * { return &c.dpll.glucose_learnt_minimization; }, NOLO, NOHI},
    {"dpll.preprocessor.mode", I, "Selects which SAT-level preprocessing mode to use. Possible values are:\n- 0 : off\n- 1 : preprocessing\n- 2 : inprocessing.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.mode; }, NOLO, 2},
    {"dpll.preprocessor.clause_size_limit", I, "The maximum size of created simplified clauses.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.clause_size_limit; }, NOLO, NOHI},
    {"dpll.preprocessor.subsumption_size_limit", I, "The maximum size of clauses for which subsumption is echecked.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.subsumption_size_limit; }, NOLO, NOHI},
    {"dpll.preprocessor.elimination_grow_limit", I, "The allowed increase in the number of clauses when eliminating a variable.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.elimination_grow_limit; }, NOLO, NOHI},
    {"dpll.preprocessor.elimination_phase", I, "In an incremental setting, controls how often variable elimination is perfored (1 means every sat check, 2 every other check, and so on).", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.elimination_phase; }, 1, NOHI},
    {"dpll.preprocessor.elimination_recent_vars_only", B, "In an incremental setting, if true elimination is tried only for newly-pushed variables.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.elimination_recent_vars_only; }, NOLO, NOHI},
    {"dpll.preprocessor.try_reelimination", B, "In an incremental setting, controls the re-elimination of pushed eliminated variables.", 4, [](Configuration &c) -> void * { return &c.dpll.preprocessor.try_reelimination; }, NOLO, NOHI},
    {"dpll.interpolation_mode", I, "Select the propositional interpolation algorithm to use. Possible values are:\n- 0 : McMillan's algorithm\n- 1 : symmetric algorithm\n- 2 : inverse McMillan.", 4, [](Configuration &c) -> void * { return &c.dpll.interpolation_mode; }, NOLO, 2},
    {"dpll.proof_simplification", B, "If true, perform proof simplification before computing interpolants.", 4, [](Configuration &c) -> void * { return &c.dpll.proof_simplification; }, NOLO, NOHI},
    {"theory.eq_propagation", B, "Enable intra-theory equality propagation.", 5, [](Configuration &c) -> void * { return &c.theory.eq_propagation; }, NOLO, NOHI},
    {"theory.interface_eq_policy", I, "Strategy for generating interface equalities for theory combinations. Possible values are:\n- 0 : lazy generation\n- 1 : eager generation\n- 2 : heuristic generation based on equalities considered \"interesting\" by the theory solvers\n- 3 : turn off generation of interface equalities completely.", 5, [](Configuration &c) -> void * { return &c.theory.interface_eq_policy; }, NOLO, 3},
    {"theory.pairwise_interface_eq", B, "If true, filter-out interface equalities between variables that do not occur in the same position as arguments of the same uninterpreted function.", 5, [](Configuration &c) -> void * { return &c.theory.pairwise_interface_eq; }, NOLO, NOHI},
    {"theory.pure_literal_filtering", B, "Enable pure literal filtering.", 5, [](Configuration &c) -> void * { return &c.theory.pure_literal_filtering; }, NOLO, NOHI},
    {"theory.la.enabled", B, "if false, the LA solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.la.enabled; }, NOLO, NOHI},
    {"theory.la.split_rat_eq", B, "Split rational equalities into inequalities instead of handling disequalities directly.", 5, [](Configuration &c) -> void * { return &c.theory.la.split_rat_eq; }, NOLO, NOHI},
    {"theory.la.delay_alien", B, "Delay alien terms in the LA solver.", 5, [](Configuration &c) -> void * { return &c.theory.la.delay_alien; }, NOLO, NOHI},
    {"theory.la.pivoting_greedy_threshold", I, "Threshold for switching from a \"greedy\" pivoting strategy to the Bland's rule in the Simplex. A value of 0 means to use a value proportional to the number of problem variables.", 5, [](Configuration &c) -> void * { return &c.theory.la.pivoting_greedy_threshold; }, NOLO, NOHI},
    {"theory.la.lazy_expl_threshold", U, "Threshold for lazy explanation generation of LA implications.", 5, [](Configuration &c) -> void * { return &c.theory.la.lazy_expl_threshold; }, NOLO, NOHI},
    {"theory.la.interpolation_laz_use_floor", B, "If true, allow floor functions in interpolants in LA(Z).", 5, [](Configuration &c) -> void * { return &c.theory.la.interpolation_laz_use_floor; }, NOLO, NOHI},
    {"theory.la.pure_equality_filtering", B, "If true, filter negated equalities occurring purely positively in the input formula, regardless of the value of theory.pure_literal_filtering.", 5, [](Configuration &c) -> void * { return &c.theory.la.pure_equality_filtering; }, NOLO, NOHI},
    {"theory.la.detect_euf_fragment", B, "If true, detect problems that can be solved by EUF only, and avoid calling the LA solver. Warning: theory.euf.enabled must be set to true, otherwise the solver is unsound.", 5, [](Configuration &c) -> void * { return &c.theory.la.detect_euf_fragment; }, NOLO, NOHI},
    {"theory.la.deduction_enabled", B, "If false, disable LA theory deduction.", 5, [](Configuration &c) -> void * { return &c.theory.la.deduction_enabled; }, NOLO, NOHI},
    {"theory.la.laz_equality_elimination", B, "If true, enable the equality elimination step for LA(Z).", 5, [](Configuration &c) -> void * { return &c.theory.la.laz_equality_elimination; }, NOLO, NOHI},
    {"theory.la.laz_internal_branch_and_bound", B, "If true, enable the internal branch and bound for LA(Z).", 5, [](Configuration &c) -> void * { return &c.theory.la.laz_internal_branch_and_bound; }, NOLO, NOHI},
    {"theory.la.laz_internal_branch_and_bound_limit", I, "Limit on internal branch and bound case splits. 0 means unlimited, and 1 means a value proportional to the number of variables in the problem.", 5, [](Configuration &c) -> void * { return &c.theory.la.laz_internal_branch_and_bound_limit; }, NOLO, NOHI},
    {"theory.la.laz_cuts_from_proofs_mode", I, "Controls the use of the \"cuts from proofs\" algorithm for extended branch and bound lemmas. Possible values are:\n- 0 : off\n- 1 : always enabled\n- 2 : enabled only for external branch and bound.", 5, [](Configuration &c) -> void * { return &c.theory.la.laz_cuts_from_proofs_mode; }, NOLO, 2},
    {"theory.la.difference_solver", B, "If true, solve conjunctions of difference constraints (x - y <= c, x <= c, strict or not, and equalities of them) over a constraint graph instead of the simplex; any other arithmetic atom, an interface term or an interface equality hands the work to the simplex. Not used with unsat cores, nor with proofs other than those of interpolation.", 5, [](Configuration &c) -> void * { return &c.theory.la.difference_solver; }, NOLO, NOHI},
    {"theory.la.difference_paths", B, "If true, the difference-constraint solver implies atoms over paths through each new edge (every path in small graphs with integral weights, up to three edges in others); if false, over the new edge alone.", 5, [](Configuration &c) -> void * { return &c.theory.la.difference_paths; }, NOLO, NOHI},
    {"theory.la.laz_enabled", B, "If false, the LA(Z) solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.la.laz_enabled; }, NOLO, NOHI},
    {"theory.euf.enabled", B, "if false, the EUF solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.euf.enabled; }, NOLO, NOHI},
    {"theory.euf.dyn_ack", I, "Dynamic Ackermann expansion. Possible values are:\n- 0 : off\n- 1 : use only toplevel congruences\n- 2 : use all congruences.", 5, [](Configuration &c) -> void * { return &c.theory.euf.dyn_ack; }, NOLO, 2},
    {"theory.euf.dyn_ack_threshold", U, "Number of times a congruence rule should occur in a conflict before the corresponding dynamic Ackermann lemma is generated.", 5, [](Configuration &c) -> void * { return &c.theory.euf.dyn_ack_threshold; }, NOLO, NOHI},
    {"theory.euf.dyn_ack_limit", U, "Max number of dynamic Ackermann lemmas active at the same time.", 5, [](Configuration &c) -> void * { return &c.theory.euf.dyn_ack_limit; }, NOLO, NOHI},
    {"theory.arr.enabled", B, "If false, the array solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enabled; }, NOLO, NOHI},
    {"theory.arr.mode", I, "Select the kind of array solver to use. Possible values are:\n- 0 : lazy axiom instantiation\n- 1 : Boolector-style lemmas-on-demand.", 5, [](Configuration &c) -> void * { return &c.theory.arr.mode; }, NOLO, 1},
    {"theory.arr.lazy_lemmas", B, "Lazy versus eager array lemma instantiation, when true, lemmas are instantiated in a lazy fashion.", 5, [](Configuration &c) -> void * { return &c.theory.arr.lazy_lemmas; }, NOLO, NOHI},
    {"theory.arr.check_on_approx", B, "Allow array lemma instantiation on non-complete calls.", 5, [](Configuration &c) -> void * { return &c.theory.arr.check_on_approx; }, NOLO, NOHI},
    {"theory.arr.auto_wr_lemma", B, "Allow array writes to automatically generate internal read in array solver.", 5, [](Configuration &c) -> void * { return &c.theory.arr.auto_wr_lemma; }, NOLO, NOHI},
    {"theory.arr.enable_wr_lemmas", B, "Enable generation of write lemmas.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_wr_lemmas; }, NOLO, NOHI},
    {"theory.arr.enable_row_lemmas", B, "Enable generation of read-over-write lemmas.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_row_lemmas; }, NOLO, NOHI},
    {"theory.arr.enable_ext_lemmas", B, "Enable generation of extensionality lemmas.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_ext_lemmas; }, NOLO, NOHI},
    {"theory.arr.max_wr_lemmas", I, "Restrict the number of write lemmas generated at each check (0 means unrestricted).", 5, [](Configuration &c) -> void * { return &c.theory.arr.max_wr_lemmas; }, NOLO, NOHI},
    {"theory.arr.max_row_lemmas", I, "Restrict the number of read-over-write lemmas generated at each check (0 means unrestricted).", 5, [](Configuration &c) -> void * { return &c.theory.arr.max_row_lemmas; }, NOLO, NOHI},
    {"theory.arr.max_ext_lemmas", I, "Restrict the number of extensionality lemmas generated at each check (0 means unrestricted).", 5, [](Configuration &c) -> void * { return &c.theory.arr.max_ext_lemmas; }, NOLO, NOHI},
    {"theory.arr.enable_ext_polarity", B, "Check for pure literals during Ext lemma generation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_ext_polarity; }, NOLO, NOHI},
    {"theory.arr.enable_ext_arg", B, "Enable ext_arg condition for Ext lemma instantiation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_ext_arg; }, NOLO, NOHI},
    {"theory.arr.enable_witness", B, "Enable witness set for Ext lemma instantiation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_witness; }, NOLO, NOHI},
    {"theory.arr.enable_nonlinear", B, "Enable nonlinear set for RoW lemma instantiation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_nonlinear; }, NOLO, NOHI},
    {"theory.arr.enable_nonlinear_strat", B, "Enable nonlinear-stratification set for RoW lemma instantiation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_nonlinear_strat; }, NOLO, NOHI},
    {"theory.arr.enable_foreign", B, "Enable foreign set for Ext lemma instantiation.", 5, [](Configuration &c) -> void * { return &c.theory.arr.enable_foreign; }, NOLO, NOHI},
    {"theory.arr.permanent_lemma_inst", B, "Set instantiated array lemmas as permanent, they cannot be backtracked.", 5, [](Configuration &c) -> void * { return &c.theory.arr.permanent_lemma_inst; }, NOLO, NOHI},
    {"theory.arr.debug_data", B, "Log data structures.", 5, [](Configuration &c) -> void * { return &c.theory.arr.debug_data; }, NOLO, NOHI},
    {"theory.arr.debug_lemmas", B, "Log lemma structures.", 5, [](Configuration &c) -> void * { return &c.theory.arr.debug_lemmas; }, NOLO, NOHI},
    {"theory.arr.debug_filename", T, "Log data and lemma structures at exit.", 5, [](Configuration &c) -> void * { return &c.theory.arr.debug_filename; }, NOLO, NOHI},
    {"theory.bv.enabled", B, "If false, the BV solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.bv.enabled; }, NOLO, NOHI},
    {"theory.bv.delay_propagated_eqs", B, "If true, equalities propagated by the EUF solver will be given lower priority than other literals when checking satisfiability.", 5, [](Configuration &c) -> void * { return &c.theory.bv.delay_propagated_eqs; }, NOLO, NOHI},
    {"theory.bv.eager", B, "If true, BV atoms will be bit-blasted into the main DPLL solver.", 5, [](Configuration &c) -> void * { return &c.theory.bv.eager; }, NOLO, NOHI},
    {"theory.bv.bit_blast_mode", I, "Controls the way in which BV constraints are bit-blasted. Possible values are:\n- 0 : bit blast directly in CNF\n- 1 : use intermediate AIG representation and Tseitin CNF conversion\n- 2 : use intermediate AIG representation and CNF conversion with logic syntesis.", 5, [](Configuration &c) -> void * { return &c.theory.bv.bit_blast_mode; }, NOLO, 2},
    {"theory.bv.interpolation_mode", I, "Interpolation technique to use for bit-vectors. Possible values are:\n- 0 : equality substitution + LA(Z) encoding  + bit-level interpolation\n- 1 : LA(Z) encoding + bit-level interpolation\n- 2 : bit-level interpolation only\n- 3 : LA(Z) encoding + equality substitution + bit-level interpolation\n- 4 : equality substitution + bit-level interpolation.", 5, [](Configuration &c) -> void * { return &c.theory.bv.interpolation_mode; }, NOLO, 4},
    {"theory.bv.proof_simplification", B, "If true, perform proof simplification before computing interpolants.", 5, [](Configuration &c) -> void * { return &c.theory.bv.proof_simplification; }, NOLO, NOHI},
    {"theory.bv.lazydpll.restart_strategy", I, "\"dpll.restart_strategy\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.restart_strategy; }, NOLO, 3},
    {"theory.bv.lazydpll.restart_initial", I, "\"dpll.restart_initial\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.restart_initial; }, NOLO, NOHI},
    {"theory.bv.lazydpll.restart_geometric_factor", F, "\"dpll.restart_geometric_factor\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.restart_geometric_factor; }, NOLO, NOHI},
    {"theory.bv.lazydpll.branching_random_frequency", F, "\"dpll.branching_random_frequency\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.branching_random_frequency; }, NOLO, 1.0},
    {"theory.bv.lazydpll.branching_initial_phase", I, "\"dpll.branching_initial_phase\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.branching_initial_phase; }, NOLO, 2},
    {"theory.bv.lazydpll.branching_cache_phase", I, "\"dpll.branching_cache_phase\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.branching_cache_phase; }, NOLO, 2},
    {"theory.bv.lazydpll.branching_random_invalidate_phase_cache", B, "\"dpll.branching_random_invalidate_phase_cache\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.branching_random_invalidate_phase_cache; }, NOLO, NOHI},
    {"theory.bv.lazydpll.branching_random_ignore_polarity", B, "\"dpll.branching_random_ignore_polarity\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.branching_random_ignore_polarity; }, NOLO, NOHI},
    {"theory.bv.lazydpll.ghost_filtering", B, "\"dpll.ghost_filtering\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.ghost_filtering; }, NOLO, NOHI},
    {"theory.bv.lazydpll.glucose_var_activity", B, "\"dpll.glucose_var_activity\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.glucose_var_activity; }, NOLO, NOHI},
    {"theory.bv.lazydpll.glucose_learnt_minimization", B, "\"dpll.glucose_learnt_minimization\" option for the inner DPLL solver used by BV in lazy mode.", 5, [](Configuration &c) -> void * { return &c.theory.bv.lazydpll.glucose_learnt_minimization; }, NOLO, NOHI},
    {"theory.fp.enabled", B, "If false, the FP solver will be disabled.", 5, [](Configuration &c) -> void * { return &c.theory.fp.enabled; }, NOLO, NOHI},
    {"theory.fp.mode", I, "Select which FP solver to use. Possible values are:\n- 0 : BV encoding with lazy bit-blasting\n- 1 : BV encoding with eager bit-blasting\n- 2 : ACDCL with interval domain.", 5, [](Configuration &c) -> void * { return &c.theory.fp.mode; }, 0, 2},
    {"theory.fp.bv_combination_enabled", B, "If true, enable support for theory combination between FP and BV.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv_combination_enabled; }, NOLO, NOHI},
    {"theory.fp.bit_blast_mode", I, "Controls the way in which FP constraints are bit-blasted. Possible values are:\n- 0 : bit blast directly in CNF\n- 1 : use intermediate AIG representation and Tseitin CNF conversion\n- 2 : use intermediate AIG representation and CNF conversion with logic syntesis.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.bit_blast_mode; }, NOLO, 2},
    {"theory.fp.dpll.restart_strategy", I, "\"dpll.restart_strategy\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.restart_strategy; }, NOLO, 3},
    {"theory.fp.dpll.restart_initial", I, "\"dpll.restart_initial\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.restart_initial; }, NOLO, NOHI},
    {"theory.fp.dpll.restart_geometric_factor", F, "\"dpll.restart_geometric_factor\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.restart_geometric_factor; }, NOLO, NOHI},
    {"theory.fp.dpll.branching_random_frequency", F, "\"dpll.branching_random_frequency\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.branching_random_frequency; }, NOLO, 1.0},
    {"theory.fp.dpll.branching_initial_phase", I, "\"dpll.branching_initial_phase\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.branching_initial_phase; }, NOLO, 2},
    {"theory.fp.dpll.branching_cache_phase", I, "\"dpll.branching_cache_phase\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.branching_cache_phase; }, NOLO, 2},
    {"theory.fp.dpll.branching_random_invalidate_phase_cache", B, "\"dpll.branching_random_invalidate_phase_cache\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.branching_random_invalidate_phase_cache; }, NOLO, NOHI},
    {"theory.fp.dpll.branching_random_ignore_polarity", B, "\"dpll.branching_random_ignore_polarity\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.branching_random_ignore_polarity; }, NOLO, NOHI},
    {"theory.fp.dpll.ghost_filtering", B, "\"dpll.ghost_filtering\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.ghost_filtering; }, NOLO, NOHI},
    {"theory.fp.dpll.glucose_var_activity", B, "\"dpll.glucose_var_activity\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.glucose_var_activity; }, NOLO, NOHI},
    {"theory.fp.dpll.glucose_learnt_minimization", B, "\"dpll.glucose_learnt_minimization\" option for the inner DPLL solver used by FP.", 5, [](Configuration &c) -> void * { return &c.theory.fp.bv.lazydpll.glucose_learnt_minimization; }, NOLO, NOHI},
    {"theory.fp.acdcl_conflict_generalization", I, "Select the kind of conflict generalization to use in the ACDCL-based solver. Possible values are:\n- 0: no conflict analysis or generalization\n- 1: conflict-driven learning and backjumping, but no generalization\n- 2: 1 + cheap conflict generalization\n- 3: 1 + aggressive conflict generalization.", 5, [](Configuration &c) -> void * { return &c.theory.fp.acdcl_conflict_generalization; }, NOLO, 3},
    {"theory.fp.interpolation_mode", I, "Select the interpolation mode for the ACDCL-based FP solver. Possible values are:\n- 0: equality inlining + ACDCL-based interpolation with McMillan's algorithm\n- 1: ACDCL-based interpolation with McMillan's algorithm only\n- 2: equality inlining + ACDCL-based interpolation with symmetric algorithm\n- 3: ACDCL-based interpolation with symmetric algorithm only\n- 4: equality inlining + ACDCL-based interpolation with inverse McMillan algorithm\n- 5: ACDCL-based interpolation with inverse McMillan algorithm only.", 5, [](Configuration &c) -> void * { return &c.theory.fp.interpolation_mode; }, NOLO, 5},
    {"theory.fp.acdcl_single_propagation_limit", I, "Limit on the number of subsequent propagations performed on the same variable in the ACDCL-based solver (0 means unlimited).", 5, [](Configuration &c) -> void * { return &c.theory.fp.acdcl_single_propagation_limit; }, NOLO, NOHI},
    {"theory.fp.acdcl_single_generalization_limit", I, "Limit on the number of generalization attempts performed on a single variable in the ACDCL-based solver (0 means unlimited).", 5, [](Configuration &c) -> void * { return &c.theory.fp.acdcl_single_generalization_limit; }, NOLO, NOHI},
    {"theory.fp.acdcl_generalization_fair", B, "If true, use a fair strategy for conflict generalization in the ACDCL-based solver.", 5, [](Configuration &c) -> void * { return &c.theory.fp.acdcl_generalization_fair; }, NOLO, NOHI},
};
// clang-format on

int parser_kind(FieldKind k)
{
    switch (k) {
    case B:
        return OptionParser::BOOL;
    case I:
    case U:
        return OptionParser::UINT;
    case F:
        return OptionParser::FLOAT;
    // T and L land here. The default also makes the function return a value on every path.
    default:
        return OptionParser::STRING;
    }
}

// Compares as many characters as the prefix has. A shorter s differs at its terminating zero, so
// "theory.la" does not match the prefix "theory.la.".
bool starts_with(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Theory options print as: combination, EUF, LA, BV, arrays, FP.
int theory_group(const char *name)
{
    // The final dot belongs to each prefix, so that a group is matched by a whole component of the
    // name. The prefixes exclude one another, so the order of the tests does not matter.
    if (starts_with(name, "theory.euf.")) {
        return 1;
    }
    if (starts_with(name, "theory.la.")) {
        return 2;
    }
    if (starts_with(name, "theory.bv.")) {
        return 3;
    }
    if (starts_with(name, "theory.arr.")) {
        return 4;
    }
    if (starts_with(name, "theory.fp.")) {
        return 5;
    }
    // Options directly under the theory prefix, such as theory.eq_propagation and
    // theory.interface_eq_policy, have no group of their own and print first.
    return 0;
}

// The print order: table order, except that within the DPLL section the
// SAT-preprocessor options follow the other ones, and the theory groups are
// reordered as above.
std::vector<const OptionSpec *> print_order()
{
    // Holds pointers into option_table, which lives as long as the program, so nobody has to own
    // them. Each row has a section from 0 to 5 and passes the tests of exactly one of the three
    // stages below, so it is listed once.
    std::vector<const OptionSpec *> order;
    for (const OptionSpec &o : option_table) {
        // Sections 0 to 3, the general, debug, printer and preprocessor options, are taken over in
        // table order.
        if (o.section < 4) {
            order.push_back(&o);
        }
    }
    // Pass 0 takes the DPLL rows whose name lacks the dpll.preprocessor. prefix, pass 1 those that
    // have it. For example, dpll.interpolation_mode stands after the preprocessor rows in the
    // table but is printed before them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const OptionSpec &o : option_table) {
            if (o.section == 4 && starts_with(o.name, "dpll.preprocessor.") == (pass == 1)) {
                order.push_back(&o);
            }
        }
    }
    // One pass per result of theory_group, so a new group needs a higher limit here, or its
    // options would be absent from the output. The table order holds within a group but not
    // between groups: the array rows stand before the bit-vector rows in the table, yet print
    // after them, as group 4 after group 3.
    for (int group = 0; group <= 5; ++group) {
        for (const OptionSpec &o : option_table) {
            if (o.section == 5 && theory_group(o.name) == group) {
                order.push_back(&o);
            }
        }
    }
    return order;
}

// Includes the carriage return: std::getline removes just the line feed, so a line from a file
// with CRLF line ends still carries one, and trimming takes it off.
const char *const blanks = " \t\n\v\f\r";

// Cuts blanks from both ends and keeps those inside. For "  a b " the first kept index is 2 and
// the last is 4, so 4 - 2 + 1 = 3 characters remain: "a b".
std::string trim(const std::string &s)
{
    std::size_t b = s.find_first_not_of(blanks);
    // Empty text and text made of blanks have no character to keep. Leaving here also guarantees
    // that the search from the end below finds one.
    if (b == std::string::npos) {
        return "";
    }
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Cuts at each separator and keeps empty pieces, so there is one piece more than there are
// separators and the result is never empty: "a,,b" gives "a", "" and "b", and an empty string
// gives one empty piece. Blanks around the pieces are left in place; read_config trims them
// itself.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = s.find(sep, start);
        if (pos == std::string::npos) {
            // The rest after the last separator. If the text ends with a separator, start equals
            // its length, which substr accepts and answers with an empty string.
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

// Formats in a fresh stream, so flags and precision set on the caller's output have no effect. The
// default precision is six significant digits: 0.1 read as a float and widened to double is about
// 0.100000001490116, yet it prints as 0.1.
std::string double_text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Common error exit of read_config, which passes the line already trimmed. As the function does
// not return, the code after a failed check needs no else branch and may rely on the check having
// passed.
[[noreturn]] void bad_file_line(const std::string &line)
{
    throw OptionParser::error("bad format of configuration file", line, "", "");
}

// Writes each entry as a "name = value" line, the form that read_config splits at the first equals
// sign, so the output can be read in again. print_entries picks the method by the option's kind.
// The class has no state; the section header is the business of write_config.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
    void print_bool(std::ostream &out, const std::string &name, bool value) override
    {
        // The words are spelled out here, so the result does not depend on the stream's boolalpha
        // flag.
        out << name << " = " << (value ? "true" : "false") << "\n";
    }
    void print_int(std::ostream &out, const std::string &name, int value) override
    {
        out << name << " = " << value << "\n";
    }
    // A method of its own keeps the upper half of the range positive: 4294967295 would appear as
    // -1 if it were squeezed through the int of print_int.
    void print_unsigned(std::ostream &out, const std::string &name, std::uint32_t value) override
    {
        out << name << " = " << value << "\n";
    }
    void print_double(std::ostream &out, const std::string &name, double value) override
    {
        // Goes through double_text and not straight to the stream, so the precision set on out
        // does not change the number.
        out << name << " = " << double_text(value) << "\n";
    }
    void print_text(std::ostream &out, const std::string &name, const std::string &value) override
    {
        // Written as it is, without quotes. An empty text leaves nothing after the equals sign,
        // and read_config turns such a line back into an empty value.
        out << name << " = " << value << "\n";
    }
};

} // namespace

ConfigurationSetter::ConfigEntryPrinter::~ConfigEntryPrinter() = default;

ConfigurationSetter::ConfigurationSetter() : parser_(2) {}

ConfigurationSetter::~ConfigurationSetter() = default;

// Declares each row of the table to the parser under the title of its section. The bounds are not
// passed on; apply_to checks them when it fetches the values.
void ConfigurationSetter::add_options()
{
    // No section has the number -1, so the first row opens a section too.
    int current = -1;
    for (const OptionSpec &o : option_table) {
        // A section is begun at each change of the number. Rows of one section therefore have to
        // stand together in the table, or the same title would be begun twice.
        if (o.section != current) {
            current = o.section;
            parser_.begin_section(section_titles[current]);
        }
        parser_.add_option(o.name, parser_kind(o.kind), o.help);
    }
}

// Also the way in which apply_section hands over the entries of a configuration text. The bounds
// of the table are not looked at here, so a number outside them is reported later, by apply_to.
void ConfigurationSetter::set_option(const std::string &key, const std::string &value, int origin)
{
    parser_.set_option(key, value, origin);
}

// Returns the stored entries of a section, or null if there are none under that name. The unnamed
// section is found under the empty string. The vector belongs to this object and read_config
// appends to it, so pointers to single entries must not be kept across another read.
const std::vector<ConfigurationSetter::SectionEntry> *ConfigurationSetter::section(const std::string &name) const
{
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

// Parses a configuration text into sections_ without applying it: the values reach the parser when
// apply_to runs. Entries are appended, so several texts can be read one after another and a
// section may be opened more than once. A malformed header throws, and the entries read before
// that line stay stored.
void ConfigurationSetter::read_config(std::istream &in, int origin)
{
    // Entries before the first header belong to the unnamed section, whose key is the empty
    // string. This is a list because one header can name several sections.
    std::vector<std::string> current{std::string()};
    std::string raw;
    // A last line without a line feed is still delivered by std::getline, so it counts like the
    // others.
    while (std::getline(in, raw)) {
        std::string line = trim(raw);
        // A hash sign starts a comment only as the first character after trimming. In the line "a
        // = 1 # x" it is part of the value, which becomes "1 # x".
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // The line has to end with the closing bracket, so text after the header is an error.
            // Past this check the line holds at least the two brackets, and size() - 2 below
            // cannot wrap around.
            if (line.size() < 2 || line.back() != ']') {
                bad_file_line(line);
            }
            std::string inner = trim(line.substr(1, line.size() - 2));
            // The inner text was trimmed first, so "[ ]" is refused just like "[]".
            if (inner.empty()) {
                bad_file_line(line);
            }
            std::vector<std::string> names;
            // Without a comma the header names one section. The single word default stands for the
            // unnamed one, so "[default]" leads back to the section in which the text began.
            if (inner.find(',') == std::string::npos) {
                names.push_back(inner == "default" ? std::string() : inner);
            } else {
                // With commas, the entries that follow go to each section listed: after "[a, b]"
                // the line "x = 1" is stored under a and under b. An empty piece, as in "[a,]" or
                // "[a,,b]", makes the whole header invalid.
                for (const std::string &piece : split(inner, ',')) {
                    std::string name = trim(piece);
                    if (name.empty()) {
                        bad_file_line(line);
                    }
                    names.push_back(name);
                }
            }
            // Taken over once the whole header has passed its checks. It replaces the former list,
            // so sections do not nest.
            current = names;
            continue;
        }
        SectionEntry entry;
        // The first equals sign divides the line and later ones stay in the value: "a = b = c" has
        // the key "a" and the value "b = c".
        std::size_t eq = line.find('=');
        entry.key = trim(line.substr(0, eq));
        // A line without an equals sign is a key with an empty value. The case needs its own test,
        // because npos + 1 wraps around to 0 and substr would then return the whole line as the
        // value.
        entry.value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        // Kept with the entry because the parser asks for it later, in apply_section, when texts
        // of different origins may have been read into the same section.
        entry.origin = origin;
        // Each listed section gets its own copy of the entry. A section comes into being with its
        // first entry, so a header with nothing under it leaves no trace in sections_.
        for (const std::string &name : current) {
            sections_[name].push_back(entry);
        }
    }
}

// Sends the built-in text through the same reader as a text from outside, marked with
// ORIGIN_DEFAULT. Its entries are stored like others and are handed to the parser by the next
// apply_to.
void ConfigurationSetter::load_default_config()
{
    std::stringstream text;
    // The loop has no count and depends on the null pointer at the end of the array.
    for (const char *const *line = default_config_text; *line; ++line) {
        text << *line;
    }
    read_config(text, ORIGIN_DEFAULT);
}

// Hands the entries of one section to the parser in the order in which they were read, each with
// the origin it was read with. If a key occurs twice, the later line is also submitted later.
void ConfigurationSetter::apply_section(const std::string &name)
{
    auto it = sections_.find(name);
    // A name without entries is no error: a text need not contain the selected section.
    if (it == sections_.end()) {
        return;
    }
    for (const SectionEntry &e : it->second) {
        set_option(e.key, e.value, e.origin);
    }
}

// Submits the unnamed section first and the selected one after it. Entries of other sections stay
// stored but do not reach the parser from here.
void ConfigurationSetter::apply_sections()
{
    apply_section("");
    // The unnamed section has the empty string as its name, so without this test an empty
    // selection would submit it a second time.
    if (!selected_section_.empty() && !sections_.empty()) {
        apply_section(selected_section_);
    }
}

// Moves the parsed values into config. The stored sections go to the parser first; then each row
// is fetched, checked against its bounds and written through its field pointer; settings that
// depend on others come last. An option without a value leaves its field as it was, so config
// should hold its defaults beforehand. If a value is refused, the exception leaves the rows before
// it already written.
void ConfigurationSetter::apply_to(Configuration &config)
{
    apply_sections();
    // These follow the options fetched from the parser, not the fields of config. If interpolation
    // is already true in config but the option has no value in the parser, the flag stays false
    // and the dependent settings below are not forced.
    bool interpolation_on = false, nonlinear_strat_on = false;
    long unsat_core = 0;
    for (const OptionSpec &o : option_table) {
        void *field = o.field(config);
        // Fresh for each row, so that no value is carried from one option to the next. Variables
        // that the row's kind does not use keep these neutral values.
        bool b = false;
        long i = 0;
        float f = 0;
        std::string s;
        double number = 0;
        // The first switch fetches the value. When a getter returns false, continue acts on the
        // loop around the switch: it goes on to the next row, past the range check, the store and
        // the flags.
        switch (o.kind) {
        // A bool has no range to check, so it is stored right away and has no case of its own in
        // the second switch.
        case B:
            if (!parser_.get_bool(o.name, b)) {
                continue;
            }
            *static_cast<bool *>(field) = b;
            break;
        case I:
        case U:
            if (!parser_.get_int(o.name, i)) {
                continue;
            }
            // Whole numbers are widened to double so that one comparison serves the numeric kinds.
            // The value to store is still taken from i.
            number = static_cast<double>(i);
            break;
        case F:
            if (!parser_.get_float(o.name, f)) {
                continue;
            }
            // The parser delivers a float while the field is a double, so what gets stored is the
            // float's value, widened.
            number = static_cast<double>(f);
            break;
        case T:
        case L:
            if (!parser_.get_string(o.name, s)) {
                continue;
            }
            break;
        }
        // For the other kinds number is still 0 and says nothing about the option.
        if (o.kind == I || o.kind == U || o.kind == F) {
            // Stated as what must hold, so that a NaN, for which both comparisons are false, is
            // refused even in a row with infinite bounds. For dpll.branching_random_frequency,
            // with the upper bound 1.0, the value 0.5 passes and 1.5 does not.
            bool ok = number <= o.high && number >= o.low;
            if (!ok) {
                // Whole numbers are printed from i, because double_text would shorten them:
                // 123456789 would appear in the message as 1.23457e+08.
                std::string text = o.kind == F ? double_text(number) : std::to_string(i);
                throw OptionParser::error(std::string("invalid value for option ") + o.name, o.name, text, "");
            }
        }
        // The second switch stores the value. It comes after the range check, so a refused number
        // does not reach config.
        switch (o.kind) {
        case I:
            *static_cast<int *>(field) = static_cast<int>(i);
            break;
        case U:
            *static_cast<std::uint32_t *>(field) = static_cast<std::uint32_t>(i);
            break;
        case F:
            *static_cast<double *>(field) = number;
            break;
        case T:
            *static_cast<std::string *>(field) = s;
            break;
        // The word ALL on its own is stored as an empty vector, and print_entries turns that back
        // into ALL. Beside other names it has no special meaning: "ALL,x" is kept as two names. An
        // empty value becomes a vector with one empty name, which is different from the empty
        // vector.
        case L: {
            std::vector<std::string> names = split(s, ',');
            if (names.size() == 1 && names[0] == "ALL") {
                names.clear();
            }
            *static_cast<std::vector<std::string> *>(field) = names;
            break;
        }
        // Reached by B, which the first switch has already stored.
        default:
            break;
        }
        // Notes the options on which others depend. They take effect after the loop, because the
        // row of a forced setting can come later in the table, as
        // preprocessor.toplevel_propagation does here, and its explicit value would then overwrite
        // the forced one.
        if (std::strcmp(o.name, "interpolation") == 0) {
            interpolation_on = b;
        } else if (std::strcmp(o.name, "unsat_core_generation") == 0) {
            unsat_core = i;
        } else if (std::strcmp(o.name, "theory.arr.enable_nonlinear_strat") == 0) {
            nonlinear_strat_on = b;
        }
    }
    // Dependent settings win over explicit values of the settings they force,
    // except an explicit dpll.store_tlemmas.
    if (interpolation_on) {
        // Given interpolation = true and proof_generation = false, the loop has stored false in
        // this field and the assignment turns it into true.
        config.proof_generation = true;
        config.preprocessor.toplevel_propagation = false;
    }
    // Any nonzero value turns top-level propagation off; what is forced beyond that depends on the
    // value.
    if (unsat_core != 0) {
        config.preprocessor.toplevel_propagation = false;
        // Value 1 selects the proof-based way of finding cores, which cannot work without proofs.
        if (unsat_core == 1) {
            config.proof_generation = true;
        }
        // is_set tells a given option from one left at its default, which the field's value alone
        // could not show. With unsat_core_generation = 2 the lemmas are stored unless
        // dpll.store_tlemmas was given, and then even an explicit false stands.
        if (unsat_core == 2 && !parser_.is_set("dpll.store_tlemmas")) {
            config.dpll.store_tlemmas = true;
        }
    }
    // The stratified option brings the plain nonlinear one with it. There is no effect the other
    // way: with the stratified option off, enable_nonlinear keeps its own value.
    if (nonlinear_strat_on) {
        config.theory.arr.enable_nonlinear = true;
    }
}

// Sends each option in the table to the printer, whether or not it was ever given a value through
// the parser. This method settles the order, the cast to the field's type and the text of lists;
// the printer settles how an entry looks, so another output format needs just another
// ConfigEntryPrinter.
void ConfigurationSetter::print_entries(const Configuration &config, std::ostream &out, ConfigEntryPrinter &printer)
{
    // The field accessors take a mutable record; printing only reads it.
    Configuration &c = const_cast<Configuration &>(config);
    for (const OptionSpec *o : print_order()) {
        void *field = o->field(c);
        // Mirrors the casts in apply_to: a kind has to stand for the same type in both places.
        switch (o->kind) {
        case B:
            printer.print_bool(out, o->name, *static_cast<bool *>(field));
            break;
        case I:
            printer.print_int(out, o->name, *static_cast<int *>(field));
            break;
        case U:
            printer.print_unsigned(out, o->name, *static_cast<std::uint32_t *>(field));
            break;
        case F:
            printer.print_double(out, o->name, *static_cast<double *>(field));
            break;
        case T:
            printer.print_text(out, o->name, *static_cast<std::string *>(field));
            break;
        // Reverses the split in apply_to. The names are joined with commas and no blanks, so a and
        // b become "a,b".
        case L: {
            const auto &names = *static_cast<std::vector<std::string> *>(field);
            std::string joined;
            for (std::size_t k = 0; k < names.size(); ++k) {
                // k is 0 for the first name, which therefore gets no comma in front.
                joined += (k ? "," : "") + names[k];
            }
            // An empty vector is the stored form of ALL and has to be written as that word, since
            // empty text would be split into one empty name. A vector that holds one empty name
            // prints as empty text and so keeps its own meaning.
            printer.print_text(out, o->name, names.empty() ? "ALL" : joined);
            break;
        }
        }
    }
}

// Writes config as text in the form that read_config takes. The section name decides where the
// entries land on reading: under a name they are applied when that section is selected, without
// one they join the unnamed section, which apply_sections submits in any case.
void ConfigurationSetter::write_config(const Configuration &config, std::ostream &out, const std::string &section)
{
    // An empty name must not produce a header, since read_config refuses "[]". The entries then
    // belong to the unnamed section if they stand at the start of a text.
    if (!section.empty()) {
        out << "[" << section << "]\n";
    }
    // The flag stays set on the caller's stream after the return. ConfigFileEntryPrinter spells
    // out its booleans and does not depend on it.
    out << std::boolalpha;
    ConfigFileEntryPrinter printer;
    print_entries(config, out, printer);
}

} // namespace qsol
