// The seventeen synthesis commands: editing the synthesis specification
// (observables, controllables, alarms, plans, the two semantic switches),
// the step-by-step stages (model extension, observability filter, belief
// explorer, diagnoser, plans, recoverers), the complete builds synth_FD and
// synth_FR, and the dumps of their results as SMV modules.
#include "safety/shell/synth/SynthCmd.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

// Shell handlers that check their arguments, look their inputs up in the environment by key, call
// the synthesis core and report on the environment's streams. Nothing is kept in this code between
// calls: the specification, the stages and the results live in the environment, so the commands
// work together only through those keys. The step-by-step path runs from the extended machine to
// the observability filter, the belief explorer and the diagnoser, and a handler whose input is
// missing stops with a message naming what is lacking. Plans need a filter built with
// controllables, and a recoverer needs a stored plan. The complete builds fill one shared FDIR
// record, which synth_dump_fdir reads. A single table drives registration and removal.
int err(PellumEnv* env, const char* text, int status = 1) {
  StreamMgr_print_error(streams_of(env), "%s", text);
  return status;
}

// fmt must hold exactly one %s, which takes the command name. Option -h ends here as well, through
// the default branch of the option switches, so asking for help prints on the error stream and
// returns 1 like a wrong call.
int usage(PellumEnv* env, const char* fmt, const char* name) {
  StreamMgr_print_error(streams_of(env), fmt, name);
  return 1;
}

// Looks the key up before fetching, so an absent key gives null and callers can report the missing
// step. The cast is unchecked: T must be the type that was stored under that key. The environment
// keeps the pointer, so callers must not delete it.
template <class T> T* env_value(PellumEnv* env, const char* key) {
  return PellumEnv_has_value(env, key) ? static_cast<T*>(PellumEnv_get_value(env, key)) : nullptr;
}

// Reads and flattens the model when that has not been done yet; false when
// a command fails.
bool ensure_flat_model(PellumEnv* env) {
  // Reading comes before flattening, because flattening works on the model that was read. Each
  // flag is tested before its command runs, so a model that is already flat costs two flag tests
  // and runs nothing.
  if (CompileStatus_get_read_model(env) == 0 && Cmd_execute_line_guarded(env, "read_model") != 0) return false;
  if (CompileStatus_get_flatten_hierarchy(env) == 0 && Cmd_execute_line_guarded(env, "flatten_hierarchy") != 0) {
    return false;
  }
  return true;
}

void ensure_built_model(PellumEnv* env) {
  // The status of go is dropped here, so a caller that depends on the built model has to look at
  // the state afterwards, as spec_with_model does by fetching the specification again.
  if (CompileStatus_get_build_model(env) == 0) Cmd_execute_line_guarded(env, "go");
}

// True when at least one of the two lists has an entry: one input observable and no state
// observable is enough. The null tests come first, so it may be called with the result of
// synth_get_spec(env, false) as it is, and a true result also tells the caller that spec and
// spec->accessibles are not null.
bool has_observables(const SynthSpec* spec) {
  return spec != nullptr && spec->accessibles != nullptr &&
         (!spec->accessibles->input_observables.empty() || !spec->accessibles->state_observables.empty());
}

// ---- editing ----

constexpr const char* kUsageObservables =
    "usage: %s [-h | -l | [[ -a | -r ] \"var\"]] \n\t -h \t\t Prints the command usage.\n\t -a \"var\" Adds the "
    "variable to the observables list \n\t -r \"var\" Removes the variable to the observables list \n\t -l \t\t "
    "Prints the observables list \n";
constexpr const char* kUsageControllables =
    "usage: %s [-h | -l | [[ -a | -r ] \"var\"]] \n\t -h \t\t Prints the command usage.\n\t -a \"var\" Adds the "
    "variable to the controllables list \n\t -r \"var\" Removes the variable to the controllables list \n\t -l \t\t "
    "Prints the controllables list \n";

