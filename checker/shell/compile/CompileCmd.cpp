// The model-road commands after read_model. They hold no model state: each
// step is done by a compiler service that records its completion in the
// compilation status; the commands check that record, refuse a step whose
// predecessor is missing or that was done already, and the drivers
// (process_model, go, go_bmc) run the missing steps as command lines,
// stopping at the first failure.
#include "checker/shell/compile/CompileCmd.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/writers/compileVarsList.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Offers the stages between a read model and a usable one as commands: flattening, variable
// encoding, and the flat, boolean and BDD models. A stage command parses its options, tests the
// compilation status, calls a compiler service and returns zero on success, which the drivers rely
// on. Because the drivers go through command text, a step run by them prints the same messages as
// one that is typed. Settings such as cone of influence, batch mode and partition method come from
// the environment's options and can postpone a stage or end the run. The commands show_vars,
// write_order and get_internal_status build nothing and report on what the stages produced.
std::FILE* err_of(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

void print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
}

void log_progress(PellumEnv* env, const char* text) {
  if (opt_verbose_level_above(env, 0)) Logger_log(logger_of(env), "%s", text);
}

// Gives the messages a printable text when no input file is set, as a null pointer for "%s" is
// undefined behaviour.
const char* input_file_text(PellumEnv* env) {
  const char* input = get_input_file(env);
  return input != nullptr ? input : "(null)";
}

// Partition-method code of a name, -1 for any other text.
int partition_method_code(const char* name) {
  // The position in the array is the code. It is compared with get_partition_method and passed to
  // Compile_create_bdd_fsm, so the order has to follow the numbering used there. The match is
  // exact: Iwls95CP gives 2, iwls95cp gives -1.
  static const char* const kMethods[] = {"Monolithic", "Threshold", "Iwls95CP"};
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, kMethods[i]) == 0) return i;
  }
  return -1;
}

// Shared ending for a method name that partition_method_code does not know; returns 1, so callers
// can return the call itself.
int unknown_method(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "The only possible values for \"-m\" option are:\n\t");
  print_partition_method(err_of(env));
  StreamMgr_print_error(s, "\n");
  return 1;
}

// ---------------------------------------------------------------------------
// flatten_hierarchy

int usage_flatten(PellumEnv* env) {
  print_lines(env, {"usage: flatten_hierarchy [-h]\n", "   -h \t\tPrints the command usage\n",
                    "   -d \t\tDelays the construction of vars constraints until needed\n",
                    "   -e \t\tExpands the bounded arrays into individual elements\n"});
  return 1;
}

int CommandFlattenHierarchy(PellumEnv* env, int argc, const char** argv) {
  bool delay_constraints = false;
  bool expand_arrays = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hde")) != -1;) {
    if (c == 'd') {
      delay_constraints = true;
    } else if (c == 'e') {
      expand_arrays = true;
    } else {
      return usage_flatten(env);
    }
  }
  if (opt.optind != argc) return usage_flatten(env);
  StreamMgr* s = streams_of(env);
  // The three tests go from the earliest stage to the latest, so the user is told about the first
  // thing that stands in the way.
  if (CompileStatus_get_read_model(env) == 0) {
    StreamMgr_print_error(s, "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (CompileStatus_get_flatten_hierarchy(env) != 0) {
    StreamMgr_print_error(s, "The hierarchy has already been flattened.\n");
    return 1;
  }
  // The hierarchy was built but the flattened mark tested above is missing, so an earlier attempt
  // stopped half way. Starting again on top of its remains is refused until a reset.
  if (CompileStatus_get_hrc_built(env) != 0) {
    StreamMgr_print_error(s, "The hierarchy cannot be flattened, as errors have been found.\n");
    StreamMgr_print_error(s, "At this stage you can dump the (partial) HRC, or use the\n");
    StreamMgr_print_error(s, "command 'reset' to restart.\n");
    return 1;
  }
  log_progress(env, "Flattening hierarchy...\n");
  // The service takes the opposite sense of -d: true builds the constraints now. Its result is the
  // result of the command.
  return Compile_flatten_main_hierarchy(env, !delay_constraints, expand_arrays);
}

// ---------------------------------------------------------------------------
// encode_variables

