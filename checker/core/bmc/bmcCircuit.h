// Unrolling a simplified circuit frame by frame: the step of the
// transition relation is split into its conjuncts, and each conjunct that
// defines a next-state bit as a function of the current frame (next(v) <->
// f) becomes that bit's next-state function; the other conjuncts stay
// constraints. Each frame's state bits are then the previous frame's
// functions, built in a structurally hashed and-inverter graph that folds
// constants and equal or complementary operands as it goes, so that the
// constants of the initial states simplify the first frames and each
// frame shares what it computes with the others. Only the cone of what is
// asked (a property's bit at a frame, a constraint) is converted to CNF, on
// demand, cut by cut: a node takes in the nodes below it that nothing else
// reads while its inputs stay few, and gets one variable and the clauses of
// the prime implicants of its function and of its complement over them (a
// multiplexer or a small mixed cone each one variable, a conjunction of
// three one variable); an exclusive or keeps a variable of its own, and
// state bits, which later frames read, are always cut points. A counterexample is read back by evaluating
// the graph under the solver's model, so every state bit of every frame
// gets the value the transition functions give it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/sat/SatSolver.h"

class BeEnc;
class BeFsm;
struct Rbc;

class BmcCircuitUnroller {
 public:
  // `property` is an untimed BE over current-state, frozen and input bits.
  BmcCircuitUnroller(BeEnc* enc, BeFsm* fsm, be_ptr property);

  // False when the property reads next-state bits (the unrolling does not
  // apply; the caller takes another road).
  bool usable() const { return usable_; }

  // Forces in `group` the initial-state conjuncts that are not plain
  // values of state bits (those are folded into frame 0).
  void assert_init(SatSolver* solver, SatSolverGroup group);
  // The CNF literal of the property at frame t (its clauses permanent).
  int property_at(SatSolver* solver, int t);
  // Forces in `group` the constraints of the step from frame t to t + 1.
  void assert_step(SatSolver* solver, SatSolverGroup group, int t);

  // The values of the model's bits in a satisfying assignment of `model`
  // (the solver's CNF literals), as CNF literals of the BE encoding: every
  // state and frozen bit at times 0..k and every input bit at times
  // 0..k-1, as a trace of bound k reads them.
  std::vector<int> model_literals(const std::vector<int>& model, int k);

  // The bound from which every frame asks the same question over inputs of
  // its own, so that once a window from there on is refuted every deeper
  // one is: 0 when the property reads input bits and constants only, 1 when
  // it reads state bits whose next-state functions read input bits and
  // constants only (a property over inputs that the checks turn into a
  // monitor bit), -1 otherwise; always -1 with step constraints or initial
  // states that read inputs.
  int repeats_from() const;

  // The number of and-nodes built so far (for tests).
  size_t and_count() const { return nodes_.size() - 1 - leaves_.size(); }

  // The CNF variables given to graph nodes so far (for tests).
  size_t cnf_var_count() const { return cnf_vars_; }
  // The clauses of the nodes converted so far (for tests).
  size_t cnf_clause_count() const { return cnf_clauses_; }

  // Appends the clauses of out <-> f(inputs) on CNF literals (each clause
  // ended by 0), f given by its truth table over `count` inputs (at most
  // kCutInputs; bit i is f where input j takes bit j of i): one clause per
  // prime implicant of f and of its complement, so that unit propagation
  // decides the output whenever the decided inputs do.
  static constexpr int kCutInputs = 6;
  static void cut_clauses(const int* inputs, int count, std::uint64_t truth, int out, std::vector<int>* clauses);

 private:
  using Edge = std::uint32_t;  // node * 2 + complement; node 0 is false
  static constexpr std::uint32_t kLeaf = 0xffffffffu;
  static constexpr Edge kNone = 0xffffffffu;
  struct Node {
    std::uint32_t a, b;  // operands of an and; a == kLeaf: b is the bit's untimed BE index
  };
  // The untimed circuits, numbered once: operands are signed template
  // edges (id * 2 + complement).
  enum class Kind : unsigned char { kTrue, kLeaf, kCurr, kNext, kAnd, kIff, kIte };
  struct Template {
    Kind kind;
    int index;            // kLeaf: untimed BE index; kCurr / kNext: state position
    std::uint32_t op[3];  // operands of kAnd / kIff (two) and kIte (condition, then, else)
  };

