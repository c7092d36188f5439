// The range-reduced model: every variable whose computed range is smaller
// than its type is re-encoded over fewer values or bits (a smaller
// enumeration, or a DEFINE over a new, smaller support variable), and the
// assignments of re-encoded variables become constraints. Counter bounds can
// be guessed too; a guess is used only once it is proved.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "engines/core/simp/simp.h"

class SexpFsm;
class FlatHierarchy;
class FsmBuilder;

struct RangeRed {
  PellumEnv* env = nullptr;
  SexpFsm* fsm = nullptr;                   // not owned
  FlatHierarchy* hierarchy = nullptr;       // not owned
  SymbTable* symb_table = nullptr;          // not owned
  FsmBuilder* fsm_builder = nullptr;
  FlatHierarchy* new_hierarchy = nullptr;   // owned once built
  // Owned once built; RangeRed_reduce_fsm hands it to the reduced FSM.
  std::unique_ptr<SymbTable, void (*)(SymbTable*)> new_symb_table{nullptr, SymbTable_destroy};
  SimpDomainMap* ranges = nullptr;          // owned once built
  std::vector<Node*> redefined_vars;
  int fixpoint = 20;
  bool range_detection = true;
  bool counter_detection = false;
  bool counter_check = true;  // guesses are proved before they are used
};

RangeRed* RangeRed_create(SexpFsm* fsm);
void RangeRed_destroy(RangeRed* self);
void RangeRed_set_fixpoint(RangeRed* self, int bound);
int RangeRed_get_fixpoint(const RangeRed* self);
void RangeRed_disable_range_detection(RangeRed* self);
void RangeRed_enable_range_detection(RangeRed* self);
void RangeRed_enable_counter_detection(RangeRed* self);
void RangeRed_disable_counter_detection(RangeRed* self);
bool RangeRed_get_counter_detection(const RangeRed* self);
SymbTable* RangeRed_build_language(RangeRed* self);
void RangeRed_build_model(RangeRed* self);
SexpFsm* RangeRed_create_sexp_fsm(RangeRed* self);
int RangeRed_write_model(RangeRed* self, std::FILE* out);
int RangeRed_add_range_invariants(RangeRed* self);
SexpFsm* RangeRed_reduce_fsm(SexpFsm* fsm);

// Guessed counter bounds f <= c (unproved).
std::vector<Node*> range_red_guess_counter_invariants(PellumEnv* env, FlatHierarchy* hierarchy);
// The guesses that the check proves (none without a check).
using RangeRedCheckFn = bool (*)(PellumEnv* env, Node* guess);
std::vector<Node*> range_red_guess_and_check_counter_invariants(PellumEnv* env, FlatHierarchy* hierarchy,
                                                                 RangeRedCheckFn check);
// Proves a guess as an invariant of the environment's model.
bool range_red_check_invariant_bmc(PellumEnv* env, Node* guess);
