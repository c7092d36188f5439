// The trace commands: thin shells over the cores of the trace package
// (checker/core/trace/TracePkg.h) with their option parsing and messages.
#include "checker/shell/trace/TraceCmd.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/CmdOutputRedirection.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/utils.h"

namespace {

// Implements the commands that show, load and re-execute stored traces, and the one that describes
// the trace plugins. Handlers parse their options, check trace numbers against the trace manager's
// size, and pass the result to the trace package. Both execute commands run through
// execute_command, where a partial flag selects between two parallel sets of executor functions.
// Trace numbers are 1-based at the prompt. Where output can be redirected, a local object sets
// that up before the output stream is fetched and stays in scope until the command returns.
void print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
}

// Returns 1 for use in a return statement, like the other usage functions here, so -h ends with
// the same result as a bad option.
int usage_show_traces(PellumEnv* env) {
  print_lines(env,
              {"usage: show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | "
               "trace_number[.from_state[:[to_state]]] [-p plugin] \n",
               "  -h \t\tPrints the command usage.\n",
               "  -v \t\tVerbosely prints traces content (unchanged vars also).\n",
               "  -a \t\tPrints all the currently stored traces.\n",
               "  -t \t\tPrints only the total number of currently stored traces.\n",
               "  -A \t\tPrints the trace in anonimized form.\n",
               "  -d \t\tDisables the printing of DEFINEs .\n",
               "  -m \t\tPipes output through the program specified by the \"PAGER\"\n",
               "     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n",
               "  -p plugin\tUses the specified trace plugin to explain the trace.\n",
               "  -o file\tWrites the generated output to \"file\".\n",
               "  trace_number\tThe number of the trace to be printed.\n",
               "  from_state\tLeft end of the trace slice to be printed.\n",
               "  to_state\tRight end of the trace slice to printed.\n  \t\t(if omitted, last step "
               "is assumed by default.)\n",
               "You can control the behavior of this command even through the "
               "variables:\ntraces_regex, traces_show_defines, traces_show_defines_with_next, "
               "traces_hiding_prefix\n"});
  return 1;
}

int usage_show_plugins(PellumEnv* env) {
  print_lines(env, {"usage: show_plugins [-h]  [-n  plugin_index | -a]\n",
                    "  -h                Prints the command usage.\n",
                    "  -a                Shows all registered plugins.\n",
                    "  -n plugin_index   Shows only the description of the specified "
                    "plugin_index.\n"});
  return 1;
}

int usage_read_trace(PellumEnv* env) {
  print_lines(env, {"usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n  -h \t Prints "
                    "the command usage.\n  -u \t Output a warning instead of an error for every "
                    "undefined symbol.\n  -s \t Output a warning instead of an error for every "
                    "symbol placed in \n \t inappropriate trace section.\n  -i file_name  Option "
                    "-i is deprecated.\n  file-name     Trace is read from a given XML file.\n"});
  return 1;
}

// Prints the block that follows the -e line of the help text, so the choices shown are the
// executors registered at that moment, of the requested kind only.
void print_executor_list(PellumEnv* env, bool partial) {
  TraceMgr* mgr = traces_of(env);
  StreamMgr* s = streams_of(TraceMgr_get_environment(mgr));
  array_t* ids = partial ? TraceMgr_get_partial_trace_executor_ids(mgr)
                         : TraceMgr_get_complete_trace_executor_ids(mgr);
  // An empty list gets its own line, so the help never announces registered executors and then
  // names none.
  if (array_n(ids) == 0) {
    StreamMgr_print_error(s, "\t\t(no %s trace executors registered yet.)\n",
                          partial ? "partial" : "complete");
  } else {
    StreamMgr_print_error(s, "\t\t(must be one of the following registered executors)\n");
    for (int i = 0; i < array_n(ids); ++i) {
      const char* name = array_fetch(const char*, ids, i);
      const char* desc = partial ? TraceMgr_get_partial_trace_executor_desc(mgr, name)
                                 : TraceMgr_get_complete_trace_executor_desc(mgr, name);
      StreamMgr_print_error(s, "\t\t%s - %s\n", name, desc);
    }
    StreamMgr_print_error(s, "\n");
  }
  // The id array belongs to this function once it is returned and is released on both branches.
  // The names are read from it before that.
  array_free(ids);
}

