// The Sugar command group: abw_psl_to_smv writes the automaton of a PSL
// property's negation in the (L,R) encoding as SMV text to compose with the
// model: its state variables, transition relation, initial condition, the
// R-empty fairness constraint and "LTLSPEC F FALSE". Added to the model's
// main module, that specification holds exactly when no path of the model
// violates the property.
#include "engines/shell/sugar/SugarCmd.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/shell/sugar/AbwCmd.h"
#include "engines/shell/sugar/AbwSmvCmd.h"
#include "engines/shell/sugar/SonfCmd.h"
#include "engines/shell/sugar/SugarBmcCmd.h"

namespace {

// Returns 1 so that the handler can write "return usage(env)". A request with -h ends here too,
// because 'h' has no case of its own in the option switch, so asking for help also yields status 1
// and prints to the error stream.
int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: abw_psl_to_smv [-h] [-n idx | -p \"formula\" | -P \"name\"] [-o file]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -n idx\tTranslates the PSL property with index \"idx\".\n");
  StreamMgr_print_error(s, "  -p \"formula\"\tTranslates the given PSL formula.\n");
  StreamMgr_print_error(s, "  -P \"name\"\tTranslates the PSL property named \"name\".\n");
  StreamMgr_print_error(s, "  -o file\tWrites the SMV text to \"file\" (default: the output).\n");
  return 1;
}

// The selected property's formula, null after a message.
Node* selected_formula(PellumEnv* env, const char* index, const char* name, const char* formula) {
  StreamMgr* s = streams_of(env);
  // Formula text is parsed directly and needs no property database, so this branch comes before
  // the lookup. Index and name are only looked at when no formula was given.
  if (formula != nullptr) {
    Node* f = Sugar_parse_psl_string(env, formula);
    if (f == nullptr) StreamMgr_print_error(s, "Parsing error: expected an \"PSL\" expression.\n");
    return f;
  }
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  int i = -1;
  if (index != nullptr) {
    i = PropDb_get_prop_index_from_string(db, index);
    if (i == -1) return nullptr;
  } else {
    // Reached only when formula and index are both null. The caller insists on exactly one
    // selection, so name is set here.
    i = PropDb_prop_parse_name(db, name);
    if (i == -1) {
      StreamMgr_print_error(s, "No property named \"%s\"\n", name);
      return nullptr;
    }
  }
  Prop* p = PropDb_get_prop_at_index(db, i);
  if (p == nullptr) return nullptr;
  // The database can hold properties of other kinds. The caller expands and negates the result as
  // PSL, so anything but Prop_Psl is turned away before its expression is handed out.
  if (Prop_get_type(p) != Prop_Psl) {
    StreamMgr_print_error(s, "Error: property %d is not of type PSL\n", i);
    return nullptr;
  }
  return Prop_get_expr(p);
}

// Works in a fixed order: options, flattening check, translation under the error catch, and only
// then the output file. A property that cannot be translated therefore never causes the -o file to
// be opened. Returns 0 once the text is written and 1 for every other outcome.
int Sugar_CommandAbwPslToSmv(PellumEnv* env, int argc, const char** argv) {
  const char* index = nullptr;
  const char* name = nullptr;
  const char* formula = nullptr;
  const char* out_file = nullptr;
  // Counts how often a property was chosen, not which option did it. No selection gives 0, while
  // "-n 0 -P x" and "-n 0 -n 1" both give 2; each of these ends in the usage text.
  int selections = 0;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hn:p:P:o:")) != -1;) {
    switch (ch) {
      case 'n': index = opt.optarg; ++selections; break;
      case 'p': formula = opt.optarg; ++selections; break;
      case 'P': name = opt.optarg; ++selections; break;
      case 'o': out_file = opt.optarg; break;
      default: return usage(env);
    }
  }
  if (opt.optind != argc || selections != 1) return usage(env);
  StreamMgr* streams = streams_of(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams)) != 0) return 1;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // Declared outside the lambda because it is printed and destroyed after the catch. It stays null
  // when the translation stops before the last step.
  SugarAutomatonSMV* rec = nullptr;
  const bool completed = ErrorMgr_catch(errors, [&] {
    Node* f = selected_formula(env, index, name, formula);
    // This leaves the lambda normally, so completed is still true although nothing was built. That
    // is why the test after the catch also looks at rec.
    if (f == nullptr) return;
    // A CONTEXT node carries the formula in its right child. It is stripped first so that the
    // expansion and the NOT below apply to the formula itself.
    if (node_get_type(f) == CONTEXT) f = node_get_right(f);
    f = psl_node_expand_replicators(env, f);
    // The automaton is built for the negation, so what it accepts are violations of the property.
    // For a property p the input is NOT p, and the emitted "F FALSE" specification fails exactly
    // when such a violating path exists.
    SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env, psl_new_node(nodes, NOT, f, nullptr));
    rec = Sugar_AutomatonGetSMV(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), a, 1);
    // The automaton is released here, while the record lives on until it has been printed below.
    SugarAutomaton_destroy(a);
  });
  if (!completed || rec == nullptr) {
    Sugar_Automaton_SMVDestroy(env, rec);
    return 1;
  }
  std::FILE* out = StreamMgr_get_output_stream(streams);
  if (out_file != nullptr) {
    out = CmdOpenFile(env, out_file);
    if (out == nullptr) {
      Sugar_Automaton_SMVDestroy(env, rec);
      return 1;
    }
  }
  Sugar_Automaton_SMVPrintLR(out, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), rec, 0, 0);
  Sugar_Automaton_SMVDestroy(env, rec);
  // Closing flushes the buffered text, so a write error such as a full disk may only show up here;
  // hence the status check. The test on out_file comes first so that the shell's own output stream
  // is never closed.
  if (out_file != nullptr && std::fclose(out) != 0) {
    StreamMgr_print_error(streams, "abw_psl_to_smv: cannot write \"%s\"\n", out_file);
    return 1;
  }
  // The shell keeps using this stream, so it is flushed instead of closed.
  if (out_file == nullptr) std::fflush(out);
  return 0;
}

}  // namespace

// Single entry point for the whole group: registers the command above and then lets the four
// sibling groups register theirs. A group added here needs its counterpart in Sugar_Cmd_quit.
void Sugar_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "abw_psl_to_smv", Sugar_CommandAbwPslToSmv, 0, true);
  Abw_Cmd_init(env);
  SugarBmc_Cmd_init(env);
  AbwSmv_Cmd_init(env);
  Sonf_Cmd_init(env);
}

void Sugar_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "abw_psl_to_smv");
  Abw_Cmd_quit(env);
  SugarBmc_Cmd_quit(env);
  AbwSmv_Cmd_quit(env);
  Sonf_Cmd_quit(env);
}
