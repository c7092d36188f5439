// LTL rewriting (see LtlRewrite.h).
#include "engines/core/sugar/LtlRewrite.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"
#include "engines/core/sugar/SugarPkg.h"

namespace {

// Simplifies LTL formulas by local rules and splits them into initial, invariant and transition
// constraints. LTL_rewrite repeats ltl_rewrite_step until a round reports no change; a step
// rewrites the children first, then applies boolean rules, equality propagation and temporal_rule.
// Many rules rest on ltl_implies, a syntactic implication test, and on dual_or_null, which pushes
// a negation inward. Results are memoized in tables held by the environment and keyed by node.
// Change flags passed by pointer drive the repetition, and the simplifiers only ever set them, so
// callers must clear them first.
constexpr const char* kRewriteMemo = "sb00_eh00_memoizing_hash";
constexpr int kPslWeakNext = 1047;

NodeMgr* nodes_of(SymbTable* st) {
  return PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR);
}
[[noreturn]] void internal(PellumEnv* env, const char* fmt, const char* fn, int type) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), fmt, fn, type);
}

// Nodes are looked up by content, so an equal node already built this way comes back as the same
// pointer. The rules depend on this when they compare operands with ==.
Node* mk(NodeMgr* nm, int type, Node* l, Node* r = nullptr) { return NodeMgr_find_node(nm, type, l, r); }
// Null has type 0, so the predicates below can be asked about a missing child without a separate
// check.
int ty(const Node* n) { return n == nullptr ? 0 : node_get_type(n); }
Node* L(const Node* n) { return node_get_left(n); }
Node* R(const Node* n) { return node_get_right(n); }

bool is_id(const Node* n) {
  const int t = ty(n);
  return t == ARRAY || t == ATOM || t == DOT || t == BIT;
}
// Leaves of the rewriting: children (when any) are no formulas.
bool is_leaf(const Node* n) {
  const int t = ty(n);
  return t == FAILURE || t == ARRAY || t == FALSEEXP || t == TRUEEXP || t == ATOM || t == NUMBER ||
         t == DOT || t == BIT || (t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP);
}
bool is_true(const Node* n) { return ty(n) == TRUEEXP || (ty(n) == NUMBER && node_get_int(n) == 1); }
bool is_false(const Node* n) { return ty(n) == FALSEEXP || (ty(n) == NUMBER && node_get_int(n) == 0); }
// Compares by pointer, so a negation of an equal but separately built node is not recognised.
bool is_neg_of(const Node* a, const Node* b) { return ty(a) == NOT && L(a) == b; }

// G x has two spellings, OP_GLOBAL x and FALSE V x, with the operand on the left in the first and
// on the right in the second. Call globally_arg only after this test has succeeded, as it takes
// the right child of anything that is not OP_GLOBAL.
bool is_globally(const Node* n) { return ty(n) == OP_GLOBAL || (ty(n) == RELEASES && ty(L(n)) == FALSEEXP); }
Node* globally_arg(const Node* n) { return ty(n) == OP_GLOBAL ? L(n) : R(n); }
// Likewise F x may be written TRUE U x. Only a TRUEEXP node counts here, not the number 1 that
// is_true accepts.
bool is_eventually(const Node* n) { return ty(n) == OP_FUTURE || (ty(n) == UNTIL && ty(L(n)) == TRUEEXP); }
Node* eventually_arg(const Node* n) { return ty(n) == OP_FUTURE ? L(n) : R(n); }
bool is_gf(const Node* n) { return is_globally(n) && is_eventually(globally_arg(n)); }
bool is_fg(const Node* n) { return is_eventually(n) && is_globally(eventually_arg(n)); }
bool is_gf_or_fg(const Node* n) { return is_gf(n) || is_fg(n); }

// The dual, or null where it is not defined (the rules then do not apply).
Node* dual_or_null(NodeMgr* nm, Node* f) {
  // Callers that use the dual for an optional rule must test for null, since one operator without
  // a dual, however deep, makes the whole result null.
  if (f == nullptr) return nullptr;
  auto d = [&](Node* x) { return dual_or_null(nm, x); };
  switch (ty(f)) {
    case ARRAY: case ATOM: case DOT: case BIT: return mk(nm, NOT, f);
    case FALSEEXP: return mk(nm, TRUEEXP, nullptr);
    case TRUEEXP: return mk(nm, FALSEEXP, nullptr);
    case NOT: return L(f);
    // The operands of a comparison are terms, not formulas, so only the operator is flipped.
    case EQUAL: return mk(nm, NOTEQUAL, L(f), R(f));
    case NOTEQUAL: return mk(nm, EQUAL, L(f), R(f));
    default: break;
  }
  if (ty(f) == IMPLIES || ty(f) == IFF) {
    // The left side is kept: the negation of a -> b is a & !b, and that of a <-> b is a <-> !b.
    Node* b = d(R(f));
    return b == nullptr ? nullptr : mk(nm, ty(f) == IMPLIES ? AND : IFF, L(f), b);
  }
  if (ty(f) == OR || ty(f) == AND || ty(f) == UNTIL || ty(f) == RELEASES) {
    Node* a = d(L(f));
    Node* b = d(R(f));
    if (a == nullptr || b == nullptr) return nullptr;
    // De Morgan for the boolean pair, and the same exchange for U and V: !(p U q) becomes !p V !q.
    const int t = ty(f) == OR ? AND : ty(f) == AND ? OR : ty(f) == UNTIL ? RELEASES : UNTIL;
    return mk(nm, t, a, b);
  }
  if (ty(f) == OP_NEXT || ty(f) == kPslWeakNext || ty(f) == NEXT || ty(f) == OP_GLOBAL || ty(f) == OP_FUTURE) {
    Node* a = d(L(f));
    if (a == nullptr) return nullptr;
    // The results use the U and V spellings: the dual of G p is TRUE U !p and that of F p is FALSE
    // V !p. The predicates for F and G recognise both.
    if (ty(f) == OP_GLOBAL) return mk(nm, UNTIL, mk(nm, TRUEEXP, nullptr), a);
    if (ty(f) == OP_FUTURE) return mk(nm, RELEASES, mk(nm, FALSEEXP, nullptr), a);
    return mk(nm, ty(f) == NEXT ? NEXT : OP_NEXT, a);
  }
  return nullptr;
}

