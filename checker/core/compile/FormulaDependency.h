// Formula dependencies: which symbols an expression reaches.
//
// A master walker with two walkers (core SMV nodes and PSL nodes) computes
// the set of fully qualified names an expression depends on, expanding
// defines, array defines, variable arrays and formal parameters, filtered by
// the kinds of symbols the caller asks for. Results are memoised per symbol
// table in the handled hash "fdh", which is emptied when a symbol is removed.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/assoc.h"

class SymbTable;

// Filter bits (OR them together).
inline constexpr int VFT_CURRENT = 1;
inline constexpr int VFT_NEXT = 2;
inline constexpr int VFT_INPUT = 4;
inline constexpr int VFT_FROZEN = 8;
inline constexpr int VFT_DEFINE = 16;
inline constexpr int VFT_FUNCTION = 32;
inline constexpr int VFT_CONSTANTS = 64;
inline constexpr int VFT_CNIF = VFT_CURRENT | VFT_NEXT | VFT_INPUT | VFT_FROZEN;

// Time values of the walk.
inline constexpr int DEPENDENCY_NO_TIME = -2;
inline constexpr int DEPENDENCY_NEXT_TIME = -1;

class FormulaDependency : public MasterNodeWalker {
 public:
  explicit FormulaDependency(PellumEnv* env) : MasterNodeWalker(env) {}
  ~FormulaDependency() override = default;
};

// A walker that can answer the dependency question for its node range.
class DependencyBase : public NodeWalker {
 public:
  DependencyBase(PellumEnv* env, const char* name, int low, int count, bool handles_null)
      : NodeWalker(env, name, low, count, handles_null) {}
  // Dependencies of expr (new set, owned by the caller).
  virtual Set_t get_dependencies(SymbTable* st, Node* expr, Node* context, int filter,
                                 bool preserve_time, int time, hash_ptr memo);

 protected:
  ~DependencyBase() override = default;
};

// Package life cycle: the master stored under "+>_dependency".
void FormulaDependency_Pkg_init(PellumEnv* env);
void FormulaDependency_Pkg_quit(PellumEnv* env);

FormulaDependency* FormulaDependency_create(PellumEnv* env);
void FormulaDependency_destroy(FormulaDependency* self);
Set_t FormulaDependency_get_dependencies(FormulaDependency* self, SymbTable* st, Node* formula,
                                         Node* context, int filter, bool preserve_time);
Set_t FormulaDependency_get_formulae_dependencies(FormulaDependency* self, SymbTable* st,
                                                  Node* first, Node* second, Node* third,
                                                  int filter, bool preserve_time);
Set_t FormulaDependency_get_vars(FormulaDependency* self, SymbTable* st, Node* formula,
                                 Node* context);

// Recursion entry of the walkers for sub-expressions.
Set_t DependencyBase_get_dependencies(DependencyBase* self, SymbTable* st, Node* expr,
                                      Node* context, int filter, bool preserve_time, int time,
                                      hash_ptr memo);

// Compile-level entry points.
Set_t Compile_get_expr_dependencies(SymbTable* st, Node* expr, Node* context, int filter,
                                    bool preserve_time);
Set_t Compile_get_expr_vars(SymbTable* st, Node* expr, Node* context);
Set_t Compile_get_formulae_dependencies(SymbTable* st, Node* first, Node* second, Node* third,
                                        int filter, bool preserve_time);

// A step of the flat cone walks below: a node to read, whether it lies
// under a next, and whether the step is the end of the node's cone.
// A leaving step may name the slot of the node's summary (the first-variable
// walk's), so that leaving the node reads it without a second search.
struct FlatWalkStep {
  FlatWalkStep(Node* n, bool next, bool leave, unsigned summary_slot = 0)
      : node(n), in_next(next), leaving(leave), slot(summary_slot) {}
  Node* node;
  bool in_next;
  bool leaving;
  unsigned slot;
};

// What a flat identifier names for the walks below: not looked up yet, a
// variable, a define declared without a context, or anything else.
enum class FlatIdentifierKind : unsigned char { unknown, other, variable, define };

