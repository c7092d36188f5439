// The TraceExecutor command group: write_trace_exec_c_model writes a C
// program that checks XML traces against the model.
#include "engines/shell/trace_executor/TraceExecutorCmd.h"

#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/trace_executor/TraceExecutor.h"

namespace {

// Also serves -h, which falls into the default case of the option switch, so help returns 1 like a
// wrong call.
int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_trace_exec_c_model [-h] [-r] -f <fname>\n");
  StreamMgr_print_error(s, "  -h \t\t Prints the command usage.\n");
  StreamMgr_print_error(s, "  -r \t\t Remove completness check to the generated code.\n");
  StreamMgr_print_error(s, "  -f <fname>\t Write the C execution source code to the given file.\n");
  return 1;
}

int CommandWriteTraceExecCModel(PellumEnv* env, int argc, const char** argv) {
  const char* file = nullptr;
  // The completeness check is generated unless -r turns it off.
  bool complete = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hrf:")) != -1;) {
    switch (c) {
      case 'f': file = opt.optarg; break;
      case 'r': complete = false; break;
      default: return usage(env);
    }
  }
  // -f is mandatory and has no fallback to the shell's output; leftover arguments are refused as
  // well.
  if (file == nullptr || opt.optind != argc) return usage(env);
  StreamMgr* s = streams_of(env);
  // Checked before the machine is fetched, so the writer below starts from a model that is built.
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(s), false) != 0) return 1;
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  // The writer receives the file name and not an open stream. An error it raises ends in status 1,
  // and the success message below is skipped.
  const bool done = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                   [&] { TraceExecutor_write_c_model(env, fsm, file, complete); });
  if (!done) return 1;
  // The messages go to the error stream, which keeps them out of the command's regular output.
  StreamMgr_print_error(s, "Generated file \"%s\"\n", file);
  // The file name is put into the suggested command as given: with -f t.c the text reads "cc -O1
  // -o trace_executor t.c -lexpat".
  StreamMgr_print_error(s,
                        "To compile it use a command like the following (a C compiler and the expat XML "
                        "library are all it needs):\n\"cc -O1 -o trace_executor %s -lexpat\"\n\n",
                        file);
  return 0;
}

}  // namespace

void TraceExecutor_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "write_trace_exec_c_model", CommandWriteTraceExecCModel, 0, true);
}

void TraceExecutor_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "write_trace_exec_c_model"); }
