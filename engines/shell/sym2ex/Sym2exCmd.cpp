// The Sym2ex command group: write_xmi_model writes the model's explicit
// automaton (one location per state) as an XMI state machine.
#include "engines/shell/sym2ex/Sym2exCmd.h"

#include <cstdio>
#include <memory>
#include <string>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/quorinOpt.h"
#include "engines/core/sym2ex/Sym2ex.h"

namespace {

int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_xmi_model [-F \"fsm\"] [-o \"filename\"] [-a \"explist\"] [-f \"format\"]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -F fsm\tThe engine: bdd, sexp, sexp_allsat or be (mandatory).\n");
  StreamMgr_print_error(s, "  -o file\tWrites the model to the file (default: the output).\n");
  StreamMgr_print_error(s, "  -a explist\tComma-separated variables and boolean expressions that make the state.\n");
  StreamMgr_print_error(s, "  -f format\tThe output format (accepted, unused).\n");
  StreamMgr_print_error(s, "  -m width\tThe widest word to enumerate for this run.\n");
  return 1;
}

// The -a text split at commas; the last item is processed first.
Sym2exExplist split_explist(const std::string& text) {
  Sym2exExplist items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Inserting at the front reverses the order: "a,b,c" becomes c, b, a. Empty pieces are kept,
    // so "a,,b" gives b, an empty item and a, and an empty text gives one empty item. Pieces are
    // not trimmed, so blanks around a comma stay in the item.
    items.insert(items.begin(), text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // No comma was left, so the piece just stored was the final one. The list therefore always has
    // at least one item.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// The automaton of the chosen engine; null after a message.
Automaton* build_with(PellumEnv* env, AutomataOptions* manager, std::string engine, const Sym2exExplist* explist) {
  StreamMgr* s = streams_of(env);
  std::FILE* err = StreamMgr_get_error_stream(s);
  // Each branch checks the build steps its own engine depends on before it fetches the machine
  // from the environment. A failed check returns null, which write_xmi turns into status 1.
  if (engine == "bdd") {
    if (Compile_check_model_built(env, err, false) != 0) return nullptr;
    return Sym2ex_bdd_build_automaton(manager, PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), explist);
  }
  if (engine == "sexp" || engine == "sexp_allsat") {
    // The two sexp engines ask for a flattened model and the Qsol check, not for the built model
    // that the bdd and be branches demand.
    if (Compile_check_flattening_done(env, err) != 0 || Qsol_check_model_built(env, err) != 0) return nullptr;
    auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    Node* trans = SexpFsm_get_trans(fsm);
    // A transition relation that is null or the constant true puts no constraint on the steps, so
    // sexp_allsat gives way to the plain algorithm after a warning. The engine name was passed by
    // value, so the change stays inside this function.
    if (engine == "sexp_allsat" && (trans == nullptr || node_get_type(trans) == TRUEEXP)) {
      StreamMgr_print_error(s, "warning: switched to sexp algorithm because the model has no constraints\nover the "
                               "transition relation.\n");
      engine = "sexp";
    }
    // The encoder exists only for this build. The unique_ptr calls QsolEnc_destroy on return,
    // after the build function has finished with it, so the returned automaton outlives the
    // encoder.
    const std::unique_ptr<QsolEnc, void (*)(QsolEnc*)> enc(
        QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), QsolEnc_destroy);
    return engine == "sexp" ? Sym2ex_sexp_build_automaton(manager, fsm, explist, enc.get())
                            : Sym2ex_sexp_allsat_build_automaton(manager, fsm, explist, enc.get());
  }
  if (engine == "be") {
    // The checks run from left to right: the BMC setup is only examined once the model is known to
    // be built.
    if (Compile_check_model_built(env, err, false) != 0 || Shell_check_bmc_setup(env, err, false) != 0) return nullptr;
    auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
    // The encoding is taken from the machine itself, so the two are sure to belong together.
    return Sym2ex_be_build_automaton(manager, fsm, explist, BeFsm_get_be_encoding(fsm));
  }
  // Engine names are compared exactly, including case, and this is the only place where an unknown
  // one is noticed. "BDD" ends here, for instance.
  StreamMgr_print_error(s, "The fsm you chose does not exist. Maybe you did a typo?\n");
  return nullptr;
}

