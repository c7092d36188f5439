// abw_print_smv and abw_print_smv_new: an automaton read from an ABW file
// written as SMV text, in the (L,R) encoding of the PSL translator or in the
// symbolic breakpoint encoding with counters. Added to a model, the text's
// acceptance condition (a fairness constraint, or with -l an LTL
// specification that no path is accepted) gives the model checker the
// automaton's verdict on the model's paths.
#include "engines/shell/sugar/AbwSmvCmd.h"

#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/sugar/SugarAbw.h"
#include "engines/core/sugar/SugarAbwSmv.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

int usage_old(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: abw_print_smv [-h] -i file [-o file] [-l]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i file\tReads the ABW automaton in \"file\".\n");
  StreamMgr_print_error(s, "  -o file\tWrites the SMV text to \"file\" (default: the output).\n");
  StreamMgr_print_error(s, "  -l \t\tWrites the acceptance as an LTL specification.\n");
  return 1;
}

int usage_new(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s,
                        "usage: abw_print_smv_new [-h] -i file [-o file] [-M model] [-m mode] [-z init] [-l] "
                        "[-n x] [-s x]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i file\tReads the ABW automaton in \"file\".\n");
  StreamMgr_print_error(s, "  -o file\tWrites the SMV text to \"file\" (default: the output).\n");
  StreamMgr_print_error(s, "  -M model\tCopies the model file \"model\" in front of the text.\n");
  StreamMgr_print_error(s, "  -m mode\tThe state classification, 1 to 5 (default 3).\n");
  StreamMgr_print_error(s, "  -z init\tThe initial condition: 1 full (default), 2 initial sets only, 0 none.\n");
  StreamMgr_print_error(s, "  -l \t\tWrites the acceptance as an LTL specification.\n");
  StreamMgr_print_error(s, "  -n, -s\tAccepted and ignored.\n");
  return 1;
}

// Reads the automaton of the file; null after a message.
SugarAutomaton* read_automaton(PellumEnv* env, const char* command, const char* file) {
  std::FILE* in = Utils_open_input_file(file, "r");
  if (in == nullptr) {
    StreamMgr_print_error(streams_of(env), "%s: cannot open \"%s\"\n", command, file);
    return nullptr;
  }
  SugarAutomaton* a = nullptr;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { a = ABW_ReadFromFile(env, in); });
  std::fclose(in);
  return a;
}

// Runs write(out) on the -o file or the output stream.
template <class Write> int write_out(PellumEnv* env, const char* command, const char* file, Write write) {
  std::FILE* out = StreamMgr_get_output_stream(streams_of(env));
  if (file != nullptr && (out = CmdOpenFile(env, file)) == nullptr) return 1;
  const bool ok = write(out);
  if (file == nullptr) {
    std::fflush(out);
  } else if (std::fclose(out) != 0) {
    StreamMgr_print_error(streams_of(env), "%s: cannot write \"%s\"\n", command, file);
    return 1;
  }
  return ok ? 0 : 1;
}

int CommandPrintSmv(PellumEnv* env, int argc, const char** argv) {
  const char* in_file = nullptr;
  const char* out_file = nullptr;
  bool ltl = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hi:o:l")) != -1;) {
    switch (ch) {
      case 'i': in_file = opt.optarg; break;
      case 'o': out_file = opt.optarg; break;
      case 'l': ltl = true; break;
      default: return usage_old(env);
    }
  }
  if (opt.optind != argc || in_file == nullptr) return usage_old(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  SugarAutomaton* a = read_automaton(env, "abw_print_smv", in_file);
  if (a == nullptr) return 1;
  SugarAutomatonSMV* rec = nullptr;
  const bool translated = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    rec = Sugar_AutomatonGetSMV(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), a, 1);
  });
  SugarAutomaton_destroy(a);
  if (!translated || rec == nullptr) {
    Sugar_Automaton_SMVDestroy(env, rec);
    return 1;
  }
  const int r = write_out(env, "abw_print_smv", out_file, [&](std::FILE* out) {
    Sugar_Automaton_SMVPrintLR(out, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), rec, ltl ? 1 : 0, 0);
    return true;
  });
  Sugar_Automaton_SMVDestroy(env, rec);
  return r;
}

bool parse_small_int(const char* text, int low, int high, int* value) {
  int v = 0;
  if (Utils_parse_int(text, &v) != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

int CommandPrintSmvNew(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  const char* in_file = nullptr;
  const char* out_file = nullptr;
  const char* model = nullptr;
  int mode = 3;
  int init_kind = 1;
  bool ltl = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hi:o:M:m:z:ln:s:")) != -1;) {
    switch (ch) {
      case 'i': in_file = opt.optarg; break;
      case 'o': out_file = opt.optarg; break;
      case 'M': model = opt.optarg; break;
      case 'm':
        if (!parse_small_int(opt.optarg, 1, 5, &mode)) {
          StreamMgr_print_error(s, "abw_print_smv_new: the mode must be 1 to 5, not \"%s\"\n", opt.optarg);
          return 1;
        }
        break;
      case 'z':
        if (!parse_small_int(opt.optarg, 0, 2, &init_kind)) {
          StreamMgr_print_error(s, "abw_print_smv_new: the initial form must be 0, 1 or 2, not \"%s\"\n", opt.optarg);
          return 1;
        }
        break;
      case 'l': ltl = true; break;
      case 'n': case 's': StreamMgr_print_error(s, "Warning: option -%c is ignored\n", ch); break;
      default: return usage_new(env);
    }
  }
  if (opt.optind != argc || in_file == nullptr) return usage_new(env);
  SugarAutomaton* a = read_automaton(env, "abw_print_smv_new", in_file);
  if (a == nullptr) return 1;
  StreamMgr_print_error(s, "The ABW:\n");
  Sugar_AutomatonPrint(a, s, 5);
  std::FILE* copied = nullptr;
  if (model != nullptr && (copied = Utils_open_input_file(model, "r")) == nullptr) {
    StreamMgr_print_error(s, "abw_print_smv_new: cannot open \"%s\"\n", model);
    SugarAutomaton_destroy(a);
    return 1;
  }
  const int r = write_out(env, "abw_print_smv_new", out_file, [&](std::FILE* out) {
    if (copied != nullptr) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), copied)) > 0;) std::fwrite(buffer, 1, n, out);
    }
    std::fprintf(out, "\n\n");
    ABW_PrintSmvNew(a, 100, mode, init_kind, ltl, false, out);
    return true;
  });
  if (copied != nullptr) std::fclose(copied);
  SugarAutomaton_destroy(a);
  return r;
}

}  // namespace

void AbwSmv_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "abw_print_smv", CommandPrintSmv, 0, true);
  Cmd_add_command(env, "abw_print_smv_new", CommandPrintSmvNew, 0, true);
}

void AbwSmv_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "abw_print_smv");
  Cmd_remove_command(env, "abw_print_smv_new");
}
