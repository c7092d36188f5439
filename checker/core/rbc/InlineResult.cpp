// Inlining of definitions: the top-level conjuncts of a formula that define a
// variable (a literal x, or x iff e) are collected in a conjunction set,
// flattened and substituted back into the formula. The result keeps the
// inlined formula and, on request, the constraints x iff e that make it
// equisatisfiable with the input. Results can be cached per handle in the
// manager, which then owns them.
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/rbc/rbcInt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/error_stops.h"

// A depth-first visit walks the uncomplemented conjunctions of a formula, records the variable
// definitions it meets in a ConjSet and rebuilds the formula from the results of the operands.
// RbcManager_inline drives it: clean, visit, flatten the set, then substitute the set into the
// rebuilt formula. The callbacks pass results upward through InlineData::current, while half-built
// conjunctions wait in the vertex records. The cache maps signed handles to results, and a visit
// that meets a cached handle takes over its set instead of going deeper.
class InlineResult {
 public:
  RbcManager* mgr = nullptr;
  ConjSet* set = nullptr;
  Rbc* input = nullptr;
  // The formula before substitution. inline_set takes this form from a cached result, not
  // `inlined`, because the enclosing formula applies its own merged set afterwards.
  Rbc* rebuilt = nullptr;
  Rbc* inlined = nullptr;
  Rbc* inlinedAndConstraints = nullptr;
  Rbc* constraints = nullptr;
};

namespace {

struct InlineData {
  RbcManager* mgr;
  InlineResult* result;
  // Signed result of the operand handled last; inline_back must read it before the next operand
  // overwrites it.
  Rbc* current;
};

int inline_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<InlineData*>(data);
  Rbc* h = rbc_signed(v, sign);
  if (InlineResult* cached = RbcManager_inline_cache_lookup(d->mgr, h)) {
    ConjSet_merge(d->result->set, cached->set);
    d->current = cached->rebuilt;
    return 1;
  }
  switch (rbc_type(v)) {
    case CASE:
      d->current = h;
      return 1;
    case IFF: {
      Rbc* l = rbc_left(v);
      Rbc* r = rbc_right(v);
      // not (x iff e) equals x iff not e, so the sign of the edge moves onto the defining side. If
      // both sides are variables, the left one is assigned.
      if (Rbc_is_var(l))
        ConjSet_add_assignment(d->result->set, l, rbc_signed(r, sign));
      else if (Rbc_is_var(r))
        ConjSet_add_assignment(d->result->set, r, rbc_signed(l, sign));
      d->current = h;
      return 1;
    }
    case AND:
      // not (x and y) fixes neither x nor y, so a complemented conjunction is kept whole. A plain
      // one is entered even when already visited, since its parent needs `current` set again.
      if (sign) {
        d->current = h;
        return 1;
      }
      return -1;
    case VAR:
    case TRUEEXP: return -1;
    default: Utils_stop_invalid_code("InlineResult", __LINE__, "inlineSet");
  }
}

void inline_first(Rbc* v, void*, int) {
  if (!Rbc_is_and(v)) return;
  // The two slots live in the vertex record until inline_last frees them; `value` counts the
  // operands stored so far. The Tseitin visit uses the same two fields, so the visits must not
  // overlap.
  rbc_vd(v)->data = new Rbc* [2] { nullptr, nullptr };
  rbc_vd(v)->value = 0;
}

void inline_back(Rbc* v, void* data, int) {
  if (!Rbc_is_and(v)) return;
  auto* slots = static_cast<Rbc**>(rbc_vd(v)->data);
  slots[rbc_vd(v)->value++] = static_cast<InlineData*>(data)->current;
}

void inline_last(Rbc* v, void* data, int sign) {
  auto* d = static_cast<InlineData*>(data);
  switch (rbc_type(v)) {
    case VAR:
      // A conjunct x defines x as true, and a conjunct not x defines it as false.
      ConjSet_add_assignment(d->result->set, v, rbc_signed(RbcManager_get_true(d->mgr), sign));
      d->current = rbc_signed(v, sign);
      return;
    case AND: {
      auto* slots = static_cast<Rbc**>(rbc_vd(v)->data);
      d->current = RbcManager_make_and(d->mgr, slots[0], slots[1], sign);
      delete[] slots;
      rbc_vd(v)->data = nullptr;
      return;
    }
    default: Utils_stop_invalid_code("InlineResult", __LINE__, "inlineLast");
  }
}

