// The scalar and boolean FSMs of a circuit built on their first use: the
// record answers its table, variables (and encoding) at once, and runs the
// build (SexpFsm_create, or the booleanization BoolSexpFsm_create) when an
// operation first reads a section or a triple, from what it was given and
// under the options taken when the build was asked for. The record and its
// copies share one build. The IC3 and BMC roads of a circuit hand the
// engines the circuit itself and read neither machine.
#include <cassert>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/fsm/sexp/sexpFsmInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"

namespace {

// Sets an option for a scope to the value it had when a build was asked
// for, and restores it afterwards, also when an error unwinds.
class OptionScope {
 public:
  OptionScope(PellumEnv* env, const char* name, bool value) : opts_(opt_handler(env)), name_(name) {
    saved_ = OptsHandler_get_bool_option_value(opts_, name_);
    if (saved_ != value) OptsHandler_set_bool_option_value(opts_, name_, value);
  }
  ~OptionScope() {
    if (OptsHandler_get_bool_option_value(opts_, name_) != saved_)
      OptsHandler_set_bool_option_value(opts_, name_, saved_);
  }
  OptionScope(const OptionScope&) = delete;
  OptionScope& operator=(const OptionScope&) = delete;

 private:
  OptsHandler* opts_;
  const char* name_;
  bool saved_ = false;
};

// Keeps the diagrams' order for a scope (as while the machine is built at
// once) and gives the reordering back afterwards.
class NoReorderScope {
 public:
  explicit NoReorderScope(DDMgr* dd) : dd_(dd), reordering_(dd_reordering_status(dd, &method_) != 0) {
    if (reordering_) dd_autodyn_disable(dd_);
  }
  ~NoReorderScope() {
    if (reordering_) dd_autodyn_enable(dd_, method_);
  }
  NoReorderScope(const NoReorderScope&) = delete;
  NoReorderScope& operator=(const NoReorderScope&) = delete;

 private:
  DDMgr* dd_;
  int method_ = 0;
  bool reordering_;
};

// What a machine built on first use is built from, shared by the record and
// its copies: the first of them to be used builds the machine once, and
// each takes a copy of it, as copies of a machine built at once are.
struct SetRelease {
  void operator()(Set* set) const { Set_release(set); }
};
struct HierarchyDestroy {
  void operator()(FlatHierarchy* hierarchy) const { FlatHierarchy_destroy(hierarchy); }
};

// The build of a scalar machine on first use.
struct ScalarFirstUseBuild {
  std::unique_ptr<FlatHierarchy, HierarchyDestroy> source;
  std::unique_ptr<Set, SetRelease> vars;  // frozen: shared with the records
  bool inlining = false;
  SexpFsmOwner built;

  const SexpFsm* machine() {
    if (built != nullptr) return built.get();
    PellumEnv* env = SymbTable_get_environment(FlatHierarchy_get_symb_table(source.get()));
    const OptionScope keep_inlining(env, OPT_SEXP_INLINING, inlining);
    built.reset(SexpFsm_create(source.get(), vars.get()));
    return built.get();
  }
};

// The build of a boolean machine on first use: over the scalar machine's
// hierarchy (a copy of the record given, which waits for the same build as
// that record when it is not built yet).
struct FirstUseBuild {
  SexpFsmOwner scalar;
  std::unique_ptr<Set, SetRelease> vars;  // frozen: shared with the records
  BddEnc* enc = nullptr;
  SymbLayer* det_layer = nullptr;
  bool inlining = false;
  bool normalising = false;
  BoolSexpFsmOwner built;

  const BoolSexpFsm* machine() {
    if (built != nullptr) return built.get();
    FlatHierarchy* source = SexpFsm_get_hierarchy(scalar.get());
    PellumEnv* env = SymbTable_get_environment(FlatHierarchy_get_symb_table(source));
    const OptionScope keep_inlining(env, OPT_SEXP_INLINING, inlining);
    const OptionScope keep_normalising(env, OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, normalising);
    const NoReorderScope keep_order(BddEnc_get_dd_manager(enc));
    [[maybe_unused]] const int det_symbols = det_layer != nullptr ? SymbLayer_get_symbols_num(det_layer) : 0;
    built.reset(BoolSexpFsm_create(source, vars.get(), enc, det_layer));
    assert((det_layer == nullptr || SymbLayer_get_symbols_num(det_layer) == det_symbols) &&
           "BoolSexpFsm: a circuit's booleanization declares no variable");
    return built.get();
  }
};

// Fills a record's machine from the built one, as the copy constructor takes
// a machine.
void take_machine(SexpFsm* fsm, const SexpFsm* machine) {
  fsm->hierarchy = FlatHierarchy_copy(machine->hierarchy);
  fsm->triples = machine->triples;
  fsm->const_triple =
      sexp_fsm_make_triple(sexp_fsm_node_mgr(machine), sexp_fsm_triple_init(machine->const_triple),
                           sexp_fsm_triple_invar(machine->const_triple), sexp_fsm_triple_trans(machine->const_triple));
}

}  // namespace

SexpFsm* SexpFsm_create_on_first_use(FlatHierarchy* owned, Set_t vars) {
  assert(owned != nullptr && FlatHierarchy_is_circuit(owned) && "SexpFsm_create_on_first_use: a circuit's hierarchy");
  SymbTable* st = FlatHierarchy_get_symb_table(owned);
  auto from = std::make_shared<ScalarFirstUseBuild>();
  from->source.reset(owned);
  from->vars.reset(Set_freeze(Set_copy(vars)));
  from->inlining = get_sexp_inlining(SymbTable_get_environment(st));
  auto* self = new SexpFsm();
  self->symb_table = st;
  self->vars = Set_copy(from->vars.get());
  self->inlining = from->inlining;
  self->is_boolean = false;
  self->pending_build = [from](SexpFsm* fsm) { take_machine(fsm, from->machine()); };
  return self;
}

BoolSexpFsm* BoolSexpFsm_create_on_first_use(const SexpFsm* scalar, BddEnc* enc, SymbLayer* det_layer) {
  assert(scalar != nullptr && enc != nullptr && SexpFsm_is_circuit(scalar) &&
         "BoolSexpFsm_create_on_first_use: a circuit's machine and an encoding");
  SymbTable* st = SexpFsm_get_symb_table(scalar);
  Set_t vars = SexpFsm_get_vars(scalar);
  bool_sexp_fsm_check_vars(st, vars, "Impossible to build a boolean FSM with infinite precision variables",
                           "Impossible to build a boolean FSM with uninterpreted functions");
  PellumEnv* env = SymbTable_get_environment(st);
  auto from = std::make_shared<FirstUseBuild>();
  from->scalar.reset(SexpFsm_copy(scalar));
  from->vars.reset(Set_freeze(Set_copy(vars)));
  from->enc = enc;
  from->det_layer = det_layer;
  from->inlining = get_sexp_inlining(env);
  from->normalising = get_boolean_conversion_uses_predicate_normalization(env);
  auto* self = new BoolSexpFsm();
  // What is answered without the build.
  self->symb_table = st;
  self->vars = Set_copy(from->vars.get());
  self->inlining = from->inlining;
  self->is_boolean = true;
  self->enc = enc;
  self->det_layer = det_layer;
  self->pending_build = [from](SexpFsm* fsm) { take_machine(fsm, from->machine()); };
  return self;
}
