// Vantor DD: a binary and algebraic decision-diagram package.
//
// One Manager owns a shared store of nodes used by BDDs (with complement
// edges) and ADDs (without).  A node is (variable index, reference count,
// then child, else child), or a leaf holding a pointer-sized value (an
// expression pointer of the client, or an integer stored in the pointer).
// A handle (Ref) is a node pointer whose lowest bit is the complement flag;
// the then child of every stored node is regular, so two handles are equal
// exactly when they denote the same function.
//
// Contract shared by every operation of the Manager:
//  * Every member function that returns a Ref returns it REFERENCED ONCE;
//    the caller owns that reference and gives it back with deref().  The
//    exceptions are the borrowed accessors one(), logic_zero(), add_true(),
//    add_false(), add_number_one(), add_number_zero(), then_of(), else_of(),
//    which reference nothing.
//  * Arguments are borrowed: no operation releases what it was given.
//  * An operation that cannot produce a result (a malformed operand, a null
//    handle, a leaf operator that answers null) returns nullptr and leaves
//    the manager usable; misuse is described on the error stream.
//  * The type-error and fatal-error callbacks may throw; the manager stays
//    consistent (intermediate nodes simply become garbage).
//  * Garbage collection and dynamic reordering happen only at the entry of
//    a top-level operation, or when an operation that makes many nodes is
//    stopped (under dynamic reordering) to reorder and run again from the
//    start; so handles the caller holds referenced are never invalidated;
//    unreferenced handles may be reclaimed at the next operation.  Reordering keeps every node's
//    identity and function, but the children of a node may change: a child
//    read with then_of()/else_of() must be referenced before it is passed
//    to an operation, unless reordering is held off (NoReorder).
//  * Leaf operators and visitors must not call back into the manager.
//  * Single-threaded: one manager is used by one thread at a time.
//
// Example (compiled as a test in dd/tests/ExampleTest.cpp):
//
//   dd::Manager m;                           // no variables yet
//   dd::Ref x = m.ithvar(0), y = m.ithvar(1);
//   dd::Ref f = m.bdd_and(x, y);             // x & y, referenced
//   dd::Ref cube = m.ithvar(1);
//   dd::Ref g = m.bdd_exist(f, cube);        // exists y . x & y == x
//   assert(g == x);
//   for (dd::Ref r : {x, y, f, cube, g}) m.deref(r);
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dd/HugeAlloc.h"

