// Counter-bound guessing: an unsigned word set to constants (its initial
// value and the constant values of its next-state assignment) and compared
// with constants is probably a counter that never passes the largest of
// them. A guess is only a guess: it is used once it is proved.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/SimpBddModel.h"
#include "engines/core/simp/range_red/RangeRed.h"
#include "engines/core/simp/range_red/VarDomain.h"

namespace {

// Evidence gathered for one variable. A guess needs all three flags: a constant initial value, a
// constant next value and a comparison with a constant. The bound can start at 0 because only
// unsigned words are tracked, and the last constant noted supplies the kind and width for building
// the bound's node.
struct Counter {
  bool init = false, next = false, compared = false;
  __int128 max = 0;
  Node* like = nullptr;
};

bool is_uword_const(Node* n) { return n != nullptr && node_get_type(n) == NUMBER_UNSIGNED_WORD; }

void note(Counter& c, Node* k) {
  __int128 v = 0;
  // The result is ignored on purpose of the preset 0: a constant without a key leaves v at 0 and
  // so cannot raise the maximum.
  rr_value_of(k, &v);
  if (v > c.max) c.max = v;
  c.like = k;
}

// The constant values a next-state right side can take (case leaves).
void next_constants(Node* e, std::vector<Node*>& out) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  if (t == CASE || t == IFTHENELSE) {
    // The left child pairs a condition with its value, so only the value is followed here; the
    // right child holds the remaining branches. With branches giving 0, 5 and x + 1, the constants
    // 0 and 5 are collected and x + 1 is dropped.
    next_constants(node_get_right(node_get_left(e)), out);
    next_constants(node_get_right(e), out);
  } else if (is_uword_const(e)) {
    out.push_back(e);
  }
}

void comparisons(SymbTable* st, Node* e, std::unordered_map<Node*, Counter>& counters) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  // The walk must stop at these kinds. The left child of a number or word constant holds a raw
  // integer or a WordNumber pointer, not a node, so descending into it would be invalid.
  if (t == NUMBER || t == ATOM || t == DOT || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD || t == FAILURE)
    return;
  if (t == EQUAL || t == NOTEQUAL || t == LT || t == GT || t == LE || t == GE) {
    Node* l = node_get_left(e);
    Node* r = node_get_right(e);
    // Only the form with the variable on the left and the constant on the right counts. The lookup
    // is by node address, so the operand must be the very node under which the variable was
    // registered.
    auto it = counters.find(l);
    if (it != counters.end() && is_uword_const(r)) {
      it->second.compared = true;
      note(it->second, r);
    }
  }
  if (t == CONTEXT) {
    // Only the body is searched; the left child, which names the context, is skipped.
    comparisons(st, node_get_right(e), counters);
    return;
  }
  comparisons(st, node_get_left(e), counters);
  comparisons(st, node_get_right(e), counters);
}

}  // namespace

std::vector<Node*> range_red_guess_counter_invariants(PellumEnv* env, FlatHierarchy* hierarchy) {
  SymbTable* st = FlatHierarchy_get_symb_table(hierarchy);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  std::unordered_map<Node*, Counter> counters;
  // Keeps the guesses in symbol table order, since iterating the unordered map would give no
  // stable order.
  std::vector<Node*> order;
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_STATE_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* v = SymbTable_iter_get_symbol(st, &it);
    if (!SymbType_is_unsigned_word(SymbTable_get_var_type(st, v))) continue;
    Counter c;
    Node* init = FlatHierarchy_lookup_assign(hierarchy, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr));
    if (is_uword_const(init)) {
      c.init = true;
      note(c, init);
    }
    std::vector<Node*> ks;
    next_constants(FlatHierarchy_lookup_assign(hierarchy, NodeMgr_find_node(nodes, NEXT, v, nullptr)), ks);
    for (Node* k : ks) {
      c.next = true;
      note(c, k);
    }
    // Registration has to finish before the searches below, because comparisons() only updates
    // variables already in the map.
    if (!c.init || !c.next) continue;
    counters[v] = c;
    order.push_back(v);
  }
  // Just the right side of each assignment is searched. Unlike next_constants, this walk also
  // enters case conditions, where a counter's limit test often stands.
  for (Node* l = FlatHierarchy_get_assign(hierarchy); l != nullptr; l = cdr(l)) comparisons(st, cdr(car(l)), counters);
  for (Node* e : {FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy), FlatHierarchy_get_trans(hierarchy)})
    comparisons(st, e, counters);
  for (Node* list : {FlatHierarchy_get_invarspec(hierarchy), FlatHierarchy_get_ltlspec(hierarchy),
                     FlatHierarchy_get_ctlspec(hierarchy)})
    for (Node* l = list; l != nullptr; l = cdr(l)) comparisons(st, car(l), counters);
  std::vector<Node*> guesses;
  for (Node* v : order) {
    const Counter& c = counters[v];
    if (!c.compared) continue;
    // Constants from comparisons raise the bound too. A variable that starts at 0, is reset to 0
    // and is tested with x = 10 yields x <= 10.
    guesses.push_back(NodeMgr_find_node(nodes, LE, v, rr_make_like(env, c.like, c.max)));
  }
  return guesses;
}

std::vector<Node*> range_red_guess_and_check_counter_invariants(PellumEnv* env, FlatHierarchy* hierarchy,
                                                                 RangeRedCheckFn check) {
  std::vector<Node*> out;
  if (check == nullptr) return out;
  Logger* log = PellumEnv_get<Logger>(env, ENV_LOGGER);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  const bool verbose = opt_verbose_level_at_least(env, 2);
  for (Node* g : range_red_guess_counter_invariants(env, hierarchy)) {
    // Each guess is checked by itself; those already proved are not handed to the check.
    if (check(env, g)) {
      out.push_back(g);
      if (verbose) Logger_nlog(log, printer, "Guessed Invariant '%N' Holds\n", g);
    } else if (verbose) {
      Logger_nlog(log, printer, "Guessed Invariant '%N'\nHas not been proved to hold. However it might hold.\n", g);
    }
  }
  return out;
}

// The guess as an invariant, by the SAT-based dual induction with bound 3
// and the forward closure (the BMC setup is needed).
bool range_red_check_invariant_bmc(PellumEnv* env, Node* guess) {
  const std::unique_ptr<Prop, void (*)(Prop*)> held(Prop_create_with_type(env, guess, Prop_Invar), Prop_destroy);
  Prop* prop = held.get();
  constexpr int kBound = 3;
  constexpr int kForwardClosure = 1;
  // A nonzero result counts as "not proved", the same as a property left false or undecided, so
  // the caller keeps a guess only on a definite Prop_True.
  if (Bmc_GenSolveInvarDual(env, prop, kBound, kForwardClosure) != 0) return false;
  return Prop_get_status(prop) == Prop_True;
}
