// Automata of operator trees: two mutually recursive generators, one for a
// tree and one for its negation pushed inwards, each kind a fixed
// composition of the automaton operations. Where a plain composition would
// read a different language (a bounded repetition whose every state is
// accepting, an unbounded goto that demands one occurrence more, a premise
// read after determinisation), the construction of the PSL-node generator
// is used instead; operators without a construction are refused rather than
// replaced by their first operand.
#include "engines/core/sugar/SugarTree.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/SugarBuild.h"

namespace {

using namespace sugar_build;
using Aut = SugarAutomaton*;
using Tree = const SugarTreeNode*;

Aut G(PellumEnv* env, Tree n);
Aut N(PellumEnv* env, Tree n);

[[noreturn]] void refuse(PellumEnv* env, const char* message, int kind) {
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), message, kind);
  ErrorMgr_exit(errors_of(env), 1);
}

Tree left(Tree n) { return static_cast<Tree>(n->first); }
Tree right(Tree n) { return n->second; }

// The strength flag of n, which must be one of 0 .. max.
int flag_of(PellumEnv* env, Tree n, int max) {
  if (n->flag < 0 || n->flag > max) refuse(env, "SugarAutomaton_from_tree: wrong strength flag for operator %d\n", n->kind);
  return n->flag;
}

Aut simplified(Aut a) {
  SugarAutomaton_prune(a);
  SugarAutomaton_simplify(a);
  return a;
}
Aut true_looped(Aut a) {
  SugarAutomaton_true_loop_accepting(a);
  return a;
}

// k one-step automata in front of a; with weak, each step's state accepts.
Aut next_of(Aut a, Tree n, int strong) {
  const int count = n->low == -1 ? 1 : n->low;
  for (int i = 0; i < count; ++i) {
    Aut x = one_step();
    SugarState* first = x->initial.front().front();
    SugarAutomaton_concat(x, a, 0);
    if (strong == 0) x->accepting.push_back(first);
    a = x;
  }
  return simplified(a);
}

// The dual of a (destroyed), with a's symbols.
Aut dual_of(PellumEnv* env, Aut a) {
  Aut d = SugarAutomaton_dualize(env, a);
  SugarAutomaton_adopt_symbols(d, a);
  SugarAutomaton_destroy(a);
  return simplified(d);
}

Aut all_accepting(Aut a) {
  a->accepting.assign(a->states.begin(), a->states.end());
  return a;
}

Aut implication(PellumEnv* env, Aut premise, Aut consequence, int mode) {
  return simplified(suffix_implication(env, premise, consequence, mode));
}

Aut flattened_and(Aut a, Aut b) {
  SugarAutomaton_and(a, b);
  Aut n = SugarAutomaton_to_nondeterministic(a);
  SugarAutomaton_destroy(a);
  return n;
}

// k copies of the operand one after the other, the empty word for 0.
Aut power(PellumEnv* env, Tree operand, int k) {
  if (k <= 0) return SugarAutomaton_empty_word();
  Aut a = G(env, operand);
  for (int i = 1; i < k; ++i) SugarAutomaton_concat(a, G(env, operand), 0);
  return a;
}

// Repetition [*low:high] of the operand; low -1 and high -1: [*].
Aut repetition(PellumEnv* env, Tree n) {
  const int low = n->low < 0 ? 0 : n->low;
  if (n->low == -1 && n->high == -1) return simplified(star_of(G(env, left(n))));
  if (n->high == -1) return simplified(power(env, left(n), low));
  if (n->high == kSugarTreeUnbounded) {
    Aut a = power(env, left(n), low);
    SugarAutomaton_concat(a, star_of(G(env, left(n))), 0);
    return simplified(a);
  }
  if (n->high < low) refuse(env, "SugarAutomaton_from_tree: empty repetition range for operator %d\n", n->kind);
  Aut a = power(env, left(n), low);
  for (int k = low + 1; k <= n->high; ++k) SugarAutomaton_or(a, power(env, left(n), k));
  return simplified(a);
}

