// The commands of the shell itself. Every handler parses its options with
// its own UtilGetopt, prints its usage on the error stream (result 1) for
// "-h" and for every wrong option or argument, results on the output stream.
// `source` is also the engine of the interactive shell ("source -ip -").
#include "checker/shell/cmd/cmdCmd.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {

// Carries out the shell's general-purpose commands: leaving, running scripts, echoing text,
// managing aliases, showing help and history, and reporting CPU time. A handler gets the
// environment and the split words and returns a CMD_ code, which source_loop reads to decide
// whether to take the next line or hand the code to its caller. Walks over the command and alias
// tables go through callbacks whose void pointer carries what the walk needs. Cmd_init_cmd
// registers the handlers, so it has to run before a line naming them can be executed. Apart from
// g_previous_total, no changing state is kept at namespace level here.
constexpr char kSource[] = "shell/cmd/cmdCmd";

StreamMgr *streams(PellumEnv *env) { return cmd_streams(env); }

// Prints the lines of a usage message on the error stream; returns 1.
int print_usage_lines(PellumEnv *env, std::initializer_list<const char *> lines) {
  // Each line is an argument of "%s" and not the format itself, so a percent sign in a usage text
  // would be printed as it stands.
  for (const char *line : lines)
    StreamMgr_print_error(streams(env), "%s", line);
  // Handing back the failure code lets a handler return the usage call directly. It also makes an
  // explicit -h count as a failed command, which stops a script run by source_loop.
  return CMD_FAILURE;
}

// Parses options that all lead to the usage message; true when there was one.
bool has_any_option(int argc, const char **argv, const char *letters, int *optind) {
  UtilGetopt opt;
  bool any = false;
  // The loop goes on after the first hit, so optind is taken when the options are used up,
  // whatever the answer is.
  while (opt.next(argc, argv, letters) != -1)
    any = true;
  *optind = opt.optind;
  return any;
}

// --- quit ------------------------------------------------------------------------

int usage_quit(PellumEnv *env) {
  return print_usage_lines(env,
                           {"usage: quit [-h] [-s] | [-x] \n", "   -h  Prints the command usage.\n",
                            "   -s  Frees all the used memory before quitting.\n",
                            "   -x  Exits abruptly and silently.\n"});
}

// --- source -----------------------------------------------------------------------

int usage_source(PellumEnv *env) {
  return print_usage_lines(env, {"usage: source [-h] [-p] [-s] [-x] file_name [args]\n",
                                 "\t-h Prints the command usage.\n",
                                 "\t-p Supplies prompt before reading each line.\n",
                                 "\t-s Silently ignores nonexistent file.\n",
                                 "\t-x Echoes each line as it is executed.\n"});
}

// Options of one source call, filled by CommandSource. source_loop reads all but silent, which
// matters only for opening the file.
struct SourceFlags {
  // Set by -i: the end of input does not end the loop at once, lines enter the history, and a line
  // changed by history substitution is shown.
  bool interactive = false;
  bool prompt = false;
  bool silent = false;
  bool echo = false;
};

// The counter is compared before it is raised. With 4, the first five ends of input in a row print
// the hint about quit (counter 0 to 4), and the sixth, with the counter at 5, leaves the loop.
constexpr int kMaxEndsOfInput = 4;

