// Export of an automaton of named locations as a UML 2.1 state machine in
// XMI 2.1, in the plain UML2 form or (flavour 1) the form with a package
// level and a diagram extension.
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"

namespace {

constexpr const char* kUnit = "core/automata/Automaton";
// The prefixes used here take two characters, which leaves ten for digits: "_t2147483647" is
// exactly 12, plus the terminating zero.
constexpr std::size_t kIdSize = 13;  // identifiers fit in 12 characters

using Attrs = std::vector<std::pair<const char*, std::string>>;

// Writes indented XML elements to a borrowed stream. level is the number of open elements, so each
// non-empty start needs a matching end, in reverse order.
struct XmiWriter {
  std::FILE* out;
  int level = 0;

  void start(const char* tag, const Attrs& attrs, bool empty) {
    // The line break comes before the tag, not after it, and the empty string padded to 2 * level
    // gives the indentation: six spaces at level 3.
    std::fprintf(out, "\n%*s<%s", 2 * level, "", tag);
    for (const auto& [name, value] : attrs) {
      std::fprintf(out, " %s=\"", name);
      // Values may hold location names or label expressions with characters such as < or &, so
      // they are escaped; attribute names are fixed literals.
      Utils_xml_print_escaped(value.c_str(), out);
      std::fputc('"', out);
    }
    std::fputs(empty ? " />" : ">", out);
    if (!empty) ++level;
  }
  void end(const char* tag) {
    // Lowered first, so that the closing tag lines up with its opening tag.
    --level;
    std::fprintf(out, "\n%*s</%s>", 2 * level, "", tag);
  }
};

// Formats an identifier from a prefix and a number, "_t%d" with 7 giving "_t7". fmt must contain
// exactly one %d, and the length is checked against the buffer.
std::string id_of(const char* fmt, int n, const char* function) {
  char buf[kIdSize];
  const int r = std::snprintf(buf, sizeof buf, fmt, n);
  Utils_check_snprintf(r, sizeof buf, kUnit, __LINE__, function);
  return buf;
}

}  // namespace

// Records, for the target of each transition, the location it leaves from. The caller owns the map
// and releases it with AutomataPredecessorMap_destroy.
AutomataPredecessorMap* Automaton_get_predecessor_map(const Automaton* a) {
  AutomataPredecessorMap* map = AutomataPredecessorMap_create(a->num_locations);
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* q) {
    AutomataLoc_for_each_transition(q, [&](AutomataTransition* t) { AutomataPredecessorMap_add(map, t->dest, q); });
  });
  return map;
}

// Gives the way back from a transition to its source, which the export needs when it writes
// transitions outside their locations. Entries already in the table stay, and the keys are
// pointers, valid only while the automaton keeps these transitions.
void Automaton_map_transition_sources(const Automaton* a, std::unordered_map<const AutomataTransition*, AutomataLoc*>* table) {
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* q) {
    AutomataLoc_for_each_transition(q, [&](AutomataTransition* t) { (*table)[t] = q; });
  });
}

