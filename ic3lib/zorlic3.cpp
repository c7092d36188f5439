// The handle interface and the check sequence (preprocessing, a bounded
// check of a decomposed prefix, the prover of "-a").
#include "ic3lib/zorlic3.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "ic3lib/IC3.h"
#include "ic3lib/IC3Preprocessed.h"
#include "ic3lib/IC3Switch.h"
#include "ic3lib/LiveExtract.h"
#include "ic3lib/Model.h"
#include "ic3lib/ModelSimplifier.h"
#include "ic3lib/Options.h"
#include "ic3lib/Output.h"
#include "ic3lib/Prover.h"

using namespace zorlic3;

namespace {
class CSearchBoundCallback : public Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(void (*fn)(int, void*), void* user) : fn_(fn), user_(user) {}
  void call(int bound) override { fn_(bound, user_); }

 private:
  void (*fn_)(int, void*);
  void* user_;
};
}  // namespace

struct zorlic3_handle {
  Model model;
  Options options;
  std::unique_ptr<Prover> prover;
  int status = -1;
  bool model_loaded = false;
  int property_index = -1;
  // The prover of the last check ran on the loaded model itself, not on a
  // preprocessed copy: only then are its lemmas an invariant of the circuit.
  bool prover_on_loaded_model = false;
  std::string option_text;
  std::unique_ptr<CSearchBoundCallback> bound_callback;
  std::unique_ptr<FileOutput> output;  // verbose output when set (Options::out)
  std::unique_ptr<ModelSimplifier> simplifier;
  CubeList init_clauses;
  std::string last_error;
  // The invariant constraint folded into a safety property for IC3: a latch
  // `fold_latch` (initially true, next "it and the constraint") that tells
  // the constraint held at every earlier step, and the property's and the
  // constraint's own literals, put back before the next check.
  AigEdge fold_latch = 0;
  int folded_index = -1;
  AigEdge folded_property = 0, folded_constraint = 0;

  ~zorlic3_handle() {
    bound_callback.reset();
    prover.reset();
    simplifier.reset();
  }
};

