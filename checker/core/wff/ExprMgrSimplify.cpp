// Whole-expression operations of the expression manager: the dispatcher from
// node-type codes to constructors, the bottom-up simplifier and the
// conjunction of a list.
//
// Expr_simplify rebuilds an expression from its leaves through the
// dispatcher, memoising per call; the connectives AND, OR, IMPLIES and the
// case expressions skip the operands that a constant first operand makes
// irrelevant, so such operands are never visited.
#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/exprInt.h"
#include "checker/core/wff/exprSymb.h"

using namespace expr;

// Maps a node-type code and two finished operands to the constructor for that code. Both the
// simplifier and NextMover rebuild nodes through here, so any folding a constructor does applies
// to them too. The operands are taken as given: nothing below them is visited. Unary operators
// ignore right.
Expr_ptr ExprMgr_apply_op(ExprMgr *self, SymbTable *st, int type, Expr_ptr left, Expr_ptr right) {
  switch (type) {
  case ATTIME:
    return ExprMgr_attime(self, left, num_value(right), st);
  // The step is read as an integer straight from the right operand, so that operand has to be a
  // number node.
  case TWODOTS:
    return ExprMgr_range(self, left, right);
  case FALSEEXP:
    return self->false_node();
  case TRUEEXP:
    return self->true_node();
  case CASE:
  case IFTHENELSE:
    // For both codes left is a COLON pair of guard and value, and right is the rest of the case. A
    // caller that rebuilds a case must therefore pass the pair, not the bare guard.
    return ExprMgr_ite(self, node_get_left(left), node_get_right(left), right, st);
  case IMPLIES:
    return ExprMgr_implies(self, left, right);
  case IFF:
    return ExprMgr_iff_typed(self, st, left, right);
  case OR:
    return ExprMgr_or(self, left, right);
  case XOR:
    return ExprMgr_xor(self, left, right);
  case XNOR:
    return ExprMgr_xnor(self, left, right);
  case AND:
    return ExprMgr_and(self, left, right);
  case NOT:
    return ExprMgr_not(self, left);
  case EQUAL:
    return ExprMgr_equal(self, left, right, st);
  case NOTEQUAL:
    return ExprMgr_notequal(self, left, right, st);
  case LT:
    return ExprMgr_lt(self, left, right);
  case GT:
    return ExprMgr_gt(self, left, right);
  case LE:
    return ExprMgr_le(self, left, right, st);
  case GE:
    return ExprMgr_ge(self, left, right, st);
  case UNION:
    return ExprMgr_union(self, left, right);
  case SETIN:
    return ExprMgr_setin(self, left, right, st);
  case MOD:
    return ExprMgr_mod(self, left, right);
  case PLUS:
    return ExprMgr_plus(self, left, right);
  case MINUS:
    return ExprMgr_minus(self, left, right);
  case TIMES:
    return ExprMgr_times(self, left, right);
  case DIVIDE:
    return ExprMgr_divide(self, left, right);
  case UMINUS:
    return ExprMgr_unary_minus(self, left);
  case NEXT:
    return ExprMgr_next(self, left, st);
  case LSHIFT:
    return ExprMgr_left_shift(self, left, right);
  case RSHIFT:
    return ExprMgr_right_shift(self, left, right);
  case LROTATE:
    return ExprMgr_left_rotate(self, left, right);
  case RROTATE:
    return ExprMgr_right_rotate(self, left, right);
  case BIT_SELECTION:
    return ExprMgr_bit_select_typed(self, st, left, right);
  case CONCATENATION:
    return ExprMgr_concatenate(self, left, right);
  case CAST_BOOL:
    return ExprMgr_cast_bool(self, left);
  case CAST_WORD1:
    return ExprMgr_word1(self, left);
  case CAST_SIGNED:
    return ExprMgr_signed(self, left);
  case CAST_UNSIGNED:
    return ExprMgr_unsigned(self, left);
  case EXTEND:
    return ExprMgr_extend(self, st, left, right);
  case UWCONST:
  case SWCONST:
    return ExprMgr_word_constant(self, st, type, left, right);
  case WRESIZE:
    return ExprMgr_resize(self, st, left, right);
  case WSIZEOF:
    return ExprMgr_sizeof(self, left);
  case CAST_TOINT:
    return ExprMgr_toint(self, left);
  case NFUNCTION:
    return ExprMgr_function_call(self, left, right);
  case FLOOR:
    return ExprMgr_floor(self, st, left);
  default:
    return find(self, type, left, right);
  }
}

