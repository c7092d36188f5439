// Translation of a past/future LTL formula into a tableau module: an SMV
// module with one boolean state variable per next, previous, since and until
// subformula, DEFINEs for the since and until subformulas, INIT and TRANS
// constraints tying the variables to their subformulas, and JUSTICE
// constraints for the untils in positive position. Composed with a model,
// the tableau has a fair path from an initial state exactly along the model
// paths that satisfy the formula.
//
// The returned tree is MODULE(MODTYPE(ATOM name, nil), sections), where
// sections is a CONS list of VAR, DEFINE, [merged JUSTICE], INIT, JUSTICE,
// INIT and TRANS nodes in that order (see ltl2smv.cpp).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct Node;
class SymbLayer;
class FlatHierarchy;

// Signature shared by every tableau translator (the LTL checkers store one).
typedef Node *(*Ltl2smv_translator)(PellumEnv *env, unsigned int spec_number, Node *formula);

// One JUSTICE section per until subformula in positive position; names are
// "LTL_<N>_SPECF_<k>", the module "ltl_spec_<N>".
Node *Ltl2smv_translate(PellumEnv *env, unsigned int spec_number, Node *formula);

// The same, with all justice constraints merged into a single one.
Node *Ltl2smv_translate_single_justice(PellumEnv *env, unsigned int spec_number, Node *formula);

// The common worker; null prefix, suffix or module prefix select "LTL_",
// "_SPECF_" and "ltl_spec_".
Node *ltl2smv_build_module(PellumEnv *env, unsigned int spec_number, Node *formula,
                           bool single_justice, const char *prefix, const char *suffix,
                           const char *module_prefix);

// Translates the formula with the translator (specification number taken
// from the environment counter "ltl_spec_counter", which is incremented),
// registers the module with the flattener, flattens it in the context
// declaring its variables and defines in the layer, and merges the result
// into the flat hierarchy. The TRUE formula does nothing and consumes no
// number. Flattening errors are raised through the error manager.
void Ltl_spec_to_hierarchy(PellumEnv *env, Node *formula, Node *context,
                           Ltl2smv_translator translator, SymbLayer *layer,
                           FlatHierarchy *hierarchy);