// Shared body of the two editing commands; observables selects the usage text, the lists and the
// core functions. The last action on the line wins: "-a x -r y" removes y and leaves x alone, and
// "-a x -l" only lists. var points into argv and is set whenever mode is 'a' or 'r'.
int edit_accessibles(PellumEnv* env, int argc, const char** argv, bool observables) {
  const char* fmt = observables ? kUsageObservables : kUsageControllables;
  char mode = 0;
  const char* var = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ha:r:l")) != -1;) {
    switch (c) {
      case 'a':
      case 'r': mode = static_cast<char>(c); var = opt.optarg; break;
      case 'l': mode = 'l'; break;
      default: return usage(env, fmt, argv[0]);
    }
  }
  // Leftover words are refused along with a missing action. This happens before the model is
  // touched, so a mistyped call does not set off read_model.
  if (mode == 0 || opt.optind != argc) return usage(env, fmt, argv[0]);
  if (!ensure_flat_model(env)) return 1;
  // The calls that pass true use the result without a null test; those that pass false test it
  // first. Keep the two together when changing either.
  SynthSpec* spec = synth_get_spec(env, true);
  SynthAccessibles* acc = spec->accessibles;
  StreamMgr* s = streams_of(env);
  if (mode == 'l') {
    if (observables) {
      // The heading counts both lists together: two inputs and three state variables give 5. The
      // cast is needed because %d expects an int while size() returns a wider unsigned type.
      StreamMgr_print_output(s, "%d observables defined:\n",
                             static_cast<int>(acc->input_observables.size() + acc->state_observables.size()));
      StreamMgr_print_output(s, "Input Vars:\n");
      for (Node* v : acc->input_observables) StreamMgr_print_output(s, "  %s\n", synth_sprint(env, v).c_str());
      StreamMgr_print_output(s, "State Vars:\n");
      for (Node* v : acc->state_observables) StreamMgr_print_output(s, "  %s\n", synth_sprint(env, v).c_str());
    } else {
      StreamMgr_print_output(s, "%d controllables defined:\n", static_cast<int>(acc->controllables.size()));
      for (Node* v : acc->controllables) StreamMgr_print_output(s, "%s\n", synth_sprint(env, v).c_str());
    }
    return 0;
  }
  const bool add = mode == 'a';
  int r = 0;
  if (observables) {
    r = add ? synth_add_observable(env, acc, var) : synth_remove_observable(env, acc, var);
    if (r == -2 && !add) return err(env, "Observable must be a boolean variable.\n");
    if (r != 0) return err(env, "Observable not found.\n");
  } else {
    // A result of 0 is success, -2 means a variable of the wrong kind, and any other value is
    // reported as an unknown name. The test for -2 must stay ahead of the general nonzero test,
    // which would otherwise swallow it.
    r = add ? synth_add_controllable(env, acc, var) : synth_remove_controllable(env, acc, var);
    if (r == -2) return err(env, "Controllable must be a boolean input variables.\n");
    if (r != 0) return err(env, "Controllable not found.\n");
  }
  StreamMgr_print_output(s, add ? "%s added.\n" : "%s removed.\n", var);
  return 0;
}

int CommandEditObservables(PellumEnv* env, int argc, const char** argv) {
  return edit_accessibles(env, argc, argv, true);
}
int CommandEditControllables(PellumEnv* env, int argc, const char** argv) {
  return edit_accessibles(env, argc, argv, false);
}

// Changes only the specification. A filter that is already stored was built with the earlier
// setting, so the new one takes effect in the step-by-step path when synth_compute_obs_filter runs
// again.
int CommandSetCompositionSemantics(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-s|-a]\n\t -s|-a Enables the (s)ynchronous or (a)synchronous semantics for the\t       "
      "synthesis process.\n";
  // -1 stands for no option seen yet, since 0 and 1 are both real settings.
  int value = -1;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hsa")) != -1;) {
    switch (c) {
      case 's':
      case 'a':
        // Any second switch is refused, even a repeated one such as "-s -s". This path returns -1,
        // whereas a usage error returns 1.
        if (value != -1) return err(env, "Cannot specify two values\n", -1);
        value = c == 'a' ? 1 : 0;
        break;
      default: return usage(env, kUsage, argv[0]);
    }
  }
  if (opt.optind != argc) return usage(env, kUsage, argv[0]);
  // Without a switch the command selects the asynchronous semantics, so a bare call is a valid
  // request and not a query.
  if (value == -1) value = 1;
  SynthSpec* spec = synth_get_spec(env, true);
  // Setting the value already in force prints nothing; the message appears only on a real change.
  if (spec->asynchronous != value) {
    spec->asynchronous = value;
    StreamMgr_print_output(streams_of(env), "Composition semantics changed to %s\n",
                           value != 0 ? "asynchronous" : "synchronous");
  }
  return 0;
}

// Unlike the composition command this one has no default: a call without a switch gets the usage
// text. The belief explorer receives the value when it is built, so a stored explorer keeps the
// earlier one until it is built again.
int CommandSetObservationSemantics(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-c|-n|-b]\n\t -c|-n|-b  Splitting of the belief states in a transitions are performed\n\t        "
      "   on (c)urrent variables, (n)ext variables or (b)oth.\n\t Note that this makes a difference only with "
      "asynchronous semantics.\n";
  // Works as the "not given" mark, so it must differ from the three SYNTH_OBS constants.
  int value = -1;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "cnb")) != -1;) {
    switch (c) {
      case 'c':
      case 'n':
      case 'b':
        if (value != -1) return err(env, "Cannot specify two values\n");
        value = c == 'c' ? SYNTH_OBS_CURRENT : c == 'n' ? SYNTH_OBS_NEXT : SYNTH_OBS_BOTH;
        break;
      default: return usage(env, kUsage, argv[0]);
    }
  }
  if (value == -1 || opt.optind != argc) return usage(env, kUsage, argv[0]);
  SynthSpec* spec = synth_get_spec(env, true);
  if (spec->observation != value) {
    spec->observation = value;
    // Indexed by the observation value, so the order of the texts must follow the numbering of the
    // SYNTH_OBS constants. Each text brings its own leading space and newline, which is why the
    // format below has neither.
    static constexpr const char* kNames[] = {" pre-observation (current)\n", " post-observation (next)\n",
                                             " both (current+next)\n"};
    StreamMgr_print_output(streams_of(env), "Observation semantics changed to%s", kNames[value]);
  }
  return 0;
}

