// Hybrid automata: declarations in a symbol layer, parameters and the
// completion toward a hybrid sink.
#include "engines/core/automata/HybridAutomaton.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"

namespace {
// Builds automata whose transitions carry hybrid labels. Declarations go straight into a layer of
// the symbol table, while parameter bindings are only recorded on the automaton itself. Completion
// reads the guards of the transitions leaving each location and adds a transition to one shared
// sink for whatever they leave uncovered; the dump marks that sink. Both completion and dump cast
// labels to the hybrid type without a test, so a transition here must carry a hybrid label.
constexpr const char* kUnit = "core/automata/HybridAutomaton";
}

HybridAutomaton::HybridAutomaton(PellumEnv* env)
    : env(env), symb_table(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)), parameters(Olist_create()) {
  label_type = AUTOMATA_LABEL_HYBRID;
}

HybridAutomaton::~HybridAutomaton() {
  // The list holds untyped pointers and the pairs were made by HybridAutomaton_add_parameter, so
  // each pair is destroyed here before the list that leads to it.
  for (OlistIter it = Olist_first(parameters); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Pair_destroy(static_cast<Pair*>(OlistIter_element(it)));
  }
  Olist_destroy(parameters);
}

void HybridAutomaton::add_initial_location(AutomataLoc*) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_output(streams, "This method should not be called, use HybridAutomaton_add_initial_location instead.\n");
  // Flushed before the stop, which does not return, so that the hint is not left in the buffer.
  std::fflush(StreamMgr_get_output_stream(streams));
  Utils_stop_invalid_code(kUnit, __LINE__, "hybrid_automaton_add_initial_location");
}

HybridAutomaton* HybridAutomaton_create(PellumEnv* env) { return new HybridAutomaton(env); }
void HybridAutomaton_destroy(HybridAutomaton* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
void HybridAutomaton_add_initial_location(HybridAutomaton* self, AutomataLoc* loc) {
  // The qualified name bypasses virtual dispatch. A plain self->add_initial_location(loc) would
  // reach the override above and end the process.
  self->AbstractAutomaton::add_initial_location(loc);
}

namespace {
SymbLayer* layer_of(HybridAutomaton* self, const char* layer_name) {
  return SymbTable_get_layer(self->symb_table, layer_name != nullptr ? layer_name : "model");
}
}  // namespace

void HybridAutomaton_declare_var(HybridAutomaton* self, Node* name, SymbType* type, int kind, const char* layer_name) {
  SymbLayer* layer = layer_of(self, layer_name);
  // The declared name is the given one joined to the automaton's context, for all three kinds of
  // variable.
  Node* full = Compile_join_context(self->env, self->context, name);
  switch (kind) {
    case 0: SymbLayer_declare_state_var(layer, full, type); return;
    case 1: SymbLayer_declare_frozen_var(layer, full, type); return;
    case 2: SymbLayer_declare_input_var(layer, full, type); return;
    default: break;
  }
  // Reached only for a kind other than 0, 1 or 2; nothing has been declared by then.
  Utils_stop_invalid_code(kUnit, __LINE__, "HybridAutomaton_declare_var");
}

void HybridAutomaton_declare_define(HybridAutomaton* self, Node* name, Node* context_name, Node* body,
                                    const char* layer_name) {
  // Unlike in HybridAutomaton_declare_var, the define's own name is passed on as given; it is
  // context_name that gets joined to the automaton's context.
  SymbLayer_declare_define(layer_of(self, layer_name), name, Compile_join_context(self->env, self->context, context_name),
                           body);
}

void HybridAutomaton_add_parameter(HybridAutomaton* self, Node* formal, Node* actual) {
  Olist_append(self->parameters, Pair_create(formal, actual));
}
AutomataLoc* HybridAutomaton_get_sink(const HybridAutomaton* self) { return self->sink; }

AutomataLoc* HybridAutomaton_complete(HybridAutomaton* self, PellumEnv* env) {
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // The sink is kept on the automaton, so a later call reuses it. It is added before the loop, so
  // it is visited like the other locations: a new sink has no transitions and gets a self-loop
  // guarded by true.
  if (self->sink == nullptr) {
    self->sink = AutomataHybridLoc_create(AUTOMATA_LABEL_HYBRID);
    self->add_location(self->sink);
  }
  AutomataLoc_for_each_in(self->locations, [&](AutomataLoc* l) {
    // g gathers what no transition covers. With first lists [p, q] and [r] it becomes !(p & q) &
    // !r; with no transitions it stays true.
    Node* g = ExprMgr_true(exprs);
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      // Starting from true makes an empty first list an unconditional guard. g is then
      // unsatisfiable, yet the transition to the sink is still added. Base expressions and second
      // lists play no part here.
      Node* guard = ExprMgr_true(exprs);
      Olist* first = AutomataHybridLabel_get_first(static_cast<AutomataHybridLabel*>(t->label));
      for (OlistIter it = Olist_first(first); !OlistIter_is_end(it); it = OlistIter_next(it)) {
        guard = ExprMgr_and(exprs, guard, static_cast<Node*>(OlistIter_element(it)));
      }
      g = ExprMgr_and(exprs, g, ExprMgr_not(exprs, guard));
    });
    AutomataHybridLabel* label = AutomataHybridLabel_create(nodes);
    AutomataHybridLabel_append_first(label, g);
    // Added only after the walk over the transitions of l has ended, so the new transition is not
    // counted in its own guard.
    AutomataLoc_add_transition(l, self->sink, label, errmgr);
  });
  return self->sink;
}

void HybridAutomaton_print(const HybridAutomaton* self, PellumEnv* env, std::FILE* out) {
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  auto print_list = [&](const char* what, Olist* list) {
    std::fprintf(out, "  %s:", what);
    for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      std::fprintf(out, " ");
      MasterPrinter_node_to_file(printer, out, static_cast<Node*>(OlistIter_element(it)));
    }
    std::fprintf(out, "\n");
  };
  std::fprintf(out, "Hybrid automaton with %d locations\n", self->num_locations);
  AutomataLoc_for_each_in(self->locations, [&](AutomataLoc* l) {
    // Names and constraint lists exist only on some location classes, so each is looked for with
    // its own dynamic_cast and left out when absent.
    auto* named = dynamic_cast<AutomataNamedLoc*>(l);
    std::fprintf(out, "LOCATION %d %s%s\n", l->id, named != nullptr && named->name != nullptr ? named->name.get() : "",
                 l == self->sink ? " (sink)" : "");
    if (auto* h = dynamic_cast<AutomataHybridLoc*>(l)) {
      print_list("first", h->first);
      print_list("second", h->second);
    }
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      std::fprintf(out, "  -> %d: ", t->dest->id);
      // Building the conjunction stores it in the label, so printing can fill that cache even
      // though the automaton is const. Null means that the label has no constraints at all, shown
      // as TRUE.
      Node* c = AutomataHybridLabel_get_conjunction(static_cast<AutomataHybridLabel*>(t->label));
      if (c == nullptr) {
        std::fprintf(out, "TRUE");
      } else {
        MasterPrinter_node_to_file(printer, out, c);
      }
      std::fprintf(out, "\n");
    });
  });
}
