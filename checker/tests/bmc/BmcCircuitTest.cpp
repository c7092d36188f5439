// The simplified circuit unrolled frame by frame against the unrolling of
// the BE FSM: for each property and bound, "an initial path of t steps
// reaches a state where the property fails" has the same answer on both,
// on a model whose step is not a plain function (inputs, a frozen bit, an
// invariant constraint, unused codes of a scalar); the counterexample read
// back from the circuit is a path of the FSM; and a closed model started in
// constants folds to constants in every frame (no gate reaches the solver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/bmc/bmcCircuit.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/tests/bmc/BeModelFixture.h"
#include "checker/tests/support/ModelShell.h"

namespace {

constexpr char kOpenModel[] = R"(MODULE main
IVAR j : boolean;
FROZENVAR p : boolean;
VAR
  x : 0..5;
  b : boolean;
  y : boolean;
INVAR x != 4 | b
ASSIGN
  init(x) := 0;
  next(x) := case j & p : x; x < 5 : x + 1; TRUE : 0; esac;
  next(b) := j xor b;
TRANS next(y) = (y | b)
)";

// A three-bit counter on boolean bits (each bit's next value a function).
constexpr char kClosedModel[] = R"(MODULE main
VAR a : boolean; b : boolean; c : boolean;
ASSIGN
  init(a) := FALSE; init(b) := FALSE; init(c) := FALSE;
  next(a) := !a;
  next(b) := b xor a;
  next(c) := c xor (a & b);
)";

class BmcCircuitTest : public BeModelFixture {
 protected:
  be_ptr property(const char* text) {
    return Bmc_Utils_simple_expr_string_to_be(enc_, PellumEnv_get<BddEnc>(m_.env(), ENV_BDD_ENCODER), text, nullptr);
  }
  static bool sat(SatSolver* s) {
    const int r = SatSolver_solve_all_groups(s);
    EXPECT_TRUE(r == SAT_RESULT_SATISFIABLE || r == SAT_RESULT_UNSATISFIABLE);
    return r == SAT_RESULT_SATISFIABLE;
  }
  // Whether init & path(0..t) & !P[t] is satisfiable on the BE FSM.
  bool reaches_on_fsm(be_ptr P, int t) {
    SatSolver* s = solver();
    be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, t), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, t)));
    Bmc_Utils_assert_in_group(s, SatSolver_get_permanent_group(s), f, enc_);
    return sat(s);
  }
  // The CNF variables and clauses that frames 10 to 20 add when a fresh
  // solver asks for the property at every frame of an unrolling of 21.
  std::pair<size_t, size_t> growth_over_frames_10_to_20(BmcCircuitUnroller& circuit) {
    SatSolver* s = solver();
    const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
    circuit.assert_init(s, permanent);
    size_t vars_at10 = 0, clauses_at10 = 0;
    for (int t = 0; t <= 20; ++t) {
      if (t == 10) {
        vars_at10 = circuit.cnf_var_count();
        clauses_at10 = circuit.cnf_clause_count();
      }
      circuit.property_at(s, t);
      circuit.assert_step(s, permanent, t);
    }
    return {circuit.cnf_var_count() - vars_at10, circuit.cnf_clause_count() - clauses_at10};
  }
};

TEST_F(BmcCircuitTest, BoundsAnswerAsTheFsmUnrollingAndTracesArePaths) {
  load(kOpenModel);
  for (const char* text : {"x != 3", "x < 5 | !b", "!(x = 2 & y)", "p | x != 5", "TRUE", "x = 0 -> !y"}) {
    SCOPED_TRACE(text);
    be_ptr P = property(text);
    for (int t = 0; t <= 6; ++t) {
      SCOPED_TRACE(t);
      BmcCircuitUnroller circuit(enc_, fsm_, P);
      ASSERT_TRUE(circuit.usable());
      SatSolver* s = solver();
      const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
      circuit.assert_init(s, permanent);
      for (int i = 0; i < t; ++i) circuit.assert_step(s, permanent, i);
      const int clause[] = {-circuit.property_at(s, t), 0};
      SatSolver_add_clauses(s, clause, 2, permanent);
      const bool reaches = sat(s);
      ASSERT_EQ(reaches_on_fsm(P, t), reaches);
      if (!reaches) continue;
      // The bits read back satisfy the FSM's path and fail the property.
      SatSolver* check = solver();
      const SatSolverGroup g = SatSolver_get_permanent_group(check);
      for (int lit : circuit.model_literals(SatSolver_get_model_literals(s), t)) {
        const int unit[] = {lit, 0};
        SatSolver_add_clauses(check, unit, 2, g);
      }
      be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, t), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, t)));
      Bmc_Utils_assert_in_group(check, g, f, enc_);
      EXPECT_TRUE(sat(check));
    }
  }
}

