// The automaton written as an SMV model: locations are the values of the
// enumerative state variable "location", transitions the guarded disjuncts
// of the TRANS conjuncts. The model is the user's: every rule it breaks is
// reported as an error of the command, never as an internal error.
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/HybridAutomaton.h"

namespace {

// Carries the state of one build: the declarations of the model are checked first, then the
// automaton is created with its initial location, then each TRANS conjunct is cut into disjuncts
// that become transitions. The location map and the set of final values are shared by these
// stages, so the finals must be collected before locations are numbered. The helper that reads one
// disjunct makes a short-lived Builder of its own, just for the name and equality lookups. The
// destructor releases the set but not the automaton, so an error after creation has to leave
// through fail().
struct Builder {
  PellumEnv* env;
  const AutomataOptions* options;
  SymbTable* st;
  NodeMgr* nodes;
  Node* location_var = nullptr;
  Set* final_values = nullptr;
  std::unordered_map<Node*, int> ids{};  // location value -> identifier
  Automaton* automaton = nullptr;

  ~Builder() { Set_release(final_values); }

  // The text is passed as an argument of "%s", so a percent sign in it is printed as it stands;
  // log_node() instead takes a real format with one %N for the node.
  void log(int level, const char* text) {
    if (opt_verbose_level_above(env, level)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "%s", text);
  }
  void log_node(int level, const char* fmt, Node* n) {
    if (!opt_verbose_level_above(env, level)) return;
    Logger_nlog(PellumEnv_get<Logger>(env, ENV_LOGGER), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), fmt, n);
  }
  // Destroys the partial automaton before raising the error, because control does not come back
  // here. Callers rely on [[noreturn]]: after a null check that calls fail(), they use the pointer
  // without a further test.
  [[noreturn]] void fail(const char* text) {
    if (automaton != nullptr) Automaton_destroy(automaton);
    automaton = nullptr;
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s", text);
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  // Builds the DOT node with an empty left side around the atom. Other code compares the result by
  // pointer, so it has to come from NodeMgr_find_node, which returns the shared node for equal
  // content.
  Node* name(const char* text) {
    Node* atom = NodeMgr_find_node(
        nodes, ATOM,
        reinterpret_cast<Node*>(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text)),
        nullptr);
    return NodeMgr_find_node(nodes, DOT, nullptr, atom);
  }
  Node* normalize(Node* n) {
    return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), n);
  }
  // The constant of "lhs = constant" (either order) when lhs matches, else null.
  Node* constant_of_equality(Node* e, Node* lhs) {
    Node* n = normalize(e);
    if (n == nullptr || node_get_type(n) != EQUAL) return nullptr;
    Node* l = car(n);
    Node* r = cdr(n);
    if (l == lhs && SymbTable_is_symbol_constant(st, r)) return r;
    if (r == lhs && SymbTable_is_symbol_constant(st, l)) return l;
    return nullptr;
  }
  // Walks the UNION tree down to its leaves: `{s1, s2, s3}` adds three members, and a single value
  // without UNION adds itself. The set returned by Set_add_member must be stored back, as it
  // starts out null.
  void collect_finals(Node* values) {
    if (values != nullptr && node_get_type(values) == UNION) {
      collect_finals(car(values));
      collect_finals(cdr(values));
      return;
    }
    final_values = Set_add_member(final_values, values);
  }
  // The first request for a value creates its location and later ones return the same identifier,
  // so a value met as both source and target stays one location. Finality is decided at creation
  // only.
  int location_id(Node* value) {
    auto it = ids.find(value);
    if (it != ids.end()) return it->second;
    const int id = AbstractAutomaton_new_location_id(automaton, options, Set_is_member(final_values, value));
    ids.emplace(value, id);
    return id;
  }
  // Maximal subterms that are not `op` nodes, left before right.
  static void split(Node* e, int op, std::vector<Node*>& out) {
    if (e != nullptr && node_get_type(e) == op) {
      split(car(e), op, out);
      split(cdr(e), op, out);
      return;
    }
    if (e != nullptr) out.push_back(e);
  }
};

}  // namespace

