// Entry point of the vantor executable.
//
// Installs the tool identity, creates the environment, brings the packages
// up, registers the base command-line flags, parses the command line and runs
// batch or interactive mode, then takes everything down again (unless the
// interactive run asked to leave at once) and returns the run's exit code.
// That last quit leaves the model's large structures to the system unless
// the run asked for its memory back (PellumCore_quit_at_exit).
//
// The run happens on a thread of its own with a large stack: expressions are
// walked recursively (type checking, flattening, printing, the boolean and
// decision-diagram encodings), and a user's long flat sum or conjunction of
// many thousand terms is as deep as it is long. The stack is only reserved;
// memory is taken as deep as a walk really goes. When the thread cannot be
// made, the run happens on the main thread as before.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/PackageTable.h"
#include "app/VantorIdentity.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StackDepth.h"

// The environment of a run that ended with "quit -x".
PellumEnv* vantor_abandoned_env = nullptr;

namespace {

struct Run {
  int argc;
  char** argv;
  int exit_code = 0;
};

int run(int argc, char** argv) {
  PellumCoreInitPair packages[VANTOR_LAYER_PACKAGES];
  for (int i = 0; i < VANTOR_LAYER_PACKAGES; ++i) packages[i] = Vantor_layer_packages[i];

  Vantor_install_identity();

  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, packages, VANTOR_LAYER_PACKAGES);
  PellumCore_register_base_cmdline_options(env);

  int exit_code = 0;
  if (!PellumCore_parse_cmdline_and_run(env, argc, argv, &exit_code)) {
    // "quit -x": leave at once, packages still up. The environment is kept
    // whole and reachable rather than half torn down; the process's end
    // reclaims everything.
    vantor_abandoned_env = env;
    return exit_code;
  }
  PellumCore_quit_at_exit(env);
  PellumEnv_destroy(env);
  return exit_code;
}

// The heap's first growth (the top pad above) is offered to the system as
// huge pages: a run touches its heap a page at a time as it grows, and a
// model of a thousand variables faulted in thousands of small pages, a
// tenth of its time. A hint only: where it is refused, or once the heap
// grows past that first stretch, pages stay small.
void offer_heap_as_huge_pages() {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // A block larger than what the heap holds yet makes it grow by the pad.
  void* block = std::malloc(std::size_t{1} << 20);
  if (block == nullptr) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHuge - 1);
  std::free(block);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

void* run_on_thread(void* arg) {
  auto* r = static_cast<Run*>(arg);
  r->exit_code = run(r->argc, r->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Every line reaches the standard output and error when it is printed, on
  // a file or a pipe as on a terminal: the progress lines of a long command
  // are there while it runs, and a run ended by a signal keeps every line it
  // printed, whole (a line printed in pieces is written at its end).
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
  // One thread allocates at a time (this one only waits), so the run's
  // thread takes the main heap: a thread's own heap grows a page or two at a
  // time, each growth a system call, where the main heap grows in larger
  // steps.
  mallopt(M_ARENA_MAX, 1);
  // A large circuit fills and frees tables of tens of megabytes: kept in the
  // heap (not mapped apart below 32 MiB), grown 64 MiB at a time and given
  // back only past 256 MiB free, their memory is reused instead of being
  // faulted in afresh (a fifth of the system time of reading and checking
  // one).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  offer_heap_as_huge_pages();
  Run r{argc, argv};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return run(argc, argv);
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attr, Utils_run_stack_bytes()) == 0 &&
                    pthread_create(&thread, &attr, run_on_thread, &r) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return run(argc, argv);
  // Signals sent to the process go to the running thread: an interrupt
  // must break its blocking reads (the line editor's among them), which a
  // handler run on this waiting thread would not.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(thread, nullptr);
  return r.exit_code;
}
