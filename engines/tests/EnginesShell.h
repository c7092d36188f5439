// A shell environment with the engines layer, for the engines' command
// tests, and readers of the commands' verdict lines.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "checker/tests/support/ModelShell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"

class EnginesShell : public ModelShell {
 public:
  EnginesShell() : ModelShell({{OmbrelCore_init, OmbrelCore_quit}, {OmbrelShell_init, OmbrelShell_quit}}) {}
};

// The verdicts ("true", "false", "unknown") of the "-- ..." result lines,
// keyed by the property's text (engines print properties in their own
// order; "is true." and "is true" alike).
inline std::map<std::string, std::string> engines_verdicts(const std::string& out) {
  std::map<std::string, std::string> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-- ", 0) != 0) continue;
    std::string verdict;
    size_t at = std::string::npos;
    for (const char* word : {"true", "false", "unknown"}) {
      at = line.rfind(std::string(" is ") + word);
      if (at != std::string::npos) {
        verdict = word;
        break;
      }
    }
    if (verdict.empty()) continue;
    std::string key = line.substr(3, at - 3);
    for (const char* head : {"LTL specification ", "specification ", "invariant "})
      if (key.rfind(head, 0) == 0) key = key.substr(std::string(head).size());
    while (!key.empty() && key.front() == ' ') key.erase(key.begin());
    while (!key.empty() && key.back() == ' ') key.pop_back();
    v[key] = verdict;
  }
  return v;
}

// The folder of the shared circuit corpus, or "" when it is absent.
inline std::string engines_corpus_dir() {
  const char* data = std::getenv("VANTOR_TEST_DATA");
  std::string dir = std::string(data != nullptr ? data : ".") + "/../../../../shared/bench/circuits";
  return std::ifstream(dir + "/ref.tsv").good() ? dir : "";
}