// Returns the constant of `next(location) = constant` found among the conjuncts of expr, or null,
// and appends input-only conjuncts to conditions. For `next(location) = s2 & i` with input i, it
// returns s2 and appends i. The list stays owned by the caller, also when an error is raised.
Node* automata_builder_get_next_location(PellumEnv* env, Node* expr, Node* context, SymbTable* st,
                                         Olist* conditions) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (node_get_type(expr) == AND) {
    Node* l = automata_builder_get_next_location(env, car(expr), context, st, conditions);
    Node* r = automata_builder_get_next_location(env, cdr(expr), context, st, conditions);
    // Two next locations are an error even when they name the same value, since only their
    // presence is tested.
    if (l != nullptr && r != nullptr) {
      auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
      if (opt_verbose_level_above(env, 1)) {
        StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "Error in expression: %N\n",
                               expr);
      }
      StreamMgr_print_error(
          streams, "automata_builder_get_next_location: found two next location expressions in the same transition!\n");
      ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
    }
    return l != nullptr ? l : r;
  }
  // Options and automaton stay null here: name() and constant_of_equality() use neither.
  Builder b{env, nullptr, st, nodes};
  Node* loc = b.name("location");
  Node* next_loc = ExprMgr_next(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), loc, st);
  Node* value = b.constant_of_equality(expr, next_loc);
  if (value != nullptr) return value;
  // Input variables are left out of the requested kinds, so an empty result means that the
  // expression reads inputs or constants only and can serve as a transition label.
  Set* deps = Compile_get_expr_dependencies(st, expr, context, VFT_CURRENT | VFT_NEXT | VFT_FROZEN, false);
  if (Set_is_empty(deps)) Olist_append(conditions, expr);
  Set_release(deps);
  return nullptr;
}

