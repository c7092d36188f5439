// set and unset: the shell's view of the options handler. `set` lists the
// public options, defines user variables, changes options (reporting the
// possible values when a value is refused) and handles three names that act
// on the shell itself (pellum_stdout, pellum_stderr, history); `unset`
// removes user variables, turns boolean options off and resets the others.
#include "checker/shell/opt/optCmd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/NearestNames.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Turns words typed at the shell into changes of the environment's options handler.
// CommandSetVariable first lets the names that act on the shell take effect, then attaches the
// input_file guard, and after that either registers a user variable or changes a registered
// option; when a value is refused, print_refusal explains why. CommandUnsetVariable walks a list
// of names and picks the way to clear each one from its kind. The usage helpers return CMD_FAILURE
// so that a handler can return their result directly.
int usage_set(PellumEnv *env) {
  StreamMgr *s = cmd_streams(env);
  StreamMgr_print_error(s, "usage: set [-h] [name [value]]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return CMD_FAILURE;
}

int usage_unset(PellumEnv *env) {
  StreamMgr *s = cmd_streams(env);
  StreamMgr_print_error(s, "usage: unset [-h] variables \n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return CMD_FAILURE;
}

// Whether a model has been read (then input_file may not change).
bool model_already_read(PellumEnv *env) { return Parser_is_model_read(env); }

// Refuses to set input_file while a model is loaded.
bool set_input_file_guard(OptsHandler *, const char *, const char *, Trigger_Action action,
                          void *env) {
  // Actions other than a set pass without a look at the model; true lets the change go ahead.
  if (action != ACTION_SET)
    return true;
  // The untyped argument is the PellumEnv that InputFileGuard handed over when it attached this
  // trigger, so the cast must match that call.
  auto *penv = static_cast<PellumEnv *>(env);
  if (!model_already_read(penv))
    return true;
  StreamMgr *s = cmd_streams(penv);
  StreamMgr_print_output(s,
                         "***** Warning: a model is already loaded -- input_file not changed.\n");
  StreamMgr_print_output(s, "***** The model should be reset (e.g., using command \"reset\")\n");
  StreamMgr_print_output(s, "***** before the input_file can be changed.\n");
  return false;
}

// Attaches the input_file guard for the life of one set command.
class InputFileGuard {
public:
  explicit InputFileGuard(PellumEnv *env) : opts_(cmd_opts(env)) {
    // The result is kept so that the destructor removes the trigger only if this object managed to
    // add it.
    attached_ = OptsHandler_add_option_trigger(opts_, OPT_INPUT_FILE, set_input_file_guard, env);
  }
  ~InputFileGuard() {
    if (attached_)
      OptsHandler_remove_option_trigger(opts_, OPT_INPUT_FILE, set_input_file_guard);
  }
  // A copy would make two destructors remove the same trigger.
  InputFileGuard(const InputFileGuard &) = delete;
  InputFileGuard &operator=(const InputFileGuard &) = delete;

private:
  // Borrowed from the environment, which must outlive the guard.
  OptsHandler *opts_;
  bool attached_;
};

// The file a pellum_stdout/pellum_stderr value names; stdout-like fallback.
std::FILE *open_stream_target(PellumEnv *env, const char *value, std::FILE *standard) {
  // An empty value or "-" selects the standard stream, so "set pellum_stdout" without a value
  // switches output back to stdout.
  if (value[0] == '\0' || std::strcmp(value, "-") == 0)
    return standard;
  std::FILE *f = Cmd_file_open(env, value, "w", nullptr, false);
  // A file that cannot be opened also gives the standard stream, so the stream manager is never
  // handed a null stream from here.
  if (f == nullptr)
    return standard;
  // Line buffering makes each finished line reach the file at once. setvbuf has to come before the
  // first write to the stream.
  setvbuf(f, nullptr, _IOLBF, 0);
  return f;
}

// Runs before the option itself is looked up, so the messages of the same set command already go
// to the newly chosen stream.
void act_on_shell_names(PellumEnv *env, const char *name, const char *value) {
  StreamMgr *s = cmd_streams(env);
  if (std::strcmp(name, "pellum_stdout") == 0) {
    StreamMgr_set_output_stream(s, open_stream_target(env, value, stdout));
  } else if (std::strcmp(name, "pellum_stderr") == 0) {
    StreamMgr_set_error_stream(s, open_stream_target(env, value, stderr));
  } else if (std::strcmp(name, "history") == 0) {
    // The old history file is closed first in both cases; an empty value stops there and opens no
    // new one.
    Cmd_close_history_file();
    if (value[0] != '\0')
      Cmd_set_history_file(Cmd_file_open(env, value, "w", nullptr, false));
  }
}

// True for text that is wholly one decimal integer in the range of int. "12" passes, "12x" fails
// because end stops at the x, and 3000000000 fails because it is above INT_MAX.
bool is_integer_text(const char *text) {
  if (text == nullptr || *text == '\0') return false;
  // strtol reports overflow only through errno and does not clear it on success, so an older error
  // would otherwise be taken for this one.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return *end == '\0' && errno == 0 && v >= INT_MIN && v <= INT_MAX;
}

// After defining a user variable: the registered options whose names the
// new name is probably a slip for, as a warning (the variable is still made).
void warn_near_option(PellumEnv *env, OptsHandler *opts, const char *name) {
  // The names are copied into strings, so the list does not depend on the pointers the generator
  // hands out once the walk is over.
  std::vector<std::string> names;
  const char *option = nullptr;
  const char *value = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &option, &value)) {
    // Private options are left out because set would refuse them, and user variables because they
    // are not options of the program.
    if (OptsHandler_is_option_public(opts, option) && !OptsHandler_is_user_option(opts, option))
      names.emplace_back(option);
  }
  Opts_Gen_quit(opts);
  const std::vector<std::string> nearest = Utils_nearest_names(name, names);
  // No near name means no warning, which is the normal case for a deliberate new variable.
  if (nearest.empty()) return;
  StreamMgr_print_error(cmd_streams(env), "Warning: no option is named \"%s\"; the nearest option is %s.\n", name,
                        Utils_join_alternatives(nearest).c_str());
}

