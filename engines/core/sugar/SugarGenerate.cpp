// PSL to automaton: the three mutually recursive generators (property,
// negated property, SERE), each operator mapped to a fixed composition of
// the automaton operations. Finishing a result prunes and simplifies it.
#include <cstdlib>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarBuild.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

using namespace sugar_build;
using Aut = SugarAutomaton*;

Aut G(PellumEnv* env, Node* f);
Aut N(PellumEnv* env, Node* f);
Aut S(PellumEnv* env, Node* r);

Aut finish(Aut a) {
  SugarAutomaton_prune(a);
  SugarAutomaton_simplify(a);
  return a;
}


Node* premise_of(Node* f) { return node_get_left(node_get_left(f)); }
Node* consequence_of(Node* f) { return node_get_right(node_get_left(f)); }

// A comparison such as "v = blue" (or a case expression, or an exclusive
// or) that holds no temporal operator: one literal whose name is its text,
// as a SERE's boolean is. The translation to SMV reads the text back as an
// expression.
bool is_atomic_proposition(Node* f) {
  const int t = node_get_type(f);
  if (t == XNOR) return psl_node_is_propositional_xnor(f);
  const bool comparison = (t >= EQUAL && t <= DIVIDE) || t == PSL_EQEQ || t == PSL_CARET || t == CASE || t == XOR;
  return comparison && psl_node_is_propositional(f);
}

Aut literal_of(PellumEnv* env, Node* f, int negated, int loop) {
  const std::string t = psl_node_text(env, f);
  Aut a = SugarAutomaton_literal(t.c_str(), negated, loop);
  SugarAutomaton_prune(a);
  return a;
}

// The dual of k (every accepting state given a TRUE loop first), k destroyed.
Aut dual_of(PellumEnv* env, Aut k, bool simplify_first) {
  SugarAutomaton_true_loop_accepting(k);
  Aut d = SugarAutomaton_dualize(env, k);
  if (simplify_first) SugarAutomaton_simplify(d);
  SugarAutomaton_adopt_symbols(d, k);
  SugarAutomaton_destroy(k);
  if (!simplify_first) SugarAutomaton_simplify(d);
  return d;
}

[[noreturn]] void refuse(PellumEnv* env, const char* format, int type) {
  StreamMgr_print_error(streams_of(env), format, type);
  ErrorMgr_internal_error(errors_of(env), "PSL operator %d not handled", type);
}

[[noreturn]] void refuse_unknown(PellumEnv* env, Node* f) {
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "Sugar_PellumAutomatonGenerate: unknown PSL operator %d\n", node_get_type(f));
  StreamMgr_print_error(streams, "--- PSL expression = ");
  Sugar_print_node(env, StreamMgr_get_error_stream(streams), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), f);
  StreamMgr_print_error(streams, "\n");
  ErrorMgr_internal_error(errors_of(env), "PSL operator %d not handled", node_get_type(f));
}

// Refusals shared by the generator and the negation.
void refuse_family(PellumEnv* env, int t) {
  if (t == PSL_REPLPROP) {
    StreamMgr_print_error(streams_of(env), "Sugar_PellumAutomatonGenerate: Unexpected \"forall\" construct\n");
    ErrorMgr_internal_error(errors_of(env), "PSL operator %d not handled", t);
  }
  if (t >= PSL_WITHINBANG && t <= PSL_WITHIN_)
    refuse(env, "Sugar_PellumAutomatonGenerate: within_* \"%d\" operator not yet handled\n", t);
  if (t >= PSL_WHILENOTBANG && t <= PSL_WHILENOT_)
    refuse(env, "Sugar_PellumAutomatonGenerate: whilenot_* \"%d\" operator not yet handled\n", t);
  if (t >= PSL_NEXT_EVENT_ABANG && t <= PSL_NEXT_EVENT)
    refuse(env, "Sugar_PellumAutomatonGenerate: next_* \"%d\" operator not yet handled\n", t);
}