Automaton* AutomataBuilder_build_automaton(const AutomataOptions* options, FlatHierarchy* hierarchy, SymbTable* st) {
  PellumEnv* env = options->environment();
  Builder b{env, options, st, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)};
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  b.log(2, "Building automaton from internal hierarchy!\n");
  b.log(2, "Parsing state variable!\n");
  b.location_var = b.name("location");
  if (!SymbTable_is_symbol_state_var(st, b.location_var)) {
    b.fail("The \"location\" variable is not declared!\nThe model must declare the variable location of enumerative "
           "type!\n");
  }
  if (!SymbType_is_enum(SymbTable_get_var_type(st, b.location_var))) {
    b.fail("The type of the state variable is not an enumeration!\n");
  }
  b.log(2, "Read state variable\n");
  b.log(2, "Reading input variables\n");
  SymbTableIter iter;
  // Boolean inputs are passed over; the first one of another type ends the build.
  for (SymbTable_gen_iter(st, &iter, STT_INPUT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* v = SymbTable_iter_get_symbol(st, &iter);
    if (SymbType_is_boolean(SymbTable_get_var_type(st, v))) continue;
    b.log_node(1, "The variable %N is not boolean!\n", v);
    b.fail("The type of an input variable is not boolean!\nAll IVAR must be of boolean type!\n");
  }
  b.log(2, "Reading initial location.\n");
  Node* init_value = FlatHierarchy_lookup_assign(hierarchy, NodeMgr_find_node(b.nodes, SMALLINIT, b.location_var, nullptr));
  if (init_value == nullptr) b.fail("The ASSIGN INIT(location) assignment is missing!\n");
  b.log_node(2, "Read initial location: %N\n", init_value);
  b.log(2, "Reading final location define.\n");
  Node* finals = b.name("final_locations");
  if (!SymbTable_is_symbol_define(st, finals)) b.fail("The final locations of the automaton are not defined!\n");
  Node* body = SymbTable_get_define_expanded_body(st, finals);
  // The define must have the form `location in {s1, s2}`; the type is tested before car() and
  // cdr() are read as the variable and its values.
  if (body == nullptr || node_get_type(body) != SETIN) {
    b.log_node(1, "Final locations define: %N\n", body);
    b.fail("The body of final locations define is not an IN expression!\n");
  }
  if (car(body) != b.location_var) {
    b.log_node(1, "Final locations define: %N\n", body);
    b.fail("The IN expression of the final locations define is not the state variable of the automaton!\n");
  }
  b.collect_finals(cdr(body));
  b.log(2, "Creating initial location.\n");
  // Created only after the declarations have been checked, so the failures above have no automaton
  // to destroy, while those below do.
  b.automaton = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(b.automaton);
  // The initial location does not pass through location_id(), so its final flag is set by hand.
  if (Set_is_member(b.final_values, init_value)) Automaton_set_location_final(b.automaton, init, true);
  // Registers the initial value before any transition is read; otherwise a guard `location = s0`
  // on the initial value would create a second location for it.
  b.ids.emplace(init_value, init->id);

  b.log(2, "Creating transitions.\n");
  std::vector<Node*> conjuncts;
  Builder::split(FlatHierarchy_get_trans(hierarchy), AND, conjuncts);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // Conjuncts and disjuncts are walked from last to first. Locations are created when first met,
  // so changing the direction changes the order of creation.
  for (auto c = conjuncts.rbegin(); c != conjuncts.rend(); ++c) {
    // A conjunct must read `location = s1 -> ...`; anything but an implication, or a left side
    // that is not such an equality, leaves source null and is rejected.
    Node* source = node_get_type(*c) == IMPLIES ? b.constant_of_equality(car(*c), b.location_var) : nullptr;
    if (source == nullptr) {
      if (opt_verbose_level_above(env, 1)) StreamMgr_nprint_error(streams, printer, "Error in expression: %N\n", *c);
      b.fail("Transition is not guarded by a location!\n");
    }
    const int from = b.location_id(source);
    std::vector<Node*> disjuncts;
    Builder::split(cdr(*c), OR, disjuncts);
    for (auto d = disjuncts.rbegin(); d != disjuncts.rend(); ++d) {
      Olist* conditions = Olist_create();
      Node* next = nullptr;
      Automaton* keep = b.automaton;
      b.automaton = nullptr;  // the helper's error must not destroy it twice
      // The error is caught so that the condition list can be destroyed and the automaton put back
      // before the build is given up.
      const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
        next = automata_builder_get_next_location(env, *d, nullptr, st, conditions);
      });
      b.automaton = keep;
      if (!ok) {
        Olist_destroy(conditions);
        // The text is empty because the helper reports its own message; this call destroys the
        // restored automaton and raises the error again.
        b.fail("");
      }
      // Starting from true lets a disjunct without input conditions become an unconditional
      // transition; with conditions i and j the label is built as (true & i) & j.
      Node* label = ExprMgr_true(exprs);
      for (OlistIter it = Olist_first(conditions); !OlistIter_is_end(it); it = OlistIter_next(it)) {
        label = ExprMgr_and(exprs, label, static_cast<Node*>(OlistIter_element(it)));
      }
      Olist_destroy(conditions);
      // Each disjunct must fix its own target: in `(next(location) = s2 & i) | j` the second one
      // is refused.
      if (next == nullptr) {
        if (opt_verbose_level_above(env, 1)) StreamMgr_nprint_error(streams, printer, "Error in expression: %N\n", *d);
        b.fail("automata_builder_add_single_trans: next value for location in transition is not specified!\n");
      }
      Automaton_add_transition_by_ids(options, b.automaton, from, b.location_id(next), label);
    }
  }
  // Ownership passes to the caller, and the builder drops its pointer.
  Automaton* result = b.automaton;
  b.automaton = nullptr;
  return result;
}