// Help is written in pieces because the two commands differ in the synopsis and in -r, and because
// the executor list has to appear directly under -e and before trace_number.
int usage_execute(PellumEnv* env, bool partial) {
  if (partial) {
    print_lines(env, {"usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] "
                      "[-a | trace_number]\n"});
  } else {
    print_lines(env, {"usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | "
                      "trace_number]\n"});
  }
  print_lines(env, {"  -h \t\tPrints the command usage.\n",
                    "  -v \t\tVerbosely prints execution steps.\n",
                    "  -a \t\tExecutes all the currently stored traces.\n"});
  if (partial) print_lines(env, {"  -r \t\tPerforms restart on complete states (deprecated).\n"});
  print_lines(env, {"  -m \t\tPipes output through the program specified by the \"PAGER\"\n     "
                    "\t\tenvironment variable if defined, else through the UNIX\n     \t\tcommand "
                    "\"more\".\n",
                    "  -o file\tWrites the generated output to \"file\". This option \n     \t\tis "
                    "incompatible with -m.\n",
                    "  -e executor\tSelects an executor to perform trace re-execution.\n"});
  print_executor_list(env, partial);
  print_lines(env, {"  trace_number\tThe number of the trace to be executed.\n"});
  return 1;
}

// A decimal number followed by nothing; *rest points after the digits.
bool parse_whole_long(const char* text, long* value, const char** rest) {
  // Starting from null lets the fallback below point rest at the whole text if the conversion
  // leaves end unset. For "12" rest ends at the terminator and the result is true; for "12x" rest
  // is "x" and the result is false.
  char* end = nullptr;
  const bool ok = Utils_str_to_long(text, &end, value) == 0;
  *rest = end != nullptr ? end : text;
  return ok && **rest == '\0';
}

// "trace_number[.from_state[:[to_state]]]"; false after the message.
bool parse_trace_slice(PellumEnv* env, const char* text, int* number, int* from, int* to) {
  StreamMgr* s = streams_of(env);
  char* end = nullptr;
  long n = 0;
  // The number may be followed by the end of the text or by a dot. "3.2:5" stops at the dot with n
  // equal to 3, while "3x" is rejected. Whether such a trace exists is left to the caller.
  if (Utils_str_to_long(text, &end, &n) != 0 || (*end != '\0' && *end != '.')) {
    StreamMgr_print_error(
        s, "Error: \"%s\" is not a valid trace number (must be a positive  integer).\n", text);
    return false;
  }
  *number = static_cast<int>(n);
  *from = 0;
  *to = 0;
  // A bare "3" leaves from and to at 0, the values set just above.
  if (*end == '\0') return true;
  const char* p = end + 1;
  long f = 0;
  // The state number may end the text or be followed by a colon. For "3.2:5" this reads 2 and
  // leaves end at the colon.
  if (Utils_str_to_long(p, &end, &f) != 0 || (*end != '\0' && *end != ':')) {
    StreamMgr_print_error(s, "Error: \"%s\" is not a valid state number (must be an integer).\n",
                          p);
    return false;
  }
  *from = static_cast<int>(f);
  // "3.2" has no colon, so to keeps its 0, which differs from the -1 stored for an open right end.
  if (*end == '\0') return true;
  p = end + 1;
  // A trailing colon, as in "3.2:", asks for everything up to the last step, which is passed on as
  // -1.
  if (*p == '\0') {
    *to = -1;
    return true;
  }
  long t = 0;
  // Nothing may follow the right end, so "3.2:5x" fails here. An explicit 0, as in "3.2:0", is
  // stored as -1, just like the omitted end.
  if (Utils_str_to_long(p, &end, &t) != 0 || *end != '\0') {
    StreamMgr_print_error(s, "Error: \"%s\" is not a valid state number (must be an integer).\n",
                          p);
    return false;
  }
  *to = t == 0 ? -1 : static_cast<int>(t);
  return true;
}

