// Parsing the command line into option values, the help text, and the two
// run modes.
//
// The parse is one left-to-right pass: each word is a flag (looked up in the
// identity's flag table) optionally followed by its argument, except the last
// word, which is the input file when it does not begin with "-". Required and
// incompatible flags are checked afterwards, in command-line order, so every
// violation is reported. Then batch mode runs the tool's batch procedure once
// and interactive mode reads commands through "source -ip -" until a command
// ends the shell.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/cinitEnv.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/utils.h"

namespace {

using cinit::CmdlineFlag;

// Exit codes stored for the caller.
constexpr int kExitOk = 0;
constexpr int kExitHelp = 2;
constexpr int kExitError = -1;

// A result of the interactive shell that ends it with the error exit code,
// besides a failed script (CMD_SOURCE_FAILED_QUIT).
constexpr int kQuitFailure = -5;

bool starts_with_dash(const char* word) { return word[0] == '-'; }
bool is_help_word(const std::string& word) { return word == "-h" || word == "-help"; }

// Quotes a file name as one word of a shell command line (single quotes; an
// apostrophe inside goes in double quotes).
std::string quote_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string join_names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += n + " ";
  return text;
}

// ---------------------------------------------------------------------------
// Help

bool less_ignoring_case(const CmdlineFlag* a, const CmdlineFlag* b) {
  return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
}

void print_help(PellumEnv* env) {
  OptsHandler* opts = cinit::options(env);
  std::FILE* err = StreamMgr_get_error_stream(cinit::streams(env));
  const cinit::ToolIdentityRecord& id = cinit::tool_identity();

  std::vector<const CmdlineFlag*> flags;
  for (const auto& [name, flag] : id.flags) {
    if (flag.is_public) flags.push_back(&flag);
  }
  std::stable_sort(flags.begin(), flags.end(), less_ignoring_case);

  if (!OptsHandler_get_bool_option_value(opts, OPT_QUIET_MODE) && id.banner_printer != nullptr) {
    id.banner_printer(err);
  }
  const char* tool = PellumCore_get_tool_name();
  std::fprintf(err, "Usage:  %s [-h | -help] [options]* [input_file]\n", tool != nullptr ? tool : "");
  std::fprintf(err, "   -h | -help\n");
  cinit_print_wrapped(err, "prints out current message", 6);

  for (const CmdlineFlag* flag : flags) {
    const std::string head = flag->has_arg ? flag->name + " " + flag->arg_name : flag->name;
    cinit_print_wrapped(err, head.c_str(), 3);
    cinit_print_wrapped(err, flag->help.c_str(), 6);
    if (!flag->required.empty()) {
      const std::string note = "NOTE: Requires option \"" + flag->required + "\"";
      cinit_print_wrapped(err, note.c_str(), 6);
    }
    if (!flag->incompatible.empty()) {
      const std::string note = std::string("NOTE: Incompatible with option") +
                               (flag->incompatible.size() > 1 ? "s" : "") + " " +
                               join_names(flag->incompatible);
      cinit_print_wrapped(err, note.c_str(), 6);
    }
    if (flag->is_deprecated) {
      const std::string note = "WARNING: option \"" + flag->name + "\" is deprecated";
      cinit_print_wrapped(err, note.c_str(), 6);
    }
  }
  std::fprintf(err, "   input-file\n");
  cinit_print_wrapped(err, "the file both the model and the spec were read from", 6);
  std::fflush(err);
}

// ---------------------------------------------------------------------------
// Parsing

// Applies one flag's effect. Returns false when the parse must stop; *result
// is set to -1 on every error (a refused boolean does not stop the parse).
bool apply_flag(PellumEnv* env, const CmdlineFlag& flag, const char* arg, int* result) {
  OptsHandler* opts = cinit::options(env);
  StreamMgr* streams = cinit::streams(env);
  const char* name = flag.name.c_str();

  if (!flag.option_name.empty()) {
    const char* option = flag.option_name.c_str();
    if (!flag.has_arg || OptsHandler_is_bool_option(opts, option)) {
      const bool def = OptsHandler_get_bool_option_default_value(opts, option);
      if (!OptsHandler_is_bool_option(opts, option) ||
          !OptsHandler_set_bool_option_value(opts, option, !def)) {
        StreamMgr_print_error(streams, "An error occurred with option \"%s\"\n", name);
        *result = kExitError;
        return true;
      }
    } else if (!OptsHandler_set_option_value(opts, option, arg)) {
      StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", arg, name);
      *result = kExitError;
      return false;
    }
  }

  if (flag.callback != nullptr && !flag.callback(opts, arg, env)) {
    if (arg != nullptr) {
      StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", arg, name);
    } else {
      StreamMgr_print_error(streams, "Cannot use option \"%s\"\n", name);
    }
    *result = kExitError;
    return false;
  }

  if (flag.is_deprecated) StreamMgr_print_error(streams, "Warning: %s is deprecated\n", name);
  return true;
}

