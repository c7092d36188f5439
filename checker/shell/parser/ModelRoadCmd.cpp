// The model-road commands after read_model. They hold no model state: they
// read whether a model was read and refuse what cannot be done yet with the
// messages of the missing steps; the drivers run their steps as command
// lines and stop at the first failure.
#include "checker/shell/parser/modelRoadCmd.h"

#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Provides the shell commands for the steps between reading a model and having it built. Each
// handler scans its options with UtilGetopt and then ends in a usage text, in a refusal naming the
// missing step, or, for the drivers, in a chain of Cmd_execute_line calls. Usage functions and
// checks return 1, so handlers can return their result as the command's own failure. The drivers
// and the steps share no variables: process_model passes the input file and the partition method
// through the options handler, and progress is judged from Parser_is_model_read.
// parser_init_model_road_cmd registers the handlers, but only under names that are still free.
StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// The text goes through "%s", so a percent sign in a usage line would be printed and not read as a
// conversion.
void print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
}

// The flattening is not available yet, so a read model is never flattened.
int check_flattening_done(PellumEnv* env) {
  // The earliest missing step is named first: without a model the user is sent to read_model, and
  // only with one to flatten_hierarchy. Both paths end in 1.
  if (!Parser_is_model_read(env)) {
    StreamMgr_print_error(streams_of(env), "A model must be read before. Use the \"read_model\" command.\n");
  } else {
    StreamMgr_print_error(streams_of(env),
                          "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  }
  return 1;
}

// Encoding comes after flattening on the road, so as long as flattening is missing the same
// refusal answers for both.
int check_encoding_built(PellumEnv* env) { return check_flattening_done(env); }

// Partition-method code of a name, -1 for any other text.
int partition_method_code(const char* name) {
  // The position in this table is the code, so reordering the names changes the codes. The
  // comparison is exact: "Threshold" gives 1, "threshold" gives -1.
  static const char* const kMethods[] = {"Monolithic", "Threshold", "Iwls95CP"};
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, kMethods[i]) == 0) return i;
  }
  return -1;
}

// Lists the accepted names by way of print_partition_method, which writes to a FILE, hence the
// error stream is fetched for it.
int unknown_method(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "The only possible values for \"-m\" option are:\n\t");
  print_partition_method(StreamMgr_get_error_stream(s));
  StreamMgr_print_error(s, "\n");
  return 1;
}

// ---------------------------------------------------------------------------

int usage_flatten(PellumEnv* env) {
  print_lines(env, {"usage: flatten_hierarchy [-h]\n", "   -h \t\tPrints the command usage\n",
                    "   -d \t\tDelays the construction of vars constraints until needed\n",
                    "   -e \t\tExpands the bounded arrays into individual elements\n"});
  return 1;
}

int CommandFlattenHierarchy(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // The options d and e are accepted; h and unknown letters fall through to the usage.
  for (int c; (c = opt.next(argc, argv, "hde")) != -1;) {
    if (c != 'd' && c != 'e') return usage_flatten(env);
  }
  // optind is the index of the first word that is not an option, so anything but argc means a
  // stray operand.
  if (opt.optind != argc) return usage_flatten(env);
  // Tested after the options, so a mistyped command line gets the usage even when no model has
  // been read.
  if (!Parser_is_model_read(env)) {
    StreamMgr_print_error(streams_of(env), "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  StreamMgr_print_error(streams_of(env), "The hierarchy cannot be flattened: flattening is not available.\n");
  return 1;
}

int usage_encode(PellumEnv* env) {
  print_lines(env, {"usage: encode_variables [-h] [-i <file>]\n", "   -h \t\tPrints the command usage.\n",
                    "   -i <file> \tReads variable ordering from file <file>.\n",
                    "   -n \t\tEncode with BDDs only if the model contains enum variables.\n"});
  return 1;
}

int CommandEncodeVariables(PellumEnv* env, int argc, const char** argv) {
  bool has_file = false;
  bool has_n = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "i:hn")) != -1;) {
    // Each option may be given once. A second -i or -n fails its test and lands in the last branch
    // together with -h, so "-n -n" prints the usage.
    if (c == 'i' && !has_file) {
      has_file = true;
    } else if (c == 'n' && !has_n) {
      has_n = true;
    } else {
      return usage_encode(env);
    }
  }
  if (opt.optind != argc) return usage_encode(env);
  // The command line is fully checked before this refusal, so syntax errors are reported in
  // preference to the missing step.
  return check_flattening_done(env);
}

