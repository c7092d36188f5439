// The BE manager and the circuit-based kind of it: BEs are circuit handles
// and both converters are the identity.
#include <cassert>
#include <cstdio>

#include "checker/core/be/be.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/utils/error_stops.h"

// Joins an untyped spec manager to a pair of conversion functions, through which expressions pass
// to the underlying form and back. Be_RbcManager_create fills these slots with a circuit manager
// and two casts, so there a BE and its circuit are the same pointer. The circuit accessors cast
// the spec manager without testing its kind, so they may be used only on managers built over an
// RbcManager.
class BeMgr {
 public:
  PellumEnv* env = nullptr;
  void* specMgr = nullptr;
  BeMgr_Be2SpecFun be2spec = nullptr;
  BeMgr_Spec2BeFun spec2be = nullptr;
};

namespace {

void* be_to_rbc_identity(BeMgr*, be_ptr be) { return be; }
be_ptr rbc_to_be_identity(BeMgr*, void* spec) { return static_cast<be_ptr>(spec); }

// fn is the name of the public function that received the null manager, so the message points at
// the call and not at this helper.
void be_check(const BeMgr* self, const char* fn) {
  if (self != nullptr) return;
  std::fprintf(stderr, "%s: the BE manager is null\n", fn);
  Utils_stop_invalid_code("core/be/BeMgr", __LINE__, fn);
}

}  // namespace

BeMgr* BeMgr_create(PellumEnv* env, void* specMgr, BeMgr_Be2SpecFun be2spec, BeMgr_Spec2BeFun spec2be) {
  auto* m = new BeMgr();
  m->env = env;
  m->specMgr = specMgr;
  m->be2spec = be2spec;
  m->spec2be = spec2be;
  return m;
}

// Frees only the record. The spec manager stays with its maker, and Be_RbcManager_delete is the
// call that releases both.
void BeMgr_destroy(BeMgr* self) { delete self; }

PellumEnv* BeMgr_get_environment(const BeMgr* self) { return self->env; }
void* BeMgr_get_spec_manager(const BeMgr* self) { return self->specMgr; }
void* BeMgr_be_to_spec(BeMgr* self, be_ptr be) { return self->be2spec(self, be); }
be_ptr BeMgr_spec_to_be(BeMgr* self, void* spec) { return self->spec2be(self, spec); }

RbcManager* BeMgr_get_rbc_manager(const BeMgr* self) {
  be_check(self, "BeMgr_get_rbc_manager");
  return static_cast<RbcManager*>(self->specMgr);
}
Rbc* BeMgr_be_to_rbc(BeMgr* self, be_ptr be) { return static_cast<Rbc*>(BeMgr_be_to_spec(self, be)); }
be_ptr BeMgr_rbc_to_be(BeMgr* self, Rbc* f) { return BeMgr_spec_to_be(self, f); }

BeMgr* Be_RbcManager_create(PellumEnv* env, int varsNumber) {
  // A negative count is taken as 0.
  RbcManager* rbc = RbcManager_create(env, varsNumber < 0 ? 0 : varsNumber);
  return BeMgr_create(env, rbc, be_to_rbc_identity, rbc_to_be_identity);
}

void Be_RbcManager_delete(BeMgr* self) {
  if (self == nullptr) return;
  // The circuit manager is reached through self, so it has to go before the record.
  RbcManager_destroy(BeMgr_get_rbc_manager(self));
  BeMgr_destroy(self);
}

void Be_pkg_init() { Rbc_package_init(); }
void Be_pkg_quit() { Rbc_package_quit(); }

void BeMgr_reserve(BeMgr* self, int size) { RbcManager_reserve(BeMgr_get_rbc_manager(self), size); }

be_ptr BeMgr_index_to_var(BeMgr* self, int index) {
  be_check(self, "BeMgr_index_to_var");
  // Callers must keep the index at 0 or above, since the assert disappears when NDEBUG is defined.
  assert(index >= 0 && "BeMgr_index_to_var: negative index");
  return BeMgr_rbc_to_be(self, RbcManager_get_var(BeMgr_get_rbc_manager(self), index));
}

int BeMgr_var_to_index(BeMgr* self, be_ptr var) { return Rbc_get_var_index(BeMgr_be_to_rbc(self, var)); }
int Be_get_var_index(BeMgr* self, be_ptr var) { return BeMgr_var_to_index(self, var); }
