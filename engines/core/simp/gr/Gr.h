// Guided reachability: reachable states computed with BDDs along a user
// strategy (a "grsequence" of boolean leaves joined by sequence ";",
// choice "|" inside "{...}" braces and repetition "[*]" / "[*N]") instead of
// plain breadth-first iteration. Each leaf (a disjunct) restricts the
// transition relation to the transitions it allows; a complete analysis
// with the full relation can follow, so that the final set is the set of
// reachable states. Invariants are checked on the states reached so far,
// and a violated one gets a counterexample built backwards through the
// graph of the frontiers each step produced.
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/Node.h"

class OptsHandler;
class Prop;

// The boolean options of one command (their defaults).
struct GrOptions {
  bool top_simplification = false;
  bool leaf_simplification = false;
  bool leaf_ifc = false;
  bool complete_reachability = true;
  bool seq_is_union = false;
  bool profile_mode = false;
  bool stop_on_first = false;
  bool force_bdd_fsm_building = false;
};

// Parses "grsequence " + text; 0 and the strategy, or 1 after a message.
int gr_utils_parse_strategy_string(PellumEnv* env, const char* text, Node** out);
// Checks and normalises the strategy (boolean leaves, supported operators);
// null after the error was reported.
Node* gr_utils_check_strategy(PellumEnv* env, Node* strategy);

// The command cores. 0 on success; errors unwind.
int Gr_compute_reachable(PellumEnv* env, Node* strategy, const GrOptions& opts);
int Gr_check_invariants(PellumEnv* env, Node* strategy, const GrOptions& opts, const std::vector<Prop*>& props);
