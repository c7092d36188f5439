// The state defines of a trace language compiled once into a straight-line
// program over the frozen and state variables' values, for languages whose
// state defines are propositional combinations, case expressions, sums and
// comparisons of small integers over boolean variables (the gates of a
// circuit or of a fault tree, counts of failures). Running it on a step
// gives each define the value the define evaluator would compute from its
// body: an operand without a value (an unassigned variable, a define that
// is not plain, a case without a branch taken) leaves the define without
// one. Languages with anything else in their state defines keep the
// evaluator.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"

struct TraceLanguage;

class StateDefineProgram {
 public:
  // Compiles the state defines of the trace's language (never volatile);
  // usable() is false when some define is beyond the program's operators.
  explicit StateDefineProgram(const Trace* trace);
  bool usable() const { return usable_; }
  bool compiled_for(const std::shared_ptr<const TraceLanguage>& lang) const { return language_.lock() == lang; }
  // Stores the value of every state define of the step that `wanted`
  // accepts (null: all) and that has none yet. False, with nothing stored,
  // when a boolean variable holds something else than a truth value: the
  // evaluator takes the step.
  bool run(Trace* trace, TraceStep step, const std::function<bool(Node*)>& wanted);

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
  std::vector<int> outputs_;  // by place in the state define section: its slot
  std::vector<Node*> defines_;
  std::vector<long long> values_;
  std::vector<char> known_;
  std::unordered_map<Node*, int> memo_;  // expression -> slot while compiling
  const TraceLanguage* lang_ = nullptr;  // while compiling
};