// Pure eventuality / universality: 1 yes, 0 no, -1 operator not covered.
int pure(const Node* f, bool ev) {
  auto pef = [](const Node* x) { return pure(x, true); };
  auto puf = [](const Node* x) { return pure(x, false); };
  // "All of" the tests in order, stopping at the first that is not 1.
  auto all = [](std::initializer_list<int> xs) {
    // The first result other than 1 wins, so the order of the tests matters: {0, -1} gives 0,
    // while {-1, 0} gives -1 and makes pure_or_die stop the program.
    for (int x : xs)
      if (x != 1) return x;
    return 1;
  };
  switch (ty(f)) {
    case ARRAY: case ATOM: case DOT: case BIT: return 0;
    case FALSEEXP: case TRUEEXP: return 1;
    case OP_FUTURE: return ev ? 1 : puf(L(f));
    case OP_GLOBAL: return ev ? pef(L(f)) : 1;
    case OP_NEXT: return ev ? pef(L(f)) : puf(L(f));
    case IMPLIES: return ev ? all({puf(L(f)), pef(R(f))}) : all({pef(L(f)), puf(R(f))});
    case IFF:
      return ev ? all({puf(L(f)), pef(R(f)), pef(L(f)), puf(R(f))})
                : all({pef(L(f)), puf(R(f)), puf(L(f)), pef(R(f))});
    case NOT: return ev ? puf(L(f)) : pef(L(f));
    case OR: case AND: return ev ? all({pef(L(f)), pef(R(f))}) : all({puf(L(f)), puf(R(f))});
    case UNTIL:
      // TRUE U x is F x, which is a pure eventuality whatever x is; any other U needs both sides
      // to qualify.
      if (ev) return ty(L(f)) == TRUEEXP ? 1 : all({pef(L(f)), pef(R(f))});
      return all({puf(L(f)), puf(R(f))});
    case RELEASES:
      if (!ev) return ty(L(f)) == FALSEEXP ? 1 : all({puf(L(f)), puf(R(f))});
      return all({pef(L(f)), pef(R(f))});
    case EQUAL: case NOTEQUAL: return all({pef(L(f)), pef(R(f))});
    default: return -1;
  }
}

}  // namespace

// Structural equality for nodes that may not be shared. It recurses on the left child and loops on
// the right, so long right-nested chains do not deepen the stack.
bool ltl_node_equal(Node* a, Node* b) {
  while (true) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || ty(a) != ty(b)) return false;
    // The left field of these leaves holds a value rather than a child formula, so it is compared
    // directly and not descended into. ARRAY, DOT and BIT do have child nodes and are compared
    // through them.
    if (is_leaf(a) && ty(a) != ARRAY && ty(a) != DOT && ty(a) != BIT) return L(a) == L(b);
    if (!ltl_node_equal(L(a), L(b))) return false;
    a = R(a);
    b = R(b);
  }
}

Node* LTL_dual(NodeMgr* nm, Node* f) {
  Node* d = dual_or_null(nm, f);
  // A null input gives null without an error; a formula that has no dual is reported as an
  // internal error, unlike in the rules, which just do not apply.
  if (d == nullptr && f != nullptr) {
    std::fprintf(stderr, "-- %s: Unknown node type: %d\n", "LTL_dual", ty(f));
    internal(NodeMgr_get_environment(nm), "%s: Unknown node type: %d", "LTL_dual", ty(f));
  }
  return d;
}

static bool pure_or_die(Node* f, bool ev) {
  // An operator that pure does not cover ends the process with status 1, so these two entry points
  // suit only formulas made of the operators listed there. The rewriting rules call pure directly
  // and treat -1 as no.
  const int r = pure(f, ev);
  if (r < 0) {
    std::printf("-- %s: Unexpected operator %d\n", ev ? "LTL_pef" : "LTL_puf", ty(f));
    std::fflush(stdout);
    std::exit(1);
  }
  return r == 1;
}
bool LTL_pef(Node* f) { return pure_or_die(f, true); }
bool LTL_puf(Node* f) { return pure_or_die(f, false); }

