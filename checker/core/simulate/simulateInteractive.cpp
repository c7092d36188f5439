// The interactive choice of the next simulation state: the user narrows the
// candidates with constraints until few enough remain, then picks one from
// a numbered menu.
//
// SIGINT is caught for the duration of the choice by a handler that only
// records it; the reads are not restarted after the signal, so a pending
// interrupt ends the choice without a state. The previous handler is put
// back on every way out. The end of the input stream also ends the choice
// without a state (there is nobody left to answer), except when a single
// candidate remains: the answer then does not matter and it is taken.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/simulate/SimulateTransSet.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/simulate/simulateInt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void simulate_sigint_handler(int) { interrupted = 1; }

// Installs the simulation's SIGINT handler for its lifetime.
class InterruptGuard {
 public:
  InterruptGuard() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = simulate_sigint_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns on SIGINT
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~InterruptGuard() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

// One line of the input stream without its line end; false at the end of
// the input or after an interrupt.
bool read_line(std::FILE* in, std::string* line) {
  line->clear();
  for (;;) {
    errno = 0;
    const int c = std::fgetc(in);
    if (interrupted) return false;
    if (c == EOF) {
      if (errno == EINTR && !std::feof(in)) {
        std::clearerr(in);
        if (interrupted) return false;
        continue;
      }
      return false;
    }
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
}

// Whether the text holds an integer in 0..max (leading blanks allowed).
bool parse_choice(const std::string& text, int max, int* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(start, &end, 10);
  if (end == start || errno != 0 || v < 0 || v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

void simulate_choose_interactively(PellumEnv* env, BddFsm* fsm, bdd_ptr from_state,
                                   bdd_ptr next_states, bool display_all, bdd_ptr* input,
                                   bdd_ptr* state) {
  *input = nullptr;
  *state = nullptr;
  InterruptGuard guard;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* in = StreamMgr_get_input_stream(streams);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const int shown_states = get_shown_states(env);

  auto count_masked = [&](bdd_ptr set) {
    return BddEnc_count_states_of_bdd(enc, BddHandle(dd, BddEnc_apply_state_frozen_vars_mask(enc, set)).get());
  };

  BddHandle accumulated = BddHandle::one(dd);
  double count = count_masked(next_states);
  double announced = -1;
  std::string line;
  bool aborted = false;
  while (count > shown_states) {
    if (count != announced) {
      StreamMgr_print_output(
          streams, "Too many (%.0g) future states to visualize. Please specify further constraints: \n",
          count);
      announced = count;
    }
    StreamMgr_print_output(streams, "> ");
    StreamMgr_flush_streams(streams);
    if (!read_line(in, &line)) {
      aborted = true;
      break;
    }
    BddHandle constraint(dd, Simulate_get_constraints_from_string(env, line.c_str(), enc, false, false));
    if (constraint.null()) {
      StreamMgr_print_error(streams, "Try again\n");
      continue;
    }
    if (constraint.is_false()) {
      StreamMgr_print_error(streams, "Entered constraints are equivalent to the empty set. Try again.\n");
      continue;
    }
    BddHandle narrowed = constraint & accumulated;
    if (narrowed.is_false()) {
      StreamMgr_print_error(streams, "Entered expression is incompatible with old constraints. Try again.\n");
      continue;
    }
    BddHandle masked(
        dd, BddEnc_apply_state_frozen_vars_mask(enc, BddHandle(dd, bdd_and(dd, next_states, narrowed.get())).get()));
    if (masked.is_false()) {
      StreamMgr_print_error(streams, "Set of future states is EMPTY: constraints too strong? Try again.\n");
      continue;
    }
    accumulated = std::move(narrowed);
    count = BddEnc_count_states_of_bdd(enc, masked.get());
  }
  if (aborted) return;

  BddHandle masked(
      dd, BddEnc_apply_state_frozen_vars_mask(enc, BddHandle(dd, bdd_and(dd, next_states, accumulated.get())).get()));
  accumulated.reset(nullptr);
  SimulateTransSet* set = SimulateTransSet_create(fsm, enc, from_state, masked.get(), count);
  masked.reset(nullptr);

  const int max_choice =
      SimulateTransSet_print(set, !display_all, StreamMgr_get_output_ostream(streams));
  int choice = 0;
  if (max_choice < 0) {
    aborted = true;  // nothing to choose from
  } else if (max_choice < 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    // The only candidate is taken whatever is read, also at the end of the
    // input; an interrupt still ends the choice without a state.
    read_line(in, &line);
    aborted = interrupted != 0;
  } else {
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", max_choice);
    StreamMgr_flush_streams(streams);
    for (;;) {
      if (!read_line(in, &line)) {
        aborted = true;
        break;
      }
      if (line.size() <= 7 && parse_choice(line, max_choice, &choice)) break;
      StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", max_choice);
      StreamMgr_flush_streams(streams);
    }
  }
  if (!aborted) {
    StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
    SimulateTransSet_get_state_and_input(set, choice, state, input);
  }
  SimulateTransSet_destroy(set);
}
