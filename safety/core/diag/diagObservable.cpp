// Observables: their text form, the check against the flattened model, the
// counting of sensor configurations, the cost lookup and the observability
// requirement of a critical pair.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/diagObservable";

}  // namespace

// Expects a name, optionally followed by a blank and a cost: "a.b 5" gives cost 5, "a.b" alone
// gives 1. Null stands for malformed text and nothing is reported here. The caller owns the result
// and frees it with Diag_Observable_destroy.
Diag_Observable* Diag_Observable_create(PellumEnv* env, const char* text) {
  // The text is split in place below, so the work is done on a copy.
  std::string copy(text);
  char* line = trim(copy.data());
  int cost = 1;
  char* blank = std::strchr(line, ' ');
  if (blank != nullptr) {
    *blank = '\0';
    char* rest = trim(blank + 1);
    if (*rest != '\0') {
      for (const char* c = rest; *c != '\0'; ++c) {
        // Accepting digits only rules out signs, fractions and a second field, so "-3", "2.5" and
        // "5 6" are all refused.
        if (!std::isdigit(static_cast<unsigned char>(*c))) return nullptr;
      }
      if (std::strlen(rest) > 9) return nullptr;  // beyond any int cost
      cost = std::atoi(rest);
    }
    // A cost written as 0 is refused too, so every observable created here has a positive cost.
    if (cost <= 0) return nullptr;
  }
  Node* name = build_dot_name_from_string(env, line);
  if (name == nullptr) return nullptr;
  // Follows the dotted name from its last part to its first. A name that already carries a twin
  // tag is refused, because the tags for both copies are attached below.
  for (Node* n = name; n != nullptr; n = node_get_left(n)) {
    if (node_get_type(n) == DOT && is_twin_tag(node_get_right(n))) return nullptr;
  }
  std::string avar(line);
  for (char& c : avar) {
    // The dots are replaced so that the activation variable is a single atom rather than a nested
    // name: "a.b" becomes "diaguse_a_b".
    if (c == '.') c = '_';
  }
  avar = "diaguse_" + avar;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* o = new Diag_Observable();
  o->name = name;
  o->left = attach_twin_tag(nodes, name, diag_twin_atom(env, true));
  o->right = attach_twin_tag(nodes, name, diag_twin_atom(env, false));
  o->activation_var = NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, avar.c_str()));
  o->cost = cost;
  return o;
}

// Both copies must be declared, but the later tests look only at the left one, which stands for
// both. The first failing test is reported and ends the check.
bool Diag_Observable_check(Diag_Observable* self, PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  if (!SymbTable_is_symbol_declared(st, self->left) || !SymbTable_is_symbol_declared(st, self->right)) {
    StreamMgr_nprint_error(s, printer, "Error: Observable not found in model (%N).\n", self->name);
    return false;
  }
  if (SymbTable_is_symbol_define(st, self->left)) {
    // A DEFINE hides what it is built from, so the variables behind it are collected and searched
    // for inputs. The set is released before the result is used, which covers the error return as
    // well.
    Set_t vars = Compile_get_expr_vars(st, self->left, nullptr);
    bool has_input = false;
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      if (SymbTable_is_symbol_input_var(st, static_cast<Node*>(Set_get_member(vars, it)))) has_input = true;
    }
    Set_release(vars);
    if (has_input) {
      StreamMgr_nprint_error(s, printer,
                             "Error: DEFINEs depending on input variables (%N/%N) are not supported as "
                             "observables.\n",
                             self->left, self->name);
      return false;
    }
  }
  if (SymbTable_is_symbol_frozen_var(st, self->left)) {
    StreamMgr_nprint_error(s, printer,
                           "Error: FROZENVARs (%N) are not supported as observables, as they don't "
                           "affect the observability of the system.\n",
                           self->name);
    return false;
  }
  return true;
}

void Diag_Observable_destroy(Diag_Observable* self) { delete self; }

// A linear search that compares names, not pointers. The name must be the activation variable of a
// listed observable, as an unknown one ends in the invalid code stop instead of returning a
// default.
int get_avar_cost(PellumEnv* env, Node* avar) {
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
    if (sym_names_are_equal(env, o->activation_var, avar)) return o->cost;
  }
  std::printf("Bug: Activation variable not in list of observables.");
  PELLUM_INVALID_CODE(kSource);
}

double Diag_count_sensor_configs(DDMgr* dd, bdd_ptr cube, bdd_ptr set) {
  int count = 0;
  BddHandle c = BddHandle::share(dd, cube);
  // Follows the then branches of the cube to count its variables, which assumes that they all
  // occur positively. With three variables, a set that only requires one of them active has 4
  // configurations. An empty cube is the constant true and counts 0 variables.
  while (!c.is_true() && !c.is_false()) {
    ++count;
    c = BddHandle::share(dd, bdd_then(dd, c.get()));
  }
  return bdd_count_minterm(dd, set, count);
}

// Builds the disjunction of the activation variables that could tell the two copies apart on this
// trace: activating any one of them is enough. If no observable differs, the result is false and
// the counter stays 0.
bdd_ptr Diag_trace_obsreq(PellumEnv* env, Trace* trace, int* counter) {
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  Node* h = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                              Compile_make_atom(env, "h_obs_eq"));
  Node* required = ExprMgr_false(exprs);
  if (counter != nullptr) *counter = 0;
  for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
    for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step)) {
      if (params->history_vars) {
        Node* hv = diag_trace_value(trace, step, h);
        // Steps at which the history variable is false are left out of the comparison. A step
        // without a value for it is still compared.
        if (hv != nullptr && ExprMgr_is_false(exprs, hv)) continue;
      }
      Node* lv = diag_trace_value(trace, step, o->left);
      Node* rv = diag_trace_value(trace, step, o->right);
      Node* av = diag_trace_value(trace, step, o->activation_var);
      // Values are compared as node pointers, so two missing values count as equal. An observable
      // whose activation variable is already true at this step adds nothing here.
      if ((av != nullptr && ExprMgr_is_true(exprs, av)) || lv == rv) continue;
      if (opt_verbose_level_above(env, 3)) {
        StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                               "obsreq: %N\n", o->activation_var);
      }
      required = ExprMgr_or(exprs, required, o->activation_var);
      if (counter != nullptr) ++*counter;
      // One differing step is enough, so each observable enters the disjunction and the counter at
      // most once.
      break;
    }
  }
  return BddEnc_expr_to_bdd(benc, required, nullptr);
}
