// The partition methods of a cluster list.
//
//  * Monolithic: one cluster, the conjunction of all relations.
//  * Threshold, plain grouping: relations are conjoined in list order while
//    both the accumulated group and the next relation stay within the bound.
//  * Threshold, affinity grouping: the pair of groups with the largest
//    affinity (shared support over joint support) is merged first, taken from
//    a max-heap of single-precision keys, until every group exceeds the bound
//    or one group is left.
//  * Iwls95CP: grouping with the image cluster size, then the IWLS95
//    ordering, which
//    repeatedly picks the cluster of largest benefit: many variables it can
//    quantify alone, few next-state variables it introduces, and late
//    variables in the order.
// None of them changes the input list or its clusters.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Heap.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

constexpr int kAffinityMaxClusters = 100;

PellumEnv* env_of(const ClusterList* l) { return DDMgr_get_environment(l->dd()); }

void emit(ClusterList* out, bdd_ptr relation, bool append) {
  Cluster* c = Cluster_create(out->dd());
  c->set_trans(relation);
  if (append) {
    ClusterList_append_cluster(out, c);
  } else {
    ClusterList_prepend_cluster(out, c);
  }
}

// ---- plain grouping -------------------------------------------------------

// The cofactors of a relation and the levels of its support, for the
// grouping's size arithmetic: `cofactors` counts the distinct non-constant
// functions met on the paths from the root (a function and its complement
// apart), `top` and `bottom` are the highest and the deepest level of the
// support (a constant has none: top above every level, bottom -1).
struct Shape {
  long cofactors = 0;
  int top = dd::kLeafLevel;
  int bottom = -1;
};

Shape shape_of(DDMgr* dd, bdd_ptr f) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  Shape s;
  std::unordered_set<bdd_ptr> seen;
  std::vector<bdd_ptr> stack{f};
  while (!stack.empty()) {
    bdd_ptr g = stack.back();
    stack.pop_back();
    if (dd::is_leaf(g) || !seen.insert(g).second) continue;
    ++s.cofactors;
    const int level = m.level(g);
    s.top = std::min(s.top, level);
    s.bottom = std::max(s.bottom, level);
    const bool c = dd::is_complement(g);
    stack.push_back(dd::complement_if(dd::Manager::then_of(g), c));
    stack.push_back(dd::complement_if(dd::Manager::else_of(g), c));
  }
  return s;
}

// A group of the plain grouping: a conjunction made so far (`made`) and
// relations still to conjoin (`loose`, by their top level), whose supports
// lie in level intervals apart from each other's and from the made
// conjunction's. Conjoining a relation below a non-constant function G
// gives one node per distinct non-constant cofactor of G above the
// relation's nodes (a cofactor h becomes h & t, and no two of those are
// equal or complementary), and the cofactors of G & t are those of G and
// of t; so a conjunction of such blocks, taken down the order, has the
// cofactors of all blocks but the lowest and the nodes of the lowest, known
// without conjoining them. The blocks are conjoined from the bottom up when
// the group is emitted, each at the cost of its own size instead of the
// group's; a relation whose interval meets another block's is conjoined
// with the whole group at once.
class PlainGroup {
 public:
  explicit PlainGroup(DDMgr* dd) : dd_(dd), made_(BddHandle::one(dd)) {}
  PlainGroup(const PlainGroup&) = delete;
  PlainGroup& operator=(const PlainGroup&) = delete;

  long size() const { return size_; }

  void add(bdd_ptr t, long t_size) {
    if (made_.is_false() || bdd_is_true(dd_, t)) return;  // the conjunction stays what it is
    if (bdd_is_false(dd_, t)) {
      loose_.clear();
      loose_cofactors_ = 0;
      made_ = BddHandle::zero(dd_);
      made_shape_ = Shape{};
      made_size_ = size_ = 1;
      return;
    }
    const Shape st = shape_of(dd_, t);
    if (apart(st)) {
      loose_.emplace(st.top, Block{t, st, t_size});
      loose_cofactors_ += st.cofactors;
      size_ = sized();
      return;
    }
    conjoin_loose();
    made_.reset(bdd_and(dd_, made_.get(), t));
    made_shape_ = dd_is_constant(dd_, made_.get()) ? Shape{} : shape_of(dd_, made_.get());
    made_size_ = size_ = bdd_size(dd_, made_.get());
  }