int usage_build_flat(PellumEnv* env) {
  print_lines(env, {"usage: build_flat_model [-h]\n", "   -h \t\tPrints the command usage.\n"});
  return 1;
}

int CommandBuildFlatModel(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // With h as the sole option, a single call is enough: any result but -1 is either -h or an
  // error.
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) return usage_build_flat(env);
  return check_flattening_done(env);
}

int usage_build_boolean(PellumEnv* env) {
  print_lines(env, {"usage: build_boolean_model [-h][-f]\n", "   -h \t\tPrints the command usage.\n",
                    "   -f \t\tForces the boolean model construction.\n"});
  return 1;
}

int CommandBuildBooleanModel(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    // Only -f continues the scan; -h and unknown letters both end in the usage.
    if (c != 'f') return usage_build_boolean(env);
  }
  if (opt.optind != argc) return usage_build_boolean(env);
  // The boolean model needs the encoding, so this asks for the step before it on the road.
  return check_encoding_built(env);
}

int usage_build_model(PellumEnv* env) {
  // Fetched here because the list of methods has to appear between two pieces of the text and is
  // written straight to the error stream.
  StreamMgr* s = streams_of(env);
  print_lines(env, {"usage: build_model [-h] [-f] [-m Method]\n", "   -h \t\tPrints the command usage\n",
                    "   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n",
                    "\t\tto be used in the following image computations.\n",
                    "\t\tThe currently available methods are:\n\t\t"});
  print_partition_method(StreamMgr_get_error_stream(s));
  StreamMgr_print_error(s, "\n   -f \t\tForces the model re-construction, even if a model has already been built\n");
  return 1;
}

int CommandBuildModel(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "m:fh")) != -1;) {
    if (c != 'm' && c != 'f') return usage_build_model(env);
  }
  if (opt.optind != argc) return usage_build_model(env);
  return check_encoding_built(env);
}

int usage_process_model(PellumEnv* env) {
  print_lines(env, {"usage: process_model [-r] [-h] [-i model-file] [-m method]\n",
                    "   -h \t\t\tPrints the command usage.\n", "   -f \t\t\tForces model construction.\n",
                    "   -r \t\t\tForces a reordering and dumps the new vars order.\n",
                    "   -i model-file \tReads the model from file \"model-file\".\n",
                    "   -m method\t\tUses \"method\" as partition method in model construction.\n"});
  return 1;
}

// Runs read, flatten and build as if they had been typed, so whichever handlers are registered
// under those names do the work. Everything that can be refused from the command line alone is
// refused before the first step runs.
int CommandProcessModel(PellumEnv* env, int argc, const char** argv) {
  OptsHandler* opts = opt_handler(env);
  std::string method;
  bool has_method = false;
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hfri:m:")) != -1;) {
    switch (c) {
      case 'f': forced = true; break;
      case 'r': break;
      // Stored at once in the options handler, because read_model is later run without arguments
      // and has to find the file there.
      case 'i': set_input_file(opts, opt.optarg); break;
      case 'm': method = opt.optarg; has_method = true; break;
      default: return usage_process_model(env);
    }
  }
  if (opt.optind != argc) return usage_process_model(env);
  // Covers both sources of the name, since an -i on this command line has already been stored by
  // now.
  if (get_input_file(opts) == nullptr) {
    StreamMgr_print_error(streams_of(env), "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  if (has_method) {
    // Checked before it is stored, so an unknown name leaves the option as it was and prints the
    // valid ones. The code itself is not needed beyond the test for -1.
    const int code = partition_method_code(method.c_str());
    if (code == -1) return unknown_method(env);
    OptsHandler_set_option_value(opts, OPT_PARTITION_METHOD, method.c_str());
  }
  // read_model fails when a model is already loaded, so it is skipped in that case; otherwise
  // process_model could not continue from a model read earlier.
  if (!Parser_is_model_read(env) && Cmd_execute_line(env, "read_model") != 0) return 1;
  if (Cmd_execute_line(env, "flatten_hierarchy") != 0) return 1;
  // Since the build runs as a command of its own, -f has to be passed on as text.
  if (Cmd_execute_line(env, forced ? "build_model -f" : "build_model") != 0) return 1;
  return 0;
}

