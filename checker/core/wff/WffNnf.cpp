// Negation normal form of propositional and LTL formulas (past operators
// included): negations are pushed down to the atoms through De Morgan's
// laws and the dualities of the temporal operators (U/V, S/T, G/F, Y/Z, H/O;
// X and NEXT are self-dual). Case expressions are first expanded into
// (g & t) | (!g & rest). Results are memoised per (formula, polarity) in the
// environment's "ewnh" table, which lives until the package quits.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/Wff.h"
#include "checker/core/wff/wffInt.h"

namespace {

class NnfWalk {
public:
  explicit NnfWalk(PellumEnv *env)
      : nodes_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
        errors_(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        memo_(PellumEnv_get_memo_hash(env, WFF_NNF_MEMO)) {}

  Node *nnf(Node *p, int pol) {
    if (p == nullptr)
      return nullptr;
    Node *key = NodeMgr_find_node(nodes_, CONS, p, node_from_int(pol));
    if (Node *hit = static_cast<Node *>(assoc_find(memo_, key)))
      return hit;
    Node *result = compute(p, pol);
    if (result != nullptr)
      assoc_insert(memo_, key, result);
    return result;
  }

private:
  Node *and_(Node *a, Node *b) { return Wff_make_and(nodes_, a, b); }
  Node *or_(Node *a, Node *b) { return Wff_make_or(nodes_, a, b); }
  Node *not_(Node *a) { return Wff_make_not(nodes_, a); }
  Node *make(int type, Node *a, Node *b = nullptr) { return NodeMgr_find_node(nodes_, type, a, b); }

  // A binary temporal operator: op when positive, its dual when negated.
  Node *binary_temporal(Node *p, int pol, int op, int dual) {
    Node *a = nnf(node_get_left(p), pol);
    Node *b = nnf(node_get_right(p), pol);
    return make(pol == 1 ? op : dual, a, b);
  }
  Node *unary_temporal(Node *p, int pol, int op, int dual) {
    return make(pol == 1 ? op : dual, nnf(node_get_left(p), pol));
  }

  Node *compute(Node *p, int pol) {
    const int type = node_get_type(p);
    Node *a = node_get_left(p);
    Node *b = node_get_right(p);
    switch (type) {
    case ARRAY:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case NFUNCTION:
      return pol == 1 ? p : not_(p);
    case FALSEEXP:
      return pol == 1 ? Wff_make_falsity(nodes_) : Wff_make_truth(nodes_);
    case TRUEEXP:
      return pol == 1 ? Wff_make_truth(nodes_) : Wff_make_falsity(nodes_);
    case CASE:
    case IFTHENELSE:
      return nnf(expand_case(p), pol);
    case IMPLIES:
      return pol == 1 ? or_(nnf(a, 0), nnf(b, 1)) : and_(nnf(a, 1), nnf(b, 0));
    case IFF:
    case XNOR:
      return pol == 1 ? and_(or_(nnf(a, 0), nnf(b, 1)), or_(nnf(a, 1), nnf(b, 0)))
                      : or_(and_(nnf(a, 1), nnf(b, 0)), and_(nnf(a, 0), nnf(b, 1)));
    case XOR:
      return pol == 1 ? or_(and_(nnf(a, 1), nnf(b, 0)), and_(nnf(a, 0), nnf(b, 1)))
                      : and_(or_(nnf(a, 1), nnf(b, 0)), or_(nnf(a, 0), nnf(b, 1)));
    case OR:
      return pol == 1 ? or_(nnf(a, 1), nnf(b, 1)) : and_(nnf(a, 0), nnf(b, 0));
    case AND:
      return pol == 1 ? and_(nnf(a, 1), nnf(b, 1)) : or_(nnf(a, 0), nnf(b, 0));
    case NOT:
      return nnf(a, 1 - pol);
    case SINCE:
      return binary_temporal(p, pol, SINCE, TRIGGERED);
    case UNTIL:
      return binary_temporal(p, pol, UNTIL, RELEASES);
    case TRIGGERED:
      return binary_temporal(p, pol, TRIGGERED, SINCE);
    case RELEASES:
      return binary_temporal(p, pol, RELEASES, UNTIL);
    case OP_NEXT:
      return unary_temporal(p, pol, OP_NEXT, OP_NEXT);
    case OP_GLOBAL:
      return unary_temporal(p, pol, OP_GLOBAL, OP_FUTURE);
    case OP_FUTURE:
      return unary_temporal(p, pol, OP_FUTURE, OP_GLOBAL);
    case OP_PREC:
      return unary_temporal(p, pol, OP_PREC, OP_NOTPRECNOT);
    case OP_NOTPRECNOT:
      return unary_temporal(p, pol, OP_NOTPRECNOT, OP_PREC);
    case OP_HISTORICAL:
      return unary_temporal(p, pol, OP_HISTORICAL, OP_ONCE);
    case OP_ONCE:
      return unary_temporal(p, pol, OP_ONCE, OP_HISTORICAL);
    case NEXT:
      return unary_temporal(p, pol, NEXT, NEXT);
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_internal_error(errors_, "w2w_wff_mk_nnf: unexpected leaf %d\n", type);
    case MOD:
      ErrorMgr_internal_error(errors_, "w2w_wff_mk_nnf: unexpected mod operator\n");
    default:
      ErrorMgr_internal_error(errors_, "w2w_wff_mk_nnf: unexpected TOKEN %d\n", type);
    }
  }

  static bool is_case_like(const Node *n) {
    return n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
  }

  // (g & t) | (!g & rest) over the chain of branches; a FAILURE at the end
  // of the chain is reported as a warning (or an error for unknown kinds) and
  // read as TRUE.
  Node *expand_case(Node *p) {
    if (!is_case_like(p))
      return expand_rest(p);
    Node *branch = node_get_left(p);
    Node *g = node_get_left(branch);
    Node *t = node_get_right(branch);
    Node *rest = node_get_right(p);
    if (g == Wff_make_truth(nodes_))
      return t;
    if (g == Wff_make_falsity(nodes_))
      return expand_case(rest);
    return or_(and_(g, t), and_(not_(g), expand_case(rest)));
  }

  Node *expand_rest(Node *r) {
    if (r == nullptr || !node_is_failure(r))
      return r;
    switch (ErrorMgr_failure_get_kind(errors_, r)) {
    case 0:
      ErrorMgr_warning_division_by_zero(errors_, r);
      break;
    case 1:
      ErrorMgr_warning_case_not_exhaustive(errors_, r);
      break;
    case 2:
      ErrorMgr_warning_array_out_of_bounds(errors_, r);
      break;
    default:
      ErrorMgr_error_failure_node(errors_, r);
    }
    return Wff_make_truth(nodes_);
  }

  NodeMgr *nodes_;
  ErrorMgr *errors_;
  hash_ptr memo_;
};

} // namespace

Node *Wff_to_nnf(PellumEnv *env, Node *formula) {
  NnfWalk walk(env);
  return walk.nnf(formula, 1);
}
