// Requirements analysis: questions about a set R of requirements (properties
// of the database) turned into one new property over the model and decided
// by one engine:
// - consistency: can all requirements hold together? (not (R1 & ... & Rn))
// - assertion: does A follow from the requirements? ((R1 & ... ) -> A)
// - possibility: can P happen with the requirements? (not (P & R1 & ...))
// Invariants among LTL requirements become G p, among CTL ones AG p; PSL
// properties take part when they are LTL.
//
//     int r = Reqan_check_assertion_bdd(env, reqs, assertion, false);
//     Reqan_print_assertion_result(env, r);
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/Olist.h"

class QsolEnc;
struct Node;
struct Set;

// Engines: "bdd" 1, "sat" 2, "ic3" 3, "qsol" 4, "kzeno" 5; 0 for any other.
constexpr int REQAN_ENGINE_BDD = 1;
constexpr int REQAN_ENGINE_SAT = 2;
constexpr int REQAN_ENGINE_IC3 = 3;
constexpr int REQAN_ENGINE_SMT = 4;
constexpr int REQAN_ENGINE_KZENO = 5;
int Reqan_parse_engine(const char* name);

// The common type of a set (101 empty, 105 invariants only, 102 CTL with
// invariants, 103 LTL or LTL-convertible PSL with invariants); mixing CTL
// with LTL/PSL or a PSL property outside LTL is a user error.
PropType Reqan_get_props_type(PellumEnv* env, Set* props);
// The property's formula (flattened) in the form of the result type.
Node* reqan_get_converted_prop_expr(PellumEnv* env, Prop* prop, PropType result_type);
// A new property: the conjunction of the set's members (negated when asked).
Prop* Reqan_build_conjunction(PellumEnv* env, Set* props, bool negate);
Prop* Reqan_build_consistency_prop(PellumEnv* env, Set* reqs);
Prop* Reqan_build_assertion_prop(PellumEnv* env, Set* reqs, Prop* assertion);
Prop* Reqan_build_possibility_prop(PellumEnv* env, Set* reqs, Prop* possibility);

// The built property gets FSMs over the model's variables without INIT,
// TRANS and INVAR constraints (the language only).
void Reqan_set_language_sexp_fsm(PellumEnv* env, Prop* prop);
void Reqan_set_language_be_fsm(PellumEnv* env, Prop* prop);
void Reqan_set_language_bdd_fsm(PellumEnv* env, Prop* prop);

// 0 when the engine can answer for the set, else 1 after the reason.
int Reqan_check_engine(PellumEnv* env, int engine, Set* reqs);

// The three questions by engine. Consistency: 0 consistent, 1 not
// consistent, 2 undecided, -1 error. Assertion and possibility: the trace
// number of the built property when it is false, 0 when it is true, -1
// undecided, -2 error. The SMT and IC3 variants take an SMT encoding or
// null (then one is made over the BDD encoding for the run).
int Reqan_check_consistency_bdd(PellumEnv* env, Set* reqs, bool language_only);
int Reqan_check_consistency_sat(PellumEnv* env, Set* reqs, bool language_only);
int Reqan_check_consistency_ic3(PellumEnv* env, Set* reqs, bool language_only, QsolEnc* enc);
int Reqan_check_consistency_smt(PellumEnv* env, Set* reqs, bool language_only, QsolEnc* enc);
int Reqan_check_consistency_kzeno(PellumEnv* env, Set* reqs, bool language_only, const char* time_var);
int Reqan_check_assertion_bdd(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only);
int Reqan_check_assertion_sat(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only);
int Reqan_check_assertion_ic3(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only, QsolEnc* enc);
int Reqan_check_assertion_smt(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only, QsolEnc* enc);
int Reqan_check_assertion_kzeno(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only,
                                const char* time_var);
int Reqan_check_possibility_bdd(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only);
int Reqan_check_possibility_sat(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only);
int Reqan_check_possibility_ic3(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only, QsolEnc* enc);
int Reqan_check_possibility_smt(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only, QsolEnc* enc);
int Reqan_check_possibility_kzeno(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only,
                                  const char* time_var);

// The "ReqAn: " verdict lines; 0 (the consistency printer returns 1 on -1).
int Reqan_print_assertion_result(PellumEnv* env, int result);
int Reqan_print_possibility_result(PellumEnv* env, int result);
int Reqan_print_consistency_result(PellumEnv* env, int result);

// The region of parameter values under which the requirements hold
// together (parameter synthesis on their conjunction), or null.
Node* Reqan_param_region(PellumEnv* env, Set* reqs, Olist* params, bool language_only);
Node* Reqan_param_region_alt(PellumEnv* env, Set* reqs, Olist* params, bool language_only, bool flag);