void log_above_two(RbcManager* m, const char* text) {
  if (!opt_verbose_level_above(m->env, 2)) return;
  Logger_log(PellumEnv_get<Logger>(m->env, ENV_LOGGER), "%s", text);
}

std::unordered_map<Rbc*, InlineResult*>& cache_of(RbcManager* m) {
  if (m->inlineCache == nullptr) RbcManager_inline_cache_create(m);
  return *m->inlineCache;
}

}  // namespace

// The result is not put in the cache here: the caller owns it until it calls InlineResult_destroy
// or RbcManager_inline_cache_insert.
InlineResult* RbcManager_inline(RbcManager* self, Rbc* f) {
  log_above_two(self, "Rbc: starting inlining ... \n");
  auto* r = new InlineResult();
  r->mgr = self;
  r->set = ConjSet_new(self);
  r->input = f;
  RbcManager_dfs_clean(f, self);
  InlineData d{self, r, f};
  RbcDfsFunctions fns{inline_set, inline_first, inline_back, inline_last};
  RbcManager_dfs(f, &fns, &d, self);
  ConjSet_flatten(r->set);
  r->rebuilt = d.current;
  r->inlined = ConjSet_apply(r->set, r->rebuilt);
  log_above_two(self, "RBC: end of inlining\n");
  return r;
}

Rbc* InlineResult_get_input(InlineResult* self) { return self->input; }
Rbc* InlineResult_get_inlined(InlineResult* self) { return self->inlined; }
ConjSet* InlineResult_get_conj_set(InlineResult* self) { return self->set; }

Rbc* InlineResult_get_constraints(InlineResult* self) {
  if (self->constraints == nullptr) self->constraints = ConjSet_to_rbc(self->set, RbcManager_get_true(self->mgr));
  return self->constraints;
}

Rbc* InlineResult_get_inlined_and_constraints(InlineResult* self) {
  if (self->inlinedAndConstraints == nullptr)
    self->inlinedAndConstraints =
        RbcManager_make_and(self->mgr, InlineResult_get_constraints(self), self->inlined, 0);
  return self->inlinedAndConstraints;
}

// The handles are shared, as their vertices belong to the manager, but the set is cloned because
// each result frees its own.
InlineResult* InlineResult_copy(const InlineResult* self) {
  auto* r = new InlineResult(*self);
  r->set = ConjSet_clone(self->set);
  return r;
}

void InlineResult_destroy(InlineResult* self) {
  if (self == nullptr) return;
  ConjSet_free(self->set);
  delete self;
}

// ---------------------------------------------------------------------------
// Cache

InlineResult* RbcManager_inline_cache_lookup(RbcManager* self, Rbc* f) {
  if (self->inlineCache == nullptr) return nullptr;
  auto it = self->inlineCache->find(f);
  return it == self->inlineCache->end() ? nullptr : it->second;
}

// Takes ownership of the result. A different result already stored under f is destroyed, so
// pointers to it from earlier lookups become invalid; inserting the same one again must return
// early, or it would be freed while still stored.
void RbcManager_inline_cache_insert(RbcManager* self, Rbc* f, InlineResult* result) {
  InlineResult*& slot = cache_of(self)[f];
  if (slot == result) return;
  InlineResult_destroy(slot);
  slot = result;
}

void RbcManager_inline_cache_clear(RbcManager* self) {
  if (self->inlineCache == nullptr) return;
  for (auto& kv : *self->inlineCache) InlineResult_destroy(kv.second);
  delete self->inlineCache;
  self->inlineCache = nullptr;
}

void RbcManager_inline_cache_create(RbcManager* self) {
  if (self->inlineCache == nullptr) self->inlineCache = new std::unordered_map<Rbc*, InlineResult*>();
}