// Works in two phases: the options are reduced to an action, a kind and a bound, and only then is
// the model flattened and the alarm list touched. A bad combination of options therefore changes
// nothing.
int CommandEditAlarmsSpec(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-h | -l | [ [-n \"name\"] [ -a | -r ] \"simp_expr\"  [-y | -o] [-k N]]]\n\t -h \t\t Prints the "
      "command usage.\n\t -n \"name\" \t Specifies a custom name for the alarm. \n\t -a \"simp_expr\"  Adds the "
      "alarm with the given expression. \n\t -r \"simp_expr\"  Removes the alarm with the given expression. \n\t -y "
      "\t\t Defines an alarm of the form Y expr\n\t -o \t\t Defines an alarm of the form O expr\n\t -k N \t\t "
      "Defines a bound for the past operators\n";
  const char* name = nullptr;
  const char* expr = nullptr;
  char mode = 0;
  bool list = false;
  int kind = -1;
  int bound = -1;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:a:r:loyk:")) != -1;) {
    switch (c) {
      case 'n': name = opt.optarg; break;
      case 'a':
      case 'r':
        // Only one action per call, so "-a p -r p" is refused instead of the later one winning as
        // in edit_accessibles.
        if (mode != 0) return usage(env, kUsage, argv[0]);
        mode = static_cast<char>(c);
        expr = opt.optarg;
        break;
      case 'l': list = true; break;
      case 'y':
      case 'o':
        if (kind != -1) return usage(env, kUsage, argv[0]);
        kind = c == 'y' ? SYNTH_ALARM_Y : SYNTH_ALARM_O;
        break;
      case 'k': {
        if (bound != -1) return usage(env, kUsage, argv[0]);
        char* end = nullptr;
        const long k = std::strtol(opt.optarg, &end, 10);
        // Accepts a whole decimal number from 0 to 100000. An empty text leaves end at the start,
        // "12x" leaves it at the x, and both are refused. A number too large for long comes back
        // from strtol as the largest long and fails the upper limit, so the narrowing to int below
        // cannot lose digits.
        if (end == opt.optarg || *end != '\0' || k < 0 || k > 100000) return usage(env, kUsage, argv[0]);
        bound = static_cast<int>(k);
        break;
      }
      default: return usage(env, kUsage, argv[0]);
    }
  }
  if ((mode == 0 && !list) || opt.optind != argc) return usage(env, kUsage, argv[0]);
  // A positive bound turns the chosen operator into its bounded kind: "-o -k 3" becomes
  // SYNTH_ALARM_ON with bound 3. It needs -y or -o, so "-k 3" alone is a usage error. With "-k 0"
  // or no -k the kind stays unbounded and the bound is stored as 0, never as the -1 mark.
  if (bound > 0) {
    if (kind == -1) return usage(env, kUsage, argv[0]);
    kind = kind == SYNTH_ALARM_Y ? SYNTH_ALARM_YN : SYNTH_ALARM_ON;
  } else {
    bound = 0;
  }
  if (kind == -1) kind = SYNTH_ALARM_PLAIN;
  if (!ensure_flat_model(env)) return 1;
  SynthSpec* spec = synth_get_spec(env, true);
  // The list is created on first use, even for -l. From then on a non-null list may still be
  // empty, so code that needs an alarm has to test for both, as CommandExtendWithHistoryVars does.
  if (spec->alarms == nullptr) spec->alarms = new SynthList<SynthAlarmSpec*>();
  StreamMgr* s = streams_of(env);
  // An action takes precedence over -l: "-a p -l" adds p and prints no list.
  if (list && mode == 0) {
    StreamMgr_print_output(s, "%d alarms specifications:\n", static_cast<int>(spec->alarms->size()));
    StreamMgr_print_output(s, "Name\t\tDefinition\n");
    for (SynthAlarmSpec* a : *spec->alarms) {
      StreamMgr_print_output(s, "%s\t\t", a->name.c_str());
      // The prefix repeats the kind in front of the condition: a SYNTH_ALARM_YN alarm with bound 3
      // on p prints as "Y3 p", and a plain one as just "p".
      switch (a->kind) {
        case SYNTH_ALARM_Y: StreamMgr_print_output(s, "Y "); break;
        case SYNTH_ALARM_YN: StreamMgr_print_output(s, "Y%d ", a->bound); break;
        case SYNTH_ALARM_O: StreamMgr_print_output(s, "O "); break;
        case SYNTH_ALARM_ON: StreamMgr_print_output(s, "O%d ", a->bound); break;
        default: break;
      }
      StreamMgr_print_output(s, "%s\n", synth_sprint(env, a->condition).c_str());
    }
    return 0;
  }
  int r = 0;
  if (mode == 'a') {
    // This is a warning and not a refusal: the alarm is still added below. It is printed whichever
    // composition semantics is set at the moment, since that setting can change later.
    if (kind == SYNTH_ALARM_Y || kind == SYNTH_ALARM_YN || kind == SYNTH_ALARM_ON) {
      const char* what = kind == SYNTH_ALARM_Y ? "Y alarms" : kind == SYNTH_ALARM_YN ? "Yn alarms" : "On alarms";
      StreamMgr_print_error(s, "*** WARNING ***\n%s are not supported for the asynchronous case.\n***************\n",
                            what);
    }
    r = synth_add_alarm(env, spec->alarms, name, expr, kind, bound);
  } else {
    r = synth_remove_alarm(env, spec->alarms, name, expr, kind, bound);
  }
  if (r == -2) return err(env, "Alarm specification must be defined on state variables.\n");
  if (r != 0) return err(env, "Invalid expression.\n");
  const char* done = mode == 'a' ? "added" : "removed";
  if (name != nullptr) {
    StreamMgr_print_output(s, "%s %s.\n", name, done);
  } else {
    StreamMgr_print_output(s, "Alarm %s.\n", done);
  }
  return 0;
}

// ---- step by step ----

// Stores a stage of the pipeline built again under key. The stage it
// replaces may be pointed into by the later stages (the filter points into
// the extended machine, the explorer into the filter, the diagnoser into the
// explorer): it is released now when none of them is stored, and otherwise
// kept with the retired stages until the package quits.
template <class T>
void replace_stage(PellumEnv* env, const char* key, T* value, std::initializer_list<const char*> later,
                   void (*release)(T*)) {
  // The new value is in place before the old one is judged, so later lookups find the new stage in
  // either case. A null result means this stage is being stored for the first time.
  auto* old = static_cast<T*>(PellumEnv_replace_value(env, key, value));
  if (old == nullptr) return;
  bool pointed_into = false;
  // The later stages themselves are left stored. Building the filter again while an explorer
  // exists, for example, retires the old filter, and that explorer goes on using it until it is
  // rebuilt too.
  for (const char* k : later) pointed_into = pointed_into || PellumEnv_has_value(env, k);
  if (!pointed_into) {
    release(old);
    return;
  }
  auto* retired = static_cast<SynthRetiredStages*>(PellumEnv_get_value(env, SYNTH_RETIRED_STAGES));
  if (retired == nullptr) {
    retired = new SynthRetiredStages();
    PellumEnv_set_value(env, SYNTH_RETIRED_STAGES, retired);
  }
  // The closure copies the pointer and its release function, which hides T. That lets machines,
  // filters and explorers wait in one list although each is released by a different function.
  retired->releases.push_back([old, release] { release(old); });
}

int CommandExtendWithHistoryVars(PellumEnv* env, int /*argc*/, const char** /*argv*/) {
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr || spec->alarms == nullptr || spec->alarms->empty()) {
    return err(env, "Run synth_edit_alarms_spec to add at least one alarm specification.\n");
  }
  // Both the build flag and the machine itself are required, because the machine is fetched and
  // used below without a further test.
  if (CompileStatus_get_build_model(env) == 0 || env_value<BddFsm>(env, ENV_BDD_FSM) == nullptr) {
    return err(env, "Run go to build the BDD model.\n");
  }
  // The extension starts from the base machine and not from a previously extended one. Running the
  // command again after editing the alarms therefore builds afresh instead of stacking history
  // variables on history variables.
  BddFsm* ext = synth_extend_fsm_for_alarm(env, PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), spec->alarms);
  // The keys are those of all the stages that come after this one. A new stage that points into
  // the extended machine has to be added here, or the old machine would be released while still in
  // use.
  replace_stage(env, SYNTH_EXT_FSM, ext, {SYNTH_DOUBLE_FSM, SYNTH_BELIEF_EXPLORER, SYNTH_DIAGNOSER}, BddFsm_destroy);
  StreamMgr_print_output(streams_of(env), "Model extended.\n");
  return 0;
}

