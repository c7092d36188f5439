// A BDD model of an expression FSM: over a symbol table of its own (a
// simplified or reduced model), a boolean and a BDD encoding of the table's
// "model" layer sharing the environment's BDD variables handler; over the
// environment's table, the environment's encodings. Then the BDD FSM.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <memory>

class SexpFsm;
class BoolEnc;
class BddEnc;
class BddFsm;
struct Node;

// The encoders made for a model over a table of its own: their "model"
// layers are removed and they are destroyed when the holder goes.
struct SimpOwnEncoders {
  BoolEnc* bool_enc = nullptr;
  BddEnc* bdd_enc = nullptr;
  SimpOwnEncoders() = default;
  SimpOwnEncoders(const SimpOwnEncoders&) = delete;
  SimpOwnEncoders& operator=(const SimpOwnEncoders&) = delete;
  ~SimpOwnEncoders();
};

// The encoders are the environment's own (borrowed) or made for the model
// (held by own); the machine is the model's, released first.
struct SimpBddModel {
  PellumEnv* env = nullptr;
  BoolEnc* bool_enc = nullptr;
  BddEnc* bdd_enc = nullptr;
  BddFsm* bdd_fsm = nullptr;
  std::unique_ptr<SimpOwnEncoders> own;  // null over the environment's own table
  SimpBddModel() = default;
  SimpBddModel(const SimpBddModel&) = delete;
  SimpBddModel& operator=(const SimpBddModel&) = delete;
  ~SimpBddModel();
};

// Encodings and the BDD FSM of the FSM; errors of the FSM builder unwind
// after the encodings are released.
SimpBddModel* SimpBddModel_create(PellumEnv* env, SexpFsm* fsm);
void SimpBddModel_destroy(SimpBddModel* self);
// Whether every reachable state of the model satisfies the expression.
bool SimpBddModel_invariant_holds(SimpBddModel* self, Node* expr);
