// The automaton of a SERE (a node tree of the PSL parser), built bottom-up
// from step and loop automata of its propositions with the language
// operations. Counted repetitions ("[*n]", "[*n:m]", "[*n:inf]") are
// unrolled into concatenations (and a union of them, or a trailing star).
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/AutomatonInt.h"

namespace {

// Being noreturn, it lets Automaton_from_sere end on this call without a return value;
// automata_report_unknown must therefore not come back.
[[noreturn]] void unknown_operator(const AutomataOptions* options, int type) {
  automata_report_unknown(options, "Unknown operator in sere", type);
}

// Turns a PSL proposition into a core expression, the form in which propositions are handed to the
// step and loop constructors.
Node* core_of(const AutomataOptions* options, Node* prop) {
  return psl_node_convert_pslltl_to_ltl(options->environment(), prop, PSL2CORE);
}

// The label for a step that any letter satisfies, used for TRUEEXP and for repetitions written
// without an operand.
Node* true_expr(const AutomataOptions* options) {
  return ExprMgr_true(PellumEnv_get<ExprMgr>(options->environment(), ENV_EXPR_MANAGER));
}

// Peels nested braces, so {{p}} yields p; a null node comes back as null.
Node* strip_braces(Node* n) {
  while (n != nullptr && node_get_type(n) == PSL_SERE) n = node_get_left(n);
  return n;
}

// Takes both operands and destroys them.
template <class Op> Automaton* combine(Automaton* a, Automaton* b, Op op, const AutomataOptions* options) {
  // The operation must build a result independent of its operands, since both are destroyed right
  // after it. a and b must be two distinct automata, or the second destroy would hit a freed one.
  Automaton* r = op(options, a, b);
  Automaton_destroy(a);
  Automaton_destroy(b);
  return r;
}

// count copies of a in a row (the empty word for 0); a stays the caller's.
Automaton* exactly(const AutomataOptions* options, Automaton* a, int count) {
  // A fresh automaton, which Automaton_from_sere returns unchanged for FALSEEXP, accepts the empty
  // word once its initial location is final.
  if (count <= 0) {
    Automaton* eps = Automaton_new_from_options(options);
    Automaton_set_location_final(eps, Automaton_get_initial_location(eps), true);
    return eps;
  }
  // A copy, not a itself, because the caller goes on to destroy both a and the result.
  if (count == 1) return Automaton_copy(options, a);
  // Automaton_repeat is told how many copies to add to the first, so a count of 3 passes 2.
  return Automaton_repeat(options, a, count - 1);
}

// Reads one bound of a repetition. Zero is accepted and leads to the empty word in exactly(). The
// error report must not return, since the code after it reads n regardless.
int count_value(const AutomataOptions* options, Node* n) {
  if (n == nullptr || !psl_node_is_number(n)) {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(options->environment(), ENV_ERROR_MANAGER),
                          "The count of a SERE repetition must be a constant number.");
  }
  const int v = psl_node_number_get_value(n);
  if (v < 0) {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(options->environment(), ENV_ERROR_MANAGER),
                          "The count of a SERE repetition must not be negative.");
  }
  return v;
}

// The operand repeated as the count says (a number or a range); takes a.
Automaton* counted(const AutomataOptions* options, Automaton* a, Node* count) {
  if (!psl_node_is_range(count)) {
    Automaton* r = exactly(options, a, count_value(options, count));
    Automaton_destroy(a);
    return r;
  }
  const int low = count_value(options, psl_node_range_get_low(count));
  Node* high_node = psl_node_range_get_high(count);
  // The lowest count is the starting point for both kinds of range; a is still needed afterwards
  // and is destroyed only at the end of each branch.
  Automaton* r = exactly(options, a, low);
  if (psl_node_is_inf(high_node)) {
    // An open range is the fixed part followed by a star: [*2:inf] becomes a;a followed by a[*].
    // With a low bound of 0 the fixed part is the empty word, leaving just the star.
    Automaton* more = Automaton_star(options, a);
    Automaton_destroy(a);
    return combine(r, more, Automaton_concatenation, options);
  }
  const int high = count_value(options, high_node);
  // Adds one alternative per further count. For [*2:4], r starts as two copies, then k = 3 and k =
  // 4 are joined by union; for [*2:2] the loop does not run. Each alternative is unrolled afresh
  // from a, so the automaton grows quickly with wide ranges.
  for (int k = low + 1; k <= high; ++k) r = combine(r, exactly(options, a, k), Automaton_union, options);
  Automaton_destroy(a);
  return r;
}

}  // namespace

