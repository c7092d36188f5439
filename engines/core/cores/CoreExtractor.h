// Cores of LTL specifications. In satisfiability mode (the model declares
// variables only) an unsatisfiable formula is weakened: subformulas are
// replaced one at a time by the constant that weakens them (TRUE in
// positive position, FALSE in negative), and a replacement is kept while
// the formula stays unsatisfiable, leaving an unsatisfiable core; a
// satisfiable formula can be strengthened the dual way. In model-checking
// mode a true property is strengthened while it stays true (the replaced
// parts are unnecessary), a false one weakened while it stays false. Every
// check is an LTL check with BDDs.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class Prop;
struct Node;

enum CoresPickingPolicy : int { CORES_PICK_UNSET = 0, CORES_PICK_LAST = 1, CORES_PICK_FIRST = 2, CORES_PICK_SMALL = 3,
                                CORES_PICK_BIG = 4 };
enum CoresAlgorithm : int { CORES_STR = 0, CORES_WEAK = 1, CORES_ALGORITHM_UNSET = 2 };
enum CoresRewrite : int { CORES_REWRITE_NONE = 1, CORES_REWRITE_IMPL = 2, CORES_REWRITE_IFF = 3, CORES_REWRITE_BOTH = 4 };
enum CoresFlags : unsigned {
  CORES_PURE_LITERALS = 1,
  CORES_MINIMISE_CHECKS = 2,
  CORES_SIMPLIFY = 4,
  CORES_ALL_OPTIMISATIONS = 7,
  CORES_AUTO_ALGORITHM = 8,
  CORES_NO_PRECHECK = 16,
  CORES_ENTAILMENT = 32,
  CORES_MODEL_CHECK = 64,
};

// Results of a check.
enum CoresResult : int { CORES_ERROR = 0, CORES_SKIPPED = 1, CORES_SAT = 2, CORES_UNSAT = 3, CORES_TRUE = 4,
                         CORES_FALSE = 5 };

struct Cores_ExtractOptions {
  int picking_policy = CORES_PICK_UNSET;
  int algorithm = CORES_ALGORITHM_UNSET;
  int rewrite = CORES_REWRITE_NONE;
  int indent_increment = 0;
  unsigned flags = 0;
};

void Cores_ExtractOptions_init(Cores_ExtractOptions* options);

// Extracts the core of one LTL property, or of every LTL property of the
// database when prop is null. 0 on success, 1 when an extraction failed.
int Cores_extract_core(PellumEnv* env, Prop* prop, const Cores_ExtractOptions* options);

// The core of one property as an expression; null (after a message) when
// it was skipped or failed.
Node* Cores_extract_core_expr(PellumEnv* env, Prop* prop, unsigned flags, int picking_policy, int algorithm,
                              int rewrite, int indentation);
