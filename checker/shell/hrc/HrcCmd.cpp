// The hierarchy dump commands. They check that the module hierarchy exists,
// open the output (a file given with -o, else the output stream), hand the
// options to Hrc_dump_model and close what they opened.
#include "checker/shell/hrc/HrcCmd.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The text goes through "%s", so a percent sign in a usage line is printed as it stands instead of
// being read as a conversion.
void print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
}

// Does nothing unless the verbosity level is above 0. The text is passed as an argument of "%s"
// because callers build it from file and format names, which may hold percent signs.
void log_progress(PellumEnv* env, const std::string& text) {
  if (!opt_verbose_level_above(env, 0)) return;
  Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "%s", text.c_str());
}

// Returns 1 so that a command can leave with "return usage_dump(env)". Asking for help with -h
// therefore gives the same status as a wrong option.
int usage_dump(PellumEnv* env) {
  print_lines(env, {"usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n",
                    "  -h \t\tPrints the command usage.\n",
                    "  -f format\tDumps in the given format (debug, smv or xml)\n",
                    "  -o filename\tDumps output to \"filename\"\n",
                    "  -d \t\tRenames every module name appending the suffix \"_hrc\"\n",
                    "  -i Disable indentation.\n"});
  return 1;
}

int usage_write(PellumEnv* env) {
  print_lines(env, {"usage: hrc_write_model [-h] [-o filename] [-d]\n", "  -h \t\tPrints the command usage.\n",
                    "  -o filename\tWrites output to \"filename\"\n",
                    "  -d Renames every module name appending the suffix \"_hrc\"\n"});
  return 1;
}

// The hierarchy is built once its root instantiates a module (the
// flattening names the root "main").
bool hierarchy_is_built(PellumEnv* env) {
  // A null root counts as built here, so that check_hierarchy goes on to its second test and
  // prints the other message. Only a root that exists but has no name makes the result false.
  auto* root = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  return root == nullptr || HrcNode_get_name(root) != nullptr;
}

// 0 when the hierarchy can be dumped; otherwise prints why and returns 1.
int check_hierarchy(PellumEnv* env) {
  // This test comes first because a nameless root can still be present in the environment: the
  // user is then told which command to run, not that the structure is missing.
  if (!hierarchy_is_built(env)) {
    StreamMgr_print_output(streams_of(env), "The HRC structure was not built, use command flatten_hierarchy\n");
    return 1;
  }
  if (!PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) {
    StreamMgr_print_output(streams_of(env), "The HRC structure is not available, cannot dump the model\n");
    return 1;
  }
  return 0;
}

// The -o file (mode "w") or the output stream; null after a message when the
// file cannot be opened.
std::FILE* open_output(PellumEnv* env, const std::string* file_name) {
  // This stream is borrowed from the stream manager, while a file opened below belongs to the
  // caller. Both kinds must be handed to close_output, which tells them apart.
  if (file_name == nullptr) return StreamMgr_get_output_stream(streams_of(env));
  std::FILE* file = std::fopen(file_name->c_str(), "w");
  if (file == nullptr) StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", file_name->c_str());
  return file;
}

// Flushes in both cases, but closes only a stream that is not the manager's current output stream.
// The output stream must not be replaced between open_output and this call, or the comparison
// would take the borrowed stream for an owned one.
void close_output(PellumEnv* env, std::FILE* file) {
  std::fflush(file);
  if (file != StreamMgr_get_output_stream(streams_of(env))) std::fclose(file);
}

}  // namespace

int CommandHrcDumpModel(PellumEnv* env, int argc, const char** argv) {
  std::string format_text;
  bool has_format = false;
  std::string file_name;
  bool has_file = false;
  bool use_suffix = false;
  bool indent = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:f:di")) != -1;) {
    // Options are only recorded here and nothing is opened yet, so with "-o a -o b" just b is
    // created. The letter h has no case of its own and reaches the default branch, which prints
    // the usage.
    switch (c) {
      case 'f':
        format_text = opt.optarg;
        has_format = true;
        break;
      case 'o':
        file_name = opt.optarg;
        has_file = true;
        break;
      case 'd': use_suffix = true; break;
      case 'i': indent = false; break;
      default: return usage_dump(env);
    }
  }
  if (opt.optind != argc) return usage_dump(env);
  if (!has_format) {
    StreamMgr_print_output(streams_of(env), "Dump format not specified!\n");
    return usage_dump(env);
  }
  // Checked before open_output, because mode "w" empties an existing file: a missing hierarchy
  // leaves the user's file untouched.
  if (check_hierarchy(env) != 0) return 1;

  std::FILE* out = open_output(env, has_file ? &file_name : nullptr);
  if (out == nullptr) return 1;
  log_progress(env, "Dumping hrc model in format '" + format_text + "' into file '" +
                        (has_file ? file_name : std::string("stdout")) + "'...");

  const int format = Hrc_dump_format_from_string(format_text.c_str());
  // The output is already open at this point, so this path has to close it before returning.
  if (format == HRC_DUMP_FORMAT_INVALID) {
    StreamMgr* s = streams_of(env);
    StreamMgr_print_error(s, "Invalid format '%s'\n", format_text.c_str());
    StreamMgr_print_error(s, "Valid formats are: %s\n", Hrc_dump_format_names());
    close_output(env, out);
    return 1;
  }
  Hrc_dump_model(env, format, out, use_suffix, indent);
  close_output(env, out);
  return 0;
}

int CommandHrcWriteModel(PellumEnv* env, int argc, const char** argv) {
  std::string file_name;
  bool has_file = false;
  bool use_suffix = false;
  bool help = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:d")) != -1;) {
    switch (c) {
      // Help is only noted, not acted on, so that the deprecation warning after the loop is
      // printed before the usage text.
      case 'h': help = true; break;
      case 'o':
        file_name = opt.optarg;
        has_file = true;
        break;
      case 'd': use_suffix = true; break;
      default: break;  // unknown letters are passed over
    }
  }
  StreamMgr_print_error(streams_of(env), "Warning: %s has been deprecated in favor of %s\n", argv[0],
                        "hrc_dump_model -f smv");
  if (help || opt.optind != argc) return usage_write(env);
  if (check_hierarchy(env) != 0) return 1;

  std::FILE* out = open_output(env, has_file ? &file_name : nullptr);
  if (out == nullptr) return 1;
  log_progress(env, "Writing hrc model into file \"" + (has_file ? file_name : std::string("stdout")) + "\"..");
  // The format is fixed to SMV and indentation stays on, as this command has no -f or -i. A
  // nonzero result becomes exit status 1, but only after the stream has been closed.
  const bool failed = Hrc_dump_model(env, HRC_DUMP_FORMAT_SMV, out, use_suffix, true);
  log_progress(env, ".. done.\n");
  close_output(env, out);
  return failed ? 1 : 0;
}

void Hrc_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "hrc_write_model", CommandHrcWriteModel, 0, false);
  Cmd_add_command(env, "hrc_dump_model", CommandHrcDumpModel, 0, false);
}

// The names must match those given to Cmd_add_command in Hrc_init_cmd; a command added there needs
// its removal here.
void Hrc_quit_cmd(PellumEnv* env) {
  Cmd_remove_command(env, "hrc_write_model");
  Cmd_remove_command(env, "hrc_dump_model");
}