// Explains a failed assignment by the kind of the option, then ends with the same closing line for
// every kind.
void print_refusal(PellumEnv *env, OptsHandler *opts, const char *name, const char *value) {
  StreamMgr *s = cmd_streams(env);
  if (OptsHandler_is_enum_option(opts, name) || OptsHandler_is_bool_option(opts, name)) {
    // The handler fills the array and its length; both go back to OptsHandler_free_possible_values
    // once printed.
    char **values = nullptr;
    int num = 0;
    OptsHandler_get_possible_values(opts, name, &values, &num);
    StreamMgr_print_error(s, "Possible values are: \"");
    // Values are separated by a blank with none after the last: with num 2, the blank follows
    // index 0 only.
    for (int i = 0; i < num; ++i)
      StreamMgr_print_error(s, "%s%s", values[i], i + 1 < num ? " " : "");
    StreamMgr_print_error(s, "\"\n");
    OptsHandler_free_possible_values(values, num);
  } else if (OptsHandler_is_int_option(opts, name)) {
    StreamMgr_print_error(s, "The option requires an integer argument\n");
    // An integer refused by the option's own check: the line above is not
    // the cause; the check's message before it is.
    if (is_integer_text(value))
      StreamMgr_print_error(s, "(%s is an integer: the option refuses it for the reason given above)\n", value);
  }
  StreamMgr_print_error(s, "Cannot assign value \"%s\" to option \"%s\"\n", value, name);
}

} // namespace

int CommandSetVariable(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  // Both -h and an unknown option give something other than -1, so either one prints the usage.
  if (opt.next(argc, argv, "h") != -1)
    return usage_set(env);
  // What is left after the options: nothing lists, one word is a name, two are a name and its
  // value. With argc 3 and optind 1 this is 2.
  const int words = argc - opt.optind;
  if (words > 2)
    return usage_set(env);
  OptsHandler *opts = cmd_opts(env);
  StreamMgr *s = cmd_streams(env);
  if (words == 0) {
    OptsHandler_print_all_options(opts, StreamMgr_get_output_ostream(s), false);
    return CMD_OK;
  }
  const char *name = argv[opt.optind];
  const bool has_value = words == 2;
  // A missing value is passed on as an empty string, never as null, since act_on_shell_names reads
  // value[0].
  const char *value = has_value ? argv[opt.optind + 1] : "";
  act_on_shell_names(env, name, value);

  // Lives until the function returns, so every return below also detaches the trigger.
  const InputFileGuard guard(env);
  if (!OptsHandler_is_option_registered(opts, name)) {
    StreamMgr_print_output(s, "Defining new environment variable \"%s\"\n", name);
    warn_near_option(env, opts, name);
    // A variable defined without a value gets "1", so "set foo" works like switching a flag on.
    if (!OptsHandler_register_user_option(opts, name, has_value ? value : "1")) {
      StreamMgr_print_error(s, "Some error occurred while registering option \"%s\"\n", name);
      return CMD_FAILURE;
    }
    return CMD_OK;
  }
  if (!OptsHandler_is_option_public(opts, name)) {
    StreamMgr_print_error(s, "Option \"%s\" is private. Cannot set value for \"%s\"\n", name, name);
    return CMD_FAILURE;
  }
  if (!has_value) {
    // Only a boolean has an obvious meaning without a value, namely true; other kinds are left
    // unchanged.
    if (OptsHandler_is_bool_option(opts, name)) {
      OptsHandler_set_bool_option_value(opts, name, true);
    } else {
      StreamMgr_print_error(s, "Please provide a value for option \"%s\"\n", name);
    }
    return CMD_OK;
  }
  if (!OptsHandler_set_option_value(opts, name, value)) {
    print_refusal(env, opts, name, value);
    return CMD_FAILURE;
  }
  return CMD_OK;
}

int CommandUnsetVariable(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  // Unlike set, at least one name is required.
  if (opt.next(argc, argv, "h") != -1 || opt.optind >= argc)
    return usage_unset(env);
  OptsHandler *opts = cmd_opts(env);
  for (int i = opt.optind; i < argc; ++i) {
    const char *name = argv[i];
    if (!OptsHandler_is_option_registered(opts, name)) {
      // An unknown name is only warned about, so the names after it are still handled and the
      // command succeeds.
      StreamMgr_print_error(cmd_streams(env), "Warning: Option \"%s\" is not registered\n", name);
    } else if (OptsHandler_is_user_option(opts, name)) {
      // A user variable has no default to return to, so it is removed altogether. This test comes
      // before the boolean one, so user variables do not reach the later branches.
      OptsHandler_remove_option(opts, name);
    } else if (OptsHandler_is_bool_option(opts, name)) {
      OptsHandler_set_bool_option_value(opts, name, false);
    } else {
      OptsHandler_reset_option_value(opts, name);
    }
  }
  return CMD_OK;
}

void Opt_init_cmd(PellumEnv *env) {
  Cmd_add_command(env, "set", CommandSetVariable, 0, true);
  Cmd_add_command(env, "unset", CommandUnsetVariable, 0, true);
}