// One simplification walk: the manager, the table and the memo of the
// nodes simplified so far.
class ExprSimplifier::Walk {
 public:
  Walk(ExprMgr *mgr, SymbTable *st) : mgr_(mgr), st_(st), memo_(new_assoc()) {}
  ~Walk() { assoc_free(memo_); }
  // The walk frees its table on destruction, so a copy would free the same table twice.
  Walk(const Walk &) = delete;
  Walk &operator=(const Walk &) = delete;

  // Empties the memo but leaves the rebuild count running, since the count covers the whole life
  // of the walk.
  void forget() { assoc_clear(memo_); }
  std::uint64_t rebuilt() const { return rebuilt_; }

  // Returns the simplified form of q. Constants, ATOM, BIT, ARRAY and DOT return before the memo
  // is written, so they are neither stored nor counted. For the rest, a node shared by several
  // parents is rebuilt once and then found by its address.
  Node *run(Node *q) {
    if (q == nullptr)
      return nullptr;
    if (Node *hit = static_cast<Node *>(assoc_find(memo_, q)))
      return hit;
    switch (node_get_type(q)) {
    case FAILURE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case ATOM:
    case BIT:
      return NodeMgr_share_node(mgr_->nodes(), q);
    case ARRAY:
    case DOT:
      return find(mgr_, node_get_type(q), run(node_get_left(q)), run(node_get_right(q)));
    case FALSEEXP:
      return mgr_->false_node();
    case TRUEEXP:
      return mgr_->true_node();
    default:
      break;
    }
    Node *result = rebuild(q);
    ++rebuilt_;
    // Stored after the rebuild has succeeded, so a walk cut short by an error leaves no entry for
    // the unfinished node. The key is the input node, not its result.
    assoc_insert(memo_, q, result);
    return result;
  }

private:
  // Keeps the type of q and replaces its operands, going through the dispatcher so that the new
  // operands can fold.
  Node *apply(Node *q, Node *l, Node *r) {
    return ExprMgr_apply_op(mgr_, st_, node_get_type(q), l, r);
  }

  Node *rebuild(Node *q) {
    Node *left = node_get_left(q);
    Node *right = node_get_right(q);
    switch (node_get_type(q)) {
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      // The right operand of these bounded operators is handed over unvisited; the left one alone
      // is simplified.
      return apply(q, run(left), right);
    case CASE:
    case IFTHENELSE:
      return rebuild_case(q);
    case IMPLIES: {
      Node *l = run(left);
      // The left operand has to be simplified before this test, because it may become a constant
      // only then. With a left side that reduces to FALSE the implication is TRUE, whatever stands
      // on the right.
      if (ExprMgr_is_false(mgr_, l))
        return mgr_->true_node();
      return apply(q, l, run(right));
    }
    case OR: {
      Node *l = run(left);
      if (ExprMgr_is_true(mgr_, l))
        return l;
      return apply(q, l, run(right));
    }
    case AND: {
      Node *l = run(left);
      if (ExprMgr_is_false(mgr_, l))
        return l;
      return apply(q, l, run(right));
    }
    case NOT:
    case UMINUS:
    case NEXT:
    case WSIZEOF:
    case CAST_TOINT:
    case FLOOR:
      // The right operand is replaced by null, so anything stored there is neither visited nor
      // kept.
      return apply(q, run(left), nullptr);
    default:
      break;
    }
    // Codes accepted here get the folding of their constructor. The remaining ones are rebuilt
    // directly with find, which goes past the dispatcher, so their own type and shape survive even
    // over constant operands.
    if (is_simplified_binary(node_get_type(q)))
      return apply(q, run(left), run(right));
    // Temporal operators, ATTIME, CONTEXT, lists...: rebuilt as they are.
    return find(mgr_, node_get_type(q), run(left), run(right));
  }