// Checks run in a fixed order: options, an available executor, redirection, stored traces, then
// operands. Having no traces is not a failure and returns 0, even if the operands would have been
// refused.
int execute_command(PellumEnv* env, int argc, const char** argv, bool partial) {
  TraceMgr* mgr = traces_of(env);
  StreamMgr* s = streams_of(env);
  int verbosity = 0;
  bool all = false;
  bool pager = false;
  bool restart = false;
  const char* file = nullptr;
  std::string engine;
  bool has_engine = false;
  UtilGetopt opt;
  // The option strings differ only in r, so -r given to the complete-trace command falls to the
  // default branch and prints its usage.
  for (int c; (c = opt.next(argc, argv, partial ? "hvarmo:e:" : "hvamo:e:")) != -1;) {
    switch (c) {
      // Each -v raises the level by one, so "-v -v" passes a verbosity of 2.
      case 'v': ++verbosity; break;
      case 'a': all = true; break;
      case 'r':
        restart = true;
        StreamMgr_print_error(s, "Warning: Option -r is deprecated\n");
        break;
      case 'm':
        // The pager and an output file exclude each other. Each case tests for the other one, so
        // the conflict is caught in either order.
        if (file != nullptr) return usage_execute(env, partial);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_execute(env, partial);
        file = opt.optarg;
        break;
      case 'e': {
        engine = opt.optarg;
        if (restart) engine += "_r";
        // The name is looked up at once among executors of the matching kind, so a complete-trace
        // executor is not accepted for partial traces unless it is registered there too.
        const bool known = partial ? TraceMgr_get_partial_trace_executor(mgr, engine.c_str()) != nullptr
                                   : TraceMgr_get_complete_trace_executor(mgr, engine.c_str()) != nullptr;
        if (!known) {
          StreamMgr_print_error(s, "Error: \"%s\" is not a valid executor\n", engine.c_str());
          return usage_execute(env, partial);
        }
        has_engine = true;
        break;
      }
      default:
        return usage_execute(env, partial);
    }
  }
  const bool none_registered = partial ? TraceMgr_get_default_partial_trace_executor(mgr) == nullptr
                                       : TraceMgr_get_default_complete_trace_executor(mgr) == nullptr;
  // A default executor matters only when -e was not given, since a name accepted above has already
  // been found in the registry.
  if (!has_engine && none_registered) {
    StreamMgr_print_error(
        s, "No valid executor found. Model must be built in order to perform trace re-execution.\n");
    return 1;
  }
  // Must stay a named local of the whole function: as a temporary it would be destroyed at the end
  // of this statement, before any trace is executed.
  const CmdOutputRedirection redirection(env, pager, file);
  if (redirection.failed()) return 1;
  const int count = TraceMgr_get_size(mgr);
  if (count == 0) {
    StreamMgr_print_error(s, "There are no traces currently available.\n");
    return 0;
  }
  const int operands = argc - opt.optind;
  // With -a a trace number has no meaning, so the combination is refused instead of one being
  // ignored.
  if (all && operands > 0) return usage_execute(env, partial);
  if (operands > 1) return usage_execute(env, partial);
  // "-a" executes every stored trace (0 asks the trace manager for all of
  // them); without it the last stored trace is executed.
  int number = all ? 0 : count;
  if (operands == 1) {
    long n = 0;
    const char* rest = nullptr;
    if (!parse_whole_long(argv[opt.optind], &n, &rest)) {
      StreamMgr_print_error(s, "Error: \"%s\" is not a valid value (must be a positive integer).\n",
                            rest);
      return 1;
    }
    // The comparison uses the long value before it is narrowed to int, so a number too large for
    // int is refused rather than wrapped into the range. With 3 traces stored, 1 to 3 pass, and 0
    // is refused, which keeps it reserved for -a.
    if (n < 1 || n > count) {
      StreamMgr_print_error(s,
                            "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n",
                            static_cast<int>(n), count);
      return 1;
    }
    number = static_cast<int>(n);
  }
  // Fetched after the redirection is in place, so the executor writes to the stream in force now.
  std::FILE* out = StreamMgr_get_output_stream(s);
  // Null tells the core that no executor was named. Otherwise the pointer refers to the local
  // string, which lives until the call below has returned.
  const char* name = has_engine ? engine.c_str() : nullptr;
  return partial ? Trace_execute_partial_traces(env, mgr, out, name, verbosity, number)
                 : Trace_execute_traces(env, mgr, out, name, verbosity, number);
}

// A symbol table may exist while it is still empty, so at least one variable is required as well
// before the model counts as available.
bool flat_model_available(PellumEnv* env) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  return st != nullptr && SymbTable_get_vars_num(st) > 0;
}

}  // namespace

