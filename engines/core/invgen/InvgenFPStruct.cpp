// The fixpoint structure of invariant generation: assignments with their
// dependency depths, variable kinds, domain constraints (dense integer sets
// written as ranges) and the hyperedges of the location graph.
#include "engines/core/invgen/InvgenFPStruct.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/core/invgen/Invgen.h"
#include "engines/core/invgen/InvgenApron.h"

namespace {

// Fills an InvgenFPStruct with what the analysis needs, mostly as interned texts: assignments,
// variable kinds, domain constraints and edges. Right-hand sides are filtered by
// invgen_filter_expr, which may make fresh variables, and then written by the functions of
// InvgenApron. The fresh variables must be in the structure's extra_vars before kinds and domains
// are added, because those steps read them from there. Each model variable is entered under both
// its current and its next_ name. Edges come from the automaton's transitions, whose labels are
// split into assignments.
std::string printed(PellumEnv* env, Node* n) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return s != nullptr ? s.get() : "";
}

const char* next_name(PellumEnv* env, const char* name) {
  // Must match the spelling text_of uses for NEXT: _x becomes next__x in both places.
  return invgen_intern(env, (std::string("next_") + name).c_str());
}

// The depth of the chain of assignments the value depends on.
struct Depth {
  PellumEnv* env;
  SexpFsm* fsm;
  // Selects which assignments are followed, the init ones or the invar ones.
  bool init;
  // Depth of each expression visited so far. It is shared by all variables of one add_assignments
  // call, so common subexpressions are worked out once.
  std::unordered_map<Node*, int> memo;

  Node* rhs_of(Node* var) {
    Node* a = init ? SexpFsm_get_var_init(fsm, var) : SexpFsm_get_var_invar(fsm, var);
    // Only an equation has a right side to follow; a variable without one gets null, which counts
    // as depth 0.
    return a != nullptr && node_get_type(a) == EQDEF ? cdr(a) : nullptr;
  }
  // Counts variables along the longest chain. With x := y + 1, y := z and z := 3, the right side
  // of x has depth 2: z gives 1 and y one more.
  int of(Node* e) {
    if (e == nullptr) return 0;
    const int t = node_get_type(e);
    if (t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP || t == TRUEEXP || t == FALSEEXP ||
        t == ATOM || t == FAILURE)
      return 0;
    auto hit = memo.find(e);
    if (hit != memo.end()) return hit->second;
    // Entered before the recursion so that a cycle finds it: for x := y and y := x, starting at y,
    // the second visit to y returns 0, x gets 1 and y ends with 2.
    memo[e] = 0;  // a cycle counts no further
    SymbTable* st = symbols_of(env);
    int d = 0;
    if (!SymbTable_is_symbol_declared(st, e)) {
      // What is not a declared symbol is an operator, as deep as its deeper operand.
      d = std::max(of(car(e)), of(cdr(e)));
    } else if (SymbTable_is_symbol_var(st, e)) {
      d = 1 + of(rhs_of(e));
    } else if (SymbTable_is_symbol_define(st, e)) {
      // A define adds no level of its own; only the variables in its body count.
      d = of(SymbTable_get_define_expanded_body(st, e));
    } else if (SymbTable_is_symbol_constant(st, e)) {
      d = 0;
    } else {
      ErrorMgr_internal_error(errors_of(env), "Got an unexpected symbol expression:\n%s", printed(env, e).c_str());
    }
    memo[e] = d;
    return d;
  }
};

void add_assignments(InvgenFPStruct* s, PellumEnv* env, const std::vector<Node*>& vars, int* counter,
                     std::vector<InvgenExtraVar>* extra, bool init) {
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  auto& names = init ? s->init_names : s->invar_names;
  auto& values = init ? s->init_values : s->invar_values;
  Depth depth{env, fsm, init, {}};
  int max_depth = 0;
  for (Node* v : vars) {
    Node* a = init ? SexpFsm_get_var_init(fsm, v) : SexpFsm_get_var_invar(fsm, v);
    // No assignment, or a trivially true one, leaves the variable unconstrained.
    if (a == nullptr || node_get_type(a) == TRUEEXP) continue;
    // Measured on the assignment as the model gives it, before filtering, so it also counts
    // variables whose assignment is dropped below.
    max_depth = std::max(max_depth, depth.of(depth.rhs_of(v)));
    Node* filtered = a;
    // The counter is passed on from call to call, so the numbering of fresh variables continues
    // over all assignments.
    invgen_filter_expr(env, &filtered, counter, true, extra);
    if (filtered == nullptr || node_get_type(filtered) != EQDEF) continue;
    // Names and values are pushed together and must stay the same length, as they are matched by
    // position.
    names.push_back(invgen_var_name(env, v));
    values.push_back(invgen_apron_str(env, cdr(filtered)));
  }
  (init ? s->init_depth : s->invar_depth) = max_depth;
}

