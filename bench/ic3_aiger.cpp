// ic3_aiger: checks the first property of an AIGER circuit with the IC3
// library and prints the verdict as hardware model checkers do: "0" when the
// property holds, "1" followed by the witness in the AIGER witness format
// when it is violated, "2" when unknown. Options are the library's own
// ("-a ic3" is the default; "-h" prints them); "--stats" prints the engine's
// statistics on the error stream. A justice witness is closed on every latch
// of the circuit, and every witness is replayed on the circuit before it is
// printed. Errors (unreadable or malformed circuit, unknown option, engine
// failure) go to the error stream with exit status 1.
//
//   ic3_aiger [--stats] [-OPTION VALUE]... FILE.aig
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aiger/Aiger.h"
#include "aiger/AigerSim.h"
#include "ic3lib/Witness.h"
#include "ic3lib/zorlic3.h"

namespace {

int fail(const std::string& msg) {
  std::cerr << "ic3_aiger: " << msg << std::endl;
  return 1;
}

std::string usage_text(zorlic3_handle* h) {
  std::string text = "usage: ic3_aiger [--stats] [-OPTION VALUE]... FILE.aig\n";
  char* help = zorlic3_get_options_help(h);
  if (help) text += help;
  zorlic3_free_memory(help);
  return text;
}

// Ends the process once the answer is out: the engine's solvers and graphs
// are not taken apart one allocation at a time (a tenth of the run on
// circuits answered in a few SAT calls); the system takes the memory back.
[[noreturn]] void finish() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  zorlic3_handle* h = zorlic3_new();
  struct Free {
    zorlic3_handle* h;
    ~Free() { zorlic3_free(h); }
  } free_handle{h};
  std::string file;
  bool stats = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << usage_text(h);
      return 0;
    }
    if (arg == "--stats") {
      stats = true;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      if (i + 1 >= argc) return fail("missing argument for option " + arg);
      if (zorlic3_set_option(h, argv[i], argv[i + 1]) != 0) return fail(zorlic3_last_error(h));
      i++;
      continue;
    }
    if (!file.empty()) return fail("more than one circuit given ('" + file + "' and '" + arg + "')");
    file = arg;
  }
  if (file.empty()) {
    std::cerr << usage_text(h);
    return 1;
  }
  aiger* a = aiger_init();
  struct Reset {
    aiger* a;
    ~Reset() { aiger_reset(a); }
  } reset_circuit{a};
  if (const char* err = aiger_open_and_read_from_file(a, file.c_str())) return fail(err);
  bool justice = a->num_bad == 0 && (a->num_outputs != 1 || a->num_justice > 0);
  if (justice && a->num_justice == 0) return fail("the circuit has no bad-state or justice property");
  if (zorlic3_load_aiger(h, a) != 0) return fail("cannot load the circuit");
  int r = zorlic3_prove(h, 0);
  if (r < 0) return fail(std::string("check failed: ") + zorlic3_last_error(h));
  if (stats) {
    if (char** st = zorlic3_get_stats(h)) {
      for (size_t i = 0; st[i]; i += 2) {
        std::cerr << st[i] << " " << st[i + 1] << "\n";
        zorlic3_free_memory(st[i]);
        zorlic3_free_memory(st[i + 1]);
      }
      zorlic3_free_memory(st);
    }
  }
  if (r != 1) {
    std::cout << r << std::endl;
    finish();
  }
  std::string text, why;
  if (!zorlic3::zorlic3_aiger_witness_text(h, a, justice, text, why)) return fail("internal error: " + why);
  if (!aiger_replay_witness(a, text, why)) return fail("internal error: the witness does not replay (" + why + ")");
  std::cout << text << std::flush;
  finish();
}
