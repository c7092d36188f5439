// The formula tree of core extraction (see FormulaTree.h).
#include "engines/core/cores/FormulaTree.h"

#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The label and arity of a node kind; arity -1 for kinds outside the tree.
struct Kind {
  // Empty for names and numbers, whose text build() fills in; null together with arity -1.
  const char* label;
  // Tells build() how many operands to read: the left from 1 up, the right at 2.
  int arity;
};

Kind kind_of(int op) {
  switch (op) {
    case ARRAY: return {"[]", 2};
    case FALSEEXP: return {"FALSE", 0};
    case TRUEEXP: return {"TRUE", 0};
    case CASE: return {"case", 2};
    case COLON: return {":", 2};
    case IFTHENELSE: return {"?", 2};
    case ATOM: return {"", 0};
    case NUMBER: return {"", 0};
    case IMPLIES: return {"->", 2};
    case IFF: return {"<->", 2};
    case OR: return {"|", 2};
    case XOR: return {"xor", 2};
    case XNOR: return {"xnor", 2};
    case AND: return {"&", 2};
    case NOT: return {"!", 1};
    case UNTIL: return {"U", 2};
    case RELEASES: return {"V", 2};
    case OP_NEXT: return {"X", 1};
    case OP_GLOBAL: return {"G", 1};
    case OP_FUTURE: return {"F", 1};
    case EQUAL: return {"=", 2};
    case NOTEQUAL: return {"!=", 2};
    case LT: return {"<", 2};
    case GT: return {">", 2};
    case LE: return {"<=", 2};
    case GE: return {">=", 2};
    case DOT: return {".", 2};
    case LSHIFT: return {"<<", 2};
    case RSHIFT: return {">>", 2};
    default: return {nullptr, -1};
  }
}

// The range test relies on the numeric order of the node kinds: any kind numbered between OP_PREC
// and OP_ONCE counts as a past operator.
bool is_past(int op) { return op == SINCE || op == TRIGGERED || (op >= OP_PREC && op <= OP_ONCE); }

// Does not return. extract() runs the build under ErrorMgr_catch, so the user sees the message and
// the extraction ends with CORES_ERROR.
[[noreturn]] void user_error(PellumEnv* env, const char* text) {
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s", text);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

std::string printed(PellumEnv* env, Node* e) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e));
  return s != nullptr ? s.get() : "";
}

// Depth and polarity of a node from its parent and side.
void place(FormulaTree* n, FormulaTree* parent, int side) {
  n->parent = parent;
  if (parent == nullptr) {
    n->depth = 0;
    n->polarity = kPolarityPositive;
    return;
  }
  // Depth counts the negations above a node; the left side of -> is one of them. In !(p -> q) the
  // implication has depth 1, p has 2 and is positive, q has 1 and is negative. The parent must be
  // placed first, as its depth is the starting point.
  n->depth = parent->depth + (parent->op == NOT ? 1 : 0) + (parent->op == IMPLIES && side == 1 ? 1 : 0);
  // Both polarities are inherited by everything underneath, whatever the depth.
  if (parent->polarity == kPolarityBoth || parent->op == IFF) {
    n->polarity = kPolarityBoth;
  } else {
    n->polarity = n->depth % 2 == 0 ? kPolarityPositive : kPolarityNegative;
  }
}

// Builds top-down: a node is placed before its operands are built, because they take depth and
// polarity from it. Sizes are filled in on the way back up.
struct Builder {
  PellumEnv* env;
  FormulaArena* arena;
  LiteralTable* literals;
  bool rewrite_iff;
  bool rewrite_impl;

  // Links upwards only. The caller still has to store the node in its parent and set its size.
  FormulaTree* node(int op, const char* label, FormulaTree* parent, Node* expr, int side) {
    FormulaTree* n = arena->make();
    n->op = op;
    n->label = label;
    n->expr = expr;
    place(n, parent, side);
    return n;
  }

