// What the bounded fault-tree engines (SAT and SBMC) share: the run of one
// top-level event, the search it hands to the solver, the cut set read off
// each path found, and the result phase that minimises, lists and turns the
// cut sets into a fault tree.
//
// A path is asked for that reaches a state where the event holds under a
// failure configuration not yet explained: F (tle & !cs_1 & ... & !cs_n),
// with cs_i the cut sets found so far. The blocking thus holds at whichever
// time step the event is reached, so a cut set is never reported twice,
// also when failures can clear again, and no configuration that reaches the
// event only through an explained one is lost. The configuration at the
// first such step of the path is the next cut set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TracePack.h"
#include "engines/core/param/SetFamily.h"
#include "safety/core/sa/saPointUnion.h"
#include "safety/core/sa/saPrint.h"

class BddEnc;
class FaultTree;
class NodeSeq;
class Prop;
class Prop_Rewriter;
class Trace;
struct TraceStepRecord;
struct Node;

// The options every bounded engine takes from its command.
struct SaBoundedOptions {
  int bound = 10;          // -k
  int loop = 0;            // -l (a loop value; SBMC covers every loop)
  int max_cut_sets = 0;    // -T, 0 for no limit
  bool build_tree = false; // -t
  bool order_tree = true;  // not -Q
  bool traces = false;     // -e
  bool dynamic = false;    // -d
  int failures = -1;       // -N: at most that many active failures, -1 for no limit
  const char* prefix = "";
  // SMT engines: the model's states may have no BDD (infinite domains), so
  // cut sets are read from the failure variables alone.
  bool bdd_states = true;
  // Off (-M): the full failure assignments found are kept, not minimised.
  bool minimise = true;
  // The property is the negation of an LTL top-level event (fault
  // isolation's -L): the event is that LTL formula, taken as it is (no
  // boolean check, no rewriting); the search is for counterexamples of the
  // property itself.
  bool ltl_event = false;
};

// The options of a command's arguments (the SMT engines set their two
// fields after).
SaBoundedOptions sa_bounded_options(int k, int l, int max_cut_sets, bool build_tree, bool order, bool traces,
                                    bool dynamic, int failures, const char* prefix);

class SaBoundedFt {
 public:
  // Takes the event of prop (rewritten when it reads inputs or next
  // states, with machines of the given kinds). *ok is false after a message
  // when the event is not a boolean expression.
  SaBoundedFt(PellumEnv* env, Prop* prop, int fsm_kinds, const SaBoundedOptions& options, bool* ok);
  ~SaBoundedFt();
  SaBoundedFt(const SaBoundedFt&) = delete;
  SaBoundedFt& operator=(const SaBoundedFt&) = delete;

  PellumEnv* env() const { return env_; }
  // The property the engine works on (rewritten or a copy) and its event
  // (with ltl_event, the LTL formula the property negates).
  Prop* work() const { return work_; }
  Node* tle() const { return tle_; }
  // The search property NOT (F tle), with ltl_event NOT tle: never
  // registered in the database.
  Prop* search() const { return search_; }
  NodeSeq* failure_vars() const { return vars_; }
  const SaBoundedOptions& options() const { return options_; }

  // The target state condition tle & !cs_1 & ... & !cs_n, as an expression
  // of the model and booleanized.
  Node* target_expr() const;
  Node* target_condition() const;
  // Its parts booleanized: the event, and the negation of cut set j.
  Node* event_condition() const;
  Node* unblocked_condition(std::size_t j) const;

  // The cut set of a path reaching the target; false when the search ends
  // (limit reached, or the empty cut set explains every path). The trace,
  // registered, is packed once read: its steps handed out before are gone.
  bool take_trace(Trace* trace);
  // The same from the failure variables' values at the trace's last step.
  bool take_last_config(Trace* trace);
  // Packs a registered trace of the run that the engine has read and
  // printed (one whose cut set came through take_failure_values).
  void pack_trace(Trace* trace) { packer_.pack(trace); }
  // The packer of the run's traces, for an engine that makes them packed.
  TracePacker* packer() { return &packer_; }
  // The same from the failure variables' values, in their order (null for
  // a variable with no value).
  bool take_failure_values(const std::vector<Node*>& values);
  int found() const { return found_; }
  // The cut sets found so far, as expressions.
  const std::vector<Node*>& cut_sets() const { return blocks_; }
  // "-- no further mcs found" / "-- no mcs found".
  void print_exhausted() const;