int usage_encode(PellumEnv* env) {
  print_lines(env, {"usage: encode_variables [-h] [-i <file>]\n", "   -h \t\tPrints the command usage.\n",
                    "   -i <file> \tReads variable ordering from file <file>.\n",
                    "   -n \t\tEncode with BDDs only if the model contains enum variables.\n"});
  return 1;
}

int CommandEncodeVariables(PellumEnv* env, int argc, const char** argv) {
  std::string order_file;
  bool has_file = false;
  bool enum_only = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "i:hn")) != -1;) {
    // A repeated -i or -n ends in the usage branch, so a second file name cannot silently replace
    // the first.
    if (c == 'i' && !has_file) {
      has_file = true;
      order_file = opt.optarg;
    } else if (c == 'n' && !enum_only) {
      enum_only = true;
    } else {
      return usage_encode(env);
    }
  }
  if (opt.optind != argc) return usage_encode(env);
  // Encoding works on the flattened hierarchy, so this comes before the test for variables that
  // were already built.
  if (Compile_check_flattening_done(env, err_of(env)) != 0) return 1;
  if (CompileStatus_get_encode_variables(env) != 0) {
    StreamMgr_print_error(streams_of(env), "The variables appear to be already built.\n");
    return 1;
  }
  log_progress(env, "Building variables...");
  // Null says that no order file was given. The separate flag keeps this apart from -i with an
  // empty name, which is passed on as an empty string.
  if (Compile_encode_variables(env, has_file ? order_file.c_str() : nullptr, enum_only) != 0) return 1;

  const char* output_order = get_output_order_file(env);
  // The order is written only if reordering is not enabled and an output name is set, is not empty
  // and differs from temp.ord; that name counts as no request.
  if (!get_enable_reorder(env) && output_order != nullptr && output_order[0] != '\0' &&
      std::strcmp(output_order, "temp.ord") != 0) {
    auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    const int result =
        BddEnc_write_var_ordering(enc, output_order, get_write_order_dumps_bits(env) ? DUMP_BITS : DUMP_DEFAULT);
    // The variables are encoded by now, so a failed write makes the command fail although its main
    // work is done.
    if (result != 0) return result;
    // In batch mode writing the order finishes the job: the exit status is 0, and the steps that
    // go or process_model still had ahead are not reached.
    if (get_batch(env)) ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 0);
  }
  log_progress(env, "...done\n");
  return 0;
}

// ---------------------------------------------------------------------------
// build_flat_model, build_boolean_model, build_model

int usage_build_flat(PellumEnv* env) {
  print_lines(env, {"usage: build_flat_model [-h]\n", "   -h \t\tPrints the command usage.\n"});
  return 1;
}

int CommandBuildFlatModel(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // One call to next is enough, because any option at all, -h or an unknown one, leads to the
  // usage.
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) return usage_build_flat(env);
  if (Compile_check_flattening_done(env, err_of(env)) != 0) return 1;
  // There is no -f here, unlike in the boolean and BDD commands: once the flat model exists,
  // another call is an error.
  if (CompileStatus_get_build_flat_model(env) != 0) {
    StreamMgr_print_error(streams_of(env), "A model appears to be already built from file: %s.\n",
                          input_file_text(env));
    return 1;
  }
  if (Compile_create_scalar_fsm(env) != 0) return 1;
  if (opt_verbose_level_above(env, 0)) {
    Logger_log(logger_of(env), "\nThe sexp model has been built from file %s.\n", input_file_text(env));
  }
  return 0;
}

int usage_build_boolean(PellumEnv* env) {
  print_lines(env, {"usage: build_boolean_model [-h][-f]\n", "   -h \t\tPrints the command usage.\n",
                    "   -f \t\tForces the boolean model construction.\n"});
  return 1;
}