  static bool below_atomic(const FormulaTree* parent) {
    // Checks all ancestors rather than just the parent, since a name may sit deeper, as x does in
    // (x << 1) = 4.
    for (const FormulaTree* p = parent; p != nullptr; p = p->parent)
      if (FormulaTree_is_atomic(p)) return true;
    return false;
  }

  // a -> b as !a | b.
  FormulaTree* rewritten_implication(FormulaTree* parent, Node* a, Node* b, Node* expr, int side) {
    FormulaTree* o = node(OR, "|", parent, expr, side);
    // The negation has no source expression, hence null. It adds one to the depth of a, just as
    // the left side of -> would, so the rewriting leaves the polarities of a and b unchanged.
    FormulaTree* n = node(NOT, "!", o, nullptr, 1);
    n->left = build(n, a, 1);
    n->size = n->left->size + 1;
    o->left = n;
    o->right = build(o, b, 2);
    o->size = o->right->size + n->size + 1;
    return o;
  }

  // Used when <-> is split but -> is kept. No expression exists for the new implication, so its
  // expr is null; conversion back works from the operator and the children.
  FormulaTree* implication(FormulaTree* parent, Node* a, Node* b, int side) {
    FormulaTree* i = node(IMPLIES, "->", parent, nullptr, side);
    i->left = build(i, a, 1);
    i->right = build(i, b, 2);
    i->size = i->left->size + i->right->size + 1;
    return i;
  }

  // The side is 1 for a left operand, 2 for a right one and 0 for the root; place() needs it to
  // tell the two sides of an implication apart.
  FormulaTree* build(FormulaTree* parent, Node* e, int side) {
    if (e == nullptr) return nullptr;
    const int op = node_get_type(e);
    // A context wrapper is stripped at the root only. Further down it reaches the
    // unhandled-operator error.
    if (op == CONTEXT && parent == nullptr) return build(parent, cdr(e), side);
    if (op == IMPLIES && rewrite_impl) return rewritten_implication(parent, car(e), cdr(e), e, side);
    if (op == IFF && rewrite_iff) {
      // a <-> b becomes (a -> b) & (b -> a). Each operand is built twice, as separate nodes, so
      // each copy has a definite polarity and can be replaced on its own. Nested equivalences
      // double the tree at every level.
      FormulaTree* a = node(AND, "&", parent, e, side);
      if (rewrite_impl) {
        a->left = rewritten_implication(a, car(e), cdr(e), nullptr, 1);
        a->right = rewritten_implication(a, cdr(e), car(e), nullptr, 2);
      } else {
        a->left = implication(a, car(e), cdr(e), 1);
        a->right = implication(a, cdr(e), car(e), 2);
      }
      a->size = a->left->size + a->right->size + 1;
      return a;
    }
    if (is_past(op)) user_error(env, "Past operators not handled\n");
    const Kind k = kind_of(op);
    // Must come before the label is turned into a string, because the label is null for these
    // kinds.
    if (k.arity < 0) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Unhandled operator: %d\n", op);
      ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
    }
    std::string label = k.label;
    // A name (plain or dotted) is one leaf labelled with its full text.
    const bool name = op == ATOM || op == DOT;
    // A dotted name would have two operands by its arity, but it is kept whole, so a.b becomes a
    // single leaf.
    if (name) label = printed(env, e);
    if (op == NUMBER) label = std::to_string(node_get_int(e));
    FormulaTree* n = node(op, "", parent, e, side);
    n->label = label;
    // Only literals in boolean position are optimised: an identifier inside
    // an atom (x in x = 3) is not a formula of its own.
    if (literals != nullptr && FormulaTree_is_literal(n) && !below_atomic(parent)) literals->add(n);
    if (k.arity >= 1 && !name) n->left = build(n, car(e), 1);
    if (k.arity == 2 && !name) n->right = build(n, cdr(e), 2);
    n->size = 1 + (n->left != nullptr ? n->left->size : 0) + (n->right != nullptr ? n->right->size : 0);
    return n;
  }
};

}  // namespace