// Only the wording depends on bmc; the options are the same for both commands.
int usage_go(PellumEnv* env, bool bmc) {
  if (bmc) {
    print_lines(env, {"usage: go_bmc [-h] | [-f]\n", "   -f \t\tForces the model contruction\n",
                      "   -h \t\tPrints the command usage\n"});
  } else {
    print_lines(env, {"usage: go [-h] | [-f]\n", "   -f \t\tForces the model construction\n",
                      "   -h \t\tPrints the command usage.\n"});
  }
  return 1;
}

// Shared body of go and go_bmc. The flag bmc selects the usage text and has no influence on the
// steps.
int run_go(PellumEnv* env, int argc, const char** argv, bool bmc) {
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    if (c != 'f') return usage_go(env, bmc);
  }
  // As in process_model, a loaded model is kept, because a second read_model would fail and stop
  // the command here.
  if (!Parser_is_model_read(env) && Cmd_execute_line(env, "read_model") != 0) return 1;
  // Any nonzero result of the step is reduced to 1.
  return Cmd_execute_line(env, "flatten_hierarchy") != 0 ? 1 : 0;
}

int CommandGo(PellumEnv* env, int argc, const char** argv) { return run_go(env, argc, argv, false); }

int CommandGoBmc(PellumEnv* env, int argc, const char** argv) { return run_go(env, argc, argv, true); }

int CommandGetInternalStatus(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) {
    print_lines(env, {"usage: get_internal_status [-h]\n", "   -h \t\tPrints the command usage.\n"});
    return 1;
  }
  // 0 once a model has been read, -1 before that.
  const int status = Parser_is_model_read(env) ? 0 : -1;
  StreamMgr_print_error(streams_of(env), "The internal status is: %d\n", status);
  // The status is an answer and not a failure, so the command succeeds for either number.
  return 0;
}

int usage_show_vars(PellumEnv* env) {
  static const char* const kLines[] = {
      "usage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V | -D] [-m | -o file]",
      "  -h \t\tPrints the command usage.",
      "  -s \t\tPrints the state variables.",
      "  -f \t\tPrints the frozen variables.",
      "  -i \t\tPrints the input variables.",
      "  -t \t\tPrints only the number of variables (among selected kinds), grouped by type.",
      "     \t\tThis option is incompatible with -V and -D.",
      "  -V \t\tPrints only the list of variables with their types (among selected kinds),",
      "     \t\twith no summary information. This option is incompatible with -t and -D",
      "  -D \t\tPrints only the list of defines. Incompatible with -t and -V.",
      "  -v \t\tPrints verbosely.",
      "  -m \t\tPipes output through the program specified by the \"PAGER\".",
      "     \t\tenvironment variable if defined, else through the UNIX command \"more\".",
      "  -o file\tWrites the generated output to \"file\".",
      "\n  By default, if no type specifiers (-s, -f, -i) are used, all",
      "  variable types will be printed. When using one or more type",
      "  specifiers (e.g. -s), only variables belonging to selected types",
      "  will be printed."};
  // The lines in the table carry no line end; it is added here.
  for (const char* line : kLines) StreamMgr_print_error(streams_of(env), "%s\n", line);
  return 1;
}

int CommandShowVars(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  // Stays 0 until one of the three exclusive listing forms is chosen.
  char mode = 0;  // 't', 'V' or 'D'
  bool pager = false;
  bool file = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hsiftVDvmo:")) != -1;) {
    switch (c) {
      case 's': case 'i': case 'f': case 'v': break;
      case 't': case 'V': case 'D':
        // Any second choice is refused, even the same letter twice. The message names the later
        // option: "-t -V" complains about -V.
        if (mode != 0) {
          if (c == 't') StreamMgr_print_error(s, "-t is incompatible with options -V or -D.\n");
          if (c == 'V') StreamMgr_print_error(s, "-V is incompatible with options -t or -D.\n");
          if (c == 'D') StreamMgr_print_error(s, "-D is incompatible with options -V or -t.\n");
          return usage_show_vars(env);
        }
        mode = static_cast<char>(c);
        break;
      case 'm':
        // The pager and the file exclude each other in either order: this branch catches "-o x
        // -m", the one for -o catches "-m -o x".
        if (file) return usage_show_vars(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_vars(env);
        file = true;
        StreamMgr_print_output(s, "Output to file: %s\n", opt.optarg);
        break;
      default:
        return usage_show_vars(env);
    }
  }
  // Leftover words are rejected before the model is looked at, as in the other commands here.
  if (opt.optind != argc) return usage_show_vars(env);
  return check_flattening_done(env);
}