// Without -c the filter needs the extended machine. With -c it also needs at least one
// controllable, and may then work on the base machine, which is the form used for plans. The
// composition semantics is read from the specification at this moment.
int CommandComputeObsFilter(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-h | -c ]\n\t -h \t\t Prints the command usage.\n\t -c \t\t Use controllables. \n";
  bool with_controllables = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hc")) != -1;) {
    if (c != 'c') return usage(env, kUsage, argv[0]);
    with_controllables = true;
  }
  if (opt.optind != argc) return usage(env, kUsage, argv[0]);
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr || spec->accessibles == nullptr) {
    return err(env, "Observables/Controllables must be defined before applying the observability filter.\n");
  }
  if (!has_observables(spec)) {
    return err(env, "Observables must be defined before applying the observability filter.\n", -1);
  }
  auto* fsm = env_value<BddFsm>(env, SYNTH_EXT_FSM);
  if (fsm == nullptr && !with_controllables) {
    return err(env, "The model needs to be extended before applying the observability filter.\n");
  }
  if (with_controllables) {
    if (spec->accessibles->controllables.empty()) {
      return err(env, "Controllables must be define before applying the observability filter.\n");
    }
    // An extended machine is preferred when there is one; the base machine is only the fallback,
    // and only with -c, because the test above has already turned away a missing extended machine
    // otherwise.
    if (fsm == nullptr) fsm = env_value<BddFsm>(env, ENV_BDD_FSM);
    if (fsm == nullptr) return err(env, "BDD Model must be built before hand (go).\n");
  }
  replace_stage(env, SYNTH_DOUBLE_FSM,
                synth_build_obs_filter(env, fsm, spec->accessibles, with_controllables, spec->asynchronous != 0),
                {SYNTH_BELIEF_EXPLORER, SYNTH_DIAGNOSER}, synth_obs_filter_destroy);
  StreamMgr_print_output(streams_of(env), "Observability filter created.\n");
  return 0;
}