namespace dd {

inline constexpr const char* kPackageName = "Vantor DD";
inline constexpr const char* kPackageVersion = "1.0.0";

struct Node;
using Ref = Node*;
using Value = void*;  // the value of a leaf

inline constexpr unsigned kLeafIndex = 65535;  // the index of every leaf
inline constexpr unsigned kMaxVars = 65534;    // at most this many variables
inline constexpr int kLeafLevel = 65535;       // the level of every leaf

// The value of the undefined leaf of add_if_then (the integer -100).
inline Value undefined_value() { return reinterpret_cast<Value>(static_cast<intptr_t>(-100)); }

// A node of the shared store (32 bytes).  Leaves keep their value in place
// of the then child and a null else child.
struct alignas(32) Node {
  uint32_t index;
  uint32_t ref;
  Node* next;  // unique-table chain, free list; low bit marks visits
  union {
    Node* then_;
    Value value;
  };
  Node* else_;
};

inline bool is_complement(Ref f) { return (reinterpret_cast<uintptr_t>(f) & 1u) != 0; }
inline Ref regular(Ref f) { return reinterpret_cast<Ref>(reinterpret_cast<uintptr_t>(f) & ~uintptr_t(1)); }
inline Ref complement(Ref f) { return reinterpret_cast<Ref>(reinterpret_cast<uintptr_t>(f) ^ uintptr_t(1)); }
inline Ref complement_if(Ref f, bool c) {
  return reinterpret_cast<Ref>(reinterpret_cast<uintptr_t>(f) ^ uintptr_t(c ? 1 : 0));
}
inline bool is_leaf(Ref f) { return regular(f)->index == kLeafIndex; }
inline unsigned node_index(Ref f) { return regular(f)->index; }

class Manager;

// Callbacks of the client, each with the user data given at creation.
struct Callbacks {
  // Prints a leaf value (dumps and minterm printing); default: "%p".
  void (*print_leaf)(Manager& m, FILE* out, Value v, void* user) = nullptr;
  // A leaf that a boolean ADD operation cannot take.  Expected to unwind
  // (throw); when it returns, the operation yields nullptr.
  void (*type_error)(Manager& m, FILE* err, Value v, void* user) = nullptr;
  // A fatal misuse (a false operand of a cube difference).  Expected to
  // unwind; when it returns, the operation yields nullptr.
  void (*fatal_error)(Manager& m, FILE* err, const char* message, void* user) = nullptr;
  // Whether a leaf value is a FAILURE value, which the boolean ADD
  // operations let through.  Default: none is.
  bool (*is_failure)(Value v, void* user) = nullptr;
  // Polled every few thousand recursive steps of an operation, so that a
  // long one can be abandoned (an interrupt of the user): it may throw, and
  // the nodes the operation made become garbage.  Default: none.
  void (*poll)(Manager& m, void* user) = nullptr;
  // The stream the package's messages go to (error: its error messages,
  // else its output), asked for when one is printed, so that a caller whose
  // streams change between operations need not set them before each one.
  // Default: the streams given by set_out and set_err.
  FILE* (*stream)(bool error, void* user) = nullptr;
  void* user = nullptr;
};

// The four distinguished leaves.  true_value is the BDD terminal one (BDD
// false is its complement) and the ADD TRUE leaf; false_value is the ADD
// FALSE leaf and the background value.
struct LeafValues {
  Value number_zero = reinterpret_cast<Value>(intptr_t(10));
  Value number_one = reinterpret_cast<Value>(intptr_t(11));
  Value false_value = reinterpret_cast<Value>(intptr_t(20));
  Value true_value = reinterpret_cast<Value>(intptr_t(21));
};

struct Config {
  unsigned initial_vars = 0;
  unsigned unique_slots = 256;       // initial slots per level
  unsigned cache_slots = 262144;     // computed-table entries
  size_t max_memory = 0;             // accepted; memory is bounded by the process only
};

// Reordering methods; the codes are those the shell prints and accepts.
enum class ReorderMethod : int {
  Same = 0, None = 1, Random = 2, RandomPivot = 3, Sift = 4, SiftConverge = 5,
  SymmSift = 6, SymmSiftConverge = 7, Window2 = 8, Window3 = 9, Window4 = 10,
  Window2Converge = 11, Window3Converge = 12, Window4Converge = 13,
  GroupSift = 14, GroupSiftConverge = 15, Annealing = 16, Genetic = 17,
  Linear = 18, LinearConverge = 19, LazySift = 20, Exact = 21,
};

// A group of the variable-group tree: the variables at levels
// [level of first_index, + size), kept contiguous by reordering; a fixed
// group also keeps its inner order.
struct VarGroup {
  unsigned first_index = 0;
  unsigned size = 0;
  bool fixed = true;
  VarGroup* parent = nullptr;
  std::vector<VarGroup*> children;  // sorted by level
  // The manager's swap count when the children were last seen sorted: only
  // swaps of levels unsort them.
  uint64_t sorted_at_swaps = ~uint64_t{0};
};

// A leaf operator: combines two leaf values; nullptr means failure.
using LeafOp = Value (*)(Value a, Value b, void* data);
// Visitor of the distinct leaves of an ADD.
using LeafVisitor = void (*)(void* data, Value v);

// Tunable parameters (the labels of print_info's modifiable part).
struct Parameters {
  size_t max_cache_hard = 8u << 20;        // hard limit for cache entries
  unsigned min_hit = 30;                   // percent, cache growth threshold
  bool gc_enabled = true;
  size_t loose_up_to = 3200000;            // fast unique growth limit
  int sift_max_var = 1000;
  int sift_max_swap = 2000000;
  // A variable being sifted stops going one way once the store has grown
  // this many times past the smallest size seen.  On stores of 100k nodes
  // and more every swap through a bad position costs its swollen levels,
  // and the positions passed beyond a growth of a few percent seldom lead
  // to a smaller store.
  double max_growth = 1.05;
  bool count_dead = false;                 // dead nodes count for reordering
  int group_check = 0, recomb = 0, symm_violation = 0, arc_violation = 0;
  int population_size = 0, number_xovers = 0;
  // Settings of the (absent) ZDD side, kept so they can be read back.
  bool zdd_autodyn = false;
  int zdd_method = 4;
  bool realign_zdd = false, realign_bdd = false;
};

struct Statistics {
  uint64_t cache_lookups = 0, cache_hits = 0, cache_inserts = 0;
  uint64_t gc_runs = 0, nodes_freed = 0, swaps = 0;
  double gc_time_ms = 0, reorder_time_ms = 0;
  size_t peak_nodes = 0, peak_live = 0;
  uint64_t restarts = 0;  // operations stopped to reorder and run again
};

class Manager {
 public:
  explicit Manager(const Config& config = {}, const LeafValues& leaves = {},
                   const Callbacks& callbacks = {});
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // ---- streams, callbacks ----
  FILE* out() const { return cb_.stream != nullptr ? cb_.stream(false, cb_.user) : out_; }
  FILE* err() const { return cb_.stream != nullptr ? cb_.stream(true, cb_.user) : err_; }
  void set_out(FILE* f) { out_ = f; }
  void set_err(FILE* f) { err_ = f; }
  const Callbacks& callbacks() const { return cb_; }
  void* user_data() const { return cb_.user; }

