// Image computation through the clustered transition relation.
//
// ShiftRegisterReach: reachable states of a 2-bit-wide, 24-stage shift
// register (48 state bits, 2 inputs) from the all-zero state by frontier
// iteration, for each partition method. CounterImages: 1000 forward image
// steps of a 32-bit counter. Both report the peak number of live DD nodes.
// Current bit i sits at DD index 2i and its next bit at 2i + 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/BenchSupport.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DdPkg.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/WffPkg.h"

namespace {

// The packages the DD manager needs, and the manager.
class Env : public BenchEnv {
 public:
  // The base class is constructed before dd, so the four packages are up, the DD package last, by
  // the time the manager is looked up.
  Env()
      : BenchEnv({{node_pkg_init, node_pkg_quit},
                  {WordNumber_init, WordNumber_quit},
                  {Wff_Pkg_init, Wff_Pkg_quit},
                  {Dd_Pkg_init, Dd_Pkg_quit}}),
        dd(PellumEnv_get<DDMgr>(env, ENV_DD_MGR)) {}
  DDMgr* dd;
};

// A machine of `bits` state bits and `inputs` inputs with one cluster per
// next bit, and the permutation from next to current variables.
class Machine {
 public:
  Machine(DDMgr* dd, int bits, int inputs) : dd_(dd), bits_(bits) {
    for (int i = 0; i < 2 * bits + inputs; ++i) vars_.push_back(bdd_new_var_with_index(dd, i));
    list_ = ClusterList_create(dd);
    perm_.resize(vars_.size());
    for (int i = 0; i < static_cast<int>(vars_.size()); ++i) perm_[i] = i;
    // Swapping each pair makes the permutation its own inverse: index 0 goes to 1 and 1 to 0.
    // Inputs, from 2 * bits up, map to themselves.
    for (int i = 0; i < bits; ++i) std::swap(perm_[2 * i], perm_[2 * i + 1]);
    cur_cube_ = cube(0, bits, 2);
    next_cube_ = cube(1, bits, 2);
    // With no inputs, as in the counter, this cube is the constant true.
    input_cube_ = cube(2 * bits, inputs, 1);
  }
  // Needs the manager alive, so a Machine must be declared after its Env, as both benchmarks do.
  // trans_ is still null if build was never called.
  ~Machine() {
    if (trans_ != nullptr) BddTrans_destroy(trans_);
    ClusterList_destroy(list_);
    for (bdd_ptr f : {cur_cube_, next_cube_, input_cube_}) bdd_free(dd_, f);
    for (bdd_ptr v : vars_) bdd_free(dd_, v);
  }

  // The three accessors lend the reference held in vars_. Duplicate it before passing it to
  // something that frees its argument, such as add_bit.
  bdd_ptr cur(int i) const { return vars_[2 * i]; }
  bdd_ptr next(int i) const { return vars_[2 * i + 1]; }
  bdd_ptr input(int j) const { return vars_[2 * bits_ + j]; }

  // next_i <-> f (f is released)
  void add_bit(int i, bdd_ptr f) {
    bdd_ptr rel = bdd_iff(dd_, next(i), f);
    Cluster* c = Cluster_create(dd_);
    Cluster_set_trans(c, dd_, rel);
    ClusterList_append_cluster(list_, c);
    bdd_free(dd_, rel);
    bdd_free(dd_, f);
  }

  // Call once, after add_bit has run for every bit and before the first image.
  void build(int method) {
    ClusterOptions o;
    o.threshold = o.cluster_size = 1000;
    trans_ = BddTrans_create(dd_, list_, cur_cube_, input_cube_, next_cube_, method, &o);
  }

  // The image comes back over next variables; renaming them to current ones lets the result be the
  // next call's argument. The caller still owns s and must free the result.
  bdd_ptr image(bdd_ptr s) {
    bdd_ptr n = BddTrans_get_forward_state_image(trans_, s);
    bdd_ptr r = bdd_permute(dd_, n, perm_.data());
    bdd_free(dd_, n);
    return r;
  }

