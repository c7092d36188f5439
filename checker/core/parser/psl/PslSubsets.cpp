// The classification of PSL properties into the subsets the conversions
// handle: propositional expressions, SERE-free LTL, the branching-time OBE
// fragment, and the LTL-convertible properties with their handled SEREs.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Inclusive on both ends. The callers rely on the numeric order of the node types, so a type
// inserted between two bounds joins that group in the tests below.
bool in_range(int t, int lo, int hi) { return t >= lo && t <= hi; }

bool is_leaf_or_id(PslNode n) { return psl_node_is_leaf(n) || psl_node_is_id(n); }

// Reports the offending expression and then raises the error. It does not return, so callers may
// go on as if the count were a number.
[[noreturn]] void number_expected(PellumEnv* env, PslNode n) {
  StreamMgr_nprint_error(streams_of(env), printer_of(env), "In expression %N", n);
  ErrorMgr_error_number_expected(errors_of(env));
}

// Returns false in each case, so a caller can report and reject in one return statement. The quote
// opened before the expression is closed by the reason text, which is why the reasons start with a
// quote and a newline.
bool give_reason(PellumEnv* env, PslNode p, const char* reason) {
  StreamMgr_nprint_error(streams_of(env), printer_of(env), "In PSL expression '%N", p);
  StreamMgr_print_error(streams_of(env), "%s", reason);
  return false;
}

// The third part of a CASE node is the rest of the case, so a chain of branches is walked through
// the predicate's own recursion.
bool case_all(PslNode n, bool (*pred)(PslNode)) {
  return pred(psl_node_case_get_cond(n)) && pred(psl_node_case_get_then(n)) &&
         pred(psl_node_case_get_next(n));
}

bool ite_all(PslNode n, bool (*pred)(PslNode)) {
  return pred(psl_node_get_ite_cond(n)) && pred(psl_node_get_ite_then(n)) &&
         pred(psl_node_get_ite_else(n));
}

}  // namespace

// Decides whether an expression speaks about a single state, without temporal operators or SEREs.
// XNOR is not in the list and has its own test, psl_node_is_propositional_xnor.
bool psl_node_is_propositional(PslNode e) {
  if (is_leaf_or_id(e)) return true;
  const int t = node_get_type(e);
  // Types from EQUAL to DIVIDE and "==" are accepted by their operator; their operands are not
  // looked at.
  if (in_range(t, EQUAL, DIVIDE) || t == PSL_EQEQ) return true;
  switch (t) {
    case CASE:
      return case_all(e, psl_node_is_propositional);
    case IMPLIES: case IFF: case OR: case XOR: case AND: case PSL_OR: case PSL_CARET:
      return psl_node_is_propositional(node_get_left(e)) && psl_node_is_propositional(node_get_right(e));
    case CONTEXT:
      // Only the expression on the right of a CONTEXT node matters; the context on its left is
      // ignored. The other classifiers do the same.
      return psl_node_is_propositional(node_get_right(e));
    case NOT: case PSL_TILDE:
      return psl_node_is_propositional(node_get_left(e));
    case PSL_REPLPROP:
      return psl_node_is_propositional(psl_node_get_replicated_property(e));
    case PSL_ITE:
      return ite_all(e, psl_node_is_propositional);
    default:
      return false;
  }
}

bool psl_node_is_propositional_xnor(PslNode e) {
  return e != nullptr && node_get_type(e) == XNOR && psl_node_is_propositional(node_get_left(e)) &&
         psl_node_is_propositional(node_get_right(e));
}