FormulaTree* property_utils_build_tree(PellumEnv* env, FormulaArena* arena, Node* expr, LiteralTable* literals,
                                       bool rewrite_iff, bool rewrite_impl) {
  Builder b{env, arena, literals, rewrite_iff, rewrite_impl};
  return b.build(nullptr, expr, 0);
}

// The constant starts without parent, depth or polarity. FormulaTree_replace links it, and
// FormulaTree_update_polarities sets the other two.
FormulaTree* FormulaTree_make_constant(PellumEnv* env, FormulaArena* arena, bool value) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  FormulaTree* n = arena->make();
  n->label = value ? "TRUE" : "FALSE";
  n->op = value ? TRUEEXP : FALSEEXP;
  n->size = 1;
  n->expr = value ? ExprMgr_true(em) : ExprMgr_false(em);
  return n;
}

// Meaningful only for a node that is still linked: a detached one keeps its parent pointer and
// would be reported as a right child.
int FormulaTree_side(const FormulaTree* node) {
  if (node->parent == nullptr) return 0;
  return node->parent->left == node ? 1 : 2;
}

// Touches links only; sizes and polarities are left to the update functions. The old node keeps
// its own parent pointer, so calling again with the two nodes exchanged undoes the step. Callers
// must take the returned root, which differs from the one passed in when the root itself is
// replaced.
FormulaTree* FormulaTree_replace(FormulaTree* root, FormulaTree* old_node, FormulaTree* new_node) {
  FormulaTree* parent = old_node->parent;
  new_node->parent = parent;
  if (parent == nullptr) return new_node;
  if (parent->left == old_node) parent->left = new_node;
  else parent->right = new_node;
  return root;
}

// Works bottom-up. An atom counts with its operands, so x = 3 has size 3 while a dotted name has
// size 1.
void FormulaTree_update_sizes(FormulaTree* node) {
  if (node == nullptr) return;
  if (FormulaTree_is_literal(node)) {
    node->size = 1;
    return;
  }
  FormulaTree_update_sizes(node->left);
  FormulaTree_update_sizes(node->right);
  node->size = 1 + (node->left != nullptr ? node->left->size : 0) + (node->right != nullptr ? node->right->size : 0);
}

// Works top-down, the reverse of the size update, because each node is placed from its parent. It
// stops at atoms, whose operands are not formulas of their own.
void FormulaTree_update_polarities(FormulaTree* node) {
  if (node == nullptr) return;
  place(node, node->parent, FormulaTree_side(node));
  if (FormulaTree_is_atomic(node)) return;
  FormulaTree_update_polarities(node->left);
  FormulaTree_update_polarities(node->right);
}

Node* FormulaTree_to_expr(PellumEnv* env, const FormulaTree* node) {
  if (node == nullptr) return nullptr;
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  switch (node->op) {
    case FALSEEXP: return ExprMgr_false(em);
    case TRUEEXP: return ExprMgr_true(em);
    // Leaves and atoms stand for the expression they were made from.
    case ATOM:
    case DOT:
    case NUMBER: return node->expr;
    default: break;
  }
  // Inner nodes are rebuilt from their children, not taken from expr, since a part below may have
  // been replaced by a constant.
  Node* l = FormulaTree_to_expr(env, node->left);
  // Null for a unary operator, whose cases below ignore it or pass it on as the missing operand.
  Node* r = FormulaTree_to_expr(env, node->right);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  switch (node->op) {
    case IMPLIES: return ExprMgr_implies(em, l, r);
    case IFF: return ExprMgr_iff(em, l, r);
    case OR: return ExprMgr_or(em, l, r);
    case AND: return ExprMgr_and(em, l, r);
    case NOT: return ExprMgr_not(em, l);
    case EQUAL: return ExprMgr_equal(em, l, r, st);
    case NOTEQUAL: return ExprMgr_notequal(em, l, r, st);
    case LT: return ExprMgr_lt(em, l, r);
    case GT: return ExprMgr_gt(em, l, r);
    case LE: return ExprMgr_le(em, l, r, st);
    case GE: return ExprMgr_ge(em, l, r, st);
    // Takes the temporal operators among others; the tree uses the node kinds as its own
    // operators, so op can be passed straight on.
    default: return NodeMgr_find_node(nm, node->op, l, r);
  }
}

