// The second family of PSL automaton generators, over an operator tree of
// the package's own rather than over PSL expression nodes. The kind codes:
//
//   0 next (low: count, -1 for one; flag 1 strong)   1 always   2 never
//   3 eventually!   4 release (L releases R)   5 until (flag 1 strong)
//   6 inclusive until (flag 1 strong)   7 before, 8 inclusive before
//   (flag 1 strong)   9 not   10 and   11 or   12 implies   13 iff
//   15 always SERE   16 never SERE   17 eventually! SERE
//   18 SERE |-> property   19 SERE |-> SERE   20 SERE |=> SERE (flag of
//   19/20: 1 strong, 0 weak, 2 (19 only) consequence without trailing loops)
//   22 within   23 within_   24 whilenot   25 whilenot_   (refused)
//   27 SERE concatenation   28 fusion   29 SERE or   30 SERE &   31 SERE &&
//   32 [+]   33 [*low:high] (-1 -1: [*]; high 2147483647: unbounded)
//   34 [=low:high]   35 [->low:high] of the atom named by the first operand
//   36 atom (first: its name text; flag 1: trailing TRUE loop)
//   37 TRUE   38 FALSE (flag as for atoms)
//
// Kinds the tables do not list (14, 21, 26, 39 and above), a strength flag
// outside its range, the refused operators and goto repetitions [=0:] and
// [->0:] are reported on the error stream and end the call through the
// error manager; what was built so far is freed.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/sugar/SugarAutomaton.h"

struct SugarTreeNode {
  int kind = 0;
  const void* first = nullptr;  // first operand node; for an atom its name text
  const SugarTreeNode* second = nullptr;
  int low = -1;
  int high = -1;
  int flag = 0;
};

inline constexpr int kSugarTreeUnbounded = 2147483647;

// A new automaton for the tree (null for a null node).
SugarAutomaton* SugarAutomaton_from_tree(PellumEnv* env, const SugarTreeNode* node);
// A new automaton for the tree's negation.
SugarAutomaton* SugarAutomaton_from_tree_negated(PellumEnv* env, const SugarTreeNode* node);