TEST_F(BmcCircuitTest, ClosedModelFoldsToConstants) {
  load(kClosedModel);
  BmcCircuitUnroller circuit(enc_, fsm_, property("!(a & b & c)"));
  ASSERT_TRUE(circuit.usable());
  SatSolver* s = solver();
  circuit.assert_init(s, SatSolver_get_permanent_group(s));
  for (int t = 0; t <= 30; ++t) {
    circuit.property_at(s, t);
    circuit.assert_step(s, SatSolver_get_permanent_group(s), t);
  }
  EXPECT_EQ(0u, circuit.and_count());
}

// The search over deep bounds makes no timed copy of the model's bits: the
// BE encoding's frames (every bit of every frame) are made only when a
// counterexample is read back, up to its bound, and that counterexample is
// still a path of the FSM that fails the property.
TEST_F(BmcCircuitTest, FramesOfTheEncodingAreMadeOnlyToReadACounterexample) {
  load(kOpenModel);
  be_ptr P = property("x != 3");
  const int frames_before = BeEnc_get_max_time(enc_);
  BmcCircuitUnroller circuit(enc_, fsm_, P);
  ASSERT_TRUE(circuit.usable());
  SatSolver* s = solver();
  const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
  circuit.assert_init(s, permanent);
  for (int t = 0; t < 20; ++t) {
    circuit.property_at(s, t);
    circuit.assert_step(s, permanent, t);
  }
  EXPECT_EQ(frames_before, BeEnc_get_max_time(enc_));
  const int clause[] = {-circuit.property_at(s, 3), 0};
  SatSolver_add_clauses(s, clause, 2, permanent);
  ASSERT_TRUE(sat(s));
  const std::vector<int> literals = circuit.model_literals(SatSolver_get_model_literals(s), 3);
  EXPECT_GE(BeEnc_get_max_time(enc_), 3);
  EXPECT_LT(BeEnc_get_max_time(enc_), 20);
  SatSolver* check = solver();
  const SatSolverGroup g = SatSolver_get_permanent_group(check);
  for (int lit : literals) {
    const int unit[] = {lit, 0};
    SatSolver_add_clauses(check, unit, 2, g);
  }
  be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, 3), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, 3)));
  Bmc_Utils_assert_in_group(check, g, f, enc_);
  EXPECT_TRUE(sat(check));
}

// A model whose bit m copies an input each step, beside a counting bit.
constexpr char kMonitorModel[] = R"(MODULE main
IVAR i : boolean; j : boolean;
VAR m : boolean; x : boolean;
ASSIGN
  init(m) := FALSE; next(m) := i & j;
  init(x) := FALSE; next(x) := !x;
)";