int CommandBuildBeliefExplorer(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage = "usage: %s [-h] \n\t -h \t Prints the command usage.\n";
  SynthSpec* spec = synth_get_spec(env, false);
  // A null specification fails this test too, so spec can be dereferenced freely below. The two
  // failures print their own message followed by the usage text, and the status comes from usage.
  if (!has_observables(spec)) {
    err(env, "Run synth_edit_observables to include at least one observable.\n");
    return usage(env, kUsage, argv[0]);
  }
  if (spec->alarms == nullptr) {
    err(env, "Run synth_edit_alarms_spec to define at least one alarm.\n");
    return usage(env, kUsage, argv[0]);
  }
  (void)argc;
  // The filter test below is not enough by itself: synth_compute_obs_filter -c can build a filter
  // straight from the base machine, with no alarm extension ever made.
  if (!PellumEnv_has_value(env, SYNTH_EXT_FSM)) return err(env, "synth_extend_with_history_vars should be run prior to this.\n");
  auto* filter = env_value<SynthObsFilter>(env, SYNTH_DOUBLE_FSM);
  if (filter == nullptr) return err(env, "synth_compute_obs_filter should be run prior to this.\n");
  replace_stage(env, SYNTH_BELIEF_EXPLORER,
                Synth_build_belief_explorer(env, spec->accessibles, filter, spec->observation, spec->split_initial),
                {SYNTH_DIAGNOSER}, SynthBeliefExplorer_destroy);
  StreamMgr_print_output(streams_of(env), "Belief Explorer created.\n");
  return 0;
}

int CommandAnnotateBeliefExplorer(PellumEnv* env, int /*argc*/, const char** /*argv*/) {
  auto* explorer = env_value<SynthBeliefExplorer>(env, SYNTH_BELIEF_EXPLORER);
  if (explorer == nullptr) return err(env, "Run synth_build_belief_explorer before.\n");
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr) return err(env, "Insert at least one alarm specification.\n");
  // The list of later stages is empty because nothing follows the diagnoser in this pipeline, so
  // the one it replaces is released at once.
  replace_stage(env, SYNTH_DIAGNOSER, synth_annotate_explorer(env, explorer, spec->accessibles, spec->alarms), {},
                synth_diagnoser_free);
  StreamMgr_print_output(streams_of(env), "Diagnoser created.\n");
  return 0;
}

int CommandDumpDiagnoser(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-h] [-o filename]  \n\t -h \t\t Prints the command usage.\n\t\t\t that can be used to validate "
      "the diagnoser.\n\t -o filname\t Print on file";
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:")) != -1;) {
    if (c != 'o') return usage(env, kUsage, argv[0]);
    file = opt.optarg;
  }
  if (opt.optind != argc) return usage(env, kUsage, argv[0]);
  // Reads the diagnoser of the step-by-step path. The result of synth_FD is kept in the FDIR
  // record under another key and is dumped by synth_dump_fdir.
  auto* d = env_value<SynthDiagnoser>(env, SYNTH_DIAGNOSER);
  if (d == nullptr) return err(env, "A diagnoser must be constructed first.\n");
  if (synth_dump_diagnoser_hrc(env, d, file) != 0) return 1;
  StreamMgr_print_output(streams_of(env), "Dump completed.\n");
  StreamMgr_print_error(streams_of(env), "WARNING: This function is deprecated use  synth_dump_fdir instead.\n");
  return 0;
}

// ---- complete builds ----

SynthFdir* fdir_record(PellumEnv* env, SynthSpec* spec) {
  // One record serves both synth_FD and synth_FR: it is created on first use and found again
  // afterwards, so the two commands add to the same result.
  auto* fdir = env_value<SynthFdir>(env, SYNTH_FDIR);
  if (fdir == nullptr) {
    fdir = SynthFdir_create(spec);
    PellumEnv_set_value(env, SYNTH_FDIR, fdir);
  }
  // The record shares the specification's object and holds no copy, so later edits to the
  // observables show through it. A pointer that is already set is left alone.
  if (fdir->accessibles == nullptr) fdir->accessibles = spec->accessibles;
  return fdir;
}

// The synthesis specification, after building the model when the
// specification has none; null after a message. A build that fails resets
// the whole system, which frees the specification (and the FDIR record), so
// both are looked up again afterwards.
SynthSpec* spec_with_model(PellumEnv* env) {
  SynthSpec* spec = synth_get_spec(env, false);
  // The build is tried only when accessibles exist, because without them the call ends in an error
  // below anyway and a costly go would be wasted.
  if (spec != nullptr && spec->accessibles != nullptr && (spec->fsm == nullptr || spec->hierarchy == nullptr)) {
    ensure_built_model(env);
    spec = synth_get_spec(env, false);
  }
  if (spec == nullptr) {
    err(env, "FDIR Specification is missing. Aborting...\n");
    return nullptr;
  }
  if (spec->accessibles == nullptr) {
    err(env, "Run synth_edit_observables to include at least one observable.\n");
    return nullptr;
  }
  return spec;
}