Node* ltl_not_simplify(NodeMgr* nm, Node* a, char* changed) {
  // The comma expression sets the flag and then yields the node. The flag is left untouched when a
  // plain NOT is built.
  if (is_true(a)) return *changed = 1, mk(nm, FALSEEXP, nullptr);
  if (is_false(a)) return *changed = 1, mk(nm, TRUEEXP, nullptr);
  if (ty(a) == NOT) return *changed = 1, L(a);
  return mk(nm, NOT, a);
}

// Tries to prove p -> q by structural rules. True means the implication holds; false only means no
// rule proved it, so callers may not conclude that q can fail. For example, p implies p | q
// through the rule for OR on the right.
bool ltl_implies(NodeMgr* nm, Node* p, Node* q) {
  PellumEnv* env = NodeMgr_get_environment(nm);
  if (!PellumEnv_has_value(env, kLtlImpliesMemo)) Sugar_memo_hash_init(env, kLtlImpliesMemo);
  // The pair is ordered, so p -> q and q -> p have separate entries.
  Node* key = mk(nm, CONS, p, q);
  if (void* v = Sugar_memo_hash_lookup(env, key, kLtlImpliesMemo)) return node_to_int(static_cast<Node*>(v)) == 1;
  auto answer = [&](bool yes) {
    // A negative answer is stored as 2 rather than 0, because the lookup above takes a null value
    // for a miss.
    Sugar_memo_hash_insert(env, key, node_from_int(yes ? 1 : 2), kLtlImpliesMemo);
    return yes;
  };
  // The null check lets the rules pass a dual that may not exist; such a rule then simply fails.
  auto imp = [&](Node* a, Node* b) { return a != nullptr && b != nullptr && ltl_implies(nm, a, b); };
  auto dual = [&](Node* a) { return dual_or_null(nm, a); };
  if (ltl_node_equal(p, q)) return answer(true);
  const int tp = ty(p), tq = ty(q);
  if (is_true(q) || is_false(p)) return answer(true);
  if (tq == AND && imp(p, L(q)) && imp(p, R(q))) return answer(true);
  if (tp == AND && (imp(L(p), q) || imp(R(p), q))) return answer(true);
  if (tq == OR && (imp(p, L(q)) || imp(p, R(q)))) return answer(true);
  if (tq == IMPLIES && (imp(p, dual(L(q))) || imp(p, R(q)))) return answer(true);
  if (tp == OR && imp(L(p), q) && imp(R(p), q)) return answer(true);
  if (tp == IMPLIES && imp(dual(L(p)), q) && imp(R(p), q)) return answer(true);
  if (is_globally(p) && imp(globally_arg(p), q)) return answer(true);
  if (is_globally(p) && is_globally(q) && imp(globally_arg(p), globally_arg(q))) return answer(true);
  if (is_eventually(q) && imp(p, eventually_arg(q))) return answer(true);
  if (is_eventually(p) && is_eventually(q) && imp(eventually_arg(p), eventually_arg(q))) return answer(true);
  // If q already holds now, anything U q holds now, so proving the right operand is enough.
  if (tq == UNTIL && imp(p, R(q))) return answer(true);
  // a V b requires b at the present moment, hence whatever b implies follows.
  if (tp == RELEASES && imp(R(p), q)) return answer(true);
  // At the first moment p U q has either p or q true, so both must imply the goal.
  if (tp == UNTIL && imp(L(p), q) && imp(R(p), q)) return answer(true);
  if (tq == RELEASES && imp(p, L(q)) && imp(p, R(q))) return answer(true);
  if ((tp == UNTIL || tp == RELEASES) && tq == tp && imp(L(p), L(q)) && imp(R(p), R(q))) return answer(true);
  // Contraposition: !a implies !b when b implies a. The duals remove the negations, so the
  // recursion works on smaller formulas.
  if (tp == NOT && tq == NOT) return answer(imp(dual(q), dual(p)));
  // An equivalence is expanded into two implications only after the other rules have failed, and
  // the recursion's answer is final.
  if (tp == IFF) return answer(imp(mk(nm, AND, mk(nm, IMPLIES, L(p), R(p)), mk(nm, IMPLIES, R(p), L(p))), q));
  if (tq == IFF) return answer(imp(p, mk(nm, AND, mk(nm, IMPLIES, L(q), R(q)), mk(nm, IMPLIES, R(q), L(q)))));
  return answer(false);
}

// Returns a & b in simplified form. The cheap tests on constants and negations come first, then
// the implication tests, where the stronger operand survives: p & (p | q) gives p. With
// contradiction set, it also tries to show that one side implies the dual of the other, which
// gives FALSE.
Node* ltl_and_simplify(NodeMgr* nm, Node* a, Node* b, char* changed, bool contradiction) {
  auto hit = [&](Node* r) { return *changed = 1, r; };
  Node* ff = mk(nm, FALSEEXP, nullptr);
  if (a == b) return hit(a);
  if (is_neg_of(a, b) || is_neg_of(b, a)) return hit(ff);
  if (is_true(a)) return hit(b);
  if (is_false(a)) return hit(ff);
  if (is_true(b)) return hit(a);
  if (is_false(b)) return hit(ff);
  if (ltl_implies(nm, a, b)) return hit(a);
  if (ltl_implies(nm, b, a)) return hit(b);
  if (contradiction) {
    Node* da = dual_or_null(nm, a);
    Node* db = dual_or_null(nm, b);
    if ((db != nullptr && ltl_implies(nm, a, db)) || (da != nullptr && ltl_implies(nm, b, da))) return hit(ff);
  }
  return mk(nm, AND, a, b);
}