  // Minimises, lists (example traces of the kind when -e), and builds
  // the tree. 0 or the listing's failure.
  int finish(SaTraceKind trace, FaultTree** out_tree, bdd_ptr* out_bdd);

 private:
  PellumEnv* env_;
  SaBoundedOptions options_;
  Prop* original_;
  Prop_Rewriter* rewriter_ = nullptr;
  Prop* copy_ = nullptr;
  Prop* work_ = nullptr;
  Prop* search_ = nullptr;
  Node* tle_ = nullptr;
  BddEnc* enc_ = nullptr;
  DDMgr* dd_ = nullptr;
  NodeSeq* vars_ = nullptr;
  BddHandle fcube_;
  BddHandle nfcube_;
  BddHandle union_;
  // The event's states (made on first use), and the states outside the
  // first folded_ cut sets, the others conjoined only when a step is tested
  // against the target.
  BddHandle event_;
  BddHandle unblocked_;
  std::size_t folded_ = 0;
  const BddHandle& event_diagram();
  bool event_ok_ = false;      // the event is a boolean expression
  std::vector<Node*> blocks_;  // the cut sets found, as expressions
  // Per failure variable (in the order of vars_): the diagram of each
  // equality "variable = value" met so far, made once per run.
  struct Literal {
    Node* value;
    BddHandle bdd;
    bool cube;  // its diagram is a cube, of the literals below
    std::vector<std::pair<unsigned, bool>> bits;
    Node* equal;  // the equality
  };
  std::vector<std::list<Literal>> literals_;
  // The literal of each truth value met, at 2 i + (value TRUE), null
  // before.
  std::vector<const Literal*> truth_literals_;
  // By the same slots, for a truth value whose literal is one diagram bit:
  // the value, its equality and the bit (value null: none).
  struct TruthBit {
    Node* value = nullptr;
    Node* equal = nullptr;
    std::pair<unsigned, bool> bit;
  };
  std::vector<TruthBit> truth_bits_;
  // The slot of variable i holding a truth value.
  const TruthBit& truth_of(std::size_t i, Node* value) const;
  const Literal& literal(std::size_t i, Node* v, Node* value);
  // The failure variables in their order, and whether each has TRUE as its
  // nominal value (empty when none has).
  std::vector<Node*> vars_list_;
  std::vector<bool> nominal_true_;
  const std::vector<Node*>& var_list();
  // A step's truth values of the diagram variables, read off the values
  // of its state and frozen variables (each value's bits decoded once per
  // run): -1 where unknown; owners_ names the variable of each bit met.
  struct StepBits {
    Node* value;
    bool cube;  // the equality's diagram is a cube, its bits below
    std::vector<std::pair<unsigned, bool>> bits;
  };
  std::unordered_map<Node*, std::vector<StepBits>> step_bits_;
  std::vector<Node*> owners_;
  std::vector<signed char> point_;
  std::vector<int> touched_;
  bool point_read_ = false;  // every variable of the step is in point_
  const StepBits& step_bits(Node* symbol, Node* value);
  void put_bits(const StepBits& b);
  void read_point(Trace* trace, TraceStepRecord* step);
  int bit_at(std::size_t index, Trace* trace, TraceStepRecord* step);
  int evaluate(const BddHandle& f, Trace* trace, TraceStepRecord* step);
  void fold_cut_sets();
  int event_at(Trace* trace, TraceStepRecord* step);
  bool event_as_define_ = false;  // the event's value comes from its define
  bool in_target(Trace* trace, TraceStepRecord* step);
  int found_ = 0;
  bool take_config(BddHandle config);
  // Takes the failure configuration at a step of a trace (every failure
  // variable with no value there left free).
  bool take_step(Trace* trace, TraceStepRecord* step);
  bool keep_config(const BddHandle& config, Node* cs, int order);
  // The single configurations kept whose diagrams are cubes: they join
  // union_ together (fold_points) when the union is read, not one
  // disjunction per path.
  SaPointUnion points_;
  void fold_points() { union_ = points_.fold(dd_, union_); }
  // The failures on in each point kept, to tell whether the points are their
  // own minimal configurations; whether every configuration kept is a point.
  std::unique_ptr<SetFamily> point_sets_;
  bool only_points_ = true;
  // The places of the failure variables (in their order) in the language
  // of the traces read (held).
  TraceLanguageRef var_places_of_;
  std::vector<TracePlace> var_places_;
  // By section (frozen, state, input): the failure variable at each place
  // (-1: none), and the values the last step read by the arrays held there
  // (valid while seen_valid_), each path's values kept in step_values_.
  std::vector<int> var_at_[TRACE_SECTION_INPUT_VAR + 1];
  std::vector<Node*> seen_[TRACE_SECTION_INPUT_VAR + 1];
  bool seen_valid_ = false;
  bool places_in_arrays_ = true;  // no failure variable is placed outside those sections
  // Scratch of each path taken, kept from one to the next.
  std::vector<Node*> step_values_;
  std::vector<const Literal*> equalities_;
  std::vector<const std::vector<std::pair<unsigned, bool>>*> runs_;
  std::vector<bool> on_;
  // The last point take_truth_point read: per failure variable its value
  // (kUnread before), bit and whether it failed; the failed ones in order.
  std::vector<Node*> point_values_;
  std::vector<std::pair<unsigned, bool>> point_bits_;
  std::vector<bool> point_on_;
  std::vector<std::size_t> point_failed_;
  // Its bits' variables, and the places of its positive bits in order.
  std::vector<unsigned> point_vars_;
  std::vector<std::size_t> point_ones_;
  // The failed places of the last cut set take_truth_point made, in order,
  // and the conjunction of each of its beginnings (of the first j + 1
  // failures at j).
  std::vector<std::size_t> conjoined_failed_;
  std::vector<Node*> conjoined_;
  static inline Node* const kUnread = reinterpret_cast<Node*>(std::uintptr_t{1});
  bool keep_cut_set(Node* cs, int order);
  // take_failure_values on a path of truth values whose bits are all in
  // truth_bits_ (false, nothing kept, on any other); *go_on its answer.
  bool take_truth_point(const std::vector<Node*>& values, bool* go_on);
  void add_to_cut_set(Node* v, Node* value, Node** cs, int* order) const;
  int first_trace_ = 0;
  // The run's counterexamples stay registered, packed once taken.
  TracePacker packer_;
};

