// Fair states of a BDD FSM by the Emerson-Lei fixpoint on state-input
// pairs (justice constraints only), backward (fair pairs) or forward
// (reverse fair pairs): Z is the greatest set of pairs inside the legal
// subspace from which, for every justice constraint, a pair of Z meeting it
// can be reached again within Z. Also the not-successor and deadlock
// states, and the options forward Emerson-Lei needs.
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/fsm/bdd/BddFsmInt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bdd_fsm;

namespace {

// Computes fair state-input pairs as a greatest fixpoint, in either direction, and derives the
// state-level answers from them. ElFixpoint shrinks a candidate set until it is stable, running an
// inner reachability loop for each justice constraint in every round. The getters run it only when
// their cache slot is null, then project inputs away or intersect with other sets. The last part
// checks, sets and restores the options that the forward variant needs; setting and restoring must
// be given the same flags.
enum class Direction { Backward, Forward };

// The fixpoint's context: the reachable states when use_reachable_states
// is set (null otherwise).
class ElFixpoint {
 public:
  ElFixpoint(BddFsm* fsm, Direction dir) : fsm_(fsm), dd_(fsm->dd), dir_(dir) {
    // Construction may itself trigger the reachability computation. When the option is off,
    // reachable_ stays null and restrict does nothing.
    if (get_use_reachable_states(env(fsm))) reachable_ = own(BddFsm_get_reachable_states(fsm));
  }

  bdd_ptr run() {
    Logger* log = logger(fsm_);
    BddHandle legal = subspace();
    restrict(legal);
    if (verbose_above(fsm_, 1)) {
      Logger_log(log, dir_ == Direction::Backward
                          ? "Computing the set of fair <state>x<input> pairs\n"
                          : "Computing the set of reverse fair <state>x<input> pairs\n");
    }
    const bool v5 = verbose_above(fsm_, 5);
    // Starting from the full set makes this a greatest fixpoint: each round can only remove pairs,
    // so the loop must end.
    BddHandle z = BddHandle::one(dd_);
    BddHandle old = BddHandle::zero(dd_);
    int i = 0;
    do {
      if (v5) {
        Logger_log(log, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", i,
                   BddEnc_count_states_inputs_of_bdd(fsm_->enc, z.get()), bdd_size(dd_, z.get()));
      }
      ++i;
      old = z;
      // Without justice constraints acc stays equal to z, and the round only asks that a pair has
      // a step into z, which leaves the pairs lying on endless paths.
      BddHandle acc = z;
      for (FairnessListIterator it = FairnessList_begin(fsm_->justice);
           !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
        // Each constraint is evaluated against the same z of this round, and the results are
        // intersected in acc.
        acc = acc & reach_back(z.get(), own(JusticeList_get_p(fsm_->justice, it)).get(), legal.get(), v5);
      }
      // reach_back also counts pairs that meet the constraint in zero steps. This extra step
      // demands at least one real transition, so a pair with nowhere to go is dropped.
      BddHandle s = step(acc.get());
      acc.reset(nullptr);
      z = z & s;
      s.reset(nullptr);
      // The seed in reach_back and the result of step are not cut to the legal pairs, and z begins
      // as the full set, so the legal subspace has to be applied here.
      z = z & legal;
    } while (z != old);
    old.reset(nullptr);
    legal.reset(nullptr);
    if (verbose_above(fsm_, 1)) Logger_log(log, "done\n");
    // The handle gives up its reference, which now belongs to the caller.
    return z.release();
  }

 private:
  BddHandle own(bdd_ptr b) const { return BddHandle(dd_, b); }

  void restrict(BddHandle& f) const {
    if (!reachable_.null()) f = f & reachable_;
  }

  BddHandle subspace() const {
    // Without reachable states the image is taken of the full set, so backward this yields the
    // pairs with some successor and forward the pairs with some predecessor.
    BddHandle p = reachable_.null() ? BddHandle::one(dd_) : reachable_;
    BddHandle result =
        own(dir_ == Direction::Backward ? BddTrans_get_backward_state_input_image(BddFsm_get_trans(fsm_), p.get())
                                        : BddFsm_get_forward_image_states_inputs(fsm_, p.get()));
    p.reset(nullptr);
    restrict(result);
    return result;
  }

  BddHandle step(bdd_ptr x) const {
    BddHandle result;
    if (dir_ == Direction::Backward) {
      // Inputs are dropped first because a predecessor only has to lead to the state, whatever
      // input is chosen there. The weak image then brings back pairs.
      BddHandle states = own(BddFsm_states_inputs_to_states(fsm_, x));
      result = own(BddFsm_get_weak_backward_image(fsm_, states.get()));
    } else {
      result = own(BddFsm_get_forward_image_states_inputs(fsm_, x));
    }
    restrict(result);
    return result;
  }