// Builds the automaton under the error catch, prints it, and frees everything on one common path.
// The engine and the expression list are only passed through to build_with; a null file means the
// shell's output stream.
int write_xmi(PellumEnv* env, const std::string& engine, const Sym2exExplist* explist, const char* file) {
  StreamMgr* s = streams_of(env);
  AutomataOptions* manager = AutomataOptions_create(env);
  // Lives outside the lambda so that the cleanup below can see it whether or not the build went
  // through.
  Automaton* a = nullptr;
  const bool caught = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                     [&] { a = build_with(env, manager, engine, explist); });
  // Failure is assumed until the model has been printed, so each path that skips the printing
  // returns 1 without further code.
  int rc = 1;
  if (caught && a != nullptr) {
    // The file is opened only when there is an automaton to write. Mode "w" empties an existing
    // file, so a failed build leaves earlier contents alone.
    std::FILE* out = file != nullptr ? std::fopen(file, "w") : StreamMgr_get_output_stream(s);
    if (out == nullptr) {
      StreamMgr_print_error(s, "Unable to open file \"%s\".\n", file);
    } else {
      Automaton_print_xmi(a, env, out, 0);
      // Only a stream opened here is closed; the shell's output stream is flushed and stays usable
      // for later commands.
      if (file != nullptr) std::fclose(out);
      else std::fflush(out);
      rc = 0;
    }
  }
  // The automaton goes before the options manager it was built with; keep this order.
  if (a != nullptr) Automaton_destroy(a);
  AutomataOptions_destroy(manager);
  return rc;
}

int CommandWriteXmiModel(PellumEnv* env, int argc, const char** argv) {
  const char* engine = nullptr;
  const char* file = nullptr;
  const char* explist_text = nullptr;
  const char* width = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hF:o:a:f:m:")) != -1;) {
    switch (c) {
      case 'F': engine = opt.optarg; break;
      case 'o': file = opt.optarg; break;
      case 'a': explist_text = opt.optarg; break;
      // The option string gives -f an argument, so it is consumed and dropped. Without this case
      // the option would end in the usage text.
      case 'f': break;
      case 'm': width = opt.optarg; break;
      default: return usage(env);
    }
  }
  if (opt.optind != argc) return usage(env);
  StreamMgr* s = streams_of(env);
  // Must come before the call to write_xmi, which takes a std::string: constructing one from a
  // null pointer is undefined behaviour.
  if (engine == nullptr) {
    StreamMgr_print_error(s, "Option -F is mandatory.\n");
    return 1;
  }
  OptsHandler* o = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  if (width != nullptr) {
    int w = 0;
    // The number in w serves only as a syntax check; the option receives the original text.
    // Because of the short circuit, "-m abc" is rejected before the option is touched.
    if (Utils_parse_int(width, &w) != 0 || !OptsHandler_set_option_value(o, "write_xmi_max_word_width", width)) {
      StreamMgr_print_error(s, "Error while processing the option m.\n");
      return 1;
    }
  }
  Sym2exExplist explist;
  if (explist_text != nullptr) explist = split_explist(explist_text);
  // A null pointer says that no -a was given, which differs from a list with a single empty item,
  // the result of -a "".
  const int rc = write_xmi(env, engine, explist_text != nullptr ? &explist : nullptr, file);
  // The width is meant for this run only. write_xmi catches errors during the build and reports
  // them through rc, so the reset is also reached after a failed build.
  if (width != nullptr) OptsHandler_reset_option_value(o, "write_xmi_max_word_width");
  return rc;
}

int usage_crosscheck(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: _sym2ex_test_crosscheck [-h] [-r] [-a \"explist\"]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -r \t\tCompares only the two SMT engines (no BDD model or BMC setup needed).\n");
  StreamMgr_print_error(s, "  -a explist\tComma-separated variables and boolean expressions that make the state.\n");
  return 1;
}

// Runs the comparison of the engines on the loaded model and returns its result as the command's
// status. With -r the heavier preparations are neither checked nor used.
int CommandSym2exCrossCheck(PellumEnv* env, int argc, const char** argv) {
  const char* explist_text = nullptr;
  bool light = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "a:rh")) != -1;) {
    switch (c) {
      case 'a': explist_text = opt.optarg; break;
      case 'r': light = true; break;
      default: return usage_crosscheck(env);
    }
  }
  if (opt.optind != argc) return usage_crosscheck(env);
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_flattening_done(env, err) != 0 || Qsol_check_model_built(env, err) != 0) return 1;
  // The built model and the BMC setup matter only for the full comparison. With -r the condition
  // stops at light, so neither check runs or prints a message.
  if (!light && (Compile_check_model_built(env, err, false) != 0 || Shell_check_bmc_setup(env, err, false) != 0))
    return 1;
  Sym2exExplist explist;
  if (explist_text != nullptr) explist = split_explist(explist_text);
  int rc = 1;
  const bool caught = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    // The flag is inverted: the callee is told whether to include the other engines, so -r passes
    // false.
    rc = Sym2ex_test_crosscheck(env, !light, explist_text != nullptr ? &explist : nullptr);
  });
  // An error caught during the comparison counts as a failure, whatever rc holds.
  return caught ? rc : 1;
}

}  // namespace

void Sym2ex_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "write_xmi_model", CommandWriteXmiModel, 0, true);
  Cmd_add_command(env, "_sym2ex_test_crosscheck", CommandSym2exCrossCheck, 0, true);
}

void Sym2ex_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "write_xmi_model");
  Cmd_remove_command(env, "_sym2ex_test_crosscheck");
}