// k occurrences of the atom, each after any number of letters without it;
// for [= also any number of letters without it at the end.
Aut goto_count(const char* atom, int k, bool equal) {
  Aut a = SugarAutomaton_empty_word();
  if (k > 0) {
    SugarAutomaton_destroy(a);
    a = SugarAutomaton_goto(atom);
    for (int i = 1; i < k; ++i) SugarAutomaton_concat(a, SugarAutomaton_goto(atom), 0);
  }
  if (equal) SugarAutomaton_concat(a, star_of(SugarAutomaton_literal(atom, 1, 0)), 0);
  return a;
}

// Goto repetitions of the atom named by the first operand: [=] (34), [->] (35).
Aut goto_repetition(PellumEnv* env, Tree n) {
  Tree atom = left(n);
  if (atom == nullptr || atom->kind != 36)
    refuse(env, "SugarAutomaton_from_tree: operator %d repeats an atom only\n", n->kind);
  const char* b = static_cast<const char*>(atom->first);
  const bool equal = n->kind == 34;
  if (n->low == -1 && n->high == -1) return simplified(goto_count(b, 1, equal));
  const int low = n->low < 0 ? 0 : n->low;
  if (n->high == -1) return simplified(goto_count(b, low, equal));
  if (n->high == kSugarTreeUnbounded) {
    Aut a = goto_count(b, low, false);
    SugarAutomaton_concat(a, equal ? any_word() : star_of(SugarAutomaton_goto(b)), 0);
    return simplified(a);
  }
  if (n->high < low) refuse(env, "SugarAutomaton_from_tree: empty repetition range for operator %d\n", n->kind);
  Aut a = goto_count(b, low, equal);
  for (int k = low + 1; k <= n->high; ++k) SugarAutomaton_or(a, goto_count(b, k, equal));
  return simplified(a);
}

[[noreturn]] void refuse_kind(PellumEnv* env, int kind) {
  switch (kind) {
    case 22: refuse(env, "SugarAutomaton_from_tree: construct 'within' (%d) is not handled\n", kind);
    case 23: refuse(env, "SugarAutomaton_from_tree: construct 'within_' (%d) is not handled\n", kind);
    case 24: refuse(env, "SugarAutomaton_from_tree: construct 'whilenot' (%d) is not handled\n", kind);
    case 25: refuse(env, "SugarAutomaton_from_tree: construct 'whilenot_' (%d) is not handled\n", kind);
    default: refuse(env, "SugarAutomaton_from_tree: unexpected operator kind %d\n", kind);
  }
}

