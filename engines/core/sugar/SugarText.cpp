// The automaton text writers: the "aba" block, the sABW record and the ABW
// listing.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engines/core/sugar/SugarAbw.h"

namespace {

// The location offset of the sABW writer: grows past every automaton written.
int g_sabw_offset = 0;

// Compares ids instead of pointers.
bool has_id(const SugarStates& states, int id) {
  return std::any_of(states.begin(), states.end(), [id](const SugarState* s) { return s->id == id; });
}

// `format` must hold exactly one integer conversion, which receives id plus offset. An empty set
// writes nothing, not even a separator.
void print_states(std::FILE* f, const SugarStates& states, const char* format, const char* separator, int offset) {
  bool first = true;
  for (const SugarState* s : states) {
    if (!first) std::fputs(separator, f);
    std::fprintf(f, format, s->id + offset);
    first = false;
  }
}

}  // namespace

void Sugar_AutomatonPrintABW(PellumEnv* /*env*/, std::FILE* f, const SugarAutomaton* a) {
  if (a == nullptr) return;
  // Groups the transitions by source id and keeps their order within a state, so that each state
  // is written as one block.
  std::map<int, std::vector<const SugarTransition*>> by_source;
  for (const SugarTransition* t : a->transitions) by_source[t->source->id].push_back(t);
  std::fputs("\naba {\n", f);
  for (const SugarState* s : a->states) {
    std::fprintf(f, "  state $s%d", s->id);
    auto found = by_source.find(s->id);
    // A state without transitions is written with itself as its only successor and without the
    // accepting mark, even if it is in the accepting list.
    if (found == by_source.end()) {
      std::fprintf(f, " {\n   $s%d", s->id);
    } else {
      std::fputs(has_id(a->accepting, s->id) ? " accepting {" : " {", f);
      bool first_element = true;
      for (const SugarTransition* t : found->second) {
        // A literal without a name is a constant, and negated it means FALSE. Such a transition
        // can never be taken, and skipping it before first_element changes keeps a stray comma
        // out.
        if (!t->label.empty() && t->label.back().name == nullptr && t->label.back().negated != 0) continue;
        std::fputs(first_element ? "\n   " : ",\n   ", f);
        first_element = false;
        print_states(f, t->targets, "$s%d", " & ", 0);
        // Tells whether " & " is due before the next literal. Targets 2 and 3 with label p & !q
        // give "$s2 & $s3 & p & ~q"; without targets the text starts at "p".
        bool written = !t->targets.empty();
        for (const SugarLiteral& l : t->label) {
          if (l.name == nullptr) continue;
          std::fprintf(f, "%s%s%s", written ? " & " : "", l.negated != 0 ? "~" : "", l.name);
          written = true;
        }
      }
    }
    std::fputs("\n  };\n", f);
  }
  std::fputs("  initial {", f);
  bool first = true;
  for (const SugarStates& k : a->initial) {
    std::fputs(first ? "\n     " : ",\n     ", f);
    first = false;
    print_states(f, k, "$s%d", " & ", 0);
  }
  std::fputs("\n  };\n}\n", f);
}