// Reads and runs the lines of fp; the result of the loop.
int source_loop(PellumEnv *env, std::FILE *fp, const SourceFlags &flags) {
  // The buffer serves twice: for the line as read and, after history substitution, for the line
  // that is executed.
  std::vector<char> buffer(CMD_LINE_BUFFER_SIZE);
  int ends_of_input = 0;
  for (;;) {
    // The end-of-file mark of a FILE is sticky. Without clearing it, a terminal that delivered one
    // end of input could keep reporting it, and the retries counted below would be of no use.
    std::clearerr(fp);
    std::string prompt;
    if (flags.prompt) {
      // Fetched anew for each line, so a command that changes the prompt takes effect on the next
      // one. Without -p the reader gets a null pointer, not an empty prompt.
      const char *p = PellumCore_get_prompt_string();
      prompt = p != nullptr ? p : "";
    }
    const CmdLineRead read =
        cmd_read_command_line(env, buffer.data(), CMD_LINE_BUFFER_SIZE, fp, flags.prompt ? prompt.c_str() : nullptr);
    // A refused line fails like a failing command: a script stops there.
    if (read == CmdLineRead::kRefused) return CMD_FAILURE;
    const char *line = buffer.data();
    if (read == CmdLineRead::kEnd) {
      // For a script the end of the file is the normal way out. It counts as success, since a
      // failing line would have returned earlier.
      if (!flags.interactive)
        return CMD_OK;
      if (ends_of_input > kMaxEndsOfInput) {
        // Tells a shell that ran out of input from one left by the quit command, as both return
        // CMD_QUIT.
        PellumEnv_set_flag(env, CMD_FLAG_INPUT_EXHAUSTED, true);
        return CMD_QUIT;
      }
      ++ends_of_input;
      const char *program = get_program_name(env);
      StreamMgr_print_error(streams(env), "\nUse \"quit\" to leave %s.\n",
                            program != nullptr ? program : "NULL");
      continue;
    }
    if (flags.echo)
      StreamMgr_print_output(streams(env), "%s", line);
    int changed = 0;
    const char *command = Cmd_history_substitute(env, buffer.data(), &changed);
    // A null result ends the loop as a failure, in the interactive shell as well, and the line
    // reaches neither the history nor Cmd_execute_line.
    if (command == nullptr)
      return CMD_FAILURE;
    if (changed != 0 && flags.interactive)
      StreamMgr_print_output(streams(env), "%s\n", command);
    // Copied out first because the returned pointer may lie inside the buffer, and strncpy has
    // undefined behaviour when source and destination overlap.
    const std::string text = command;
    // strncpy writes no terminator when the text fills the whole count, hence the explicit one
    // below. An expansion longer than the buffer is cut.
    std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
    buffer.back() = '\0';
    // Recorded before execution, so a line that fails or quits is kept too, and the history
    // command finds itself as the last entry. Lines read without -i are not recorded here.
    if (flags.interactive && buffer[0] != '\0') {
      Cmd_history_append(env, buffer.data());
      if (std::FILE *history = Cmd_get_history_file()) {
        std::fprintf(history, "%s\n", buffer.data());
        // Flushed line by line, so the entry is handed over even if the command about to run ends
        // the process abruptly.
        std::fflush(history);
      }
    }
    const int status = Cmd_execute_line(env, buffer.data());
    // Quit codes and failures take the same way out, with or without -i. Going on after a failed
    // interactive command is therefore up to the caller.
    if (status != CMD_OK)
      return status;
    // Reached only after a command that succeeded, so an end of input seen before it no longer
    // counts.
    ends_of_input = 0;
  }
}

// --- echo ---------------------------------------------------------------------------

int usage_echo(PellumEnv *env) {
  return print_usage_lines(env, {"usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n",
                                 "   -h \t\tPrints the command usage.\n",
                                 "   -2 \t\tRedirects to the standard error.\n",
                                 "   -n \t\tDoes not output the trailing newline.\n",
                                 "   -o filename \tRedirects the output to the specified file.\n",
                                 "   -a \t\tAppends the output to the end of the file specified \n"
                                 "      \t\tby the option -o\n"});
}

// --- help ---------------------------------------------------------------------------

int usage_help(PellumEnv *env) {
  return print_usage_lines(env, {"usage: help [-a] [-h] [command]\n",
                                 "   -h \t\tPrints the command usage.\n",
                                 "   -a \t\tPrints help for all internal (hidden) commands.\n"});
}

// The format "%-35s" in list_one_command repeats this number, so both have to change together.
constexpr int kHelpColumnWidth = 35;

// State of one walk over the command table, passed to list_one_command as its void pointer.
// Between two calls on_line is 0 or 1, because a second name ends the line.
struct HelpListing {
  PellumEnv *env;
  bool internal;
  int on_line = 0; // names on the current line
  // Names shown so far; zero makes CommandHelp print an empty line.
  int printed = 0;
};

void list_one_command(const CommandDescr *descr, void *arg) {
  auto *l = static_cast<HelpListing *>(arg);
  // A leading underscore marks an internal command. A listing shows either the internal commands
  // or the others, so help -a leaves the ordinary ones out.
  const bool is_internal = descr->name[0] == '_';
  if (is_internal != l->internal)
    return;
  StreamMgr *s = streams(l->env);
  ++l->printed;
  // A name of 35 or more characters would leave no blank before the next column, so it gets a line
  // of its own. If a 4-character name is already waiting on the current line, that line is ended
  // first.
  if (static_cast<int>(std::strlen(descr->name)) >= kHelpColumnWidth) {
    if (l->on_line == 1)
      StreamMgr_print_output(s, "\n");
    StreamMgr_print_output(s, "%s\n", descr->name);
    l->on_line = 0;
    return;
  }
  StreamMgr_print_output(s, "%-35s", descr->name);
  if (++l->on_line == 2) {
    StreamMgr_print_output(s, "\n");
    l->on_line = 0;
  }
}