int CommandBuildBooleanModel(PellumEnv* env, int argc, const char** argv) {
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    if (c != 'f') return usage_build_boolean(env);
    forced = true;
  }
  if (opt.optind != argc) return usage_build_boolean(env);
  // The encoding is the precondition here, while build_flat_model asks for flattening only.
  if (Compile_check_encoding_built(env, err_of(env)) != 0) return 1;
  if (CompileStatus_get_build_bool_model(env) != 0 && !forced) {
    StreamMgr_print_error(streams_of(env), "A model appears to be already built from file: %s.\n",
                          input_file_text(env));
    return 1;
  }
  // With cone of influence in use nothing is built, yet the step succeeds, so go_bmc carries on to
  // bmc_setup. -f builds the model all the same.
  if (get_cone_of_influence(env) && !forced) {
    log_progress(env, "Construction of boolean model is delayed due to use of COI\n");
    return 0;
  }
  // The scalar model has to exist before the boolean one is made. go_bmc does not run
  // build_flat_model, so on that road it is created here; after build_flat_model the existing one
  // is kept.
  if (!PellumEnv_has_value(env, ENV_SEXP_FSM) && Compile_create_scalar_fsm(env) != 0) return 1;
  const int result = Compile_create_bool_fsm(env);
  if (opt_verbose_level_above(env, 0)) {
    Logger_log(logger_of(env), "\nThe boolean sexp model has been built from file %s.\n", input_file_text(env));
  }
  return result;
}

int usage_build_model(PellumEnv* env) {
  print_lines(env, {"usage: build_model [-h] [-f] [-m Method]\n", "   -h \t\tPrints the command usage\n",
                    "   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n",
                    "\t\tto be used in the following image computations.\n",
                    "\t\tThe currently available methods are:\n\t\t"});
  // Continues the line that the last string above leaves open after its tabs, so the order of the
  // three calls shapes the message.
  print_partition_method(err_of(env));
  StreamMgr_print_error(streams_of(env),
                        "\n   -f \t\tForces the model re-construction, even if a model has already been built\n");
  return 1;
}

int CommandBuildModel(PellumEnv* env, int argc, const char** argv) {
  std::string method;
  bool has_method = false;
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "m:fh")) != -1;) {
    if (c == 'm') {
      method = opt.optarg;
      has_method = true;
    } else if (c == 'f') {
      forced = true;
    } else {
      return usage_build_model(env);
    }
  }
  if (opt.optind != argc) return usage_build_model(env);
  if (Compile_check_encoding_built(env, err_of(env)) != 0) return 1;
  StreamMgr* s = streams_of(env);
  const bool built = CompileStatus_get_build_model(env) != 0;
  // Without -f an existing model is an error and not a success. The drivers avoid it by testing
  // the same status before they run this command.
  if (built && !forced) {
    StreamMgr_print_error(s, "A model appears to be already built from file: %s.\n", input_file_text(env));
    return 1;
  }
  // Without -m the partition method in force is kept, with -f as well.
  int code = COMPILE_KEEP_PARTITION_METHOD;
  if (has_method) {
    code = partition_method_code(method.c_str());
    // Tested before cone of influence is considered, so a misspelt method is reported even when
    // the construction would be delayed.
    if (code == -1) return unknown_method(env);
    // Even -f does not rebuild for the method already in force. With a Threshold model built,
    // build_model -f -m Threshold fails, build_model -f -m Monolithic builds a new one, and a
    // plain build_model -f rebuilds with Threshold.
    if (forced && built && code == get_partition_method(env)) {
      StreamMgr_print_error(s, "A model for the chosen method has already been constructed.\n");
      return 1;
    }
  }
  // The delay counts as success, so go and process_model do not stop here although there is no BDD
  // model yet.
  if (get_cone_of_influence(env) && !forced) {
    log_progress(env, "Construction of BDD model is delayed due to use of COI\n");
    return 0;
  }
  const int result = Compile_create_bdd_fsm(env, code);
  if (opt_verbose_level_above(env, 0)) {
    Logger_log(logger_of(env),
               result == 0 ? "\nThe model has been built from file %s.\n"
                           : "\nSomething went wrong while building the model from file %s.\n",
               input_file_text(env));
  }
  return result;
}

// ---------------------------------------------------------------------------
// process_model, go, go_bmc

int usage_process_model(PellumEnv* env) {
  print_lines(env, {"usage: process_model [-r] [-h] [-i model-file] [-m method]\n",
                    "   -h \t\t\tPrints the command usage.\n", "   -f \t\t\tForces model construction.\n",
                    "   -r \t\t\tForces a reordering and dumps the new vars order.\n",
                    "   -i model-file \tReads the model from file \"model-file\".\n",
                    "   -m method\t\tUses \"method\" as partition method in model construction.\n"});
  return 1;
}

