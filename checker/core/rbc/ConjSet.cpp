// Conjunction sets: the assignments x := e found among the top-level
// conjuncts of a formula. An assignment whose expression depends on fewer
// variables wins over an older one (the newer wins a tie). Flattening
// substitutes the assignments into each other in dependency order (a cycle is
// cut where it closes) and yields one substitution array over the manager's
// variable table.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/rbc/rbcInt.h"
#include "checker/core/utils/LinkedStack.h"

namespace {

// Adding or merging keeps one entry per variable, holding its expression and the list of variables
// that expression reads. Flattening walks those lists depth first and fills both the entries' flat
// forms and the substitution array. Applying the set to a formula uses that array, while turning
// the set back into a formula or dumping it reads the entries. Entries own their dependency lists
// but only point at the formula vertices.
struct ConjSetEntry {
  Rbc* expr = nullptr;
  // Null until flattening reaches the entry; ConjSet_to_rbc then falls back to expr.
  Rbc* flat = nullptr;
  LinkedStack* deps = nullptr;

  ~ConjSetEntry() {
    if (deps != nullptr) LinkedStack_destroy(deps);
  }
  ConjSetEntry* clone() const {
    auto* e = new ConjSetEntry();
    e->expr = expr;
    e->flat = flat;
    e->deps = LinkedStack_copy(deps);
    return e;
  }
};

}  // namespace

class ConjSet {
 public:
  explicit ConjSet(RbcManager* m) : mgr(m) {}
  ~ConjSet() {
    for (auto& kv : table) delete kv.second;
  }

  RbcManager* mgr;
  std::unordered_map<Rbc*, ConjSetEntry*> table;  // key: uncomplemented variable vertex
  // Keys of table in order of first insertion, each once; walking this instead of the hash map
  // keeps results independent of hash order.
  std::vector<Rbc*> order;
  // Indexed by variable index; empty until the first flattening.
  std::vector<Rbc*> subst;

  // Takes ownership of entry: it is either stored or deleted here.
  void add(Rbc* var, ConjSetEntry* entry) {
    auto it = table.find(var);
    if (it == table.end()) {
      table.emplace(var, entry);
      order.push_back(var);
      return;
    }
    // With 2 stored dependencies, a newcomer with 3 is dropped, while one with 2 replaces the
    // entry. The variable keeps its place in order either way.
    if (LinkedStack_get_size(it->second->deps) < LinkedStack_get_size(entry->deps)) {
      delete entry;
      return;
    }
    delete it->second;
    it->second = entry;
  }
};

ConjSet* ConjSet_new(RbcManager* mgr) { return new ConjSet(mgr); }

ConjSet* ConjSet_clone(const ConjSet* self) {
  auto* c = new ConjSet(self->mgr);
  for (const auto& kv : self->table) c->table.emplace(kv.first, kv.second->clone());
  c->order = self->order;
  c->subst = self->subst;
  return c;
}

void ConjSet_free(ConjSet* self) { delete self; }

int ConjSet_get_size(const ConjSet* self) { return static_cast<int>(self->order.size()); }

void ConjSet_add_assignment(ConjSet* self, Rbc* var, Rbc* expr) {
  auto* e = new ConjSetEntry();
  e->expr = expr;
  e->deps = RbcManager_get_vars(self->mgr, expr, false);
  self->add(rbc_strip(var), e);
}

void ConjSet_merge(ConjSet* self, const ConjSet* other) {
  // Clones are handed over because add may delete them, so other stays intact.
  for (Rbc* var : other->order) self->add(var, other->table.at(var)->clone());
}

void ConjSet_flatten(ConjSet* self) {
  RbcManager* m = self->mgr;
  self->subst = RbcManager_identity_subst(m);

  std::unordered_set<Rbc*> visited;
  struct Frame {
    Rbc* var;
    ConjSetEntry* entry;
    LinkedStackIter next;
  };
  std::vector<Frame> stack;
  auto enter = [&](Rbc* var) {
    // Marked on entry, not on completion, so a dependency still open on the stack is not entered
    // again.
    if (!visited.insert(var).second) return;
    auto it = self->table.find(var);
    if (it == self->table.end()) return;  // keeps its identity slot
    stack.push_back({var, it->second, LinkedStack_first(it->second->deps)});
  };
  for (Rbc* root : self->order) {
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (!LinkedStackIter_is_end(top.next)) {
        Rbc* dep = rbc_from_ptr(LinkedStackIter_element(top.next));
        // Advance before entering: the push may reallocate the stack and leave top dangling.
        top.next = LinkedStackIter_next(top.next);
        enter(dep);
        continue;
      }
      ConjSetEntry* e = top.entry;
      // Dependencies are finished by now, except those closing a cycle, which still have their
      // identity slot. For x := y and y := x starting at x, y becomes x first, then x becomes x.
      e->flat = LinkedStack_is_empty(e->deps) ? e->expr : RbcManager_subst_rbc(m, e->expr, self->subst.data());
      self->subst[static_cast<size_t>(Rbc_get_var_index(top.var))] = e->flat;
      stack.pop_back();
    }
  }
}

Rbc* ConjSet_apply(ConjSet* self, Rbc* f) {
  // Flattens on first use only; later calls reuse the array.
  if (self->subst.empty()) ConjSet_flatten(self);
  return RbcManager_subst_rbc(self->mgr, f, self->subst.data());
}

Rbc* ConjSet_to_rbc(ConjSet* self, Rbc* start) {
  RbcManager* m = self->mgr;
  Rbc* acc = start;
  for (Rbc* var : self->order) {
    const ConjSetEntry* e = self->table.at(var);
    Rbc* value = e->flat != nullptr ? e->flat : e->expr;
    // The value's complement is split off and passed to the iff as a separate sign. An empty set
    // returns start unchanged.
    acc = RbcManager_make_and(m, acc, RbcManager_make_iff(m, var, rbc_strip(value), rbc_sign(value)), 0);
  }
  return acc;
}

void ConjSet_dump(ConjSet* self, std::FILE* out) {
  std::fputs("ConjSet:\n", out);
  for (Rbc* var : self->order) {
    const ConjSetEntry* e = self->table.at(var);
    RbcManager_output_sexpr(self->mgr, var, out);
    std::fputs(" := ", out);
    RbcManager_output_sexpr(self->mgr, e->expr, out);
    std::fputs("\n", out);
    if (e->flat != nullptr) {
      std::fputs("(flat) := ", out);
      RbcManager_output_sexpr(self->mgr, e->flat, out);
      std::fputs("\n", out);
    }
  }
}