int usage_write_order(PellumEnv* env) {
  print_lines(env, {"usage: write_order [-h] | [-b] [(-o | -f) <file>]\n", "   -h \t\tPrints the command usage.\n",
                    "   -b \t\tDumps bits of scalar variables instead of the single \n"
                    "      \t\tscalar variables. \n"
                    "      \t\tSee also the system variable write_order_dumps_bits.\n",
                    "   -o <file>\tWrites ordering to file <file>.\n",
                    "   -f <file>\tThe same of option -o. Supplied for backward compatibility.\n"});
  return 1;
}

// Collects its outcome in result instead of returning early, because the batch check at the end
// has to run for every outcome, usage errors included.
int CommandWriteOrder(PellumEnv* env, int argc, const char** argv) {
  OptsHandler* opts = opt_handler(env);
  int result = 0;
  bool has_file = false;
  UtilGetopt opt;
  // The test of result ends the scan after the first bad option, so the usage is printed once.
  for (int c; (c = opt.next(argc, argv, "o:f:hb")) != -1 && result == 0;) {
    // -o and -f mean the same and share one flag, so "-o a -f b" is refused: the second falls to
    // the branch below, where everything but -b prints the usage.
    if ((c == 'o' || c == 'f') && !has_file) {
      has_file = true;
    } else if (c != 'b') {
      result = usage_write_order(env);
    }
  }
  if (result == 0) {
    // Looked up first because without a DD manager there can be no variable order to write; the
    // missing encoding is reported only when the manager exists.
    if (!PellumEnv_has_value(env, ENV_DD_MGR)) {
      StreamMgr_print_error(streams_of(env), "The DD Manager has not been created yet.\n");
      result = 1;
    } else {
      result = check_encoding_built(env);
    }
  }
  // In batch mode with reordering disabled, writing the order ends the whole run, and result
  // becomes the argument of ErrorMgr_exit. Otherwise the shell gets it as the command's result.
  if (get_batch(opts) && !OptsHandler_get_bool_option_value(opts, OPT_ENABLE_REORDER)) {
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), result);
  }
  return result;
}

}  // namespace

// A name that is already defined keeps its handler, so a second call adds nothing. A real command
// must therefore be registered before this runs in order to win.
void add_if_missing(PellumEnv* env, const char* name, CommandHandler handler, bool reentrant) {
  if (!Cmd_command_defined(env, name)) Cmd_add_command(env, name, handler, 0, reentrant);
}

// The real compiler commands, once registered, are never replaced by these.
void parser_init_model_road_cmd(PellumEnv* env) {
  // The last argument is the reentrant flag. show_vars, write_order and get_internal_status pass
  // true; the others pass false.
  add_if_missing(env, "process_model", CommandProcessModel, false);
  add_if_missing(env, "flatten_hierarchy", CommandFlattenHierarchy, false);
  add_if_missing(env, "show_vars", CommandShowVars, true);
  add_if_missing(env, "encode_variables", CommandEncodeVariables, false);
  add_if_missing(env, "build_model", CommandBuildModel, false);
  add_if_missing(env, "build_flat_model", CommandBuildFlatModel, false);
  add_if_missing(env, "build_boolean_model", CommandBuildBooleanModel, false);
  add_if_missing(env, "write_order", CommandWriteOrder, true);
  add_if_missing(env, "go", CommandGo, false);
  add_if_missing(env, "go_bmc", CommandGoBmc, false);
  add_if_missing(env, "get_internal_status", CommandGetInternalStatus, true);
}