// The order matters: spec_with_model may run go, whose failure can free the FDIR record, so the
// record is fetched only after it. The number of states is read once the build has returned 0.
int CommandSynthFD(PellumEnv* env, int /*argc*/, const char** /*argv*/) {
  SynthSpec* spec = spec_with_model(env);
  if (spec == nullptr) return 1;
  SynthFdir* fdir = fdir_record(env, spec);
  if (Synth_build_FD(env, spec, fdir) != 0) return 1;
  StreamMgr_print_output(streams_of(env), "Synth_FD completed.\n");
  StreamMgr_print_output(streams_of(env), "%d states.\n", synth_diagnoser_num_states(fdir->diagnoser));
  return 0;
}

// Keeps the same order as CommandSynthFD, the specification first and the record second, for the
// same reason.
int CommandSynthFR(PellumEnv* env, int /*argc*/, const char** /*argv*/) {
  SynthSpec* spec = spec_with_model(env);
  if (spec == nullptr) return 1;
  SynthFdir* fdir = fdir_record(env, spec);
  if (Synth_build_FR(env, spec, fdir) != 0) return 1;
  StreamMgr_print_output(streams_of(env), "Synth_FR completed.\n");
  return 0;
}

// The options combine freely: -c chooses what is written, -o where it goes, and -s adds the counts
// afterwards. The record must already exist, since nothing here creates it.
int CommandDumpFdir(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-h] [-o file] [-c] [-s]\n"
      "\t -h \t\t Prints the command usage.\n"
      "\t -o file\t Writes the modules on the file (default: the output stream).\n"
      "\t -c \t\t Writes the whole model with the FDIR module and the properties\n"
      "\t\t\t that validate it.\n"
      "\t -s \t\t Prints, afterwards, how many diagnoser states carry each annotation.\n";
  const char* file = nullptr;
  bool validation = false;
  bool stats = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:cs")) != -1;) {
    switch (c) {
      case 'o': file = opt.optarg; break;
      case 'c': validation = true; break;
      case 's': stats = true; break;
      default: return usage(env, kUsage, argv[0]);
    }
  }
  if (opt.optind != argc) return usage(env, kUsage, argv[0]);
  auto* fdir = env_value<SynthFdir>(env, SYNTH_FDIR);
  if (fdir == nullptr) return err(env, "FDIR module not available!\n");
  // The model hierarchy is needed only for the validation form; the plain dump works from the FDIR
  // record alone. A failure of either writer returns 1 before the statistics and the completion
  // message.
  if (validation) {
    auto* root = env_value<HrcNode>(env, ENV_HRC_HIERARCHY);
    if (root == nullptr) return err(env, "Error: the model hierarchy is not available (run read_model).\n");
    if (synth_add_validation_axioms(env, root, fdir, file) != 0) return 1;
  } else if (synth_dump_fdir_hrc(env, fdir, file) != 0) {
    return 1;
  }
  if (stats) synth_print_annotation_stats(env, fdir);
  StreamMgr_print_output(streams_of(env), "Synth_DumpFDIR completed.\n");
  return 0;
}

// ---- plans ----

