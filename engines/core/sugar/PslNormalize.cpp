// PSL negation normal form and the replacement of suffix operators by fresh
// variables (see PslNormalize.h).
#include "engines/core/sugar/PslNormalize.h"

#include <map>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/SugarPkg.h"

namespace {

// Maps a node to the variable that stands for it. Its keys are both suffix formulas and converted
// consequences, and it lives in the environment, so a later call finds the same variables again.
constexpr const char* kMemo = "replace_var_normalize_memoizing_hash";

bool is_type(Node* n, int t) { return n != nullptr && node_get_type(n) == t; }
// A NOT without an operand, placed as the right child of a suffix node. nnf_not returns it
// unchanged through its null test, so the generic rebuild in nnf can pass over it.
Node* mark(NodeMgr* nm) { return psl_new_node(nm, NOT, nullptr, nullptr); }
Node* pair(NodeMgr* nm, Node* a, Node* b) { return psl_new_node(nm, COLON, a, b); }
Node* neg(NodeMgr* nm, Node* a) { return psl_new_node(nm, NOT, a, nullptr); }
// The layout the suffix accessors rely on: op(COLON(premise, consequence), mark). A node built in
// another shape would make them read the wrong children.
Node* suffix(NodeMgr* nm, int op, Node* premise, Node* consequence) {
  return psl_new_node(nm, op, pair(nm, premise, consequence), mark(nm));
}
// States a sequence as a formula, s <>-> true, so that a consequence which is itself a sequence
// can be negated or named like other formulas.
Node* sere_holds(NodeMgr* nm, Node* s) {
  return suffix(nm, PSL_DIAMONDMINUSGT, s, psl_new_true(nm));
}

bool is_next(int t) { return t == OP_NEXT || t == PSL_NEXTBANG || t == PSL_NEXT || t == PSL_XBANG || t == PSL_X; }

Node* nnf(NodeMgr* nm, Node* f);

// The negation of g in normal form.
Node* nnf_not(NodeMgr* nm, Node* whole, Node* g) {
  if (g == nullptr) return whole;  // the strong mark
  const int t = node_get_type(g);
  Node* a = node_get_left(g);
  Node* b = node_get_right(g);
  // A propositional operand that is not one of the connectives below (an
  // ordered comparison, a set membership, an exclusive or, a case) keeps
  // its negation, as an identifier does: the later steps read it as one
  // proposition.
  if (psl_node_is_propositional_xnor(g) ||
      (t != IMPLIES && t != IFF && t != OR && t != AND && t != NOT && psl_node_is_propositional(g)))
    return whole;
  switch (t) {
    case BIT: return whole;  // (identifiers, constants and comparisons are propositional: kept above)
    case IMPLIES: return psl_new_node(nm, AND, nnf(nm, a), nnf(nm, neg(nm, b)));
    case IFF:
      // Each operand is normalised in both polarities, so nested equivalences double the work at
      // each level.
      return psl_new_node(nm, OR, nnf(nm, psl_new_node(nm, AND, a, neg(nm, b))),
                          nnf(nm, psl_new_node(nm, AND, neg(nm, a), b)));
    case OR: return psl_new_node(nm, AND, nnf(nm, neg(nm, a)), nnf(nm, neg(nm, b)));
    case AND: return psl_new_node(nm, OR, nnf(nm, neg(nm, a)), nnf(nm, neg(nm, b)));
    case NOT: return nnf(nm, a);
    case UNTIL: case PSL_UNTILBANG: return psl_new_node(nm, RELEASES, nnf(nm, neg(nm, a)), nnf(nm, neg(nm, b)));
    case RELEASES: return psl_new_node(nm, PSL_UNTILBANG, nnf(nm, neg(nm, a)), nnf(nm, neg(nm, b)));
    // W is the weak until here, as everywhere in the system, and so is
    // "until": not (a W b) is (not b) until! (not a and not b).
    case PSL_W: case PSL_UNTIL: {
      // Example: a holds at steps 0 and 1, fails at 2, and b fails at 0 to 2. Then a W b is false,
      // and the result is true because not a and not b is met at step 2 with not b holding until
      // then.
      Node* not_b = nnf(nm, neg(nm, b));
      return psl_new_node(nm, PSL_UNTILBANG, not_b, psl_new_node(nm, AND, nnf(nm, neg(nm, a)), not_b));
    }
    case OP_GLOBAL: case PSL_ALWAYS: return psl_new_node(nm, PSL_EVENTUALLYBANG, nnf(nm, neg(nm, a)), nullptr);
    case OP_FUTURE: case PSL_EVENTUALLYBANG: return psl_new_node(nm, PSL_ALWAYS, nnf(nm, neg(nm, a)), nullptr);
    // Goes back through nnf instead of normalising a directly, because the eventually case there
    // wraps a sequence operand with sere_holds.
    case PSL_NEVER: return nnf(nm, psl_new_node(nm, PSL_EVENTUALLYBANG, a, nullptr));
    case PSL_PIPEMINUSGT: case PSL_DIAMONDMINUSGT: {
      // The two suffix operators are duals: not (r |-> q) is r <>-> not q. The premise r is a
      // sequence and is carried over untouched.
      const int dual = t == PSL_PIPEMINUSGT ? PSL_DIAMONDMINUSGT : PSL_PIPEMINUSGT;
      Node* r = node_get_left(a);
      Node* q = node_get_right(a);
      if (!psl_node_is_sere(q)) return suffix(nm, dual, r, nnf(nm, neg(nm, q)));
      // Wrapping q first lets this same case push the negation through q <>-> true, so the NOT is
      // not put on a bare sequence.
      return suffix(nm, dual, r, nnf(nm, neg(nm, sere_holds(nm, q))));
    }
    default:
      break;
  }
  // Next is its own dual, so the operator stays: not next[3] a becomes next[3] not a.
  if (is_next(t)) return psl_new_node(nm, t, nnf(nm, neg(nm, a)), b);  // the count is kept
  // A sequence that does not hold is one whose every match leads to false. Propositional operands
  // were returned earlier and do not get this form.
  if (psl_node_is_sere(g)) return suffix(nm, PSL_PIPEMINUSGT, g, psl_new_false(nm));
  PellumEnv* env = NodeMgr_get_environment(nm);
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                        "PslNNF: operator type not supported \"%d\"\n", t);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

Node* nnf(NodeMgr* nm, Node* f) {
  // Accepting null lets the cases below recurse into a missing right operand without testing for
  // it.
  if (f == nullptr || psl_node_is_leaf(f) || psl_node_is_id(f)) return f;
  const int t = node_get_type(f);
  Node* a = node_get_left(f);
  Node* b = node_get_right(f);
  switch (t) {
    case IMPLIES: return psl_new_node(nm, OR, nnf(nm, neg(nm, a)), nnf(nm, b));
    case IFF:
      return psl_new_node(nm, AND, nnf(nm, psl_new_node(nm, OR, neg(nm, a), b)),
                          nnf(nm, psl_new_node(nm, OR, a, neg(nm, b))));
    case OP_GLOBAL: case OP_FUTURE: case PSL_ALWAYS: case PSL_EVENTUALLYBANG:
      if (psl_node_is_sere(a)) return psl_new_node(nm, t, sere_holds(nm, a), nullptr);
      return psl_new_node(nm, t, nnf(nm, a), nnf(nm, b));
    case PSL_PIPEMINUSGT: case PSL_DIAMONDMINUSGT: {
      Node* r = node_get_left(a);
      Node* q = node_get_right(a);
      if (!psl_node_is_sere(q)) return suffix(nm, t, r, nnf(nm, q));
      // Leaves a consequence that is a formula rather than a sequence, which replace can then name
      // with a variable of its own.
      return suffix(nm, t, r, sere_holds(nm, nnf(nm, q)));
    }
    case PSL_NEVER: return psl_new_node(nm, PSL_ALWAYS, nnf(nm, neg(nm, a)), nullptr);
    case NOT: return nnf_not(nm, f, a);
    default: return psl_new_node(nm, t, nnf(nm, a), nnf(nm, b));
  }
}

Node* core_true(PellumEnv* env) { return NodeMgr_find_node(nodes_of(env), TRUEEXP, nullptr, nullptr); }

// State of one replacement run. seen_suffix is keyed by the PSL suffix node and seen_consequence
// by the converted core consequence; both keep a repeated subformula from adding its constraint
// twice. The result is only pointed to here and passes to the caller.
struct Replacement {
  PslNormalizeResult* result;
  std::map<Node*, Node*> seen_suffix;
  std::map<Node*, Node*> seen_consequence;
};

// The variable the environment keeps for the key, or a new one.
Node* variable_for(PellumEnv* env, Node* key) {
  if (auto* v = static_cast<Node*>(Sugar_memo_hash_lookup(env, key, kMemo))) return v;
  // The counter belongs to the environment, so numbering goes on from one property to the next: at
  // 4 this makes _PN_4 and leaves 5.
  Node* v = PslNormalize_fmcad_make_new_variable(env, PellumEnv_counter(env, "psl_normalize_variable")++);
  Sugar_memo_hash_insert(env, key, v, kMemo);
  return v;
}

Node* replace(PellumEnv* env, Node* p, Replacement& rep) {
  NodeMgr* nm = nodes_of(env);
  if (p == nullptr) return nullptr;
  // (An array element read at an index that is an expression is converted
  // as an expression, below.)
  const bool element_at_expression = is_type(p, ARRAY) && node_get_right(p) != nullptr &&
                                     !psl_node_is_id(node_get_right(p)) && !psl_node_is_leaf(node_get_right(p));
  if (psl_node_is_id(p) && !element_at_expression) return PslNode_convert_id(env, p, PSL2CORE);
  if (psl_node_is_leaf(p)) return psl_conv_new_node(env, 2, node_get_type(p), node_get_left(p), node_get_right(p));
  // Sequence premises of suffix operators end here too. Their converted value is not used, since
  // the constraint below takes the unconverted premise.
  if (psl_node_is_sere(p)) return core_true(env);
  if (is_type(p, PSL_PIPEMINUSGT) && psl_node_is_sere(PslNormalize_get_suffix_consequence(p)))
    p = suffix(nm, PSL_PIPEMINUSGT, PslNormalize_get_suffix_premise(p),
               sere_holds(nm, PslNormalize_get_suffix_consequence(p)));
  const bool is_suffix = PslNormalize_is_suffix_op(p);
  Node* a = is_suffix ? PslNormalize_get_suffix_premise(p) : node_get_left(p);
  Node* b = is_suffix ? PslNormalize_get_suffix_consequence(p) : node_get_right(p);
  // Operands are replaced before the operator itself, so inner suffix operators get their
  // variables and constraints ahead of the outer one.
  Node* b2 = replace(env, b, rep);
  Node* a2 = replace(env, a, rep);
  const int t = node_get_type(p);
  if (!is_suffix) {
    if (t == PSL_NEVER)
      return NodeMgr_find_node(nm, OP_GLOBAL, NodeMgr_find_node(nm, NOT, a2, nullptr), nullptr);
    if (t == PSL_W || t == PSL_UNTIL)  // the weak until: (a U b) | G a
      return NodeMgr_find_node(nm, OR, NodeMgr_find_node(nm, UNTIL, a2, b2),
                               NodeMgr_find_node(nm, OP_GLOBAL, a2, nullptr));
    if (t == RELEASES) {
      // Release is written through its dual: a R b is not (not a U not b).
      Node* u = NodeMgr_find_node(nm, UNTIL, NodeMgr_find_node(nm, NOT, a2, nullptr),
                                  NodeMgr_find_node(nm, NOT, b2, nullptr));
      return NodeMgr_find_node(nm, NOT, u, nullptr);
    }
    return psl_conv_new_node(env, 2, t, a2, b2);
  }
  auto seen = rep.seen_suffix.find(p);
  if (seen != rep.seen_suffix.end()) return seen->second;
  Node* w = nullptr;
  // A consequence that is true, or not false, needs no variable; the constraint then uses the PSL
  // true directly.
  const bool trivial = is_type(b2, TRUEEXP) || (is_type(b2, NOT) && is_type(node_get_left(b2), FALSEEXP));
  if (!trivial) {
    auto c = rep.seen_consequence.find(b2);
    if (c != rep.seen_consequence.end()) {
      w = c->second;
    } else {
      // Only w -> b2 is stated, not the converse. That suffices while suffix operators occur
      // without a negation above them, the form PslNNF produces, so a property should be
      // normalised first.
      w = variable_for(env, b2);
      rep.result->ltl_constraints.push_back(
          NodeMgr_find_node(nm, OP_GLOBAL, NodeMgr_find_node(nm, IMPLIES, w, b2), nullptr));
      rep.result->new_vars.push_back(w);
      rep.seen_consequence[b2] = w;
    }
  }
  Node* v = variable_for(env, p);
  rep.result->new_vars.push_back(v);
  rep.seen_suffix[p] = v;
  Node* psl_w = w == nullptr ? psl_new_true(nm) : PslNode_convert_id(env, w, PSL2PSL);
  // Example with an empty memo and the counter at 0: r |-> F q yields G (_PN_0 -> F q) as the LTL
  // constraint, always (_PN_1 -> (r |-> _PN_0)) as the PSL one, and _PN_1 as the formula.
  Node* body = psl_new_node(nm, IMPLIES, PslNode_convert_id(env, v, PSL2PSL), suffix(nm, t, a, psl_w));
  rep.result->psl_constraints.push_back(psl_new_node(nm, PSL_ALWAYS, body, nullptr));
  return v;
}

}  // namespace

