// Automaton printers: the listing at four levels of detail (header, summary,
// arcs, states) on the output stream, and the dot graph on a file.
#include <string>

#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/SugarAutomaton.h"

namespace {

// Writes an automaton out in two forms: a text listing on the output stream and a dot graph on a
// file. Both walk the same initial sets, transitions and accepting states, and neither changes the
// automaton. The listing identifies a state by its id and, in some sections, by a record number,
// while the graph uses the id alone. A null automaton produces no output in either form.
constexpr const char* kRule = "-----------------------------------------------\n";

// A number that tells state records apart within one listing.
int record_number(const SugarState* s) { return static_cast<int>(reinterpret_cast<std::intptr_t>(s)); }

}  // namespace

// Levels are cumulative: 0 or less stops after the name, 1 gives the counts, 2 adds arcs and
// accepting states, 3 and above add the states. The counts come last whatever the level.
void Sugar_AutomatonPrint(const SugarAutomaton* a, StreamMgr* streams, int level) {
  if (a == nullptr) return;
  StreamMgr_print_output(streams, "\nAutomaton:\n%s", kRule);
  if (!a->name.empty()) StreamMgr_print_output(streams, "Name: %s \n", a->name.c_str());
  StreamMgr_print_output(streams, "%s", kRule);
  if (level <= 0) return;
  if (level >= 3) {
    StreamMgr_print_output(streams, "\nStates:\n");
    for (const SugarState* s : a->states)
      StreamMgr_print_output(streams, "  q%d:   IN %d / OUT %d (%i)\n", s->id, static_cast<int>(s->incoming.size()),
                             static_cast<int>(s->outgoing.size()), record_number(s));
  }
  if (level >= 2) {
    StreamMgr_print_output(streams, "\nArcs:\n");
    // Each initial entry is a set of states on one line, the first marked "->" and the others "&":
    // a set of q1 and q2 reads "-> q1(..) & q2(..)".
    for (const SugarStates& k : a->initial) {
      bool first = true;
      for (const SugarState* s : k) {
        StreamMgr_print_output(streams, " %s q%d(%i)", first ? "->" : "&", s->id, record_number(s));
        first = false;
      }
      StreamMgr_print_output(streams, "\n");
    }
    for (const SugarTransition* t : a->transitions) {
      StreamMgr_print_output(streams, "    q%d", t->source->id);
      bool first = true;
      // Targets are joined by commas, as in "q0 -> q1,q2"; a transition without targets shows just
      // its source and label.
      for (const SugarState* x : t->targets) {
        StreamMgr_print_output(streams, "%sq%d", first ? " -> " : ",", x->id);
        first = false;
      }
      StreamMgr_print_output(streams, "  Label: ");
      first = true;
      for (const SugarLiteral& l : t->label) {
        // A literal without a name is a constant, and its negated flag picks FALSE over TRUE. The
        // name must be tested before it is printed as a string.
        if (l.name == nullptr) {
          StreamMgr_print_output(streams, "%s", l.negated != 0 ? "FALSE" : "TRUE");
          continue;
        }
        StreamMgr_print_output(streams, "%s%s'%s'", first ? "" : "&", l.negated != 0 ? "!" : "", l.name);
        first = false;
      }
      StreamMgr_print_output(streams, "\n");
    }
    StreamMgr_print_output(streams, "\nAccept States:\n  {");
    bool first = true;
    for (const SugarState* s : a->accepting) {
      StreamMgr_print_output(streams, "%sq%d(%i)", first ? "" : ",", s->id, record_number(s));
      first = false;
    }
    StreamMgr_print_output(streams, "}\n");
  }
  // Holds the size of each initial set, not their number: sets of two states and one state give
  // "{2,1}", no sets give "{}".
  std::string sizes;
  for (const SugarStates& k : a->initial) {
    if (!sizes.empty()) sizes += ",";
    sizes += std::to_string(k.size());
  }
  StreamMgr_print_output(streams, "\nNumber of states:         %d\n", static_cast<int>(a->states.size()));
  StreamMgr_print_output(streams, "Number of symbols:        %d\n", static_cast<int>(a->symbols.size()));
  StreamMgr_print_output(streams, "Number of arcs:           %d\n", static_cast<int>(a->transitions.size()));
  StreamMgr_print_output(streams, "Number of initial states: {%s}\n", sizes.c_str());
  StreamMgr_print_output(streams, "Number of accept states:  %d\n\n", static_cast<int>(a->accepting.size()));
}

void SugarAutomaton_print_dot(const SugarAutomaton* a, std::FILE* file) {
  if (a == nullptr) return;
  const char* name = a->name.empty() ? "automaton" : a->name.c_str();
  std::fprintf(file, "digraph \"%s\" {\n", name);
  std::fprintf(file, "  center = true;\n");
  std::fprintf(file, "  \"title\" [label=\"%s\", shape=plaintext]\n", name);
  std::fprintf(file, "  edge [fontname=\"Courier\", fontsize=10];\n");
  // Remembers the states already written as boxes, so that the accepting loop below does not
  // declare them a second time; their bold style is settled here.
  SugarStates firsts;
  for (const SugarStates& k : a->initial) {
    if (k.empty()) continue;
    firsts.push_back(k.front());
    std::fprintf(file, "  q%d [shape=box%s];\n", k.front()->id,
                 SugarAutomaton_is_accepting(a, k.front()) ? ", style=bold" : "");
  }
  for (const SugarState* s : a->accepting) {
    bool initial = false;
    for (const SugarState* f : firsts) initial = initial || f == s;
    if (!initial) std::fprintf(file, "  q%d [style=bold];\n", s->id);
  }
  for (const SugarTransition* t : a->transitions) {
    // An arc needs an end point, so transitions without targets are left out. The others become
    // one edge to their first target: q0 to q1 and q2 is drawn as q0 -> q1.
    if (t->targets.empty()) continue;
    std::fprintf(file, "  q%d -> q%d [label=\"", t->source->id, t->targets.front()->id);
    bool first = true;
    for (const SugarLiteral& l : t->label) {
      if (l.name == nullptr) {
        std::fprintf(file, "%s", l.negated != 0 ? "FALSE" : "TRUE");
        continue;
      }
      std::fprintf(file, "%s%s%s", first ? "" : " & ", l.negated != 0 ? "!" : "", l.name);
      first = false;
    }
    std::fprintf(file, "\"];\n");
  }
  std::fprintf(file, "}\n");
}