int CommandEditPlansSpec(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: \n%s -h \n%s -l\n%s -a -n <plan_name>  -i <init_expr> -g <goal_expr> [-t <trigger_expr>] [-c "
      "<constraint_expr>] [-m <alarm_name] \n%s -r -n <plan_name> \n\n\t -a | -r | -l         : Add, Remove, "
      "List\n\t -n <plan_name>       : Plan identifier\n\t -i <init_expr>       : Init condition\n\t -g <goal_expr> "
      "      : Goal condition\n\t -t <trigger_expr>    : Trigger condition\n\t -c <constraint_expr> : FSM "
      "restriction constraint (INVAR)\n\t -m <alarm_name>      : Alarm label\n";
  // The usage text names the command four times, so the shared usage function, which passes one
  // name, cannot serve here.
  auto print_usage = [&] {
    StreamMgr_print_error(streams_of(env), kUsage, argv[0], argv[0], argv[0], argv[0]);
    return 1;
  };
  char mode = 0;
  bool list = false;
  const char *name = nullptr, *trigger = nullptr, *init = nullptr, *goal = nullptr, *alarm = nullptr;
  UtilGetopt opt;
  // -a takes no argument while -r takes the plan name directly. Adding is written "-a -n p -i ...
  // -g ...", and removing "-r p".
  for (int c; (c = opt.next(argc, argv, "har:ln:t:i:g:c:m:")) != -1;) {
    switch (c) {
      case 'a':
      case 'r':
        if (mode != 0) return print_usage();
        mode = static_cast<char>(c);
        if (c == 'r') name = opt.optarg;
        break;
      case 'l': list = true; break;
      case 'n': name = opt.optarg; break;
      case 't': trigger = opt.optarg; break;
      case 'i': init = opt.optarg; break;
      case 'g': goal = opt.optarg; break;
      case 'm': alarm = opt.optarg; break;
      default: return print_usage();
    }
  }
  if ((mode == 0 && !list) || opt.optind != argc) return print_usage();
  // Adding needs a name, an initial condition and a goal; the trigger and the alarm name may be
  // left out.
  if (mode == 'a' && (name == nullptr || init == nullptr || goal == nullptr)) return print_usage();
  ensure_built_model(env);
  SynthSpec* spec = synth_get_spec(env, true);
  if (spec->plan_specs == nullptr) spec->plan_specs = new SynthList<SynthPlanSpec*>();
  StreamMgr* s = streams_of(env);
  if (mode == 'r') {
    std::fputs("Not Implemented.", stdout);
    return 1;
  }
  // Only -l can lead here without an action, because the check on the options has refused a call
  // with neither.
  if (mode == 0) {
    StreamMgr_print_output(s, "%d plans specifications:\n", static_cast<int>(spec->plan_specs->size()));
    for (SynthPlanSpec* p : *spec->plan_specs) {
      StreamMgr_print_output(s, "Name:    \t%s\n", p->name.c_str());
      if (p->has_alarm) StreamMgr_print_output(s, "Alarm:   \t%s\n", p->alarm_name.c_str());
      StreamMgr_print_output(s, "Init:    \t%s\n", synth_sprint(env, p->init).c_str());
      StreamMgr_print_output(s, "Goal:    \t%s\n", synth_sprint(env, p->goal).c_str());
      StreamMgr_print_output(s, "Trigger: \t%s\n", synth_sprint(env, p->trigger).c_str());
      StreamMgr_print_output(s, "Invar:   \t%s\n", synth_sprint(env, p->invar).c_str());
      StreamMgr_print_output(s, "\n");
    }
    return 0;
  }
  // Ties each expression to its two error texts so that one loop can parse them all. The order is
  // fixed: the code below takes the initial condition from position 0, the goal from 1 and the
  // trigger from 2.
  struct Read {
    const char* text;
    const char* invalid;
    const char* not_state;
    Node* expr = nullptr;
  } reads[] = {{init, "Invalid INIT expression.\n", "INIT expression must be defined on state variables.\n"},
               {goal, "Invalid GOAL expression.\n", "GOAL expression must be defined on state variables.\n"},
               {trigger, "Invalid TRIGGER expression.\n", "TRIGGER expression must be defined on state variables.\n"}};
  for (Read& r : reads) {
    // Only the trigger can be null at this point, since the other two are mandatory when adding.
    // All the expressions are parsed before the plan is pushed, so a failure leaves the list of
    // plans as it was.
    if (r.text == nullptr) continue;
    const int status = synth_parse_expr_state(env, r.text, &r.expr);
    if (status == -1) return err(env, r.invalid);
    if (status != 0) return err(env, r.not_state);
  }
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // A plan without a trigger gets the constant true in its place, so the stored expression is not
  // null and the listing can print it.
  Node* t = reads[2].expr != nullptr ? reads[2].expr : ExprMgr_true(em);
  synth_push(*spec->plan_specs, SynthPlanSpec_create(env, name, t, reads[0].expr, reads[1].expr, ExprMgr_true(em),
                                                      alarm, spec->accessibles));
  return 0;
}

// With create false a missing table comes back as null, which lets the callers tell "no plan at
// all" from "no plan of this name". Only CommandBuildPlan asks for the table to be created.
SynthPlanTable* plan_table(PellumEnv* env, bool create) {
  auto* table = env_value<SynthPlanTable>(env, SYNTH_PLANS);
  if (table == nullptr && create) {
    table = new SynthPlanTable();
    PellumEnv_set_value(env, SYNTH_PLANS, table);
  }
  return table;
}

int CommandBuildPlan(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s [-h ] -n <alarm_name> -i <init_expr> -g <goal_expr>\n\t -h \t\t Prints the command usage.\n";
  const char* name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:")) != -1;) {
    if (c != 'n') return usage(env, kUsage, argv[0]);
    name = opt.optarg;
  }
  if (name == nullptr || opt.optind != argc) return usage(env, kUsage, argv[0]);
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr || spec->accessibles == nullptr) return err(env, "Observables/Controllables must be defined first.\n");
  auto* filter = env_value<SynthObsFilter>(env, SYNTH_DOUBLE_FSM);
  if (filter == nullptr) return err(env, "Observability filter must be computed before computing a plan.\n");
  // A filter built without -c is present but unusable for planning, so it gets its own message
  // telling the user to compute it again with controllables.
  if (!filter->with_controllables) {
    return err(env,
               "The observability filter was computed without controllables. The option -c must be provided to "
               "include them.\n");
  }
  SynthPlanSpec* found = nullptr;
  if (spec->plan_specs != nullptr) {
    for (SynthPlanSpec* p : *spec->plan_specs) {
      // The loop does not stop at a match, so when several specifications share a name the last
      // one in the list is used.
      if (p->name == name) found = p;
    }
  }
  if (found == nullptr) {
    StreamMgr_print_error(streams_of(env), "Cannot find the plan specification %s\n", name);
    return 1;
  }
  POPlan* plan = Synth_build_plan(env, found, filter);
  // Finding no plan is an answer and not an error: the status is 0, nothing is stored, and a plan
  // built earlier under this name stays in the table.
  if (plan == nullptr) {
    StreamMgr_print_output(streams_of(env), "No plan for %s.\n", name);
    return 0;
  }
  SynthPlanTable* table = plan_table(env, true);
  auto old = table->find(name);
  // The table owns its plans. The old one is deleted just before its entry is overwritten, and
  // only once a new plan exists, so no entry is left pointing to a deleted plan.
  if (old != table->end()) delete old->second;
  (*table)[name] = plan;
  StreamMgr_print_output(streams_of(env), "Plan for %s created.\n", name);
  return 0;
}