TEST_F(BmcCircuitTest, FramesRepeatFromTheBoundThePropertyAllows) {
  load(kMonitorModel);
  const struct {
    const char* text;
    int from;
  } cases[] = {{"!(i & j)", 0}, {"TRUE", 0}, {"!m", 1}, {"!m | x", -1}, {"!m | i", -1}, {"!x", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BmcCircuitUnroller circuit(enc_, fsm_, property(c.text));
    ASSERT_TRUE(circuit.usable());
    EXPECT_EQ(c.from, circuit.repeats_from());
  }
}

TEST_F(BmcCircuitTest, PropertyOverNextStateBitsIsRefused) {
  load(kOpenModel);
  BmcCircuitUnroller circuit(enc_, fsm_, BeEnc_shift_curr_to_next(enc_, property("b")));
  EXPECT_FALSE(circuit.usable());
}

// A drawn model whose bits' next values are conjunctions and disjunctions
// of three to six literals, started anywhere: each frame needs one
// variable per input and, for a conjunction of w literals, one per cut of
// three inputs (ceil((w - 1) / 2), the property's four literals two), not
// one per two-input conjunction (w - 1); and the bounds still answer as
// the FSM unrolling does.
TEST_F(BmcCircuitTest, EachFrameNeedsAVariablePerConjunctionOfThreeNotPerConjunctionOfTwo) {
  constexpr int kInputs = 3, kBits = 4;
  std::mt19937 rng(23);
  size_t per_frame = kInputs + 2;
  std::string model = "MODULE main\nIVAR";
  for (int i = 0; i < kInputs; ++i) model += " i" + std::to_string(i) + " : boolean;";
  model += "\nVAR";
  for (int b = 0; b < kBits; ++b) model += " x" + std::to_string(b) + " : boolean;";
  model += "\nASSIGN\n";
  for (int b = 0; b < kBits; ++b) {
    std::vector<std::string> names;
    for (int i = 0; i < kInputs; ++i) names.push_back("i" + std::to_string(i));
    for (int x = 0; x < kBits; ++x) names.push_back("x" + std::to_string(x));
    std::shuffle(names.begin(), names.end(), rng);
    const int width = 3 + static_cast<int>(rng() % 4);
    per_frame += width / 2;  // ceil((width - 1) / 2)
    const char* op = rng() % 2 != 0 ? " & " : " | ";
    std::string f;
    for (int j = 0; j < width; ++j) f += std::string(j > 0 ? op : "") + (rng() % 2 != 0 ? "!" : "") + names[j];
    model += "  next(x" + std::to_string(b) + ") := " + f + ";\n";
  }
  SCOPED_TRACE(model);
  load(model.c_str());
  be_ptr P = property("!(x0 & x1 & !x2 & x3)");
  BmcCircuitUnroller circuit(enc_, fsm_, P);
  ASSERT_TRUE(circuit.usable());
  // Eleven frames; a conjunction that two functions share gets one too.
  EXPECT_LE(growth_over_frames_10_to_20(circuit).first, 11u * (per_frame + 2));
  for (int t = 0; t <= 8; ++t) {
    SCOPED_TRACE(t);
    BmcCircuitUnroller fresh(enc_, fsm_, P);
    SatSolver* q = solver();
    const SatSolverGroup g = SatSolver_get_permanent_group(q);
    fresh.assert_init(q, g);
    for (int i = 0; i < t; ++i) fresh.assert_step(q, g, i);
    const int clause[] = {-fresh.property_at(q, t), 0};
    SatSolver_add_clauses(q, clause, 2, g);
    EXPECT_EQ(reaches_on_fsm(P, t), sat(q));
  }
}

// A state bit's function (x's) read once inside its own frame (by y's) and
// by the next frame (through z): converted once, on its own, per frame,
// never taken into the cut of the node of its frame that reads it and then
// converted again when the next frame reads it. Per frame: x's function
// (a conjunction of four: one of three over one of two, seven clauses),
// y's (a conjunction of x's and z: three) and the property's node over
// y's and z's (three).
TEST_F(BmcCircuitTest, StateBitFunctionsAreConvertedOncePerFrame) {
  load(
      "MODULE main\nIVAR i0 : boolean; i1 : boolean; i2 : boolean; i3 : boolean;\n"
      "VAR x : boolean; y : boolean; z : boolean;\n"
      "DEFINE f := i0 & i1 & i2 & i3;\n"
      "ASSIGN next(x) := f; next(y) := f & z; next(z) := x;\n");
  be_ptr P = property("!(y & z)");
  BmcCircuitUnroller circuit(enc_, fsm_, P);
  ASSERT_TRUE(circuit.usable());
  EXPECT_LE(growth_over_frames_10_to_20(circuit).second, 11u * (7 + 3 + 3));
}

// The cut a bit's function gets by its shape, per frame over frames 10 to
// 20 (its inputs' variables included): an exclusive or read by a
// conjunction keeps its own variable beside the conjunction's; a
// conjunction of six is cut into conjunctions of at most three; a
// disjunction of two conjunctions (a mixed function of four inputs) is one
// variable.
struct ShapeCase {
  const char* function;
  size_t vars, clauses;  // per frame
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.function; }

class BmcCircuitShape : public BmcCircuitTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BmcCircuitShape, CutsFollowTheShapeOfTheFunction) {
  const ShapeCase& c = GetParam();
  load((std::string("MODULE main\nIVAR i0 : boolean; i1 : boolean; i2 : boolean; i3 : boolean; i4 : boolean; "
                    "i5 : boolean;\nVAR y : boolean;\nASSIGN next(y) := ") +
        c.function + ";\n")
           .c_str());
  BmcCircuitUnroller circuit(enc_, fsm_, property("!y"));
  ASSERT_TRUE(circuit.usable());
  const auto [vars, clauses] = growth_over_frames_10_to_20(circuit);
  EXPECT_EQ(11 * c.vars, vars);
  EXPECT_EQ(11 * c.clauses, clauses);
}

INSTANTIATE_TEST_SUITE_P(Functions, BmcCircuitShape,
                         ::testing::Values(ShapeCase{"(i0 xor i1) & i2", 3 + 2, 4 + 3},
                                           ShapeCase{"i0 & i1 & i2 & i3 & i4 & i5", 6 + 3, 4 + 4 + 3},
                                           ShapeCase{"(i0 & i1) | (i2 & i3)", 4 + 1, 6}));

