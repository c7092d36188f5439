// The reference table of a circuit corpus (ref.tsv: file, verdict,
// reference seconds, latches, inputs, AND gates, after a header line).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Circuit {
  std::string file;     // the .smv
  std::string verdict;  // "true" or "false"
  double ref_s = 0;
  int latches = 0, inputs = 0, ands = 0;
};

// The rows of dir/ref.tsv in file order (none when it is absent).
inline std::vector<Circuit> read_circuit_reference(const std::string& dir) {
  std::vector<Circuit> out;
  std::ifstream in(dir + "/ref.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    Circuit c;
    if (row >> c.file >> c.verdict >> c.ref_s >> c.latches >> c.inputs >> c.ands) out.push_back(c);
  }
  return out;
}