// Null counts as true, which lets missing operands pass in the recursion. Node types that no
// branch names, SEREs among them, fall through to false.
bool psl_node_is_sere_free_ltl(PslNode p) {
  if (p == nullptr) return true;
  const int t = node_get_type(p);
  // Path quantifiers belong to branching time and are refused at once.
  if (t == EU || t == AU || in_range(t, EX, AG)) return false;
  switch (t) {
    case FAILURE: case ARRAY: case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case DOT:
    case PSL_EQEQ:
      return true;
    default:
      break;
  }
  if (in_range(t, EQUAL, DIVIDE)) return true;
  if (t == CASE) return case_all(p, psl_node_is_sere_free_ltl);
  if (t == IMPLIES || t == IFF || t == OR || t == XOR || t == AND || t == UNTIL ||
      in_range(t, PSL_BEFOREBANG, PSL_UNTIL_) || t == PSL_W || t == PSL_OR || t == PSL_CARET) {
    return psl_node_is_sere_free_ltl(node_get_left(p)) && psl_node_is_sere_free_ltl(node_get_right(p));
  }
  if (t == CONTEXT) return psl_node_is_sere_free_ltl(node_get_right(p));
  if (t == NOT || t == OP_GLOBAL || t == OP_FUTURE || t == PSL_ALWAYS || t == PSL_NEVER ||
      t == PSL_EVENTUALLYBANG || t == PSL_TILDE) {
    return psl_node_is_sere_free_ltl(node_get_left(p));
  }
  if (t == PSL_REPLPROP) return psl_node_is_sere_free_ltl(psl_node_get_replicated_property(p));
  if (t == PSL_ITE) return ite_all(p, psl_node_is_sere_free_ltl);
  if (t == OP_NEXT || in_range(t, PSL_NEXT_EVENT_ABANG, PSL_NEXT) || t == PSL_XBANG || t == PSL_X) {
    if (!psl_node_is_sere_free_ltl(node_get_left(p))) return false;
    // The right child of a next operator holds its bounds: the count or range on the left, a
    // further expression on the right. Plain next operators have no bounds, and then the operand
    // alone decides.
    PslNode bounds = node_get_right(p);
    if (bounds == nullptr) return true;
    if (!psl_node_is_sere_free_ltl(node_get_right(bounds))) return false;
    PslNode count = node_get_left(bounds);
    // A single count is checked like an expression, while a range is accepted without looking at
    // its ends.
    if (count != nullptr && !psl_node_is_range(count)) return psl_node_is_sere_free_ltl(count);
    return true;
  }
  return false;
}

// Counterpart of psl_node_is_sere_free_ltl for branching time: the quantified operators EU, AU and
// EX to AG are accepted here, and the linear-time operators are refused. Propositional expressions
// pass both tests.
bool psl_node_is_obe(PslNode p) {
  if (p == nullptr) return true;
  const int t = node_get_type(p);
  if (t == UNTIL || t == OP_NEXT || t == OP_GLOBAL || t == OP_FUTURE || t == PSL_ALWAYS ||
      t == PSL_NEVER || t == PSL_EVENTUALLYBANG || in_range(t, PSL_WHILENOTBANG, PSL_W)) {
    return false;
  }
  switch (t) {
    case FAILURE: case ARRAY: case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case DOT:
    case PSL_EQEQ:
      return true;
    default:
      break;
  }
  if (in_range(t, EQUAL, DIVIDE)) return true;
  if (t == EU || t == AU || t == IMPLIES || t == IFF || t == OR || t == XOR || t == AND ||
      t == PSL_OR || t == PSL_CARET) {
    return psl_node_is_obe(node_get_left(p)) && psl_node_is_obe(node_get_right(p));
  }
  if (t == CONTEXT) return psl_node_is_obe(node_get_right(p));
  if (t == NOT || in_range(t, EX, AG) || t == PSL_TILDE) return psl_node_is_obe(node_get_left(p));
  if (t == CASE) return case_all(p, psl_node_is_obe);
  if (t == PSL_REPLPROP) return psl_node_is_obe(psl_node_get_replicated_property(p));
  if (t == PSL_ITE) return ite_all(p, psl_node_is_obe);
  return false;
}

// Looks for a NEXT node, the next-state operator of expressions, which is distinct from the
// temporal OP_NEXT. Unlike psl_node_is_propositional, it searches the operands of comparisons and
// arithmetic, so next(x) = 1 is found.
bool psl_node_has_next_operator(PslNode e) {
  if (is_leaf_or_id(e)) return false;
  const int t = node_get_type(e);
  if (t == NEXT) return true;
  if (t == CONTEXT) return psl_node_has_next_operator(node_get_right(e));
  if (t == CASE) {
    return psl_node_has_next_operator(psl_node_case_get_cond(e)) ||
           psl_node_has_next_operator(psl_node_case_get_then(e)) ||
           psl_node_has_next_operator(psl_node_case_get_next(e));
  }
  if (t == IMPLIES || t == IFF || t == OR || t == XOR || t == AND || in_range(t, EQUAL, DIVIDE) ||
      t == PSL_OR || t == PSL_CARET || t == PSL_EQEQ) {
    return psl_node_has_next_operator(node_get_left(e)) || psl_node_has_next_operator(node_get_right(e));
  }
  if (t == NOT || t == PSL_TILDE) return psl_node_has_next_operator(node_get_left(e));
  if (t == PSL_REPLPROP) return psl_node_has_next_operator(psl_node_get_replicated_property(e));
  if (t == PSL_ITE) {
    return psl_node_has_next_operator(psl_node_get_ite_cond(e)) ||
           psl_node_has_next_operator(psl_node_get_ite_then(e)) ||
           psl_node_has_next_operator(psl_node_get_ite_else(e));
  }
  return false;
}

