// Signal handling of the shell: handlers set flags only; the interpreter and
// long-running code act on them at safe points.
#include "checker/core/cmd/cmdSignals.h"

#include <csignal>
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "satsolver/SystemUtils.h"

namespace {

// 0: no interrupt; 1: an interrupt not yet reported; 2: reported, the
// command unwinding. An interrupt stays in force until the command that it
// ended returns to the interpreter: a catch point inside the command (a
// loop over properties that survives a failing one) meets it again at the
// next check point instead of carrying on.
volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_flush_request = 0;
// A command's own request that the SAT searches stop (an engine that met
// its bound): an interrupt that is no interrupt of the user.
bool g_stop_request = false;

bool stop_test() { return g_interrupt != 0 || g_stop_request; }
// The stream manager SIGUSR1 flushes (one shell per process).
StreamMgr *g_usr1_streams = nullptr;

extern "C" void cmd_sigint_handler(int) { g_interrupt = 1; }
extern "C" void cmd_sigusr1_handler(int) { g_flush_request = 1; }

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

} // namespace

void cmd_signals_init(PellumEnv *env) {
  g_usr1_streams = cmd_streams(env);
  install(SIGUSR1, cmd_sigusr1_handler);
  // The SAT searches of every engine ask the interrupt flag now and then.
  Lumisat::setStopTest(stop_test);
}

void cmd_signals_quit(PellumEnv *env) {
  if (g_usr1_streams == cmd_streams(env))
    g_usr1_streams = nullptr;
}

void cmd_service_sigusr1() {
  if (g_flush_request == 0)
    return;
  g_flush_request = 0;
  if (g_usr1_streams != nullptr)
    StreamMgr_flush_streams(g_usr1_streams);
}

void cmd_sigint_catch(PellumEnv *) { install(SIGINT, cmd_sigint_handler); }

void cmd_sigint_ignore() { install(SIGINT, SIG_IGN); }

int cmd_take_interrupt() {
  const int state = g_interrupt;
  g_interrupt = 0;
  return state;
}

bool Cmd_interrupt_pending() { return g_interrupt != 0; }

void Cmd_request_search_stop(bool stop) { g_stop_request = stop; }

void cmd_report_interrupt(PellumEnv *env) {
  StreamMgr *streams = cmd_streams(env);
  // Said also while an engine's own output is muted (a check on a cone).
  std::FILE *out = StreamMgr_get_unmuted_output_stream(streams);
  if (out == StreamMgr_get_output_stream(streams)) {
    StreamMgr_print_output(streams, "Interrupt\n");
  } else if (out != nullptr) {
    std::fputs("Interrupt\n", out);
    std::fflush(out);
  }
  if (cmd_is_interactive(env) && !PellumEnv_get_flag(env, CMD_FLAG_REENTRANT)) {
    const char *program = get_program_name(env);
    StreamMgr_print_error(
        streams, "Warning: %s status may be not consistent. Use 'reset' command if needed.\n",
        program != nullptr ? program : "NULL");
  }
}

void Cmd_check_interrupt(PellumEnv *env) {
  cmd_service_sigusr1();
  if (g_interrupt == 0) return;
  if (g_interrupt == 1) cmd_report_interrupt(env);
  g_interrupt = 2;
  ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (errmgr != nullptr)
    ErrorMgr_jump_to_context(errmgr);
}