// States are written first and cite transitions by identifier, so transitions get their numbers
// during that pass and are written in a second one. Any flavour other than 1 gives the plain form.
void Automaton_print_xmi(const Automaton* a, PellumEnv* env, std::FILE* out, int flavour) {
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  std::map<int, const AutomataTransition*> numbered;  // number -> transition, in numbering order
  std::unordered_map<const AutomataTransition*, int> numbers;
  // Hands out numbers from 1 at first mention, whether as outgoing or incoming. If the first
  // location has one transition out and one in from a later location, they become _t1 and _t2, and
  // the later location then reuses _t2.
  auto number_of = [&](const AutomataTransition* t) {
    auto it = numbers.find(t);
    if (it != numbers.end()) return it->second;
    const int n = static_cast<int>(numbers.size()) + 1;
    numbers.emplace(t, n);
    numbered.emplace(n, t);
    return n;
  };
  std::unordered_map<const AutomataTransition*, AutomataLoc*> sources;
  Automaton_map_transition_sources(a, &sources);
  AutomataPredecessorMap* preds = Automaton_get_predecessor_map(a);

  XmiWriter w{out};
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", out);
  const Attrs model = {{"xmi:type", "uml:Model"}, {"xmi:id", "model"}, {"name", "_Modello"}};
  const Attrs machine = {{"xmi:type", "uml:StateMachine"}, {"xmi:id", "fsm"}, {"name", "_StateMachine"}};
  if (flavour == 1) {
    w.start("xmi:XMI",
            {{"xmi:version", "2.1"}, {"xmlns:uml", "http://schema.omg.org/spec/UML/2.1"},
             {"xmlns:xmi", "http://schema.omg.org/spec/XMI/2.1"}},
            false);
    w.start("xmi:Documentation", {{"exporter", "Enterprise Architect"}, {"exporterVersion", "6.5"}}, true);
    w.start("uml:Model", model, false);
    w.start("uml:Package", {{"xmi:type", "uml:Package"}, {"xmi:id", "pack"}, {"name", "_Package"}}, false);
  } else {
    w.start("xmi:XMI",
            {{"xmi:version", "2.1"}, {"xmlns:uml", "http://www.eclipse.org/uml2/2.1.0/UML"},
             {"xmlns:xmi", "http://www.w3.org/2001/XMLSchema-instance"}},
            false);
    w.start("uml:Model", model, false);
  }
  w.start("uml:StateMachine", machine, false);
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* l) {
    std::string outgoing, incoming;
    // Each transition is outgoing for some location, so by the end of this walk all of them are
    // numbered.
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      if (!outgoing.empty()) outgoing += " ";
      outgoing += id_of("_t%d", number_of(t), "Automaton_print_xmi");
    });
    // Predecessors are kept as locations, so the transition leading here has to be looked up among
    // those of p. The map was built from these same transitions, so a match exists as long as the
    // automaton has not changed since.
    LinkedStack* in = AutomataPredecessorMap_get_list(preds, l);
    for (LinkedStackIter i = LinkedStack_first(in); !LinkedStackIter_is_end(i); i = LinkedStackIter_next(i)) {
      auto* p = static_cast<AutomataLoc*>(LinkedStackIter_element(i));
      const AutomataTransition* first = nullptr;
      AutomataLoc_for_each_transition(p, [&](AutomataTransition* t) {
        if (first == nullptr && t->dest == l) first = t;
      });
      if (!incoming.empty()) incoming += " ";
      incoming += id_of("_t%d", number_of(first), "Automaton_print_xmi");
    }
    auto* named = dynamic_cast<AutomataNamedLoc*>(l);
    // Locations without a name are written with an empty one.
    const std::string name = named != nullptr && named->name != nullptr ? named->name.get() : "";
    const std::string id = id_of("_s%d", l->id, "Automaton_print_xmi");
    // The initial pseudo node is chosen by its name alone, not by asking the automaton for its
    // initial location.
    if (name == "Initial") {
      w.start("subvertex",
              {{"xmi:type", "uml:Pseudolocation"}, {"xmi:id", id}, {"name", name}, {"kind", "initial"},
               {"outgoing", outgoing}, {"incoming", incoming}},
              true);
    } else {
      w.start("subvertex",
              {{"xmi:type", "uml:State"}, {"xmi:id", id}, {"name", name}, {"outgoing", outgoing}, {"incoming", incoming}},
              true);
    }
  });
  // The map is ordered by number, so the elements come out as _t1, _t2 and so on, independent of
  // pointer values.
  for (const auto& [n, t] : numbered) {
    const Attrs attrs = {{"xmi:type", "uml:Transition"},
                         {"xmi:id", id_of("_t%d", n, "print_all_trans")},
                         {"kind", "local"},
                         {"target", id_of("_s%d", t->dest->id, "print_all_trans")},
                         {"source", id_of("_s%d", sources[t]->id, "print_all_trans")}};
    Node* e = t->label->get_expr();
    // A transition that is always enabled needs no trigger and is written as an empty element.
    if (ExprMgr_is_true(exprs, e)) {
      w.start("transition", attrs, true);
      continue;
    }
    w.start("transition", attrs, false);
    const CString text(MasterPrinter_node_to_string(printer, e));
    // The capital T keeps the trigger's identifier distinct from that of its transition, which
    // shares the number: _T4 belongs to _t4.
    w.start("trigger",
            {{"xmi:type", "uml:Trigger"}, {"xmi:id", id_of("_T%d", n, "print_all_trans")}, {"name", text.get()}}, true);
    w.end("transition");
  }
  w.end("uml:StateMachine");
  if (flavour == 1) {
    // Package and model must be closed before the extension starts, as it is a sibling of the
    // model under the root element.
    w.end("uml:Package");
    w.end("uml:Model");
    w.start("xmi:Extension", {{"extender", "Enterprise Architect"}, {"extenderID", "6.5"}}, false);
    w.start("diagrams", {}, false);
    w.start("diagram", {{"xmi:id", "diagram"}}, false);
    w.start("model", {{"package", "pack"}, {"owner", "pack"}}, true);
    // Refers to the states by the _s identifiers written above, which relies on location ids
    // running from 1 to num_locations.
    for (int i = 1; i <= a->num_locations; ++i) {
      w.start("element", {{"subject", id_of("_s%d", i, "Automaton_print_xmi")}}, true);
    }
    w.end("diagram");
    w.end("diagrams");
    w.end("xmi:Extension");
  } else {
    w.end("uml:Model");
  }
  w.end("xmi:XMI");
  // Elements only write a line break in front of themselves, so the last one is added by hand.
  std::fputs("\n", out);
  AutomataPredecessorMap_destroy(preds);
}
