// Small random SMV models for cross-checking the verification engines.
//
// A model is drawn from a seed alone (a splitmix generator, no global
// state), so a seed names one model for ever. It mixes boolean,
// enumerative and bounded integer (0..7) state variables, sometimes
// signed and unsigned words (2 to 5 bits, with a word input), boolean and
// small integer inputs, DEFINEs, INIT/INVAR/TRANS constraints beside
// init()/next() assignments (with case expressions, sets of values and
// arithmetic wrapped into the variables' range), sometimes a FAIRNESS or
// JUSTICE constraint, and named INVARSPEC and LTLSPEC properties.
//
// Some LTL properties are drawn from a fragment where the LTL formula and
// a CTL formula mean the same thing (G, X, conjunction, implication from a
// state formula, F and U over state formulas): those carry their CTL text,
// and the pure-future ones also their PSL text, so the CTL and PSL
// checkers can be held against the LTL verdict. Properties of CTL alone
// (existential, nested and bounded operators) are held against the BDD
// CTL checker's verdict. LTL properties with bounded operators (G, F, O, H
// over a range of steps) carry the bounded CTL and ranged PSL next
// operators as twins where they look ahead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SplitMix.h"

namespace crosscheck {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) { state_ = next() ^ 0x632BE59BD9B4E019ULL; }
  uint64_t next() { return test_support::splitmix_next(state_); }
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(below(static_cast<int>(v.size())))]; }

 private:
  uint64_t state_;
};

enum class PropKind { Invar, Ltl, Ctl, Compute };

struct Property {
  PropKind kind;
  std::string name;   // the NAME of the specification in the model
  std::string text;   // the formula as written in the model
  std::string ctl;    // the same property as a CTL formula, or empty
  std::string psl;    // the same property as a PSL formula, or empty
  bool has_past = false;
  // The PSL twin holds a next operator over a range of steps, which the
  // translation of PSL into automata refuses (a documented limit).
  bool psl_ranged_next = false;
};

struct Model {
  std::string text;
  std::vector<Property> props;
  bool has_fairness = false;
  bool has_compassion = false;  // only the BDD LTL checker takes COMPASSION
  uint64_t seed = 0;            // the seed it is drawn from
};

// The model of the given seed.
Model random_smv_model(uint64_t seed);

// An infinite-state model of the given seed, for the SMT engines: unbounded
// integer and real state variables under linear updates, integer and
// boolean inputs (kept in a range by TRANS), a free variable held by an
// INVAR (so every state has a successor), divisions and remainders by
// constants, invariants and LTL properties over comparisons of linear terms.
Model random_infinite_model(uint64_t seed);

}  // namespace crosscheck