// The mirror image of the conjunction: the weaker operand survives, so p | (p & q) gives p.
Node* ltl_or_simplify(NodeMgr* nm, Node* a, Node* b, char* changed) {
  auto hit = [&](Node* r) { return *changed = 1, r; };
  Node* tt = mk(nm, TRUEEXP, nullptr);
  if (a == b) return hit(a);
  if (is_neg_of(a, b) || is_neg_of(b, a)) return hit(tt);
  if (is_true(a)) return hit(tt);
  if (is_false(a)) return hit(b);
  if (is_true(b)) return hit(tt);
  if (is_false(b)) return hit(a);
  if (ltl_implies(nm, a, b)) return hit(b);
  if (ltl_implies(nm, b, a)) return hit(a);
  Node* da = dual_or_null(nm, a);
  Node* db = dual_or_null(nm, b);
  // If the negation of one side implies the other, one of the two always holds and the result is
  // TRUE.
  if ((db != nullptr && ltl_implies(nm, db, a)) || (da != nullptr && ltl_implies(nm, da, b))) return hit(tt);
  return mk(nm, OR, a, b);
}

// ---------------------------------------------------------------------------
// Equalities between a variable and a constant

namespace {

enum class Kind { Var, Const, Other };

// Classifies an operand and passes back its resolved name, so that two spellings of one symbol can
// be compared. Names that are undefined, ambiguous or in error count as Other, which keeps the
// equality rules away from them.
Kind kind_of(SymbTable* st, Node* n, Node** resolved) {
  *resolved = n;
  const int t = ty(n);
  if (t == NUMBER || t == TRUEEXP || t == FALSEEXP) return Kind::Const;
  if (!is_id(n)) return Kind::Other;
  SymbLookup look;
  Node* name = SymbLookup_resolve(&look, st, n, nullptr);
  if (SymbLookup_is_error(&look) || SymbLookup_is_undefined(&look) || SymbLookup_is_ambiguous(&look))
    return Kind::Other;
  if (name != nullptr) *resolved = name;
  if (SymbLookup_is_constant(&look)) return Kind::Const;
  if (SymbLookup_is_var(&look)) return Kind::Var;
  return Kind::Other;
}

bool list_holds(Node* list, Node* value) {
  for (; list != nullptr; list = cdr(list))
    if (ltl_node_equal(car(list), value)) return true;
  return false;
}

Node* equal_simplify(SymbTable* st, Node* e, char* changed) {
  if (ty(e) != EQUAL && ty(e) != NOTEQUAL) return e;
  NodeMgr* nm = nodes_of(st);
  const bool eq = ty(e) == EQUAL;
  // Swapping the two results lets one set of tests serve both = and !=.
  Node* yes = mk(nm, eq ? TRUEEXP : FALSEEXP, nullptr);
  Node* no = mk(nm, eq ? FALSEEXP : TRUEEXP, nullptr);
  if (ltl_node_equal(L(e), R(e))) return *changed = 1, yes;
  Node *x, *y;
  const Kind kx = kind_of(st, L(e), &x), ky = kind_of(st, R(e), &y);
  if (kx == Kind::Const && ky == Kind::Const) return *changed = 1, ltl_node_equal(x, y) ? yes : no;
  if ((kx == Kind::Var && ky == Kind::Const) || (kx == Kind::Const && ky == Kind::Var)) {
    Node* var = kx == Kind::Var ? x : y;
    Node* k = kx == Kind::Var ? y : x;
    // A variable can never equal a constant outside its enumeration: with x in {a, b}, x = c
    // becomes FALSE and x != c becomes TRUE.
    SymbType* type = SymbTable_get_var_type(st, var);
    if (type != nullptr && SymbType_get_tag(type) == SYMB_TYPE_ENUM &&
        !list_holds(SymbType_get_enum_type_values(type), k))
      return *changed = 1, no;
  }
  return e;
}

// f' as (variable, constant) in either order; false when it is not one.
bool var_const(SymbTable* st, Node* e, Node** var, Node** k) {
  Node *x, *y;
  const Kind kx = kind_of(st, L(e), &x), ky = kind_of(st, R(e), &y);
  if (kx == Kind::Var && ky == Kind::Const) return *var = x, *k = y, true;
  if (kx == Kind::Const && ky == Kind::Var) return *var = y, *k = x, true;
  return false;
}

// Simplifies f on the assumption that the equality e holds, descending only through conjunctions.
// Given x = 1, another x = 1 becomes TRUE and x = 2 becomes FALSE. The caller must conjoin e
// again, because e itself is replaced by TRUE here.
Node* and_equal_aux(SymbTable* st, Node* f, Node* e, char* changed) {
  if (f == nullptr) return nullptr;
  NodeMgr* nm = nodes_of(st);
  if (ty(f) == AND) {
    char fa = 0, fb = 0, fc = 0;
    Node* a = and_equal_aux(st, L(f), e, &fa);
    Node* b = and_equal_aux(st, R(f), e, &fb);
    Node* r = ltl_and_simplify(nm, a, b, &fc, false);
    if (fa || fb || fc) *changed = 1;
    return r;
  }
  if (ty(f) != EQUAL) return f;
  if (f == e) return *changed = 1, mk(nm, TRUEEXP, nullptr);
  Node* f1 = equal_simplify(st, f, changed);
  if (ty(f1) == FALSEEXP || ty(f1) == TRUEEXP) return f1;
  char unused = 0;
  Node* e1 = equal_simplify(st, e, &unused);
  // An e that folds to a constant fixes no variable, so nothing can be carried over to f.
  if (ty(e1) == FALSEEXP || ty(e1) == TRUEEXP) return f1;
  Node *x1, *k1, *x2, *k2;
  // Comparisons that are not between a variable and a constant stay as they are.
  if (!var_const(st, f1, &x1, &k1) || !var_const(st, e1, &x2, &k2)) return f1;
  if (!ltl_node_equal(x1, x2)) return f1;  // kept as written
  *changed = 1;
  return mk(nm, ltl_node_equal(k1, k2) ? TRUEEXP : FALSEEXP, nullptr);
}

// Only equalities reached through AND alone are collected, since those under another operator need
// not hold for the whole formula. The list comes out last first.
void collect_equalities(Node* f, Node** list, NodeMgr* nm) {
  if (ty(f) == AND) {
    collect_equalities(L(f), list, nm);
    collect_equalities(R(f), list, nm);
  } else if (ty(f) == EQUAL) {
    *list = NodeMgr_cons(nm, f, *list);
  }
}

Node* and_equal_recur(SymbTable* st, Node* f, char* changed) {
  if (f == nullptr || is_leaf(f)) return f;
  NodeMgr* nm = nodes_of(st);
  Node* cur = f;
  if (ty(f) == AND) {
    Node* list = nullptr;
    collect_equalities(f, &list, nm);
    for (Node* it = list; it != nullptr; it = cdr(it)) {
      Node* e = car(it);
      Node *x, *y;
      const Kind kx = kind_of(st, L(e), &x), ky = kind_of(st, R(e), &y);
      // An equality between two variables, or between a variable and an unclassified term, is
      // passed over because it gives no fixed value to substitute.
      const bool used = kx == Kind::Const || ky == Kind::Const || (kx != Kind::Var && ky != Kind::Var);
      if (!used) continue;
      char unused = 0;
      Node* r = equal_simplify(st, e, &unused);
      // One false conjunct makes the whole conjunction false, so the remaining equalities need no
      // look.
      if (ty(r) == FALSEEXP) return *changed = 1, r;
      char f1 = 0;
      if (ty(r) == TRUEEXP) {
        cur = and_equal_aux(st, cur, e, &f1);
        *changed = 1;
      } else {
        Node* before = cur;
        // The equality is put back in front after its occurrences were replaced by TRUE. For x = 1
        // & x = 2, taking x = 2 first turns x = 1 into FALSE, and the conjunction collapses to
        // FALSE.
        cur = ltl_and_simplify(nm, e, and_equal_aux(st, cur, e, &f1), &f1, false);
        if (cur != before) *changed = 1;
      }
    }
    // If the conjunction ends as the very node it started from, flags raised on the way are
    // withdrawn, or the caller would go round again for nothing.
    if (list == nullptr || cur == f) *changed = 0;
    if (cur == nullptr || is_leaf(cur)) return cur;
  }
  char fl = 0, fr = 0;
  // The left child of a CONTEXT node names a scope and is no formula, so it is kept as it is.
  Node* l = ty(cur) == CONTEXT ? L(cur) : and_equal_recur(st, L(cur), &fl);
  Node* r = and_equal_recur(st, R(cur), &fr);
  if (fl || fr) *changed = 1;
  return mk(nm, ty(cur), l, r);
}

}  // namespace