// Walks the words; returns 0, 2 (help) or -1. Fills `given` with the known
// flags in command-line order.
int parse_words(PellumEnv* env, int argc, const char* const* argv,
                std::vector<const CmdlineFlag*>* given) {
  StreamMgr* streams = cinit::streams(env);
  const auto& table = cinit::tool_identity().flags;
  std::set<std::string> seen;
  int result = kExitOk;

  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const int left = argc - i;  // words left, this one included
    if (is_help_word(word)) {
      print_help(env);
      return kExitHelp;
    }
    if (left == 1 && !starts_with_dash(word)) {
      if (!OptsHandler_set_option_value(cinit::options(env), OPT_INPUT_FILE, word)) {
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", word, "input_file");
        return kExitError;
      }
      break;
    }

    const auto it = table.find(word);
    const bool repeatable = it != table.end() && it->second.repeatable;
    if (seen.count(word) != 0 && !repeatable) {
      StreamMgr_print_error(streams,
                            "Warning: Option \"%s\" given more than once.\n"
                            "Warning: Only the first occurrence will be taken into account\n",
                            word);
      // The repeated flag's argument goes with it.
      if (it != table.end() && it->second.has_arg && i + 1 < argc) ++i;
      continue;
    }
    const bool first_time = seen.insert(word).second;
    if (it == table.end()) {
      StreamMgr_print_error(streams, "The command line option \"%s\" is unknown\n", word);
      return kExitError;
    }
    const CmdlineFlag& flag = it->second;
    if (first_time) given->push_back(&flag);

    const char* arg = nullptr;
    if (flag.has_arg) {
      if (i + 1 >= argc) {
        StreamMgr_print_error(streams, "The \"%s\" command line option requires an argument.\n", word);
        return kExitError;
      }
      arg = argv[++i];
    }
    if (!apply_flag(env, flag, arg, &result)) return result;
  }
  return result;
}

