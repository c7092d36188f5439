// The Plenix command group: its options (registered once) and its five
// commands: synth_parse_xml loads the three specification files, cleans the
// model and builds the synthesis specification; synth_drosk_fdir,
// synth_dump_result_xml, synth_dump_change and synth_print_drosk_stats
// write the synthesis results back in the front end's formats.
#include "safety/core/plenix/PlenixCmd.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/plenix/IOUtil.h"
#include "safety/core/plenix/PlenixOptions.h"
#include "safety/core/plenix/plenix.h"

namespace {

// Registers five shell commands from one table and runs them. Each handler checks its arguments,
// calls the function that does the work and returns 0 or 1, or passes on that function's own
// result. synth_parse_xml goes first in a session's data flow: it fills the package's
// specification holder and stores the synthesis specification in the environment. Plenix_Cmd_init
// sets up the options before the commands, and Plenix_Cmd_quit removes the commands by name.
int usage(PellumEnv* env, const char* text, const char* command) {
  StreamMgr_print_error(streams_of(env), text, command);
  return 1;
}

// Scans the single option "-o <file>"; false after the usage.
bool only_output_option(PellumEnv* env, int argc, const char** argv, const char** path) {
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:")) != -1;) {
    // usage returns 1, so comparing it with 0 prints the text and yields false in one expression.
    if (c != 'o') return usage(env, "usage: %s [-o <file>] \n", argv[0]) == 0;
    *path = opt.optarg;
  }
  // Operands left after the options are refused too. Without -o, *path keeps the caller's null;
  // with several, the last one wins.
  if (opt.optind != argc) return usage(env, "usage: %s [-o <file>] \n", argv[0]) == 0;
  return true;
}

// Every failure gives 1, never a negative result: the shell takes a negative
// result for "leave" (-1 is quit, -3 a failed script), so a file that fails
// to read would end the run as if it had succeeded.
int CommandSynthParseXml(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  // Only the second character of the first argument is looked at, so "-q" is quiet and so is
  // "-quiet". The test for an empty argument comes first, because argv[1][1] would lie past its
  // terminator.
  const bool quiet = argc > 1 && argv[1][0] != '\0' && argv[1][1] == 'q';
  if (!OptsHandler_get_bool_option_value(opt_handler(env), "synth_plenix")) {
    StreamMgr_print_error(s, "Error: pellum should be executed with -synth_plenix\n");
    return 1;
  }
  PlenixSpecification* spec = spec_holder(env, SpecPackage::kPlenix);
  std::FILE* out = StreamMgr_get_output_stream(s);
  // The files are loaded in a fixed order, and each is printed before the next is read. A failure
  // therefore ends the command after the output of the files that did load.
  if (PLENIX_load_task_file(env, spec) != 0) {
    StreamMgr_print_error(s, "Error: the PLENIX task file could not be read\n");
    return 1;
  }
  if (!quiet) {
    PLENIX_print_task_file(env, spec, out);
    StreamMgr_print_output(s, "\n");
  }
  if (PLENIX_load_mission_file(env, spec) != 0) {
    StreamMgr_print_error(s, "Error: the PLENIX mission file could not be read\n");
    return 1;
  }
  if (!quiet) {
    PLENIX_print_mission_file(env, spec, out);
    StreamMgr_print_output(s, "\n");
  }
  if (PLENIX_load_fdirspec_file(env, spec) != 0) {
    StreamMgr_print_error(s, "Error: the PLENIX fdirspec file could not be read\n");
    return 1;
  }
  if (quiet) {
    StreamMgr_print_output(s, "PLENIX specification files loaded.\n");
  } else {
    PLENIX_print_fdirspec_file(env, spec, out);
    StreamMgr_print_output(s, "\n");
  }
  StreamMgr_print_output(s, "Cleaning the model...");
  if (!plenix_clean_model(env)) {
    // Ends the "Cleaning the model..." line, which is still open at this point.
    StreamMgr_print_output(s, "\n");
    return 1;
  }
  StreamMgr_print_output(s, "done.\n");
  // Reached only when all three files are loaded and the model is cleaned; the earlier returns
  // leave the environment's specification and flag untouched.
  PellumEnv_set_value(env, SYNTH_SPECIFICATION, Plenix_build_synthesis_specification(env, spec));
  PellumEnv_set_flag(env, SYNTH_EXPLICIT_VALUE_EXPR, true);
  StreamMgr_print_output(s, "Synthesis specification created.\n");
  return 0;
}

