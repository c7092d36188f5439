// The self-test of the LTL tableau: each test appends to an SMV file one
// LTL specification that must hold when the tableau is right, for the BDD
// checker to verify.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct Node;

// kind: 0 a random formula, 1 G, 2 F, 3 U, 4 V, 5 H, 6 O, 7 S, 8 T at the
// top. `formula` (when given) is the NNF boolean expression of an LTL
// property. l is a time 0..k-1 or the no-loop marker. Returns 0.
int Bmc_Test_test_tableau(PellumEnv* env, Node* formula, int kind, int max_depth, int max_conns, bool use_past,
                          bool compare, int k, int l);
void Bmc_Test_reset_counter();