// Runs the whole road from reading the model to checking its properties, leaving out compile
// stages already done and checks that the options switch off. With -r a variable reordering
// follows.
int CommandProcessModel(PellumEnv* env, int argc, const char** argv) {
  OptsHandler* opts = opt_handler(env);
  std::string method;
  bool has_method = false;
  bool forced = false;
  bool reorder = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hfri:m:")) != -1;) {
    switch (c) {
      case 'f': forced = true; break;
      case 'r': reorder = true; break;
      // Takes effect at once, before the rest of the line is checked, so the new name stays set
      // even if a later option leads to the usage.
      case 'i': set_input_file(opts, opt.optarg); break;
      case 'm': method = opt.optarg; has_method = true; break;
      default: return usage_process_model(env);
    }
  }
  if (opt.optind != argc) return usage_process_model(env);
  // Asks the options and not the command line, so a file name set earlier serves as well as -i.
  if (get_input_file(opts) == nullptr) {
    StreamMgr_print_error(streams_of(env), "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  if (has_method) {
    // Checked before the option is set, so an unknown name leaves the old method in place.
    if (partition_method_code(method.c_str()) == -1) return unknown_method(env);
    // The method travels through this option, because build_model is run below without -m.
    OptsHandler_set_option_value(opts, OPT_PARTITION_METHOD, method.c_str());
  }
  // One line of the plan: a command and whether it is to run.
  struct Step {
    bool wanted;
    const char* line;
  };
  // All conditions are evaluated here, before the first step runs, and are not looked at again.
  // The order of the table is the order of execution, and each compile stage needs the one before
  // it. If the model is read and flattened already, the first line to run is encode_variables.
  const Step steps[] = {
      {CompileStatus_get_read_model(env) == 0, "read_model"},
      {CompileStatus_get_flatten_hierarchy(env) == 0, "flatten_hierarchy"},
      {CompileStatus_get_encode_variables(env) == 0, "encode_variables"},
      {CompileStatus_get_build_model(env) == 0, forced ? "build_model -f" : "build_model"},
      {get_forward_search(env), "compute_reachable"},
      {get_check_fsm(env), "check_fsm"},
      {!get_ignore_spec(env), "check_ctlspec"},
      {!get_ignore_compute(env), "check_compute"},
      {!get_ignore_ltlspec(env), "check_ltlspec"},
      {!get_ignore_pslspec(env), "check_pslspec"},
      {!get_ignore_invar(env), "check_invar"},
      {opt_verbose_level_above(env, 0), "print_usage"},
  };
  for (const Step& step : steps) {
    // A step that is not wanted is passed over and is no failure. The first wanted one that fails
    // ends the command, and then -r has no effect either.
    if (step.wanted && Cmd_execute_line(env, step.line) != 0) return 1;
  }
  if (reorder) {
    StreamMgr* s = streams_of(env);
    StreamMgr_print_output(s, "\n========= starting reordering ============\n");
    auto* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
    // Without a DD manager there is nothing to reorder; write_order then refuses for the same
    // reason, and the command ends with 1.
    if (dd != nullptr) dd_reorder(dd, get_reorder_method(env), 10);
    // No file is named, so write_order takes the one from the options. In batch mode with
    // reordering disabled it also asks for the program to exit, and the lines after it are then
    // not reached.
    if (Cmd_execute_line(env, "write_order") != 0) return 1;
    StreamMgr_print_output(s, "\n========= after reordering ============\n");
    // Statistics only, so the result does not count.
    if (opt_verbose_level_above(env, 0)) Cmd_execute_line(env, "print_usage");
  }
  return 0;
}

// Serves both drivers; bmc picks the text of go_bmc. Returns 1 like the other usage functions.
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

int CommandGo(PellumEnv* env, int argc, const char** argv) {
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    if (c != 'f') return usage_go(env, false);
    forced = true;
  }
  // Each status is read just before its own step, unlike in process_model, so it shows what the
  // steps before it have recorded. On a model that is already flattened, go starts with
  // build_flat_model.
  if (CompileStatus_get_read_model(env) == 0 && Cmd_execute_line(env, "read_model") != 0) return 1;
  if (CompileStatus_get_flatten_hierarchy(env) == 0 && Cmd_execute_line(env, "flatten_hierarchy") != 0) return 1;
  if (CompileStatus_get_build_flat_model(env) == 0 && Cmd_execute_line(env, "build_flat_model") != 0) return 1;
  if (CompileStatus_get_encode_variables(env) == 0 && Cmd_execute_line(env, "encode_variables") != 0) return 1;
  // An existing BDD model ends the command with success, with -f as well. The flag is handed on
  // only when the model is still to be built, and there it overrides the delay for cone of
  // influence.
  if (CompileStatus_get_build_model(env) != 0) return 0;
  return Cmd_execute_line(env, forced ? "build_model -f" : "build_model") != 0 ? 1 : 0;
}