// Smallest, largest and count of the numbers of a list or union; count -1
// when an element is not a number.
struct Density {
  // Meaningful only while count is above 0.
  long lo = 0, hi = 0;
  int count = 0;
};
bool number_value(Node* n, long* v) {
  if (n == nullptr) return false;
  if (node_get_type(n) == NUMBER) {
    *v = node_get_int(n);
    return true;
  }
  // A negative number may be a NUMBER or a UMINUS over one; both give the same value.
  if (node_get_type(n) == UMINUS && car(n) != nullptr && node_get_type(car(n)) == NUMBER) {
    *v = -node_get_int(car(n));
    return true;
  }
  return false;
}
void density(Node* d, Density* info) {
  // Once an element has proved not to be a number, count stays at -1 and the rest is skipped.
  if (info->count < 0 || d == nullptr) return;
  const int t = node_get_type(d);
  if (t == CONS || t == UNION) {
    density(car(d), info);
    density(cdr(d), info);
    return;
  }
  // Ranges and non-integer numbers inside a set stop the program here, instead of being reported
  // through count.
  if (t == TWODOTS || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP) {
    Utils_stop_invalid_code("InvgenFPStruct", __LINE__, "invgen_find_density_info");
  }
  long v = 0;
  if (!number_value(d, &v)) {
    info->count = -1;
    return;
  }
  // The first number sets both bounds, whatever its value; otherwise the starting 0 would count as
  // an element.
  if (info->count == 0 || v < info->lo) info->lo = v;
  if (info->count == 0 || v > info->hi) info->hi = v;
  ++info->count;
}

std::string constraint(PellumEnv* env, const char* n, Node* d) {
  const int t = node_get_type(d);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  if (t == CONS || t == UNION) {
    Density info;
    density(d, &info);
    if (info.count < 0) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s\n",
                            "Sets having complex expressions as elements instead of simple numbers are not supported yet");
      ErrorMgr_exit(errors_of(env), 1);
    }
    const long span = info.hi - info.lo;
    // A set without gaps is shorter as a range: {1, 2, 3} has 2 / 2 = 1 and becomes 1..3, while
    // {1, 2, 5} has 2 / 4 and stays a disjunction. Sets spanning at most 1, such as {0, 1}, are
    // not turned into ranges.
    if (span > 1 && static_cast<float>(info.count - 1) / static_cast<float>(span) >= 1.0f) {
      return constraint(env, n, ExprMgr_range(exprs, ExprMgr_number(exprs, static_cast<int>(info.lo)),
                                              ExprMgr_number(exprs, static_cast<int>(info.hi))));
    }
    // The last cell of a list has no rest, so it gives its element alone and no empty second half.
    // {1, 2, 5} ends up as (n == 1) or ((n == 2) or (n == 5)).
    if (cdr(d) == nullptr) return constraint(env, n, car(d));
    return "(" + constraint(env, n, car(d)) + ") or (" + constraint(env, n, cdr(d)) + ")";
  }
  if (t == TWODOTS) {
    // For 0..7 and _x this gives (0) <= (_x) and (_x) <= (7).
    return "(" + printed(env, car(d)) + ") <= (" + n + ") and (" + n + ") <= (" + printed(env, cdr(d)) + ")";
  }
  if (t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP) return std::string(n) + " == " + printed(env, d);
  if (t == UMINUS && car(d) != nullptr) {
    const int u = node_get_type(car(d));
    if (u == NUMBER || u == NUMBER_FRAC || u == NUMBER_REAL || u == NUMBER_EXP) {
      return std::string(n) + " == " + printed(env, d);
    }
  }
  ErrorMgr_internal_error(errors_of(env), "invgen_fp_struct_add_var_domains_aux: %s %d",
                          "unexpected domain for variable type\n", t);
}

}  // namespace

InvgenFPStruct* InvgenFPStruct_create(int domain_kind, const char* smv_file_name) {
  auto* s = new InvgenFPStruct();
  s->domain_kind = domain_kind;
  s->smv_file_name = smv_file_name;
  return s;
}
void InvgenFPStruct_destroy(InvgenFPStruct* self) { delete self; }

void InvgenFPStruct_set_location_exprs(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& exprs) {
  // A second call replaces the earlier expressions instead of adding to them.
  self->location_exprs.clear();
  for (Node* e : exprs) self->location_exprs.push_back(invgen_intern(env, printed(env, e).c_str()));
}

void InvgenFPStruct_add_init_assignments(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars,
                                         int* counter, std::vector<InvgenExtraVar>* extra) {
  add_assignments(self, env, vars, counter, extra, true);
}
void InvgenFPStruct_add_invar_assignments(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars,
                                          int* counter, std::vector<InvgenExtraVar>* extra) {
  add_assignments(self, env, vars, counter, extra, false);
}