Node* LTL_and_equal_simplify(SymbTable* st, Node* f) {
  // Stops when a round returns the same node or leaves its flag clear; one substitution may enable
  // another, so a single round is not enough.
  while (true) {
    char changed = 0;
    Node* g = and_equal_recur(st, f, &changed);
    if (g == f || !changed) return g;
    f = g;
  }
}

// ---------------------------------------------------------------------------
// The rewriting pass

namespace {

// Distributes a temporal operator over a conjunction or disjunction with a
// prefix-independent (GF or FG) operand: op (a o b) -> (op a) o b.
Node* split_prefix_independent(NodeMgr* nm, int op, Node* inner) {
  // GF and FG formulas have the same value at every moment of a path, so the operator can be
  // dropped from that operand: F (p & GF q) becomes F p & GF q. Null means that neither operand
  // has this form.
  Node* a = L(inner);
  Node* b = R(inner);
  const int o = ty(inner);
  if (is_gf(b)) return mk(nm, o, mk(nm, op, a), b);
  if (is_gf(a)) return mk(nm, o, mk(nm, op, b), a);
  if (is_fg(b)) return mk(nm, o, mk(nm, op, a), b);
  if (is_fg(a)) return mk(nm, o, mk(nm, op, b), a);
  return nullptr;
}

// Rules over p whose children are already rewritten; null when none applies.
// *keep_clear is set by the rules that leave the change flag clear.
Node* temporal_rule(SymbTable* st, Node* p, bool* keep_clear) {
  NodeMgr* nm = nodes_of(st);
  Node* tt = mk(nm, TRUEEXP, nullptr);
  Node* ff = mk(nm, FALSEEXP, nullptr);
  // Whether the inner simplifier changed something does not matter here: a merge is itself a
  // change, reported through the result and *keep_clear.
  char dummy = 0;
  const int t = ty(p);
  Node* a = L(p);
  Node* b = R(p);
  if (t == OP_NEXT) {
    if (is_true(a) || is_false(a)) return a;
    // Shifting by one step does not alter a GF or FG formula, so the X is dropped.
    if (is_gf_or_fg(a)) return a;
    if (ty(a) == AND || ty(a) == OR)
      if (Node* r = split_prefix_independent(nm, OP_NEXT, a)) return r;
  }
  if (t == AND) {
    // (a V b) & (a V c) becomes a V (b & c). The shared operand must be on the left for V and on
    // the right for U, where (a U c) & (b U c) becomes (a & b) U c.
    if (ty(a) == RELEASES && ty(b) == RELEASES && L(a) == L(b))
      return *keep_clear = true, mk(nm, RELEASES, L(a), ltl_and_simplify(nm, R(a), R(b), &dummy, true));
    if (ty(a) == UNTIL && ty(b) == UNTIL && R(a) == R(b))
      return mk(nm, UNTIL, ltl_and_simplify(nm, L(a), L(b), &dummy, true), R(a));
    if (ty(a) == OP_NEXT && ty(b) == OP_NEXT) return mk(nm, OP_NEXT, ltl_and_simplify(nm, L(a), L(b), &dummy, true));
    if (is_fg(a) && is_fg(b))
      return mk(nm, OP_FUTURE,
                mk(nm, OP_GLOBAL, ltl_and_simplify(nm, globally_arg(eventually_arg(a)),
                                                   globally_arg(eventually_arg(b)), &dummy, true)));
  }
  if (t == OR) {
    // For OR the sides are exchanged: U shares its left operand and V its right one.
    if (ty(a) == UNTIL && ty(b) == UNTIL && L(a) == L(b))
      return *keep_clear = true, mk(nm, UNTIL, L(a), ltl_or_simplify(nm, R(a), R(b), &dummy));
    if (ty(a) == RELEASES && ty(b) == RELEASES && R(a) == R(b))
      return mk(nm, RELEASES, ltl_or_simplify(nm, L(a), L(b), &dummy), R(a));
    if (ty(a) == OP_NEXT && ty(b) == OP_NEXT) return mk(nm, OP_NEXT, ltl_or_simplify(nm, L(a), L(b), &dummy));
    if (is_gf(a) && is_gf(b))
      return mk(nm, OP_GLOBAL,
                mk(nm, OP_FUTURE, ltl_or_simplify(nm, eventually_arg(globally_arg(a)),
                                                  eventually_arg(globally_arg(b)), &dummy)));
    if (is_eventually(a) && is_eventually(b))
      return mk(nm, OP_FUTURE, ltl_or_simplify(nm, eventually_arg(a), eventually_arg(b), &dummy));
  }
  if ((t == UNTIL || t == RELEASES) && ty(a) == OP_NEXT && ty(b) == OP_NEXT)
    return mk(nm, OP_NEXT, mk(nm, t, L(a), L(b)));
  if (t == UNTIL && is_false(b)) return ff;
  if (t == RELEASES && is_true(b)) return tt;
  if (is_eventually(p) && is_false(eventually_arg(p))) return ff;
  if (is_globally(p) && is_true(globally_arg(p))) return tt;
  // In a U (b U c), a phase of a can be counted as part of the phase of b when a implies b,
  // leaving b U c.
  if (t == UNTIL && ty(b) == UNTIL && ltl_implies(nm, a, L(b))) return b;
  if (t == UNTIL) {
    if (ltl_implies(nm, a, b)) return b;
    Node* db = dual_or_null(nm, b);
    // If a holds wherever b does not, the wait for b is unconstrained: p U !p becomes F !p.
    if (db != nullptr && ltl_implies(nm, db, a)) return mk(nm, OP_FUTURE, b);
    // A pure eventuality that holds later also holds now, so a U b reduces to b.
    if (pure(b, true) == 1) return b;
  }
  if (is_eventually(p)) {
    Node* x = eventually_arg(p);
    // X is moved outward, so F X p becomes X F p; that brings nested X operators together for the
    // other rules.
    if (ty(x) == OP_NEXT) return mk(nm, OP_NEXT, mk(nm, OP_FUTURE, L(x)));
    if (is_gf(x)) return x;
    if (ty(x) == AND)
      if (Node* r = split_prefix_independent(nm, OP_FUTURE, x)) return r;
    // F (a U b) is F b, because at the moment b holds, a U b holds as well.
    if (ty(x) == UNTIL) return mk(nm, OP_FUTURE, R(x));
  }
  if (is_globally(p)) {
    Node* x = globally_arg(p);
    if (ty(x) == OP_NEXT) return mk(nm, OP_NEXT, mk(nm, OP_GLOBAL, L(x)));
    if (is_fg(x)) return x;
    if (ty(x) == OR)
      if (Node* r = split_prefix_independent(nm, OP_GLOBAL, x)) return r;
    if (ty(x) == RELEASES) return mk(nm, OP_GLOBAL, R(x));
  }
  if (t == RELEASES) {
    // a V b is b when b implies a: b is then released at the very moment it is required.
    if (ltl_implies(nm, b, a)) return b;
    // a V b is G b when b excludes a (b implies the dual of a).
    Node* da = dual_or_null(nm, a);
    if (da != nullptr && ltl_implies(nm, b, da)) return mk(nm, OP_GLOBAL, b);
    if (pure(b, false) == 1) return b;
  }
  if (is_globally(p) && is_globally(globally_arg(p))) return globally_arg(p);
  if (is_eventually(p) && is_eventually(eventually_arg(p))) return eventually_arg(p);
  // G over AND and F over OR absorb the same operator one level below: G (G p & q) becomes G (p &
  // q). The two cases are dual and share the code by choosing the predicate, accessor and join.
  const bool g = is_globally(p) && ty(globally_arg(p)) == AND;
  const bool f = is_eventually(p) && ty(eventually_arg(p)) == OR;
  if (g || f) {
    auto is_op = g ? is_globally : is_eventually;
    auto arg = g ? globally_arg : eventually_arg;
    Node* x = g ? globally_arg(p) : eventually_arg(p);
    char fa = 0, fb = 0, fc = 0;
    Node* a1 = ltl_rewrite_step(st, L(x), &fa);
    Node* b1 = ltl_rewrite_step(st, R(x), &fb);
    auto join = [&](Node* u, Node* v) {
      return g ? ltl_and_simplify(nm, u, v, &fc, true) : ltl_or_simplify(nm, u, v, &fc);
    };
    const int op = g ? OP_GLOBAL : OP_FUTURE;
    if (is_op(a1) && is_op(b1)) return mk(nm, op, join(arg(a1), arg(b1)));
    if (is_op(a1)) return mk(nm, op, join(arg(a1), b1));
    if (is_op(b1)) return mk(nm, op, join(a1, arg(b1)));
    Node* r = mk(nm, op, join(a1, b1));
    // With no operator absorbed, the rebuilt node counts only if a child or the join changed.
    if (fa || fb || fc) return r;
    *keep_clear = true;
    return nullptr;
  }
  return nullptr;
}

}  // namespace

