// Fair states of a BDD FSM by the Emerson-Lei fixpoint on state-input
// pairs (justice constraints only), backward (fair pairs) or forward
// (reverse fair pairs): Z is the greatest set of pairs inside the legal
// subspace from which, for every justice constraint, a pair of Z meeting it
// can be reached again within Z. Also the not-successor and deadlock
// states, and the options forward Emerson-Lei needs.
#include <cstdlib>
#include <cstring>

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

enum class Direction { Backward, Forward };

// The fixpoint's context: the reachable states when use_reachable_states
// is set (null otherwise).
class ElFixpoint {
 public:
  ElFixpoint(BddFsm* fsm, Direction dir) : fsm_(fsm), dd_(fsm->dd), dir_(dir) {
    if (get_use_reachable_states(env(fsm))) reachable_ = BddFsm_get_reachable_states(fsm);
  }
  ~ElFixpoint() { release(dd_, reachable_); }

  bdd_ptr run() {
    Logger* log = logger(fsm_);
    bdd_ptr legal = subspace();
    restrict(&legal);
    if (verbose_above(fsm_, 1)) {
      Logger_log(log, dir_ == Direction::Backward
                          ? "Computing the set of fair <state>x<input> pairs\n"
                          : "Computing the set of reverse fair <state>x<input> pairs\n");
    }
    const bool v5 = verbose_above(fsm_, 5);
    bdd_ptr z = bdd_true(dd_);
    bdd_ptr old = bdd_false(dd_);
    int i = 0;
    do {
      if (v5) {
        Logger_log(log, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", i,
                   BddEnc_count_states_inputs_of_bdd(fsm_->enc, z), bdd_size(dd_, z));
      }
      ++i;
      bdd_free(dd_, old);
      old = bdd_dup(z);
      bdd_ptr acc = bdd_dup(z);
      for (FairnessListIterator it = FairnessList_begin(fsm_->justice);
           !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
        bdd_ptr j = JusticeList_get_p(fsm_->justice, it);
        bdd_ptr reach_j = reach_back(z, j, legal, v5);
        bdd_free(dd_, j);
        bdd_and_accumulate(dd_, &acc, reach_j);
        bdd_free(dd_, reach_j);
      }
      bdd_ptr s = step(acc);
      bdd_free(dd_, acc);
      bdd_and_accumulate(dd_, &z, s);
      bdd_free(dd_, s);
      bdd_and_accumulate(dd_, &z, legal);
    } while (z != old);
    bdd_free(dd_, old);
    bdd_free(dd_, legal);
    if (verbose_above(fsm_, 1)) Logger_log(log, "done\n");
    return z;
  }

 private:
  void restrict(bdd_ptr* f) const {
    if (reachable_ != nullptr) bdd_and_accumulate(dd_, f, reachable_);
  }

  bdd_ptr subspace() const {
    bdd_ptr p = reachable_ != nullptr ? bdd_dup(reachable_) : bdd_true(dd_);
    bdd_ptr result = dir_ == Direction::Backward
                         ? BddTrans_get_backward_state_input_image(BddFsm_get_trans(fsm_), p)
                         : BddFsm_get_forward_image_states_inputs(fsm_, p);
    bdd_free(dd_, p);
    restrict(&result);
    return result;
  }

  bdd_ptr step(bdd_ptr x) const {
    bdd_ptr result;
    if (dir_ == Direction::Backward) {
      bdd_ptr states = BddFsm_states_inputs_to_states(fsm_, x);
      result = BddFsm_get_weak_backward_image(fsm_, states);
      bdd_free(dd_, states);
    } else {
      result = BddFsm_get_forward_image_states_inputs(fsm_, x);
    }
    restrict(&result);
    return result;
  }

  // The pairs of the legal subspace from which Z AND J can be reached.
  bdd_ptr reach_back(bdd_ptr z, bdd_ptr j, bdd_ptr legal, bool v5) const {
    Logger* log = logger(fsm_);
    bdd_ptr y = bdd_and(dd_, z, j);
    restrict(&y);
    bdd_ptr r = bdd_dup(y);
    bdd_ptr frontier = y;
    int n = 0;
    while (!bdd_is_false(dd_, frontier)) {
      if (v5) {
        Logger_log(log, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", n,
                   BddEnc_count_states_inputs_of_bdd(fsm_->enc, r), bdd_size(dd_, r));
      }
      bdd_ptr prev = bdd_dup(r);
      bdd_ptr s = step(frontier);
      bdd_and_accumulate(dd_, &s, legal);
      bdd_or_accumulate(dd_, &r, s);
      bdd_free(dd_, s);
      bdd_free(dd_, frontier);
      bdd_ptr not_prev = bdd_not(dd_, prev);
      frontier = bdd_and(dd_, r, not_prev);
      bdd_free(dd_, not_prev);
      bdd_free(dd_, prev);
      ++n;
    }
    bdd_free(dd_, frontier);
    return r;
  }