// The count of a next operator: 1 without a count node.
int next_count(PellumEnv* env, Node* f) {
  Node* count = node_get_right(f);
  if (count == nullptr) return 1;
  Node* number = node_get_left(count);
  if (!psl_node_is_number(number)) {
    StreamMgr* streams = streams_of(env);
    StreamMgr_print_error(streams, "In PSL expression '");
    Sugar_print_node(env, StreamMgr_get_error_stream(streams), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                     f);
    StreamMgr_print_error(streams, "'\n");
    ErrorMgr_error_next_star_not_constant(errors_of(env));
  }
  return psl_node_number_get_value(number);
}

bool is_weak_next(int t) { return t == PSL_NEXT || t == PSL_X; }

// c one-step automata in front of a (finished when c <= 0).
Aut next_steps(Aut a, int c, bool weak) {
  if (c <= 0) return finish(a);
  for (int i = 0; i < c; ++i) {
    Aut b = one_step();
    SugarState* first = b->initial.front().front();
    SugarAutomaton_concat(b, a, 0);
    if (weak) b->accepting.push_back(first);
    a = b;
  }
  return finish(a);
}

// next_e / next_a over the range [low:high]: the disjunction (conjunction)
// of the operand put after k steps, for every k of the range.
Aut next_range(PellumEnv* env, Node* f, bool negate) {
  const int t = node_get_type(f);
  Node* bounds = node_get_right(f);
  Node* range = bounds == nullptr ? nullptr : node_get_left(bounds);
  if (range == nullptr || !psl_node_is_range(range) || !psl_node_is_number(psl_node_range_get_low(range)) ||
      !psl_node_is_number(psl_node_range_get_high(range)))
    next_count(env, f);  // reports the count that is not a constant
  const int low = psl_node_number_get_value(psl_node_range_get_low(range));
  const int high = psl_node_number_get_value(psl_node_range_get_high(range));
  const bool existential = t == PSL_NEXT_E || t == PSL_NEXT_EBANG;
  // The negation swaps the quantifier over the steps.
  const bool disjunction = existential != negate;
  if (low < 0 || high < low) {
    // An empty range: no step to satisfy (false) or to respect (true).
    const bool holds = !disjunction;
    return SugarAutomaton_literal(nullptr, holds ? 0 : 1, 1);
  }
  Aut result = nullptr;
  for (int k = low; k <= high; ++k) {
    Aut step = next_steps(negate ? N(env, node_get_left(f)) : G(env, node_get_left(f)), k, false);
    if (result == nullptr) result = step;
    else if (disjunction) SugarAutomaton_or(result, step);
    else SugarAutomaton_and(result, step);
  }
  return finish(result);
}

Aut eventually_sere(PellumEnv* env, Node* sere) {
  Aut a = any_word();
  SugarAutomaton_concat(a, G(env, sere), 0);
  SugarAutomaton_true_loop_accepting(a);
  return a;
}

// Builds 1011(pair(premise, NOT(consequence)), strong mark) of a suffix
// conjunction f.
Node* dual_suffix(PellumEnv* env, Node* f) {
  NodeMgr* nm = nodes_of(env);
  Node* negated = psl_new_node(nm, NOT, consequence_of(f), nullptr);
  Node* mark = psl_new_node(nm, NOT, nullptr, nullptr);
  return psl_new_node(nm, PSL_PIPEMINUSGT, psl_new_node(nm, COLON, premise_of(f), negated), mark);
}