Aut G(PellumEnv* env, Tree n) {
  if (n == nullptr) return nullptr;
  switch (n->kind) {
    case 36: return SugarAutomaton_literal(static_cast<const char*>(n->first), 0, flag_of(env, n, 1));
    case 37: return SugarAutomaton_literal(nullptr, 0, flag_of(env, n, 1));
    case 38: return SugarAutomaton_literal(nullptr, 1, flag_of(env, n, 1));
    case 9: return N(env, left(n));
    case 2: return SugarAutomaton_always(N(env, left(n)));
    case 0: return next_of(G(env, left(n)), n, flag_of(env, n, 1));
    case 1: return simplified(SugarAutomaton_always(G(env, left(n))));
    case 3: return simplified(SugarAutomaton_eventually(G(env, left(n))));
    case 4: {
      Aut a = and_of(G(env, left(n)), G(env, right(n)));
      return simplified(SugarAutomaton_until(G(env, right(n)), a, 0));
    }
    case 5: {
      const int strong = flag_of(env, n, 1);
      return simplified(SugarAutomaton_until(G(env, left(n)), G(env, right(n)), strong));
    }
    case 6: {
      const int strong = flag_of(env, n, 1);
      Aut a = G(env, left(n));
      return simplified(SugarAutomaton_until(a, and_of(G(env, right(n)), G(env, left(n))), strong));
    }
    // L before R: not R until (L and not R); L before_ R: not R until L.
    case 7: {
      const int strong = flag_of(env, n, 1);
      Aut stop = and_of(G(env, left(n)), N(env, right(n)));
      return simplified(SugarAutomaton_until(N(env, right(n)), stop, strong));
    }
    case 8: {
      const int strong = flag_of(env, n, 1);
      return simplified(SugarAutomaton_until(N(env, right(n)), G(env, left(n)), strong));
    }
    case 10: return simplified(and_of(G(env, left(n)), G(env, right(n))));
    case 11: case 29: return simplified(or_of(G(env, left(n)), G(env, right(n))));
    case 12: return simplified(or_of(N(env, left(n)), G(env, right(n))));
    case 13: {
      Aut a = and_of(G(env, left(n)), G(env, right(n)));
      Aut x = and_of(N(env, left(n)), N(env, right(n)));
      return simplified(or_of(a, x));
    }
    case 15: {
      Aut a = SugarAutomaton_always(true_looped(G(env, left(n))));
      return simplified(all_accepting(a));
    }
    case 16: return simplified(SugarAutomaton_always(dual_of(env, true_looped(G(env, left(n))))));
    case 17: {
      Aut x = any_word();
      SugarAutomaton_concat(x, G(env, left(n)), 0);
      return simplified(true_looped(x));
    }
    case 18: return implication(env, G(env, left(n)), G(env, right(n)), 0);
    case 19: {
      const int s = flag_of(env, n, 2);
      return implication(env, G(env, left(n)), G(env, right(n)), s == 0 ? 3 : s);
    }
    case 20: {
      const int s = flag_of(env, n, 1);
      Aut a = G(env, left(n));
      Aut x = one_step();
      SugarAutomaton_concat(x, G(env, right(n)), 0);
      return implication(env, a, x, s == 0 ? 3 : 1);
    }
    case 27: return simplified(SugarAutomaton_concat(G(env, left(n)), G(env, right(n)), 0));
    case 28: return simplified(SugarAutomaton_concat(G(env, left(n)), G(env, right(n)), 1));
    // L & R: (L and R followed by any word) or (L followed by any word and R).
    case 30: {
      Aut y = G(env, right(n));
      SugarAutomaton_concat(y, any_word(), 0);
      Aut p = flattened_and(G(env, left(n)), y);
      Aut a = G(env, left(n));
      SugarAutomaton_concat(a, any_word(), 0);
      Aut q = flattened_and(a, G(env, right(n)));
      return simplified(or_of(q, p));
    }
    case 31: return simplified(flattened_and(G(env, left(n)), G(env, right(n))));
    case 32: {
      Aut a = G(env, left(n));
      SugarAutomaton_plus(a);
      return simplified(a);
    }
    case 33: return repetition(env, n);
    case 34: case 35: return goto_repetition(env, n);
    default: refuse_kind(env, n->kind);
  }
}

// Head, then the dual of the tail (the common ending of the negated suffix
// implications and of the negated always over a SERE).
Aut head_then_dual(PellumEnv* env, Aut head, Aut tail, int s) {
  SugarAutomaton_simplify(tail);
  if (s != 2) true_looped(tail);
  if (s == 0) all_accepting(tail);
  SugarAutomaton_concat(head, dual_of(env, tail), 1);
  return simplified(head);
}