// Resolves an alias to its first word, then tries the help table, then the command's own -h. With
// hist defined as "history 5", help hist shows the help for history. The alias is followed one
// level only.
int help_for_command(PellumEnv *env, const char *name) {
  std::string command = name;
  if (const AliasDescr *alias = Cmd_alias_lookup(env, name))
    command = alias->argv[0];
  const char *text = Cmd_help_get(env, command.c_str());
  if (text == nullptr && Cmd_command_defined(env, command.c_str())) {
    // A registered command without a help text: its usage stands in for it,
    // as "-h" prints it (on the error stream).
    Cmd_dispatch(env, CmdWords{command, "-h"});
    // The result of the dispatch is dropped because a usage message reports failure, although here
    // it is just what was asked for.
    return CMD_OK;
  }
  if (text == nullptr) {
    StreamMgr_print_error(streams(env), "Unfound help for command: %s.\n", command.c_str());
    return CMD_FAILURE;
  }
  std::FILE *pager = Cmd_open_pager(env);
  if (pager == nullptr)
    return CMD_FAILURE;
  std::fprintf(pager, "%s\n", text);
  Cmd_close_pager(pager);
  return CMD_OK;
}

// --- history ------------------------------------------------------------------------

int usage_history(PellumEnv *env) {
  return print_usage_lines(env,
                           {"usage: history [-h] [num]\n", "   -h \t\tPrints the command usage.\n",
                            "   num \t\tPrints the last num commands.\n"});
}

constexpr int kDefaultHistoryCount = 30;

// A positive decimal number, or -1.
int positive_number(const char *word) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would be taken for an overflow.
  errno = 0;
  const long v = std::strtol(word, &end, 10);
  // The tests catch, in order, text without digits, trailing characters, overflow of long, zero or
  // negative values, and values that fit a long but not an int. So 25 gives 25, while 0, -3, 12x
  // and 99999999999 give -1.
  if (end == word || *end != '\0' || errno != 0 || v <= 0 || v > INT_MAX)
    return -1;
  return static_cast<int>(v);
}

// --- _memory_profile ----------------------------------------------------------------

int usage_memory_profile(PellumEnv *env) {
  return print_usage_lines(
      env, {"usage: _memory_profile [-h] [-f <filename>]", "[-p] [-u <units>] <filenames>\n",
            "   -h\t\tPrints the command usage.\n", "   -f <file>\tFile to read the purify dump",
            " from. The default is \"purify.log\".\n",
            "   -p\t\tPrints also the packages that do not ", "allocate any memory.\n",
            "   -u <units>\tUnits to print the memory usage", " in. It may be b for bytes\n",
            "     \t\tk for kilobytes, m for megabytes and ", "g for gigabytes.\n"});
}

// --- _show_help ---------------------------------------------------------------------

int usage_show_help(PellumEnv *env) {
  return print_usage_lines(env, {"usage: _show_help [-f] [-h]\n",
                                 "   -f \t\tPrints the long help for all commands.\n",
                                 "      \t\tBy default the short help is printed.\n"});
}

constexpr char kSeparator[] =
    "==============================================================================\n";
constexpr std::size_t kShowHelpBufferSize = 1023; // at most 1,022 characters

// Gathers the names during the table walk, so that the commands can be run after it is over and
// not from inside the callback. The names are copies.
struct ShowHelp {
  PellumEnv *env;
  bool long_help;
  std::vector<std::string> names;
};

void collect_name(const CommandDescr *descr, void *arg) {
  static_cast<ShowHelp *>(arg)->names.emplace_back(descr->name);
}