  // ---- constants (borrowed) ----
  Ref one() const { return one_; }
  Ref logic_zero() const { return complement(one_); }
  Ref add_true() const { return one_; }
  Ref add_false() const { return add_false_; }
  Ref add_number_one() const { return number_one_; }
  Ref add_number_zero() const { return number_zero_; }

  // ---- nodes ----
  static Ref then_of(Ref f) { return regular(f)->then_; }  // raw children,
  static Ref else_of(Ref f) { return regular(f)->else_; }  // no complement
  static Value leaf_value(Ref f) { return regular(f)->value; }
  Ref leaf(Value v);  // the leaf of a value, referenced

  // ---- variables and order ----
  unsigned size() const { return static_cast<unsigned>(invperm_.size()); }
  int perm(unsigned index) const;      // level of an index; leaf 65535; -1 outside
  int invperm(int level) const;        // index at a level; -1 outside
  int level(Ref f) const { return perm_[regular(f)->index]; }
  Ref ithvar(unsigned index);          // BDD of variable index (created on demand)
  Ref projection(unsigned index) const { return vars_[index]; }  // borrowed, index < size()
  Ref add_ithvar(unsigned index);      // 0-1 ADD of variable index
  Ref add_new_var_at_level(int level); // new variable inserted at a level
  bool shuffle(std::span<const int> order);  // order[level] = index

  // ---- reference counting and memory ----
  void ref(Ref f);
  Ref ref_copy(Ref f) { ref(f); return f; }  // references f, returns it
  // Gives a reference back.  A node whose count drops to 0 is dead and
  // releases its children at once; referencing a dead node again (it may be
  // found again until the next collection) takes them back.  So there is
  // no separate non-recursive release.
  void deref(Ref f);
  unsigned ref_count(Ref f) const { return regular(f)->ref; }
  size_t check_zero_ref() const;       // live nodes besides constants/vars
  size_t node_count() const { return keys_; }  // nodes in the unique tables
  size_t dead_count() const { return dead_; }
  size_t live_count() const { return keys_ - dead_; }
  void collect_garbage();              // frees every dead node now (not from callbacks)
  // Checks the store: levels, canonical form, no duplicates, reference
  // counts at least the number of live parents, table counts.  On a
  // failure, returns false and describes it in *why.
  bool debug_check(std::string* why = nullptr) const;