  // Emits the group and starts an empty one.
  void emit_to(ClusterList* out, bool append) {
    conjoin_loose();
    emit(out, made_.get(), append);
    made_ = BddHandle::one(dd_);
    made_shape_ = Shape{};
    made_size_ = size_ = 1;
  }

 private:
  struct Block {
    bdd_ptr relation;  // borrowed from the input clusters
    Shape shape;
    long size;
  };

  // The interval of st meets no block's.
  bool apart(const Shape& st) const {
    if (made_shape_.bottom >= 0 && st.top <= made_shape_.bottom && made_shape_.top <= st.bottom) return false;
    auto above = loose_.upper_bound(st.bottom);  // the first block starting below st
    if (above == loose_.begin()) return true;
    --above;  // the lowest-starting block that starts within or above st
    return above->second.shape.bottom < st.top;
  }

  // The nodes of the conjunction of the blocks.
  long sized() const {
    const bool made = made_shape_.bottom >= 0;
    const long cofactors = loose_cofactors_ + (made ? made_shape_.cofactors : 0);
    const Block* lowest = loose_.empty() ? nullptr : &loose_.rbegin()->second;
    if (made && (lowest == nullptr || made_shape_.top > lowest->shape.top))
      return cofactors - made_shape_.cofactors + made_size_;
    if (lowest == nullptr) return 1;
    return cofactors - lowest->shape.cofactors + lowest->size;
  }

  void conjoin_loose() {
    if (loose_.empty()) return;
    BddHandle below = BddHandle::one(dd_);
    bool made_in = made_shape_.bottom < 0;  // a constant made conjunction is true here
    for (auto it = loose_.rbegin(); it != loose_.rend(); ++it) {
      if (!made_in && made_shape_.top > it->first) {
        below = made_ & below;
        made_in = true;
      }
      below.reset(bdd_and(dd_, it->second.relation, below.get()));
    }
    if (!made_in) below = made_ & below;
    made_ = below;
    loose_.clear();
    loose_cofactors_ = 0;
    made_shape_ = dd_is_constant(dd_, made_.get()) ? Shape{} : shape_of(dd_, made_.get());
    made_size_ = bdd_size(dd_, made_.get());
  }

  DDMgr* dd_;
  BddHandle made_;
  Shape made_shape_;  // of made_: no interval when it is constant
  long made_size_ = 1;
  std::map<int, Block> loose_;
  long loose_cofactors_ = 0;
  long size_ = 1;  // of the conjunction of made_ and loose_
};

ClusterList* group_plain(const ClusterList* in, int bound, bool append) {
  DDMgr* dd = in->dd();
  ClusterList* out = ClusterList_create(dd);
  if (in->clusters().empty()) return out;
  PlainGroup group(dd);
  bool new_group = true;
  for (const Cluster* c : in->clusters()) {
    bdd_ptr t = c->trans();
    const long t_size = bdd_size(dd, t);
    const bool fits = group.size() <= bound && t_size <= bound;
    if (!new_group && !fits) group.emit_to(out, append);
    group.add(t, t_size);
    new_group = false;
  }
  group.emit_to(out, append);
  return out;
}

// ---- affinity grouping ----------------------------------------------------

struct DestroyCluster {
  void operator()(Cluster* c) const { Cluster_destroy(c); }
};
using MadeCluster = std::unique_ptr<Cluster, DestroyCluster>;

struct Wrapper {
  bool alive = true;
  Cluster* cluster = nullptr;     // an input cluster, or made
  MadeCluster made;               // a merged cluster the grouping made
  std::vector<unsigned> support;  // the variable indices of the relation, ascending
};

struct Pair {
  Wrapper* x;
  Wrapper* y;
};

std::vector<unsigned> support_of(DDMgr* dd, bdd_ptr f) {
  std::vector<unsigned> s = DDMgr_get_dd_manager(dd)->support_indices(f);
  std::sort(s.begin(), s.end());
  return s;
}

// Shared support over joint support, as the sizes of the two cubes (a cube
// of k variables has k + 1 nodes): computed from the supports kept with the
// groups, where making both supports and cubes for every pair was most of
// the grouping of a hundred small relations.
double affinity(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  std::size_t both = 0, i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      ++both, ++i, ++j;
    }
  }
  const std::size_t either = a.size() + b.size() - both;
  return static_cast<double>(both + 1) / static_cast<double>(either + 1);
}

class AffinityGrouping {
 public:
  AffinityGrouping(const ClusterList* in, int bound, bool append)
      : in_(in), dd_(in->dd()), bound_(bound), append_(append), heap_(Heap_create()) {}

