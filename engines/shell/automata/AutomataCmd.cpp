// The Automata command group: read_smv_automaton (the automaton written as
// the flattened SMV model) and _automata_test_hybrid (a small hybrid
// automaton built, completed and printed).
#include "engines/shell/automata/AutomataCmd.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/HybridAutomaton.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

int usage_read_smv_automaton(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_smv_automaton [-h] [-p]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -p \t\tPrints the automaton read from the model.\n");
  return 1;
}

int Automata_CommandReadSmvAutomaton(PellumEnv* env, int argc, const char** argv) {
  bool print = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hp")) != -1;) {
    if (ch == 'p') {
      print = true;
      continue;
    }
    return usage_read_smv_automaton(env);
  }
  if (opt.optind != argc) return usage_read_smv_automaton(env);
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_flattening_done(env, err) != 0 || Compile_check_bdd_encoding_built(env, err) != 0) return 1;
  AutomataOptions* options = AutomataOptions_create(env);
  Automaton* a = nullptr;
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    a = AutomataBuilder_build_automaton(options, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
                                        PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  });
  if (ok && print) Automaton_print(a, env, StreamMgr_get_output_stream(streams_of(env)));
  Automaton_destroy(a);
  AutomataOptions_destroy(options);
  return ok ? 0 : 1;
}

int Automata_CommandTestHybrid(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) {
    StreamMgr_print_error(streams_of(env), "usage: _automata_test_hybrid [-h]\n");
    StreamMgr_print_error(streams_of(env), "  -h \t\tPrints the command usage.\n");
    return 1;
  }
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  HybridAutomaton* h = HybridAutomaton_create(env);
  AutomataHybridLocEx* init = AutomataHybridLocEx_create(AUTOMATA_LABEL_HYBRID);
  AutomataNamedLoc_set_name(init, "Initial");
  AutomataHybridLoc* other = AutomataHybridLoc_create(AUTOMATA_LABEL_HYBRID);
  AutomataNamedLoc_set_name(other, "Running");
  h->add_location(init);
  h->add_location(other);
  HybridAutomaton_add_initial_location(h, init);
  AutomataHybridLabel* go = AutomataHybridLabel_create(nodes);
  AutomataHybridLabel_set_base_expr(go, ExprMgr_true(exprs));
  AutomataHybridLabel_append_first(go, ExprMgr_true(exprs));
  AutomataLoc_add_transition(init, other, go, errmgr);
  HybridAutomaton_complete(h, env);
  HybridAutomaton_print(h, env, StreamMgr_get_output_stream(streams_of(env)));
  HybridAutomaton_destroy(h);
  return 0;
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr CommandEntry kCommands[] = {
    {"read_smv_automaton", Automata_CommandReadSmvAutomaton},
    {"_automata_test_hybrid", Automata_CommandTestHybrid},
};

}  // namespace

void Automata_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Automata_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}