  // ---- BDD operations ----
  Ref bdd_not(Ref f);
  Ref bdd_and(Ref f, Ref g);
  Ref bdd_or(Ref f, Ref g);
  Ref bdd_xor(Ref f, Ref g);
  Ref bdd_ite(Ref f, Ref g, Ref h);
  Ref bdd_exist(Ref f, Ref cube);
  Ref bdd_forall(Ref f, Ref cube);
  Ref bdd_and_abstract(Ref f, Ref g, Ref cube);
  // Renames variable i to permutation[i]; indices beyond the span keep
  // their variable.  Missing target variables are created.
  Ref bdd_permute(Ref f, std::span<const int> permutation);
  // bdd_permute for a map whose every entry is the index of a variable of
  // the manager, which the caller guarantees: only the entries of f's
  // variables are read (the map is not checked as a whole).
  Ref bdd_rename_within(Ref f, std::span<const int> permutation);
  Ref bdd_swap_variables(Ref f, std::span<const Ref> x, std::span<const Ref> y);
  Ref bdd_compose(Ref f, Ref g, unsigned index);
  // f with each listed variable read negated (x replaced by NOT x), in one
  // pass over f: the levels stay, so the children of the listed variables'
  // nodes swap.  Null for an index that is not a variable.
  Ref bdd_negate_variables(Ref f, std::span<const unsigned> indices);
  Ref bdd_cofactor(Ref f, Ref g);      // generalized cofactor (constrain)
  Ref bdd_restrict(Ref f, Ref care);
  Ref support(Ref f);                  // positive cube of the support (BDD)
  std::vector<unsigned> support_indices(Ref f);
  Ref bdd_essentials(Ref f);
  Ref bdd_largest_cube(Ref f, int* length);
  Ref bdd_make_prime(Ref cube, Ref f);
  bool bdd_leq(Ref f, Ref g);
  double count_minterm(Ref f, int nvars);  // BDD or ADD (non-background)
  int dag_size(Ref f);
  int dag_size_many(std::span<const Ref> roots);
  Ref bdd_pick_one_minterm(Ref f, std::span<const Ref> vars);       // random
  Ref bdd_pick_one_minterm_det(Ref f, std::span<const Ref> vars);   // deterministic
  // Every minterm of f over vars into out, from out[0]; false on failure.
  bool bdd_pick_all_terms(Ref f, std::span<const Ref> vars, std::vector<Ref>& out);
  Ref bdd_cube_diff(Ref a, Ref b);
  unsigned bdd_lowest_index(Ref f);
  Ref bdd_cube_from_indices(std::span<const unsigned> indices);
  // The conjunction of the literals (index, phase): x_index when the phase
  // is true, its negation when false; false when an index has both phases.
  Ref bdd_cube_from_literals(std::span<const std::pair<unsigned, bool>> literals);
  void set_random_seed(uint64_t seed) { rng_state_ = seed ? seed : 0x9E3779B97F4A7C15ull; }

  // Cube enumeration: calls visit(cube, leaf value) with one entry per
  // variable index (0, 1, or 2 for "either") for every path of f to a leaf
  // that is neither false nor the FALSE background, else branches first.
  // Reordering is held off meanwhile; f must stay referenced.
  template <class Visit>
  void foreach_cube(Ref f, Visit visit);

  // ---- ADD operations ----
  Ref add_ite(Ref f, Ref g, Ref h);
  Ref add_permute(Ref f, std::span<const int> permutation);
  Ref add_restrict(Ref f, Ref care);
  Ref bdd_to_add(Ref f);               // true -> TRUE, false -> FALSE
  Ref bdd_to_01_add(Ref f);            // true -> NUMBER 1, false -> NUMBER 0
  Ref add_to_bdd(Ref f);               // TRUE/FALSE leaves only
  Ref add_apply(LeafOp op, Ref f, Ref g, void* data);
  Ref add_abstract(LeafOp op, Ref f, Ref cube, void* data);
  Ref add_if_then(Ref f, Ref g);
  Value add_first_defined_leaf(Ref f);
  void add_walk_leaves(Ref f, LeafVisitor visit, void* data);
  Ref add_and(Ref f, Ref g);
  Ref add_or(Ref f, Ref g);
  Ref add_xor(Ref f, Ref g);
  Ref add_not(Ref f);
  Ref add_cube_diff(Ref a, Ref b);