  // The pairs of the legal subspace from which Z AND J can be reached.
  BddHandle reach_back(bdd_ptr z, bdd_ptr j, bdd_ptr legal, bool v5) const {
    Logger* log = logger(fsm_);
    // The seed holds the pairs of z that already satisfy the constraint. If there are none, the
    // loop is skipped and the empty result empties z in this round.
    BddHandle frontier = own(bdd_and(dd_, z, j));
    restrict(frontier);
    BddHandle r = frontier;
    int n = 0;
    while (!frontier.is_false()) {
      if (v5) {
        Logger_log(log, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", n,
                   BddEnc_count_states_inputs_of_bdd(fsm_->enc, r.get()), bdd_size(dd_, r.get()));
      }
      BddHandle prev = r;
      BddHandle s = step(frontier.get());
      // The conjunction is computed before reset drops the old diagram, so s is still alive while
      // it is read. Cutting to legal in each step keeps the search inside the subspace.
      s.reset(bdd_and(dd_, s.get(), legal));
      r = r | s;
      s.reset(nullptr);
      frontier.reset(nullptr);
      // Only newly found pairs are expanded next. For a chain 0 -> 1 -> 2 with the constraint met
      // in 2, backward search grows r from {2} to {1,2} to {0,1,2}, then finds an empty frontier
      // and stops.
      frontier = r & !prev;
      ++n;
    }
    return r;
  }

  BddFsm* fsm_;
  DDMgr* dd_;
  Direction dir_;
  BddHandle reachable_;
};

bdd_ptr cached_or(BddFsm* self, BddHandle* slot, Direction dir) {
  // An empty fair set is a non-null diagram, so it is cached like any other result and not
  // computed again.
  if (slot->null()) *slot = BddHandle(self->dd, ElFixpoint(self, dir).run());
  return slot->dup();
}

bdd_ptr without_inputs(BddFsm* self, BddHandle* slot, bdd_ptr (*pairs)(BddFsm*)) {
  // The pairs getter fills its own slot on the way, so asking for states also caches the pairs.
  // The temporary reference is released at the end of this statement.
  if (slot->null())
    *slot = BddHandle(self->dd, BddFsm_states_inputs_to_states(self, BddHandle(self->dd, pairs(self)).get()));
  return slot->dup();
}

}  // namespace

bdd_ptr BddFsm_get_fair_states_inputs(BddFsm* self) {
  return cached_or(self, &self->cache->fair_states_inputs, Direction::Backward);
}

bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm* self) {
  return cached_or(self, &self->cache->revfair_states_inputs, Direction::Forward);
}

bdd_ptr BddFsm_get_fair_states(BddFsm* self) {
  return without_inputs(self, &self->cache->fair_states, BddFsm_get_fair_states_inputs);
}

bdd_ptr BddFsm_get_revfair_states(BddFsm* self) {
  return without_inputs(self, &self->cache->revfair_states, BddFsm_get_revfair_states_inputs);
}

bool BddFsm_is_fair_states(BddFsm* self, bdd_ptr states) {
  BddHandle fair(self->dd, BddFsm_get_fair_states(self));
  // This is set inclusion, so an empty set of states counts as fair.
  return bdd_entailed(self->dd, states, fair.get()) != 0;
}

bdd_ptr BddFsm_get_not_successor_states(BddFsm* self) {
  DDMgr* dd = self->dd;
  if (self->cache->not_successor_states.null()) {
    BddHandle none = !BddHandle(dd, BddFsm_get_backward_image(self, BddHandle::one(dd).get()));
    // The complement also contains assignments that violate the state constraints; without this
    // conjunction they would be reported as states lacking a successor.
    self->cache->not_successor_states = none & self->invar;
  }
  return self->cache->not_successor_states.dup();
}

bool BddFsm_is_total(BddFsm* self) { return BddHandle(self->dd, BddFsm_get_not_successor_states(self)).is_false(); }

bdd_ptr BddFsm_get_deadlock_states(BddFsm* self) {
  DDMgr* dd = self->dd;
  if (self->cache->deadlock_states.null()) {
    BddHandle none(dd, BddFsm_get_not_successor_states(self));
    // This can start a full reachability computation, unlike the totality check, which looks at
    // all states allowed by the constraints.
    BddHandle reachable(dd, BddFsm_get_reachable_states(self));
    self->cache->deadlock_states = none & reachable;
  }
  return self->cache->deadlock_states.dup();
}