// The clauses of a cut over every partial assignment of its inputs: every
// total assignment satisfies them exactly when the output is the
// function's value, and unit propagation fixes the output whenever the
// decided inputs leave it one value (a multiplexer with equal branches and
// the select open included). Functions: multiplexers and an exclusive or
// of three inputs, wide conjunctions, constants, functions that ignore an
// input, and drawn tables of one to six inputs; inputs of either sign.
TEST(BmcCircuitCut, ClausesDefineTheOutputAndPropagateItWheneverItIsDecided) {
  struct Function {
    int count;
    std::uint64_t truth;
  };
  constexpr std::uint64_t x0 = 0xaaaaaaaaaaaaaaaaULL, x1 = 0xccccccccccccccccULL, x2 = 0xf0f0f0f0f0f0f0f0ULL;
  std::vector<Function> functions = {
      {3, (x0 & x1) | (~x0 & x2)},  // x0 ? x1 : x2
      {3, (x2 & x0) | (~x2 & x1)},  // x2 ? x0 : x1
      {3, x0 ^ x1 ^ x2},
      {6, 0x8000000000000000ULL},  // all six
      {6, ~std::uint64_t{1}},      // any of six
      {2, 0},
      {2, ~std::uint64_t{0}},
      {4, x1 & ~x2},  // reads two of four
  };
  std::mt19937_64 rng(11);
  for (int n = 1; n <= 6; ++n) {
    for (int i = 0; i < 6; ++i) functions.push_back({n, rng()});
  }
  for (const Function& f : functions) {
    const int n = f.count, out = n + 1;
    SCOPED_TRACE(std::to_string(n) + " inputs, table " + std::to_string(f.truth));
    int inputs[BmcCircuitUnroller::kCutInputs] = {};
    for (int j = 0; j < n; ++j) inputs[j] = rng() % 2 != 0 ? j + 1 : -(j + 1);
    std::vector<int> clauses;
    BmcCircuitUnroller::cut_clauses(inputs, n, f.truth, out, &clauses);
    // value[v]: 0 unassigned, 1 true, -1 false (variables 1..n inputs).
    auto value_of = [](const std::vector<int>& value, int lit) { return lit > 0 ? value[lit] : -value[-lit]; };
    auto function = [&](const std::vector<int>& value) {
      int row = 0;
      for (int j = 0; j < n; ++j) row |= (value_of(value, inputs[j]) > 0 ? 1 : 0) << j;
      return static_cast<int>(f.truth >> row & 1) != 0 ? 1 : -1;
    };
    int codes = 1;
    for (int j = 0; j < n; ++j) codes *= 3;
    for (int code = 0; code < codes; ++code) {  // each input: open, true, false
      std::vector<int> partial(out + 1, 0);
      for (int v = 1, c = code; v <= n; ++v, c /= 3) partial[v] = c % 3 == 0 ? 0 : (c % 3 == 1 ? 1 : -1);
      // The output values of the total assignments extending `partial`.
      bool can[2] = {false, false};
      for (int bits = 0; bits < (2 << n); ++bits) {
        std::vector<int> total(out + 1);
        for (int v = 1; v <= out; ++v) total[v] = (bits >> (v - 1)) & 1 ? 1 : -1;
        bool extends = true;
        for (int v = 1; v <= n; ++v) extends = extends && (partial[v] == 0 || partial[v] == total[v]);
        if (!extends) continue;
        bool satisfied = true;
        for (size_t i = 0; i < clauses.size(); ++i) {
          bool clause = false;
          for (; clauses[i] != 0; ++i) clause = clause || value_of(total, clauses[i]) > 0;
          satisfied = satisfied && clause;
        }
        ASSERT_EQ(satisfied, total[out] == function(total)) << "bits " << bits;
        if (satisfied) can[total[out] > 0] = true;
      }
      // Unit propagation from `partial` to a fixpoint.
      std::vector<int> value = partial;
      for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < clauses.size(); ++i) {
          int open = 0, unassigned = 0;
          bool clause = false;
          for (; clauses[i] != 0; ++i) {
            const int x = value_of(value, clauses[i]);
            clause = clause || x > 0;
            if (x == 0) {
              open = clauses[i];
              ++unassigned;
            }
          }
          if (clause || unassigned != 1) continue;
          value[std::abs(open)] = open > 0 ? 1 : -1;
          changed = true;
        }
      }
      ASSERT_TRUE(can[0] || can[1]) << "code " << code;
      if (can[0] != can[1]) {
        ASSERT_EQ(can[1] ? 1 : -1, value[out]) << "code " << code;
      }
    }
  }
}

}  // namespace