  // ---- reordering ----
  void autodyn_enable(ReorderMethod method);  // Same keeps the current one
  void autodyn_disable() { autodyn_ = false; }
  bool reordering_status(ReorderMethod* method) const;
  ReorderMethod reorder_method() const { return method_; }
  // Reorders now; false when the method cannot run.  Tiny managers (fewer
  // live nodes than min_size) are left alone (true).
  bool reduce_heap(ReorderMethod method, int min_size);
  int reorderings() const { return reorderings_; }
  size_t next_reordering() const { return next_reorder_; }
  void set_next_reordering(size_t n) {
    next_reorder_ = n;
    threshold_set_ = true;
  }
  // Variable groups.  make_group returns nullptr when the range is outside
  // the variables or crosses an existing group.
  VarGroup* make_group(unsigned first_index, unsigned size, bool fixed = true);
  bool dissolve_group(VarGroup* group);  // false for the root or unknown
  // Dissolving many groups: between begin and end, dissolve_group checks
  // the group and keeps it for end, which takes every kept group out in one
  // pass over the lists of their parents (the tree is the one dissolving
  // them one by one gives; one by one, freeing thousands of groups from
  // the front of a list was quadratic). The groups are not read or changed
  // in between.
  void begin_dissolving();
  void end_dissolving();
  const VarGroup* group_tree() const { return &root_group_; }
  int group_low_level(const VarGroup* g) const { return perm(g->first_index); }

  // ---- parameters, statistics, dumps ----
  Parameters& parameters() { return params_; }
  const Statistics& statistics() const { return stats_; }
  size_t cache_slots() const { return cache2_.size() + cache3_.size(); }
  void set_max_cache_hard(size_t n);
  void print_info(FILE* fp) const;
  // Graphviz and daVinci dumps of roots; names may be empty.
  bool dump_dot(std::span<const Ref> roots, const std::vector<std::string>& inames,
                const std::vector<std::string>& onames, FILE* fp);
  bool dump_davinci(std::span<const Ref> roots, const std::vector<std::string>& inames,
                    const std::vector<std::string>& onames, FILE* fp);
  bool dump_blif(std::span<const Ref> roots, const std::vector<std::string>& inames,
                 const std::vector<std::string>& onames, const char* model, FILE* fp,
                 bool body_only);
  // One line per path to a leaf that is neither the background nor false.
  bool print_minterms(Ref f, FILE* fp);
  void print_leaf(FILE* fp, Value v);

  // ---- for the implementation (used by the operation files) ----
  // Computed-table entries: two-operand ones fill half a cache line,
  // three-operand ones a whole line, so a probe touches one line.
  struct alignas(32) CacheEntry2 {
    uintptr_t tag;
    Ref f, g, result;
  };
  struct alignas(64) CacheEntry3 {
    uintptr_t tag;
    Ref f, g, h, result;
  };
  Ref unique(unsigned index, Ref t, Ref e);  // node or its child, unreferenced
  Ref leaf_inter(Value v);                   // leaf, unreferenced
  Ref cache_lookup(uintptr_t tag, Ref f, Ref g, Ref h);
  void cache_insert(uintptr_t tag, Ref f, Ref g, Ref h, Ref r);
  Ref and_rec(Ref f, Ref g);
  Ref xor_rec(Ref f, Ref g);
  Ref ite_rec(Ref f, Ref g, Ref h);
  Ref exist_rec(Ref f, Ref cube);
  Ref and_abs_rec(Ref f, Ref g, Ref cube);
  Ref add_ite_rec(Ref f, Ref g, Ref h);
  Ref apply_rec(LeafOp op, Ref f, Ref g, void* data);
  Ref or_rec(Ref f, Ref g) { return complement(and_rec(complement(f), complement(g))); }
  bool leq_rec(Ref f, Ref g);
  bool is_positive_cube(Ref f) const;
  bool is_add_cube(Ref f) const;
  bool is_failure_value(Value v) const { return cb_.is_failure && cb_.is_failure(v, cb_.user); }
  void report_type_error(Value v);
  void report_fatal(const char* msg);
  uint64_t random_next();