  ~AffinityGrouping() {
    while (!Heap_is_empty(heap_)) delete static_cast<Pair*>(Heap_getmax(heap_));
    Heap_destroy(heap_);
  }

  ClusterList* run() {
    ClusterList* out = ClusterList_create(dd_);
    for (Cluster* c : in_->clusters()) {
      if (bdd_size(dd_, c->trans()) > bound_) {
        emit(out, c->trans(), append_);
        continue;
      }
      add_wrapper(c);
    }
    while (alive_ > 1) {
      auto* pair = static_cast<Pair*>(Heap_getmax(heap_));
      Wrapper* x = pair->x;
      Wrapper* y = pair->y;
      delete pair;
      if (!x->alive || !y->alive) continue;
      BddHandle merged(dd_, bdd_and(dd_, x->cluster->trans(), y->cluster->trans()));
      kill(x);
      kill(y);
      if (bdd_size(dd_, merged.get()) > bound_) {
        emit(out, merged.get(), append_);
        alive_ -= 2;
      } else {
        MadeCluster z(Cluster_create(dd_));
        z->set_trans(merged.get());
        alive_ -= 2;
        Wrapper* w = add_wrapper(z.get());
        w->made = std::move(z);
      }
    }
    if (alive_ == 1) emit(out, first_alive(), append_);
    return out;
  }

 private:
  Wrapper* add_wrapper(Cluster* c) {
    auto w = std::make_unique<Wrapper>();
    w->cluster = c;
    w->support = support_of(dd_, c->trans());
    // newest first: walk the existing alive wrappers from the newest
    for (auto it = wrappers_.rbegin(); it != wrappers_.rend(); ++it) {
      Wrapper* v = it->get();
      if (!v->alive) continue;
      const double a = affinity(w->support, v->support);
      Heap_add(heap_, static_cast<float>(a), new Pair{w.get(), v});
    }
    wrappers_.push_back(std::move(w));
    ++alive_;
    return wrappers_.back().get();
  }

  void kill(Wrapper* w) {
    if (w->made != nullptr) {
      w->made.reset();
      w->cluster = nullptr;
    }
    w->alive = false;
  }

  bdd_ptr first_alive() {
    for (auto it = wrappers_.rbegin(); it != wrappers_.rend(); ++it) {
      if ((*it)->alive) return (*it)->cluster->trans();
    }
    PellumEnv* env = env_of(in_);
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "Affinity Optimized Inconsistency!!!\n");
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "affinity grouping left no cluster");
  }

  const ClusterList* in_;
  DDMgr* dd_;
  int bound_;
  bool append_;
  Heap* heap_;
  std::vector<std::unique_ptr<Wrapper>> wrappers_;  // oldest first
  int alive_ = 0;
};

ClusterList* group(const ClusterList* in, int bound, bool append, bool use_affinity) {
  if (use_affinity && ClusterList_length(in) <= kAffinityMaxClusters) {
    return AffinityGrouping(in, bound, append).run();
  }
  return group_plain(in, bound, append);
}

// ---- IWLS95 ordering ------------------------------------------------------

// The largest level (position in the current order) of the cube's
// variables, 0 when it has none.
int max_level(DDMgr* dd, bdd_ptr cube) {
  int result = 0;
  for (bdd_ptr n = cube; !dd_is_constant(dd, n); n = bdd_then(dd, n)) {
    const int level = dd_get_level_at_index(dd, bdd_get_index(dd, n));
    if (level > result) result = level;
  }
  return result;
}

double benefit(const ClusterOptions* opts, int a, int b, int c, int d, int e, int f, int g) {
  double result = 0.0;
  if (b != 0) result += opts->w1 * static_cast<double>(a) / b;
  if (c != 0) result += opts->w2 * static_cast<double>(b) / c;
  if (e != 0) result -= opts->w3 * static_cast<double>(d) / e;
  if (g != 0) result += opts->w4 * static_cast<double>(f) / g;
  return result;
}

}  // namespace

ClusterList* ClusterList_apply_monolithic(const ClusterList* self) {
  ClusterList* out = ClusterList_create(self->dd());
  emit(out, BddHandle(self->dd(), ClusterList_get_monolithic_bdd(self)).get(), true);
  return out;
}

ClusterList* ClusterList_apply_threshold(const ClusterList* self, const ClusterOptions* options) {
  return group(self, options->threshold, options->append, options->affinity);
}