namespace {

void unfold_constraint(zorlic3_handle* h) {
  if (h->folded_index < 0) return;
  h->model.properties()[static_cast<size_t>(h->folded_index)].lit = h->folded_property;
  h->model.set_constraint(h->folded_constraint);
  h->folded_index = -1;
}

// IC3 under an invariant constraint lifts every cube against the constraint
// and keeps its cone in every frame query, which stalled on circuits whose
// constraints are wide; with the constraint folded into the property (bad
// only where the constraint held up to and including the bad step) the
// search is that of a plain circuit, with the same counterexamples. A model
// simplified before the search is simplified with the fold in place.
void fold_constraint(zorlic3_handle* h, int index) {
  Model& m = h->model;
  AigEdge c = m.get_constraint();
  if (c == AigManager::true_lit) return;
  AigManager& aig = m.aig();
  if (!h->fold_latch) {
    h->fold_latch = aig.make_input(m.next_label++);
    m.add_latch(h->fold_latch, AigManager::true_lit, aig.make_and(h->fold_latch, c));
  }
  Model::Property& p = m.properties()[static_cast<size_t>(index)];
  h->folded_index = index;
  h->folded_property = p.lit;
  h->folded_constraint = c;
  p.lit = aig.make_or(aig_not(aig.make_and(h->fold_latch, c)), p.lit);
  m.set_constraint(AigManager::true_lit);
}

// The preprocessing changed the model only slightly: it removed a latch but
// fewer than one in a hundred (IC3Switch's strong simplification), and a
// decomposition it kept removed one latch while adding more inputs than
// latches are left, or fewer than kSlightDecomposition of the
// simplified model's latches, or fewer than IC3Switch's trial decomposition
// where most of those latches start free. The search on such a copy is
// mostly that on the circuit, at the price of the decomposition's initial
// values (functions of two steps), or it loses the course that proves the
// circuit (one latch of ten thousand merged, and the whole-cube trial no
// longer wins). Measured: decompositions that remove 0.3-0.5% of the latches
// mostly gain where the latches start at constants (the states two steps on
// are then far fewer than the initial ones); where they start free, the
// states two steps on are hardly fewer, and their initial values' cone,
// twice the next-state functions', made every query at the lowest level
// dearer (0.35% removed, 0.62 s against 0.37 s on the loaded circuit).
constexpr double kSlightDecomposition = 0.0025;

// The latch counts of the loaded, simplified and preprocessed models (and
// the input counts of the last two).
struct PreprocessedSize {
  size_t loaded = 0, simplified = 0, preprocessed = 0;
  size_t simplified_free = 0;  // latches of the simplified model that start free
  size_t simplified_inputs = 0, preprocessed_inputs = 0;
  bool decomposed = false;
};

bool changed_slightly(const PreprocessedSize& n) {
  if (n.preprocessed >= n.loaded) return false;
  if (removed_share(n.loaded, n.simplified) >= IC3Switch::kStrongSimplification) return false;
  if (!n.decomposed) return true;
  if (decomposition_only_widens(n.simplified, n.simplified_inputs, n.preprocessed, n.preprocessed_inputs)) return true;
  const double share = removed_share(n.simplified, n.preprocessed);
  return share < kSlightDecomposition ||
         (share < IC3Switch::kTrialDecomposition && 2 * n.simplified_free > n.simplified);
}

size_t free_latches(const Model& m) {
  size_t n = 0;
  for (AigEdge l : m.latches()) n += m.init_of(l) == l ? 1 : 0;
  return n;
}

// The IC3 on the loaded model (with the searches beside it) leads and the
// IC3 on the preprocessed model `m` is a trial beside it ("-ic3-simpl-share",
// "-ic3-simpl-budget") once the leading IC3 has had kTrialAfter seconds of effort
// (what it answers sooner needs no trial), which takes over the handle's
// simplifier: every answer is then over the loaded model. False, with
// nothing changed, where the options leave IC3 without searches beside it.
constexpr double kTrialAfter = 1.0;

bool lead_on_loaded_model(zorlic3_handle* h, int index, Model* m) {
  const Options& o = h->options;
  std::unique_ptr<Prover> lead(zorlic3_make_prover("ic3", o, &h->model, index));
  auto* sw = dynamic_cast<IC3Switch*>(lead.get());
  if (!sw) return false;
  sw->add_trial(std::make_unique<IC3Preprocessed>(o, std::move(h->simplifier), m, index), o.ic3_simpl_share / 100.0,
                kTrialAfter, o.ic3_simpl_budget / 1000.0, "ic3_preprocessed_search_won");
  // (the loaded model's counterexamples are completed as without preprocessing)
  if (o.full_cex) h->simplifier = std::make_unique<ModelSimplifier>(o, &h->model);
  h->prover = std::move(lead);
  return true;
}

// The courses of the IC3 on a preprocessed copy that differs from the loaded
// model, as beside a model the caller did not preprocess (IC3Switch with
// IC3Simplified, whose IC3 decides only latches and inputs in its frame
// solvers): where the sequential simplification removed at least
// IC3Switch::kStrongSimplification of the latches, the leading IC3 decides
// only latches and inputs (6s288r 34 s -> 6-9 s; the copies that lose that
// many latches gain or keep their time); where only a decomposition removed
// latches, the plain course leads and an IC3 deciding only latches and
// inputs is a trial beside it, its one turn of kLeavesTrialBudget after the
// plain course's first slice (that course is far ahead on some of these
// copies, pj2009 0.59 -> 0.07 s, and far behind on others, cal118 7.5 ->
// 22.5 s; a trial in turns of doubling slices won the first later, prodconspold1
// 0.55 s against 0.34 s). "-ic3-simpl-share 0" keeps the plain course alone.
constexpr double kLeavesTrialBudget = 0.3;  // seconds of effort

void take_copy_courses(Prover* p, const Options& o, const PreprocessedSize& n, Model* copy, int index) {
  if (o.ic3_simpl_share <= 0 || (n.preprocessed >= n.loaded && !n.decomposed)) return;
  auto* sw = dynamic_cast<IC3Switch*>(p);
  if (removed_share(n.loaded, n.simplified) >= IC3Switch::kStrongSimplification) {
    if (sw)
      sw->set_leaves_decided(true);
    else if (auto* ic3 = dynamic_cast<IC3*>(p))
      ic3->set_leaves_decided(true);
    return;
  }
  if (!sw || !n.decomposed || o.maxdepth > 0) return;
  auto trial = std::make_unique<IC3>(o, copy, index);
  trial->set_leaves_decided(true);
  sw->add_trial(std::move(trial), o.ic3_simpl_share / 100.0, 0.0, kLeavesTrialBudget, "ic3_leaves_trial_won", true);
}

void zorlic3_run_prover(zorlic3_handle* h, int index) {
  h->prover.reset();
  h->simplifier.reset();
  h->status = -1;
  h->property_index = index;
  h->prover_on_loaded_model = false;
  unfold_constraint(h);
  Model* m = &h->model;
  const Options& o = h->options;
  bool live = m->properties()[index].kind == 1;
  bool simplify = o.preprocesses();
  if (!live && o.algorithm == "ic3") fold_constraint(h, index);
  if (simplify || o.full_cex) h->simplifier = std::make_unique<ModelSimplifier>(o, &h->model);
  PreprocessedSize size;
  if (simplify) {
    m = h->simplifier->seqsimpl();
    size.simplified = m->latches().size();
    size.simplified_free = free_latches(*m);
    size.simplified_inputs = m->inputs().size();
    int d = h->simplifier->get_tdecomp_depth();
    // The temporal decomposition turns the initial values of the cycles it
    // unrolls into free inputs. Avy takes initial states over the latches
    // only (it answered "unknown" on such a model), so it runs on the model
    // without the decomposition.
    if (d > 0 && o.algorithm == "avy") d = 0;
    // A decomposition that is reverted needs no check of the steps it folds.
    if (d > 0 && !h->simplifier->plan_tdecomp()) d = 0;
    if (d > 0) {
      if (o.tdecomp_prefix_check && !live) {
        h->prover = check_folded_steps(o, m, index, d);
        if (h->prover) {
          h->status = 1;
          return;
        }
      }
      m = h->simplifier->tdecomp();
    }
  }
  if (live && o.simpl_live_extract > 0) LiveExtractor(o, *m).run(index);
  // Where the preprocessing changed the model only slightly, the loaded
  // model's IC3 leads with the preprocessed model's beside it.
  bool beside =
      simplify && !live && o.algorithm == "ic3" && o.maxdepth <= 0 && o.ic3_simpl_share > 0 && h->init_clauses.empty();
  if (simplify) {
    size.loaded = h->model.latches().size();
    size.preprocessed = m->latches().size();
    size.preprocessed_inputs = m->inputs().size();
    size.decomposed = h->simplifier->decomposed();
  }
  beside = beside && changed_slightly(size);
  if (beside && lead_on_loaded_model(h, index, m))
    m = &h->model;
  else {
    h->prover.reset(zorlic3_make_prover(o.algorithm, o, m, index));
    if (simplify && !live && o.algorithm == "ic3") take_copy_courses(h->prover.get(), o, size, m, index);
  }
  if (!h->prover) throw Prover::error("unknown algorithm `" + o.algorithm + "'");
  if (h->bound_callback) h->prover->set_search_bound_callback(h->bound_callback.get());
  h->prover->set_initial_clauses(h->init_clauses);
  h->prover_on_loaded_model = m == &h->model;
  int v = h->prover->prove();
  h->status = v == 1 ? 0 : v == 0 ? 1 : 2;
}

char* copy_text(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

extern "C" {

zorlic3_handle* zorlic3_new() { return new zorlic3_handle(); }

void zorlic3_free(zorlic3_handle* h) { delete h; }

const char* zorlic3_last_error(zorlic3_handle* h) { return h ? h->last_error.c_str() : nullptr; }

int zorlic3_set_option(zorlic3_handle* h, const char* name, const char* value) {
  if (!h || !name || !value) return -1;
  try {
    h->options.set(name, value);
    return 0;
  } catch (const std::exception& e) {
    h->last_error = e.what();
    return -1;
  }
}

const char* zorlic3_get_option(zorlic3_handle* h, const char* name) {
  if (!h || !name) return nullptr;
  try {
    h->option_text = h->options.get(name);
    return h->option_text.c_str();
  } catch (const std::exception& e) {
    h->last_error = e.what();
    return nullptr;
  }
}

int zorlic3_set_search_bound_callback(zorlic3_handle* h, void (*fn)(int, void*), void* user) {
  if (!h || !fn) return -1;
  h->bound_callback = std::make_unique<CSearchBoundCallback>(fn, user);
  return 0;
}

int zorlic3_set_output(zorlic3_handle* h, FILE* out) {
  if (!h) return -1;
  h->output = out != nullptr ? std::make_unique<FileOutput>(out) : nullptr;
  h->options.out = out != nullptr ? h->output.get() : &std::cout;
  return 0;
}

int zorlic3_load_aiger(zorlic3_handle* h, aiger* circuit) {
  if (!h || !circuit || h->model_loaded) return -1;
  try {
    h->model.from_aiger(circuit);
  } catch (const std::exception& e) {
    h->last_error = e.what();
    return -1;
  }
  h->model_loaded = true;
  if (h->options.verb > 0)
    *h->options.out << "initialized model with " << h->model.latches().size() << " latches, "
                    << h->model.inputs().size() << " inputs and " << h->model.properties().size() << " properties"
                    << std::endl;
  return 0;
}

int zorlic3_set_init_clauses(zorlic3_handle* h, const int* lits) {
  if (!h || !lits) return -1;
  h->init_clauses.clear();
  if (lits[0] == 0 && lits[1] == 0) return 0;
  h->init_clauses.emplace_back();
  for (size_t i = 0;; i++) {
    int w = lits[i];
    if (w != 0) {
      AigEdge v = h->model.aig().make_input(static_cast<unsigned>(w) / 2);
      h->init_clauses.back().push_back((w & 1) ? aig_not(v) : v);
      continue;
    }
    if (h->init_clauses.back().empty()) {
      h->last_error = "empty initial clause";
      return -1;
    }
    if (lits[i + 1] == 0) break;
    h->init_clauses.emplace_back();
  }
  return 0;
}

int zorlic3_prove(zorlic3_handle* h, int index) {
  if (!h || !h->model_loaded) return -1;
  if (static_cast<unsigned>(index) >= h->model.properties().size()) return -1;
  try {
    zorlic3_run_prover(h, index);
    return h->status;
  } catch (const std::exception& e) {
    h->last_error = e.what();
  } catch (...) {
  }
  h->status = -1;
  return -1;
}

int* zorlic3_get_witness(zorlic3_handle* h) {
  if (!h) return nullptr;
  try {
    CubeList groups;
    int loop = -1;
    if ((h->status == 0 || h->status == 2) && h->prover) {
      // Lemmas of a preprocessed copy hold over that copy's own graph and
      // states (a decomposition starts them after its folded steps): they
      // are no invariant of the loaded circuit, so none is given.
      if (!h->prover_on_loaded_model) throw Prover::error("no invariant of the loaded model");
      if (!h->prover->get_witness(groups)) throw Prover::error("no witness");
      if (h->folded_index >= 0) {
        // The invariant of the folded property, where the fold latch is
        // true: a clause it satisfies goes, its negation leaves the clause.
        CubeList kept;
        for (const LitVec& g : groups) {
          LitVec c;
          bool sat = false;
          for (AigEdge l : g) {
            if (aig_regular(l) != h->fold_latch)
              c.push_back(l);
            else if (l == h->fold_latch)
              sat = true;
          }
          if (!sat) kept.push_back(c);
        }
        groups.swap(kept);
      }
    } else if (h->status == 1 && h->prover) {
      loop = h->prover->get_counterexample(groups);
      if (loop == -2) throw Prover::error("no counterexample");
      if (h->simplifier) {
        CubeList done;
        int out_loop = loop;
        h->simplifier->complete_cex(h->property_index, groups, loop, done, out_loop);
        groups.swap(done);
        loop = out_loop;
      }
    } else {
      throw Prover::error("no result");
    }
    size_t n = 1 + (loop >= 0 ? 1 : 0);
    for (const LitVec& g : groups) n += 1 + (g.empty() ? 1 : g.size());
    int* a = static_cast<int*>(std::malloc(n * sizeof(int)));
    if (!a) return nullptr;
    size_t k = 0;
    if (loop >= 0) a[k++] = loop;
    const AigManager& aig = h->model.aig();
    for (const LitVec& g : groups) {
      const size_t start = k;
      for (AigEdge l : g) {
        unsigned v = aig.label(l);
        if (v <= h->model.max_label) a[k++] = static_cast<int>(2 * v + (l & 1u));
      }
      // A group left without literals (empty, or only of signals the checks
      // added, such as the free input of a justice monitor) is the constant
      // true, not the end of the list: a lasso step must stay a step.
      if (k == start) a[k++] = 1;
      a[k++] = 0;
    }
    a[k++] = 0;
    return a;
  } catch (const std::exception&) {
    h->last_error = "error computing witness";
    return nullptr;
  }
}

char** zorlic3_get_stats(zorlic3_handle* h) {
  if (!h) return nullptr;
  if (!h->prover) {
    h->last_error = "no prover available";
    return nullptr;
  }
  Prover::Stats st = h->prover->get_stats();
  char** a = static_cast<char**>(std::malloc((2 * st.size() + 1) * sizeof(char*)));
  if (!a) return nullptr;
  size_t k = 0;
  for (auto& [name, value] : st) {
    a[k++] = copy_text(name);
    a[k++] = copy_text(value);
  }
  a[k] = nullptr;
  return a;
}

char* zorlic3_get_options_help(zorlic3_handle* h) {
  if (!h) return nullptr;
  std::ostringstream o;
  h->options.usage(o, "");
  return copy_text(o.str());
}

void zorlic3_free_memory(void* p) { std::free(p); }

}  // extern "C"
