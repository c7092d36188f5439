// Small extended models for the synthesis tests, and the environment with
// the safety layer that runs the synthesis commands on them.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/tests/support/ModelShell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

namespace synth_test {

// A sensor s1 that can get stuck at its last reading, and a redundant twin
// s2 that always reads v, which toggles: a stuck s1 differs from s2 at once.
constexpr const char* kSensor = R"(MODULE main
VAR
  v : boolean;
  stuck : boolean;
  s1 : boolean;
  s2 : boolean;
IVAR
  f : boolean;
ASSIGN
  init(v) := FALSE;
  next(v) := !v;
  init(stuck) := FALSE;
  next(stuck) := stuck | f;
  init(s1) := FALSE;
  next(s1) := next(stuck) ? s1 : next(v);
  init(s2) := FALSE;
  next(s2) := next(v);
)";

// A valve that can get stuck closed and a backup line that the controllable
// input sw switches to for good; only the flow is observable.
constexpr const char* kValve = R"(MODULE main
VAR
  stuck : boolean;
  backup : boolean;
  flow : boolean;
IVAR
  f : boolean;
  sw : boolean;
ASSIGN
  init(stuck) := FALSE;
  next(stuck) := stuck | f;
  init(backup) := FALSE;
  next(backup) := backup | sw;
  flow := backup | !stuck;
)";

// One of two valves is broken, which one is hidden; the observable input
// test tells it on every step. Switching to the broken valve gives no flow:
// a plan must look at test before its second switch.
constexpr const char* kTwoValves = R"(MODULE main
VAR
  broken : {a, b};
  use : {none, a, b};
  flow : boolean;
IVAR
  test : boolean;
  to_a : boolean;
  to_b : boolean;
TRANS test <-> broken = a
ASSIGN
  next(broken) := broken;
  init(use) := none;
  next(use) := case to_a & !to_b : a; to_b & !to_a : b; TRUE : use; esac;
  flow := (use = a & broken = b) | (use = b & broken = a);
)";

// The valve of kValve whose backup line may be broken from the start
// (hidden): switching over then brings no flow.
constexpr const char* kBrokenBackup = R"(MODULE main
VAR
  stuck : boolean;
  backup : boolean;
  broken : boolean;
  flow : boolean;
IVAR
  f : boolean;
  sw : boolean;
ASSIGN
  init(stuck) := FALSE;
  next(stuck) := stuck | f;
  init(backup) := FALSE;
  next(backup) := backup | sw;
  next(broken) := broken;
  flow := (backup & !broken) | !stuck;
)";

// The valve of kValve as an instance l, with a state variable named state
// and a constant named l_flow.
constexpr const char* kNamedLine = R"(MODULE line
VAR
  stuck : boolean;
  backup : boolean;
  flow : boolean;
IVAR
  f : boolean;
  sw : boolean;
ASSIGN
  init(stuck) := FALSE;
  next(stuck) := stuck | f;
  init(backup) := FALSE;
  next(backup) := backup | sw;
  flow := backup | !stuck;
MODULE main
VAR
  l : line;
  state : {ok, l_flow};
ASSIGN
  state := l.flow ? ok : l_flow;
)";

inline std::vector<PellumCoreInitPair> safety_layer() {
  return {{VantorCore_init, VantorCore_quit}, {VantorShell_init, VantorShell_quit}};
}

// The whole text of a file.
inline std::string read_all(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// xmllint's verdict on the file: true when it is not installed.
inline bool xmllint_accepts(const std::string& file) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return true;
  return std::system(("xmllint --noout " + file + " 2> /dev/null").c_str()) == 0;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The test name of a case of a parameterised test: its name with every
// character a test name cannot hold replaced by "_".
template <class Case> std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace synth_test