// Checks incompatible and required flags; prints every violation.
int check_given_flags(PellumEnv* env, const std::vector<const CmdlineFlag*>& given) {
  StreamMgr* streams = cinit::streams(env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  std::set<std::string> given_names;
  for (const CmdlineFlag* f : given) given_names.insert(f->name);

  std::set<std::string> named;
  int result = kExitOk;
  for (const CmdlineFlag* flag : given) {
    if (!flag->incompatible.empty() && named.count(flag->name) == 0) {
      std::vector<std::string> clashing;
      for (const std::string& other : flag->incompatible) {
        if (given_names.count(other) == 0) continue;
        clashing.push_back(other);
        named.insert(other);
      }
      if (!clashing.empty()) {
        const std::string text = "Option " + flag->name + " cannot be used with option" +
                                 (clashing.size() > 1 ? "s" : "") + " " + join_names(clashing);
        std::fflush(nullptr);
        cinit_print_wrapped(err, text.c_str(), 0);
        result = kExitError;
      }
    }
    if (!flag->required.empty() && given_names.count(flag->required) == 0) {
      StreamMgr_print_error(streams, "Option \"%s\" requires option \"%s\"\n", flag->name.c_str(),
                            flag->required.c_str());
      result = kExitError;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Run modes

void print_banner_unless_quiet(PellumEnv* env) {
  PellumCoreBannerPrinter printer = PellumCore_get_banner_printer();
  if (printer == nullptr || OptsHandler_get_bool_option_value(cinit::options(env), OPT_QUIET_MODE)) return;
  printer(StreamMgr_get_output_stream(cinit::streams(env)));
}

void run_batch(PellumEnv* env) {
  print_banner_unless_quiet(env);
  if (opt_verbose_level_above(cinit::options(env), 0)) {
    Logger_log(cinit::logger(env), "Starting the batch interaction.\n");
  }
  PellumCoreBatchProcedure batch = PellumCore_get_batch_procedure();
  if (batch != nullptr) batch(env);
}

// Maps a negative result of the interactive shell to the exit code; returns
// whether core quit must run.
bool finish_interactive(PellumEnv* env, int r, int* exit_code) {
  *exit_code = (r == CMD_SOURCE_FAILED_QUIT || r == kQuitFailure) ? kExitError : kExitOk;
  if (r == CMD_QUIT_FREE) PellumEnv_set_flag(env, CMD_FLAG_QUIT_FREES, true);
  return r != CMD_QUIT_ABRUPT;
}

bool run_interactive(PellumEnv* env, int* exit_code) {
  OptsHandler* opts = cinit::options(env);
  print_banner_unless_quiet(env);
  if (!OptsHandler_get_bool_option_value(opts, OPT_IGNORE_INIT_FILE)) {
    PellumCore_source_init_files(env);
  }

  const char* script = OptsHandler_get_string_option_value(opts, OPT_SCRIPT_FILE);
  bool script_failed = false;
  if (script != nullptr) {
    if (!Utils_file_exists(script)) {
      StreamMgr_print_error(cinit::streams(env), "No such file or directory. Exiting...\n");
      *exit_code = kExitError;
      return true;
    }
    const std::string line = "source " + quote_word(script);
    const int r = Cmd_execute_line(env, line.c_str());
    if (r < 0) return finish_interactive(env, r, exit_code);
    script_failed = r > 0;
  }

  int r = 0;
  do {
    PellumEnv_set_flag(env, CMD_FLAG_INPUT_EXHAUSTED, false);
    r = Cmd_execute_line(env, "source -ip -");
  } while (r >= 0);
  // A run whose start-up script failed and that nobody ended with quit (its
  // input simply ran out, as when it is run from another program) failed.
  if (r == CMD_QUIT && script_failed && PellumEnv_get_flag(env, CMD_FLAG_INPUT_EXHAUSTED)) r = kQuitFailure;
  return finish_interactive(env, r, exit_code);
}

}  // namespace

bool PellumCore_parse_cmdline_and_run(PellumEnv* env, int argc, const char* const* argv,
                                      int* exit_code) {
  *exit_code = kExitOk;
  OptsHandler* opts = cinit::options(env);
  if (argc > 0) OptsHandler_set_option_value(opts, OPT_PROGRAM_PATH, argv[0]);

  std::vector<const CmdlineFlag*> given;
  int result = parse_words(env, argc, argv, &given);
  if (result == kExitOk) result = check_given_flags(env, given);
  if (result != kExitOk) {
    *exit_code = result;
    return true;
  }

  if (OptsHandler_get_bool_option_value(opts, OPT_BATCH)) {
    run_batch(env);
    *exit_code = kExitOk;
    return true;
  }
  return run_interactive(env, exit_code);
}

void PellumCore_source_init_files(PellumEnv* env) {
  const char* rc = PellumCore_get_tool_rc_file_name();
  const std::string rc_name = rc != nullptr ? rc : "";

  const CString libdir(PellumCore_get_library_path());
  const std::string master = std::string(libdir.get()) + "/master" + rc_name;
  Cmd_execute_line(env, ("source -s " + quote_word(master)).c_str());

  const std::string home_rc = "~/" + rc_name;
  const CString home_expanded(Utils_tilde_expand(home_rc.c_str()));
  struct stat home_stat {};
  const bool home_exists = home_expanded != nullptr && stat(home_expanded.get(), &home_stat) == 0;
  if (home_exists) Cmd_execute_line(env, ("source -s " + quote_word(home_rc)).c_str());

  struct stat cwd_stat {};
  if (stat(rc_name.c_str(), &cwd_stat) != 0) return;
  const bool same_file = home_exists && home_stat.st_ino == cwd_stat.st_ino &&
                         home_stat.st_dev == cwd_stat.st_dev;
  if (!same_file) Cmd_execute_line(env, ("source -s " + quote_word(rc_name)).c_str());
}
