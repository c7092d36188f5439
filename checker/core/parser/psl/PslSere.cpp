// Elimination of SEREs from properties of the LTL-convertible subset.
//
// Local rewriting steps, repeated until a whole pass changes nothing, turn
// every SERE into concatenations and fusions of single-cycle items: counted
// stars are unrolled, trailing stars dropped, other stars and "[+]" become
// disjunctions with two marker items (E: one or more cycles of anything;
// b U! b: b for one or more cycles), suffix implications become
// disjunctions, the conjunctions "&" and "&&" and fusions are merged item by
// item, and disjunctions are distributed over concatenation. The resulting
// chains of items are then translated into nested next-time formulas, each
// marker taking the rest of the chain as its continuation.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/error_stops.h"

#include <vector>

namespace {

// Carries the node manager plus short builders, so the rewriting steps hand on one object. The
// builders take operators as int because type_of yields int.
struct Sere {
  NodeMgr* nodes;

  PslNode mk(int op, PslNode l, PslNode r) const {
    return psl_new_node(nodes, static_cast<PslOp>(op), l, r);
  }
  PslNode braces(PslNode x) const { return psl_new_sere_braces(nodes, x); }
  PslNode concat(PslNode l, PslNode r) const { return psl_new_sere_concat(nodes, l, r); }
  PslNode compound(PslNode l, int op, PslNode r) const {
    return psl_new_sere_compound(nodes, l, static_cast<PslOp>(op), r);
  }
  PslNode empty_marker() const { return braces(mk(PSL_EVENTUALLYBANG, nullptr, nullptr)); }
  // Both operands must be the same node: apply_markers recognises this marker by comparing the two
  // child pointers, and a "U!" with two different operands is treated as an ordinary operator.
  PslNode repeat_marker(PslNode b) const { return braces(mk(PSL_UNTILBANG, b, b)); }
};

// Null gives -1, so comparing the result with an operator is false for a missing child and callers
// need no null test of their own.
int type_of(PslNode p) { return p != nullptr ? node_get_type(p) : -1; }
// A null child counts as a leaf. The generic rewrites below descend into both children of a node,
// and this is what ends the recursion on the missing operand of a unary operator.
bool leafish(PslNode p) { return p == nullptr || psl_node_is_leaf(p) || psl_node_is_id(p); }

bool is_braces(PslNode p) { return type_of(p) == PSL_SERE; }
// A braced item: braces whose content is not a SERE.
bool is_item(PslNode p) { return is_braces(p) && !psl_node_is_sere(node_get_left(p)); }
// Recognises markers by their top operator alone, without looking at the operands.
bool is_marker_content(PslNode c) {
  const int t = type_of(c);
  return t == PSL_UNTILBANG || t == PSL_XBANG || t == PSL_EVENTUALLYBANG;
}
// Braces around a SERE.
bool is_sere_braces(PslNode p) { return is_braces(p) && psl_node_is_sere(node_get_left(p)); }

// Removes nested braces down to the first other node; the result is null when the innermost braces
// are empty.
PslNode strip(PslNode p) {
  while (is_braces(p)) p = node_get_left(p);
  return p;
}

// True for a tree of ";" and ":" whose leaves are items without markers. Each such item takes
// exactly one cycle, which is what lets remove_fusion pair items by position; a marker spans an
// open number of cycles and would break that pairing.
bool is_simple(PslNode p) {
  if (p == nullptr) return false;
  if (is_sere_braces(p)) return is_simple(node_get_left(p));
  if (is_item(p)) return !is_marker_content(node_get_left(p));
  const int t = type_of(p);
  if (t == PSL_SERECONCAT || t == PSL_SEREFUSION) return is_simple(node_get_left(p)) && is_simple(node_get_right(p));
  return false;
}

// Same shape as is_simple, but markers are accepted too, because concat_to_ltl can give them a
// continuation. translate uses this test to choose the chain translation.
bool is_concat_fusion(PslNode p) {
  if (p == nullptr) return false;
  if (is_sere_braces(p)) return is_concat_fusion(node_get_left(p));
  if (is_item(p)) return true;
  const int t = type_of(p);
  if (t == PSL_SERECONCAT || t == PSL_SEREFUSION) {
    return is_concat_fusion(node_get_left(p)) && is_concat_fusion(node_get_right(p));
  }
  return false;
}

// Guards merge_conjunction. A bare ":" at this level is refused, so such an operand waits until
// remove_fusion has merged it.
bool is_simple_concat(PslNode p) {
  if (p == nullptr) return false;
  if (is_item(p)) return !is_marker_content(node_get_left(p));
  if (is_sere_braces(p)) return is_simple(node_get_left(p));
  if (type_of(p) == PSL_SERECONCAT) return is_simple_concat(node_get_left(p)) && is_simple_concat(node_get_right(p));
  return false;
}

// A compound keeps its operator node as left child, and the two operands hang below that operator
// node. The kind of compound is therefore read one level down.
bool is_disjunction(PslNode p) {
  p = strip(p);
  return psl_node_is_sere_compound(p) && type_of(node_get_left(p)) == OR;
}

// The elements of a chain of ";" (braces around SEREs looked through).
void chain(PslNode p, std::vector<PslNode>& out) {
  // Braces are dropped here just around a ";" chain. A braced fusion or disjunction stays one
  // element, braces included. At least one element is pushed for whatever p is, so callers may use
  // front() and back() without a size test.
  if (is_sere_braces(p) && type_of(node_get_left(p)) == PSL_SERECONCAT) p = node_get_left(p);
  if (type_of(p) == PSL_SERECONCAT) {
    chain(node_get_left(p), out);
    chain(node_get_right(p), out);
    return;
  }
  out.push_back(p);
}

// Builds a right-nested chain from the half-open range [from, to): items a, b, c with 0 and 3 give
// a;(b;c). An empty range gives null, which concat_opt takes as "nothing on this side".
PslNode join(const Sere& s, const std::vector<PslNode>& items, size_t from, size_t to) {
  if (from >= to) return nullptr;
  PslNode r = items[to - 1];
  for (size_t i = to - 1; i > from; --i) r = s.concat(items[i - 1], r);
  return r;
}

// {x AND y} of two items.
PslNode merge(const Sere& s, PslNode x, PslNode y) {
  // The braces of both operands come off first, so the AND joins the contents directly and the
  // result is again a single item.
  return s.braces(s.mk(AND, strip(x), strip(y)));
}

PslNode concat_opt(const Sere& s, PslNode a, PslNode b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return s.concat(a, b);
}

// ------------------------------------------------------------------ steps

PslNode expand_counted_star(const Sere& s, PslNode p) {
  if (leafish(p) || psl_node_is_propositional_sere(p)) return p;
  // Stars without a count, "[+]" and the other repetitions pass through untouched; stars and "[+]"
  // are handled by remove_star and remove_plus.
  if (psl_node_is_repeated_sere(p) && !psl_node_is_repeated_sere_star_with_count(p)) return p;
  if (is_braces(p) && !psl_node_is_propositional(node_get_left(p))) return expand_counted_star(s, node_get_left(p));
  if (psl_node_is_repeated_sere_star_with_count(p) && psl_node_is_number(psl_node_repeated_sere_get_count(p))) {
    const int n = psl_node_number_get_value(psl_node_repeated_sere_get_count(p));
    // A count of zero or less leaves the node as it is, since there is no chain of zero items to
    // build. psl_node_is_handled_repeated_sere accepts positive counts only.
    if (n > 0) {
      PslNode operand = node_get_left(node_get_left(p));
      // A star without operand repeats "true", so [*2] becomes {true};{true}. Otherwise the
      // operand is expanded first, which also unrolls counted stars nested in it.
      PslNode e = operand == nullptr ? s.braces(psl_new_true(s.nodes)) : expand_counted_star(s, operand);
      PslNode r = e;
      // The expanded operand is linked in n times, not copied. For n = 3 the loop runs twice and
      // yields e;(e;e).
      for (int i = 1; i < n; ++i) r = s.concat(e, r);
      return r;
    }
    return p;
  }
  return s.mk(type_of(p), expand_counted_star(s, node_get_left(p)), expand_counted_star(s, node_get_right(p)));
}

// Works from the right end of a chain towards the left. In a;(b[*];c[*]) the inner chain vanishes
// completely and returns null, so the search goes on in the left part and the result is a. Null
// for the whole call means that nothing but stars was there.
PslNode remove_trailing_star(const Sere& s, PslNode p, bool& changed) {
  if (leafish(p)) return p;
  if (psl_node_is_repeated_sere_star(p)) {
    changed = true;
    return nullptr;
  }
  if (type_of(p) == PSL_SERECONCAT) {
    PslNode r = remove_trailing_star(s, node_get_right(p), changed);
    // An unchanged right part returns p itself, so no node is built when there was no trailing
    // star.
    if (r != nullptr) return r == node_get_right(p) ? p : s.concat(node_get_left(p), r);
    return remove_trailing_star(s, node_get_left(p), changed);
  }
  return p;
}

// Rebuilds a node over rewritten children: the left operand of a
// concatenation or fusion is not at the top; a compound that lost one side
// is replaced by the other.
template <class F>
PslNode rebuild(const Sere& s, PslNode p, bool top, F&& step) {
  const int t = type_of(p);
  const bool left_top = (t == PSL_SERECONCAT || t == PSL_SEREFUSION) ? false : top;
  if (t == PSL_SERECOMPOUND) {
    PslNode op = node_get_left(p);
    PslNode l = step(node_get_left(op), top);
    PslNode r = step(node_get_right(op), top);
    if (l != nullptr && r != nullptr) return s.compound(l, type_of(op), r);
    return l != nullptr ? l : r;
  }
  PslNode l = step(node_get_left(p), left_top);
  PslNode r = step(node_get_right(p), top);
  if (t == PSL_SERECONCAT || t == PSL_SEREFUSION) {
    if (l == nullptr) return r;
    if (r == nullptr) return l;
  }
  return s.mk(t, l, r);
}

// A star that is not trailing is split into its zero-cycle case and its one-or-more case. For
// a;(b[*];c) the inner chain becomes c | {b U! b};c, and distribute_or later pulls the disjunction
// out to a;c | a;{b U! b};c.
PslNode remove_star(const Sere& s, PslNode p, bool top, bool& changed) {
  if (leafish(p)) return p;
  if (top) {
    p = remove_trailing_star(s, p, changed);
    if (p == nullptr) return nullptr;
  }
  if (type_of(p) == PSL_SERECONCAT) {
    PslNode l = node_get_left(p);
    PslNode r = node_get_right(p);
    // Star on the right of the chain: l;b[*] becomes l | l;marker. The rewritten l appears in both
    // branches as the same node.
    if (psl_node_is_repeated_sere_star_without_operand(r) || psl_node_is_propositional_star(r)) {
      changed = true;
      PslNode l2 = remove_star(s, l, false, changed);
      PslNode marker = psl_node_is_repeated_sere_star_without_operand(r)
                           ? s.empty_marker()
                           : s.repeat_marker(strip(node_get_left(node_get_left(strip(r)))));
      return s.compound(l2, OR, s.concat(l2, marker));
    }
    // Star on the left: b[*];r becomes r | marker;r. The marker must stay in front, since it takes
    // the chain behind it as continuation in concat_to_ltl.
    if (psl_node_is_repeated_sere_star_without_operand(l) || psl_node_is_propositional_star(l)) {
      changed = true;
      PslNode r2 = remove_star(s, r, false, changed);
      PslNode marker = psl_node_is_repeated_sere_star_without_operand(l)
                           ? s.empty_marker()
                           : s.repeat_marker(strip(node_get_left(node_get_left(strip(l)))));
      return s.compound(r2, OR, s.concat(marker, r2));
    }
  }
  return rebuild(s, p, top, [&](PslNode c, bool t) { return remove_star(s, c, t, changed); });
}

// At the end of a top-level chain, "[+]" asks for no more than one further cycle of anything, so a
// single {true} item replaces it. This also keeps an E marker from ending up there without a
// continuation.
PslNode replace_trailing_plus(const Sere& s, PslNode p) {
  if (psl_node_is_repeated_sere_plus_without_operand(p)) return s.braces(psl_new_true(s.nodes));
  if (type_of(p) == PSL_SERECONCAT) return s.concat(node_get_left(p), replace_trailing_plus(s, node_get_right(p)));
  return p;
}

PslNode remove_plus(const Sere& s, PslNode p, bool top) {
  if (leafish(p)) return p;
  if (top && type_of(p) == PSL_SERECONCAT) p = replace_trailing_plus(s, p);
  if (top && psl_node_is_repeated_sere_plus_without_operand(p)) return s.braces(psl_new_true(s.nodes));
  // By now a trailing operand-less "[+]" at the top is gone, so what remains is turned into a
  // marker: E without an operand, b U! b with one.
  if (psl_node_is_repeated_sere_plus(p)) {
    PslNode operand = node_get_left(node_get_left(p));
    if (operand == nullptr) return s.empty_marker();
    return s.repeat_marker(strip(operand));
  }
  return rebuild(s, p, top, [&](PslNode c, bool t) { return remove_plus(s, c, t); });
}

PslNode remove_suffix_implication(const Sere& s, PslNode p) {
  if (leafish(p) || psl_node_is_propositional_sere(p)) return p;
  if (psl_node_is_suffix_implication(p)) {
    PslNode r = remove_suffix_implication(s, psl_node_get_suffix_implication_premise(p));
    PslNode c = psl_node_get_suffix_implication_consequence(p);
    // A consequence that is not a SERE gets braces, which makes it an item that can stand in a
    // chain.
    if (!psl_node_is_sere(c)) c = s.braces(c);
    c = remove_suffix_implication(s, c);
    // With "|->" the consequence starts in the last cycle of the premise, hence a fusion;
    // otherwise it starts one cycle later, hence a concatenation. So {a;b} |-> c gives !{a;b} |
    // {a;b}:{c}.
    const int op = type_of(p) == PSL_PIPEMINUSGT ? PSL_SEREFUSION : PSL_SERECONCAT;
    return s.mk(OR, s.mk(NOT, r, nullptr), s.mk(op, r, c));
  }
  return s.mk(type_of(p), remove_suffix_implication(s, node_get_left(p)),
              remove_suffix_implication(s, node_get_right(p)));
}

PslNode remove_ampersand(const Sere& s, PslNode p, bool& changed, int op);

// L op R over single items or simple concatenations ("&" or "&&").
PslNode merge_conjunction(const Sere& s, PslNode l, PslNode r, int op, bool& changed) {
  std::vector<PslNode> a;
  std::vector<PslNode> b;
  chain(l, a);
  chain(r, b);
  if (op == PSL_AMPERSANDAMPERSAND && (psl_node_is_false(l) || psl_node_is_false(r))) {
    PELLUM_INVALID_CODE(__FILE__);
  }
  changed = true;
  PslNode u = merge(s, a.front(), b.front());
  if (a.size() == 1 && b.size() == 1) return u;
  // "&&" demands equal length. When one chain runs out before the other no match exists, and the
  // rest collapses to {false}.
  if (op == PSL_AMPERSANDAMPERSAND && (a.size() == 1 || b.size() == 1)) {
    return s.braces(psl_new_false(s.nodes));
  }
  // "&" lets the longer chain go on alone, so its remaining items are appended unchanged.
  if (a.size() == 1) return s.concat(u, join(s, b, 1, b.size()));
  if (b.size() == 1) return s.concat(u, join(s, a, 1, a.size()));
  // Both chains have items left: the first pair is merged and the conjunction of the rests goes
  // back through remove_ampersand. {a;b;c} & {d;e} gives {a AND d};{b AND e};c, while "&&" gives
  // {a AND d};{false}.
  PslNode rest = s.compound(join(s, a, 1, a.size()), op, join(s, b, 1, b.size()));
  return s.concat(u, remove_ampersand(s, rest, changed, op));
}

// op selects the conjunction to remove: AND for "&", PSL_AMPERSANDAMPERSAND for "&&". A purely
// propositional braced expression is left alone, since an AND inside it is Boolean and concerns
// one cycle.
PslNode remove_ampersand(const Sere& s, PslNode p, bool& changed, int op) {
  if (leafish(p)) return p;
  if (op == AND && psl_node_is_propositional_sere(p)) return p;
  if (op == PSL_AMPERSANDAMPERSAND && is_braces(p) && psl_node_is_propositional(node_get_left(p))) return p;
  if (psl_node_is_sere_compound(p) && type_of(node_get_left(p)) == op) {
    PslNode l = psl_node_sere_compound_get_left(p);
    PslNode r = psl_node_sere_compound_get_right(p);
    if (is_simple_concat(l) && is_simple_concat(r)) return merge_conjunction(s, l, r, op, changed);
    // The operands are not yet plain chains. A separate flag shows whether rewriting inside them
    // achieved something; if not, p is returned as it was and waits for the other steps, such as
    // distribute_or, to simplify its operands.
    bool inner = false;
    PslNode l2 = remove_ampersand(s, l, inner, op);
    PslNode r2 = remove_ampersand(s, r, inner, op);
    if (!inner) return p;
    bool again = false;
    PslNode result = remove_ampersand(s, s.compound(l2, op, r2), again, op);
    changed = changed || again;
    return result;
  }
  return s.mk(type_of(p), remove_ampersand(s, node_get_left(p), changed, op),
              remove_ampersand(s, node_get_right(p), changed, op));
}

PslNode remove_fusion(const Sere& s, PslNode p, bool& changed) {
  if (leafish(p) || psl_node_is_propositional_sere(p)) return p;
  // In a fusion the last item on the left and the first on the right share one cycle, so these two
  // are merged: {a;b}:{c;d} becomes a;{b AND c};d. Operands with markers or disjunctions fail
  // is_simple and are only descended into; a fusion with a marker can survive until concat_to_ltl.
  if (type_of(p) == PSL_SEREFUSION && is_simple(node_get_left(p)) && is_simple(node_get_right(p))) {
    PslNode l = node_get_left(p);
    PslNode r = node_get_right(p);
    const bool l_item = is_item(l);
    const bool r_item = is_item(r);
    if (l_item && r_item) {
      changed = true;
      return merge(s, l, r);
    }
    if (l_item) {
      changed = true;
      std::vector<PslNode> b;
      chain(remove_fusion(s, r, changed), b);
      return concat_opt(s, merge(s, l, b.front()), join(s, b, 1, b.size()));
    }
    if (r_item) {
      changed = true;
      std::vector<PslNode> a;
      chain(remove_fusion(s, l, changed), a);
      return concat_opt(s, join(s, a, 0, a.size() - 1), merge(s, a.back(), r));
    }
    bool inner = false;
    std::vector<PslNode> a;
    std::vector<PslNode> b;
    chain(remove_fusion(s, l, inner), a);
    chain(remove_fusion(s, r, inner), b);
    PslNode rest_l = join(s, a, 0, a.size() - 1);
    PslNode rest_r = join(s, b, 1, b.size());
    if (rest_l == nullptr || rest_r == nullptr) changed = true;
    changed = changed || inner;
    return concat_opt(s, rest_l, concat_opt(s, merge(s, a.back(), b.front()), rest_r));
  }
  return s.mk(type_of(p), remove_fusion(s, node_get_left(p), changed), remove_fusion(s, node_get_right(p), changed));
}

// Pulls a disjunction out of ";", ":", "&" or "&&": {a|b};c becomes a;c | b;c. A node that was
// split is returned without descending further, so {a|b};{c|d} needs a second pass to split its
// right side.
PslNode distribute_or(const Sere& s, PslNode p, bool& changed) {
  if (leafish(p)) return p;
  const int t = type_of(p);
  const bool binary = t == PSL_SERECONCAT || t == PSL_SEREFUSION;
  const bool conj = psl_node_is_sere_compound(p) &&
                    (type_of(node_get_left(p)) == AND || type_of(node_get_left(p)) == PSL_AMPERSANDAMPERSAND);
  if (binary || conj) {
    const int op = conj ? type_of(node_get_left(p)) : t;
    PslNode l = conj ? psl_node_sere_compound_get_left(p) : node_get_left(p);
    PslNode r = conj ? psl_node_sere_compound_get_right(p) : node_get_right(p);
    auto build = [&](PslNode a, PslNode b) { return conj ? s.compound(a, op, b) : s.mk(op, a, b); };
    if (is_disjunction(l)) {
      changed = true;
      PslNode d = strip(l);
      return s.compound(build(psl_node_sere_compound_get_left(d), r), OR,
                        build(psl_node_sere_compound_get_right(d), r));
    }
    if (is_disjunction(r)) {
      changed = true;
      PslNode d = strip(r);
      return s.compound(build(l, psl_node_sere_compound_get_left(d)), OR,
                        build(l, psl_node_sere_compound_get_right(d)));
    }
  }
  return s.mk(t, distribute_or(s, node_get_left(p), changed), distribute_or(s, node_get_right(p), changed));
}

// --------------------------------------------------------------- translation

PslNode translate(const Sere& s, PslNode p);

// Puts the continuation k into the markers inside i and sets took when one was found. With k = X!
// c, the marker b U! b becomes b U! (b AND X! c), and E becomes "eventually! X! c". If took stays
// false, the caller must add k itself.
PslNode apply_markers(const Sere& s, PslNode i, PslNode k, bool& took) {
  if (k == nullptr || leafish(i) || psl_node_is_propositional(i)) return i;
  const int t = type_of(i);
  if (t == PSL_UNTILBANG && node_get_left(i) == node_get_right(i)) {
    took = true;
    return s.mk(PSL_UNTILBANG, node_get_left(i), s.mk(AND, node_get_left(i), k));
  }
  if (t == PSL_EVENTUALLYBANG && node_get_left(i) == nullptr) {
    took = true;
    return s.mk(PSL_EVENTUALLYBANG, k, nullptr);
  }
  return s.mk(t, apply_markers(s, node_get_left(i), k, took), apply_markers(s, node_get_right(i), k, took));
}

PslNode concat_to_ltl(const Sere& s, PslNode p, PslNode k) {
  if (is_sere_braces(p)) return concat_to_ltl(s, node_get_left(p), k);
  const int t = type_of(p);
  if (t == PSL_SERECONCAT) {
    // The right side is translated first, because it is the continuation of the left. a;(b;c)
    // turns into a AND X!(b AND X! c).
    PslNode rest = concat_to_ltl(s, node_get_right(p), k);
    return concat_to_ltl(s, node_get_left(p), s.mk(PSL_XBANG, rest, nullptr));
  }
  if (t == PSL_SEREFUSION) {
    // A fusion passes the rest on without a next operator, as both sides meet in the same cycle.
    PslNode rest = concat_to_ltl(s, node_get_right(p), k);
    return concat_to_ltl(s, node_get_left(p), rest);
  }
  bool took = false;
  PslNode marked = apply_markers(s, p, k, took);
  // The marker has already absorbed k, so adding it once more with AND would demand it in the
  // first cycle as well.
  if (took) return translate(s, marked);
  PslNode item = translate(s, p);
  return k != nullptr ? s.mk(AND, item, k) : item;
}

PslNode translate(const Sere& s, PslNode p) {
  p = strip(p);
  if (p == nullptr || leafish(p) || psl_node_is_propositional(p)) return p;
  // Chains must be caught before the generic case at the end, which copies the operator and would
  // leave ";" and ":" in the result.
  if (is_concat_fusion(p)) return concat_to_ltl(s, p, nullptr);
  if (psl_node_is_sere_compound(p) && type_of(node_get_left(p)) == OR) {
    return s.mk(OR, translate(s, psl_node_sere_compound_get_left(p)),
                translate(s, psl_node_sere_compound_get_right(p)));
  }
  return s.mk(type_of(p), translate(s, node_get_left(p)), translate(s, node_get_right(p)));
}

}  // namespace

// Input nodes are only read; the result is built from new nodes and shared parts of the input,
// through the node manager of env.
PslNode psl_node_remove_sere(PellumEnv* env, PslNode property) {
  const Sere s{PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)};
  bool ignored = false;
  PslNode t = expand_counted_star(s, property);
  // The innermost call runs first. "[+]" and suffix implications are removed just once because
  // none of the steps in the loop creates them. The flag is ignored since the loop makes at least
  // one pass anyway.
  t = remove_suffix_implication(s, remove_plus(s, remove_star(s, t, true, ignored), true));
  // Each pass rewrites at least one node or ends the loop; the bound only
  // guards against a step that keeps reporting a rewrite.
  for (int pass = 0; pass < 10000; ++pass) {
    bool changed = false;
    t = remove_star(s, t, true, changed);
    t = remove_ampersand(s, t, changed, AND);
    t = remove_ampersand(s, t, changed, PSL_AMPERSANDAMPERSAND);
    t = remove_fusion(s, t, changed);
    // Distribution comes last and prepares the next pass: {{a} | {b}} & {c} cannot be merged at
    // first, is split here into two conjunctions, and the following pass merges both.
    t = distribute_or(s, t, changed);
    if (!changed) break;
  }
  return translate(s, t);
}