// One bottom-up pass over p. *changed is reset on entry and tells the caller whether another pass
// may find more; a memo hit returns with it clear.
Node* ltl_rewrite_step(SymbTable* st, Node* p, char* changed) {
  *changed = 0;
  if (p == nullptr || is_leaf(p)) return p;
  NodeMgr* nm = nodes_of(st);
  PellumEnv* env = SymbTable_get_environment(st);
  // Only the formula below the scope is rewritten, and the flag passes straight through.
  if (ty(p) == CONTEXT) return mk(nm, CONTEXT, L(p), ltl_rewrite_step(st, R(p), changed));
  if (void* hit = Sugar_memo_hash_lookup(env, p, kRewriteMemo)) return static_cast<Node*>(hit);
  auto done = [&](Node* r) {
    Sugar_memo_hash_insert(env, p, r, kRewriteMemo);
    return r;
  };
  char fl = 0, fr = 0;
  Node* l = ltl_rewrite_step(st, L(p), &fl);
  Node* r = ltl_rewrite_step(st, R(p), &fr);
  *changed = (fl || fr) ? 1 : 0;
  Node* tt = mk(nm, TRUEEXP, nullptr);
  auto hit = [&](Node* x) { return *changed = 1, done(x); };
  switch (ty(p)) {
    case IMPLIES:
      if (l == r) return hit(tt);
      // !a -> a is a, and a -> !a is !a; in both cases the right side is the answer.
      if (is_neg_of(l, r) || is_neg_of(r, l)) return hit(r);
      if (is_true(r) || is_false(l)) return hit(tt);
      if (is_false(r)) return hit(ty(l) == NOT ? L(l) : ltl_not_simplify(nm, l, changed));
      return done(mk(nm, IMPLIES, l, r));
    case IFF:
      if (l == r) return hit(tt);
      if (is_neg_of(l, r) || is_neg_of(r, l)) return hit(mk(nm, FALSEEXP, nullptr));
      if (is_true(r)) return hit(l);
      if (is_true(l)) return hit(r);
      if (is_false(r)) return hit(ltl_not_simplify(nm, l, changed));
      if (is_false(l)) return hit(ltl_not_simplify(nm, r, changed));
      return done(mk(nm, IFF, l, r));
    case NOT: return done(ltl_not_simplify(nm, l, changed));
    case AND:
      // Two G formulas are merged before the general AND rules, so G p & G q becomes G (p & q)
      // even where neither implies the other.
      if (is_globally(l) && is_globally(r)) {
        Node* x = ltl_and_simplify(nm, globally_arg(l), globally_arg(r), changed, true);
        return hit(mk(nm, OP_GLOBAL, x));
      }
      [[fallthrough]];
    case OR: {
      char simp = 0;
      Node* s = ty(p) == AND ? ltl_and_simplify(nm, l, r, &simp, true) : ltl_or_simplify(nm, l, r, &simp);
      if (simp) return hit(s);
      // An unsimplified conjunction or disjunction goes on to the temporal rules.
      break;
    }
    default: break;
  }
  Node* q = mk(nm, ty(p), l, r);
  char eq = 0;
  q = and_equal_recur(st, q, &eq);
  if (eq) *changed = 1;
  // After a change the node goes back without trying the temporal rules and without a memo entry;
  // the raised flag makes LTL_rewrite run another round on it.
  if (*changed) return q;
  bool keep_clear = false;
  Node* res = temporal_rule(st, q, &keep_clear);
  // No rule applied, so q is final for this pass and is stored under p.
  if (res == nullptr) return done(q);
  if (!keep_clear) *changed = 1;
  return done(res);
}