int CommandDumpPlan(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s -n <alarm_name> [-o <file>] [-f <format> ]\n\t -n <alarm_name> \t\t The plan to be printed\n\t -o "
      "<file> \t\t The file on which to print, default is stdout\n\t -f {tree,smv} \t\t Format of the output\n";
  const char* name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "n:o:f:")) != -1;) {
    switch (c) {
      case 'n': name = opt.optarg; break;
      case 'o': return err(env, "Current version does not support option -o.\n", -1);
      case 'f':
        if (std::strncmp(opt.optarg, "tree", 4) != 0 && std::strncmp(opt.optarg, "smv", 3) != 0) {
          return usage(env, kUsage, argv[0]);
        }
        break;
      default: return usage(env, kUsage, argv[0]);
    }
  }
  if (name == nullptr || opt.optind != argc) return usage(env, kUsage, argv[0]);
  SynthPlanTable* table = plan_table(env, false);
  // Two separate failures: no table means that no plan was ever stored, while a missing entry
  // means that just this name is unknown.
  if (table == nullptr) return err(env, "No plan has been computed.\n");
  auto found = table->find(name);
  if (found == table->end()) {
    StreamMgr_print_error(streams_of(env), "No plan for %s exists.\n", name);
    return 1;
  }
  synth_print_plan_stdout(found->second, env);
  return 0;
}

int CommandBuildRecoverer(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s -n <alarm_name> \n\t -n <alarm_name> \t\t The plan to be converted to an automaton\n";
  const char* name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "n:")) != -1;) {
    if (c != 'n') return usage(env, kUsage, argv[0]);
    name = opt.optarg;
  }
  if (name == nullptr || opt.optind != argc) return usage(env, kUsage, argv[0]);
  SynthPlanTable* table = plan_table(env, false);
  if (table == nullptr) return err(env, "No plan has been computed.\n", -1);
  auto found = table->find(name);
  if (found == table->end()) {
    StreamMgr_print_error(streams_of(env), "No plan for %s exists.\n", name);
    return 1;
  }
  SynthSpec* spec = synth_get_spec(env, true);
  // Only the name is filled in; the conditions, the alarm and the accessibles stay null. The
  // conversion takes the plan itself from the table and the accessibles from the specification, so
  // both are passed separately below.
  SynthPlanSpec* only_name = SynthPlanSpec_create(env, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The list of recoverers is created at the first conversion and stays in the environment, where
  // later calls find it and add to it.
  auto* list = env_value<SynthList<SynthRecoverer*>>(env, SYNTH_RECOVERERS);
  if (list == nullptr) {
    list = new SynthList<SynthRecoverer*>();
    PellumEnv_set_value(env, SYNTH_RECOVERERS, list);
  }
  synth_push(*list, synth_plan_to_automaton(env, only_name, spec->accessibles, found->second));
  return 0;
}

struct SynthCommand {
  const char* name;
  CommandHandler handler;
  bool reentrant;
};

// Both Synth_init_cmd and Synth_quit_cmd walk this table, so a command added here is registered
// and removed without further changes. The names must be unique, because removal goes by name
// alone.
constexpr SynthCommand kCommands[] = {
    {"synth_edit_observables", CommandEditObservables, true},
    {"synth_set_composition_semantics", CommandSetCompositionSemantics, true},
    {"synth_set_observation_semantics", CommandSetObservationSemantics, true},
    {"synth_dump_fdir", CommandDumpFdir, false},
    {"synth_edit_alarms_spec", CommandEditAlarmsSpec, true},
    {"synth_extend_with_history_vars", CommandExtendWithHistoryVars, false},
    {"synth_compute_obs_filter", CommandComputeObsFilter, false},
    {"synth_build_belief_explorer", CommandBuildBeliefExplorer, false},
    {"synth_annotate_belief_explorer", CommandAnnotateBeliefExplorer, false},
    {"synth_dump_diagnoser", CommandDumpDiagnoser, true},
    {"synth_FD", CommandSynthFD, false},
    {"synth_edit_controllables", CommandEditControllables, false},
    {"synth_edit_plans_spec", CommandEditPlansSpec, false},
    {"synth_build_plan", CommandBuildPlan, false},
    {"synth_dump_plan", CommandDumpPlan, false},
    {"synth_build_recoverer", CommandBuildRecoverer, false},
    {"synth_FR", CommandSynthFR, false},
};

}  // namespace

void Synth_init_cmd(PellumEnv* env) {
  for (const SynthCommand& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, c.reentrant);
}

// Undoes Synth_init_cmd for the same set of names. It removes only the commands; the
// specification, stages, plans and recoverers in the environment are not released here.
void Synth_quit_cmd(PellumEnv* env) {
  for (const SynthCommand& c : kCommands) Cmd_remove_command(env, c.name);
}

void Synth_Cmd_init(PellumEnv* env) { Synth_init_cmd(env); }
void Synth_Cmd_quit(PellumEnv* env) { Synth_quit_cmd(env); }