Aut G(PellumEnv* env, Node* f) {
  if (f == nullptr) return nullptr;
  const int t = node_get_type(f);
  if (t == TRUEEXP || t == FALSEEXP) return SugarAutomaton_literal(nullptr, t == FALSEEXP ? 1 : 0, 1);
  if (psl_node_is_id(f) || is_atomic_proposition(f)) return literal_of(env, f, 0, 1);
  Node* l = node_get_left(f);
  Node* r = node_get_right(f);
  refuse_family(env, t);
  switch (t) {
    case IMPLIES: return finish(or_of(N(env, l), G(env, r)));
    case IFF: {
      Aut a = G(env, l);
      Aut b = N(env, l);
      SugarAutomaton_and(a, G(env, r));
      SugarAutomaton_and(b, N(env, r));
      return finish(or_of(a, b));
    }
    case OR: return finish(or_of(G(env, l), G(env, r)));
    case AND: return finish(and_of(G(env, l), G(env, r)));
    case NOT: case PSL_TILDE: return N(env, l);
    case UNTIL: case PSL_UNTILBANG: case PSL_UNTIL: case PSL_W:
      return finish(SugarAutomaton_until(G(env, l), G(env, r), t == UNTIL || t == PSL_UNTILBANG ? 1 : 0));
    case RELEASES: {
      Aut left = G(env, l);
      Aut right = G(env, r);
      SugarAutomaton_and(left, G(env, r));
      return finish(SugarAutomaton_until(right, left, 0));
    }
    case OP_GLOBAL: case PSL_ALWAYS: {
      Aut a = G(env, l);
      if (psl_node_is_sere(l)) SugarAutomaton_true_loop_accepting(a);
      return finish(SugarAutomaton_always(a));
    }
    case OP_FUTURE: case PSL_EVENTUALLYBANG:
      if (psl_node_is_sere(l)) return finish(eventually_sere(env, l));
      return finish(SugarAutomaton_eventually(G(env, l)));
    case PSL_NEVER:
      if (psl_node_is_sere(l)) return finish(SugarAutomaton_always(dual_of(env, G(env, l), false)));
      return SugarAutomaton_always(N(env, l));
    case PSL_PIPEMINUSGT: {
      Aut p = G(env, premise_of(f));
      Aut q = G(env, consequence_of(f));
      const int mode = psl_node_is_sere(consequence_of(f)) ? 1 : 0;
      return finish(suffix_implication(env, p, q, mode));
    }
    case PSL_PIPEEQGT: {
      Aut p = G(env, premise_of(f));
      Aut step = one_step();
      SugarAutomaton_concat(step, G(env, consequence_of(f)), 0);
      return finish(suffix_implication(env, p, step, 1));
    }
    case PSL_DIAMONDMINUSGT: return G(env, psl_new_node(nodes_of(env), NOT, dual_suffix(env, f), nullptr));
    case PSL_NEXTBANG: case PSL_NEXT: case PSL_XBANG: case PSL_X:
      return next_steps(G(env, l), next_count(env, f), is_weak_next(t));
    case PSL_NEXT_ABANG: case PSL_NEXT_EBANG: case PSL_NEXT_A: case PSL_NEXT_E: return next_range(env, f, false);
    case PSL_BEFOREBANG: case PSL_BEFORE: {
      Aut b = G(env, l);
      Aut r1 = N(env, r);
      SugarAutomaton_and(b, N(env, r));
      return finish(SugarAutomaton_until(r1, b, t == PSL_BEFOREBANG ? 1 : 0));
    }
    case PSL_BEFOREBANG_: case PSL_BEFORE_: {
      Aut k = G(env, l);
      Aut d = N(env, r);
      return finish(SugarAutomaton_until(d, k, t == PSL_BEFOREBANG_ ? 1 : 0));
    }
    case PSL_UNTILBANG_: case PSL_UNTIL_: {
      Aut a = G(env, l);
      Aut e = G(env, r);
      SugarAutomaton_and(e, G(env, l));
      return finish(SugarAutomaton_until(a, e, t == PSL_UNTILBANG_ ? 1 : 0));
    }
    default:
      if (psl_node_is_sere(f)) return S(env, f);
      refuse_unknown(env, f);
  }
}