Node* LTL_rewrite(SymbTable* st, Node* f) {
  Node* g = f;
  char changed = 0;
  do g = ltl_rewrite_step(st, g, &changed);
  while (changed);
  // Maps the original formula directly to the final result, replacing whatever an early round
  // stored for it.
  Sugar_memo_hash_insert(SymbTable_get_environment(st), f, g, kRewriteMemo);
  return g;
}

// ---------------------------------------------------------------------------
// Splitting into INIT, INVAR and TRANS parts

namespace {

int logic_class(NodeMgr* nm, Node* f) {
  auto* rec = PellumEnv_get<MasterLogicRecognizer>(NodeMgr_get_environment(nm), ENV_MASTER_LOGIC_RECOGNIZER);
  return rec->recognize(f, nullptr);
}

void conjoin_into(NodeMgr* nm, Node** acc, Node* f) {
  char unused = 0;
  *acc = *acc == nullptr ? f : ltl_and_simplify(nm, f, *acc, &unused, true);
}

Node* next_to_smv_next(NodeMgr* nm, Node* f) {
  if (f == nullptr) return nullptr;
  const int t = ty(f);
  // A test on the range of type numbers, so it depends on the order of the node type constants
  // between IMPLIES and NOT. The missing right child of a NOT is covered by the null check above.
  if (t >= IMPLIES && t <= NOT)
    return mk(nm, t, next_to_smv_next(nm, L(f)), next_to_smv_next(nm, R(f)));
  if (t == OP_NEXT) return mk(nm, NEXT, L(f));
  return f;
}

}  // namespace