// The CNF variables of the boolean failure variables at time k, in their
// order, for the solver's preferred decisions, and the same in the order of
// the event: by the levels of their bits in the diagram order (chosen from
// the event's structure), when a BDD encoding is given. Each variable's BE
// index at a time is found once per run; the list is made again only when
// one of their CNF variables changed (a variable the conversion had not
// met).
class LinkedStack;
class BeEnc;
class SatSolver;
class SaPreferredVars {
 public:
  SaPreferredVars(BeEnc* enc, NodeSeq* vars, BddEnc* bdd = nullptr) : enc_(enc), vars_(vars), bdd_(bdd) {}
  // Lent until the next call.
  LinkedStack* at(int k);
  // Has the solver, whose preferred variables are the list of time k
  // (made by at(k)) decided by activity, decide them in the event's order
  // instead: related failures one after the other, so that a blocking
  // clause undoes few of the decisions a kept trail holds.
  void decide_in_order(SatSolver* solver, int k);
  // The CNF literals that hold at their nominal values the variables of the
  // list of time k that the last model of a solver has there (made by
  // at(k)): assumed on the search, they leave it the failures of that
  // model alone.
  void nominal_in_model(SatSolver* solver, int k, std::vector<int>* literals) const;

 private:
  struct StackFree {
    void operator()(LinkedStack* s) const;
  };
  struct AtTime {
    bool known = false;
    std::vector<int> indices;   // BE indices of the variables at the time
    std::vector<bool> true_first;  // per index: its variable's nominal value is TRUE
    std::vector<int> literals;  // their CNF variables when the list was made
    // The positions of the variables in the event's order, and the CNF
    // variables on the list in that order.
    std::vector<std::size_t> by_event;
    std::vector<int> listed;
    bool all_numbered = false;  // every one of them is a CNF variable
    std::unique_ptr<LinkedStack, StackFree> list;
  };
  BeEnc* enc_;
  NodeSeq* vars_;
  BddEnc* bdd_;
  std::vector<AtTime> times_;
  // The level of a failure variable's bit in the diagram order (the
  // event's order), INT_MAX for none.
  int event_level(Node* v) const;
};