  // The two range tests rest on the numeric order of the type codes. A code added between EQUAL
  // and DIVIDE, or between LSHIFT and EXTEND, is sent to the dispatcher without further change
  // here.
  static bool is_simplified_binary(int type) {
    return type == TWODOTS || type == IFF || type == XOR || type == XNOR ||
           (type >= EQUAL && type <= DIVIDE) || (type >= LSHIFT && type <= EXTEND) ||
           type == UWCONST || type == SWCONST || type == WRESIZE;
  }

  // Only the branch that a constant first guard selects is simplified.
  Node *rebuild_case(Node *q) {
    // The left child is the COLON pair of guard and value; the right child holds the remaining
    // branches. With guard TRUE, value is simplified and rest is passed on in its original form;
    // with guard FALSE it is the other way round; otherwise both are simplified.
    Node *branch = node_get_left(q);
    Node *guard = run(node_get_left(branch));
    Node *value = node_get_right(branch);
    Node *rest = node_get_right(q);
    if (ExprMgr_is_true(mgr_, guard)) {
      value = run(value);
    } else if (ExprMgr_is_false(mgr_, guard)) {
      rest = run(rest);
    } else {
      value = run(value);
      rest = run(rest);
    }
    // The pair is put together again because the dispatcher takes guard and value out of a COLON
    // node.
    return apply(q, find(mgr_, COLON, guard, value), rest);
  }

  ExprMgr *mgr_;
  SymbTable *st_;
  // From original node to simplified node; created and freed with the walk.
  hash_ptr memo_;
  std::uint64_t rebuilt_ = 0;
};

ExprSimplifier::ExprSimplifier(ExprMgr *self, SymbTable *st) : mgr_(self), walk_(std::make_unique<Walk>(self, st)) {}

// Hands the total to the manager at the end, so the manager has to outlive the simplifier.
ExprSimplifier::~ExprSimplifier() { mgr_->add_simplify_rebuilds(walk_->rebuilt()); }

// One simplifier can serve several expressions: the memo lasts from call to call until forget()
// clears it. The walk runs inside ErrorMgr_catch, and result stays null if it does not complete.
Expr_ptr ExprSimplifier::simplify(Expr_ptr e) {
  Node *result = nullptr;
  const bool completed = ErrorMgr_catch(mgr_->errors(), [&] { result = walk_->run(e); });
  if (!completed) ErrorMgr_report_error(mgr_->errors(), "An error occurred during Expr_simplify");
  return result;
}

void ExprSimplifier::forget() { walk_->forget(); }

// The simplifier is a temporary, so its memo is dropped and its count reported before the caller
// goes on.
Expr_ptr Expr_simplify(ExprMgr *self, SymbTable *st, Expr_ptr e) { return ExprSimplifier(self, st).simplify(e); }

// Folds from the right, with one level of recursion per link. A list CONS(a, CONS(b, null))
// becomes and_nil(a, and_nil(b, TRUE)), and an empty list is TRUE. The elements themselves are not
// simplified.
Expr_ptr ExprMgr_and_from_list(ExprMgr *self, Expr_ptr list, SymbTable *st) {
  if (list == nullptr)
    return self->true_node();
  const int type = node_get_type(list);
  if (type == AND || type == CONS)
    return ExprMgr_and_nil(self, node_get_left(list),
                           ExprMgr_and_from_list(self, node_get_right(list), st));
  // A tail that is neither AND nor CONS is itself the last conjunct; it is passed through its
  // constructor once, with its operands unchanged.
  return ExprMgr_apply_op(self, st, type, node_get_left(list), node_get_right(list));
}