// Every operator gets parentheses, so precedence never matters: "(! p)", "(p & q)". Only an array
// access is written without them, as a[0].
std::string FormulaTree_to_string(const FormulaTree* node) {
  if (node == nullptr) return "";
  if (node->op == ARRAY) return FormulaTree_to_string(node->left) + "[" + FormulaTree_to_string(node->right) + "]";
  if (node->left == nullptr && node->right == nullptr) return node->label;
  if (node->right == nullptr) return "(" + node->label + " " + FormulaTree_to_string(node->left) + ")";
  return "(" + FormulaTree_to_string(node->left) + " " + node->label + " " + FormulaTree_to_string(node->right) + ")";
}

// Names only. Constants, numbers and comparisons are atomic but are not literals.
bool FormulaTree_is_literal(const FormulaTree* node) { return node->op == ATOM || node->op == DOT; }

// True where extraction stops splitting: such a node is replaced as a whole or kept. The boolean
// connectives and the temporal operators fall to the default.
bool FormulaTree_is_atomic(const FormulaTree* node) {
  switch (node->op) {
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case ATOM:
    case NUMBER:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case DOT:
    case LSHIFT:
    case RSHIFT: return true;
    default: return false;
  }
}

// The numbers 0 and 1 count as truth values here; any other number does not.
bool FormulaTree_is_constant(const FormulaTree* node) {
  return node->op == TRUEEXP || node->op == FALSEEXP ||
         (node->op == NUMBER && (node->label == "0" || node->label == "1"));
}

// Ask FormulaTree_is_constant first, as simplify() does: the number 5 would count as true here.
bool FormulaTree_is_true(const FormulaTree* node) {
  return node->op == TRUEEXP || (node->op == NUMBER && node->label != "0");
}

// ---------------------------------------------------------------------------
// Literal table

void LiteralTable::add(FormulaTree* literal) {
  // Occurrences are grouped by the address of their expression, so two of them belong together
  // only when they share the same node.
  auto [it, fresh] = table_.try_emplace(literal->expr);
  // Remembers the order of first appearance, so that entries() does not depend on addresses.
  if (fresh) order_.push_back(literal->expr);
  // The two tests are not exclusive: an occurrence with both polarities enters both lists, which
  // keeps its literal from looking pure.
  if (literal->polarity != kPolarityNegative) it->second.positive.push_back(literal);
  if (literal->polarity != kPolarityPositive) it->second.negative.push_back(literal);
}

void LiteralTable::remove(FormulaTree* literal) {
  auto it = table_.find(literal->expr);
  if (it == table_.end()) return;
  it->second.positive.remove(literal);
  it->second.negative.remove(literal);
  // A literal without occurrences leaves the table altogether.
  if (it->second.positive.empty() && it->second.negative.empty()) remove_literal(literal->expr);
}

void LiteralTable::remove_literal(Node* key) {
  table_.erase(key);
  // Has to stay in step with the table: entries() looks up each key with at(), which throws if the
  // key is gone.
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
}

std::vector<std::pair<Node*, LiteralTable::Occurrences>> LiteralTable::entries() const {
  std::vector<std::pair<Node*, Occurrences>> out;
  for (Node* k : order_) out.emplace_back(k, table_.at(k));
  return out;
}

// ---------------------------------------------------------------------------
// Working list