// Takes the bounded model checking road: it ends in the boolean model and bmc_setup, and
// build_model is not part of it.
int CommandGoBmc(PellumEnv* env, int argc, const char** argv) {
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    if (c != 'f') return usage_go(env, true);
    forced = true;
  }
  if (CompileStatus_get_read_model(env) == 0 && Cmd_execute_line(env, "read_model") != 0) return 1;
  if (CompileStatus_get_flatten_hierarchy(env) == 0 && Cmd_execute_line(env, "flatten_hierarchy") != 0) return 1;
  // With -n the BDD encoding is made only if the model has enum variables; go runs the same
  // command without it.
  if (CompileStatus_get_encode_variables(env) == 0 && Cmd_execute_line(env, "encode_variables -n") != 0) return 1;
  if (CompileStatus_get_build_bool_model(env) == 0 &&
      Cmd_execute_line(env, forced ? "build_boolean_model -f" : "build_boolean_model") != 0) {
    return 1;
  }
  // The last stage follows the pattern of go: done already means success, and -f is passed on only
  // if the setup is still to come.
  if (CompileStatus_get_bmc_setup(env) != 0) return 0;
  return Cmd_execute_line(env, forced ? "bmc_setup -f" : "bmc_setup") != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// get_internal_status, show_vars, write_order

int CommandGetInternalStatus(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) {
    print_lines(env, {"usage: get_internal_status [-h]\n", "   -h \t\tPrints the command usage.\n"});
    return 1;
  }
  // Stands for nothing to report. The other values name the first stage still open: -1 reading, 0
  // flattening, 1 encoding, 2 the BDD model. A model that is flattened but not encoded gives 1;
  // with all four done nothing is printed.
  int status = -2;
  if (CompileStatus_get_read_model(env) == 0) {
    status = -1;
  } else if (CompileStatus_get_flatten_hierarchy(env) == 0) {
    status = 0;
  } else if (CompileStatus_get_encode_variables(env) == 0) {
    status = 1;
  } else if (CompileStatus_get_build_model(env) == 0) {
    status = 2;
  }
  if (status != -2) StreamMgr_print_error(streams_of(env), "The internal status is: %d\n", status);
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
  for (const char* line : kLines) StreamMgr_print_error(streams_of(env), "%s\n", line);
  return 1;
}