void show_long_help(PellumEnv *env, const char *name) {
  StreamMgr *s = streams(env);
  const CString library(PellumCore_get_library_path());
  char path[kShowHelpBufferSize];
  const int n = std::snprintf(path, sizeof path, "%s/help/%sCmd.txt", library != nullptr ? library.get() : "", name);
  // snprintf returns the length it wanted, not the length it wrote, so the result compared with
  // the buffer size tells a cut path from a complete one before the file is opened.
  Utils_check_snprintf(n, sizeof path, kSource, __LINE__, "CommandShowHelp");
  std::FILE *f = Utils_open_input_file(path, "r");
  if (f == nullptr) {
    StreamMgr_print_error(s, "The manual for the command '%s'is not available.\n", name);
    return;
  }
  std::FILE *err = StreamMgr_get_error_stream(s);
  // The copy below writes to the FILE directly, so pending output goes out first to keep the
  // order.
  StreamMgr_flush_streams(s);
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (err != nullptr)
      std::fwrite(chunk, 1, got, err);
  }
  std::fclose(f);
}

// --- time ----------------------------------------------------------------------------

long g_previous_total = 0; // total CPU milliseconds at the previous `time`

} // namespace

// ==== handlers ==========================================================================

int CommandQuit(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  // The first option decides and the rest of the line is not looked at: quit -s -x acts as quit
  // -s. Nothing ends here; the code travels back through source_loop to its caller.
  for (int c; (c = opt.next(argc, argv, "hsx")) != -1;) {
    if (c == 's')
      return CMD_QUIT_FREE;
    if (c == 'x')
      return CMD_QUIT_ABRUPT;
    return usage_quit(env);
  }
  if (opt.optind != argc)
    return usage_quit(env);
  return CMD_QUIT;
}

// Opens the file, lets source_loop run its lines and maps the outcome. A sourced line may itself
// be a source command, and a failure in the inner script then fails the outer line too.
int CommandSource(PellumEnv *env, int argc, const char **argv) {
  SourceFlags flags;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hipsx")) != -1;) {
    switch (c) {
    case 'i':
      flags.interactive = true;
      break;
    case 'p':
      flags.prompt = true;
      break;
    case 's':
      flags.silent = true;
      break;
    case 'x':
      flags.echo = true;
      break;
    default:
      return usage_source(env);
    }
  }
  if (opt.optind >= argc)
    return usage_source(env);

  char *resolved = nullptr;
  std::FILE *fp = Cmd_file_open(env, argv[opt.optind], "r", &resolved, flags.silent);
  // Takes over the resolved name before the first return that follows, so it is released when the
  // open fails as well.
  const CString real(resolved);
  // With -s a file that cannot be opened counts as success, so an optional script may be missing
  // without stopping the caller.
  if (fp == nullptr)
    return flags.silent ? CMD_OK : CMD_FAILURE;
  // The file is closed on every way out, also when an error unwinds.
  const std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(fp != stdin ? fp : nullptr,
                                                                &std::fclose);
  const int status = source_loop(env, fp, flags);
  // Standard input is no script to name, so it gets no such message. With nested scripts the
  // innermost one reports first.
  if (fp != stdin && status > 0) {
    StreamMgr_print_error(streams(env), "aborting 'source %s'\n",
                          real ? real.get() : argv[opt.optind]);
  }
  // Applies to positive results only; any other code goes up as source_loop returned it.
  if (status > 0 && get_on_failure_script_quits(env))
    return CMD_SOURCE_FAILED_QUIT;
  return status;
}

int CommandEcho(PellumEnv *env, int argc, const char **argv) {
  bool to_error = false;
  bool newline = true;
  bool append = false;
  const char *file_name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ha2no:")) != -1;) {
    switch (c) {
    case 'a':
      append = true;
      break;
    case '2':
      to_error = true;
      break;
    case 'n':
      newline = false;
      break;
    case 'o':
      file_name = opt.optarg;
      break;
    default:
      return usage_echo(env);
    }
  }
  StreamMgr *s = streams(env);
  std::FILE *file = nullptr;
  if (file_name != nullptr) {
    // -a has a meaning only together with -o; without it an existing file is emptied.
    file = std::fopen(file_name, append ? "a" : "w");
    if (file == nullptr) {
      StreamMgr_print_error(s, "echo: unable to open file %s for writing.\n", file_name);
      ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "echo: an error occured");
    }
  }
  std::string text;
  // A blank follows every word, the last one included: echo a b gives "a b " and then the newline,
  // unless -n was given.
  for (int i = opt.optind; i < argc; ++i) {
    text += argv[i];
    text += ' ';
  }
  if (newline)
    text += '\n';
  // An open file takes the text even when -2 was given as well.
  if (file != nullptr) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  } else if (to_error) {
    StreamMgr_print_error(s, "%s", text.c_str());
  } else {
    StreamMgr_print_output(s, "%s", text.c_str());
  }
  return CMD_OK;
}