void WorkingList::insert(FormulaTree* node) {
  // Callers pass the right child of unary operators unchecked and rely on this.
  if (node == nullptr) return;
  switch (policy_) {
    // pick() takes from the front, so adding here gives last in, first out; adding at the back
    // gives first in, first out.
    case kPickLast: list_.push_front(node); return;
    case kPickFirst: list_.push_back(node); return;
    default:
      by_size_[node->size].push_back(node);
      // The size of a waiting node can change when a part of it is replaced. This notes the bucket
      // it was filed under, so that remove() and replace() still find it.
      filed_size_[node] = node->size;
      return;
  }
}

FormulaTree* WorkingList::pick() {
  if (!sized()) {
    if (list_.empty()) return nullptr;
    FormulaTree* n = list_.front();
    list_.pop_front();
    return n;
  }
  if (by_size_.empty()) return nullptr;
  // Buckets are ordered by size, so the smallest is at the beginning and the biggest at the end.
  // Within a bucket the oldest entry goes first.
  auto it = policy_ == kPickSmall ? by_size_.begin() : std::prev(by_size_.end());
  FormulaTree* n = it->second.front();
  it->second.pop_front();
  // An empty bucket must not stay: pick() would take the front of an empty list, and its test for
  // an empty working list would fail.
  if (it->second.empty()) by_size_.erase(it);
  filed_size_.erase(n);
  return n;
}

bool WorkingList::remove(FormulaTree* node) {
  if (!sized()) {
    auto it = std::find(list_.begin(), list_.end(), node);
    if (it == list_.end()) return false;
    list_.erase(it);
    return true;
  }
  auto f = filed_size_.find(node);
  if (f == filed_size_.end()) return false;
  // The filed size is read here, before the next line erases the entry that holds it.
  auto s = by_size_.find(f->second);
  filed_size_.erase(f);
  if (s == by_size_.end()) return false;
  auto it = std::find(s->second.begin(), s->second.end(), node);
  if (it == s->second.end()) return false;
  s->second.erase(it);
  if (s->second.empty()) by_size_.erase(s);
  return true;
}

int WorkingList::get_size() const {
  if (!sized()) return static_cast<int>(list_.size());
  int n = 0;
  for (const auto& [size, l] : by_size_) n += static_cast<int>(l.size());
  return n;
}

// Returns a copy, so the caller may change the list while walking the result. Size policies give
// it from small to big, even when the biggest is picked first.
std::vector<FormulaTree*> WorkingList::nodes() const {
  if (!sized()) return {list_.begin(), list_.end()};
  std::vector<FormulaTree*> out;
  for (const auto& [size, l] : by_size_) out.insert(out.end(), l.begin(), l.end());
  return out;
}

// Counts the entries exchanged in place. A node that has to move to another size bucket is filed
// anew and counts as 0.
int WorkingList::replace(FormulaTree* old_node, FormulaTree* new_node) {
  if (!sized()) {
    int n = 0;
    for (FormulaTree*& e : list_)
      if (e == old_node) {
        e = new_node;
        ++n;
      }
    return n;
  }
  auto f = filed_size_.find(old_node);
  if (f == filed_size_.end()) return 0;
  // With the same size the new node takes the old one's place in the queue instead of going to its
  // end.
  if (new_node->size == f->second) {
    for (FormulaTree*& e : by_size_[f->second])
      if (e == old_node) e = new_node;
    filed_size_[new_node] = f->second;
    filed_size_.erase(old_node);
    return 1;
  }
  remove(old_node);
  insert(new_node);
  return 0;
}

int WorkingList::replace_all(const std::vector<std::pair<FormulaTree*, FormulaTree*>>& changes) {
  int n = 0;
  // The pairs are applied in order, so a later pair sees the result of an earlier one.
  for (const auto& [old_node, new_node] : changes) n += replace(old_node, new_node);
  return n;
}

void WorkingList::print(std::FILE* out) const {
  std::fprintf(out, "=> Working List (size: %d) <=\n", get_size());
  int i = 1;
  for (FormulaTree* n : nodes()) std::fprintf(out, "\t%d => %s\n", i++, FormulaTree_to_string(n).c_str());
  std::fprintf(out, "=> End of Working List <=\n\n");
}