Node* PslNNF(NodeMgr* nm, Node* property) { return nnf(nm, property); }

bool PslNormalize_is_suffix_op(Node* n) {
  return is_type(n, PSL_PIPEMINUSGT) || is_type(n, PSL_DIAMONDMINUSGT) || is_type(n, PSL_PIPEEQGT);
}
// Neither accessor checks its argument; call them only on a node that PslNormalize_is_suffix_op
// accepts.
Node* PslNormalize_get_suffix_premise(Node* n) { return node_get_left(node_get_left(n)); }
Node* PslNormalize_get_suffix_consequence(Node* n) { return node_get_right(node_get_left(n)); }

// Translates the operator only; left and right must already be in the target form. The direction
// also picks the constructor, and a direction other than the two handled ends in an internal
// error.
Node* psl_conv_new_node(PellumEnv* env, int direction, int op, Node* left, Node* right) {
  NodeMgr* nm = nodes_of(env);
  if (direction == PSL2CORE)
    return NodeMgr_find_node(nm, psl_conv_op(env, PSL2CORE, static_cast<PslOp>(op)), left, right);
  if (direction == PSL2PSL) return psl_new_node(nm, psl_conv_op(env, PSL2PSL, static_cast<PslOp>(op)), left, right);
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "psl_conv_new_node: undefined type %d\n",
                        direction);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "psl_conv_new_node");
}

Node* PslNormalize_fmcad_make_new_variable(PellumEnv* env, int n) {
  return Compile_make_atom(env, std::string("_PN_").append(std::to_string(n)).c_str());
}

PslNormalizeResult* PslNormalizeResult_create() { return new PslNormalizeResult(); }
void PslNormalizeResult_destroy(PslNormalizeResult* r) { delete r; }

// Returns null for a null property. Otherwise the caller owns the result and releases it with
// PslNormalizeResult_destroy.
PslNormalizeResult* PslNormalize_fmcad_replace_vars(PellumEnv* env, Node* property) {
  if (property == nullptr) return nullptr;
  // The maps start empty on each call while the memo persists, so a repeated property reuses its
  // variables but its constraints are emitted again in the new result.
  Replacement rep{PslNormalizeResult_create(), {}, {}};
  rep.result->formula = replace(env, property, rep);
  return rep.result;
}

// The memo must exist before a replacement runs. Quitting it does not reset the variable counter,
// so names made afterwards continue the numbering.
void PslNormalize_memo_init(PellumEnv* env) { Sugar_memo_hash_init(env, kMemo); }
void PslNormalize_memo_quit(PellumEnv* env) { Sugar_memo_hash_quit(env, kMemo); }