// The number of words picks the action: none lists all aliases, one shows that alias, more define
// one. So alias hist history 5 stores hist with the two words history and 5.
int CommandAlias(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind)) {
    return print_usage_lines(
        env, {"usage: alias [-h] [command [string]]\n", "   -h \t\tPrints the command usage.\n"});
  }
  const int words = argc - optind;
  // Captures nothing, so it can serve as a plain function pointer for the alias walk; the stream
  // manager comes in through arg.
  auto print_alias = [](const AliasDescr *alias, void *arg) {
    StreamMgr *s = static_cast<StreamMgr *>(arg);
    StreamMgr_print_output(s, "%s\t", alias->name);
    for (int i = 0; i < alias->argc; ++i)
      StreamMgr_print_output(s, " %s", alias->argv[i]);
    StreamMgr_print_output(s, "\n");
  };
  if (words == 0) {
    Cmd_for_each_alias(env, print_alias, streams(env));
  } else if (words == 1) {
    // An unknown name prints nothing and still succeeds.
    if (const AliasDescr *alias = Cmd_alias_lookup(env, argv[optind]))
      print_alias(alias, streams(env));
  } else {
    Cmd_alias_define(env, argv[optind], words - 1, argv + optind + 1);
  }
  return CMD_OK;
}

int CommandUnalias(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind) || optind >= argc) {
    return print_usage_lines(
        env, {"usage: unalias [-h] alias_names\n", "   -h \t\tPrints the command usage.\n"});
  }
  for (int i = optind; i < argc; ++i)
    Cmd_alias_remove(env, argv[i]);
  return CMD_OK;
}

int CommandHelp(PellumEnv *env, int argc, const char **argv) {
  bool internal = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ah")) != -1;) {
    if (c != 'a')
      return usage_help(env);
    internal = true;
  }
  // With a command name -a has no effect; it only selects what the listing shows.
  const int words = argc - opt.optind;
  if (words == 1)
    return help_for_command(env, argv[opt.optind]);
  if (words > 1)
    return usage_help(env);
  HelpListing listing{env, internal};
  Cmd_for_each_command(env, list_one_command, &listing);
  // Ends a half-filled last line, or prints an empty line when no name was listed.
  if (listing.on_line == 1 || listing.printed == 0)
    StreamMgr_print_output(streams(env), "\n");
  return CMD_OK;
}

int CommandHistory(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind) || argc - optind > 2)
    return usage_history(env);
  int count = kDefaultHistoryCount;
  bool numbers = true;
  for (int i = optind; i < argc; ++i) {
    const char *word = argv[i];
    // A word beginning with -h is accepted here in second place only, where it drops the line
    // numbers; any other dashed word leads to the usage.
    if (word[0] == '-') {
      if (i == optind || std::strncmp(word, "-h", 2) != 0)
        return usage_history(env);
      numbers = false;
      continue;
    }
    count = positive_number(word);
    if (count < 0)
      return usage_history(env);
  }
  const int size = Cmd_history_size(env);
  // With 12 entries and a count of 5, first is 7 and the numbers shown are 8 to 12. A count of 30
  // starts at the oldest entry.
  const int first = size > count ? size - count : 0;
  StreamMgr *s = streams(env);
  for (int i = first; i < size; ++i) {
    if (numbers)
      StreamMgr_print_output(s, "%d\t", i + 1);
    StreamMgr_print_output(s, "%s\n", Cmd_history_get(env, i));
  }
  return CMD_OK;
}

int CommandTime(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind) || optind != argc) {
    return print_usage_lines(env, {"usage: time [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  // The start time is stored as the pointer value itself, hence the cast to an integer and no
  // dereference.
  const auto start = reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, CMD_START_TIME_KEY));
  const long total = Cmd_cpu_time_ms() + 1 - static_cast<long>(start);
  // The first figure covers the time since the previous call: totals of 1500 and then 4000 make
  // the second call print 2.50 and 4.00. The first call in a process prints the same figure twice.
  StreamMgr_print_output(streams(env), "elapse: %2.2f seconds, total: %2.2f seconds\n",
                         static_cast<double>(total - g_previous_total) / 1000.0,
                         static_cast<double>(total) / 1000.0);
  g_previous_total = total;
  return CMD_OK;
}