Aut N(PellumEnv* env, Node* f) {
  if (f == nullptr) return nullptr;
  const int t = node_get_type(f);
  if (t == TRUEEXP || t == FALSEEXP) return SugarAutomaton_literal(nullptr, t == TRUEEXP ? 1 : 0, 1);
  if (psl_node_is_id(f) || is_atomic_proposition(f)) return literal_of(env, f, 1, 1);
  Node* l = node_get_left(f);
  Node* r = node_get_right(f);
  refuse_family(env, t);
  switch (t) {
    case IMPLIES: return finish(and_of(G(env, l), N(env, r)));
    case IFF: {
      Aut b = G(env, l);
      Aut a = N(env, l);
      Aut q = G(env, r);
      SugarAutomaton_or(a, N(env, r));
      SugarAutomaton_or(b, q);
      return finish(and_of(a, b));
    }
    case OR: return finish(and_of(N(env, l), N(env, r)));
    case AND: return finish(or_of(N(env, l), N(env, r)));
    case NOT: case PSL_TILDE: return G(env, l);
    case UNTIL: case PSL_UNTILBANG: case PSL_UNTIL: case PSL_W: {
      Aut x = N(env, l);
      Aut y = N(env, l);
      Aut s1 = N(env, r);
      Aut s2 = N(env, r);
      SugarAutomaton_and(s2, x);
      Aut a = SugarAutomaton_until(s1, s2, 0);
      if (t == PSL_UNTIL || t == PSL_W) SugarAutomaton_and(a, SugarAutomaton_eventually(y));
      else SugarAutomaton_destroy(y);
      return finish(a);
    }
    case RELEASES: return finish(SugarAutomaton_until(N(env, l), N(env, r), 1));
    case OP_GLOBAL: case PSL_ALWAYS: {
      if (!psl_node_is_sere(l)) return finish(SugarAutomaton_eventually(N(env, l)));
      Aut step = one_step();
      SugarAutomaton_plus(step);
      Aut k = G(env, l);
      SugarAutomaton_simplify(k);
      return finish(SugarAutomaton_concat(step, dual_of(env, k, true), 1));
    }
    case OP_FUTURE: case PSL_EVENTUALLYBANG:
      if (psl_node_is_sere(l)) return finish(SugarAutomaton_always(dual_of(env, G(env, l), false)));
      return finish(SugarAutomaton_always(N(env, l)));
    case PSL_NEVER:
      if (psl_node_is_sere(l)) return finish(eventually_sere(env, l));
      return finish(SugarAutomaton_eventually(G(env, l)));
    case PSL_PIPEMINUSGT: case PSL_PIPEEQGT: {
      Node* c = consequence_of(f);
      if (psl_node_is_sere(c)) {
        Aut p = G(env, premise_of(f));
        Aut q = G(env, c);
        if (t == PSL_PIPEEQGT) {
          Aut step = one_step();
          SugarAutomaton_concat(step, q, 0);
          q = step;
        }
        SugarAutomaton_simplify(q);
        return finish(SugarAutomaton_concat(p, dual_of(env, q, true), 1));
      }
      // Some match of the premise, then the negated consequence from its last
      // cycle. The premise is read on finite words: its subset automaton keeps
      // that reading (the Buchi conversion would take its transient states
      // for accepting ones and start the consequence before the match ends).
      Aut generated = G(env, premise_of(f));
      Aut p = SugarAutomaton_to_nondeterministic(generated);
      SugarAutomaton_destroy(generated);
      Aut negated = N(env, c);
      Aut b = SugarAutomaton_to_buchi(negated);
      SugarAutomaton_destroy(negated);
      if (t == PSL_PIPEEQGT) {
        Aut step = one_step();
        SugarAutomaton_concat(step, b, 0);
        b = step;
      }
      return finish(SugarAutomaton_concat(p, b, 1));
    }
    case PSL_DIAMONDMINUSGT: return G(env, dual_suffix(env, f));
    case PSL_NEXTBANG: case PSL_NEXT: case PSL_XBANG: case PSL_X:
      return next_steps(N(env, l), next_count(env, f), is_weak_next(t));
    case PSL_NEXT_ABANG: case PSL_NEXT_EBANG: case PSL_NEXT_A: case PSL_NEXT_E: return next_range(env, f, true);
    case PSL_UNTILBANG_: case PSL_UNTIL_: {
      Aut a = N(env, l);
      Aut b = N(env, l);
      Aut y = N(env, l);
      SugarAutomaton_or(a, N(env, r));
      Aut result = SugarAutomaton_until(a, b, 0);
      if (t == PSL_UNTIL_) SugarAutomaton_and(result, SugarAutomaton_eventually(y));
      else SugarAutomaton_destroy(y);
      return finish(result);
    }
    // The negations of before: not (l before r) is (not l) until! r, and
    // the inclusive forms need (not l) at the cycle of r as well; the
    // strong forms negate to the weak until.
    case PSL_BEFOREBANG: case PSL_BEFORE:
      return finish(SugarAutomaton_until(N(env, l), G(env, r), t == PSL_BEFORE ? 1 : 0));
    case PSL_BEFOREBANG_: case PSL_BEFORE_: {
      Aut stop = N(env, l);
      SugarAutomaton_and(stop, G(env, r));
      return finish(SugarAutomaton_until(N(env, l), stop, t == PSL_BEFORE_ ? 1 : 0));
    }
    default:
      if (psl_node_is_sere(f)) {
        Aut a = S(env, f);
        Aut c = SugarAutomaton_complement(a);
        SugarAutomaton_destroy(a);
        if (c == nullptr) {
          StreamMgr_print_error(streams_of(env), "SugarPellumAutomatonNot: the automaton of the SERE is too large to complement\n");
          ErrorMgr_internal_error(errors_of(env), "PSL SERE negation not handled");
        }
        return c;
      }
      refuse_unknown(env, f);
  }
}