// The variables of flat expressions (filter VFT_CNIF, no time kept), in the
// order Compile_get_expr_dependencies gives them, by one walk over each
// expression's cone: a node already met (for this or an earlier expression
// of the same walk) adds nothing new. It answers expressions made of
// boolean connectives, assignments, next and init over variables, truth
// values, numbers and defines declared without a context; for anything
// else (a nested next, a circular define, any other symbol or connective)
// it answers false, and the caller asks Compile_get_expr_dependencies. The
// walk fills no memo, so its cost is the size of the cones it reads.
class FlatVarsWalk {
 public:
  explicit FlatVarsWalk(SymbTable* st) : st_(st) {}
  // The variables of expr into vars (cleared first), each once, in order of
  // first occurrence; false when the walk cannot answer.
  bool vars_of(Node* expr, std::vector<Node*>& vars);

 private:
  using Step = FlatWalkStep;
  // What the walk knows of a node: the rounds (expressions) in which it was
  // met and its cone read; for an identifier, what it names, found once for
  // the whole walk. A walk over a circuit marks millions of nodes: a mark
  // takes 16 bytes, and the round in which a variable was listed is kept
  // apart, for the variables only.
  using Kind = FlatIdentifierKind;
  static constexpr unsigned kRoundBits = 29;
  struct Mark {
    unsigned met = 0;
    unsigned done : kRoundBits = 0;
    unsigned refused : 1 = 0;  // the walk cannot answer an expression reaching it
    unsigned kind_bits : 2 = 0;
    Node* target = nullptr;  // the variable's name, or the define's body
    Kind kind() const { return static_cast<Kind>(kind_bits); }
  };
  static_assert(sizeof(Mark) <= 16, "FlatVarsWalk: a mark per node of a circuit's cone");
  bool read(Node* expr, std::vector<Node*>& vars);
  Mark& classified(Node* identifier);
  // The mark of a node, made on first use. A reference stays valid until the
  // next call.
  Mark& mark_of(const Node* node) { return marks_[node]; }

  SymbTable* st_;
  unsigned round_ = 0;
  Node* refused_at_ = nullptr;  // the node read last (the refusing one, on a refusal)
  NodeAddressTable<Mark> marks_;
  NodeAddressTable<unsigned> listed_;  // variable name -> the round it was last listed in
  std::vector<Step> stack_;
};

// The first of the variables flat expressions depend on, by the caller's
// ranks (the lowest rank first), with one memoised walk over the union of
// their cones: the answer of every node read is kept for the later
// expressions, so the cost is the size of that union. It reads what
// FlatVarsWalk reads (boolean connectives, assignments, next and init over
// variables, truth values, numbers, defines declared without a context)
// and also choices (case and if-then-else, their arms and a missing
// default) and sets of values, and answers false for anything else, and
// for a next inside a next.
class FlatFirstVarWalk {
 public:
  explicit FlatFirstVarWalk(SymbTable* st) : st_(st) {}
  // Gives var the rank (1 for the first); unranked variables do not count
  // as first, but still count as variables. A rank names one variable.
  void rank(Node* var, unsigned rank);
  // Whether expr depends on a variable at all (*any), and the ranked one of
  // lowest rank (*first, null when none is ranked); false when the walk
  // cannot answer.
  bool first_var(Node* expr, bool* any, Node** first);
  // Makes room for the summaries of `nodes` nodes at once.
  void reserve(std::size_t nodes) { summaries_.reserve(nodes); }

 private:
  enum class State : unsigned char { unknown, open, done, refused };
  // What the walk knows of a node, in eight bytes (a circuit's cones hold
  // hundreds of thousands of nodes): the lowest rank in its cone (0: no
  // ranked variable; the variable is ranked_[rank]; a variable's name holds
  // its own rank), whether a variable or a next occurs in it.
  struct Summary {
    unsigned rank = 0;
    bool any = false;
    bool has_next = false;
    State state = State::unknown;
  };
  using Step = FlatWalkStep;
  // The answers of the nodes left last, which their user takes when it is
  // left (its operands in order, the last on top). A negation or an initial
  // value is read as its operand and keeps no summary.
  void combine(Node* node, std::size_t slot);
  // Forgets the nodes still open, so that a later expression reads them again.
  bool refuse();

  SymbTable* st_;
  // Filled up to three quarters: the estimate it is reserved for bounds a
  // circuit's cones from above (many gates lie in no conjunct's cone), and a
  // table read at random costs its size in fresh pages and cache misses.
  NodeAddressTable<Summary, 3> summaries_;
  std::vector<Node*> ranked_;  // rank -> variable
  std::vector<Step> stack_;
  std::vector<Summary> answers_;
};
