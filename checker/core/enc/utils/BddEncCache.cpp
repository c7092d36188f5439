// The BDD encoder's cache: three tables keyed by hash-consed nodes.
#include "checker/core/enc/utils/BddEncCache.h"

#include <cassert>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/NodeSeq.h"

namespace {

// Evaluations stored so far by all caches (numbers the log lines).
unsigned g_insertions = 0;

// The evaluating marker is a sentinel stored in place of an array; it must be neither destroyed
// nor duplicated, so code that frees table values asks here first.
bool is_array(const AddArray* v) { return v != nullptr && v != BddEncCache_evaluating_marker(); }

}  // namespace

// Constants and variables are held through AddHandle and release themselves, while evaluations are
// raw arrays this class owns and frees by hand. The DD manager must outlive the cache, because
// both kinds of release need it.
class BddEncCache {
 public:
  BddEncCache(SymbTable* st, DDMgr* dd) : st_(st), dd_(dd) {}
  ~BddEncCache() {
    for (auto& [node, value] : evaluations_)
      if (is_array(value)) AddArray_destroy(dd_, value);
  }
  // A copy would hold the same raw arrays and destroy them a second time.
  BddEncCache(const BddEncCache&) = delete;
  BddEncCache& operator=(const BddEncCache&) = delete;

  struct Constant {
    int count = 0;
    AddHandle add;
  };

  PellumEnv* env() const { return DDMgr_get_environment(dd_); }
  OptsHandler* opts() const { return PellumEnv_get<OptsHandler>(env(), ENV_OPTS_HANDLER); }
  bool verbose_above(int n) const { return opt_verbose_level_above(opts(), n); }
  void nlog(const char* fmt, Node* expr) const {
    Logger_nlog(PellumEnv_get<Logger>(env(), ENV_LOGGER),
                PellumEnv_get<MasterPrinter>(env(), ENV_WFF_PRINTER), fmt, address(), expr);
  }
  void nlog_counted(const char* fmt, unsigned count, Node* expr) const {
    Logger_nlog(PellumEnv_get<Logger>(env(), ENV_LOGGER),
                PellumEnv_get<MasterPrinter>(env(), ENV_WFF_PRINTER), fmt, address(), count,
                expr);
  }
  // Only a label for log lines; the pointer is cut to the size of an unsigned and cannot be turned
  // back.
  unsigned address() const { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)); }

  SymbTable* st_;
  DDMgr* dd_;
  std::unordered_map<Node*, Constant> constants_;
  // A removed variable keeps its key with a null ADD (every stored ADD is
  // a variable's, never null): one slot per bit ever encoded.
  NodeAddressTable<AddHandle> vars_;
  std::unordered_map<Node*, AddArray*> evaluations_;
};

BddEncCache* BddEncCache_create(SymbTable* symb_table, DDMgr* dd) {
  assert(dd != nullptr && "BddEncCache_create: dd is null");
  return new BddEncCache(symb_table, dd);
}

void BddEncCache_destroy(BddEncCache* self) { delete self; }

// ---------------------------------------------------------------------------
// Constants

bool BddEncCache_is_constant_encoded(const BddEncCache* self, Node* constant) {
  auto it = self->constants_.find(constant);
  return it != self->constants_.end() && it->second.count > 0;
}

void BddEncCache_new_constant(BddEncCache* self, Node* constant, add_ptr leaf) {
  if (BddEncCache_is_constant_encoded(self, constant)) {
    // A constant already present only gains a count and the leaf passed in is ignored, so each
    // call needs its own BddEncCache_remove_constant before the entry goes.
    ++self->constants_[constant].count;
    return;
  }
  auto& entry = self->constants_[constant];
  entry.count = 1;
  entry.add = AddHandle::share(self->dd_, leaf);
}

void BddEncCache_remove_constant(BddEncCache* self, Node* constant) {
  auto it = self->constants_.find(constant);
  assert(it != self->constants_.end() && it->second.count > 0 &&
         "BddEncCache_remove_constant: the constant is not encoded");
  if (it == self->constants_.end()) return;
  if (it->second.count > 1) {
    --it->second.count;
    return;
  }
  // The last user is gone; erasing the entry also releases the reference to its leaf.
  self->constants_.erase(it);
}

add_ptr BddEncCache_lookup_constant(BddEncCache* self, Node* constant) {
  auto it = self->constants_.find(constant);
  if (it == self->constants_.end() || it->second.count <= 0 || it->second.add.null()) return nullptr;
  // The caller receives its own reference and must release it, even if the constant is removed
  // later.
  return it->second.add.dup();
}

// ---------------------------------------------------------------------------
// Variables

void BddEncCache_new_var(BddEncCache* self, Node* var, add_ptr add) {
  // A variable is accepted under its own name or wrapped in NEXT, in which case the name inside is
  // looked up. The two forms are separate keys in vars_.
  const bool declared =
      SymbTable_is_symbol_var(self->st_, var) ||
      (node_get_type(var) == NEXT && SymbTable_is_symbol_var(self->st_, car(var)));
  if (!declared) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->env(), ENV_ERROR_MANAGER),
                            "BddEncCache: trying to encode a new var not previously declared\n");
  }
  assert(add != nullptr && "BddEncCache_new_var: no ADD");
  // The cache takes its own reference and the caller keeps its own. Encoding a removed variable
  // again fills the slot it left behind.
  self->vars_[var] = AddHandle::share(self->dd_, add);
}

void BddEncCache_reserve_vars(BddEncCache* self, unsigned more) { self->vars_.reserve(self->vars_.size() + more); }

bool BddEncCache_is_var_encoded(const BddEncCache* self, Node* var) {
  const AddHandle* entry = self->vars_.find(var);
  return entry != nullptr && !entry->null();
}

