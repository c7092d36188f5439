// Shared pieces of the sugar command tests: small models over a, b and c,
// reading a written file, and the verdict of a "-- ... is true/false" line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// A fixed cycle of four states.
inline constexpr const char* kSugarCycleModel = R"(MODULE main
VAR a : boolean; b : boolean; c : boolean; s : 0..3;
ASSIGN
  init(s) := 0;
  next(s) := (s + 1) mod 4;
  a := s = 0 | s = 2;
  b := s = 1;
  c := s != 3;
)";

// A small nondeterministic machine.
inline constexpr const char* kSugarMachineModel = R"(MODULE main
VAR a : boolean; b : boolean; c : boolean;
ASSIGN
  init(a) := TRUE;
  next(a) := b;
  init(b) := FALSE;
  next(b) := !b | c;
)";

inline std::string sugar_read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "true" or "false" from the first verdict line, else "none: " and the text.
inline std::string sugar_verdict_of(const std::string& out) {
  if (out.find("is true") != std::string::npos) return "true";
  if (out.find("is false") != std::string::npos) return "false";
  return "none: " + out;
}