  // The signed template edge of f, numbering its cone on first sight.
  std::uint32_t template_of(Rbc* f);
  // A new node, not yet converted and read by none.
  void add_node(Node node);
  Edge make_and(Edge x, Edge y);
  static std::uint64_t key_of(Node n) { return (static_cast<std::uint64_t>(n.a) << 32) | n.b; }
  // The leaf of an input, frozen or free state bit at frame t. The leaves
  // get CNF variables of their own: the BE encoding's frames (every bit of
  // the model, timed) are made only when a counterexample is read back.
  std::uint64_t leaf_key(int untimed_index, int t) const;
  Edge timed_leaf(int untimed_index, int t);
  // The graph of a template edge at frame t (next-state bits read frame t + 1).
  Edge eval(std::uint32_t root, int t);
  // The state bit at position p of frame t, or kNone when it waits for
  // the template edge *need at frame *need_t.
  Edge state_bit(int p, int t, std::uint32_t* need, int* need_t);
  Edge* memo(std::uint32_t id, int t);
  // How a node is converted: the and-nodes below it that nothing else
  // reads and that are not converted yet are taken in while its inputs
  // (the cut) stay at most kCutInputs; it gets one variable and the
  // clauses of its function over the cut.
  struct Gate {
    std::vector<std::uint32_t> inputs;  // nodes
    std::uint64_t truth = 0;
  };
  static constexpr int kMaxTakenIn = 16;
  // The most inputs of a cut whose function is a conjunction or a
  // disjunction of literals.
  static constexpr int kConjunctionInputs = 3;
  // Truth tables over six inputs: input j, and the constant true.
  static constexpr std::uint64_t kInputTruth[kCutInputs] = {0xaaaaaaaaaaaaaaaaULL, 0xccccccccccccccccULL,
                                                            0xf0f0f0f0f0f0f0f0ULL, 0xff00ff00ff00ff00ULL,
                                                            0xffff0000ffff0000ULL, 0xffffffff00000000ULL};
  static constexpr std::uint64_t kAllTruth = ~std::uint64_t{0};
  bool is_and(Edge e) const;
  void gate_of(std::uint32_t n, Gate* g);
  // The first conjunction of n when n is the complement of an exclusive or
  // of two signals (both conjunctions read only by n and unconverted);
  // kNotXor otherwise.
  static constexpr std::uint32_t kNotXor = 0xffffffffu;
  std::uint32_t xor_of(std::uint32_t n) const;
  static bool is_conjunction(const std::vector<std::uint16_t>& cubes);
  // An and-node's own clauses: three, over seven literals.
  static constexpr int kAndLiterals = 7;
  static int literal_count(const std::vector<std::uint16_t>& cubes);
  const std::vector<std::uint16_t>& cubes_of(std::uint64_t truth, int count);
  // The truth table of edge e over the gate's inputs (e in its cone).
  std::uint64_t truth_of(Edge e, const Gate& g) const;
  // The prime implicants of f and of !f over `count` inputs, each as bits
  // 0-5 the inputs it reads, 6-11 those read true, 12 set for f's own.
  static std::vector<std::uint16_t> prime_cubes(std::uint64_t truth, int count);
  static void clauses_of(const std::vector<std::uint16_t>& cubes, const int* inputs, int out,
                         std::vector<int>* clauses);
  // The CNF literal of e, its cone converted into the permanent group.
  int encode(SatSolver* solver, Edge e);
  void force(SatSolver* solver, SatSolverGroup group, Edge e);
  void split(Rbc* f, std::vector<Rbc*>& conjuncts);
  // Renumbers the templates: the cone of the property and the constraints
  // first, through the state bits' functions.
  void number_cone_first();
  bool reads_next(std::uint32_t root) const;
  bool reads_next_init() const;
  // Whether the cone of a template edge holds a node that `hit` accepts.
  template <typename Hit>
  bool cone_has(std::uint32_t root, Hit hit) const;

  BeEnc* enc_;
  BeMgr* mgr_;
  bool usable_ = true;
  std::vector<int> state_;                 // [position] untimed current-state index
  std::unordered_map<int, int> position_;  // untimed current- or next-state index -> position
  std::vector<Template> templates_;
  // Uncomplemented vertex -> id, while the constructor numbers the circuits.
  std::unordered_map<Rbc*, std::uint32_t> template_id_;
  std::uint32_t property_ = 0;
  std::vector<std::uint32_t> next_fn_;   // [position] signed template edge, kNone when none
  std::vector<bool> is_next_fn_;         // [template] the function of some state bit
  std::vector<signed char> init_value_;  // [position] -1 free, 0 / 1 the initial value
  std::vector<std::uint32_t> init_constraints_;
  std::vector<std::uint32_t> step_constraints_;
  std::vector<std::uint32_t> curr_;      // [position] the template edge of the bit
  std::vector<std::vector<Edge>> memo_;  // [t][template id] the graph at frame t, kNone unknown

  std::vector<Node> nodes_;
  std::vector<int> cnf_;                    // [node] CNF variable, 0 when not converted
  std::vector<unsigned char> refs_;         // [node] the and-nodes that read it: 0, 1 or 2 for more
  std::vector<std::uint32_t> strash_;       // and-nodes by open addressing over their operands
  size_t strash_used_ = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> leaves_;  // leaf_key -> node
  std::vector<int> clauses_;                       // scratch
  size_t cnf_vars_ = 0;
  size_t cnf_clauses_ = 0;
  // [inputs] truth table -> prime cubes
  std::unordered_map<std::uint64_t, std::vector<std::uint16_t>> cubes_[kCutInputs + 1];
};