add_ptr BddEncCache_lookup_var(BddEncCache* self, Node* var) {
  const AddHandle* entry = self->vars_.find(var);
  return entry == nullptr || entry->null() ? nullptr : entry->dup();
}

void BddEncCache_remove_var(BddEncCache* self, Node* var) {
  AddHandle* entry = self->vars_.find(var);
  assert(entry != nullptr && !entry->null() && "BddEncCache_remove_var: the variable is not encoded");
  if (entry == nullptr) return;
  // This drops the reference but leaves the key, which is why both lookups test for a null handle
  // as well as a missing entry.
  entry->reset(nullptr);
}

// ---------------------------------------------------------------------------
// Evaluations

void BddEncCache_set_evaluation(BddEncCache* self, Node* expr, AddArray* value) {
  // The cache takes over value in every case: with caching off it is destroyed at once, so the
  // caller must not use the array after this call. A marker is then simply not recorded.
  if (!OptsHandler_get_bool_option_value(self->opts(), OPT_ENABLE_SEXP2BDD_CACHING)) {
    if (is_array(value)) AddArray_destroy(self->dd_, value);
    return;
  }
  auto it = self->evaluations_.find(expr);
  // The old array is freed before being replaced, except when the same pointer is stored again,
  // which would leave the table with a destroyed array.
  if (it != self->evaluations_.end() && is_array(it->second) && it->second != value)
    AddArray_destroy(self->dd_, it->second);
  if (self->verbose_above(4)) {
    self->nlog_counted("BddEncCache %x: (%u) inserting evaluation of expression: \n--->  '%N'\n",
                       ++g_insertions, expr);
  }
  self->evaluations_[expr] = value;
}

AddArray* BddEncCache_get_evaluation(BddEncCache* self, Node* expr) {
  auto it = self->evaluations_.find(expr);
  if (it == self->evaluations_.end() || it->second == nullptr) return nullptr;
  // The marker is returned as it is, so callers must compare against it before using or destroying
  // the result. Otherwise they get a duplicate they own, which stays valid when the entry is
  // removed.
  if (it->second == BddEncCache_evaluating_marker()) return it->second;
  return AddArray_duplicate(it->second);
}

void BddEncCache_remove_evaluation(BddEncCache* self, Node* expr) {
  if (self->verbose_above(4)) {
    self->nlog("BddEncCache %x: removing evaluation of expression: \n--->  '%N'\n", expr);
  }
  auto it = self->evaluations_.find(expr);
  if (it == self->evaluations_.end()) return;
  if (is_array(it->second)) AddArray_destroy(self->dd_, it->second);
  self->evaluations_.erase(it);
}

void BddEncCache_clean_evaluation(BddEncCache* self) {
  // The arrays are freed first, since clearing the map drops only the pointers. Constants and
  // variables stay encoded.
  for (auto& [node, value] : self->evaluations_)
    if (is_array(value)) AddArray_destroy(self->dd_, value);
  self->evaluations_.clear();
}

namespace {
void log_symbols(BddEncCache* self, const char* fmt, const NodeSeq* symbols) {
  Logger* logger = PellumEnv_get<Logger>(self->env(), ENV_LOGGER);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(self->env(), ENV_WFF_PRINTER);
  // fmt must take the cache address and the symbol count, in that order.
  Logger_log(logger, fmt, self->address(), NodeSeq_get_length(symbols));
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Logger_nlog(logger, printer, "%N ", NodeSeq_get_elem_at(symbols, it));
  }
  Logger_log(logger, "\n");
}
}  // namespace

void BddEncCache_clean_evaluation_about(BddEncCache* self, const NodeSeq* symbols) {
  // state, input and frozen variables, defines and constants
  constexpr int kDependencyFilter = VFT_CNIF | VFT_DEFINE | VFT_CONSTANTS;
  if (self->verbose_above(3))
    log_symbols(self, "BddEncCache %x: removing evaluation of symbols (%d):\n", symbols);
  // The symbols in a table: an evaluation's dependencies are looked up in
  // it (a layer of a thousand symbols against each cached evaluation).
  std::unordered_set<Node*> removed;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    removed.insert(NodeSeq_get_elem_at(symbols, it));
  }
  std::vector<Node*> marked;
  for (auto& [expr, value] : self->evaluations_) {
    // Dependencies are computed afresh for each cached expression and the set is released after
    // the test. The scan below stops at the first removed symbol, as one is enough to drop the
    // evaluation.
    Set_t deps = Compile_get_expr_dependencies(self->st_, expr, nullptr, kDependencyFilter, false);
    bool hit = false;
    if (Set_is_empty(deps)) {
      // An expression without dependencies can still be one of the removed symbols itself, so it
      // is compared directly, both bare and wrapped in a CONTEXT whose context is null.
      hit = removed.count(expr) != 0 ||
            (node_get_type(expr) == CONTEXT && car(expr) == nullptr && removed.count(cdr(expr)) != 0);
    } else {
      for (Set_Iterator_t it = Set_first_iter(deps); !hit && !Set_is_end_iter(it); it = Set_next_iter(it)) {
        hit = removed.count(Set_get_member(deps, it)) != 0;
      }
    }
    Set_release(deps);
    if (hit) marked.push_back(expr);
  }
  // Removal waits until the scan is over, because erasing an entry of an unordered_map invalidates
  // the iterator the loop stands on.
  for (Node* expr : marked) BddEncCache_remove_evaluation(self, expr);
  if (self->verbose_above(3))
    log_symbols(self, "BddEncCache %x: done removal of evaluation of symbols (%d)\n", symbols);
}
