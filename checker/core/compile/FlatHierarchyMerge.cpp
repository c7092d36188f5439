// FlatHierarchy operations over the whole model: merging a second
// hierarchy into a first, ordering the symbols by dependency (a depth-first
// search over the reverse-dependency table, each symbol put in front after
// its dependents), type checking and the self check of the variable set.
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flatHierarchyInt.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

ExprMgr* exprs_of(const FlatHierarchy* self) {
  return PellumEnv_get<ExprMgr>(FlatHierarchy_get_environment(self), ENV_EXPR_MANAGER);
}

// A cell pairs a key's assignment (car) with its constraints (cdr), and either half can be null.
// The result is null when the key has no entry.
Node* cell_in(const FlatHierarchy* h, Node* key) { return static_cast<Node*>(assoc_find(h->cells->hash, key)); }

// Works in three passes: gather other's bodies by context, conjoin them into the pairs self
// already has, then add pairs for contexts self lacks. Because gathering ends before any pair
// changes, merging a hierarchy with itself does not feed updated bodies back into the pass.
void merge_assignments(FlatHierarchy* self, const FlatHierarchy* other) {
  ExprMgr* em = exprs_of(self);
  // The map is sorted by node address, so this vector is what makes the order of the added pairs
  // depend on other's list and not on memory layout.
  std::vector<Node*> order;  // contexts of other, first met first
  std::map<Node*, Node*> bodies;
  for (Node* l = other->assign; l != nullptr; l = cdr(l)) {
    Node* pair = car(l);
    Node* body = cdr(pair);
    // A context whose bodies are all null or true never enters the map, so it adds no pair to
    // self.
    if (body == nullptr || ExprMgr_is_true(em, body)) continue;
    auto found = bodies.find(car(pair));
    if (found == bodies.end()) {
      order.push_back(car(pair));
      bodies.emplace(car(pair), body);
    } else {
      // Repeated contexts collapse into one body: (c . a) followed by (c . b) leaves c mapped to
      // the conjunction of a and b.
      found->second = ExprMgr_and(em, found->second, body);
    }
  }
  std::map<Node*, bool> absorbed;
  for (Node* l = self->assign; l != nullptr; l = cdr(l)) {
    Node* pair = car(l);
    auto found = bodies.find(car(pair));
    if (found == bodies.end()) continue;
    // The pair is updated in place, so self's list keeps its cells and their order.
    node_set_right(pair, ExprMgr_and(em, cdr(pair), found->second));
    absorbed[car(pair)] = true;
  }
  for (Node* context : order) {
    if (absorbed.count(context) != 0) continue;
    Node* pair = NodeMgr_cons(self->node_mgr, context, bodies[context]);
    // Each new pair goes to the front, so contexts c1, c2 that self lacks end up as c2, c1, then
    // the old list.
    self->assign = NodeMgr_cons(self->node_mgr, pair, self->assign);
  }
}

// Copies the entries under v, init(v) and next(v) for each variable in other's set. The
// constraints of other must be computed beforehand, since settling only files what is already
// owed; take_over_tables sees to that.
void merge_keys(FlatHierarchy* self, FlatHierarchy* other) {
  // Conjuncts self still owes from its own sections are filed before any of other's are added, so
  // self's come first under a shared key.
  flat_hierarchy_settle_filing(self);
  flat_hierarchy_settle_filing(other);
  NodeMgr* nodes = self->node_mgr;
  for (Set_Iterator_t it = Set_first_iter(other->var_set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(other->var_set, it);
    // The keys are built with self's node manager and then looked up in other's table too, so a
    // hit relies on both hierarchies finding the same node for init(v) and next(v).
    Node* keys[3] = {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)};
    for (Node* key : keys) {
      Node* cell = cell_in(other, key);
      if (cell == nullptr) continue;
      if (car(cell) != nullptr) FlatHierarchy_insert_assign(self, key, car(cell));
      if (cdr(cell) != nullptr) FlatHierarchy_add_constraint(self, key, cdr(cell));
    }
  }
}

// The per-variable entries and variable-free conjuncts of other, taken
// over by self.
void take_over_tables(FlatHierarchy* self, FlatHierarchy* other) {
  for (int section : {INIT, INVAR, TRANS}) {
    // Must run before merge_keys: this query makes other settle its own merges and compute its
    // constraints if they are not built yet, which fills the table merge_keys reads.
    Node* constant = FlatHierarchy_get_constant_constraints(other, section);
    if (constant != nullptr) FlatHierarchy_add_constant_constraint(self, constant, section);
  }
  merge_keys(self, other);
}

struct HierarchyDestroy {
  void operator()(FlatHierarchy* h) const { FlatHierarchy_destroy(h); }
};

assoc_retval copy_name(void* key, void* /*value*/, void* arg) {
  // The result is ignored: a name both hierarchies recorded is simply already there.
  FlatHierarchy_add_property_name(static_cast<FlatHierarchy*>(arg), static_cast<Node*>(key));
  return ASSOC_CONTINUE;
}