// Recurses over the tree and returns a new automaton that the caller must destroy. Constants and
// propositions are the leaves; each operator builds its operands first, applies the language
// operation and destroys them.
Automaton* Automaton_from_sere(const AutomataOptions* options, Node* sere) {
  const int type = node_get_type(sere);
  if (type == FALSEEXP) return Automaton_new_from_options(options);
  if (type == TRUEEXP) return Automaton_create_label_step(options, true_expr(options));
  // Tested before the switch, so a negation that counts as propositional becomes a single step
  // with a negated label. Only other negations reach the NOT case, where the whole language is
  // complemented.
  if (psl_node_is_id(sere) || psl_node_is_propositional(sere)) {
    return Automaton_create_label_step(options, core_of(options, sere));
  }
  switch (type) {
    case NOT: {
      Automaton* inner = Automaton_from_sere(options, node_get_left(sere));
      Automaton* r = Automaton_complement(options, inner);
      Automaton_destroy(inner);
      return r;
    }
    case PSL_SERE: {
      Node* operand = node_get_left(sere);
      if (psl_node_is_propositional(operand)) return Automaton_create_label_step(options, core_of(options, operand));
      return Automaton_from_sere(options, operand);
    }
    case PSL_SERECONCAT:
      return combine(Automaton_from_sere(options, node_get_left(sere)),
                     Automaton_from_sere(options, node_get_right(sere)), Automaton_concatenation, options);
    // In PSL, fusion overlaps the last letter of the left side with the first of the right:
    // {a;b}:{c;d} spans three letters, where concatenation would span four.
    case PSL_SEREFUSION:
      return combine(Automaton_from_sere(options, node_get_left(sere)),
                     Automaton_from_sere(options, node_get_right(sere)), Automaton_fusion, options);
    case PSL_SERECOMPOUND: {
      Node* inner = node_get_left(sere);
      const int op = node_get_type(inner);
      // The operator sits on the node inside the compound. Checking it before building the
      // operands means that past this point anything other than AND and OR is &&.
      if (op != AND && op != PSL_AMPERSANDAMPERSAND && op != OR) unknown_operator(options, PSL_SERECOMPOUND);
      Automaton* l = Automaton_from_sere(options, node_get_left(inner));
      Automaton* r = Automaton_from_sere(options, node_get_right(inner));
      // PSL's && requires both sides to match over the same length, while & lets one side finish
      // earlier. Two a's && three b's therefore match nothing, but with & they can match a word of
      // three letters.
      Automaton* result = op == AND ? combine(l, r, Automaton_and, options)
                          : op == OR ? combine(l, r, Automaton_union, options)
                                     : combine(l, r, Automaton_intersection, options);
      // Minimization gives a separate automaton, so the unminimized one is destroyed here.
      if (!options->minimize_during_construction) return result;
      Automaton* min = Automaton_minimize(options, result);
      Automaton_destroy(result);
      return min;
    }
    case PSL_SEREREPEATED: {
      // The left child is the repetition operator, which holds the operand on its own left; the
      // right child is the count. Operand and count may each be null.
      Node* op_node = node_get_left(sere);
      const int op = node_get_type(op_node);
      Node* operand = node_get_left(op_node);
      Node* count = node_get_right(sere);
      if (op == PSL_LBPLUSRB) {
        Automaton* base = operand == nullptr ? Automaton_create_label_step(options, true_expr(options))
                                             : Automaton_from_sere(options, operand);
        Automaton* r = Automaton_plus(options, base);
        Automaton_destroy(base);
        return r;
      }
      if (op != PSL_LBSPLAT) unknown_operator(options, op);
      if (count != nullptr) {
        Automaton* base = operand == nullptr ? Automaton_create_label_step(options, true_expr(options))
                                             : Automaton_from_sere(options, operand);
        // Ownership of base passes to counted(), which destroys it.
        return counted(options, base, count);
      }
      if (operand == nullptr) return Automaton_create_label_loop(options, true_expr(options));
      // Without the braces, {p}[*] is recognised as a proposition and gets the direct loop
      // automaton instead of a star over a one-step automaton.
      Node* bare = strip_braces(operand);
      if (psl_node_is_propositional(bare)) return Automaton_create_label_loop(options, core_of(options, bare));
      Automaton* base = Automaton_from_sere(options, operand);
      Automaton* r = Automaton_star(options, base);
      Automaton_destroy(base);
      return r;
    }
    default: break;
  }
  unknown_operator(options, type);
}

Automaton* Automaton_build_from_sere(const AutomataOptions* options, Node* sere) {
  return Automaton_from_sere(options, sere);
}