int CommandShowVars(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  char mode = 0;  // 't', 'V' or 'D'
  bool pager = false;
  std::string file;
  bool has_file = false;
  bool statevars = false;
  bool frozenvars = false;
  bool inputvars = false;
  bool verbose = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hsiftVDvmo:")) != -1;) {
    switch (c) {
      case 's': statevars = true; break;
      case 'f': frozenvars = true; break;
      case 'i': inputvars = true; break;
      case 'v': verbose = true; break;
      case 't': case 'V': case 'D':
        // mode keeps the first of the three letters and a later one is refused, so at most one of
        // the three mode flags passed to Compile_show_vars is true.
        if (mode != 0) {
          if (c == 't') StreamMgr_print_error(s, "-t is incompatible with options -V or -D.\n");
          if (c == 'V') StreamMgr_print_error(s, "-V is incompatible with options -t or -D.\n");
          if (c == 'D') StreamMgr_print_error(s, "-D is incompatible with options -V or -t.\n");
          return usage_show_vars(env);
        }
        mode = static_cast<char>(c);
        break;
      case 'm':
        // -m and -o exclude each other. Both branches test for the other option, so their order on
        // the line makes no difference.
        if (has_file) return usage_show_vars(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_vars(env);
        has_file = true;
        file = opt.optarg;
        StreamMgr_print_output(s, "Output to file: %s\n", opt.optarg);
        break;
      default:
        return usage_show_vars(env);
    }
  }
  if (opt.optind != argc) return usage_show_vars(env);
  // No kind chosen means all three; -s alone leaves the other two out.
  if (!statevars && !frozenvars && !inputvars) statevars = frozenvars = inputvars = true;
  // Tested before the output is opened, so a refused command neither starts a pager nor touches
  // the file.
  if (Compile_check_flattening_done(env, err_of(env)) != 0) return 1;

  std::FILE* out = StreamMgr_get_output_stream(s);
  if (pager) {
    out = Cmd_open_pager(env);
    if (out == nullptr) return 1;
  } else if (has_file) {
    out = CmdOpenFile(env, file.c_str());
    if (out == nullptr) return 1;
  }
  OStream* stream = OStream_create(out);
  Compile_show_vars(env, mode == 't', mode == 'D', mode == 'V', statevars, frozenvars, inputvars, stream, verbose);
  // Sends on what the wrapper still holds while the FILE underneath is open.
  OStream_flush(stream);
  // Only the wrapper goes. Without -m and -o the FILE is the shell's own output stream and must
  // stay open; a pager or file is closed below by the function that belongs to its opener.
  OStream_destroy_keep_stream(stream);
  if (pager) Cmd_close_pager(out);
  if (has_file) Cmd_close_file(out);
  return 0;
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

int CommandWriteOrder(PellumEnv* env, int argc, const char** argv) {
  // The outcome is kept here and not returned at once, so that every path, the usage included,
  // reaches the batch exit at the end.
  int result = 0;
  std::string file;
  bool has_file = false;
  // Starts from the option write_order_dumps_bits. -b can switch bit output on, but no letter
  // switches it off.
  bool dump_bits = get_write_order_dumps_bits(env);
  UtilGetopt opt;
  // The test of result stops the parsing after the first wrong option, so the usage is printed
  // once.
  for (int c; (c = opt.next(argc, argv, "o:f:hb")) != -1 && result == 0;) {
    // Both letters fill the same slot, so -o and -f together are a usage error, as is either of
    // them given twice.
    if ((c == 'o' || c == 'f') && !has_file) {
      has_file = true;
      file = opt.optarg;
    } else if (c == 'b') {
      dump_bits = true;
    } else {
      result = usage_write_order(env);
    }
  }
  if (result == 0) {
    // Both preconditions come before the encoder is fetched, as the write below needs it.
    if (!PellumEnv_has_value(env, ENV_DD_MGR)) {
      StreamMgr_print_error(streams_of(env), "The DD Manager has not been created yet.\n");
      result = 1;
    } else if (Compile_check_encoding_built(env, err_of(env)) != 0) {
      result = 1;
    } else {
      if (!has_file) {
        // A name on the command line comes first, then the one in the options; if neither is set,
        // file stays empty.
        const char* order = get_output_order_file(env);
        file = order != nullptr ? order : "";
      }
      auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
      // An empty name becomes a null pointer, whether it came from the options or from the command
      // line.
      result = BddEnc_write_var_ordering(enc, file.empty() ? nullptr : file.c_str(),
                                         dump_bits ? DUMP_BITS : DUMP_DEFAULT);
    }
  }
  // In batch mode without reordering this command ends the program, with its own result as exit
  // status: a refusal exits with 1, a usage error too.
  if (get_batch(env) && !get_enable_reorder(env)) {
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), result);
  }
  return result;
}

}  // namespace

// The drivers reach the stages through these names, as text in their command lines. A name changed
// here has to change in process_model, go and go_bmc too, or their step fails when it is run.
void Compile_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "process_model", CommandProcessModel, 0, false);
  Cmd_add_command(env, "flatten_hierarchy", CommandFlattenHierarchy, 0, false);
  Cmd_add_command(env, "show_vars", CommandShowVars, 0, true);
  Cmd_add_command(env, "encode_variables", CommandEncodeVariables, 0, false);
  Cmd_add_command(env, "build_model", CommandBuildModel, 0, false);
  Cmd_add_command(env, "build_flat_model", CommandBuildFlatModel, 0, false);
  Cmd_add_command(env, "build_boolean_model", CommandBuildBooleanModel, 0, false);
  Cmd_add_command(env, "write_order", CommandWriteOrder, 0, true);
  Cmd_add_command(env, "go", CommandGo, 0, false);
  Cmd_add_command(env, "go_bmc", CommandGoBmc, 0, false);
  Cmd_add_command(env, "get_internal_status", CommandGetInternalStatus, 0, true);
}
