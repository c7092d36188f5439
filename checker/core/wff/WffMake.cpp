// Formula constructors over the node manager: shared nodes built exactly as
// asked, except the light TRUE/FALSE simplification of AND and OR.
#include "checker/core/node/NodeMgr.h"
#include "checker/core/wff/Wff.h"

namespace {

// Asking twice for the same type and operands gives the same shared node, which is why formulas
// can be compared by pointer. Unary operators leave the right side null.
Node *make(NodeMgr *nodes, int type, Node *a, Node *b = nullptr) {
  return NodeMgr_find_node(nodes, type, a, b);
}

} // namespace

Node *Wff_make_truth(NodeMgr *nodes) { return make(nodes, TRUEEXP, nullptr); }
Node *Wff_make_falsity(NodeMgr *nodes) { return make(nodes, FALSEEXP, nullptr); }
// Nothing is folded: negating a NOT gives two nested NOT nodes, and negating TRUE gives NOT over
// TRUE.
Node *Wff_make_not(NodeMgr *nodes, Node *a) { return make(nodes, NOT, a); }
Node *Wff_make_implies(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, IMPLIES, a, b); }
Node *Wff_make_iff(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, IFF, a, b); }
// NEXT and the OP_NEXT built below are different operators: the core recognizer classes the first
// as LOGIC_NEXT and the second as LOGIC_LTL.
Node *Wff_make_next(NodeMgr *nodes, Node *a) { return make(nodes, NEXT, a); }
Node *Wff_make_opnext(NodeMgr *nodes, Node *a) { return make(nodes, OP_NEXT, a); }
Node *Wff_make_globally(NodeMgr *nodes, Node *a) { return make(nodes, OP_GLOBAL, a); }
Node *Wff_make_eventually(NodeMgr *nodes, Node *a) { return make(nodes, OP_FUTURE, a); }
Node *Wff_make_opprec(NodeMgr *nodes, Node *a) { return make(nodes, OP_PREC, a); }
Node *Wff_make_opnotprecnot(NodeMgr *nodes, Node *a) { return make(nodes, OP_NOTPRECNOT, a); }
Node *Wff_make_historically(NodeMgr *nodes, Node *a) { return make(nodes, OP_HISTORICAL, a); }
Node *Wff_make_once(NodeMgr *nodes, Node *a) { return make(nodes, OP_ONCE, a); }
Node *Wff_make_since(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, SINCE, a, b); }
Node *Wff_make_until(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, UNTIL, a, b); }
Node *Wff_make_triggered(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, TRIGGERED, a, b); }
Node *Wff_make_releases(NodeMgr *nodes, Node *a, Node *b) { return make(nodes, RELEASES, a, b); }

// Constants are recognised by pointer against the shared nodes. FALSE and p gives FALSE, TRUE and
// p gives p. Equal operands are not merged, so p and p still builds an AND node.
Node *Wff_make_and(NodeMgr *nodes, Node *a, Node *b) {
  Node *truth = Wff_make_truth(nodes);
  Node *falsity = Wff_make_falsity(nodes);
  if (b == falsity)
    return b;
  if (a == falsity)
    return a;
  if (a == truth)
    return b;
  if (b == truth)
    return a;
  return make(nodes, AND, a, b);
}

// The dual of the conjunction: TRUE absorbs and FALSE vanishes. FALSE or FALSE returns FALSE, and
// p or not p is built as it stands.
Node *Wff_make_or(NodeMgr *nodes, Node *a, Node *b) {
  Node *truth = Wff_make_truth(nodes);
  Node *falsity = Wff_make_falsity(nodes);
  if (b == truth)
    return b;
  if (a == truth)
    return a;
  if (a == falsity)
    return b;
  if (b == falsity)
    return a;
  return make(nodes, OR, a, b);
}

// Wraps from the inside out: n = 2 gives X over X over the formula. A negative n behaves like 0.
Node *Wff_make_opnext_times(NodeMgr *nodes, Node *a, int n) {
  for (int i = 0; i < n; ++i)
    a = Wff_make_opnext(nodes, a);
  return a;
}
