// The help table of the shell: command name -> help text shown by "help".
// The texts are constant and never copied; registering a name again replaces
// its text. The built-in texts cover the base layer's commands; other layers
// add theirs with Cmd_help_register.
#include <map>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"

namespace {

// Keeps help texts in a map owned by the environment under CMD_HELP_KEY, with this struct as one
// row of the constant array the map is filled from. Cmd_help_init feeds the rows through
// Cmd_help_register, the same entry point other layers use, so built-in and added texts end up in
// one table with no mark telling them apart. Lookup and removal go by exact name, and
// Cmd_help_quit takes the table out of the environment and deletes it. Nothing here touches the
// command table that Cmd_dispatch reads, so a row gives a command help but does not make it
// runnable.
struct HelpEntry {
  // Becomes a std::string key on registration, so it must not be null. It has to match the name
  // users type exactly, including case and a leading underscore: "_show_help" and "show_help"
  // would be two different keys.
  const char *name;
  // The table stores this very pointer, so it must stay valid as long as the entry, or a pointer
  // handed out for it, is in use. String literals meet this because they live until the process
  // ends.
  const char *text;
};

using HelpTable = std::map<std::string, const char *>;

// clang-format off
const HelpEntry kBuiltinHelp[] = {
    {"clean_sexp2bdd_cache",
     "COMMAND= clean_sexp2bdd_cache   Clear the expression-to-BDD evaluation cache\nusage: clean_sexp2bdd_cache [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_formula",
     "COMMAND= print_formula   Print BDD info / models of a formula\nusage: print_formula [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"dump_expr",
     "COMMAND= dump_expr   Dump an expression's BDD as dot or daVinci\nusage: dump_expr [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"read_model",
     "COMMAND= read_model   Read and parse the SMV model file (-i file)\nusage: read_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ctlspec",
     "COMMAND= check_ctlspec   Check CTL specifications on the BDD FSM\nusage: check_ctlspec [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_invar",
     "COMMAND= check_invar   Check invariants (forward/backward/fwd-bwd/BDD-BMC strategies)\nusage: check_invar [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_compute",
     "COMMAND= check_compute   Evaluate quantitative COMPUTE expressions\nusage: check_compute [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"compute",
     "COMMAND= compute   Deprecated twin of check_compute\nusage: compute [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_pslspec",
     "COMMAND= check_pslspec   Check PSL specifications with BDDs\nusage: check_pslspec [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"language_emptiness",
     "COMMAND= language_emptiness   language emptiness\nusage: language_emptiness [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"show_traces",
     "COMMAND= show_traces   Print stored traces through a trace plug-in\nusage: show_traces [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"show_plugins",
     "COMMAND= show_plugins   List the available trace plug-ins\nusage: show_plugins [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"read_trace",
     "COMMAND= read_trace   Load a trace from an XML file\nusage: read_trace [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"execute_traces",
     "COMMAND= execute_traces   Re-execute stored traces with a complete executor\nusage: execute_traces [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"execute_partial_traces",
     "COMMAND= execute_partial_traces   Complete partial traces with a partial executor\nusage: execute_partial_traces [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_fsm",
     "COMMAND= check_fsm   Check totality / deadlocks of the BDD FSM\nusage: check_fsm [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"compute_reachable",
     "COMMAND= compute_reachable   Compute reachable states within step/time limit\nusage: compute_reachable [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_reachable_states",
     "COMMAND= print_reachable_states   Print number or list of reachable states\nusage: print_reachable_states [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_fair_states",
     "COMMAND= print_fair_states   Print number (or list) of fair states\nusage: print_fair_states [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_fair_transitions",
     "COMMAND= print_fair_transitions   Print number (or list) of fair transitions\nusage: print_fair_transitions [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"dump_fsm",
     "COMMAND= dump_fsm   Dump init/invar/trans/fair/reachable BDDs to file\nusage: dump_fsm [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"dynamic_var_ordering",
     "COMMAND= dynamic_var_ordering   Enable, disable or force BDD dynamic reordering\nusage: dynamic_var_ordering [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"set_bdd_parameters",
     "COMMAND= set_bdd_parameters   Pass option values to the BDD package (-s stats)\nusage: set_bdd_parameters [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_bdd_stats",
     "COMMAND= print_bdd_stats   Print BDD package statistics\nusage: print_bdd_stats [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"hrc_write_model",
     "COMMAND= hrc_write_model   Deprecated hierarchy writer in SMV form\nusage: hrc_write_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"hrc_dump_model",
     "COMMAND= hrc_dump_model   Dump the module hierarchy (debug, SMV, XML)\nusage: hrc_dump_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"set",
     "COMMAND= set   Sets an environment variable \nusage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n\nWithout arguments lists the public options. An unknown name defines a new\nvariable. pellum_stdout and pellum_stderr redirect the output and error\nstreams; history names the file the interactive history is written to.\n"},
    {"unset",
     "COMMAND= unset   Unsets an environment variable\nusage: unset [-h] variables \n   -h \t\tPrints the command usage.\n\nUser variables are removed, boolean options set to 0, other options reset\nto their default.\n"},
    {"time",
     "COMMAND= time   Provides a simple CPU elapsed time value\nusage: time [-h]\n   -h \t\tPrints the command usage.\n\nPrints the CPU time since the previous call and since the start.\n"},
    {"echo",
     "COMMAND= echo   Merely echoes the arguments. File redirection is\nallowed. \nusage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n   -h \t\tPrints the command usage.\n   -2 \t\tRedirects to the standard error.\n   -n \t\tDoes not output the trailing newline.\n   -o filename \tRedirects the output to the specified file.\n   -a \t\tAppends the output to the end of the file specified \n      \t\tby the option -o\n"},
    {"_memory_profile",
     "COMMAND= _memory_profile   It shows the amount of memory used by\nevery package. \nusage: _memory_profile [-h] [-f <filename>][-p] [-u <units>] <filenames>\n\nNot available in this build.\n"},
    {"quit",
     "COMMAND= quit   exits Pellum \nusage: quit [-h] [-s] | [-x] \n   -h  Prints the command usage.\n   -s  Frees all the used memory before quitting.\n   -x  Exits abruptly and silently.\n"},
    {"usage",
     "COMMAND= usage   Provides a dump of process statistics\nusage: usage [-h]\n   -h \t\tPrints the command usage.\n"},
    {"which",
     "COMMAND= which   Looks for a file called \"file_name\"\nusage: which [-h] file_name\n   -h \t\tPrints the command usage.\n\nSearches the current directory and the directories of open_path.\n"},
    {"history",
     "COMMAND= history   list previous commands and their event numbers\nusage: history [-h] [num]\n   -h \t\tPrints the command usage.\n   num \t\tPrints the last num commands.\n\nEvent references: %% the last event, %$ its last word, %* its arguments,\n%:n its word n, %-n the event n places back, %n event n, %text the last\nevent beginning with text, ^old^new the last event with old replaced.\n"},
    {"alias",
     "COMMAND= alias   Provides an alias for a command \nusage: alias [-h] [command [string]]\n   -h \t\tPrints the command usage.\n\nWithout arguments lists every alias; with a name shows that alias; with a name and words defines it.\nThe words are stored after quote removal and $ substitution; write history\nreferences with an escaped history character to keep them in the alias.\n"},
    {"unalias",
     "COMMAND= unalias   Removes the definition of an alias.\nusage: unalias [-h] alias_names\n   -h \t\tPrints the command usage.\n"},
    {"help",
     "COMMAND= help   Provides on-line information on commands\nusage: help [-a] [-h] [command]\n   -h \t\tPrints the command usage.\n   -a \t\tPrints help for all internal (hidden) commands.\n\nWithout a command lists the commands; with one shows its help through the pager.\n"},
    {"source",
     "COMMAND= source   Executes a sequence of commands from a file\nusage: source [-h] [-p] [-s] [-x] file_name [args]\n\t-h Prints the command usage.\n\t-p Supplies prompt before reading each line.\n\t-s Silently ignores nonexistent file.\n\t-x Echoes each line as it is executed.\n\nThe script stops at the first command that fails; with the option\non_failure_script_quits set, a failing script also ends the shell.\n"},
    {"_show_help",
     "COMMAND= _show_help   Provides on-line information for all\ncommands \nusage: _show_help [-f] [-h]\n   -f \t\tPrints the long help for all commands.\n      \t\tBy default the short help is printed.\n"},
    {"check_ltlspec",
     "COMMAND= check_ltlspec   Check LTL specifications with BDDs\nusage: check_ltlspec [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"process_model",
     "COMMAND= process_model   Read, flatten, encode and build model in one go\nusage: process_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"flatten_hierarchy",
     "COMMAND= flatten_hierarchy   Instantiate and flatten modules, fill symbol table\nusage: flatten_hierarchy [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"show_vars",
     "COMMAND= show_vars   List state/frozen/input variables, types, defines\nusage: show_vars [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"encode_variables",
     "COMMAND= encode_variables   Boolean and BDD encoding of variables (order file)\nusage: encode_variables [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"build_model",
     "COMMAND= build_model   Build BDD FSM with chosen partition method\nusage: build_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"build_flat_model",
     "COMMAND= build_flat_model   Build the scalar (sexp) FSM of the flat model\nusage: build_flat_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"build_boolean_model",
     "COMMAND= build_boolean_model   Build the booleanized FSM (-f forces)\nusage: build_boolean_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"write_order",
     "COMMAND= write_order   Write the BDD variable ordering to a file\nusage: write_order [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_fsm_stats",
     "COMMAND= print_fsm_stats   Print FSM cluster statistics and predicates\nusage: print_fsm_stats [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"go",
     "COMMAND= go   Run the missing steps up to build_model\nusage: go [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"go_bmc",
     "COMMAND= go_bmc   Run the missing steps up to bmc_setup\nusage: go_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"get_internal_status",
     "COMMAND= get_internal_status   Print compilation stage code (-1 ... 2)\nusage: get_internal_status [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"write_flat_model",
     "COMMAND= write_flat_model   Write the flattened model as SMV (optionally anonymised)\nusage: write_flat_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"write_flat_model_udg",
     "COMMAND= write_flat_model_udg   Write the flattened model as a uDraw graph\nusage: write_flat_model_udg [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"write_boolean_model",
     "COMMAND= write_boolean_model   Write the booleanized model as SMV\nusage: write_boolean_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"write_coi_model",
     "COMMAND= write_coi_model   Write cone-of-influence models or COI variable lists\nusage: write_coi_model [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"show_dependencies",
     "COMMAND= show_dependencies   Print the variables an expression depends on\nusage: show_dependencies [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"show_property",
     "COMMAND= show_property   List properties by type/status, tabular or XML\nusage: show_property [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"add_property",
     "COMMAND= add_property   Add a property typed on the command line\nusage: add_property [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_property",
     "COMMAND= check_property   Check properties with the engine of their type\nusage: check_property [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"convert_property_to_invar",
     "COMMAND= convert_property_to_invar   Turn AG/G next-expr properties into invariants\nusage: convert_property_to_invar [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"pick_state",
     "COMMAND= pick_state   Pick an initial or trace state as current state\nusage: pick_state [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"simulate",
     "COMMAND= simulate   Extend current BDD simulation trace (det./random/interactive)\nusage: simulate [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"goto_state",
     "COMMAND= goto_state   Start a new trace from a stored trace's state\nusage: goto_state [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_current_state",
     "COMMAND= print_current_state   Print the current simulation state\nusage: print_current_state [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"optional",
     "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"optional",
     "COMMAND= optional   optional \nusage: optional optional\n optional"},
    {"bmc_setup",
     "COMMAND= bmc_setup   Build the BE FSM for SAT-based BMC (-f)\nusage: bmc_setup [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"bmc_simulate",
     "COMMAND= bmc_simulate   SAT-based simulation of a path of k steps\nusage: bmc_simulate [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"bmc_inc_simulate",
     "COMMAND= bmc_inc_simulate   Incremental SAT simulation, step by step\nusage: bmc_inc_simulate [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"bmc_pick_state",
     "COMMAND= bmc_pick_state   Pick starting state for BMC simulation\nusage: bmc_pick_state [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"bmc_simulate_check_feasible_constraints",
     "COMMAND= bmc_simulate_check_feasible_constraints   Tell which constraints are feasible from current state\nusage: bmc_simulate_check_feasible_constraints [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"gen_ltlspec_bmc",
     "COMMAND= gen_ltlspec_bmc   Write LTL BMC problems (bounds 0..k) as DIMACS\nusage: gen_ltlspec_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"gen_ltlspec_bmc_onepb",
     "COMMAND= gen_ltlspec_bmc_onepb   Write single LTL BMC problem at bound k\nusage: gen_ltlspec_bmc_onepb [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ltlspec_bmc",
     "COMMAND= check_ltlspec_bmc   LTL bounded model checking, bounds 0..k\nusage: check_ltlspec_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ltlspec_bmc_onepb",
     "COMMAND= check_ltlspec_bmc_onepb   LTL bounded model checking at bound k only\nusage: check_ltlspec_bmc_onepb [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"gen_invar_bmc",
     "COMMAND= gen_invar_bmc   Write invariant (classic induction) problem as DIMACS\nusage: gen_invar_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_invar_bmc",
     "COMMAND= check_invar_bmc   Invariant check by BMC (classic / een-sorensson)\nusage: check_invar_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ltlspec_bmc_inc",
     "COMMAND= check_ltlspec_bmc_inc   Incremental LTL bounded model checking\nusage: check_ltlspec_bmc_inc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_invar_bmc_inc",
     "COMMAND= check_invar_bmc_inc   Incremental invariant BMC (dual/zigzag/falsification)\nusage: check_invar_bmc_inc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_pslspec_bmc",
     "COMMAND= check_pslspec_bmc   PSL (LTL fragment) bounded model checking\nusage: check_pslspec_bmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_pslspec_bmc_inc",
     "COMMAND= check_pslspec_bmc_inc   Incremental PSL bounded model checking\nusage: check_pslspec_bmc_inc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ltlspec_sbmc",
     "COMMAND= check_ltlspec_sbmc   Simple-bounded (SBMC) LTL check with past operators\nusage: check_ltlspec_sbmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"gen_ltlspec_sbmc",
     "COMMAND= gen_ltlspec_sbmc   Write SBMC LTL problems as DIMACS files\nusage: gen_ltlspec_sbmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_ltlspec_sbmc_inc",
     "COMMAND= check_ltlspec_sbmc_inc   Incremental SBMC LTL check (zigzag)\nusage: check_ltlspec_sbmc_inc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_pslspec_sbmc",
     "COMMAND= check_pslspec_sbmc   SBMC check of PSL properties, non-incremental\nusage: check_pslspec_sbmc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"check_pslspec_sbmc_inc",
     "COMMAND= check_pslspec_sbmc_inc   Incremental SBMC check of PSL properties\nusage: check_pslspec_sbmc_inc [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"reset",
     "COMMAND= reset   Resets the whole system. \nusage: reset [-h]\n   -h \t\tPrints the command usage.\n\nQuits and initialises again every package, discarding the model; options,\naliases and history stay.\n"},
    {"print_usage",
     "COMMAND= print_usage   Prints processor and BDD statistics.\nusage: print_usage [-h]\n   -h \t\tPrints the command usage.\n"},
    {"tressel_gen_sigref",
     "COMMAND= tressel_gen_sigref   tressel gen sigref\nusage: tressel_gen_sigref [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_iwls95options",
     "COMMAND= print_iwls95options   Print the Iwls95 clustering options\nusage: print_iwls95options [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"print_clusterinfo",
     "COMMAND= print_clusterinfo   Deprecated alias of print_fsm_stats with banner\nusage: print_clusterinfo [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
    {"_bmc_test_tableau",
     "COMMAND= _bmc_test_tableau   Test command exercising the LTL tableau\nusage: _bmc_test_tableau [-h] [options]\n   -h \t\tPrints the command usage and its options.\n"},
};
// clang-format on

HelpTable *help_table(PellumEnv *env) { return PellumEnv_get<HelpTable>(env, CMD_HELP_KEY); }

} // namespace

// Fills the table in array order on top of whatever is already there. Running it again puts the
// built-in text back for each built-in name, even one replaced or removed since, and leaves other
// names alone. A layer that wants its own text for a built-in command must therefore register it
// after this call. If the array lists a name twice, the table gets one entry with the later text.
void Cmd_help_init(PellumEnv *env) {
  // A table may already exist, because Cmd_help_register creates one when it is called first.
  // Putting a new one over it unconditionally would drop the entries registered so far and leak
  // the old map, since the delete in Cmd_help_quit reaches just the table stored under the key.
  if (help_table(env) == nullptr)
    PellumEnv_set_value(env, CMD_HELP_KEY, new HelpTable());
  // Each row goes through the public registration function rather than straight into the map, so
  // the rules for replacing a name are in one place. The cost is one table lookup in the
  // environment per row, paid at initialisation.
  for (const HelpEntry &e : kBuiltinHelp)
    Cmd_help_register(env, e.name, e.text);
}

// Adds or replaces the text for a name. The name is copied into the map's key, so the caller may
// reuse its buffer afterwards, but for the text just the pointer is kept: passing the c_str() of a
// temporary string would leave a dangling pointer in the table. The name must not be null. A null
// text is stored as it is, and Cmd_help_get then gives the same answer as for a name that was
// never registered.
void Cmd_help_register(PellumEnv *env, const char *name, const char *text) {
  // The table is fetched from the environment on each call and not cached in a static, so separate
  // environments have separate tables and no pointer is left over here after Cmd_help_quit.
  HelpTable *table = help_table(env);
  // Creating the table on demand lets a layer register its texts before Cmd_help_init has run. It
  // also means that a registration made after Cmd_help_quit starts a new, otherwise empty table,
  // which needs another Cmd_help_quit to be released.
  if (table == nullptr) {
    // Ownership passes to the environment entry set on the next line, and Cmd_help_quit is the
    // place that deletes it. The local pointer stays usable for the assignment below, so the table
    // need not be looked up a second time.
    table = new HelpTable();
    PellumEnv_set_value(env, CMD_HELP_KEY, table);
  }
  (*table)[name] = text;
}

// Returns the stored pointer, not a copy, so the caller must not free it. As the table does not
// own the texts, the pointer outlives a later replacement, Cmd_help_remove or Cmd_help_quit,
// provided the registered text itself lives on. The match is exact: "quit" gives the text that
// starts with "COMMAND= quit", while "Quit" or "qui" gives null. Aliases are not resolved here, so
// the caller has to pass the command's own name.
const char *Cmd_help_get(PellumEnv *env, const char *name) {
  HelpTable *table = help_table(env);
  // With no table the answer is the same null as for an unknown name. Unlike registration, a
  // lookup does not create a table, so asking for help before initialisation or after shutdown
  // leaves the environment unchanged.
  if (table == nullptr)
    return nullptr;
  // find is used here because operator[] on the map would insert a null text for each unknown name
  // that is asked for, and the table would grow with every mistyped command. The name is turned
  // into a std::string for the search, so it must not be null.
  auto it = table->find(name);
  // Null can mean a missing name or a name registered with a null text; callers cannot tell the
  // two apart and have to check for null before printing.
  return it == table->end() ? nullptr : it->second;
}

// Takes one name out of the table and hands back the text it had, or null when there was nothing
// to remove. The text is not freed, so the result can be passed to Cmd_help_register again, under
// the same name or another. A removed built-in name comes back if Cmd_help_init runs again. The
// table itself stays in place even when its last entry goes.
const char *Cmd_help_remove(PellumEnv *env, const char *name) {
  HelpTable *table = help_table(env);
  // No table means nothing to remove, and as in Cmd_help_get none is created for the purpose.
  if (table == nullptr)
    return nullptr;
  // The iterator from this search serves the end check, the read of the text and the erase, so the
  // name is searched for once.
  auto it = table->find(name);
  // Erasing the end iterator is undefined behaviour, so an unknown name has to leave here.
  // Removing the same name twice is therefore harmless: the second call returns null.
  if (it == table->end())
    return nullptr;
  // The pointer must be read before the erase, which destroys the map node and makes the iterator
  // invalid. The characters it points to are not part of the node and survive it.
  const char *text = it->second;
  // This frees the node with its copy of the name. Other entries, and iterators to them, are
  // unaffected.
  table->erase(it);
  return text;
}

// Ends the table's life along with the copied names in its keys; the texts are left alone because
// the table just points to them. Text pointers obtained earlier from Cmd_help_get stay as valid as
// the registered texts are, but a HelpTable pointer obtained before this call must not be used
// after it.
void Cmd_help_quit(PellumEnv *env) {
  // The argument is evaluated first, so the entry is taken out of the environment before the map
  // is destroyed. The cast must name the same type that was allocated with new in Cmd_help_init
  // and Cmd_help_register: if HelpTable changes, all three follow through the alias, whereas a
  // different type written here would run the wrong destructor. Deleting a null pointer does
  // nothing, so a null result needs no check of its own.
  delete static_cast<HelpTable *>(PellumEnv_remove_value(env, CMD_HELP_KEY));
}
