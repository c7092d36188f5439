// Bounded model checking of PSL properties (and of automata read from ABW
// files) through their alternating automata, and the translation cores of
// the ABW commands.
//
// The automaton is encoded in the (L,R) breakpoint form: its state
// variables are declared for the time of one command in the symbol layer
// "ABW translation vars" and committed to the boolean, BE and BDD encoders.
// A counterexample is a lasso of the product of model and automaton (the
// negated property's automaton) on which the R set is empty somewhere in
// the loop; its trace shows the model's variables only, so it re-executes
// on the model. The zigzag variants hand the product to the incremental
// simple bounded engine as the LTL property "R-empty only finitely often".
//
// Timing lines ("\nDEBUG: ...") go to the output stream.
#pragma once

#include <cstdio>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"

class BddEnc;
class BeFsm;
class Prop;
struct Node;
struct SugarAutomatonSMV;

inline constexpr char kAbwTranslationLayer[] = "ABW translation vars";

// The layer for a property (context of its expression) or for an automaton
// of a file (empty context; R before L); committed to the encoders of the
// property's BE FSM (or the environment's) and the given BDD encoder. A name
// declared already raises the multiple-declaration error.
void sugar_bmc_declare_translation_layer(BddEnc* bdd_enc, Prop* prop, SugarAutomatonSMV* rec);
void sugar_bmc_remove_translation_layer(BddEnc* bdd_enc, Prop* prop);
void abw_declare_translation_layer(PellumEnv* env, SugarAutomatonSMV* rec);
void abw_remove_translation_layer(PellumEnv* env);

// The problem of bound k and loop l (a loop index or the all-loops marker;
// the no-loop marker is refused through the error manager): the model's
// initial path of length k and the automaton's lasso.
be_ptr Sugar_BmcGetProblem(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l);
be_ptr sugar_bmc_lasso(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l);
be_ptr sugar_bmc_lasso_all_loops(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int from);
be_ptr sugar_bmc_lasso_at_loop(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l);

// Engines: 0 when the bounds were handled (also for a property already
// checked), 1 without a SAT solver. loop is the user's relative loop value.
int Sugar_BmcGenSolvePsl(PellumEnv* env, Prop* prop, int k, int loop, bool inc_length, bool must_solve,
                         int dump_type, bool negate, const char* dump_template);
int ABW_BmcGenSolvePsl(PellumEnv* env, std::FILE* file, int k, int loop, bool inc_length, bool must_solve,
                       int dump_type, bool negate, const char* dump_template);
int Sugar_ZigzagIncBmcPsl(PellumEnv* env, Prop* prop, int k, bool virtual_unrolling, bool completeness,
                          bool ignored, bool negate);
int ABW_ZigzagIncBmc(PellumEnv* env, std::FILE* file, int k, bool virtual_unrolling, bool completeness);

// Translation cores: the listing of the property's automaton on the output
// and the "aba" block to out; the listing (pruned, Buchi or deterministic)
// to out; the Buchi (or determinised) automaton of an ABW file printed.
void ABW_PslToWaba(PellumEnv* env, std::FILE* out, Node* psl);
void ABW_PslToAut(PellumEnv* env, std::FILE* out, Node* psl, bool buchi, bool deterministic);
void ABW_VisGetNbw(PellumEnv* env, std::FILE* file, bool deterministic);
