// SERE normalisation (see PslSere.h): expansion of counted repetitions, then
// rewriting passes to a fixpoint. A rule that would change the language
// of a SERE is applied only where it keeps it: the single-cycle rules for
// "&&" on a repetition need a repetition whose one-cycle matches are its
// operand's, and the star rules need uncounted stars.
#include "engines/core/sugar/PslSere.h"

#include <cstdlib>
#include <numeric>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "engines/core/sugar/SugarPkg.h"

namespace {

// Rewrites SEREs into simpler equivalent ones in two stages: counted stars are first unrolled into
// concatenations and alternatives, then bottom-up passes run until one reports no change. A pass
// sends compounds to one of three rule sets, for "&&", "&" and "|", which peel off leading or
// trailing one-cycle elements with the helpers for elements and may rewrite the remainder at once.
// Change flags travel upwards through the out parameters and are what ends the loop. Results are
// shared through a memo table in the environment under this name, which has to be set up before
// the first rewrite. Nodes are compared by address throughout.
constexpr const char* kMemo = "sere_memoizing_hash";

// A null node has no type, so children can be tested without a separate null check.
bool has_type(Node* n, int t) { return n != nullptr && node_get_type(n) == t; }
Node* unbrace(Node* n) {
  while (has_type(n, PSL_SERE)) n = node_get_left(n);
  return n;
}
// Concatenation and fusion are the two operators through which the searches for a first or last
// element descend.
bool is_spine(Node* n) { return has_type(n, PSL_SERECONCAT) || has_type(n, PSL_SEREFUSION); }
bool is_prop_element(Node* n) { return psl_node_is_propositional_sere(n); }
// The braces must directly enclose something that is not itself a SERE. An outer pair around
// further braces is not an element, so the searches open it and go on inside.
bool is_braced_element(Node* n) { return has_type(n, PSL_SERE) && !psl_node_is_sere(node_get_left(n)); }
bool is_uncounted_star(Node* n) {
  n = unbrace(n);
  // The count is the right child of a repetition, so a null there means a plain star. Braces
  // around the star are looked through.
  return psl_node_is_repeated_sere_star(n) && node_get_right(n) == nullptr;
}
bool is_prop_star(Node* n) { return psl_node_is_propositional_star(n); }
bool is_uncounted_prop_star(Node* n) { return is_prop_star(n) && is_uncounted_star(n); }
bool is_counted_star(Node* n) { return psl_node_is_repeated_sere_star_with_count(unbrace(n)); }
bool is_star_zero(Node* n) { return psl_node_is_repeated_sere_star_zero(unbrace(n)); }
// A repetition whose one-cycle matches are the one-cycle matches of its
// operand: uncounted (star, plus, goto) or a single goto occurrence.
bool is_single_cycle_repetition(Node* n) {
  if (!psl_node_is_repeated_sere(n)) return false;
  Node* count = node_get_right(n);
  if (count == nullptr) return true;
  const int kind = node_get_type(node_get_left(n));
  // With a count of one, b[->1] and b[=1] match a single cycle exactly when b holds in it, while
  // b[->2] needs at least two cycles.
  return (kind == PSL_LBMINUSGT || kind == PSL_LBEQ) && psl_node_is_number(count) &&
         psl_node_number_get_value(count) == 1;
}

// The number 1 counts as true here, and 0 as false in the next helper, so the constructors below
// fold numeric constants too.
bool is_true(Node* n) { return has_type(n, TRUEEXP) || (psl_node_is_number(n) && psl_node_number_get_value(n) == 1); }
bool is_false(Node* n) { return has_type(n, FALSEEXP) || (psl_node_is_number(n) && psl_node_number_get_value(n) == 0); }
// Recognises the very node b under the NOT. A separate node with the same content would not be
// found.
bool negation_of(Node* a, Node* b) { return has_type(a, NOT) && node_get_left(a) == b; }

Node* braces(NodeMgr* nm, Node* n) { return psl_new_node(nm, PSL_SERE, n, nullptr); }
Node* compound(NodeMgr* nm, Node* a, int op, Node* b) { return psl_new_sere_compound(nm, a, op, b); }
Node* star(NodeMgr* nm, Node* r) {
  // The operand hangs under a marker node that tells the kind of repetition, and the count is the
  // right child, null here for an unbounded star.
  return psl_new_node(nm, PSL_SEREREPEATED, psl_new_node(nm, PSL_LBSPLAT, r, nullptr), nullptr);
}
Node* true_star(NodeMgr* nm) { return star(nm, psl_new_true(nm)); }
Node* concat(NodeMgr* nm, Node* a, Node* b) { return psl_new_node(nm, PSL_SERECONCAT, a, b); }
// The content of a propositional element (braces removed).
Node* content(Node* n) { return unbrace(n); }
Node* operand(Node* rep) { return psl_node_sere_repeated_get_expr(unbrace(rep)); }

// k copies of x nested to the right (x for k = 1).
Node* power(NodeMgr* nm, Node* x, int k) {
  Node* r = x;
  // For k = 3 the result is x ; (x ; x), with the node x shared between the places. Callers pass k
  // of at least one, since a k of zero would also give x and not the empty word.
  for (int i = 1; i < k; ++i) r = concat(nm, x, r);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- memo

void sere_memo_init(PellumEnv* env) { Sugar_memo_hash_init(env, kMemo); }
void sere_memo_quit(PellumEnv* env) { Sugar_memo_hash_quit(env, kMemo); }
Node* sere_memo_lookup(PellumEnv* env, Node* key) {
  // A null result is taken by the rewriting as "not stored yet".
  return static_cast<Node*>(Sugar_memo_hash_lookup(env, key, kMemo));
}
void sere_memo_insert(PellumEnv* env, Node* key, Node* value) { Sugar_memo_hash_insert(env, key, value, kMemo); }

// ---------------------------------------------------------------- constructors

Node* psl_make_and(NodeMgr* nm, Node* a, Node* b) {
  if (a == b) return a;
  // The contradiction a & !a folds to false in either order. The constant tests that follow return
  // the other operand itself, so the result can be one of the arguments and not a new node.
  if (negation_of(a, b) || negation_of(b, a)) return psl_new_false(nm);
  if (is_true(a)) return b;
  if (is_false(a)) return psl_new_false(nm);
  if (is_true(b)) return a;
  if (is_false(b)) return psl_new_false(nm);
  return psl_new_node(nm, AND, a, b);
}

Node* psl_make_or(NodeMgr* nm, Node* a, Node* b) {
  if (a == b) return a;
  // The dual of the conjunction: a | !a is true, true absorbs the other operand and false
  // disappears.
  if (negation_of(a, b) || negation_of(b, a) || is_true(a)) return psl_new_true(nm);
  if (is_false(a)) return b;
  if (is_true(b)) return psl_new_true(nm);
  if (is_false(b)) return a;
  return psl_new_node(nm, OR, a, b);
}

Node* psl_make_not(NodeMgr* nm, Node* a) {
  if (is_true(a)) return psl_new_false(nm);
  if (is_false(a)) return psl_new_true(nm);
  // A double negation is stripped rather than built, so negating !a gives a back.
  if (has_type(a, NOT) && node_get_left(a) != nullptr) return node_get_left(a);
  return psl_new_node(nm, NOT, a, nullptr);
}

Node* psl_make_implies(NodeMgr* nm, Node* a, Node* b) {
  if (a == b) return psl_new_true(nm);
  // When one side is the negation of the other, the implication equals its right side: !b -> b
  // holds exactly when b does, and a -> !a exactly when !a does.
  if (negation_of(a, b) || negation_of(b, a) || is_true(a)) return b;
  if (is_true(b) || is_false(a)) return psl_new_true(nm);
  if (is_false(b)) return psl_make_not(nm, a);
  return psl_new_node(nm, IMPLIES, a, b);
}

Node* psl_make_and_or_implies(NodeMgr* nm, int op, Node* a, Node* b) {
  // An operator other than IMPLIES is treated as a conjunction.
  return op == IMPLIES ? psl_make_implies(nm, a, b) : psl_make_and(nm, a, b);
}

// ---------------------------------------------------------------- measures

bool psl_sere_accepts_empty(Node* p) {
  if (p == nullptr) return false;
  if (is_star_zero(p) && has_type(unbrace(p), PSL_SEREREPEATED)) return true;
  if (is_prop_element(p)) return false;
  switch (node_get_type(p)) {
    case PSL_SERE: return psl_sere_accepts_empty(node_get_left(p));
    // A concatenation is empty only when both parts are, in contrast to the "|" compound below,
    // where one empty alternative is enough.
    case PSL_SERECONCAT: return psl_sere_accepts_empty(node_get_left(p)) && psl_sere_accepts_empty(node_get_right(p));
    // The two parts of a fusion share a cycle, so at least one cycle is needed.
    case PSL_SEREFUSION: return false;
    case PSL_SERECOMPOUND: {
      Node* op = node_get_left(p);
      if (has_type(op, OR))
        return psl_sere_accepts_empty(node_get_left(op)) || psl_sere_accepts_empty(node_get_right(op));
      // Both "&&" and "&" need the empty word on each side.
      return psl_sere_accepts_empty(node_get_left(op)) && psl_sere_accepts_empty(node_get_right(op));
    }
    default: return is_uncounted_star(p);
  }
}

int psl_sere_compute_length(PellumEnv* env, Node* p) {
  // The result -1 means that no fixed length is known. It passes up through the spine, so one part
  // of unknown length makes the whole unknown.
  if (p == nullptr) return -1;
  if (is_prop_element(p)) return 1;
  p = unbrace(p);
  if (psl_node_is_propositional(p)) return 1;
  if (is_star_zero(p)) return 0;
  if (!is_spine(p)) return -1;  // stars, other repetitions, compounds
  const int l1 = psl_sere_compute_length(env, node_get_left(p));
  if (l1 < 0) return -1;
  const int l2 = psl_sere_compute_length(env, node_get_right(p));
  if (l2 < 0) return -1;
  if (opt_verbose_level_above(env, 2)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    const CString t1(MasterPrinter_node_to_string(printer, node_get_left(p)));
    const CString t2(MasterPrinter_node_to_string(printer, node_get_right(p)));
    const char* f = "psl_sere_compute_length";
    Logger_log(logger, "\n-- %s: r1 = %s\n-- %s: l(r1) = %d\n", f, t1 != nullptr ? t1.get() : "", f, l1);
    Logger_log(logger, "\n-- %s: r2 = %s\n-- %s: l(r2) = %d\n", f, t2 != nullptr ? t2.get() : "", f, l2);
  }
  // The shared cycle of a fusion is counted once: ({a} ; {b}) : {c} has length 2 + 1 - 1 = 2.
  return l1 + l2 - (has_type(p, PSL_SEREFUSION) ? 1 : 0);
}

// ---------------------------------------------------------------- elements

bool psl_sere_has_element(Node* r, bool first) {
  while (r != nullptr) {
    // Tested before the braces are opened, since the next line would otherwise step into the
    // element itself. The search gives up at a repetition or a compound, whose start is not a
    // fixed element.
    if (is_braced_element(r)) return true;
    if (has_type(r, PSL_SERE)) r = node_get_left(r);
    else if (is_spine(r)) r = first ? node_get_left(r) : node_get_right(r);
    else return false;
  }
  return false;
}

// Walks left through whatever node it meets, including markers and operators, so the operand
// should be known to start with an element, by psl_sere_has_element or by being one.
Node* psl_sere_first_element(Node* r) {
  while (r != nullptr && !is_braced_element(r)) r = node_get_left(r);
  return r;
}

// Goes right on concatenations and fusions and left elsewhere, which opens braces. The same
// precondition holds as for the first element, with the search made from the other end.
Node* psl_sere_last_element(Node* r) {
  while (r != nullptr && !is_braced_element(r)) r = is_spine(r) ? node_get_right(r) : node_get_left(r);
  return r;
}

bool psl_sere_has_star_element(Node* r, bool first) {
  while (r != nullptr) {
    // The first propositional star on the path settles the answer: if it has a count, the result
    // is false and nothing deeper is tried.
    if (is_prop_star(r)) return is_uncounted_star(r);
    if (has_type(r, PSL_SERE)) r = node_get_left(r);
    else if (is_spine(r)) r = first ? node_get_left(r) : node_get_right(r);
    else return false;
  }
  return false;
}

Node* psl_sere_first_star_element(Node* r) {
  while (r != nullptr && !is_prop_star(r)) r = node_get_left(r);
  return r;
}

bool psl_sere_same_element(Node* a, Node* b) {
  auto strip = [](Node* n) {
    while (has_type(n, PSL_SERE) && !is_prop_element(n)) n = node_get_left(n);
    return n;
  };
  // Braces around an element are ignored, and what remains must be the same node, not merely look
  // alike.
  return strip(a) == strip(b);
}

// Finds the operator that ties element e to what follows it, or to what precedes it when first is
// false. In ({a} ; {b}) : {c} the first element {a} is tied by the concatenation, not by the
// fusion at the top. The result is -1 when r is e itself, because nothing would be left to join.
int psl_sere_element_join(Node* r, Node* e, bool first) {
  if (r == e) return -1;
  if (has_type(r, PSL_SERE)) return psl_sere_element_join(node_get_left(r), e, first);
  if (!is_spine(r)) return -1;
  Node* side = first ? node_get_left(r) : node_get_right(r);
  if (side == e) return node_get_type(r);
  const int inner = psl_sere_element_join(side, e, first);
  // When e is alone inside extra braces on this side, the inner call finds no operator, so the one
  // here is the join. It is also returned when e is not on that side at all, so e must come from
  // the matching search.
  return inner == -1 ? node_get_type(r) : inner;
}

Node* psl_sere_remove_element(NodeMgr* nm, Node* r, Node* e, bool first) {
  // Null means that nothing remains. Callers higher up then drop the joining operator and keep the
  // other side.
  if (r == e) return nullptr;
  if (is_prop_element(r) || r == nullptr) return r;
  if (has_type(r, PSL_SERE)) {
    Node* inner = psl_sere_remove_element(nm, node_get_left(r), e, first);
    return inner == nullptr ? nullptr : psl_new_node(nm, PSL_SERE, inner, nullptr);
  }
  if (!is_spine(r)) return r;
  Node* l = node_get_left(r);
  Node* rt = node_get_right(r);
  if (first) {
    // Removal follows one path and compares addresses, so in {a} ; {a} built from one shared node
    // just the chosen end goes. The input tree is left as it is and new nodes are built along the
    // path.
    if (l == e) return rt;
    Node* nl = psl_sere_remove_element(nm, l, e, first);
    return nl == nullptr ? rt : psl_new_node(nm, node_get_type(r), nl, rt);
  }
  if (rt == e) return l;
  Node* nr = psl_sere_remove_element(nm, rt, e, first);
  return nr == nullptr ? l : psl_new_node(nm, node_get_type(r), l, nr);
}

bool psl_sere_is_or(Node* r) {
  r = unbrace(r);
  return psl_node_is_sere_compound(r) && has_type(node_get_left(r), OR);
}

bool psl_sere_is_and(Node* r) {
  r = unbrace(r);
  // The operator node is the left child of the compound. This matches "&" but not "&&", which has
  // its own node type.
  return psl_node_is_sere_compound(r) && has_type(node_get_left(r), AND);
}

// ---------------------------------------------------------------- expansion

Node* psl_sere_expand_counted_repetitions(NodeMgr* nm, Node* q) {
  if (q == nullptr) return nullptr;
  if (psl_node_is_leaf(q) || psl_node_is_id(q) || is_prop_element(q)) return q;
  // Uncounted stars and the other repetitions come back whole, so a counted star nested inside one
  // is not expanded.
  if (psl_node_is_repeated_sere(q) && !psl_node_is_repeated_sere_star_with_count(q)) return q;
  // Grouping braces are dropped because the tree already holds the structure. Braces around a
  // propositional element survive, as such elements were returned above.
  if (has_type(q, PSL_SERE)) return psl_sere_expand_counted_repetitions(nm, node_get_left(q));
  if (psl_node_is_repeated_sere_star_with_count(q)) {
    Node* count = node_get_right(q);
    Node* raw = node_get_left(node_get_left(q));
    auto x = [&] {
      // A repetition without an operand stands for cycles with no condition, hence the element
      // {true}.
      return raw == nullptr ? braces(nm, psl_new_true(nm)) : psl_sere_expand_counted_repetitions(nm, raw);
    };
    // An exact count is unrolled: {a}[*3] becomes {a} ; ({a} ; {a}).
    if (psl_node_is_number(count) && psl_node_number_get_value(count) > 0)
      return power(nm, x(), psl_node_number_get_value(count));
    if (psl_node_is_range(count) && psl_node_is_number(psl_node_range_get_low(count)) &&
        psl_node_is_number(psl_node_range_get_high(count))) {
      const int low = psl_node_number_get_value(psl_node_range_get_low(count));
      const int high = psl_node_number_get_value(psl_node_range_get_high(count));
      // Only a range with number bounds, a low end of at least zero and a high end not below it is
      // unrolled.
      if (low >= 0 && high >= low) {
        Node* empty = psl_new_node(nm, PSL_SEREREPEATED, psl_new_node(nm, PSL_LBSPLAT, psl_new_true(nm), nullptr),
                                   psl_new_number(nm, 0));
        Node* result = nullptr;
        for (int k = low; k <= high; ++k) {
          // One alternative is built per length: {a}[*0:2] becomes the empty word, or {a}, or {a}
          // ; {a}. The zero case needs the explicit true[*0], since power cannot build an empty
          // concatenation. The number of copies grows with the square of the range.
          Node* stage = k == 0 ? empty : power(nm, x(), k);
          result = result == nullptr ? stage : compound(nm, result, OR, stage);
        }
        return result;
      }
    }
    if (!psl_node_is_number(count)) return q;  // an open range stays as it is
  }
  // Spines and compounds are rebuilt from their expanded children. The operator node of a compound
  // passes through here as well, and a missing child stays null.
  return psl_new_node(nm, node_get_type(q), psl_sere_expand_counted_repetitions(nm, node_get_left(q)),
                      psl_sere_expand_counted_repetitions(nm, node_get_right(q)));
}

// ---------------------------------------------------------------- rewriting

namespace {

// The rules for "&&", where both sides must match the same cycles. They are tried in order, from
// single elements to general stars, and the later ones rely on the earlier ones having failed. The
// change flag is set before the first rule and lowered again just in the fallback at the end.
Node* rewrite_and_and(PellumEnv* env, Node* l, Node* r, char fl, char fr, char* out) {
  NodeMgr* nm = nodes_of(env);
  const bool lp = is_prop_element(l);
  const bool rp = is_prop_element(r);
  *out = 1;
  // Two one-cycle elements merge into one: {a} && {b} becomes {a & b}.
  if (lp && rp) return braces(nm, psl_make_and(nm, content(l), content(r)));
  // The element allows a single cycle, so the repetition can run just once: {a} && b[*] becomes
  // {a} && {b}.
  if (lp && is_single_cycle_repetition(r))
    return compound(nm, psl_sere_first_element(l), PSL_AMPERSANDAMPERSAND, braces(nm, operand(r)));
  if (rp && is_single_cycle_repetition(l))
    return compound(nm, psl_sere_first_element(r), PSL_AMPERSANDAMPERSAND, braces(nm, operand(l)));
  // Within one cycle both halves of the fusion fall on that same cycle, so {a} && (x : y) needs
  // all three together.
  if (lp && has_type(r, PSL_SEREFUSION))
    return compound(nm, compound(nm, psl_sere_first_element(l), PSL_AMPERSANDAMPERSAND, node_get_left(r)),
                    PSL_AMPERSANDAMPERSAND, node_get_right(r));
  if (rp && has_type(l, PSL_SEREFUSION))
    return compound(nm, compound(nm, psl_sere_first_element(r), PSL_AMPERSANDAMPERSAND, node_get_left(l)),
                    PSL_AMPERSANDAMPERSAND, node_get_right(l));
  // One cycle cannot be split between two nonempty parts, so one part must match the empty word
  // and the other the cycle. {a} && (b[*] ; {c}) becomes {a} && {c}, and {a} && ({b} ; {c})
  // becomes {false}.
  auto with_concat = [&](Node* p, Node* c) {
    Node* c1 = node_get_left(c);
    Node* c2 = node_get_right(c);
    const bool e1 = psl_sere_accepts_empty(c1);
    const bool e2 = psl_sere_accepts_empty(c2);
    if (e1 && e2)
      return compound(nm, compound(nm, p, PSL_AMPERSANDAMPERSAND, c1), OR, compound(nm, p, PSL_AMPERSANDAMPERSAND, c2));
    if (e1) return compound(nm, p, PSL_AMPERSANDAMPERSAND, c2);
    if (e2) return compound(nm, p, PSL_AMPERSANDAMPERSAND, c1);
    return braces(nm, psl_new_false(nm));
  };
  if (lp && has_type(r, PSL_SERECONCAT)) return with_concat(l, r);
  if (rp && has_type(l, PSL_SERECONCAT)) return with_concat(r, l);
  auto star_over_spine = [&](Node* s, Node* c) {
    return psl_new_node(nm, node_get_type(c), compound(nm, s, PSL_AMPERSANDAMPERSAND, node_get_left(c)),
                        compound(nm, s, PSL_AMPERSANDAMPERSAND, node_get_right(c)));
  };
  if (is_prop_star(l) && is_spine(r)) return star_over_spine(l, r);
  if (is_prop_star(r) && is_spine(l)) return star_over_spine(r, l);
  // Both stars constrain the same cycles one by one, so a[*] && b[*] becomes {a & b}[*].
  if (is_uncounted_prop_star(l) && is_uncounted_prop_star(r))
    return star(nm, braces(nm, psl_make_and(nm, unbrace(operand(l)), unbrace(operand(r)))));
  // The condition must hold in all cycles of all rounds of the other star, so it moves inside:
  // a[*] && x[*] becomes (a[*] && x)[*].
  if (is_uncounted_prop_star(l) && is_uncounted_star(r))
    return star(nm, compound(nm, l, PSL_AMPERSANDAMPERSAND, braces(nm, operand(r))));
  if (is_uncounted_prop_star(r) && is_uncounted_star(l))
    return star(nm, compound(nm, r, PSL_AMPERSANDAMPERSAND, braces(nm, operand(l))));
  auto rest = [&](Node* s, Node* e, bool first) { return psl_sere_remove_element(nm, s, e, first); };
  if (psl_sere_has_element(l, true) && psl_sere_has_element(r, true)) {
    Node* a = psl_sere_first_element(l);
    Node* b = psl_sere_first_element(r);
    const int t = psl_sere_element_join(l, a, true);
    // Leading elements can be merged when both are tied on by the same operator: ({a} ; x) && ({b}
    // ; y) becomes {a & b} ; (x && y). Mixed joins would leave remainders that start in different
    // cycles.
    if (t != -1 && t == psl_sere_element_join(r, b, true)) {
      char ignored = 0;
      // The remainder is simplified at once. Its change flag can be ignored, since this rule has
      // already reported a change.
      Node* tail = PSL_sere_rewrite_1(env, compound(nm, rest(l, a, true), PSL_AMPERSANDAMPERSAND, rest(r, b, true)),
                                      &ignored);
      return psl_new_node(nm, t, braces(nm, psl_make_and(nm, content(a), content(b))), tail);
    }
  }
  // The mirror image for trailing elements, useful when a side starts with something other than an
  // element: (x ; {a}) && (y ; {b}) becomes (x && y) ; {a & b}.
  if (psl_sere_has_element(l, false) && psl_sere_has_element(r, false)) {
    Node* a = psl_sere_last_element(l);
    Node* b = psl_sere_last_element(r);
    const int t = psl_sere_element_join(l, a, false);
    if (t != -1 && t == psl_sere_element_join(r, b, false)) {
      char ignored = 0;
      Node* head = PSL_sere_rewrite_1(
          env, compound(nm, rest(l, a, false), PSL_AMPERSANDAMPERSAND, rest(r, b, false)), &ignored);
      return psl_new_node(nm, t, head, braces(nm, psl_make_and(nm, content(a), content(b))));
    }
  }
  // Leading stars, joined by concatenation on both sides.
  const bool ls = psl_sere_has_star_element(l, true);
  const bool rs = psl_sere_has_star_element(r, true);
  const bool le = psl_sere_has_element(l, true);
  const bool re = psl_sere_has_element(r, true);
  auto star_join = [&](Node* s) {
    Node* e = psl_sere_first_star_element(s);
    // A star that is the whole side has no join, so the rules below, which need a remainder after
    // the star, do not apply to it.
    return e == s ? -1 : psl_sere_element_join(s, e, true);
  };
  auto element_join = [&](Node* s) { return psl_sere_element_join(s, psl_sere_first_element(s), true); };
  if (ls && re && star_join(l) == PSL_SERECONCAT && element_join(r) == PSL_SERECONCAT) {
    Node* b = psl_sere_first_star_element(l);
    Node* c = psl_sere_first_element(r);
    // With l = b[*] ; x and r = {c} ; y, the star either takes no cycle, leaving x && r, or takes
    // the first one, giving {b & c} ; (l && y). The second branch keeps l whole because its star
    // may go on.
    return compound(nm, compound(nm, rest(l, b, true), PSL_AMPERSANDAMPERSAND, r), OR,
                    concat(nm, braces(nm, psl_make_and(nm, unbrace(operand(b)), content(c))),
                           compound(nm, l, PSL_AMPERSANDAMPERSAND, rest(r, c, true))));
  }
  if (le && rs && element_join(l) == PSL_SERECONCAT && star_join(r) == PSL_SERECONCAT) {
    Node* b = psl_sere_first_star_element(r);
    Node* c = psl_sere_first_element(l);
    // The same split with the sides exchanged: the star is now on the right and the element on the
    // left.
    return compound(nm, compound(nm, rest(r, b, true), PSL_AMPERSANDAMPERSAND, l), OR,
                    concat(nm, braces(nm, psl_make_and(nm, unbrace(operand(b)), content(c))),
                           compound(nm, r, PSL_AMPERSANDAMPERSAND, rest(l, c, true))));
  }
  if (ls && rs && star_join(l) == PSL_SERECONCAT && star_join(r) == PSL_SERECONCAT) {
    Node* a = psl_sere_first_star_element(l);
    Node* b = psl_sere_first_star_element(r);
    // For a[*] ; x and b[*] ; y, both stars run together for a common stretch, {a & b}[*]. Then
    // one of them stops first, so either x meets the whole right side or the whole left side meets
    // y.
    return concat(nm, star(nm, braces(nm, psl_make_and(nm, unbrace(operand(a)), unbrace(operand(b))))),
                  compound(nm, compound(nm, rest(l, a, true), PSL_AMPERSANDAMPERSAND, r), OR,
                           compound(nm, l, PSL_AMPERSANDAMPERSAND, rest(r, b, true))));
  }
  if (is_uncounted_star(l) && is_uncounted_star(r)) {
    Node* r1 = operand(l);
    Node* r2 = operand(r);
    const int m = psl_sere_compute_length(env, r1);
    const int n = psl_sere_compute_length(env, r2);
    // Both lengths must be known and positive. An unknown length is -1, and zero would make the
    // division below meaningless.
    if (m > 0 && n > 0) {
      // Rounds of 2 and 3 cycles line up again after 6, so the body becomes three copies of the
      // first operand && two of the second, under one star. Dividing before multiplying keeps the
      // intermediate value small.
      const int lcm = m / std::gcd(m, n) * n;
      return star(nm, compound(nm, power(nm, r1, lcm / m), PSL_AMPERSANDAMPERSAND, power(nm, r2, lcm / n)));
    }
  }
  *out = fl || fr ? 1 : 0;
  // No rule fits, so the compound is rebuilt, and a change is reported just when an operand had
  // one.
  return braces(nm, compound(nm, l, PSL_AMPERSANDAMPERSAND, r));
}

// The rules for "&", where both sides start together but one may end before the other. An element
// therefore constrains the first cycle of the other side instead of fixing its length.
Node* rewrite_and(PellumEnv* env, Node* l, Node* r, char fl, char fr, char* out) {
  NodeMgr* nm = nodes_of(env);
  const bool lp = is_prop_element(l);
  const bool rp = is_prop_element(r);
  *out = 1;
  if (lp && rp) return braces(nm, psl_make_and(nm, content(l), content(r)));
  auto lead = [&](Node* p, Node* s) -> Node* {
    Node* c = psl_sere_first_element(s);
    const int t = psl_sere_element_join(s, c, true);
    // The join is -1 when the other side is nothing but the element. Null then tells the caller to
    // try the later rules.
    if (t == -1) return nullptr;
    char ignored = 0;
    Node* tail = PSL_sere_rewrite_1(env, psl_sere_remove_element(nm, s, c, true), &ignored);
    // The other side runs on after the element is done: {p} & ({c} ; t) becomes {p & c} ; t.
    return psl_new_node(nm, t, braces(nm, psl_make_and(nm, content(p), content(c))), tail);
  };
  if (lp && psl_sere_has_element(r, true))
    if (Node* x = lead(l, r)) return x;
  if (rp && psl_sere_has_element(l, true))
    if (Node* x = lead(r, l)) return x;
  auto with_concat = [&](Node* p, Node* c) {
    const bool e1 = psl_sere_accepts_empty(node_get_left(c));
    const bool e2 = psl_sere_accepts_empty(node_get_right(c));
    // Fusing p onto the front demands p in the first cycle of the concatenation and leaves the
    // rest of it unchanged.
    Node* fused = psl_new_node(nm, PSL_SEREFUSION, p, c);
    if (e1 && !e2) return compound(nm, fused, OR, compound(nm, p, PSL_AMPERSANDAMPERSAND, node_get_right(c)));
    if (e2 && !e1) return compound(nm, fused, OR, compound(nm, p, PSL_AMPERSANDAMPERSAND, node_get_left(c)));
    // Both empty: the element alone matches too (the empty prefix matches c).
    if (e1 && e2) return compound(nm, p, OR, fused);
    return fused;
  };
  if (lp && has_type(r, PSL_SERECONCAT)) return with_concat(l, r);
  if (rp && has_type(l, PSL_SERECONCAT)) return with_concat(r, l);
  if (psl_sere_has_element(l, true) && psl_sere_has_element(r, true)) {
    Node* a = psl_sere_first_element(l);
    Node* b = psl_sere_first_element(r);
    const int t = psl_sere_element_join(l, a, true);
    if (t != -1 && t == psl_sere_element_join(r, b, true)) {
      char ignored = 0;
      Node* tail = PSL_sere_rewrite_1(
          env, compound(nm, psl_sere_remove_element(nm, l, a, true), AND, psl_sere_remove_element(nm, r, b, true)),
          &ignored);
      // As for "&&", but the remainders are combined with "&", so they may still end at different
      // times.
      return psl_new_node(nm, t, braces(nm, psl_make_and(nm, content(a), content(b))), tail);
    }
  }
  // An element with a repetition: the element alone when the repetition
  // matches the empty word, and the element at the repetition's first cycle.
  auto with_repetition = [&](Node* p, Node* rep) {
    Node* fused = psl_new_node(nm, PSL_SEREFUSION, p, rep);
    // For {a} & b[*] the result is {a} | ({a} : b[*]), since the star may match nothing while the
    // element still takes its cycle.
    return psl_sere_accepts_empty(rep) ? compound(nm, p, OR, fused) : fused;
  };
  if (lp && psl_node_is_repeated_sere(r) && !is_counted_star(r)) return with_repetition(l, r);
  if (rp && psl_node_is_repeated_sere(l) && !is_counted_star(l)) return with_repetition(r, l);
  if (lp && has_type(r, PSL_SEREFUSION)) return psl_new_node(nm, PSL_SEREFUSION, l, r);
  if (rp && has_type(l, PSL_SEREFUSION)) return psl_new_node(nm, PSL_SEREFUSION, r, l);
  // The star can match a prefix of any length, even none, so r alone is enough. The other case is
  // a star that outlasts r: a[*] & r becomes r | ((a[*] && r) ; a[*]).
  if (is_uncounted_prop_star(l))
    return compound(nm, r, OR, concat(nm, compound(nm, l, PSL_AMPERSANDAMPERSAND, r), l));
  if (is_uncounted_prop_star(r))
    return compound(nm, l, OR, concat(nm, compound(nm, r, PSL_AMPERSANDAMPERSAND, l), r));
  // Either star can match the empty word and leave the whole length to the other, so the
  // conjunction is just a choice between them.
  if (is_uncounted_star(l) && is_uncounted_star(r)) return compound(nm, l, OR, r);
  // For a star whose body is not propositional, either r covers the whole match or the star does
  // and r ends earlier. Appending true[*] to r fills up the cycles after its end.
  if (is_uncounted_star(l))
    return compound(nm, r, OR, compound(nm, l, PSL_AMPERSANDAMPERSAND, concat(nm, r, true_star(nm))));
  if (is_uncounted_star(r))
    return compound(nm, l, OR, compound(nm, r, PSL_AMPERSANDAMPERSAND, concat(nm, l, true_star(nm))));
  *out = fl || fr ? 1 : 0;
  return compound(nm, l, AND, r);
}

Node* rewrite_or(PellumEnv* env, Node* l, Node* r, char fl, char fr, char* out) {
  NodeMgr* nm = nodes_of(env);
  if (psl_sere_has_element(l, true) && psl_sere_has_element(r, true)) {
    Node* a = psl_sere_first_element(l);
    Node* b = psl_sere_first_element(r);
    // Alternatives with the same first element share it: ({a} ; x) | ({a} ; y) becomes {a} ; (x |
    // y). The element itself is not changed, in contrast to the merging in the two conjunctions.
    if (psl_sere_same_element(a, b)) {
      const int tl = psl_sere_element_join(l, a, true);
      const int tr = psl_sere_element_join(r, b, true);
      if (tl == -1 && tr == -1) return a;
      // Both sides must be tied to the element by the same operator, as one join has to serve the
      // common remainder.
      if (tl != -1 && tl == tr) {
        *out = 1;
        char ignored = 0;
        Node* tail = PSL_sere_rewrite_1(
            env, compound(nm, psl_sere_remove_element(nm, l, a, true), OR, psl_sere_remove_element(nm, r, b, true)),
            &ignored);
        return psl_new_node(nm, tl, a, tail);
      }
    }
  }
  *out = fl || fr ? 1 : 0;
  return compound(nm, l, OR, r);
}

}  // namespace

// One bottom-up pass. The flag behind out is raised on a change but not cleared, so the caller has
// to set it to zero first.
Node* PSL_sere_rewrite_1(PellumEnv* env, Node* p, char* out) {
  if (p == nullptr) return nullptr;
  if (psl_node_is_leaf(p) || psl_node_is_id(p) || is_prop_element(p)) return p;
  // A stored result is returned at once and leaves out as it is. Leaves and elements do not reach
  // the table, since they return unchanged above.
  if (Node* memo = sere_memo_lookup(env, p)) return memo;
  NodeMgr* nm = nodes_of(env);
  Node* result = nullptr;
  const int t = node_get_type(p);
  if (t == PSL_SERE) {
    result = PSL_sere_rewrite_1(env, node_get_left(p), out);
  } else if (t == PSL_SERECOMPOUND) {
    Node* op = node_get_left(p);
    char fl = 0;
    char fr = 0;
    // Operands come before the operator, so the rules see sides that have already been through
    // this pass.
    Node* l = PSL_sere_rewrite_1(env, node_get_left(op), &fl);
    Node* r = PSL_sere_rewrite_1(env, node_get_right(op), &fr);
    char changed = 0;
    switch (node_get_type(op)) {
      case PSL_AMPERSANDAMPERSAND: result = rewrite_and_and(env, l, r, fl, fr, &changed); break;
      case AND: result = rewrite_and(env, l, r, fl, fr, &changed); break;
      // Any other operator node is handled as "|".
      default: result = rewrite_or(env, l, r, fl, fr, &changed); break;
    }
    if (changed != 0) *out = 1;
  } else if (t == PSL_SEREREPEATED) {
    // Repetitions are kept as they are and their bodies are not rewritten. Conditions are moved
    // into them by the rules for compounds.
    result = p;
  } else {
    char fl = 0;
    char fr = 0;
    Node* l = PSL_sere_rewrite_1(env, node_get_left(p), &fl);
    Node* r = PSL_sere_rewrite_1(env, node_get_right(p), &fr);
    if (fl != 0 || fr != 0) *out = 1;
    // Concatenations and fusions are rebuilt even when neither side changed. The flag, not the
    // address of the result, tells whether something happened.
    result = psl_new_node(nm, t, l, r);
  }
  sere_memo_insert(env, p, result);
  return result;
}

Node* PSL_sere_rewrite(PellumEnv* env, Node* r) {
  // Expansion has to come first, because the passes leave a standing repetition untouched.
  Node* e = psl_sere_expand_counted_repetitions(nodes_of(env), r);
  Node* s = e;
  // Passes until one changes nothing (bounded, in case two rules undo each other).
  for (int pass = 0; pass < 1000; ++pass) {
    // Reset for each pass, since a flag left over from an earlier one would keep the loop going to
    // its bound.
    char changed = 0;
    s = PSL_sere_rewrite_1(env, s, &changed);
    if (changed == 0) break;
  }
  // The final form is recorded under the expanded SERE, the node that the first pass starts from,
  // and not under r.
  sere_memo_insert(env, e, s);
  return s;
}