// A repetition other than a counted star gives false, whereas a counted star whose count is not a
// number literal raises an error and does not return. Operands are searched too, so b[+] inside
// {..}[*3] is still found.
bool psl_node_sere_has_only_counted_stars(PellumEnv* env, PslNode p) {
  if (is_leaf_or_id(p)) return true;
  if (psl_node_is_repeated_sere(p)) {
    if (!psl_node_is_repeated_sere_star_with_count(p)) return false;
    if (!psl_node_is_number(psl_node_repeated_sere_get_count(p))) number_expected(env, p);
  }
  return psl_node_sere_has_only_counted_stars(env, node_get_left(p)) &&
         psl_node_sere_has_only_counted_stars(env, node_get_right(p));
}

// Conjunctions need this for both operands: they are merged item by item, which works only if an
// item stands for one cycle.
bool psl_node_sere_is_repetition_free(PslNode p) {
  if (is_leaf_or_id(p)) return true;
  if (psl_node_is_repeated_sere(p)) return false;
  return psl_node_sere_is_repetition_free(node_get_left(p)) &&
         psl_node_sere_is_repetition_free(node_get_right(p));
}

// Tells whether a match must take at least one cycle. A star counts as nonempty once it has a
// count; the value of the count is tested in psl_node_is_handled_repeated_sere.
bool psl_node_sere_is_nonempty(PslNode p) {
  if (is_leaf_or_id(p)) return true;
  if (psl_node_is_repeated_sere_plus(p)) return true;
  if (psl_node_is_repeated_sere_star(p)) return psl_node_repeated_sere_get_count(p) != nullptr;
  // One nonempty side is enough for a concatenation, so a[*];b is nonempty thanks to b. Other
  // operators need both sides: a[*] | b may match nothing through its left side.
  if (node_get_type(p) == PSL_SERECONCAT) {
    return psl_node_sere_is_nonempty(node_get_left(p)) || psl_node_sere_is_nonempty(node_get_right(p));
  }
  return psl_node_sere_is_nonempty(node_get_left(p)) && psl_node_sere_is_nonempty(node_get_right(p));
}

// Expects p to be a repeated SERE; its operand sits two levels down and is null for a bare [*] or
// [+].
bool psl_node_is_handled_repeated_sere(PellumEnv* env, PslNode p, bool top) {
  PslNode operand = node_get_left(node_get_left(p));
  if (psl_node_is_repeated_sere_star_with_count(p)) {
    PslNode count = psl_node_repeated_sere_get_count(p);
    if (!psl_node_is_number(count)) number_expected(env, p);
    // Counted stars are unrolled into copies of the operand, so the operand may be any handled
    // SERE, and top is passed on to it.
    return psl_node_number_get_value(count) > 0 &&
           (operand == nullptr || psl_node_is_handled_sere(env, operand, top));
  }
  if (psl_node_is_repeated_sere_equal(p) || psl_node_is_repeated_sere_goto(p)) return false;
  // At the top an uncounted star could match zero cycles and is refused; inside a concatenation it
  // is allowed.
  if (psl_node_is_repeated_sere_star(p) && top) return false;
  // The operand must be propositional here, because an open repetition of b is later expressed as
  // b U! b, which has room for one Boolean condition and not for a sequence.
  return operand == nullptr || psl_node_is_propositional(operand) ||
         psl_node_is_propositional_sere(operand);
}