// Ids are shifted by the running offset, so automata written one after another get disjoint
// location numbers. The output therefore depends on what was written earlier in the process.
void Sugar_AutomatonPrintSABW(PellumEnv* /*env*/, std::FILE* f, const SugarAutomaton* a) {
  if (a == nullptr) return;
  const int o = g_sabw_offset;
  // Largest id seen in the initial sets, transitions and accepting list. It stays -1 when there is
  // none, which makes the range empty and leaves the offset as it was.
  int n = -1;
  auto see = [&n](const SugarStates& states) {
    for (const SugarState* s : states) n = std::max(n, s->id);
  };
  for (const SugarStates& k : a->initial) see(k);
  for (const SugarTransition* t : a->transitions) {
    see({t->source});
    see(t->targets);
  }
  see(a->accepting);
  // Propositions in the reverse order of their first occurrence.
  std::vector<std::string> props;
  // Inserting at the front gives the reverse order: p seen before q is listed as "q", "p".
  for (const SugarTransition* t : a->transitions)
    for (const SugarLiteral& l : t->label)
      if (l.name != nullptr && std::find(props.begin(), props.end(), l.name) == props.end())
        props.insert(props.begin(), l.name);
  std::fputs("\n(\n", f);
  std::fputs("\tautomaton_type = \"sABW\",\n", f);
  // The upper bound is exclusive: with offset 0 and largest id 4 this is range(0,5), and the next
  // automaton starts at 5.
  std::fprintf(f, "\tlocations = range(%d,%d),\n", o, o + n + 1);
  std::fputs("\tpropositions = [", f);
  for (size_t i = 0; i < props.size(); ++i) std::fprintf(f, "%s\"%s\"", i == 0 ? "" : ", ", props[i].c_str());
  std::fputs("],\n", f);
  std::fputs("\tinitial_contraint = \"(", f);
  bool first = true;
  for (const SugarStates& k : a->initial) {
    std::fputs(first ? "(" : " | (", f);
    first = false;
    print_states(f, k, "%d", " & ", o);
    std::fputs(")", f);
  }
  std::fputs(")\",\n", f);
  std::fputs("\taccepting_locations = [", f);
  print_states(f, a->accepting, "%d", ", ", o);
  std::fputs("],\n", f);
  std::fputs("\ttransition_function = {", f);
  first = true;
  for (const SugarTransition* t : a->transitions) {
    std::fputs(first ? "\n\t   " : ",\n\t   ", f);
    first = false;
    std::fprintf(f, "%d : \"(", t->source->id + o);
    print_states(f, t->targets, "%d", " & ", o);
    for (const SugarLiteral& l : t->label) {
      if (l.name == nullptr) std::fprintf(f, " & %s", l.negated != 0 ? "false" : "true");
      else std::fprintf(f, " & %s%s", l.negated != 0 ? "~" : "", l.name);
    }
    std::fputs(")\"", f);
  }
  std::fputs("\n\t}\n)\n", f);
  // Moved last, since everything above must use the same offset o.
  g_sabw_offset = o + n + 1;
}

// Writes one line per initial conjunction, one per transition and the accepting states at the end.
// A transition from 1 to 2 and 3 on p & !q starts with "q1 -> q2,q3" and ends with the quoted
// label "p & !q". A null automaton writes nothing and gives 0.
int Sugar_AutomatonPrintListing(std::FILE* f, const SugarAutomaton* a) {
  if (a == nullptr) return 0;
  std::fputs("\n", f);
  for (const SugarStates& k : a->initial) {
    bool first = true;
    for (const SugarState* s : k) {
      std::fprintf(f, " %s q%d", first ? "->" : " & ", s->id);
      first = false;
    }
    std::fputs("\n", f);
  }
  for (const SugarTransition* t : a->transitions) {
    std::fprintf(f, "q%d", t->source->id);
    if (!t->targets.empty()) std::fputs(" -> ", f);
    print_states(f, t->targets, "q%d", ",", 0);
    std::fputs("\t\t Label \"", f);
    for (size_t i = 0; i < t->label.size(); ++i) {
      const SugarLiteral& l = t->label[i];
      if (l.name == nullptr) std::fputs(l.negated != 0 ? "FALSE" : "TRUE", f);
      else std::fprintf(f, "%s%s%s", i == 0 ? "" : " & ", l.negated != 0 ? "!" : "", l.name);
    }
    std::fputs("\"\n", f);
  }
  std::fputs("AcceptStates  ", f);
  print_states(f, a->accepting, "q%d", ",", 0);
  // fputs promises just a non-negative value on success, so the result is fixed to '\n'. Only this
  // last write is checked for failure.
  return std::fputs("\n", f) == EOF ? EOF : '\n';
}