  BddFsm* fsm_;
  DDMgr* dd_;
  Direction dir_;
  bdd_ptr reachable_ = nullptr;
};

bdd_ptr cached_or(BddFsm* self, bdd_ptr* slot, Direction dir) {
  if (*slot == nullptr) *slot = ElFixpoint(self, dir).run();
  return bdd_dup(*slot);
}

bdd_ptr without_inputs(BddFsm* self, bdd_ptr* slot, bdd_ptr (*pairs)(BddFsm*)) {
  if (*slot == nullptr) {
    bdd_ptr si = pairs(self);
    *slot = BddFsm_states_inputs_to_states(self, si);
    bdd_free(self->dd, si);
  }
  return bdd_dup(*slot);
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
  bdd_ptr fair = BddFsm_get_fair_states(self);
  const bool result = bdd_entailed(self->dd, states, fair) != 0;
  bdd_free(self->dd, fair);
  return result;
}

bdd_ptr BddFsm_get_not_successor_states(BddFsm* self) {
  DDMgr* dd = self->dd;
  if (self->cache->not_successor_states == nullptr) {
    bdd_ptr all = bdd_true(dd);
    bdd_ptr with_successor = BddFsm_get_backward_image(self, all);
    bdd_free(dd, all);
    bdd_ptr none = bdd_not(dd, with_successor);
    bdd_free(dd, with_successor);
    bdd_and_accumulate(dd, &none, self->invar);
    self->cache->not_successor_states = none;
  }
  return bdd_dup(self->cache->not_successor_states);
}

bool BddFsm_is_total(BddFsm* self) {
  bdd_ptr none = BddFsm_get_not_successor_states(self);
  const bool result = bdd_is_false(self->dd, none) != 0;
  bdd_free(self->dd, none);
  return result;
}

bdd_ptr BddFsm_get_deadlock_states(BddFsm* self) {
  DDMgr* dd = self->dd;
  if (self->cache->deadlock_states == nullptr) {
    bdd_ptr none = BddFsm_get_not_successor_states(self);
    bdd_ptr reachable = BddFsm_get_reachable_states(self);
    self->cache->deadlock_states = bdd_and(dd, none, reachable);
    bdd_free(dd, reachable);
    bdd_free(dd, none);
  }
  return bdd_dup(self->cache->deadlock_states);
}

bool BddFsm_is_deadlock_free(BddFsm* self) {
  bdd_ptr dead = BddFsm_get_deadlock_states(self);
  const bool result = bdd_is_false(self->dd, dead) != 0;
  bdd_free(self->dd, dead);
  return result;
}

// ---- algorithm names --------------------------------------------------------

namespace {
constexpr const char* kElNames[] = {"EL_bwd", "EL_fwd"};
}

const char* BddFsm_EL_algorithm_to_string(int algorithm) {
  if (algorithm == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD) return kElNames[0];
  if (algorithm == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) return kElNames[1];
  return "Unknown";
}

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

OptsHandler* opts_of(PellumEnv* env) { return PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER); }

}  // namespace

bool BddFsm_EL_fwd_check_options(PellumEnv* env, unsigned int flags, bool print) {
  OptsHandler* opts = opts_of(env);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  bool all = true;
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
    saved[i] = OptsHandler_get_bool_option_value(opts, o.name) ? 1 : 0;
    OptsHandler_set_bool_option_value(opts, o.name, o.required);
  }
  return saved;
}

void BddFsm_EL_fwd_restore_options(PellumEnv* env, unsigned int flags, char* saved) {
  OptsHandler* opts = opts_of(env);
  for (std::size_t i = 0; i < 4 && saved != nullptr; ++i) {
    const ElOption& o = kElOptions[i];
    if ((flags & o.flag) == 0) continue;
    OptsHandler_set_bool_option_value(opts, o.name, saved[i] != 0);
  }
  std::free(saved);
}