ClusterList* ClusterList_apply_iwls95_ordering(const ClusterList* self, bdd_ptr q1, bdd_ptr i,
                                               bdd_ptr n, const ClusterOptions* options) {
  DDMgr* dd = self->dd();
  ClusterList* result = ClusterList_create(dd);
  std::vector<Cluster*> work(self->clusters());  // borrowed clusters
  BddHandle q(dd, bdd_and(dd, q1, i));
  auto cube_meet = [dd](const BddHandle& a, bdd_ptr b) { return BddHandle(dd, bdd_cube_intersection(dd, a.get(), b)); };

  while (!work.empty()) {
    // supports of the distinct relations of work, in order
    std::vector<bdd_ptr> rels;
    std::vector<BddHandle> supps;
    for (Cluster* x : work) {
      bool seen = false;
      for (bdd_ptr r : rels) seen = seen || r == x->trans();
      if (seen) continue;
      rels.push_back(x->trans());
      supps.emplace_back(dd, bdd_support(dd, x->trans()));
    }
    // prefix[k] = supports of rels[0..k-1], suffix[k] = supports of rels[k..]
    const std::size_t m = rels.size();
    std::vector<BddHandle> prefix(m + 1), suffix(m + 1);
    prefix[0] = BddHandle::one(dd);
    for (std::size_t k = 0; k < m; ++k) prefix[k + 1] = prefix[k] & supps[k];
    suffix[m] = BddHandle::one(dd);
    for (std::size_t k = m; k-- > 0;) suffix[k] = suffix[k + 1] & supps[k];

    BddHandle qt = cube_meet(prefix[m], q.get());
    BddHandle nt = cube_meet(prefix[m], n);
    const int c = bdd_size(dd, qt.get());
    const int e = bdd_size(dd, nt.get());
    const int g = max_level(dd, qt.get());

    std::vector<ClusterIwls95*> candidates;
    for (Cluster* x : work) {
      std::size_t k = 0;
      while (rels[k] != x->trans()) ++k;
      BddHandle qx = cube_meet(supps[k], q.get());
      BddHandle nx = cube_meet(supps[k], n);
      BddHandle others = prefix[k] & suffix[k + 1];
      BddHandle ex(dd, bdd_cube_diff(dd, qx.get(), others.get()));
      const double b = benefit(options, bdd_size(dd, ex.get()) - 1, bdd_size(dd, qx.get()) - 1, c,
                               bdd_size(dd, nx.get()) - 1, e, max_level(dd, qx.get()), g);
      candidates.push_back(ClusterIwls95_create(dd, x->trans(), x->quant_state(), ex.get(), b));
    }

    ClusterIwls95* best = nullptr;
    double best_benefit = -DBL_MAX;
    for (ClusterIwls95* cand : candidates) {
      if (cand->benefit() > best_benefit) {
        best = cand;
        best_benefit = cand->benefit();
      }
    }
    if (best == nullptr) best = candidates.front();  // every benefit is -inf or NaN

    const bdd_ptr picked = best->trans();
    std::erase_if(work, [picked](Cluster* x) { return x->trans() == picked; });
    ClusterList_append_cluster(result, Cluster_copy(best));

    for (ClusterIwls95* cand : candidates) Cluster_destroy(cand);
  }
  return result;
}

ClusterList* ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_ptr q1, bdd_ptr i,
                                                bdd_ptr n, const ClusterOptions* options) {
  PellumEnv* env = env_of(self);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const bool v1 = opt_verbose_level_gt(env, 1);

  ClusterList* preordered = nullptr;
  const ClusterList* base = self;
  if (options->preorder) {
    if (v1) Logger_log(logger, "...Performing clusters preordering...");
    preordered = ClusterList_apply_iwls95_ordering(self, q1, i, n, options);
    if (v1) Logger_log(logger, "...done\n");
    base = preordered;
  }
  if (opt_verbose_level_gt(env, 2)) Logger_log(logger, "Applying threshold to clusters...");
  const bool use_affinity = options->affinity && ClusterList_length(self) <= kAffinityMaxClusters;
  ClusterList* grouped = use_affinity ? AffinityGrouping(base, options->cluster_size, options->append).run()
                                      : group_plain(base, options->cluster_size, options->append);
  if (preordered != nullptr) ClusterList_destroy(preordered);
  if (v1) Logger_log(logger, "done\nOrdering clusters...");
  ClusterList* ordered = ClusterList_apply_iwls95_ordering(grouped, q1, i, n, options);
  if (v1) Logger_log(logger, "...done\n");
  ClusterList_destroy(grouped);
  return ordered;
}