// Distributes the conjuncts of f: propositional ones go to *invar, those with a next step to
// *trans with X turned into NEXT. Both slots are added to, so they must hold null or an earlier
// constraint on entry. A conjunct of another class is an internal error.
void Prop_extract_invar_trans(NodeMgr* nm, Node* f, Node** invar, Node** trans) {
  if (f == nullptr) return;
  if (ty(f) == AND) {
    Prop_extract_invar_trans(nm, L(f), invar, trans);
    Prop_extract_invar_trans(nm, R(f), invar, trans);
    return;
  }
  const int c = logic_class(nm, f);
  if (c == LOGIC_PROPOSITIONAL) return conjoin_into(nm, invar, f);
  if (c == LOGIC_NEXT) return conjoin_into(nm, trans, next_to_smv_next(nm, f));
  std::fprintf(stderr, "-- %s: unexpected type of expression\n", "Prop_extract_invar_trans");
  internal(NodeMgr_get_environment(nm), "%s: unexpected type of expression (%d)", "Prop_extract_invar_trans", ty(f));
}

// Splits f by its top-level conjuncts. In p & G q & F r, with p, q and r propositional, p goes to
// *init, q to *invar and F r to *rest. The slots *init, *invar and *trans are accumulated, so they
// need a defined value on entry; a null f leaves all of them unchanged.
void LTL_extract_init_invar_trans(NodeMgr* nm, Node* f, Node** rest, Node** init, Node** invar, Node** trans) {
  if (f == nullptr) return;
  if (logic_class(nm, f) == LOGIC_PROPOSITIONAL) return conjoin_into(nm, init, f);
  if (is_globally(f)) {
    Node* x = globally_arg(f);
    const int c = logic_class(nm, x);
    if (c == LOGIC_PROPOSITIONAL) return conjoin_into(nm, invar, x);
    // The body may mix both kinds, as in G (p & X q), so it is split conjunct by conjunct.
    if (c == LOGIC_NEXT) return Prop_extract_invar_trans(nm, x, invar, trans);
    return conjoin_into(nm, rest, f);
  }
  if (ty(f) == AND) {
    // Each side gets a slot of its own, because the last case of this function overwrites *rest
    // instead of conjoining to it.
    Node* r1 = nullptr;
    Node* r2 = nullptr;
    LTL_extract_init_invar_trans(nm, L(f), &r1, init, invar, trans);
    LTL_extract_init_invar_trans(nm, R(f), &r2, init, invar, trans);
    if (r1 != nullptr && r2 != nullptr) {
      char unused = 0;
      *rest = ltl_and_simplify(nm, r1, r2, &unused, true);
    } else if (r1 != nullptr || r2 != nullptr) {
      *rest = r1 != nullptr ? r1 : r2;
    }
    return;
  }
  *rest = f;
}
