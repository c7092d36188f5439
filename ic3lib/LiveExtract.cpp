// Liveness stabilising-constraint extraction.
#include "ic3lib/LiveExtract.h"

#include <algorithm>
#include <iostream>

namespace zorlic3 {

namespace {
// Searches two consecutive frames with one SAT solver for signals that must settle on a run
// violating a liveness property, then ties the property to them. The constructor picks the
// candidates; find_constraints alternates find_monotonic and find_constants until one of them adds
// nothing, moving signals from the work list to the monotonic list and on to the constant one.
// What a query proves is added as clauses, so later queries may prove more. The resulting edge
// goes to add_constraint, which rewrites the property.
bool by_id(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }
}  // namespace

LiveExtractor::LiveExtractor(const Options& opts, Model& model)
    : options_(opts), model_(&model), unroller_(model, true) {
  candidates_ = model.latches();
  if (options_.simpl_live_extract >= 2) {
    const AigManager& aig = model.aig();
    for (uint32_t id = 2; id < aig.num_nodes(); id++)
      if (aig.is_and(id << 1)) candidates_.push_back(id << 1);
  }
  int max = options_.simpl_live_extract_max;
  if (max > 0 && candidates_.size() > static_cast<size_t>(max)) candidates_.resize(max);  // latches first
  std::sort(candidates_.begin(), candidates_.end(), by_id);
}

std::pair<int, int> LiveExtractor::frame_lits(AigEdge x, bool rising) const {
  auto [a, b] = frame_lits_[aig_id(x)];
  return rising ? std::pair{a, b} : std::pair{-a, -b};
}

AigEdge LiveExtractor::find_constraints(int index) {
  // The encoder writes into the solver, so it is dropped first and rebuilt last. Clauses added for
  // one property's bad event need not hold for another, hence the fresh start.
  encoder_.reset();
  solver_.reset();
  int verb = options_.verb;
  if (verb > 0)
    *options_.out << "liveextract: searching for stabilizing constraints for property " << index << std::endl;
  AigEdge p = model_->properties()[index].lit;
  SatSolverFactory* f = zorlic3_sat_solver_factory(options_.solver);
  solver_.reset(f->new_solver(false));
  encoder_ = std::make_unique<CnfEncoder>(unroller_.target(), *solver_, false, false);
  auto lit = [&](AigEdge x, int frame) { return encoder_->encode(unroller_.unroll(x, frame)); };
  AigEdge g = model_->get_constraint();
  if (g != AigManager::true_lit) {
    // No clause demands an initial state, so what is proved holds from an arbitrary state within
    // the constraint. Both frames may assume it because a run meets it at each step.
    solver_->add_clause({lit(g, 0)});
    solver_->add_clause({lit(g, 1)});
  }
  frame_lits_.assign(model_->aig().num_nodes(), {0, 0});
  for (AigEdge c : candidates_) frame_lits_[aig_id(c)] = {lit(c, 0), lit(c, 1)};
  std::vector<AigEdge> work = candidates_, mono, constants;
  for (int iter = 0;; iter++) {
    if (verb > 0)
      *options_.out << "liveextract: iter " << iter << ", candidates: " << work.size() << ", monotonic: " << mono.size()
                    << ", constant: " << constants.size() << std::endl;
    bool any = false;
    // An equality added for one signal can make another monotonic, so both directions run to a
    // fixpoint. Constants narrow the states further, which is why the outer loop comes back here.
    while (true) {
      bool fell = find_monotonic(work, mono, false);
      bool rose = find_monotonic(work, mono, true);
      if (!fell && !rose) break;
      any = true;
    }
    if (!any || !find_constants(lit(p, 0), mono, constants)) break;
  }
  if (verb > 0)
    *options_.out << "liveextract: found " << mono.size() << " monotonic and " << constants.size()
                  << " constant signals" << std::endl;
  std::sort(mono.begin(), mono.end(), by_id);
  std::sort(constants.begin(), constants.end(), by_id);
  AigManager& aig = model_->aig();
  AigEdge r = AigManager::true_lit;
  int nm = 0, nc = 0;
  for (AigEdge x : mono) {
    AigEdge v = aig_regular(x);
    if (!model_->is_latch(v)) continue;
    r = aig.make_and(r, aig.make_equiv(v, model_->next_of(v)));
    nm++;
  }
  for (AigEdge y : constants) {
    // At level 2 gates take part in the search but stay out of the constraint; from level 3 on
    // constant gates enter it too.
    if (options_.simpl_live_extract <= 2 && !model_->is_latch(aig_regular(y))) continue;
    r = aig.make_and(r, y);
    nc++;
  }
  if (verb > 0)
    *options_.out << "liveextract: added " << (nm + nc) << " stabilizing constraints (" << nm << " monotonic, " << nc
                  << " constant)" << std::endl;
  return r;
}

bool LiveExtractor::find_monotonic(std::vector<AigEdge>& work, std::vector<AigEdge>& mono, bool rising) {
  bool found = false;
  size_t i = 0;
  while (i < work.size()) {
    if (options_.verb > 1)
      *options_.out << "liveextract: find_monotonic[" << i << "]: " << (work.size() - i) << std::endl;
    AigEdge x = rising ? work[i] : aig_not(work[i]);
    auto [a, b] = frame_lits(work[i], rising);
    // Asks for a step on which x goes from true to false. On an infinite run a signal that cannot
    // do so changes at most once, which justifies the equality added below.
    assumptions_ = {a, -b};
    solver_->set_random_polarity(true);
    bool sat = solver_->solve(assumptions_);
    solver_->set_random_polarity(false);
    if (!sat) {
      // x never falls: from now on it is taken as unchanged between frames.
      mono.push_back(x);
      solver_->add_clause({-a, b});
      solver_->add_clause({a, -b});
      work[i] = work.back();
      work.pop_back();
      found = true;
      continue;
    }
    i++;
    // The model just found may refute later candidates too; they are swapped in front of i and
    // need no query. With [x, y, z] and i = 1, refuting z alone gives [x, z, y] and i = 2.
    for (size_t j = i; j < work.size(); j++) {
      auto [aj, bj] = frame_lits(work[j], rising);
      if (solver_->model_value(aj) == 2 && solver_->model_value(bj) == 1) std::swap(work[j], work[i++]);
    }
  }
  return found;
}

bool LiveExtractor::find_constants(int p, std::vector<AigEdge>& mono, std::vector<AigEdge>& constants) {
  bool found = false;
  // A violating run meets the bad event infinitely often, so a settled signal shows its final
  // value at some bad state. If one value is impossible there, it has settled at the other. When
  // no bad state exists, the first query already fails and the signal is reported false.
  assumptions_ = {-p, 0};
  size_t i = 0;
  while (i < mono.size()) {
    AigEdge x = aig_regular(mono[i]);
    int a = frame_lits_[aig_id(x)].first;
    assumptions_[1] = a;
    bool removed = false;
    if (!solver_->solve(assumptions_)) {
      constants.push_back(aig_not(x));
      solver_->add_clause({-a});
      removed = true;
    } else {
      assumptions_[1] = -a;
      if (!solver_->solve(assumptions_)) {
        constants.push_back(x);
        solver_->add_clause({a});
        removed = true;
      }
    }
    if (removed) {
      mono[i] = mono.back();
      mono.pop_back();
      found = true;
    } else {
      i++;
    }
  }
  return found;
}

void LiveExtractor::add_constraint(int index, AigEdge r) {
  if (r == AigManager::true_lit) return;
  AigManager& aig = model_->aig();
  AigEdge q = aig.make_input(model_->next_label++);
  AigEdge s = aig.make_input(model_->next_label++);
  AigEdge t = aig.make_input(model_->next_label++);
  AigEdge e = aig.make_or(s, q);  // the chosen step has come
  model_->add_input(q);
  model_->add_latch(s, AigManager::false_lit, e);
  // If q is first true at step 3 and r first fails at step 5, t is false from step 6: bad events
  // at steps 3 to 5 count, later ones do not.
  model_->add_latch(t, AigManager::true_lit, aig.make_and(t, aig_not(aig.make_and(e, aig_not(r)))));
  AigEdge m = aig.make_and(t, e);
  Model::Property& prop = model_->properties()[index];
  prop.lit = aig_not(aig.make_and(m, aig_not(prop.lit)));
}

}  // namespace zorlic3
