// What the drivers that run the shell on random models read from its
// output: the verdict or the COMPUTE value printed for a property, and the
// streams split at the markers a script echoes before each check
// ("@@prop <engine> <property>", and "@@traces" before the re-executions).
#pragma once

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

namespace crosscheck {

enum class Verdict { None, True, False };

inline const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::None: return "unknown";
    case Verdict::True: return "true";
    case Verdict::False: return "false";
  }
  return "?";
}

// The verdict printed in one segment of the output: "-- <property> is
// true" or "is false" (some engines add "." or ", a counter-example of
// size N exists"); "is true or false" of a failed induction is none. (A
// property of a module instance, "p IN m", is printed with no blank after
// the instance by some engines: "IN mis true.")
inline Verdict parse_verdict(const std::string& segment) {
  static const std::regex verdict("(?: | IN [^ ]+)is (true|false)([.,].*)?$");
  std::istringstream in(segment);
  std::string line;
  Verdict v = Verdict::None;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // The cone-of-influence engines print the verdict of each cone, then
    // say when its counterexample is spurious on the whole model.
    if (line.find("is SPURIOUS") != std::string::npos || line.find("-- Cannot verify") != std::string::npos)
      v = Verdict::None;
    std::smatch match;
    // (A property with a case expression is printed over several lines.)
    if (!std::regex_search(line, match, verdict)) continue;
    v = match[1] == "true" ? Verdict::True : Verdict::False;
  }
  return v;
}

// The value of a COMPUTE property in one segment of the output ("-- the
// result of MIN [ a , b ]  is 2", "is infinity", "IN u0is 1" for one in a
// module instance), or empty. (A property with a case expression is
// printed over several lines: the value ends the last of them.)
inline std::string parse_value(const std::string& segment) {
  static const std::regex value("(?: | IN [^ ]+)is ([^ ]+)$");
  std::istringstream in(segment);
  std::string v;
  bool in_result = false;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.find("the result of ") != std::string::npos) in_result = true;
    std::smatch match;
    if (in_result && std::regex_search(line, match, value)) {
      v = match[1];
      in_result = false;
    }
  }
  return v;
}

// A stream of the shell split at the markers "@@prop <engine> <property>"
// (each check's part) and "@@traces" (the rest, the re-executions; only
// the output has it). Prompts are dropped.
struct MarkedSegments {
  std::map<std::pair<std::string, std::string>, std::string> parts;
  std::string traces;
  const std::string& of(const std::string& engine, const std::string& property) const {
    static const std::string none;
    auto it = parts.find({engine, property});
    return it == parts.end() ? none : it->second;
  }
};

inline MarkedSegments split_at_markers(const std::string& text) {
  MarkedSegments res;
  std::pair<std::string, std::string> current;
  std::istringstream in(text);
  bool in_traces = false;
  for (std::string line; std::getline(in, line);) {
    while (line.rfind("Vantor > ", 0) == 0) line.erase(0, 9);  // prompts
    const size_t at = line.find("@@prop ");
    if (at != std::string::npos) {
      std::istringstream words(line.substr(at + 7));
      words >> current.first >> current.second;
      continue;
    }
    if (line.find("@@traces") != std::string::npos) {
      in_traces = true;
      continue;
    }
    if (in_traces)
      res.traces += line + "\n";
    else if (!current.first.empty())
      res.parts[current] += line + "\n";
  }
  return res;
}

}  // namespace crosscheck