Aut N(PellumEnv* env, Tree n) {
  if (n == nullptr) return nullptr;
  switch (n->kind) {
    case 36: return SugarAutomaton_literal(static_cast<const char*>(n->first), 1, flag_of(env, n, 1));
    case 37: return SugarAutomaton_literal(nullptr, 1, flag_of(env, n, 1));
    case 38: return SugarAutomaton_literal(nullptr, 0, flag_of(env, n, 1));
    case 9: return G(env, left(n));
    case 2: return SugarAutomaton_eventually(G(env, left(n)));
    case 16: {
      Aut x = any_word();
      SugarAutomaton_concat(x, G(env, left(n)), 0);
      return true_looped(x);
    }
    case 17: return simplified(SugarAutomaton_always(dual_of(env, true_looped(G(env, left(n))))));
    case 0: return next_of(N(env, left(n)), n, flag_of(env, n, 1));
    case 1: return simplified(SugarAutomaton_eventually(N(env, left(n))));
    case 3: return simplified(SugarAutomaton_always(N(env, left(n))));
    case 4: return simplified(SugarAutomaton_until(N(env, left(n)), N(env, right(n)), 1));
    // not (L until R): not R waits for (not L and not R); the weak form also
    // needs some not L.
    case 5: {
      const int s = flag_of(env, n, 1);
      Aut a = and_of(N(env, left(n)), N(env, right(n)));
      Aut r = SugarAutomaton_until(N(env, right(n)), a, 0);
      if (s == 0) SugarAutomaton_and(r, SugarAutomaton_eventually(N(env, left(n))));
      return simplified(r);
    }
    case 6: {
      const int s = flag_of(env, n, 1);
      Aut a = or_of(N(env, left(n)), N(env, right(n)));
      Aut r = SugarAutomaton_until(a, N(env, left(n)), 0);
      if (s == 0) SugarAutomaton_and(r, SugarAutomaton_eventually(N(env, left(n))));
      return simplified(r);
    }
    // not (L before R): not L until R (strong for the weak before);
    // not (L before_ R): not L until (not L and R).
    case 7: {
      const int s = flag_of(env, n, 1);
      return simplified(SugarAutomaton_until(N(env, left(n)), G(env, right(n)), 1 - s));
    }
    case 8: {
      const int s = flag_of(env, n, 1);
      Aut stop = and_of(N(env, left(n)), G(env, right(n)));
      return simplified(SugarAutomaton_until(N(env, left(n)), stop, 1 - s));
    }
    case 10: return simplified(or_of(N(env, left(n)), N(env, right(n))));
    case 11: return simplified(and_of(N(env, left(n)), N(env, right(n))));
    case 12: return simplified(and_of(G(env, left(n)), N(env, right(n))));
    case 13: {
      Aut a = or_of(N(env, left(n)), N(env, right(n)));
      Aut x = or_of(G(env, left(n)), G(env, right(n)));
      return simplified(and_of(a, x));
    }
    // Some match of the premise (read on finite words), then the negated
    // consequence from its last letter.
    case 18: {
      Aut x = G(env, left(n));
      Aut p = SugarAutomaton_to_nondeterministic(x);
      SugarAutomaton_destroy(x);
      Aut y = N(env, right(n));
      Aut b = SugarAutomaton_to_buchi(y);
      SugarAutomaton_destroy(y);
      return simplified(SugarAutomaton_concat(p, b, 1));
    }
    case 19: {
      const int s = flag_of(env, n, 2);
      Aut head = G(env, left(n));
      return head_then_dual(env, head, G(env, right(n)), s);
    }
    case 20: {
      const int s = flag_of(env, n, 1);
      Aut head = G(env, left(n));
      Aut tail = one_step();
      SugarAutomaton_concat(tail, G(env, right(n)), 0);
      return head_then_dual(env, head, tail, s);
    }
    case 15: {
      const int s = flag_of(env, n, 2);
      Aut head = one_step();
      SugarAutomaton_plus(head);
      return head_then_dual(env, head, G(env, left(n)), s);
    }
    case 14: case 21: case 22: case 23: case 24: case 25: refuse_kind(env, n->kind);
    default: {
      if (n->kind < 26) refuse_kind(env, n->kind);
      Aut x = G(env, n);
      Aut c = SugarAutomaton_complement(x);
      SugarAutomaton_destroy(x);
      if (c == nullptr) refuse(env, "SugarAutomaton_from_tree_negated: operator %d is too large to complement\n", n->kind);
      return simplified(c);
    }
  }
}

}  // namespace

SugarAutomaton* SugarAutomaton_from_tree(PellumEnv* env, const SugarTreeNode* node) {
  return guarded(env, [&] { return G(env, node); });
}

SugarAutomaton* SugarAutomaton_from_tree_negated(PellumEnv* env, const SugarTreeNode* node) {
  return guarded(env, [&] { return N(env, node); });
}