// ---------------------------------------------------------------- SEREs

[[noreturn]] void refuse_sere(PellumEnv* env, const char* format, int type) {
  StreamMgr_print_error(streams_of(env), format, type);
  ErrorMgr_internal_error(errors_of(env), "PSL SERE operator %d not handled", type);
}

Aut operand_of(PellumEnv* env, Node* operand) { return operand == nullptr ? one_step() : S(env, operand); }

// k copies of the operand one after the other (the empty word for k = 0).
Aut power(PellumEnv* env, Node* operand, int k) {
  if (k <= 0) return SugarAutomaton_empty_word();
  Aut a = operand_of(env, operand);
  for (int i = 1; i < k; ++i) SugarAutomaton_concat(a, operand_of(env, operand), 0);
  return a;
}

// k occurrences of the boolean t, each after any number of cycles without it.
Aut goto_power(const std::string& t, int k) {
  if (k <= 0) return SugarAutomaton_empty_word();
  Aut a = SugarAutomaton_goto(t.c_str());
  for (int i = 1; i < k; ++i) SugarAutomaton_concat(a, SugarAutomaton_goto(t.c_str()), 0);
  return a;
}

// The count of a repetition as [low, high], high -1 for inf; false when it
// is not made of constant numbers.
bool count_bounds(Node* count, int* low, int* high) {
  if (psl_node_is_number(count)) {
    *low = *high = psl_node_number_get_value(count);
    return true;
  }
  if (!psl_node_is_range(count) || !psl_node_is_number(psl_node_range_get_low(count))) return false;
  *low = psl_node_number_get_value(psl_node_range_get_low(count));
  Node* h = psl_node_range_get_high(count);
  if (psl_node_is_inf(h)) {
    *high = -1;
    return true;
  }
  if (!psl_node_is_number(h)) return false;
  *high = psl_node_number_get_value(h);
  return true;
}

// The disjunction of stage(k) for k from low to high (high >= low >= 0).
template <class Stage> Aut stages(int low, int high, Stage stage) {
  Aut a = stage(low);
  for (int k = low + 1; k <= high; ++k) SugarAutomaton_or(a, stage(k));
  return a;
}