int CommandShowTraces(PellumEnv* env, int argc, const char** argv) {
  TraceMgr* mgr = traces_of(env);
  StreamMgr* s = streams_of(env);
  // Starts from the trace manager's default plugin, which -p replaces.
  int plugin = TraceMgr_get_default_plugin(mgr);
  bool verbose = false;
  bool all = false;
  bool count_only = false;
  bool obfuscate = false;
  bool no_defines = false;
  bool pager = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hvAatmp:o:d")) != -1;) {
    switch (c) {
      case 'p': {
        long n = 0;
        const char* rest = nullptr;
        // The index is 0-based and checked as a long before narrowing. With 4 plugins registered,
        // 0 to 3 are accepted.
        if (!parse_whole_long(opt.optarg, &n, &rest) || n < 0 ||
            n >= TraceMgr_get_plugin_size(mgr)) {
          StreamMgr_print_error(s,
                                "Error: \"%s\" is not a valid trace plugin value for \"show_traces "
                                "-p\" command line option.\n",
                                opt.optarg);
          return usage_show_traces(env);
        }
        plugin = static_cast<int>(n);
        break;
      }
      case 'v': verbose = true; break;
      case 'a': all = true; break;
      case 't': count_only = true; break;
      case 'A': obfuscate = true; break;
      case 'd': no_defines = true; break;
      case 'm':
        if (file != nullptr) return usage_show_traces(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_traces(env);
        file = opt.optarg;
        break;
      default:
        return usage_show_traces(env);
    }
  }
  // Verbose output is obtained by switching plugins: plugin 0 becomes plugin 1. With another
  // plugin chosen, by -p or by default, -v changes nothing and says so; "-v -p 0" still ends up
  // with 1, because this runs after the loop.
  if (verbose) {
    if (plugin == 0) {
      plugin = 1;
    } else {
      StreamMgr_print_error(s, "Warning: -v option ignored.\n");
    }
  }
  const int count = TraceMgr_get_size(mgr);
  // An empty store is reported as a normal result, before operands are looked at.
  if (count == 0) {
    StreamMgr_print_error(s, "There are no traces currently available.\n");
    return 0;
  }
  const int operands = argc - opt.optind;
  // Trace numbers run from 1 to count, so the default is the last trace in the store.
  int number = count;
  int from = 0;
  int to = 0;
  if (all) {
    if (operands > 0) return usage_show_traces(env);
  } else if (operands > 1) {
    return usage_show_traces(env);
  } else if (operands == 1 && !parse_trace_slice(env, argv[opt.optind], &number, &from, &to)) {
    // The parser has already printed its message, so nothing more is reported here.
    return 1;
  }
  // Catches zero, negative and too large numbers, since the slice parser checks only the form of
  // the text. With -a the number is not used for the selection and is not tested.
  if (!all && (number < 1 || number > count)) {
    StreamMgr_print_error(s, "Invalid trace number (valid values are 1-%d).\n", count);
    return 1;
  }
  // Set up after the arguments are accepted, so a refused trace number does not open the pager or
  // the output file. The count printed for -t still comes after it.
  const CmdOutputRedirection redirection(env, pager, file);
  if (redirection.failed()) return 1;
  // With -t the command stops after the count and no trace content is printed.
  if (count_only) {
    if (count == 1) {
      StreamMgr_print_output(s, "There is %d trace currently available.\n", count);
    } else {
      StreamMgr_print_output(s, "There are %d traces currently available.\n", count);
    }
    return 0;
  }
  // The options begin with the environment's settings, and this function owns the object until the
  // destroy call below. A return added in between would leak it.
  TraceOpt* opts = TraceOpt_create_from_env(env);
  TraceOpt_set_obfuscate(opts, obfuscate);
  // -d can only turn the defines off. Without it the setting taken from the environment stays as
  // it is.
  if (no_defines) TraceOpt_set_show_defines(opts, false);
  TraceOpt_set_out_stream(opts, StreamMgr_get_output_stream(s));
  // The result is kept in a variable because the indentation reset and the destruction of the
  // options must happen whether or not printing succeeded.
  const int result = TraceMgr_show_traces(env, plugin, all, number, opts, count, from, to);
  StreamMgr_reset_indent_size(s);
  TraceOpt_destroy(opts);
  return result;
}