bool Expr_depends_on_inputs_or_next(ExprMgr *, SymbTable *st, Expr_ptr e, Node *context) {
  return expr_st::depends_on_inputs_or_next(st, e, context);
}

namespace {

// Nodes that map to themselves. An ATOM or DOT outside a NEXT is therefore untouched, and the
// operands of UWCONST and SWCONST are not looked at.
bool is_map_next_leaf(int type) {
  static constexpr int kLeaves[] = {FAILURE,
                                    NUMBER,
                                    NUMBER_UNSIGNED_WORD,
                                    NUMBER_SIGNED_WORD,
                                    NUMBER_FRAC,
                                    NUMBER_REAL,
                                    NUMBER_EXP,
                                    ATOM,
                                    BIT,
                                    DOT,
                                    ARRAY,
                                    TRUEEXP,
                                    FALSEEXP,
                                    UWCONST,
                                    SWCONST};
  return std::find(std::begin(kLeaves), std::end(kLeaves), type) != std::end(kLeaves);
}

// For these codes the right child is carried over as it is, so replace is not called for a NEXT
// below it.
bool keeps_right_child(int type) {
  return (type >= CAST_BOOL && type <= CAST_UNSIGNED) || type == COUNT || type == FLOOR;
}

}  // namespace

// Each node of the DAG is mapped once (a shared subexpression is not walked
// again for every path to it), children first on an explicit stack, so that
// deep expressions do not exhaust the call stack.
Expr_ptr Expr_map_next(NodeMgr *nodes, Expr_ptr e, const std::function<Expr_ptr(Expr_ptr)> &replace) {
  if (e == nullptr) return nullptr;
  std::unordered_map<Node *, Node *> mapped;
  // Tells whether the image of n is known and, if so, writes it to out. The answer is a bool
  // because null is a valid image: a null child maps to null.
  auto image = [&](Node *n, Node **out) {
    if (n == nullptr || is_map_next_leaf(node_get_type(n))) {
      *out = n;
      return true;
    }
    auto it = mapped.find(n);
    if (it == mapped.end()) return false;
    *out = it->second;
    return true;
  };
  // A node stays on the stack until the images of its children are known, so it is usually looked
  // at twice. Shared children may be pushed more than once: for AND(x, x) x goes on twice, and the
  // second copy is popped by the image test.
  std::vector<Node *> work{e};
  while (!work.empty()) {
    Node *n = work.back();
    Node *done = nullptr;
    if (image(n, &done)) {
      work.pop_back();
      continue;
    }
    const int type = node_get_type(n);
    // The whole NEXT node goes to replace and its operand is not descended into. As the outcome is
    // recorded, replace runs once for each distinct NEXT node reached.
    if (type == NEXT) {
      mapped.emplace(n, replace(n));
      work.pop_back();
      continue;
    }
    Node *l = nullptr;
    // Starts as the original child, because image() is not called for it when keeps_right_child
    // holds.
    Node *r = node_get_right(n);
    const bool left_ready = image(node_get_left(n), &l);
    const bool right_ready = keeps_right_child(type) || image(node_get_right(n), &r);
    if (!left_ready || !right_ready) {
      if (!left_ready) work.push_back(node_get_left(n));
      if (!right_ready) work.push_back(node_get_right(n));
      continue;
    }
    // If neither child changed, the node is its own image, so a subtree without replaced parts
    // comes back as the same pointer and no node is looked up.
    mapped.emplace(n, l == node_get_left(n) && r == node_get_right(n) ? n : NodeMgr_find_node(nodes, type, l, r));
    work.pop_back();
  }
  // The loop ends only after e has an image, so this lookup succeeds; a leaf e yields itself.
  Node *result = nullptr;
  image(e, &result);
  return result;
}
