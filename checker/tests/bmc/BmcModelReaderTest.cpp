// The model reader of the bounded engines: a trace filled by its plan (the
// copy of each variable at each step looked up in the model) holds what
// decoding every literal of the model gives, on drawn models of several
// bounds and first frames: literals of the trace's variables at times in
// and out of range, of other CNF variables, and missing ones, given as
// literals or held by a solver, and on successive models of one bound;
// also where the plan does not apply (an untimed state copy with a CNF
// variable, a scalar variable).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/tests/bmc/BeModelFixture.h"

namespace {

constexpr char kBooleans[] = R"(MODULE main
IVAR i1 : boolean; i2 : boolean;
FROZENVAR f1 : boolean; f2 : boolean;
VAR a : boolean; b : boolean; c : boolean;
ASSIGN
  next(a) := i1 xor b;
  next(b) := a & i2 | f1;
  next(c) := c | f2;
)";

constexpr char kWithScalar[] = R"(MODULE main
IVAR i1 : boolean;
VAR a : boolean; x : 0..5;
ASSIGN
  next(a) := i1;
  next(x) := x < 5 ? x + 1 : 0;
)";

class BmcModelReaderTest : public BeModelFixture {
 protected:
  // The BE indices of every variable of the encoding at times 0..last,
  // with the untimed ones.
  std::vector<int> indices(int last) {
    std::vector<int> result;
    const int mask = BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT;
    for (int i = BeEnc_get_first_untimed_var_index(enc_, mask); BeEnc_is_var_index_valid(enc_, i);
         i = BeEnc_get_next_var_index(enc_, i, mask)) {
      result.push_back(i);
      if (BeEnc_is_index_untimed_next(enc_, i)) continue;
      for (int t = 0; t <= last; ++t) result.push_back(BeEnc_var_to_index(enc_, BeEnc_index_to_timed(enc_, i, t)));
    }
    return result;
  }

  Trace* new_trace() {
    return Trace_create(BaseEnc_get_symb_table(enc_), "t", TRACE_TYPE_CNTEXAMPLE,
                        Bmc_Utils_trace_symbols(m_.env(), nullptr), false);
  }

  // Draws models over CNF variables of the timed copies (a share of them
  // numbered, so that some copies have no CNF variable) and compares the
  // two fillings; untimed: whether the untimed copies may be numbered too.
  void compare_on_drawn_models(unsigned seed, bool untimed) {
    std::mt19937 rng(seed);
    BmcModelReader plan_reader(enc_);
    BmcModelReader decoding_reader(enc_);
    BmcModelReader solver_reader(enc_);
    for (int draw = 0; draw < 60; ++draw) {
      const int k = static_cast<int>(rng() % 4);
      const int first = static_cast<int>(rng() % 2);
      std::vector<int> model;
      for (int index : indices(k + first + 1)) {
        const bool is_untimed = BeEnc_is_index_untimed(enc_, index) && !BeEnc_is_index_untimed_frozen(enc_, index);
        if (is_untimed && !untimed) continue;
        if (Be_index_to_cnf_var(mgr_, index) == 0 && rng() % 3 != 0) continue;
        const int var = Be_number_var_for_cnf(mgr_, index);
        if (rng() % 5 == 0) continue;  // no value in this model
        model.push_back(rng() % 2 == 0 ? var : -var);
      }
      // CNF variables of no trace variable (gates of a formula).
      const int others = Be_new_cnf_vars(mgr_, 3);
      for (int j = 0; j < 3; ++j) model.push_back(rng() % 2 == 0 ? others + j : -(others + j));
      std::shuffle(model.begin(), model.end(), rng);
      Trace* by_plan = plan_reader.fill(model, k, new_trace(), first);
      Trace* decoded = decoding_reader.decode(model, k, new_trace(), first);
      EXPECT_TRUE(Trace_equals(by_plan, decoded)) << "seed " << seed << " draw " << draw << " k " << k;
      EXPECT_EQ(Trace_get_length(by_plan), k);
      Trace_destroy(by_plan);
      Trace_destroy(decoded);
      // The same model held by a solver (its literals as unit clauses; the
      // variables without a value take the solver's): the plan's values
      // read off the solver variable by variable are those of decoding the
      // solver's literals.
      SatSolver* solver = Sat_create_solver(m_.env(), "lumisat");
      ASSERT_NE(nullptr, solver);
      std::set<int> held;  // a variable drawn twice keeps its first literal
      for (const int literal : model) {
        if (!held.insert(std::abs(literal)).second) continue;
        const int clause[2] = {literal, 0};
        SatSolver_add_clauses(solver, clause, 2, SatSolver_get_permanent_group(solver));
      }
      ASSERT_EQ(SAT_RESULT_SATISFIABLE, SatSolver_solve_all_groups(solver));
      Trace* from_solver = solver_reader.fill(solver, k, new_trace(), first);
      Trace* solver_decoded = decoding_reader.decode(SatSolver_get_model_literals(solver), k, new_trace(), first);
      EXPECT_TRUE(Trace_equals(from_solver, solver_decoded)) << "seed " << seed << " draw " << draw << " k " << k;
      Trace_destroy(from_solver);
      Trace_destroy(solver_decoded);
      SatSolver_destroy(solver);
    }
  }
};

// Successive models of one bound, as a run reads them, each a few values
// away from the one before (a flipped literal, one dropped or given back):
// every fill of the one reader holds what decoding that model gives, also
// when the reader mends the values of its last fill.
TEST_F(BmcModelReaderTest, SuccessiveModelsOfOneBoundAreFilledAsDecoded) {
  load(kBooleans);
  std::mt19937 rng(5);
  for (const int k : {0, 1, 3}) {
    BmcModelReader plan_reader(enc_);
    BmcModelReader decoding_reader(enc_);
    std::vector<int> vars;
    for (int index : indices(k + 1)) {
      if (BeEnc_is_index_untimed(enc_, index) && !BeEnc_is_index_untimed_frozen(enc_, index)) continue;
      vars.push_back(Be_number_var_for_cnf(mgr_, index));
    }
    // Per variable: 1 TRUE, -1 FALSE, 0 no value.
    std::vector<int> values(vars.size());
    for (int& v : values) v = rng() % 2 == 0 ? 1 : -1;
    for (int draw = 0; draw < 40; ++draw) {
      for (unsigned changes = rng() % 4; changes > 0; --changes) {
        int& v = values[rng() % values.size()];
        v = rng() % 4 == 0 ? (v == 0 ? 1 : 0) : -v;
      }
      std::vector<int> model;
      for (std::size_t j = 0; j < vars.size(); ++j)
        if (values[j] != 0) model.push_back(values[j] * vars[j]);
      Trace* by_plan = plan_reader.fill(model, k, new_trace(), 0);
      Trace* decoded = decoding_reader.decode(model, k, new_trace(), 0);
      EXPECT_TRUE(Trace_equals(by_plan, decoded)) << "k " << k << " draw " << draw;
      Trace_destroy(by_plan);
      Trace_destroy(decoded);
    }
  }
}

TEST_F(BmcModelReaderTest, ATraceFilledByThePlanIsTheDecodedOne) {
  load(kBooleans);
  for (unsigned seed = 1; seed <= 4; ++seed) compare_on_drawn_models(seed, false);
}

TEST_F(BmcModelReaderTest, UntimedCopiesWithValuesAreDecoded) {
  load(kBooleans);
  compare_on_drawn_models(11, true);
}

TEST_F(BmcModelReaderTest, ScalarVariablesAreDecoded) {
  load(kWithScalar);
  compare_on_drawn_models(21, false);
}

}  // namespace
