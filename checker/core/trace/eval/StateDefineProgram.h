// The state defines of a trace language compiled once into a straight-line
// program over the frozen and state variables' values, for languages whose
// state defines are propositional combinations, case expressions, sums and
// comparisons of small integers over boolean variables (the gates of a
// circuit or of a fault tree, counts of failures). Running it on a step
// gives each define the value the define evaluator would compute from its
// body: an operand without a value (an unassigned variable, a define that
// is not plain, a case without a branch taken) leaves the define without
// one. A define is compiled when a run first wants its value, so that the
// thousands of gates no printer shows cost nothing; when a wanted define is
// beyond the program's operators, the evaluator takes the language's steps
// from then on. A run keeps the results of the run before on a step of the
// same kind (a trace's first step, or a later one) where the values read
// did not change, and computes again only what the changed ones reach (the
// steps of a trace, and the traces of one run, mostly differ in a few
// variables).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"

struct TraceLanguage;

class StateDefineProgram {
 public:
  // The program of the state defines of the trace's language (never
  // volatile), none compiled yet; usable() turns false once a wanted
  // define is beyond the program's operators.
  explicit StateDefineProgram(const Trace* trace);
  bool usable() const { return usable_; }
  bool compiled_for(const std::shared_ptr<const TraceLanguage>& lang) const { return language_.lock() == lang; }
  // Stores the value of every state define of the step that `wanted`
  // accepts (null: all) and that has none yet, compiling those not
  // compiled. False, with nothing stored, when one of them is beyond the
  // program or a boolean variable holds something else than a truth
  // value: the evaluator takes the step.
  bool run(Trace* trace, TraceStep step, const std::function<bool(Node*)>& wanted);
  // How many state defines are compiled so far.
  int compiled_defines() const { return compiled_; }
  // How many instructions the runs computed, all told.
  long long computed() const { return computed_; }

 private:
  enum class Op : unsigned char {
    kUnknown,  // no value
    kConst,
    kFrozen,  // a frozen variable's value, by its index
    kState,   // a state variable's value at the step, by its index
    kNot,
    kAnd,
    kOr,
    kIff,
    kXor,
    kImplies,
    kCase,  // a ? b : c
    kPlus,
    kMinus,
    kEqual,
    kNotEqual,
    kLt,
    kLe,
    kGt,
    kGe,
  };
  struct Instr {
    Op op;
    int a = 0, b = 0, c = 0;  // operand slots, or the variable's index
    long long constant = 0;
  };
  // Compiles the define at this place of the state define section (false:
  // beyond the program).
  bool compile_define(std::size_t d);
  // The slot of an expression, compiled once (-1: beyond the program).
  int compile(Node* e);
  int compile_symbol(Node* e);
  int add(Instr instr, int type);
  static constexpr int kBool = 1, kInt = 2, kAny = 3;  // a slot's type; kAny: no value

  std::weak_ptr<const TraceLanguage> language_;
  SymbTable* st_ = nullptr;
  bool usable_ = false;
  std::vector<Instr> code_;   // slot i holds the result of code_[i]
  std::vector<int> types_;    // by slot
  std::vector<int> outputs_;  // by place in the state define section: its slot, kNotCompiled
  static constexpr int kNotCompiled = -2;
  std::vector<Node*> defines_;
  int compiled_ = 0;
  long long computed_ = 0;
  std::vector<long long> values_;
  std::vector<char> known_;
  // The results of the last run that ended well hold for its first held_
  // instructions (all or none): by instruction, the value a load read then.
  std::size_t held_ = 0;
  std::vector<Node*> loaded_;
  // Made by a full run: the users of each instruction (those of i at
  // users_[user_start_[i] .. user_start_[i + 1])), and the loads of each
  // frozen and each state variable (of state variable j at
  // state_loads_[state_load_start_[j] .. state_load_start_[j + 1]), the
  // frozen ones alike); the frozen and state values the last run read,
  // every variable's: a run finds the variables that changed by telling
  // the two arrays apart.
  std::vector<int> frozen_load_start_;
  std::vector<std::size_t> frozen_loads_;
  std::vector<Node*> last_frozen_;
  std::vector<int> state_load_start_;
  std::vector<std::size_t> state_loads_;
  std::vector<Node*> last_state_;
  std::vector<int> user_start_;
  std::vector<int> users_;
  // The instructions queued to be computed again, a bit each (computed
  // lowest first).
  std::vector<std::uint64_t> queued_;
  // Computes instruction i from its operands or the step's value (false: a
  // boolean variable holds something else than a truth value).
  bool compute(std::size_t i, Trace* trace, TraceStep step);
  void index_users();
  // By place in the state define section, what the last run that ended
  // well stores there when every define is wanted: the truth value of a
  // compiled define with a value, else null. A step without define values
  // takes it in one copy. Kept in step with the results: a kept run
  // updates the places of the instructions whose result changed (changed_).
  std::vector<Node*> stored_;
  std::size_t stored_count_ = 0;  // of them not null
  // The places whose define is instruction i: at
  // define_at_[define_start_[i] .. define_start_[i + 1]).
  std::vector<int> define_start_;
  std::vector<int> define_at_;
  int stored_for_ = -1;  // compiled_ when stored_ was made (-1: never)
  Node* stored_truth_[2] = {nullptr, nullptr};
  std::vector<std::size_t> changed_;
  // Makes stored_ and the index of the places again, or updates the places
  // of changed_.
  void store_results(bool fresh, Node* const truth[2]);
  // Two sets of the results above (values_ to stored_truth_): those of the
  // runs on a trace's first step, and those of the runs on later steps (a
  // trace's first step is mostly much like the last trace's first step,
  // the initial state, and its next step much like the last trace's last
  // step). The members hold the set of current_; the other one is parked.
  struct Results {
    std::vector<long long> values;
    std::vector<char> known;
    std::size_t held = 0;
    std::vector<Node*> loaded;
    std::vector<Node*> last_frozen;
    std::vector<Node*> last_state;
    std::vector<Node*> stored;
    std::size_t stored_count = 0;
    int stored_for = -1;
    Node* stored_truth[2] = {nullptr, nullptr};
  };
  Results parked_;
  int current_ = 0;
  // Has the members hold the results of set c.
  void switch_to(int c);
  std::unordered_map<Node*, int> memo_;  // expression -> slot
  const TraceLanguage* lang_ = nullptr;  // the language's (alive while the program is used: compiled_for)
};
