// Nominal values of failure variables.
//
// A failure variable fails by leaving its nominal value: the nominal value
// of its fault mode in the task. That is FALSE for the variables the
// monitors make and for every task the system writes, and it may be TRUE
// for a boolean variable the task names itself (an "ok" flag that drops on
// failure). A cut set names the variables away from their nominal values,
// and its order counts them; any value other than TRUE keeps the FALSE
// reading.
//
// The minimisations work on failure bits where 1 means "failed": a
// function over the bits of nominal-TRUE variables is brought there, and
// back, by negating those bits (SaNominalFlip).
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
class NodeSeq;
struct Node;

// Whether the variable (or the variable of next(v)) is a boolean failure
// variable whose task gives TRUE as its nominal value.
bool sa_nominal_true(PellumEnv* env, Node* var);
// The constant TRUE or FALSE the variable holds while it has not failed.
Node* sa_nominal_value(PellumEnv* env, Node* var);
// The other one: the variable's value once it has failed.
Node* sa_failed_value(PellumEnv* env, Node* var);
// Whether value is the variable's nominal value (by its printed text, as
// the listings compare values).
bool sa_is_nominal_text(bool nominal_true, const char* value_text);
// "v is away from its nominal value" as an expression over the model:
// !v for a nominal-TRUE variable, v itself otherwise.
Node* sa_away_from_nominal_expr(PellumEnv* env, Node* var);
// The same as a BDD (new): v = FALSE for a nominal-TRUE variable, v != FALSE
// for any other boolean one, and TRUE for a variable that is not boolean
// (it is never FALSE).
bdd_ptr sa_away_from_nominal_bdd(BddEnc* enc, Node* var);
// Whether some listed variable is nominal TRUE.
bool sa_any_nominal_true(PellumEnv* env, NodeSeq* vars);

// Negates the bits of the listed nominal-TRUE variables in a function over
// failure bits; empty (and a copy of the function) for a list without
// such a variable.
class SaNominalFlip {
 public:
  SaNominalFlip(BddEnc* enc, NodeSeq* vars);
  // The flip of the nominal-TRUE failure variables that f reads.
  static SaNominalFlip of_support(BddEnc* enc, bdd_ptr f);
  bool empty() const { return bits_.empty(); }
  // f with those bits negated; the flip is its own inverse.
  BddHandle operator()(bdd_ptr f) const;
  // The DD indices of the bits negated.
  const std::vector<unsigned>& bits() const { return bits_; }

 private:
  explicit SaNominalFlip(DDMgr* dd) : dd_(dd) {}
  DDMgr* dd_;
  std::vector<unsigned> bits_;
};