  bdd_ptr all_zero() {
    bdd_ptr r = bdd_true(dd_);
    for (int i = 0; i < bits_; ++i) {
      bdd_ptr l = bdd_not(dd_, cur(i));
      bdd_and_accumulate(dd_, &r, l);
      bdd_free(dd_, l);
    }
    return r;
  }

 private:
  bdd_ptr cube(int first, int count, int stride) {
    bdd_ptr r = bdd_true(dd_);
    for (int i = 0; i < count; ++i) bdd_and_accumulate(dd_, &r, vars_[first + stride * i]);
    return r;
  }

  DDMgr* dd_;
  int bits_;
  std::vector<bdd_ptr> vars_;
  std::vector<int> perm_;
  ClusterList* list_ = nullptr;
  BddTrans* trans_ = nullptr;
  bdd_ptr cur_cube_, next_cube_, input_cube_;
};

void ShiftRegisterReach(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  constexpr int kWidth = 2, kStages = 24, kBits = kWidth * kStages;
  Env e;
  Machine m(e.dd, kBits, kWidth);
  for (int i = 0; i < kBits; ++i) {
    // Bits 0 and 1 load the inputs, bit 2 copies bit 0, bit 3 copies bit 1, and so on.
    m.add_bit(i, bdd_dup(i < kWidth ? m.input(i) : m.cur(i - kWidth)));
  }
  m.build(method);
  int peak = 0, steps = 0;
  for (auto _ : state) {
    bdd_ptr reached = m.all_zero();
    bdd_ptr frontier = bdd_dup(reached);
    steps = 0;
    while (!bdd_is_false(e.dd, frontier)) {
      bdd_ptr img = m.image(frontier);
      // Taken before img is merged into reached; afterwards the difference would be empty and the
      // loop would stop after one step.
      bdd_ptr not_reached = bdd_not(e.dd, reached);
      bdd_free(e.dd, frontier);
      frontier = bdd_and(e.dd, img, not_reached);
      bdd_free(e.dd, not_reached);
      bdd_or_accumulate(e.dd, &reached, img);
      bdd_free(e.dd, img);
      // Sampled between steps, so a higher count inside m.image is not seen.
      peak = std::max(peak, dd_get_node_count(e.dd));
      ++steps;
    }
    benchmark::DoNotOptimize(reached);
    bdd_free(e.dd, frontier);
    bdd_free(e.dd, reached);
  }
  // After k steps the first k stages can hold anything and the rest are zero. Step 24 still adds
  // states, and step 25 finds none and empties the frontier. steps restarts with each iteration,
  // so this checks the last one.
  if (steps != kStages + 1) state.SkipWithError("wrong number of reachability steps");
  state.counters["peak_live_nodes"] = peak;
  state.SetLabel(TransType_to_string(method));
}
// The range passes 0, 1 and 2 as the partition method.
BENCHMARK(ShiftRegisterReach)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void CounterImages(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  constexpr int kBits = 32, kSteps = 1000;
  Env e;
  Machine m(e.dd, kBits, 0);
  bdd_ptr carry = bdd_true(e.dd);
  for (int i = 0; i < kBits; ++i) {
    // A bit flips when all lower bits are 1. From 3, bits 0 and 1 clear and bit 2 sets, giving 4.
    // carry must therefore be extended with bit i only after its use here.
    m.add_bit(i, bdd_xor(e.dd, m.cur(i), carry));
    bdd_and_accumulate(e.dd, &carry, m.cur(i));
  }
  bdd_free(e.dd, carry);
  m.build(method);
  int peak = 0;
  for (auto _ : state) {
    bdd_ptr s = m.all_zero();
    // The counter has no inputs, so s is always a single state: k before step k, 1000 at the end.
    for (int k = 0; k < kSteps; ++k) {
      bdd_ptr n = m.image(s);
      bdd_free(e.dd, s);
      s = n;
      peak = std::max(peak, dd_get_node_count(e.dd));
    }
    benchmark::DoNotOptimize(s);
    bdd_free(e.dd, s);
  }
  state.counters["peak_live_nodes"] = peak;
  state.SetLabel(TransType_to_string(method));
}
BENCHMARK(CounterImages)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
