// The settings of one automata construction, passed first to every automaton
// operation: the encoders labels are built on, how successor labels are
// computed, the label type, the minimization algorithm and the bookkeeping
// flags of the results.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"

class BoolEnc;
class BddEnc;
struct Set;

enum AutomataAlgorithmType : int {
  AUTOMATA_ALG_ALPHABET = 0,
  AUTOMATA_ALG_TRANSITIONS = 1,
  AUTOMATA_ALG_HEURISTIC = 2
};
enum AutomataMinimization : int { AUTOMATA_MIN_SIMULATION = 0, AUTOMATA_MIN_BRZOZOWSKI = 1 };

class AutomataOptions : public EnvObject {
 public:
  explicit AutomataOptions(PellumEnv* env);
  void finalize(void* arg) override;

  BoolEnc* bool_enc = nullptr;  // the environment's, or null
  BddEnc* bdd_enc = nullptr;    // the environment's, or null
  int algorithm_type = AUTOMATA_ALG_TRANSITIONS;
  int label_type = 0;
  int minimization_algorithm = AUTOMATA_MIN_SIMULATION;
  bool keep_type = false;
  bool keep_complete = false;
  bool memoize_support = false;
  bool minimize_during_construction = false;
  bool spare_flag = true;              // read by no operation
  bool use_length_abstraction = false;  // read by no operation

 protected:
  ~AutomataOptions() override = default;
};

// Takes the two encoders from the environment when it holds them.
AutomataOptions* AutomataOptions_create(PellumEnv* env);
void AutomataOptions_destroy(AutomataOptions* self);
BoolEnc* AutomataOptions_get_bool_enc(const AutomataOptions* self);
BddEnc* AutomataOptions_get_bdd_enc(const AutomataOptions* self);
// The 2^n letters over a support of n variables (conjunctions of literals);
// the caller releases the set.
Set* AutomataOptions_get_alphabet(const AutomataOptions* self, const Set* support);
