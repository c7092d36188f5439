// A BDD model of an expression FSM: over a symbol table of its own (a
// simplified or reduced model), a boolean and a BDD encoding of the table's
// "model" layer sharing the environment's BDD variables handler; over the
// environment's table, the environment's encodings. Then the BDD FSM.
#pragma once

class PellumEnv;
class SexpFsm;
class BoolEnc;
class BddEnc;
class BddFsm;
struct Node;

struct SimpBddModel {
  PellumEnv* env = nullptr;
  BoolEnc* bool_enc = nullptr;
  BddEnc* bdd_enc = nullptr;
  BddFsm* bdd_fsm = nullptr;
  bool owns_encoders = false;  // false over the environment's own table
};

// Encodings and the BDD FSM of the FSM; errors of the FSM builder unwind
// after the encodings are released.
SimpBddModel* SimpBddModel_create(PellumEnv* env, SexpFsm* fsm);
void SimpBddModel_destroy(SimpBddModel* self);
// Whether every reachable state of the model satisfies the expression.
bool SimpBddModel_invariant_holds(SimpBddModel* self, Node* expr);