// Returns 1 so that the handler can return the call directly as its failure result.
int UsageSynthDroskFdir(PellumEnv* env, const char* command) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-o <file>] -p {1,2}\n", command);
  StreamMgr_print_error(s, "\t -o <file>: output files\n");
  StreamMgr_print_error(s, "\t -p {1,2}:");
  StreamMgr_print_error(s, "\t\t 1 - FDIR + FR Interface \n");
  StreamMgr_print_error(s, "\t\t 2 - FR Implementation\n");
  return 1;
}

int CommandSynthDroskFdir(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  // Stays 0 when no -p is given, and is handed on like that together with a null path when -o is
  // absent too.
  int mode = 0;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:p:")) != -1;) {
    if (c == 'o') {
      path = opt.optarg;
    } else if (c == 'p' && (opt.optarg[0] == '1' || opt.optarg[0] == '2')) {
      // Turns the digit into its number: '2' - '0' is 2. Another first character goes to the usage
      // branch.
      mode = opt.optarg[0] - '0';
    } else {
      return UsageSynthDroskFdir(env, argv[0]);
    }
  }
  if (opt.optind != argc) return UsageSynthDroskFdir(env, argv[0]);
  // This call reports success as true, the reverse of the shell's 0, hence the explicit 1 and 0
  // below.
  if (!Plenix_DroskFDIR(env, path, mode)) {
    StreamMgr_print_output(streams_of(env), "synth_drosk_fdir failed.\n");
    return 1;
  }
  StreamMgr_print_output(streams_of(env), "synth_drosk_fdir completed.\n");
  return 0;
}

int CommandSynthDumpResultXml(PellumEnv* env, int argc, const char** argv) {
  // Argument handling is left to the shared command; plenix_fill_result_xml is passed as the
  // callback that supplies this package's part.
  return spec_dump_result_command(env, argc, argv, SpecPackage::kPlenix, plenix_fill_result_xml);
}

int CommandSynthDumpChange(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  if (!only_output_option(env, argc, argv, &path)) return 1;
  return drosk_dump_changes_command(env, path);
}

int CommandSynthPrintDroskStats(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  if (!only_output_option(env, argc, argv, &path)) return 1;
  return Plenix_print_stats(env, path);
}

// Pairs a command name with its handler. A command added to the table is registered by the loop in
// Plenix_Cmd_init, but its name must also go into the list in Plenix_Cmd_quit to be removed.
struct PlenixCommand {
  const char* name;
  int (*handler)(PellumEnv*, int, const char**);
};

// In the order of registration.
constexpr PlenixCommand kCommands[] = {
    {"synth_drosk_fdir", CommandSynthDroskFdir},
    {"synth_dump_result_xml", CommandSynthDumpResultXml},
    {"synth_print_drosk_stats", CommandSynthPrintDroskStats},
    {"synth_dump_change", CommandSynthDumpChange},
    {"synth_parse_xml", CommandSynthParseXml},
};

}  // namespace

void Plenix_Cmd_init(PellumEnv* env) {
  Plenix_init_options(env);
  for (const PlenixCommand& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, false);
}

void Plenix_Cmd_quit(PellumEnv* env) {
  for (const char* name :
       {"synth_drosk_fdir", "synth_parse_xml", "synth_dump_result_xml", "synth_print_drosk_stats", "synth_dump_change"}) {
    // Stops at the first name that cannot be removed, so the names after it are not tried.
    if (!Cmd_remove_command(env, name)) break;
  }
}