int CommandUsage(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind) || optind != argc) {
    return print_usage_lines(env, {"usage: usage [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  StreamMgr *s = streams(env);
  // The statistics go to the FILE directly, so pending output has to leave first.
  StreamMgr_flush_streams(s);
  Cmd_print_cpu_stats(StreamMgr_get_output_stream(s));
  return CMD_OK;
}

int CommandWhich(PellumEnv *env, int argc, const char **argv) {
  int optind = 1;
  if (has_any_option(argc, argv, "h", &optind) || argc - optind != 1) {
    return print_usage_lines(
        env, {"usage: which [-h] file_name\n", "   -h \t\tPrints the command usage.\n"});
  }
  char *resolved = nullptr;
  // Opening the file is how the lookup is done: the name comes back through resolved, and the
  // stream is not read.
  std::FILE *fp = Cmd_file_open(env, argv[optind], "r", &resolved, false);
  const CString real(resolved);
  if (fp != nullptr) {
    StreamMgr_print_output(streams(env), "%s\n", real.get());
    // Standard input can be what the lookup hands out, and it must stay open for the shell.
    if (fp != stdin)
      std::fclose(fp);
  }
  return CMD_OK;
}

int CommandMemoryProfile(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "f:hpu:")) != -1;) {
    if (c == 'h' || c == '?')
      return usage_memory_profile(env);
  }
  // Returns CMD_OK in spite of the message, so a script containing this command goes on.
  StreamMgr_print_error(streams(env), "Command not available: Pellum has not been ");
  StreamMgr_print_error(streams(env), "compiled with purify.\n");
  return CMD_OK;
}

int CommandShowHelp(PellumEnv *env, int argc, const char **argv) {
  ShowHelp show{env, false, {}};
  UtilGetopt opt;
  // -h is not among the letters and reaches the usage as an unknown option. The loop below depends
  // on that: it also runs _show_help -h, which would otherwise start the listing again without
  // end.
  for (int c; (c = opt.next(argc, argv, "f")) != -1;) {
    if (c != 'f')
      return usage_show_help(env);
    show.long_help = true;
  }
  Cmd_for_each_command(env, collect_name, &show);
  StreamMgr *s = streams(env);
  for (const std::string &name : show.names) {
    StreamMgr_print_error(s, "%s", kSeparator);
    if (show.long_help) {
      show_long_help(env, name.c_str());
    } else {
      StreamMgr_print_error(s, "COMMAND = %s\n", name.c_str());
      char line[kShowHelpBufferSize];
      const int n = std::snprintf(line, sizeof line, "%s -h", name.c_str());
      Utils_check_snprintf(n, sizeof line, kSource, __LINE__, "CommandShowHelp");
      // Each command prints its own usage. The result is ignored, since a usage message reports
      // failure; quit -h prints its text and does not leave.
      Cmd_execute_line(env, line);
    }
    StreamMgr_print_error(s, "%s", kSeparator);
  }
  return CMD_OK;
}

// ==== registration ==========================================================================

void Cmd_init_cmd(PellumEnv *env) {
  Cmd_add_command(env, "alias", CommandAlias, 0, true);
  Cmd_add_command(env, "echo", CommandEcho, 0, true);
  Cmd_add_command(env, "help", CommandHelp, 0, true);
  Cmd_add_command(env, "quit", CommandQuit, 0, true);
  Cmd_add_command(env, "source", CommandSource, 0, true);
  Cmd_add_command(env, "unalias", CommandUnalias, 0, true);
  Cmd_add_command(env, "time", CommandTime, 0, true);
  Cmd_add_command(env, "usage", CommandUsage, 0, true);
  Cmd_add_command(env, "history", CommandHistory, 0, true);
  Cmd_add_command(env, "which", CommandWhich, 0, true);
  // The leading underscore of this name and the next is what list_one_command tests to keep them
  // out of the plain help listing.
  Cmd_add_command(env, "_memory_profile", CommandMemoryProfile, 0, true);
  Cmd_add_command(env, "_show_help", CommandShowHelp, 0, true);
  Cmd_help_init(env);
}

void Cmd_quit_cmd(PellumEnv *env) { Cmd_help_quit(env); }
