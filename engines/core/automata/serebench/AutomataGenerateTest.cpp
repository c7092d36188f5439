// Generation of SERE test instances from patterns and SEREs.
#include "engines/core/automata/serebench/AutomataGenerateTest.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/automata/serebench/AutomataSereTest.h"
#include "engines/core/automata/serebench/AutomataTestRun.h"

namespace {

// Builds test instances by binding the labels of patterns to SEREs in every combination. The run
// reads the SERE lines first, then the pattern list, and groups the patterns by their number of
// distinct labels. Going up from one label, it lengthens the SERE tuples by one element per round
// and pairs each pattern of the round with each tuple. One counter runs through all rounds, naming
// the files in split mode and deciding where separators go otherwise. The list holds its tail in
// car, so patterns are collected in reverse of their text order.
void collect_patterns(Node* list, std::vector<Node*>& out) {
  if (list != nullptr && node_get_type(list) == COMMA) {
    collect_patterns(car(list), out);
    collect_patterns(cdr(list), out);
    return;
  }
  if (list != nullptr) out.push_back(list);
}

// The distinct labels of a pattern, left before right.
void collect_labels(Node* n, std::vector<Node*>& out) {
  if (n == nullptr) return;
  if (node_get_type(n) == ATOM) {
    for (Node* l : out) {
      // Nodes are hash-consed, so equal labels share one address and comparing pointers is enough.
      // Stopping at the atom also matters because its car holds a string, not a node.
      if (l == n) return;
    }
    out.push_back(n);
    return;
  }
  if (node_get_type(n) == NUMBER || node_get_type(n) == PSL_INF) return;
  collect_labels(car(n), out);
  collect_labels(cdr(n), out);
}

std::string printed(PellumEnv* env, Node* n) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return s != nullptr ? s.get() : "";
}

}  // namespace

std::string automata_generate_file_name(int number, const char* dir, const char* prefix) {
  const std::string digits = std::to_string(number < 0 ? -static_cast<long>(number) : number);
  // The size test comes first because 4 - digits.size() is unsigned and would wrap for longer
  // numbers. With prefix "formula_", 7 gives "formula_0007" and 12345 stays unpadded; the sign
  // goes before the padding, as in "-0007".
  std::string pad = digits.size() < 4 ? std::string(4 - digits.size(), '0') : "";
  return std::string(dir) + "/" + prefix + (number < 0 ? "-" : "") + pad + digits;
}

int automata_generate_test_run(PellumEnv* env, std::FILE* pattern_stream, std::FILE* sere_stream,
                               std::FILE* out_stream, const char* out_dir, bool split) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  std::vector<Node*> seres;
  for (CString line(automata_test_run_read_line(sere_stream)); line != nullptr;
       line.reset(automata_test_run_read_line(sere_stream))) {
    const char* text = line.get();
    if (std::strlen(text) >= 2 && text[0] == '-' && text[1] == '-') continue;
    Node* s = nullptr;
    const bool ok = ErrorMgr_catch(errmgr, [&] { s = automata_test_run_parse_sere_line(env, text); });
    // A SERE line that does not parse ends the whole run, before the pattern stream is read.
    if (!ok) ErrorMgr_exit(errmgr, 1);
    seres.push_back(s);
  }
  if (seres.empty()) return 1;
  Node* patterns = automata_sere_test_parse_file(env, pattern_stream);
  if (patterns == nullptr) {
    StreamMgr_print_error(streams, "Parsing error of SERE test file.");
    ErrorMgr_exit(errmgr, 1);
  }
  std::vector<Node*> all;
  collect_patterns(patterns, all);
  std::vector<std::vector<Node*>> groups;  // group k-1: patterns of k labels
  for (Node* p : all) {
    std::vector<Node*> labels;
    collect_labels(p, labels);
    if (labels.empty()) continue;  // a pattern without labels has no instance
    // Groups grow to the largest label count seen, so a group in between may be empty. Patterns of
    // one and three labels give three groups, the second without patterns.
    if (groups.size() < labels.size()) groups.resize(labels.size());
    groups[labels.size() - 1].push_back(p);
  }
  if (groups.empty()) return 1;
  std::vector<std::vector<Node*>> tuples;  // of the group being handled
  int counter = 0;
  for (size_t k = 1; k <= groups.size(); ++k) {
    if (k == 1) {
      tuples.clear();
      for (Node* s : seres) tuples.push_back({s});
    } else {
      std::vector<std::vector<Node*>> longer;
      // Appends each SERE to each tuple of the previous round, so n SEREs give n^k tuples in round
      // k. For SEREs a and b, round 2 yields (a,a), (b,a), (a,b), (b,b): the first label varies
      // fastest. This runs even when the group is empty, since the next round builds on it.
      for (Node* s : seres) {
        for (const auto& t : tuples) {
          longer.push_back(t);
          longer.back().push_back(s);
        }
      }
      tuples.swap(longer);
    }
    for (Node* p : groups[k - 1]) {
      std::vector<Node*> labels;
      collect_labels(p, labels);
      for (const auto& tuple : tuples) {
        std::string bindings;
        for (size_t i = 0; i < labels.size(); ++i) {
          // Label i takes element i of the tuple, labels being numbered by first appearance in the
          // pattern.
          bindings += printed(env, labels[i]) + ";" + printed(env, tuple[i]);
          if (!split) bindings += "\n";
        }
        if (split) {
          const std::string name = automata_generate_file_name(counter, out_dir, "");
          const std::string formulas = automata_generate_file_name(counter, out_dir, "formula_");
          std::FILE* inst = std::fopen(name.c_str(), "w");
          if (inst == nullptr) {
            StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", name.c_str());
            ErrorMgr_exit(errmgr, 1);
          }
          std::FILE* binds = std::fopen(formulas.c_str(), "a");
          if (binds == nullptr) {
            std::fclose(inst);
            StreamMgr_print_error(streams, "Unable to open formulas output file \"%s\".\n", formulas.c_str());
            ErrorMgr_exit(errmgr, 1);
          }
          std::fputs(printed(env, p).c_str(), inst);
          std::fputs(bindings.c_str(), binds);
          std::fclose(inst);
          std::fclose(binds);
        } else {
          // The separator precedes each instance but the first, so the list does not end in a
          // comma, which the test file grammar would reject.
          if (counter > 0) std::fputs(",\n", out_stream);
          std::fputs(printed(env, p).c_str(), out_stream);
          std::fputs("\n", out_stream);
          // The bindings as comment lines, so that the output reads back as a test file.
          std::string commented;
          // Relies on the newline that ends each binding when split is off. Without it, find would
          // return npos, nl + 1 would wrap to 0 and the loop would start over.
          for (size_t at = 0; at < bindings.size();) {
            const size_t nl = bindings.find('\n', at);
            commented += "-- " + bindings.substr(at, nl - at) + "\n";
            at = nl + 1;
          }
          std::fputs(commented.c_str(), out_stream);
        }
        ++counter;
      }
    }
  }
  return 0;
}