Aut repetition(PellumEnv* env, Node* f) {
  Node* kind_node = node_get_left(f);
  const int kind = node_get_type(kind_node);
  Node* operand = psl_node_sere_repeated_get_expr(f);
  Node* count = node_get_right(f);
  int low = 1;
  int high = 1;
  if (count != nullptr && (!count_bounds(count, &low, &high) || low < 0 || (high >= 0 && high < low))) {
    StreamMgr_print_error(streams_of(env), "SugarPellumAutomatonSere: repetition count is not a constant range\n");
    ErrorMgr_internal_error(errors_of(env), "PSL SERE repetition %d not handled", kind);
  }
  switch (kind) {
    case PSL_LBPLUSRB: {
      Aut a = operand_of(env, operand);
      SugarAutomaton_plus(a);
      return a;
    }
    case PSL_LBSPLAT:
      if (count == nullptr) return star_of(operand_of(env, operand));
      if (high < 0) {
        Aut a = power(env, operand, low);
        SugarAutomaton_concat(a, star_of(operand_of(env, operand)), 0);
        return a;
      }
      return stages(low, high, [&](int k) { return power(env, operand, k); });
    case PSL_LBMINUSGT: case PSL_LBEQ: {
      const std::string t = operand == nullptr ? std::string("TRUE") : psl_node_text(env, operand);
      const bool equal = kind == PSL_LBEQ;
      // After the last occurrence of [=, any number of cycles without it.
      auto tail = [&](Aut a) {
        if (equal) SugarAutomaton_concat(a, star_of(SugarAutomaton_literal(t.c_str(), 1, 0)), 0);
        return a;
      };
      if (count == nullptr) return tail(SugarAutomaton_goto(t.c_str()));
      if (high < 0) {
        Aut a = goto_power(t, low);
        if (equal) {
          SugarAutomaton_concat(a, any_word(), 0);
          return a;
        }
        SugarAutomaton_concat(a, star_of(SugarAutomaton_goto(t.c_str())), 0);
        return a;
      }
      return stages(low, high, [&](int k) { return tail(goto_power(t, k)); });
    }
    default: refuse_sere(env, "SugarPellumAutomatonSere: unknown PSL SERE Repetition operator %d\n", kind);
  }
}

Aut S(PellumEnv* env, Node* f) {
  const int t = node_get_type(f);
  if (t == TRUEEXP || t == FALSEEXP) return SugarAutomaton_literal(nullptr, t == FALSEEXP ? 1 : 0, 0);
  if (psl_node_is_propositional(f)) return literal_of(env, f, 0, 0);
  Node* l = node_get_left(f);
  Node* r = node_get_right(f);
  switch (t) {
    case PSL_SERE: case PSL_SERECOMPOUND: return finish(S(env, l));
    case PSL_SERECONCAT: return finish(SugarAutomaton_concat(S(env, l), S(env, r), 0));
    case PSL_SEREFUSION: return finish(SugarAutomaton_concat(S(env, l), S(env, r), 1));
    case OR: return finish(or_of(S(env, l), S(env, r)));
    case PSL_AMPERSANDAMPERSAND: {
      Aut a = and_of(S(env, l), S(env, r));
      Aut n = SugarAutomaton_to_nondeterministic(a);
      SugarAutomaton_destroy(a);
      return finish(n);
    }
    case AND: {
      Aut a1 = S(env, l);
      Aut b1 = S(env, r);
      Aut a2 = S(env, l);
      Aut b2 = S(env, r);
      SugarAutomaton_concat(b2, any_word(), 0);
      SugarAutomaton_and(a2, b2);
      Aut x = SugarAutomaton_to_nondeterministic(a2);
      SugarAutomaton_destroy(a2);
      SugarAutomaton_concat(a1, any_word(), 0);
      SugarAutomaton_and(a1, b1);
      Aut y = SugarAutomaton_to_nondeterministic(a1);
      SugarAutomaton_destroy(a1);
      return finish(or_of(y, x));
    }
    case PSL_SEREREPEATED: return finish(repetition(env, f));
    default: refuse_sere(env, "SugarPellumAutomatonSere: unknown PSL SERE operator %d\n", t);
  }
}

}  // namespace

SugarAutomaton* Sugar_PellumAutomatonGenerate(PellumEnv* env, Node* property) {
  return guarded(env, [&] { return G(env, property); });
}

SugarAutomaton* SugarPellumAutomatonNot(PellumEnv* env, Node* property) {
  return guarded(env, [&] { return N(env, property); });
}

SugarAutomaton* SugarPellumAutomatonSere(PellumEnv* env, Node* sere) {
  return guarded(env, [&] { return S(env, sere); });
}