// The symbol a key stands for in the dependency order.
struct DependencyGraph {
  std::vector<Node*> symbols;  // set of all symbols, in first-met order
  std::map<Node*, bool> known;
  std::map<Node*, Set*> dependents;

  void add_symbol(Node* s) {
    // emplace reports whether the symbol is new, so a symbol met again keeps its first position.
    if (known.emplace(s, true).second) symbols.push_back(s);
  }
  void add_dependent(Node* of, Node* key) {
    Set*& set = dependents[of];
    // A symbol's first dependent starts from the null set that operator[] creates. The returned
    // set has to be stored back, as it may differ from the one passed in.
    set = Set_add_member(set, key);
  }
};

// Puts s in front of result once everything that depends on it is there. If b depends on a,
// visiting a first prepends b and then a, giving a, b; if b was visited earlier, a still lands
// before it.
void visit(DependencyGraph& g, Node* s, std::map<Node*, bool>& visited, NodeSeq* result) {
  // Marking before descending is what ends the recursion on a dependency cycle. Within a cycle no
  // order can satisfy every member, so the entry point decides it.
  if (!visited.emplace(s, true).second) return;
  auto found = g.dependents.find(s);
  if (found != g.dependents.end()) {
    Set* deps = found->second;
    for (Set_Iterator_t it = Set_first_iter(deps); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      visit(g, Set_get_member(deps, it), visited, result);
    }
  }
  NodeSeq_prepend(result, s);
}

struct CollectCells {
  std::vector<std::pair<Node*, Node*>> entries;
};
assoc_retval collect_cell(void* key, void* value, void* arg) {
  static_cast<CollectCells*>(arg)->entries.emplace_back(static_cast<Node*>(key), static_cast<Node*>(value));
  return ASSOC_CONTINUE;
}

// Prints the failing set relation and raises the internal error.
[[noreturn]] void self_check_failed(FlatHierarchy* self, Node* expr, Set* deps) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  StreamMgr_nprint_error(streams, printer, "The dependency set of expr\n%N\n", expr);
  Set_print(printer, err, deps, nullptr, nullptr);
  StreamMgr_print_error(streams, "is not cointained in the set of vars of the flat hierarchy");
  Set_print(printer, err, self->var_set, nullptr, nullptr);
  // The caller's own release is not reached, because this function does not return; the set is
  // freed here after its last use in the message.
  Set_release(deps);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "FlatHierachy failed self-check.");
}

}  // namespace

// Sections, assignments, lists and the variable set are combined at once, while the per-variable
// and constant tables of a different hierarchy are only recorded as owed. Code that reads those
// tables therefore has to settle first.
void FlatHierarchy_merge(FlatHierarchy* self, FlatHierarchy* other) {
  ExprMgr* em = exprs_of(self);
  self->circuit = false;
  self->init = ExprMgr_and(em, self->init, other->init);
  self->invar = ExprMgr_and(em, self->invar, other->invar);
  self->trans = ExprMgr_and(em, self->trans, other->trans);
  self->input = ExprMgr_and(em, self->input, other->input);
  merge_assignments(self, other);
  NodeMgr* nodes = self->node_mgr;
  // mine and theirs are paired by index, so a list added to one array must be added at the same
  // position in the other.
  Node** mine[] = {&self->justice, &self->compassion, &self->ctlspec, &self->ltlspec, &self->invarspec,
                   &self->pslspec, &self->compute, &self->preds, &self->mirrors, &self->property_patterns};
  Node* theirs[] = {other->justice, other->compassion, other->ctlspec, other->ltlspec, other->invarspec,
                    other->pslspec, other->compute, other->preds, other->mirrors, other->property_patterns};
  for (std::size_t i = 0; i < sizeof theirs / sizeof theirs[0]; ++i) {
    *mine[i] = NodeMgr_list_append(nodes, *mine[i], theirs[i]);
  }
  self->var_set = Set_union(self->var_set, other->var_set);
  if (other == self) {
    take_over_tables(self, other);
  } else {
    // Taken over when first read: a copy keeps other's tables as they are.
    self->owed_merges.emplace_back(FlatHierarchy_copy(other), HierarchyDestroy{});
  }
  assoc_foreach(other->property_names, copy_name, self);
}

void flat_hierarchy_settle_merges(FlatHierarchy* self) {
  if (self->owed_merges.empty()) return;
  // Moved out first: the take-over reads self's tables through the calls
  // that settle. What an error leaves untaken stays owed.
  struct Owed {
    FlatHierarchy* self;
    std::vector<std::shared_ptr<FlatHierarchy>> list;
    std::size_t next = 0;
    ~Owed() {
      if (next < list.size()) self->owed_merges.assign(list.begin() + static_cast<std::ptrdiff_t>(next), list.end());
    }
  } owed{self, std::move(self->owed_merges)};
  // A moved-from vector has unspecified contents. It must be truly empty here, since the nested
  // settle calls made during the take-over test it and would otherwise start over.
  self->owed_merges.clear();
  while (owed.next < owed.list.size()) {
    FlatHierarchy* other = owed.list[owed.next].get();
    // Counted before the take-over, so a hierarchy that fails halfway is not applied twice. With
    // three owed and an error in the second, next is 2 and only the third is put back.
    ++owed.next;
    take_over_tables(self, other);
  }
}

