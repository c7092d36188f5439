// Unrolling by copying clauses (see bmcUnroll.h).
#include "checker/core/bmc/bmcUnroll.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/error_stops.h"

// Turns an untimed formula into a clause template once, then stamps out a copy per time frame. The
// constructor renumbers the CNF variables densely from 1 and records which are model variables;
// add_at maps them to solver variables for time t, rewrites the clauses and returns the formula's
// literal, which assert_at forces true. The scratch vectors are reused between calls, so one
// object cannot serve two add_at calls at once.
BmcFrameCnf::BmcFrameCnf(BeEnc* enc, be_ptr untimed, int polarity) : enc_(enc), mgr_(BeEnc_get_be_manager(enc)) {
  var_index_.push_back(-1);  // template variables count from 1
  be_ptr inlined = Bmc_Utils_apply_inlining(mgr_, untimed);
  if (Be_is_constant(mgr_, inlined)) {
    var_index_.push_back(-1);
    aux_count_ = 1;
    root_ = 1;
    // The unit clause fixes the variable: TRUE gives 1 and FALSE gives -1, so asserting root 1 for
    // FALSE contradicts it.
    clauses_ = {inlined == Be_true(mgr_) ? 1 : -1, 0};
    return;
  }
  BeCnf* cnf = Be_convert_to_cnf(mgr_, inlined, polarity);
  std::unordered_map<int, int> renamed;
  auto rename = [&](int lit) {
    const int var = std::abs(lit);
    // The new number equals the slot pushed below, so literals 7, -9, 7 become 1, -2, 1.
    auto [it, fresh] = renamed.emplace(var, static_cast<int>(var_index_.size()));
    if (fresh) {
      const int be_lit = Be_cnf_literal_to_be_literal(mgr_, var);
      // BE literals count from 1 and indices from 0; a zero literal marks an auxiliary variable.
      const int index = be_lit == 0 ? -1 : std::abs(be_lit) - 1;
      if (index >= 0 && !BeEnc_is_index_untimed(enc_, index)) {
        Utils_stop_invalid_code("core/bmc/bmcUnroll", __LINE__, "BmcFrameCnf: a timed variable in an untimed formula");
      }
      if (index < 0) ++aux_count_;
      var_index_.push_back(index);
    }
    return lit > 0 ? it->second : -it->second;
  };
  LinkedStack* clauses = BeCnf_get_clauses(cnf);
  for (LinkedStackIter it = LinkedStack_first(clauses); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    for (const int* lit = static_cast<const int*>(LinkedStackIter_element(it)); *lit != 0; ++lit) {
      clauses_.push_back(rename(*lit));
    }
    clauses_.push_back(0);
  }
  // This may still add a template variable if no clause mentions the literal, and it must precede
  // the destroy.
  root_ = rename(BeCnf_get_formula_literal(cnf));
  BeCnf_destroy(cnf);
}

int BmcFrameCnf::add_at(SatSolver* solver, SatSolverGroup group, int t) {
  // A fresh block on each call keeps the auxiliary variables of different frames apart.
  const int first_aux = Be_new_cnf_vars(mgr_, aux_count_);
  int next_aux = first_aux;
  image_.resize(var_index_.size());
  for (size_t v = 1; v < var_index_.size(); ++v) {
    const int index = var_index_[v];
    image_[v] = index < 0 ? next_aux++
                          : Be_number_var_for_cnf(mgr_, BeEnc_var_to_index(enc_, BeEnc_index_to_timed(enc_, index, t)));
  }
  copy_.resize(clauses_.size());
  for (size_t i = 0; i < clauses_.size(); ++i) {
    const int lit = clauses_[i];
    // Signs and closing zeros survive: with images 12 and 50, the clause 1 -2 0 becomes 12 -50 0.
    copy_[i] = lit > 0 ? image_[lit] : (lit < 0 ? -image_[-lit] : 0);
  }
  SatSolver_add_clauses(solver, copy_.data(), copy_.size(), group);
  return root_ > 0 ? image_[root_] : -image_[-root_];
}

void BmcFrameCnf::assert_at(SatSolver* solver, SatSolverGroup group, int t) {
  Bmc_add_cnf_clause(solver, group, {add_at(solver, group, t)});
}

void Bmc_add_cnf_clause(SatSolver* solver, SatSolverGroup group, std::vector<int> literals) {
  literals.push_back(0);
  SatSolver_add_clauses(solver, literals.data(), literals.size(), group);
}

void Bmc_reserve_frames(SatSolver* solver, int frames, std::initializer_list<const BmcFrameCnf*> copies) {
  // Only address space is taken; the caps keep a huge bound from asking for
  // more than a run could fill.
  long long vars = 0;
  long long literals = 0;
  for (const BmcFrameCnf* c : copies) {
    vars += static_cast<long long>(frames) * c->vars_per_frame();
    literals += static_cast<long long>(frames) * c->literals_per_frame();
  }
  // The totals are summed in 64 bits and capped before narrowing: 1000000 frames of 30 variables
  // ask for 16777216, not 30000000.
  SatSolver_reserve(solver, static_cast<int>(std::min(vars, 1LL << 24)), std::min(literals, 1LL << 26));
}
