// The batch run: one pass through the model road, driven by the options set
// on the command line.
//
// Every step is a shell command executed as a command line, or a service of
// the property, BMC or BDD packages. The whole run is protected by one catch
// point: any error with no inner catch point, and every failing step, lands
// there, prints the termination message and ends the process with status 1.
#include "checker/core/cinit/Batch.h"

#include <string>

#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/cinit/cinitEnv.h"
#include "checker/core/bmc/Bmc.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompilePkg.h"
#include "checker/core/dd/DdPkg.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Minimum number of nodes for the final reordering.
constexpr int kReorderMinSize = 10;

// Holds the state of one run. The public run() takes the model through the common steps and then
// branches into BMC or BDD mode; both branches share the option readers and run_command, which
// turns a failing command into a jump out of the whole run. It has to be used inside the catch
// point set up by PellumCore_run_batch, because fail() does not return to its caller.
class BatchRun {
 public:
  // Looks up the services once. The style is kept by reference, so the caller's object must
  // outlive the run.
  BatchRun(PellumEnv* env, const PellumCoreBatchStyle& style)
      : env_(env),
        style_(style),
        opts_(cinit::options(env)),
        streams_(cinit::streams(env)),
        errmgr_(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        props_(PellumEnv_get<PropDb>(env, ENV_PROP_DB)) {}

  // The order is fixed by what each step uses: the model is read, flattened and encoded before the
  // flat model is built, and a model is built before it is written.
  void run() {
    run_command("read_model");
    run_command("flatten_hierarchy");
    // Listing needs just the flattened model, so the run ends here, before encoding and any
    // checking.
    if (option(OPT_LIST_PROPERTIES)) {
      run_command("show_property");
      return;
    }
    run_command("encode_variables");
    run_command("build_flat_model");
    if (has_text(OPT_OUTPUT_FLATTEN_MODEL_FILE)) run_command("write_flat_model");
    // The boolean model is built at this point just when it is to be written. BMC mode tests for
    // it later and builds it if this branch was not taken.
    if (has_text(OPT_OUTPUT_BOOLEAN_MODEL_FILE)) {
      run_command("build_boolean_model");
      run_command("write_boolean_model");
    }
    if (option("bmc_mode")) {
      run_bmc_mode();
    } else {
      run_bdd_mode();
    }
  }

 private:
  bool option(const char* name) { return OptsHandler_get_bool_option_value(opts_, name); }

  // File options count as given when they are neither null nor empty.
  bool has_text(const char* name) {
    const char* text = OptsHandler_get_string_option_value(opts_, name);
    return text != nullptr && text[0] != '\0';
  }

  bool verbose() { return opt_verbose_level_above(opts_, 0); }

  [[noreturn]] void fail() { ErrorMgr_exit(errmgr_, 1); }

  // Commands report success as 0. Any other status leaves the run through fail(), so callers need
  // no check of their own and may rely on the step having been done.
  void run_command(const char* line) {
    if (Cmd_execute_line(env_, line) != 0) fail();
  }

  // A fixed progress line (printed as a format: it must hold no '%').
  void progress(const char* text) {
    if (!verbose()) return;
    if (style_.progress_through_logger) {
      Logger_log(cinit::logger(env_), text);
    } else {
      StreamMgr_print_error(streams_, text);
    }
  }

  // ---- BMC mode -----------------------------------------------------------

  void run_bmc_mode() {
    if (verbose()) Logger_log(cinit::logger(env_), "Entering BMC mode...\n");
    // A nonzero result means the boolean model is not there yet. It was already built if the
    // boolean model file option is set, and is not built twice.
    if (Compile_check_bool_model_built(env_, nullptr, false) != 0) {
      run_command("build_boolean_model");
    }
    run_command("bmc_setup");

    // Bound and loopback are read once here and kept in members for the check functions, so this
    // must precede any check.
    length_ = OptsHandler_get_int_option_value(opts_, "bmc_length");
    const char* loop_text = OptsHandler_get_string_option_value(opts_, "bmc_loopback");
    loop_ = Bmc_Utils_ConvertLoopFromString(loop_text != nullptr ? loop_text : "", nullptr);

    const int prop_no = OptsHandler_get_int_option_value(opts_, OPT_PROP_NO);
    // -1 stands for no chosen property: all of them are checked, type by type.
    if (prop_no == -1) {
      check_all_bmc();
    } else {
      check_one_bmc(prop_no);
    }
  }

  void check_all_bmc() {
    if (!option(OPT_IGNORE_LTLSPEC)) {
      progress("Verifying the LTL properties...\n");
      for_each_prop([&](Prop* p) {
        if (Prop_get_type(p) == PROP_TYPE_LTL) check_bmc_ltl(p);
      });
    }
    if (!option(OPT_IGNORE_PSLSPEC)) {
      progress("Verifying the PSL properties...\n");
      for_each_prop([&](Prop* p) {
        // PSL properties that Prop_is_psl_ltl rejects are skipped without a message in this pass.
        if (Prop_get_type(p) == PROP_TYPE_PSL && Prop_is_psl_ltl(p)) check_bmc_psl(p);
      });
    }
    if (!option(OPT_IGNORE_INVAR)) {
      progress("Verifying the INVAR properties...\n");
      for_each_prop([&](Prop* p) {
        if (Prop_get_type(p) == PROP_TYPE_INVAR) check_bmc_invar(p);
      });
    }
  }

  // An index out of range or a type BMC cannot check fails the run. A property whose type is
  // switched off by an ignore option is skipped quietly, and the run still succeeds.
  void check_one_bmc(int index) {
    if (verbose()) {
      if (style_.progress_through_logger) {
        Logger_log(cinit::logger(env_), "Verifying property %d...\n", index);
      } else {
        StreamMgr_print_error(streams_, "Verifying property %d...\n", index);
      }
    }
    // Indices start at 0: with 3 properties, 0 to 2 are valid and 3 is refused. The test must come
    // before the lookup below.
    if (index < 0 || index >= PropDb_get_size(props_)) {
      StreamMgr_print_error(streams_, "Error: \"%d\" is not a valid property index\n", index);
      fail();
    }
    Prop* prop = PropDb_get_prop_at_index(props_, index);
    switch (Prop_get_type(prop)) {
      case PROP_TYPE_PSL:
        if (!option(OPT_IGNORE_PSLSPEC)) check_bmc_psl(prop);
        return;
      case PROP_TYPE_INVAR:
        if (!option(OPT_IGNORE_INVAR)) check_bmc_invar(prop);
        return;
      case PROP_TYPE_LTL:
        if (!option(OPT_IGNORE_LTLSPEC)) check_bmc_ltl(prop);
        return;
      default:
        StreamMgr_print_error(streams_,
                              "Error: only LTL, PSL and INVAR properties can be checked in BMC mode\n");
        fail();
    }
  }

  void check_bmc_ltl(Prop* p) {
    Bmc_GenSolveLtl(env_, p, length_, loop_, true, true, BMC_DUMP_NONE, nullptr);
  }
  void check_bmc_psl(Prop* p) { Bmc_check_psl_property(env_, p, false, false, false, length_, loop_); }
  void check_bmc_invar(Prop* p) { Bmc_GenSolveInvar(env_, p, true, BMC_DUMP_NONE, nullptr); }

  template <class F> void for_each_prop(F&& f) {
    // The size is read once, so properties added during a pass are not visited in it.
    const int n = PropDb_get_size(props_);
    for (int i = 0; i < n; ++i) f(PropDb_get_prop_at_index(props_, i));
  }

  // ---- BDD mode -----------------------------------------------------------

  void run_bdd_mode() {
    const bool coi = option(OPT_CONE_OF_INFLUENCE);
    // With cone of influence on, the full model is built just for styles that ask for it.
    if (!coi || style_.build_model_with_coi) run_command("build_model");

    if (option(OPT_CHECK_FSM)) {
      // The totality check is refused under cone of influence whatever the style says, and the run
      // stops before any property is checked.
      if (coi) {
        StreamMgr_print_error(streams_,
                              "WARNING: Check for totality of the transition relation cannot "
                              "currently\nperformed in batch mode if the cone of influence "
                              "reduction has been enabled.\n");
        fail();
      }
      BddFsm_check_machine(PellumEnv_get<BddFsm>(env_, ENV_BDD_FSM));
    }

    const int prop_no = OptsHandler_get_int_option_value(opts_, OPT_PROP_NO);
    if (prop_no == -1) {
      verify_all_of_type(PROP_TYPE_CTL, OPT_IGNORE_SPEC);
      verify_all_of_type(PROP_TYPE_COMPUTE, OPT_IGNORE_COMPUTE);
      verify_all_of_type(PROP_TYPE_LTL, OPT_IGNORE_LTLSPEC);
      verify_all_of_type(PROP_TYPE_PSL, OPT_IGNORE_PSLSPEC);
      verify_all_of_type(PROP_TYPE_INVAR, OPT_IGNORE_INVAR);
    } else {
      // Index 2 gives "check_property -n 2". The ignore options are not consulted on this path,
      // and a nonzero status from the command fails the run.
      run_command(("check_property -n " + std::to_string(prop_no)).c_str());
    }

    if (verbose()) run_command("print_usage");

    // Reordering follows the checks, and write_order comes last so that it saves the new order.
    if (option(OPT_ENABLE_REORDER)) {
      StreamMgr_print_output(streams_, "\n========= starting reordering ============\n");
      DDMgr* dd = PellumEnv_get<DDMgr>(env_, ENV_DD_MGR);
      dd_reorder(dd, OptsHandler_get_enum_option_value(opts_, OPT_REORDER_METHOD), kReorderMinSize);
      StreamMgr_print_output(streams_, "\n========= after reordering ============\n");
      if (verbose()) run_command("print_usage");
      run_command("write_order");
    }

    if (option(OPT_PRINT_REACHABLE)) {
      // This refusal comes after the checks and the reordering, so their results are already
      // printed when the run fails.
      if (coi) {
        StreamMgr_print_error(streams_,
                              "WARNING: Statistics of reachable states is not currently "
                              "available\nin batch mode if cone of influence reduction has "
                              "been enabled.\n");
        fail();
      }
      BddFsm_print_reachable_states_info(PellumEnv_get<BddFsm>(env_, ENV_BDD_FSM), false, false,
                                         false, StreamMgr_get_output_ostream(streams_));
    }
  }

  void verify_all_of_type(int type, const char* ignore_option) {
    if (!option(ignore_option)) PropDb_verify_all_type_wrapper(props_, type);
  }

  PellumEnv* env_;
  const PellumCoreBatchStyle& style_;
  OptsHandler* opts_;
  StreamMgr* streams_;
  ErrorMgr* errmgr_;
  PropDb* props_;
  // Bound and loopback for BMC; BDD mode leaves both at 0.
  int length_ = 0;
  int loop_ = 0;
};

}  // namespace

void PellumCore_run_batch(PellumEnv* env, const PellumCoreBatchStyle& style) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  ErrorMgr_reset_contexts(errmgr);
  // The lambda runs the whole batch, and the result is true when it reached its end, including the
  // early return after listing properties. Errors raised inside come out here as false.
  const bool completed = ErrorMgr_catch(errmgr, [&] { BatchRun(env, style).run(); });
  if (completed) return;

  StreamMgr_print_error(cinit::streams(env), "\n%s terminated by a signal\n",
                        style.tool_name != nullptr ? style.tool_name : "");
  // The catch point above has ended, so this call ends the process instead of landing there again.
  ErrorMgr_exit(errmgr, 1);
}

void PellumCore_batch(PellumEnv* env) {
  // The base layer builds the model even under cone of influence and sends progress through the
  // logger. The local outlives the run, which keeps a reference to it.
  const PellumCoreBatchStyle style{PellumCore_get_tool_name(), true, true};
  PellumCore_run_batch(env, style);
}
