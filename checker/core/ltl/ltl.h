// LTL model checking on the BDD FSM by the tableau construction.
//
// The negated formula is translated into a tableau module (ltl2smv), the
// module is flattened into a temporary symbol layer of the "Artifacts Class",
// its BDD FSM is built and composed synchronously with the property's BDD
// FSM, and the product is tested for fair paths from its initial states.
// The property is true exactly when there is none. A false property gets a
// lasso counterexample over the model's variables.
//
// The work is split into the steps of a check object so that other engines
// can run them one by one with their own translator and flags:
//
//   Ltl_StructCheckLtlSpec* c = Ltl_StructCheckLtlSpec_create(env, prop);
//   Ltl_StructCheckLtlSpec_build(c);
//   Ltl_StructCheckLtlSpec_check(c);
//   Ltl_StructCheckLtlSpec_print_result(c);
//   ...
//   Ltl_StructCheckLtlSpec_destroy(c);
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"

class Prop;
class OStream;
class Trace;
class NodeSeq;
class SymbTable;
struct Node;
class Ltl_StructCheckLtlSpec;

// The complete check of an LTL (or LTL-convertible PSL) property: builds the
// tableau and product, decides the property, prints the verdict line and,
// for a false property with counter_examples set, registers and prints a
// counterexample.
void Ltl_CheckLtlSpec(PellumEnv* env, Prop* prop);

// A check object for the property (its BDD FSM computed on demand, a new
// tableau layer created). Translator: single justice when the option
// ltl2smv_single_justice is set; the formula is negated and rewritten.
Ltl_StructCheckLtlSpec* Ltl_StructCheckLtlSpec_create(PellumEnv* env, Prop* prop);
// Builds the tableau and the product FSM; on failure removes the tableau
// layer, prints why and unwinds through the error manager (status 1).
void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec* self);
// The fair-path test; sets the property's status to True or False.
void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec* self);
// "-- LTL specification ... is true|false" on the output stream.
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec* self);
// A new unregistered counterexample trace over the symbols (the check found
// the property false).
Trace* Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec* self, NodeSeq* symbols);
// Explains, registers and prints the counterexample, and records its id in
// the property.
void Ltl_StructCheckLtlSpec_register_counterexample(Ltl_StructCheckLtlSpec* self,
                                                    NodeSeq* symbols);
void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec* self);

void Ltl_StructCheckLtlSpec_set_translator(Ltl_StructCheckLtlSpec* self,
                                           Ltl2smv_translator translator);
void Ltl_StructCheckLtlSpec_set_spec_translator(Ltl_StructCheckLtlSpec* self,
                                                Ltl2smv_translator translator);
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec* self, bool negate);
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec* self, bool rewrite);

// The result set of the check (borrowed, not referenced again).
bdd_ptr Ltl_StructCheckLtlSpec_get_s0(const Ltl_StructCheckLtlSpec* self);
// A new BDD: s0 with the tableau's variables quantified away.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0_for_prop(const Ltl_StructCheckLtlSpec* self);

// The formula of an LTL specification of a flat hierarchy (an LTLSPEC node
// over its formula in context, or a bare formula), flattened.
Node* Ltl_flat_spec_formula(SymbTable* st, Node* spec);

// "LTL specification " followed by the property in the print method.
void Ltl_print_spec_header(OStream* out, Prop* prop, int print_method);