int CommandShowPlugins(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  bool all = false;
  // -1 stands for no index given, and is also what is passed on when neither option is used.
  int index = -1;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:a")) != -1;) {
    switch (c) {
      case 'a':
        if (index >= 0) return usage_show_plugins(env);
        all = true;
        break;
      case 'n': {
        // Once -a has been seen, -n is skipped without its value being parsed. In the other order,
        // -a after an index of 0 or more prints the usage text.
        if (all) break;
        long n = 0;
        const char* rest = nullptr;
        if (!parse_whole_long(opt.optarg, &n, &rest)) {
          StreamMgr_print_error(
              s, "Error: \"%s\" is not a valid value for\"-show_plugins\" command line option.\n",
              rest);
          return usage_show_plugins(env);
        }
        index = static_cast<int>(n);
        break;
      }
      default:
        return usage_show_plugins(env);
    }
  }
  return TraceMgr_show_plugins(env, all, index);
}

int CommandReadTrace(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  // Both checks are strict by default; -u and -s each relax one of them to a warning.
  bool halt_on_undefined = true;
  bool halt_on_wrong_section = true;
  const char* deprecated_file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "husi:")) != -1;) {
    switch (c) {
      case 'u': halt_on_undefined = false; break;
      case 's': halt_on_wrong_section = false; break;
      case 'i':
        StreamMgr_print_error(s, "Warning: option -i is deprecated feature.\n");
        deprecated_file = opt.optarg;
        break;
      default:
        return usage_read_trace(env);
    }
  }
  const int operands = argc - opt.optind;
  const char* file = deprecated_file;
  // The file name comes either from -i or from the single operand. With -i any operand is an
  // error, so the two sources cannot compete.
  if (deprecated_file != nullptr) {
    if (operands > 0) {
      StreamMgr_print_error(s, "Error: unknown option is provided to command : %s\n",
                            argv[opt.optind]);
      return 1;
    }
  } else {
    if (operands == 0) {
      StreamMgr_print_error(s, "Error: Input XML file has to be provided.\n");
      return 1;
    }
    if (operands > 1) {
      StreamMgr_print_error(s, "Error: Only one input XML file can be specified.\n");
      return 1;
    }
    file = argv[opt.optind];
  }
  // Covers both sources of the name. By this point file is non-null, because the branch above
  // either kept the -i value or took the operand.
  if (file[0] == '\0') {
    StreamMgr_print_error(s, "Error: Input XML file name is empty.\n");
    return 1;
  }
  // Tested before loading because the trace refers to symbols of the model, and those must be in
  // the symbol table to be resolved.
  if (!flat_model_available(env)) {
    StreamMgr_print_error(s,
                          "The flat model must be built before (Use the command "
                          "\"build_flat_model\")\n");
    return 1;
  }
  Trace* trace =
      Trace_load_from_xml_file(env, nullptr, file, halt_on_undefined, halt_on_wrong_section);
  // A trace that fails to load is never registered, so the store keeps its contents.
  if (trace == nullptr) {
    StreamMgr_print_error(s, "Unable to load trace from XML File \"%s\".\n", file);
    return 1;
  }
  const int index = TraceMgr_register_trace(traces_of(env), trace);
  // Registration returns a 0-based index. Adding 1 gives the number to type for show_traces: the
  // first trace has index 0 and is announced as 1.
  StreamMgr_print_output(s, "Trace is stored at %d index \n", index + 1);
  return 0;
}

// False selects complete traces, which means the complete-trace executors and no -r option.
int CommandExecuteTraces(PellumEnv* env, int argc, const char** argv) {
  return execute_command(env, argc, argv, false);
}

// True selects the partial-trace executors and admits -r.
int CommandExecutePartialTraces(PellumEnv* env, int argc, const char** argv) {
  return execute_command(env, argc, argv, true);
}

// Binds each command name to its handler. These names are also spelled out in the usage texts, so
// renaming a command means changing both.
void Trace_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "show_traces", CommandShowTraces, 0, true);
  Cmd_add_command(env, "show_plugins", CommandShowPlugins, 0, true);
  Cmd_add_command(env, "read_trace", CommandReadTrace, 0, true);
  Cmd_add_command(env, "execute_traces", CommandExecuteTraces, 0, true);
  Cmd_add_command(env, "execute_partial_traces", CommandExecutePartialTraces, 0, true);
}
