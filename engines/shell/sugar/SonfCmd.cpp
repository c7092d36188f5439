// psl_printSONFSMV_date07 and psl_printSONFSMV: a PSL property (given as
// text or by its index in the property database) written as SMV observer
// modules in suffix-operator normal form, on the output, through the pager
// or appended to a file. The fmcad command takes the date07 command's
// options and two of its own: -s (the whole property is one observer) and
// -t (the LTL part as tableau modules).
#include "engines/shell/sugar/SonfCmd.h"

#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SonfPrint.h"

namespace {

int UsagePrintSONFSMV_date07(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(
      s, "\nUsage: psl_printSONFSMV_date07 [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -x \t\tNegates the formula.\n");
  StreamMgr_print_error(s, "  -n # \t\tuses formula # in the property database.\n");
  StreamMgr_print_error(s, "  -c \t\tPrints a complete module.\n");
  StreamMgr_print_error(s, "  -m \t\tUses pager.\n");
  StreamMgr_print_error(s, "  -p \t\tSpecifies the formula.\n");
  StreamMgr_print_error(s, "  -o \t\tSpecifies the output file.\n");
  StreamMgr_print_error(s, "  -l \t\tUses automata addon library.\n");
  StreamMgr_print_error(s, "  -a \t\tDo not apply MH to PSL fairnesses.\n\n");
  return 1;
}

int UsagePrintSONFSMV_fmcad(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(
      s, "\nUsage: psl_printSONFSMV [-h | -p \"formula\" | -n #] [-x] [-c] [-m] [-l] [-a] [-s] [-t] [-o <filename>]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -x \t\tNegates the formula.\n");
  StreamMgr_print_error(s, "  -n # \t\tuses formula # in the property database.\n");
  StreamMgr_print_error(s, "  -c \t\tPrints a complete module.\n");
  StreamMgr_print_error(s, "  -m \t\tUses pager.\n");
  StreamMgr_print_error(s, "  -p \t\tSpecifies the formula.\n");
  StreamMgr_print_error(s, "  -o \t\tSpecifies the output file.\n");
  StreamMgr_print_error(s, "  -l \t\tUses automata addon library.\n");
  StreamMgr_print_error(s, "  -a \t\tDo not apply MH to PSL fairnesses.\n");
  StreamMgr_print_error(s, "  -g \t\tTranslates every observer by the general automaton construction.\n");
  StreamMgr_print_error(s, "  -s \t\tThe whole property is one observer (needs -g unless it is a SONF term).\n");
  StreamMgr_print_error(s, "  -t \t\tWrites the LTL part as tableau modules.\n\n");
  return 1;
}

struct SonfOptions {
  Node* formula = nullptr;
  int negate = 0, complete = 0, mh = 1, g = 0, addon = 0, sonf = 1, ltl2smv = 0;
};

using Printer = int (*)(PellumEnv*, const SonfOptions&);

// The shared handler: options, output redirection, then the printer.
// The date07 command returns 0 whatever the printing answered; the fmcad one
// returns the printing's result.
int run(PellumEnv* env, int argc, const char** argv, const char* who, const char* optstring, int (*usage)(PellumEnv*),
        Printer print, bool report_result) {
  StreamMgr* s = streams_of(env);
  SonfOptions o;
  bool have_text = false, have_index = false, pager = false;
  const char* out_file = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, optstring)) != -1;) {
    switch (ch) {
      case 'h': return usage(env);
      case 'p':
        if (have_text) return usage(env);
        have_text = true;
        o.formula = Sugar_parse_psl_string(env, opt.optarg);
        if (o.formula == nullptr) {
          StreamMgr_print_error(s, "%s: error in parsing formula: %s\n", who, opt.optarg);
          return 1;
        }
        break;
      case 'n': {
        if (have_text || have_index) return usage(env);
        have_index = true;
        PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
        const int i = PropDb_get_prop_index_from_string(db, opt.optarg);
        if (i == -1) return 1;
        Prop* prop = PropDb_get_prop_at_index(db, i);
        o.formula = prop != nullptr ? Prop_get_expr(prop) : nullptr;
        if (o.formula == nullptr) return 1;
        break;
      }
      case 'x': o.negate = 1; break;
      case 'c': o.complete = 1; break;
      case 'm':
        if (out_file != nullptr) return usage(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage(env);
        out_file = opt.optarg;
        StreamMgr_print_output(s, "Output to file: %s\n", out_file);
        break;
      case 'l': o.addon = 1; break;
      case 'a': o.mh = 0; break;
      case 'g': o.g = 1; break;
      case 's': o.sonf = 0; break;
      case 't': o.ltl2smv = 1; break;
      default: return 0;  // the option parser has said why
    }
  }
  if (opt.optind != argc) {
    StreamMgr_print_error(s, "You specified one or more invalid options.\n\n");
    return 0;
  }
  std::FILE* out = nullptr;
  if (pager) {
    out = Cmd_open_pager(env);
    if (out == nullptr) return 1;
  } else if (out_file != nullptr) {
    out = std::fopen(out_file, "a");
    if (out == nullptr) {
      StreamMgr_print_error(s, "Unable to open file \"%s\".\n", out_file);
      return 1;
    }
  }
  if (o.formula == nullptr) {
    StreamMgr_print_error(s, "%s: no formula specified\n", who);
    if (pager) Cmd_close_pager(out);
    else Cmd_close_file(out);
    return 1;
  }
  std::FILE* kept = out != nullptr ? StreamMgr_release_output_stream(s) : nullptr;
  if (out != nullptr) StreamMgr_set_output_stream(s, out);
  int result = 0;
  const bool completed =
      ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { result = print(env, o); });
  std::fflush(StreamMgr_get_output_stream(s));
  if (out != nullptr) {
    StreamMgr_release_output_stream(s);
    StreamMgr_set_output_stream(s, kept);
  }
  if (pager) Cmd_close_pager(out);
  else if (out != nullptr) Cmd_close_file(out);
  if (!completed) return 1;
  return report_result ? result : 0;
}

int print_date07(PellumEnv* env, const SonfOptions& o) {
  return o.addon == 1 ? PSL_PrintSONFSMV_date07_addon(env, o.formula, o.negate, o.complete, o.mh, o.g)
                      : PSL_PrintSONFSMV_date07(env, o.formula, o.negate, o.complete, o.mh, o.g);
}

int print_fmcad(PellumEnv* env, const SonfOptions& o) {
  return o.addon == 1
             ? PSL_PrintSONFSMV_fmcad_addon(env, o.formula, o.negate, o.complete, o.mh, o.g, o.sonf, o.ltl2smv)
             : PSL_PrintSONFSMV_fmcad(env, o.formula, o.negate, o.complete, o.mh, o.g, o.sonf, o.ltl2smv);
}

int PSL_CommandPrintSONFSMV_date07(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, "PSL_CommandPrintSONFSMV_date07", "hamxcgln:p:o:", UsagePrintSONFSMV_date07,
             print_date07, false);
}

int PSL_CommandPrintSONFSMV_fmcad(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, "PSL_CommandPrintSONFSMV_fmcad", "hamxcglstn:p:o:", UsagePrintSONFSMV_fmcad,
             print_fmcad, true);
}

}  // namespace

void Sonf_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "psl_printSONFSMV_date07", PSL_CommandPrintSONFSMV_date07, 0, true);
  Cmd_add_command(env, "psl_printSONFSMV", PSL_CommandPrintSONFSMV_fmcad, 0, true);
}

void Sonf_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "psl_printSONFSMV_date07");
  Cmd_remove_command(env, "psl_printSONFSMV");
}