void InvgenFPStruct_add_var_types(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars) {
  SymbTable* st = symbols_of(env);
  for (Node* v : vars) {
    const int tag = SymbType_get_tag(SymbTable_get_var_type(st, v));
    // Kind 1 is real, 0 is any integer-valued type. Enumerations count as integers, and the
    // remaining types are an internal error.
    int kind = 0;
    if (tag == SYMB_TYPE_REAL) {
      kind = 1;
    } else if (tag != SYMB_TYPE_ENUM && tag != SYMB_TYPE_INTEGER && tag != SYMB_TYPE_SET_INT) {
      ErrorMgr_internal_error(errors_of(env), "type not handled: %d\n", tag);
    }
    const char* name = invgen_var_name(env, v);
    self->var_kinds.emplace_back(name, kind);
    self->var_kinds.emplace_back(next_name(env, name), kind);
  }
  TypeChecker* tc = SymbTable_get_type_checker(st);
  for (const InvgenExtraVar& x : self->extra_vars) {
    TypeChecker_get_expression_type(tc, x.domain, nullptr);
    // Fresh variables are entered as integers and have no next_ counterpart.
    self->var_kinds.emplace_back(x.name, 0);
  }
}

const char* invgen_fp_struct_add_var_domains_aux(PellumEnv* env, const char* name, Node* domain) {
  return invgen_intern(env, constraint(env, name, domain).c_str());
}

void InvgenFPStruct_add_var_domains(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars) {
  SymbTable* st = symbols_of(env);
  for (Node* v : vars) {
    SymbType* t = SymbTable_get_var_type(st, v);
    const int tag = SymbType_get_tag(t);
    // These types have no list of values to write a constraint from.
    if (tag == SYMB_TYPE_INTEGER || tag == SYMB_TYPE_REAL || tag == SYMB_TYPE_CONTINUOUS) continue;
    Node* values = SymbType_get_enum_type_values(t);
    const char* name = invgen_var_name(env, v);
    self->domain_constraints.push_back(invgen_fp_struct_add_var_domains_aux(env, name, values));
    // The next-state copy is a separate variable for the engine, so it needs the same bounds
    // stated again.
    self->domain_constraints.push_back(invgen_fp_struct_add_var_domains_aux(env, next_name(env, name), values));
  }
  for (const InvgenExtraVar& x : self->extra_vars) {
    Node* d = x.domain;
    long lo = 0, hi = 0;
    // A range such as 1..0 holds no value, and its constraint could never be true, so none is
    // written and the variable stays unbounded.
    if (node_get_type(d) == TWODOTS && number_value(car(d), &lo) && number_value(cdr(d), &hi) && lo > hi) continue;
    TypeChecker_get_expression_type(SymbTable_get_type_checker(st), d, nullptr);
    self->domain_constraints.push_back(invgen_fp_struct_add_var_domains_aux(env, x.name, d));
  }
}

void InvgenFPStruct_add_hyperedges(InvgenFPStruct* self, PellumEnv* env, const AbstractAutomaton* a) {
  self->vertex_count = a->num_locations;
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* s) {
    AutomataLoc_for_each_transition(s, [&](AutomataTransition* t) {
      // The cast is unchecked: every transition of the automaton must carry a hybrid label.
      Node* e = AutomataHybridLabel_get_conjunction(static_cast<AutomataHybridLabel*>(t->label));
      InvgenSplit split = invgen_split_label(env, e);
      const std::pair<int, int> key(s->id, t->dest->id);
      if (split.names.empty()) {
        // A transition without assignments still links its locations, so it gets an edge with
        // empty lists. That edge is not entered in edge_index, so later assignments are not added
        // to it.
        self->hyperedges.push_back({static_cast<int>(self->hyperedges.size()) + 1, s->id, t->dest->id, {}, {}});
        return;
      }
      for (size_t i = 0; i < split.names.size(); ++i) {
        // Edges with assignments are shared by source and destination: the first assignment for a
        // pair creates the edge and later ones for the same pair are appended to it.
        auto found = self->edge_index.find(key);
        if (found == self->edge_index.end()) {
          // Stores the position in the vector, counted from 0, while the edge's own number starts
          // at 1. It must be taken before the push_back, when the size still equals the position
          // of the new edge.
          self->edge_index[key] = self->hyperedges.size();
          self->hyperedges.push_back({static_cast<int>(self->hyperedges.size()) + 1, s->id, t->dest->id, {}, {}});
          found = self->edge_index.find(key);
        }
        self->hyperedges[found->second].names.push_back(split.names[i]);
        self->hyperedges[found->second].values.push_back(split.values[i]);
      }
    });
  });
}