// top is true while the SERE stands as the whole property and not inside a concatenation or
// fusion. The loop replaces recursion on the last operand, so p and top are updated in place.
bool psl_node_is_handled_sere(PellumEnv* env, PslNode p, bool top) {
  for (;;) {
    if (p == nullptr) return false;
    if (psl_node_is_propositional(p)) return true;
    switch (node_get_type(p)) {
      case PSL_SERE:
        p = node_get_left(p);
        continue;
      case PSL_SERECONCAT: {
        PslNode l = node_get_left(p);
        PslNode r = node_get_right(p);
        // A concatenation at the top must take at least one cycle: a[*];b passes, a[*];b[*] does
        // not. Below the top there is no such demand.
        if (!(!top || psl_node_sere_is_nonempty(l) || psl_node_sere_is_nonempty(r))) return false;
        if (!psl_node_is_handled_sere(env, l, false)) return false;
        p = r;
        top = false;
        continue;
      }
      case PSL_SEREFUSION: {
        PslNode l = node_get_left(p);
        PslNode r = node_get_right(p);
        // Both sides of a fusion share a cycle, so neither may be able to match nothing.
        return psl_node_is_handled_sere(env, l, false) && psl_node_is_handled_sere(env, r, false) &&
               psl_node_sere_is_nonempty(l) && psl_node_sere_is_nonempty(r);
      }
      case PSL_SERECOMPOUND: {
        PslNode op = node_get_left(p);
        PslNode l = node_get_left(op);
        PslNode r = node_get_right(op);
        const int t = node_get_type(op);
        if (t == AND || t == PSL_AMPERSANDAMPERSAND) {
          if (!psl_node_sere_is_repetition_free(l) || !psl_node_sere_is_repetition_free(r)) return false;
        } else if (!(t == OR && !top)) {
          if (!psl_node_sere_is_nonempty(l) || !psl_node_sere_is_nonempty(r)) return false;
        }
        // Both operands keep the top flag, unlike those of a concatenation, as each of them spans
        // the whole match.
        if (!psl_node_is_handled_sere(env, l, top)) return false;
        p = r;
        continue;
      }
      case PSL_SEREREPEATED:
        return psl_node_is_handled_repeated_sere(env, p, top);
      default:
        return false;
    }
  }
}

// Walks down the property and prints a reason for most rejections. The last operand is handled by
// looping, the others by recursion, and a missing operand counts as convertible.
bool psl_node_is_ltl_convertible(PellumEnv* env, PslNode p) {
  for (;;) {
    if (p == nullptr || psl_node_is_propositional(p)) return true;
    const int t = node_get_type(p);
    if (t == EU || t == AU || in_range(t, EX, AG)) return false;
    if (psl_node_is_suffix_implication_weak(p)) {
      return give_reason(env, p, "'\nWeak suffix implications are not currently supported.\n");
    }
    if (in_range(t, PSL_WITHINBANG, PSL_WHILENOT_) || t == PSL_ABORT) {
      return give_reason(env, p, "'\nPSL operator not currently supported.\n");
    }
    if (psl_node_is_extended_next(p)) {
      PslNode operand = psl_node_extended_next_get_expr(p);
      PslNode event = psl_node_extended_next_get_when(p);
      if (operand == nullptr || !psl_node_is_ltl_convertible(env, operand) ||
          (event != nullptr && !psl_node_is_propositional(event))) {
        return give_reason(env, p, "'\nPSL next expression contains an unsupported feature.\n");
      }
      PslNode time = psl_node_extended_next_get_time(p);
      // A range must have number literals at both ends; otherwise the error is raised instead of a
      // plain rejection. After this test the node continues to the general check of its children
      // below.
      if (psl_node_is_range(time) &&
          (!psl_node_is_number(psl_node_range_get_low(time)) ||
           !psl_node_is_number(psl_node_range_get_high(time)))) {
        number_expected(env, time);
      }
    }
    if (psl_node_is_suffix_implication(p)) {
      PslNode premise = psl_node_get_suffix_implication_premise(p);
      // remove_suffix_implication turns the implication into "not r, or r followed by c". A
      // premise with an open repetition could end in several different cycles, and this form would
      // not require c after each of them.
      if (!psl_node_sere_has_only_counted_stars(env, premise)) {
        return give_reason(env, p, "'\nPremise in suffix implication contains an unsupported feature.\n");
      }
      if (!psl_node_is_ltl_convertible(env, premise)) return false;
      p = psl_node_get_suffix_implication_consequence(p);
      continue;
    }
    // Other operators are convertible when both children are. Once a SERE is reached, the walk
    // stops and psl_node_is_handled_sere judges it as a top-level SERE.
    if (!psl_node_is_sere(p)) {
      if (!psl_node_is_ltl_convertible(env, node_get_left(p))) return false;
      p = node_get_right(p);
      continue;
    }
    if (psl_node_is_handled_sere(env, p, true)) return true;
    return give_reason(env, p, "'\nPSL SERE expression contains an unsupported feature.\n");
  }
}
