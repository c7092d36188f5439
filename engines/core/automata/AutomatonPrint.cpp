// Writers of automata: the text dump and the dot graph.
#include "engines/core/automata/Automaton.h"

#include "checker/core/set/set.h"

// Writes an automaton as text, either as a plain dump (print) or as a Graphviz digraph
// (print_dot). Both walk the locations and, inside each one, its transitions, and leave the
// wording of a label to the label's own print, which needs env. The initial and sink locations are
// optional, and their lines are left out when null. The free functions at the end forward to the
// two methods.
void Automaton::print(PellumEnv* env, std::FILE* out) const {
  std::fprintf(out, "Print of automaton:\n");
  std::fprintf(out, "Type of automaton = %d\n", type);
  std::fprintf(out, "Is complete = %d\n", is_complete ? 1 : 0);
  std::fprintf(out, "Type of labels = %d\n", label_type);
  std::fprintf(out, "Number of locations %d\n", num_locations);
  AutomataLoc* init = Automaton_get_initial_location(this);
  // With no locations the dump ends after the header lines.
  if (LinkedStack_is_empty(locations)) return;
  if (init != nullptr) std::fprintf(out, "Initial location: %d\n", init->id);
  if (sink != nullptr) std::fprintf(out, "Sink location: %d\n", sink->id);
  AutomataLoc_for_each_in(locations, [&](AutomataLoc* l) {
    std::fprintf(out, "STATE %d\n", l->id);
    if (l->final) std::fprintf(out, "FINAL STATE\n");
    if (LinkedStack_is_empty(l->transitions)) {
      std::fprintf(out, "NO OUT TRANS\n");
      // Leaves only the lambda, so the walk goes on with the next location and no START/END pair
      // is written for this one.
      return;
    }
    std::fprintf(out, "START TRANS: \n");
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      std::fprintf(out, "End location: %d - label: ", t->dest->id);
      t->label->print(env, out);
      std::fprintf(out, "\n");
    });
    std::fprintf(out, "END TRANS\n");
  });
}

void Automaton::print_dot(PellumEnv* env, std::FILE* out) const {
  std::fprintf(out, "digraph {\n");
  std::fprintf(out, "  center = true;\n");
  std::fprintf(out, "  edge [fontname=\"Courier\", fontsize=10];\n");
  AutomataLoc* init = Automaton_get_initial_location(this);
  if (init != nullptr) {
    // An invisible, unlabelled node whose only job is to give the initial location an incoming
    // arrow.
    std::fprintf(out, "init [shape=plaintext,label=\"\"]\n");
    std::fprintf(out, "init -> \"node%d\"\n", init->id);
  }
  if (num_locations != 0) {
    AutomataLoc_for_each_in(locations, [&](AutomataLoc* l) {
      // Final locations get a double circle: a final location 3 gives node3 [shape = doublecircle]
      // [label = "3"]. DOT reads node3 and "node3" as the same identifier, so the quoted names in
      // the edges refer to this node.
      std::fprintf(out, "node%d [shape = %s] [label = \"%d\"]\n", l->id, l->final ? "doublecircle" : "circle",
                   l->id);
      AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
        std::fprintf(out, "\"node%d\" -> \"node%d\" [label = \"", l->id, t->dest->id);
        t->label->print(env, out);
        std::fprintf(out, "\"]\n");
      });
    });
  }
  std::fprintf(out, "}\n");
}

void Automaton_print(const Automaton* self, PellumEnv* env, std::FILE* stream) { self->print(env, stream); }
void Automaton_print_dot(const Automaton* self, PellumEnv* env, std::FILE* stream) { self->print_dot(env, stream); }
