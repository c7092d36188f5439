// The equality inliner. One inlining runs passes until nothing changes (or
// the pass limit is reached); each pass
//   1. learns, from the positive part of the formula, equalities v = d and
//      plain assignments v := e (replacing the learned atoms by TRUE/FALSE);
//   2. picks one candidate definition per variable (fewest dependencies wins,
//      self-dependent and duplicate equalities are put back into the formula);
//   3. removes definition loops (top-down substitution of earlier candidates
//      into later ones, bottom-up rebuilding of the definition table);
//   4. substitutes the definitions into the residual formula.
// Time (next, @t) is first moved down to the variables and defines are
// expanded, so that variables are the only leaves that carry time.
#include "checker/core/sexp/SexpInliner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Both markers travel in the int parameter t of time_to_leaves next to the explicit times of x@t,
// and they are negative to stay apart from the times 0, 1, 2 and up.
constexpr int kNoTime = -2;
constexpr int kNextTime = -1;

using NodeMap = std::unordered_map<Node*, Node*>;

// These node types are taken as names to be resolved in the symbol table. The walks below stop at
// them and never descend into the parts of a DOT, ARRAY or BIT.
bool is_identifier(const Node* e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

bool is_constant_leaf(const Node* e) {
  switch (node_get_type(e)) {
    case FAILURE: case TRUEEXP: case FALSEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case UWCONST: case SWCONST:
      return true;
    default:
      return false;
  }
}

// Bounded operators carry their bounds in the right child. time_to_leaves, dependencies and
// substitute therefore work on the left child alone and leave the bounds as they are.
bool is_bounded_op(const Node* e) {
  switch (node_get_type(e)) {
    case EBU: case ABU: case EBF: case ABG: case EBG: case ABF:
      return true;
    default:
      return false;
  }
}

// A null answer means there is no entry, so a result that is itself null cannot be told from a
// missing one. The recursive methods deal with null expressions before they consult a memo.
Node* lookup(const NodeMap& m, Node* k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace

// Owns the two sets, which SexpInlinerResult_destroy releases. The nodes are only referred to, and
// env is kept so that the getters can still reach the expression manager.
struct SexpInlinerResult {
  PellumEnv* env;
  Node* orig;
  Node* expr;
  Set_t equivs;
  Set_t invars;
};

// Holds the forced tables and memos that outlive a single inlining, together with the state of the
// current run. The tables and invar_eqs are owned and freed in finalize; the symbol table and the
// managers are borrowed. All maps are keyed by node pointer, which relies on NodeMgr_find_node
// giving the same pointer for the same type and children.
class SexpInliner : public EnvObject {
 public:
  SexpInliner(SymbTable* st, int max_passes);
  void finalize(void* arg) override;

  SymbTable* st;
  int max_passes;
  hash_ptr fequivs;     // forced equivalences
  hash_ptr finvars;     // forced invariants
  Set_t invar_eqs;      // v = conjunction, one per accepted forced invariant
  // This memo is never cleared. It stays right only while the define bodies and actual parameters
  // that were expanded into it do not change during the life of the inliner.
  NodeMap time_memo;    // COLON(e, t) -> e with time at its leaves
  NodeMap subst_memo;   // e -> COLON(result, flag); forced entries only
  NodeMap learn_memo;   // e or NOT(e) -> residual; one pass
  std::unordered_map<Node*, int> det_memo;

  ExprMgr* em;
  NodeMgr* nodes;
  ErrorMgr* errors;
  StreamMgr* streams;
  MasterPrinter* printer;

  // The per-run state of one inlining.
  Set_t pass_equals = nullptr;        // learned equalities of the pass
  std::unordered_set<Node*> pass_vars;
  // Grows over all passes of a run, unlike pass_equals, which is made anew in each pass. At the
  // end it is handed to the result and the field returns to null, so learn may add to it only
  // during a run.
  Set_t run_invars = nullptr;         // extracted invariants

  bool verbose(int n) { return opt_verbose_level_above(environment(), n); }
  Node* find(int t, Node* l, Node* r) { return NodeMgr_find_node(nodes, t, l, r); }
  Node* tnode() { return ExprMgr_true(em); }

  Node* time_to_leaves(Node* e, int t);
  bool is_single_valued(Node* e);
  void dependencies(Node* e, std::vector<Node*>& out, std::unordered_set<Node*>& seen);
  std::vector<Node*> deps(Node* e) {
    std::vector<Node*> out;
    std::unordered_set<Node*> seen;
    dependencies(e, out, seen);
    return out;
  }
  // The match is by pointer and includes the time wrapper, so x, next(x) and x@2 are three
  // different variables. For this reason next(x) = x + 1 does not count as self-dependent: its
  // right side depends on x, not on next(x).
  bool depends_on(Node* e, Node* v) {
    auto d = deps(e);
    return std::find(d.begin(), d.end(), v) != d.end();
  }
  bool is_var_side(Node* e);
  bool has_forced(Node* v) {
    return assoc_find(finvars, v) != nullptr || assoc_find(fequivs, v) != nullptr;
  }
  Node* learn(Node* e, bool positive);
  Node* learn_equality(Node* atom, bool positive);
  Node* substitute(Node* e, const NodeMap& defs, const NodeMap* invs, NodeMap& memo, bool* changed);
  Node* substitute_top(Node* e, const NodeMap& defs, const NodeMap* invs, bool* changed);
  void print_array(const std::vector<std::pair<Node*, int>>& arr, const std::vector<bool>& alive);
  // Answering e itself when both children are unchanged matters beyond saving work: substitute
  // compares the result with its input by pointer to decide whether anything changed.
  Node* rebuild(Node* e, Node* l, Node* r) {
    if (l == node_get_left(e) && r == node_get_right(e)) return e;
    return ExprMgr_apply_op(em, st, node_get_type(e), l, r);
  }
};

SexpInliner::SexpInliner(SymbTable* table, int passes)
    : EnvObject(SymbTable_get_environment(table)), st(table), max_passes(passes) {
  fequivs = new_assoc();
  finvars = new_assoc();
  invar_eqs = Set_make_empty();
  PellumEnv* env = environment();
  em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
}

// Ends with delete this, so the object has to come from new, as in SexpInliner_create, and must
// not be used afterwards.
void SexpInliner::finalize(void*) {
  assoc_free(fequivs);
  assoc_free(finvars);
  Set_release(invar_eqs);
  delete this;
}

// Rewrites e so that time sits only on variables: t is the time inherited from the operators
// above, or one of the two markers. Defines and parameters are replaced by their expanded bodies
// on the way. For example, next(a + b) is visited with kNextTime and becomes next(a) + next(b).
Node* SexpInliner::time_to_leaves(Node* e, int t) {
  if (e == nullptr) return nullptr;
  Node* key = find(COLON, e, node_from_int(t));
  if (Node* hit = lookup(time_memo, key)) return hit;
  Node* res = nullptr;
  const int type = node_get_type(e);
  if (type == ATTIME) {
    // The inner explicit time replaces the inherited one: in next(x@2) the walk arrives with
    // kNextTime, goes on with 2 and gives x@2.
    res = time_to_leaves(node_get_left(e), node_get_int(node_get_right(e)));
  } else if (type == CONTEXT) {
    ErrorMgr_internal_error(errors,
        "SexpInliner::mode_time_to_leaves: CONTEXT in expression assumed to be already flattened");
  } else if (is_bounded_op(e)) {
    res = rebuild(e, time_to_leaves(node_get_left(e), t), node_get_right(e));
  } else if (is_identifier(e)) {
    SymbLookup* lk = SymbTable_resolve_symbol(st, e, nullptr);
    if (SymbLookup_is_error(lk)) SymbLookup_throw_error(lk, environment());
    Node* name = SymbLookup_get_resolved_name(lk);
    if (SymbLookup_is_define(lk)) {
      res = time_to_leaves(SymbTable_get_define_expanded_body(st, name), t);
    } else if (SymbLookup_is_parameter(lk)) {
      res = time_to_leaves(SymbTable_get_actual_parameter_in_context(st, name), t);
    } else if (SymbLookup_is_constant(lk) || t == kNoTime) {
      res = name;
    } else if (t == kNextTime) {
      res = find(NEXT, name, nullptr);
    } else {
      res = find(ATTIME, name, ExprMgr_number(em, t));
    }
  } else if (is_constant_leaf(e)) {
    res = e;
  } else if (type == NEXT) {
    // Below an explicit time, next adds one step: for next(x)@3 the walk arrives here with t = 3,
    // continues with 4 and gives x@4. Without an explicit time only one level of next can be
    // expressed, hence the error for a next inside a next.
    const int nt = (t == kNoTime) ? kNextTime : t + 1;
    if (t == kNextTime) {
      ErrorMgr_internal_error(errors, "SexpInliner: nested next in expression");
    }
    res = time_to_leaves(node_get_left(e), nt);
  } else {
    res = rebuild(e, time_to_leaves(node_get_left(e), t), time_to_leaves(node_get_right(e), t));
  }
  time_memo[key] = res;
  return res;
}

// Tells whether e denotes one value rather than a set of choices. A single UNION or TWODOTS
// anywhere below makes the whole expression set-valued, so {1, 2} + x answers false. Only
// single-valued expressions may replace a variable, because each occurrence of a set could stand
// for a different choice.
bool SexpInliner::is_single_valued(Node* e) {
  if (e == nullptr || is_identifier(e) || is_constant_leaf(e)) return true;
  auto it = det_memo.find(e);
  if (it != det_memo.end()) return it->second == 1;
  const int type = node_get_type(e);
  bool res;
  if (type == TWODOTS || type == UNION) {
    res = false;
  } else {
    res = is_single_valued(node_get_left(e)) && is_single_valued(node_get_right(e));
  }
  // 1 stands for single-valued and 2 for set-valued. The answer depends on the structure of the
  // node alone, so these entries stay valid when the forced tables change.
  det_memo[e] = res ? 1 : 2;
  return res;
}

// The variables an expression (time already at its leaves) depends on, each
// with its time wrapper: x, next(x) or x@t.
void SexpInliner::dependencies(Node* e, std::vector<Node*>& out, std::unordered_set<Node*>& seen) {
  if (e == nullptr || is_constant_leaf(e)) return;
  // Sharing seen over the whole walk visits a common subexpression once and keeps out free of
  // duplicates. The size of out can thus serve as the dependency count by which candidates are
  // ranked.
  if (!seen.insert(e).second) return;
  const int type = node_get_type(e);
  // The wrapped node is recorded as a whole and its variable is not visited, so next(x) + x yields
  // both next(x) and x as separate dependencies.
  if ((type == NEXT || type == ATTIME) && is_identifier(node_get_left(e))) {
    if (SymbTable_is_symbol_var(st, node_get_left(e))) out.push_back(e);
    return;
  }
  if (is_identifier(e)) {
    if (SymbTable_is_symbol_var(st, e)) {
      out.push_back(e);
    } else if (SymbTable_is_symbol_define(st, e)) {
      dependencies(SymbTable_get_define_expanded_body(st, e), out, seen);
    }
    return;
  }
  if (type == NUMBER || type == ATOM) return;
  if (is_bounded_op(e)) {
    dependencies(node_get_left(e), out, seen);
    return;
  }
  dependencies(node_get_left(e), out, seen);
  dependencies(node_get_right(e), out, seen);
}

// Accepts a variable, bare or directly under next, init or @t. Constants and defines do not
// qualify, since only a variable can be replaced by a definition.
bool SexpInliner::is_var_side(Node* e) {
  if (e == nullptr) return false;
  const int type = node_get_type(e);
  if (type == NEXT || type == SMALLINIT || type == ATTIME) e = node_get_left(e);
  return e != nullptr && is_identifier(e) && SymbTable_is_symbol_var(st, e);
}

// Tries to turn an atom into a definition v = d. On success the equality goes into pass_equals and
// the atom's place is taken by TRUE, or by FALSE in a negative position; otherwise the atom comes
// back unchanged. From then on the equality lives only in the set, so SexpInliner_inline must
// either keep it or conjoin it again.
Node* SexpInliner::learn_equality(Node* atom, bool positive) {
  Node* left = node_get_left(atom);
  Node* right = node_get_right(atom);
  const bool lvar = is_var_side(left);
  const bool rvar = is_var_side(right);
  Node *v, *d;
  if (lvar && rvar) {
    if (left == right) return atom;
    v = left; d = right;
  } else if (rvar) {
    v = right; d = left;
  } else if (lvar) {
    v = left; d = right;
  } else {
    return atom;
  }
  if (node_get_type(v) == SMALLINIT) v = node_get_left(v);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  SymbType* vt = TypeChecker_get_expression_type(tc, v, nullptr);
  SymbType* dt = TypeChecker_get_expression_type(tc, d, nullptr);
  const bool v_int = vt != nullptr && (SymbType_is_integer(vt) || SymbType_is_pure_int_enum(vt));
  const bool d_real = dt != nullptr && (SymbType_is_real(dt) || SymbType_is_continuous(dt));
  // An integer variable must not be replaced by a real-valued expression. For i = r, with i
  // integer and r real, the roles are swapped and r is defined as i; if the real side is no
  // variable, there is nothing to swap and the atom stays.
  if (v_int && d_real) {
    if (!(lvar && rvar)) return atom;
    std::swap(v, d);
    if (node_get_type(v) == SMALLINIT) v = node_get_left(v);
  }
  // A forced definition takes precedence, so an equality on the same variable remains in the
  // formula as an ordinary constraint.
  if (!is_single_valued(d) || has_forced(v)) return atom;
  // A definition that mentions its own variable cannot be substituted.
  if (depends_on(d, v)) return atom;
  // A NOTEQUAL gets here only in a negative position, where !(x != 3) means x = 3, so it is
  // recorded as an EQUAL.
  const int type = node_get_type(atom) == NOTEQUAL ? EQUAL : node_get_type(atom);
  Node* eq = find(type, v, d);
  pass_vars.insert(v);
  pass_equals = Set_add_member(pass_equals, eq);
  if (verbose(6)) StreamMgr_nprint_error(streams, printer, "SexpInliner: acquiring equality '%N'\n", eq);
  return positive ? ExprMgr_true(em) : ExprMgr_false(em);
}

// Walks only through the connectives whose operands must all hold given the polarity: AND when
// positive, OR and IMPLIES when negative. An equality below a positive OR need not hold and is
// left alone. The result has the polarity of e itself, so a learned atom in a negative position
// becomes FALSE and the NOT around it turns that into TRUE.
Node* SexpInliner::learn(Node* e, bool positive) {
  if (e == nullptr) return nullptr;
  // The same node can occur in both polarities with different residuals, so the negative case is
  // stored under NOT(e).
  Node* key = positive ? e : find(NOT, e, nullptr);
  if (Node* hit = lookup(learn_memo, key)) return hit;
  const int type = node_get_type(e);
  Node* res = e;
  if (type == CONTEXT) {
    ErrorMgr_internal_error(errors,
        "SexpInliner::auto_learn_equals: CONTEXT in expression  assumed to be already flattened");
  } else if (is_identifier(e) || ((type == NEXT || type == ATTIME) && is_identifier(node_get_left(e)))) {
    Node* id = is_identifier(e) ? e : node_get_left(e);
    if (SymbTable_is_symbol_var(st, id)) {
      // A bare boolean literal is learned as an equality with a constant: x gives x <-> TRUE and
      // !x gives x <-> FALSE. The equality itself holds in both cases, so it is passed as
      // positive, and the literal's own polarity is applied to the answer below.
      res = learn_equality(find(IFF, e, positive ? ExprMgr_true(em) : ExprMgr_false(em)), true);
      // The literal is implied by the learned equality.
      if (res != ExprMgr_true(em)) res = e;
      else res = positive ? ExprMgr_true(em) : ExprMgr_false(em);
    }
  } else if (type == AND && positive) {
    Node* r = learn(node_get_right(e), true);
    Node* l = learn(node_get_left(e), true);
    res = ExprMgr_and(em, l, r);
  } else if (type == OR && !positive) {
    Node* r = learn(node_get_right(e), false);
    Node* l = learn(node_get_left(e), false);
    res = ExprMgr_or(em, l, r);
  } else if (type == IMPLIES && !positive) {
    // !(a -> b) holds exactly when a holds and b does not, so the left side is learned as positive
    // and the right side as negative.
    Node* l = learn(node_get_left(e), true);
    Node* r = learn(node_get_right(e), false);
    res = ExprMgr_implies(em, l, r);
  } else if (type == NOT) {
    res = ExprMgr_not(em, learn(node_get_left(e), !positive));
  } else if ((type == EQUAL || type == IFF) && positive) {
    res = learn_equality(e, true);
  } else if (type == NOTEQUAL && !positive) {
    res = learn_equality(e, false);
  } else if (type == EQDEF && positive) {
    Node* lhs = node_get_left(e);
    Node* rhs = node_get_right(e);
    const int lt = node_get_type(lhs);
    // An assignment to next(x) or init(x) speaks of particular states only and is treated as an
    // equality. One to the plain variable is collected as an invariant, which substitute may also
    // apply to next(x).
    if (lt == NEXT || lt == SMALLINIT) {
      res = learn_equality(e, true);
    } else if (!has_forced(lhs) && is_single_valued(rhs) && !depends_on(rhs, lhs)) {
      run_invars = Set_add_member(run_invars, e);
      if (verbose(6)) StreamMgr_nprint_error(streams, printer, "SexpInliner: acquiring invar '%N'\n", e);
      res = ExprMgr_true(em);
    } else {
      // The assignment cannot serve as a definition, for instance because its right side is a set:
      // x := {1, 2} stays in the formula as x in {1, 2}.
      res = ExprMgr_setin(em, lhs, rhs, st);
    }
  }
  learn_memo[key] = res;
  return res;
}

// Replaces variables bottom-up. For a plain variable the order is learned definitions, forced
// equivalences, invariants of the run, forced invariants; the first match wins. The replacement is
// not searched again in the same visit. The changed flag is only ever raised, so one flag can
// cover a whole walk.
Node* SexpInliner::substitute(Node* e, const NodeMap& defs, const NodeMap* invs, NodeMap& memo,
                              bool* changed) {
  if (e == nullptr) return nullptr;
  // A stored result may itself contain variables that have definitions, so it is substituted once
  // more and the entry is moved forward to the newer result. Repeated calls follow a chain of
  // forced definitions in this way.
  if (Node* hit = lookup(memo, e)) {
    Node* r = node_get_left(hit);
    if (r == e) return r;
    *changed = true;
    bool again = false;
    Node* nr = substitute(r, defs, invs, memo, &again);
    if (!again) return r;
    memo[e] = find(COLON, nr, node_from_int(1));
    return nr;
  }
  const int type = node_get_type(e);
  auto replace = [&](Node* by) {
    if (by != e) *changed = true;
    return by;
  };
  if (is_identifier(e)) {
    if (Node* d = lookup(defs, e)) return replace(d);
    if (Node* d = static_cast<Node*>(assoc_find(fequivs, e))) return replace(d);
    if (invs != nullptr) {
      if (Node* d = lookup(*invs, e)) return replace(d);
    }
    if (Node* d = static_cast<Node*>(assoc_find(finvars, e))) return replace(d);
    return e;
  }
  if (type == NEXT) {
    Node* x = node_get_left(e);
    // Building the node again with a null right child gives the form under which definitions of
    // next(x) are stored in the tables.
    Node* n = find(NEXT, x, nullptr);
    if (Node* d = lookup(defs, n)) return replace(d);
    if (Node* d = static_cast<Node*>(assoc_find(fequivs, n))) return replace(d);
    // An invariant on x holds in every state, so it also defines next(x) once it is shifted by one
    // step: x := y + 1 turns next(x) into next(y) + 1.
    Node* inv = invs != nullptr ? lookup(*invs, x) : nullptr;
    if (inv == nullptr) inv = static_cast<Node*>(assoc_find(finvars, x));
    if (inv != nullptr) return replace(time_to_leaves(find(NEXT, inv, nullptr), kNoTime));
    return replace(n);
  }
  if (type == ATTIME) {
    // Timed occurrences only take equalities learned or forced for them.
    if (Node* d = lookup(defs, e)) return replace(d);
    if (Node* d = static_cast<Node*>(assoc_find(fequivs, e))) return replace(d);
    return e;
  }
  if (is_constant_leaf(e)) return e;
  if (type == CONTEXT) {
    ErrorMgr_internal_error(errors,
        "SexpInliner::substitute: CONTEXT in expression assumed to be already flattened");
  }
  Node* res;
  if (type == EQDEF) {
    // The assigned variable on the left has to survive. If x := e had its left side replaced by
    // the definition of x, it would no longer say which variable is assigned.
    res = rebuild(e, node_get_left(e), substitute(node_get_right(e), defs, invs, memo, changed));
  } else if (type == AND) {
    Node* l = substitute(node_get_left(e), defs, invs, memo, changed);
    Node* r = substitute(node_get_right(e), defs, invs, memo, changed);
    res = ExprMgr_and(em, l, r);
  } else if (is_bounded_op(e)) {
    res = rebuild(e, substitute(node_get_left(e), defs, invs, memo, changed), node_get_right(e));
  } else {
    Node* l = substitute(node_get_left(e), defs, invs, memo, changed);
    Node* r = substitute(node_get_right(e), defs, invs, memo, changed);
    res = rebuild(e, l, r);
  }
  if (res != e) *changed = true;
  memo[e] = find(COLON, res, node_from_int(*changed ? 1 : 0));
  return res;
}

// The substitution memo of the inliner holds only results that depend on the
// forced tables alone; substitutions of learned definitions use a memo of
// their own call, since the definitions differ from one pass to the next.
Node* SexpInliner::substitute_top(Node* e, const NodeMap& defs, const NodeMap* invs, bool* changed) {
  bool local_changed = false;
  Node* res;
  // With no learned definitions the outcome depends on the forced tables alone and can go into the
  // lasting memo. That memo must be cleared whenever those tables change, as the force and clear
  // functions do.
  if (defs.empty() && (invs == nullptr || invs->empty())) {
    res = substitute(e, defs, invs, subst_memo, &local_changed);
  } else {
    NodeMap memo;
    res = substitute(e, defs, invs, memo, &local_changed);
  }
  if (local_changed) *changed = true;
  return res;
}

void SexpInliner::print_array(const std::vector<std::pair<Node*, int>>& arr,
                              const std::vector<bool>& alive) {
  StreamMgr_print_error(streams, "The ordered equalities array is:\n");
  StreamMgr_print_error(streams, "pos:deps:equality\n");
  for (size_t i = 0; i < arr.size(); ++i) {
    if (alive[i]) {
      StreamMgr_nprint_error(streams, printer, "%d:%d:%N\n", static_cast<int>(i), arr[i].second,
                             arr[i].first);
    } else {
      StreamMgr_print_error(streams, "%d: : REMOVED\n", static_cast<int>(i));
    }
  }
  StreamMgr_print_error(streams, "\n");
}

SexpInliner* SexpInliner_create(SymbTable* st, int max_passes) {
  if (st == nullptr) return nullptr;
  // A negative limit is turned into 0, which pass_allowed reads as no limit.
  return new SexpInliner(st, max_passes < 0 ? 0 : max_passes);
}

void SexpInliner_destroy(SexpInliner* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

SymbTable* SexpInliner_get_symb_table(const SexpInliner* self) { return self->st; }
hash_ptr SexpInliner_get_equivalences(const SexpInliner* self) { return self->fequivs; }
hash_ptr SexpInliner_get_invariants(const SexpInliner* self) { return self->finvars; }

// Answers false and stores nothing when expr is set-valued or mentions var. The variable is used
// as key exactly as given, without passing through time_to_leaves, so it must already have the
// form that substitute looks up: x, next(x) or x@t.
bool SexpInliner_force_equivalence(SexpInliner* self, Node* var, Node* expr) {
  Node* e = self->time_to_leaves(expr, kNoTime);
  if (!self->is_single_valued(e) || self->depends_on(e, var)) return false;
  assoc_insert(self->fequivs, var, e);
  self->subst_memo.clear();
  if (self->verbose(6)) {
    StreamMgr_nprint_error(self->streams, self->printer,
                           "SexpInliner: accepted user-provided equivalence '%N ==> %N'\n", var, e);
  }
  return true;
}

bool SexpInliner_force_equivalences(SexpInliner* self, Set_t pairs) {
  bool any = false;
  for (auto it = Set_first_iter(pairs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* p = Set_get_member(pairs, it);
    // The call stands before || any on purpose: the other way round, the first accepted pair would
    // short-circuit the rest and they would never be forced.
    any = SexpInliner_force_equivalence(self, node_get_left(p), node_get_right(p)) || any;
  }
  return any;
}

bool SexpInliner_force_invariant(SexpInliner* self, Node* var, Node* expr) {
  Node* e = self->time_to_leaves(expr, kNoTime);
  if (!self->is_single_valued(e) || self->depends_on(e, var)) return false;
  Node* prev = static_cast<Node*>(assoc_find(self->finvars, var));
  // Forcing the stored expression again changes nothing and answers false. A different one is
  // conjoined with the stored one instead of replacing it.
  if (prev == e) return false;
  Node* conj = prev == nullptr ? e : ExprMgr_and(self->em, prev, e);
  assoc_insert(self->finvars, var, conj);
  self->invar_eqs = Set_add_member(self->invar_eqs, ExprMgr_equal(self->em, var, conj, self->st));
  self->subst_memo.clear();
  if (self->verbose(6)) {
    StreamMgr_nprint_error(self->streams, self->printer,
                           "SexpInliner: accepted invariant '%N ==> %N'\n", var, conj);
  }
  return true;
}

bool SexpInliner_force_invariants(SexpInliner* self, Set_t pairs) {
  bool any = false;
  for (auto it = Set_first_iter(pairs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* p = Set_get_member(pairs, it);
    any = SexpInliner_force_invariant(self, node_get_left(p), node_get_right(p)) || any;
  }
  return any;
}

void SexpInliner_clear_equivalences(SexpInliner* self) {
  assoc_clear(self->fequivs);
  self->subst_memo.clear();
}

void SexpInliner_clear_invariants(SexpInliner* self) {
  assoc_clear(self->finvars);
  Set_release(self->invar_eqs);
  // The released set may be gone, so the field is set to an empty set at once; later calls and
  // finalize use it again.
  self->invar_eqs = Set_make_empty();
  self->subst_memo.clear();
}

namespace {

bool pass_allowed(int max_passes, int passes_done) {
  return max_passes == 0 || passes_done <= max_passes;
}

}  // namespace

// Each pass moves facts out of f by learning, chooses and orders definitions, conjoins the
// rejected ones again and substitutes the rest. The caller owns the returned record and frees it
// with SexpInlinerResult_destroy. A null expr passes through as null and is read as TRUE by the
// getters.
SexpInlinerResult* SexpInliner_inline(SexpInliner* self, Node* expr, bool* changed) {
  if (self->verbose(5)) StreamMgr_print_error(self->streams, "SexpInliner: Applying inlining...\n");
  if (changed != nullptr) *changed = false;
  Node* f = self->time_to_leaves(expr, kNoTime);
  Set_t kept = Set_make_empty();
  self->run_invars = Set_make_empty();
  int passes = 0;
  bool again = true;
  while (again) {
    // A memo hit answers the residual without recording its equality, so entries of an earlier
    // pass would drop constraints from this pass's fresh pass_equals.
    self->learn_memo.clear();
    self->pass_vars.clear();
    self->pass_equals = Set_make_empty();
    Node* r = self->learn(f, true);
    if (self->verbose(7)) {
      StreamMgr_nprint_error(self->streams, self->printer,
                             "\nSexpInliner: before inlining (before re-introduction):\n%N", r);
    }
    std::vector<Node*> reintro;
    // Invariant table: the first invariant of each variable.
    NodeMap invs;
    for (auto it = Set_first_iter(self->run_invars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* i = Set_get_member(self->run_invars, it);
      Node* v = node_get_left(i);
      if (invs.count(v) == 0) invs[v] = node_get_right(i);
      else reintro.push_back(ExprMgr_setin(self->em, v, node_get_right(i), self->st));
    }
    // Candidates: one per variable, the definition with the fewest dependencies.
    std::vector<Node*> order;
    NodeMap cand;
    std::unordered_map<Node*, int> cand_count;
    for (auto it = Set_first_iter(self->pass_equals); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* q = Set_get_member(self->pass_equals, it);
      Node* v = node_get_left(q);
      Node* d = node_get_right(q);
      // An invariant outranks an equality on the same variable. With x := y and x = 3, the
      // equality goes back and the substitution below turns it into y = 3.
      if (invs.count(v) != 0) { reintro.push_back(q); continue; }
      auto ds = self->deps(d);
      if (std::find(ds.begin(), ds.end(), v) != ds.end()) { reintro.push_back(q); continue; }
      const int n = static_cast<int>(ds.size());
      Node* old = lookup(cand, v);
      // Suppose x = y + z arrives first with two dependencies and x = 5 follows with none. The
      // second becomes the definition and the first goes back into the formula, where substitution
      // makes it 5 = y + z. On a tie the earlier candidate stays.
      if (old == nullptr) {
        cand[v] = q; cand_count[v] = n; order.push_back(v);
      } else if (n < cand_count[v]) {
        reintro.push_back(old); cand[v] = q; cand_count[v] = n;
      } else {
        reintro.push_back(q);
      }
    }
    std::vector<std::pair<Node*, int>> arr;
    // The array is filled in order of discovery, not by walking the hash map, whose order depends
    // on pointer values. Together with the stable sort this keeps the choice among equal counts
    // independent of node addresses.
    for (Node* v : order) arr.emplace_back(cand[v], cand_count[v]);
    std::stable_sort(arr.begin(), arr.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<bool> alive(arr.size(), true);
    if (self->verbose(6)) {
      StreamMgr_print_error(self->streams, "In sexp_inliner_extract_candidate_equals:\n");
      self->print_array(arr, alive);
    }
    // Loop removal, top-down.
    NodeMap defs;
    for (size_t i = 0; i < arr.size(); ++i) {
      if (!alive[i]) continue;
      // Take x = y (one dependency) and y = x + z (two). Substituting the first into the second
      // gives y + z as definition of y, which now depends on y itself; so the second equality is
      // dropped from the array and put back into the formula. Only x = y survives.
      defs[node_get_left(arr[i].first)] = node_get_right(arr[i].first);
      for (size_t j = i + 1; j < arr.size(); ++j) {
        if (!alive[j]) continue;
        Node* q = arr[j].first;
        bool dummy = false;
        Node* d = self->substitute_top(node_get_right(q), defs, &invs, &dummy);
        if (self->depends_on(d, node_get_left(q))) {
          alive[j] = false;
          reintro.push_back(q);
        } else if (d != node_get_right(q)) {
          arr[j].first = self->find(node_get_type(q), node_get_left(q), d);
        }
      }
    }
    if (self->verbose(7)) {
      StreamMgr_print_error(self->streams, "Removing loops: after first traversal:\n");
      self->print_array(arr, alive);
    }
    // Bottom-up: each definition with the later ones substituted in.
    defs.clear();
    // The decrement inside the test lets the unsigned index run down to 0 without wrapping, and an
    // empty array skips the loop.
    for (size_t k = arr.size(); k-- > 0;) {
      if (!alive[k]) continue;
      Node* q = arr[k].first;
      bool dummy = false;
      Node* d = self->substitute_top(node_get_right(q), defs, &invs, &dummy);
      if (d != node_get_right(q)) q = arr[k].first = self->find(node_get_type(q), node_get_left(q), d);
      // These equalities no longer occur in the formula. They are collected over all passes so
      // that the result can state them beside it.
      kept = Set_add_member(kept, q);
      defs[node_get_left(q)] = node_get_right(q);
    }
    if (self->verbose(7)) {
      StreamMgr_print_error(self->streams, "Removing loops, after re-traversing bottom-up:\n");
      self->print_array(arr, alive);
    }
    if (self->verbose(6)) {
      StreamMgr_print_error(self->streams, "\nSexpInliner: re-introduced equals are:\n");
      for (Node* q : reintro) StreamMgr_nprint_error(self->streams, self->printer, "%N\n", q);
    }
    // Conjoined before the substitution, so the rejected equalities also receive the chosen
    // definitions.
    for (Node* q : reintro) r = ExprMgr_and(self->em, r, q);
    if (self->verbose(7)) {
      StreamMgr_nprint_error(self->streams, self->printer,
                             "\nSexpInliner: before inlining (after re-introduction):\n%N", r);
    }
    bool pass_changed = false;
    f = self->substitute_top(r, defs, &invs, &pass_changed);
    if (pass_changed && changed != nullptr) *changed = true;
    Set_release(self->pass_equals);
    self->pass_equals = nullptr;
    ++passes;
    // Another pass is worthwhile only if substitution changed something, since the new form may
    // expose further equalities. A pass that merely moves atoms into the kept set ends the loop.
    again = pass_changed && pass_allowed(self->max_passes, passes);
  }
  self->learn_memo.clear();
  if (self->verbose(7)) {
    StreamMgr_nprint_error(self->streams, self->printer,
        "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n"
        "SexpInliner: Kept equalities are:\n", expr, f);
    for (auto it = Set_first_iter(kept); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      StreamMgr_nprint_error(self->streams, self->printer, "%N\n", Set_get_member(kept, it));
    }
    StreamMgr_print_error(self->streams, "\nSexpInliner: Extracted invariants are:\n");
    for (auto it = Set_first_iter(self->run_invars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      StreamMgr_nprint_error(self->streams, self->printer, "%N\n", Set_get_member(self->run_invars, it));
    }
  }
  auto* res = new SexpInlinerResult;
  res->env = self->environment();
  res->orig = expr;
  res->expr = f;
  res->equivs = kept;
  // Set_union takes over run_invars and returns the set to use from then on, hence the field is
  // nulled next. invar_eqs is only read and stays with the inliner, while its equalities become
  // part of the result.
  res->invars = Set_union(self->run_invars, self->invar_eqs);
  self->run_invars = nullptr;
  return res;
}

// Applies only the forced tables and returns a bare expression, with no record of equalities. It
// raises *changed but never lowers it, so the flag adds up over several calls.
Node* SexpInliner_inline_no_learning(SexpInliner* self, Node* expr, bool* changed) {
  if (self->verbose(5)) {
    StreamMgr_print_error(self->streams, "\nSexpInliner: Applying inlining (no learning)...\n");
  }
  Node* f = self->time_to_leaves(expr, kNoTime);
  // An empty table and null invariants make substitute_top choose the lasting memo, which later
  // passes and calls then share.
  const NodeMap none;
  int passes = 0;
  bool again = true;
  while (again) {
    bool pass_changed = false;
    f = self->substitute_top(f, none, nullptr, &pass_changed);
    if (self->verbose(6)) StreamMgr_print_error(self->streams, "SexpInliner: Done inlining iteration...\n");
    if (pass_changed && changed != nullptr) *changed = true;
    ++passes;
    again = pass_changed && pass_allowed(self->max_passes, passes);
  }
  if (self->verbose(7)) {
    StreamMgr_nprint_error(self->streams, self->printer,
        "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n", expr, f);
  }
  return f;
}

Node* SexpInlinerResult_get_input_expr(const SexpInlinerResult* self) {
  return self->orig != nullptr ? self->orig
                               : ExprMgr_true(PellumEnv_get<ExprMgr>(self->env, ENV_EXPR_MANAGER));
}
Node* SexpInlinerResult_get_inlined_expr(const SexpInlinerResult* self) {
  return self->expr != nullptr ? self->expr
                               : ExprMgr_true(PellumEnv_get<ExprMgr>(self->env, ENV_EXPR_MANAGER));
}
// This set and the one from the next getter remain owned by the result, so they must not be
// released by the caller or used after the result is destroyed.
Set_t SexpInlinerResult_get_equivalences(const SexpInlinerResult* self) { return self->equivs; }
Set_t SexpInlinerResult_get_invariants(const SexpInlinerResult* self) { return self->invars; }

// Joins the inlined formula with the kept equalities and the invariants, putting back the
// constraints that learning took out. An empty set contributes TRUE.
Node* SexpInlinerResult_get_result(const SexpInlinerResult* self) {
  auto* em = PellumEnv_get<ExprMgr>(self->env, ENV_EXPR_MANAGER);
  auto conj = [em](Set_t s) {
    Node* c = ExprMgr_true(em);
    for (auto it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      c = ExprMgr_and(em, c, Set_get_member(s, it));
    }
    return c;
  };
  Node* rest = ExprMgr_and(em, conj(self->equivs), conj(self->invars));
  return ExprMgr_and(em, SexpInlinerResult_get_inlined_expr(self), rest);
}

void SexpInlinerResult_destroy(SexpInlinerResult* self) {
  if (self == nullptr) return;
  Set_release(self->equivs);
  Set_release(self->invars);
  delete self;
}