  // Guards a top-level operation: runs the safe-point actions on entry
  // when no other operation is in progress.
  class Scope {
   public:
    explicit Scope(Manager& m);
    ~Scope() {
      if (--m_.depth_ == 0) m_.stop_at_keys_ = kNoStop;
    }
    Ref ret(Ref r) {
      if (r) m_.ref(r);
      return r;
    }
   private:
    Manager& m_;
  };
  // Runs the body of a top-level operation that only makes nodes (it
  // references none and has no other effect).  Under dynamic reordering,
  // an attempt that makes enough nodes to carry the store past the
  // reordering threshold is dropped (its nodes are all dead), the
  // variables are reordered, and the body runs again, allowed twice as
  // many nodes as the dropped attempt made: so memory that grows inside a
  // long operation is reordered and collected without waiting for its end.
  // An attempt dropped with nothing made or released since the last
  // reordering but itself runs again without a new one.
  template <class Body>
  Ref restartable(Body body);

  // Holds off automatic reordering for its lifetime.
  class NoReorder {
   public:
    explicit NoReorder(Manager& m) : m_(m) { ++m_.no_reorder_; }
    ~NoReorder() { --m_.no_reorder_; }
   private:
    Manager& m_;
  };

 private:
  friend class Reorderer;
  struct SubTable {
    std::vector<Ref, detail::HugeAllocator<Ref>> buckets;
    size_t keys = 0;
    unsigned shift = 0;  // 64 - log2(buckets)
  };

  // Thrown by node creation to drop the attempt of a restartable operation.
  struct GrowthStop {};
  static constexpr size_t kNoStop = ~size_t(0);
  size_t arm_growth_stop(size_t allowance);
  size_t after_growth_stop(size_t keys_at_start);

  Node* new_node();
  void free_node(Node* n);
  SubTable make_subtable(size_t slots) const;
  void grow_subtable(SubTable& t);
  void insert_into(SubTable& t, Node* n);
  size_t bucket_of(const SubTable& t, Ref tt, Ref e) const;
  Ref unique_inter(unsigned index, Ref t, Ref e);  // t regular
  void reclaim_children(Node* n);
  void kill_children(Node* n);
  unsigned create_var_at_bottom();
  void ensure_var(unsigned index);
  void safe_point();
  void clear_cache();
  void wipe_cache();
  void purge_cache_of_dead();
  void sweep_dead_nodes();
  void grow_cache(size_t slots);
  void fix_group_on_insert(VarGroup* g, int level);
  void destroy_group_tree(VarGroup* g);

  Config config_;
  Callbacks cb_;
  FILE* out_ = stdout;
  FILE* err_ = stderr;

  // node store
  struct ChunkFree {
    void operator()(Node* p) const { detail::huge_free(p); }
  };
  std::vector<std::unique_ptr<Node[], ChunkFree>> chunks_;
  Node* free_list_ = nullptr;
  Node* fresh_ = nullptr;      // the newest chunk's nodes never handed out
  Node* fresh_end_ = nullptr;
  size_t allocated_ = 0;
  size_t keys_ = 0;   // nodes in unique/constant tables
  size_t dead_ = 0;   // of those, with reference count 0

  // variables: perm_ has 65536 entries (perm_[65535] == 65535)
  std::vector<int> perm_;
  std::vector<int> invperm_;
  std::vector<SubTable> subtables_;  // by level
  std::vector<Ref> vars_;            // projection nodes by index
  SubTable constants_;

  Ref one_ = nullptr, add_false_ = nullptr, number_one_ = nullptr, number_zero_ = nullptr;