bool BddFsm_is_deadlock_free(BddFsm* self) { return BddHandle(self->dd, BddFsm_get_deadlock_states(self)).is_false(); }

// ---- algorithm names --------------------------------------------------------

namespace {
// The order matters: both conversion functions pick entries by fixed index, 0 for backward and 1
// for forward.
constexpr const char* kElNames[] = {"EL_bwd", "EL_fwd"};
}

const char* BddFsm_EL_algorithm_to_string(int algorithm) {
  if (algorithm == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD) return kElNames[0];
  if (algorithm == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) return kElNames[1];
  return "Unknown";
}

// Matching is exact and case-sensitive, so "EL_BWD" gives the invalid value, as does null.
int BddFsm_EL_algorithm_from_string(const char* name) {
  if (name == nullptr) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_INVALID;
  if (std::strcmp(name, kElNames[0]) == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD;
  if (std::strcmp(name, kElNames[1]) == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_INVALID;
}

void BddFsm_print_EL_algorithms(std::FILE* file) {
  std::fprintf(file, "The available algorithms are: ");
  for (const char* name : kElNames) std::fprintf(file, "%s ", name);
  std::fprintf(file, "\n");
}

// ---- options of forward Emerson-Lei ----------------------------------------

namespace {

struct ElOption {
  unsigned int flag;
  const char* name;
  bool required;
  const char* complaint;
};

// The row order fixes the meaning of each saved byte. A new row also needs the size 4 changed in
// the allocation and in both the set and restore loops.
constexpr ElOption kElOptions[] = {
    {BDD_EL_FWD_OPT_FORWARD_SEARCH, OPT_FORWARD_SEARCH, true,
     "Forward Emerson-Lei must be used with option forward_search enabled.\n"},
    {BDD_EL_FWD_OPT_LTL_TABLEAU_FORWARD_SEARCH, OPT_LTL_TABLEAU_FORWARD_SEARCH, true,
     "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n"},
    {BDD_EL_FWD_OPT_USE_REACHABLE_STATES, OPT_USE_REACHABLE_STATES, true,
     "Forward Emerson-Lei must be used with option use_reachable_states enabled.\n"},
    {BDD_EL_FWD_OPT_COUNTER_EXAMPLES, OPT_COUNTER_EXAMPLES, false,
     "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented "
     "yet).\n"},
};

}  // namespace

bool BddFsm_EL_fwd_check_options(PellumEnv* env, unsigned int flags, bool print) {
  OptsHandler* opts = opts_of(env);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  bool all = true;
  // The loop goes on after a mismatch so that all complaints are printed in one call. With flags
  // 9, only forward_search and counter_examples are looked at; flags 0 gives true.
  for (const ElOption& o : kElOptions) {
    if ((flags & o.flag) == 0) continue;
    if (OptsHandler_get_bool_option_value(opts, o.name) == o.required) continue;
    all = false;
    if (print) StreamMgr_print_error(streams, "%s", o.complaint);
  }
  return all;
}

char* BddFsm_EL_fwd_set_options(PellumEnv* env, unsigned int flags) {
  OptsHandler* opts = opts_of(env);
  // The check here only produces messages; the options are set below at any verbosity.
  if (opt_verbose_level_gt(env, 0)) {
    if (!BddFsm_EL_fwd_check_options(env, flags, true)) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                            "Temporarily (un)setting options as required for forward "
                            "Emerson-Lei.\n");
    }
  }
  auto* saved = static_cast<char*>(std::calloc(4, 1));
  for (std::size_t i = 0; i < 4; ++i) {
    const ElOption& o = kElOptions[i];
    if ((flags & o.flag) == 0) continue;
    // The old value must be read before the next line overwrites it. Bytes of unselected options
    // stay 0 and are not meaningful, which is why restoring needs the same flags.
    saved[i] = OptsHandler_get_bool_option_value(opts, o.name) ? 1 : 0;
    OptsHandler_set_bool_option_value(opts, o.name, o.required);
  }
  return saved;
}

void BddFsm_EL_fwd_restore_options(PellumEnv* env, unsigned int flags, char* saved) {
  OptsHandler* opts = opts_of(env);
  // A null saved array restores nothing. Otherwise the array is consumed: it is freed below and
  // must not be used again.
  for (std::size_t i = 0; i < 4 && saved != nullptr; ++i) {
    const ElOption& o = kElOptions[i];
    if ((flags & o.flag) == 0) continue;
    OptsHandler_set_bool_option_value(opts, o.name, saved[i] != 0);
  }
  std::free(saved);
}