NodeSeq* FlatHierarchy_get_ordered_symbols(FlatHierarchy* self, hash_ptr* dependencies) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* normalizer = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  NodeMgr* nodes = self->node_mgr;
  // Brings in owed conjuncts and merges but does not start the computation of self's constraints:
  // if they were never computed, the order reflects only what the table holds so far.
  flat_hierarchy_settle_filing(self);
  CollectCells cells;
  assoc_foreach(self->cells->hash, collect_cell, &cells);
  DependencyGraph g;
  for (const auto& [key, cell] : cells.entries) {
    Node* normal = MasterNormalizer_normalize_node(normalizer, cell);
    // The whole cell is examined, so dependencies come from the assignment and the constraints
    // together. Time is kept, which lets x and next(x) be separate symbols in the graph.
    Set* deps = flat_hierarchy_expr_vars(self->symb_table, normal, nullptr, true);
    const int type = node_get_type(key);
    const bool plain = type != SMALLINIT && type != NEXT;
    // init(x) is ordered as x itself and next(x) as its own symbol. A plain key x stands for both
    // x and next(x), so whatever it depends on must precede both. With x depending on y, y comes
    // before x and next(x).
    Node* target = type == SMALLINIT ? car(key) : key;
    Node* next_target = plain ? NodeMgr_find_node(nodes, NEXT, key, nullptr) : nullptr;
    g.add_symbol(target);
    if (plain) g.add_symbol(next_target);
    for (Set_Iterator_t it = Set_first_iter(deps); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* d = Set_get_member(deps, it);
      // A symbol's mention of itself gives no edge. For key next(x) with a body over x, the target
      // is next(x), so x still gets it as a dependent.
      if (d != target) {
        g.add_dependent(d, target);
        if (plain) g.add_dependent(d, next_target);
      }
      g.add_symbol(d);
    }
    Set_release(deps);
  }
  NodeSeq* result = NodeSeq_create();
  std::map<Node*, bool> visited;
  for (Node* s : g.symbols) visit(g, s, visited, result);
  if (dependencies != nullptr) {
    *dependencies = new_assoc();
    // The sets are handed over without a copy, so they are released here only in the other branch.
    for (auto& [symbol, set] : g.dependents) assoc_insert(*dependencies, symbol, set);
  } else {
    for (auto& entry : g.dependents) Set_release(entry.second);
  }
  return result;
}

void FlatHierarchy_type_check(FlatHierarchy* self) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  TypeChecker* tc = SymbTable_get_type_checker(self->symb_table);
  for (SymbLayer* layer : SymbTable_get_layers(self->symb_table)) {
    if (!TypeChecker_check_layer(tc, layer)) ErrorMgr_error_type_system_violation(errmgr);
  }
  Node* bodies = nullptr;
  for (Node* l = self->assign; l != nullptr; l = cdr(l)) bodies = NodeMgr_cons(self->node_mgr, cdr(car(l)), bodies);
  Node* ordered = node_list_reverse(bodies);
  // trans is passed before invar, unlike the order used elsewhere in this file. All arguments are
  // node pointers, so the compiler would not notice a swap.
  const bool ok = TypeChecker_check_constrains(tc, self->init, self->trans, self->invar, ordered, self->justice,
                                               self->compassion);
  // Freed before the result is tested, so the temporary list is given back on the error path too.
  NodeMgr_free_list(self->node_mgr, ordered);
  if (!ok) ErrorMgr_error_type_system_violation(errmgr);
}

void FlatHierarchy_self_check(FlatHierarchy* self) {
  // The assignment bodies as one list, freed however the check ends.
  struct BodyList {
    NodeMgr* nodes;
    Node* list = nullptr;
    ~BodyList() { NodeMgr_free_list(nodes, list); }
  } bodies{self->node_mgr};
  for (Node* l = self->assign; l != nullptr; l = cdr(l)) {
    // This list comes out reversed, which does not matter because only the set of variables in it
    // is used.
    bodies.list = NodeMgr_cons(self->node_mgr, cdr(car(l)), bodies.list);
  }
  Node* parts[] = {self->init, self->invar, self->trans, self->input, bodies.list, self->justice, self->compassion,
                   self->ctlspec, self->ltlspec, self->invarspec, self->compute};
  for (Node* expr : parts) {
    // Time is dropped here, so next(x) counts as x and can be compared with the variable set,
    // which holds plain variables.
    Set* deps = flat_hierarchy_expr_vars(self->symb_table, expr, nullptr, false);
    if (!Set_contains(self->var_set, deps)) self_check_failed(self, expr, deps);
    Set_release(deps);
  }
}