  std::vector<CacheEntry2, detail::HugeAllocator<CacheEntry2>> cache2_;  // h == nullptr
  std::vector<CacheEntry3, detail::HugeAllocator<CacheEntry3>> cache3_;  // a quarter as many
  size_t cache2_mask_ = 0, cache3_mask_ = 0;
  // The stamp of the current contents, in the bits above every tag (tags
  // are small codes or user-space addresses of leaf operators, below 2^48).
  static constexpr uintptr_t kCacheStampUnit = uintptr_t(1) << 48;
  uintptr_t cache_stamp_ = kCacheStampUnit;
  uint64_t misses_at_entry_ = 0;  // cache misses when the current operation began
  uint64_t lookups_at_growth_ = 0, hits_at_growth_ = 0;  // the counters at the last growth
  void restart_cache_window();

  int depth_ = 0;
  int no_reorder_ = 0;
  size_t stop_at_keys_ = kNoStop;  // node count that stops a restartable attempt
  bool autodyn_ = false;
  ReorderMethod method_ = ReorderMethod::Sift;
  int reorderings_ = 0;
  size_t next_reorder_ = 4004;
  bool threshold_set_ = false;  // by set_next_reordering
  // The nodes the last reordering scanned and moved, and the count of nodes
  // ever made when it ended: an automatic reordering waits until the
  // operations have made a share of that work in new nodes.
  size_t reorder_work_ = 0;
  size_t made_mark_ = 0;
  size_t live_after_reorder_ = 0;
  // Whether the last top-level operation ended in an attempt run again after
  // a stop, and the store met past the threshold at the safe point after
  // such an operation (0 when no reordering is put off).
  bool restarted_last_ = false;
  size_t put_off_at_ = 0;
  size_t made_since_reorder() const;
  size_t owed_nodes(size_t measure) const;
  size_t next_gc_ = 0;
  VarGroup root_group_;
  bool dissolving_ = false;
  std::vector<VarGroup*> to_dissolve_;
  Parameters params_;
  Statistics stats_;
  uint64_t rng_state_ = 0x9E3779B97F4A7C15ull;
};

// ---- template implementation ----
template <class Body>
Ref Manager::restartable(Body body) {
  size_t allowance = 0;
  for (;;) {
    size_t keys_at_start = keys_;
    try {
      Scope s(*this);
      if (depth_ == 1) keys_at_start = arm_growth_stop(allowance);
      Ref r = s.ret(body());
      if (depth_ == 1 && allowance > 0) restarted_last_ = true;
      return r;
    } catch (const GrowthStop&) {
      if (depth_ > 0) throw;  // an enclosing operation restarts
      allowance = after_growth_stop(keys_at_start);
    }
  }
}

template <class Visit>
void Manager::foreach_cube(Ref f, Visit visit) {
  NoReorder hold(*this);
  std::vector<int> cube(size(), 2);
  Ref background = add_false_;
  Ref zero = logic_zero();
  // explicit stack of (node, var index to reset, phase)
  struct Frame {
    Ref f;
    int phase;
  };
  std::vector<Frame> stack;
  stack.push_back({f, 0});
  while (!stack.empty()) {
    Frame& fr = stack.back();
    Ref g = fr.f;
    if (is_leaf(g)) {
      if (g != background && g != zero) visit(static_cast<const std::vector<int>&>(cube), leaf_value(g));
      stack.pop_back();
      continue;
    }
    Node* n = regular(g);
    bool c = is_complement(g);
    if (fr.phase == 0) {
      fr.phase = 1;
      cube[n->index] = 0;
      stack.push_back({complement_if(n->else_, c), 0});
    } else if (fr.phase == 1) {
      fr.phase = 2;
      cube[n->index] = 1;
      stack.push_back({complement_if(n->then_, c), 0});
    } else {
      cube[n->index] = 2;
      stack.pop_back();
    }
  }
}

// Names of the reordering methods as the shell prints them.
const char* reorder_method_name(ReorderMethod m);

}  // namespace dd
