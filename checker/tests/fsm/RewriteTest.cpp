// Rewriting of invariants and LTL properties with inputs or next into
// monitor-based forms, and of the LTL shapes G p, A -> G p, G A -> G p into
// invariants: the resulting formula and kind, the monitors declared, the
// constraints added to the hierarchy, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/core/utils/Pair.h"
#include "checker/core/wff/w2w/w2w.h"
#include "checker/tests/fsm/FsmTestEnv.h"

namespace {

// Joins texts (also sidesteps a false -Wrestrict of GCC 12 on "text" + string).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}


class RewriteTest : public FsmTestEnv {
 protected:
  void SetUp() override {
    FsmTestEnv::SetUp();
    x_ = state_bool("x");
    y_ = state_bool("y");
    i_ = input_bool("i");
    define("d", "x & i");
    define("s", "x | y");
    monitors_ = SymbTable_create_layer(st_, "monitors", SYMB_LAYER_POS_BOTTOM);
    fh_ = FlatHierarchy_create(st_);
  }
  void TearDown() override {
    FlatHierarchy_destroy(fh_);
    FsmTestEnv::TearDown();
  }

  struct Result {
    std::string formula;
    int kind = -1;
    Node* node = nullptr;
  };

  Result rewrite(int method, int kind, Node* spec, int spec_kind, bool first = true, bool negate = false) {
    Pair* pair = Wff_Rewrite_rewrite_formula_generic(env_, method, kind, monitors_, fh_, spec, spec_kind,
                                                     first, negate);
    Result r;
    if (pair == nullptr) return r;
    r.node = static_cast<Node*>(Pair_get_first(pair));
    r.kind = static_cast<int>(reinterpret_cast<std::intptr_t>(Pair_get_second(pair)));
    r.formula = text(r.node);
    Pair_destroy(pair);
    return r;
  }

  int monitor_count() { return SymbLayer_get_state_vars_num(monitors_); }
  // The n-th monitor declared (in declaration order).
  Node* monitor(int n) {
    SymbLayerIter iter;
    SymbLayer_gen_iter(monitors_, &iter, STT_STATE_VAR);
    for (int k = 0; !SymbLayer_iter_is_end(monitors_, &iter); SymbLayer_iter_next(monitors_, &iter), ++k) {
      if (k == n) return SymbLayer_iter_get_symbol(monitors_, &iter);
    }
    return nullptr;
  }
  std::string m(int n) { return text(monitor(n)); }
  // A section of the hierarchy; absent and TRUE both print as "".
  std::string section(Node* n) { return n == nullptr || ExprMgr_is_true(em_, n) ? "" : text(n); }

  Node* x_ = nullptr;
  Node* y_ = nullptr;
  Node* i_ = nullptr;
  SymbLayer* monitors_ = nullptr;
  FlatHierarchy* fh_ = nullptr;
};

TEST_F(RewriteTest, InvariantWithoutInputsIsFlattenedOnlyUnderLtlToInvariant) {
  Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_LTL_2_INVAR, expr("s"), INVARSPEC);
  EXPECT_EQ(r.formula, "(x | y)");  // define expanded
  EXPECT_EQ(r.kind, INVARSPEC);
  Node* spec = expr("s & y");
  r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, spec, INVARSPEC);
  EXPECT_EQ(r.formula, "(s & y)");
  EXPECT_NE(r.node, spec) << "the result is a fresh copy of the top node";
  EXPECT_EQ(r.kind, INVARSPEC);
  EXPECT_EQ(monitor_count(), 0);
  EXPECT_EQ(FlatHierarchy_get_trans(fh_), nullptr);
}

TEST_F(RewriteTest, InvariantOverAnInputGetsOneMonitor) {
  Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, expr("x = i"), INVARSPEC);
  ASSERT_EQ(monitor_count(), 1);
  Node* mon = monitor(0);
  EXPECT_EQ(r.node, mon);
  EXPECT_EQ(r.kind, INVARSPEC);
  EXPECT_EQ(m(0).rfind("__WFF_MONITOR_", 0), 0u) << m(0);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st_, mon));
  EXPECT_TRUE(SymbTable_is_var_bool(st_, mon));
  EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(fh_), mon));
  EXPECT_EQ(text(FlatHierarchy_get_trans(fh_)), cat({"(", m(0), " <-> x = i)"}));
  EXPECT_EQ(FlatHierarchy_get_init(fh_), nullptr);
}

// A define used twice by the next one (as the and gates of a circuit do):
// the expanded formula is a DAG, and the rewritten one must stay one, with
// a shared subformula rewritten once, not a tree with 2^20 leaves.
TEST_F(RewriteTest, SharedSubformulaeAreRewrittenOnce) {
  define("g0", "x & i");
  constexpr int kLevels = 20;
  for (int k = 1; k <= kLevels; ++k) {
    std::string prev = std::string("g").append(std::to_string(k - 1));
    std::string body = k % 2 == 0 ? prev + " | !" + prev : std::string("!").append(prev).append(" & ").append(prev);
    define(std::string("g").append(std::to_string(k)).c_str(), body.c_str());
  }
  Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT,
                     expr(std::string("g").append(std::to_string(kLevels)).c_str()), INVARSPEC);
  ASSERT_EQ(monitor_count(), 1);
  Node* trans = FlatHierarchy_get_trans(fh_);
  ASSERT_NE(trans, nullptr);
  ASSERT_EQ(node_get_type(trans), IFF);
  // Down the formula: the two operands of every connective reach the same
  // rewritten node (one directly, the other under a negation).
  Node* f = cdr(trans);
  for (int k = kLevels; k >= 1; --k) {
    ASSERT_TRUE(node_get_type(f) == AND || node_get_type(f) == OR) << k;
    Node* a = car(f);
    Node* b = cdr(f);
    if (node_get_type(a) == NOT) a = car(a);
    if (node_get_type(b) == NOT) b = car(b);
    ASSERT_EQ(a, b) << "level " << k;
    f = a;
  }
  EXPECT_EQ(text(f), "(x & i)");
}

TEST_F(RewriteTest, DeadlockFreeMethodShiftsTheMonitorByOneStep) {
  // LTL: the body below G becomes X m; the monitor starts TRUE.
  Result r = rewrite(WFF_REWRITE_METHOD_DEADLOCK_FREE, WFF_REWRITER_REWRITE_INPUT_NEXT, ltl("G (x -> i)"), LTLSPEC);
  ASSERT_EQ(monitor_count(), 1);
  EXPECT_EQ(r.formula, cat({" G ( X ", m(0), ")"}));
  EXPECT_EQ(r.kind, LTLSPEC);
  EXPECT_EQ(text(FlatHierarchy_get_init(fh_)), m(0));
  EXPECT_EQ(text(FlatHierarchy_get_trans(fh_)), cat({"(next(", m(0), ") <-> (x -> i))"}));
}

TEST_F(RewriteTest, DeadlockFreeInvariantReadsTheMonitorItselfAndCanStartFalse) {
  Result r = rewrite(WFF_REWRITE_METHOD_DEADLOCK_FREE, WFF_REWRITER_REWRITE_INPUT_NEXT, expr("d"), INVARSPEC,
                     /*first=*/false);
  ASSERT_EQ(monitor_count(), 1);
  EXPECT_EQ(r.formula, m(0));
  EXPECT_EQ(text(FlatHierarchy_get_init(fh_)), cat({"!", m(0)}));
  EXPECT_EQ(text(FlatHierarchy_get_trans(fh_)), cat({"(next(", m(0), ") <-> (x & i))"}));
}

TEST_F(RewriteTest, NextBesideATemporalOperandIsReplaced) {
  // (next(x) & F y): the left conjunct mentions next and sits beside a
  // temporal operand; y under F is a state formula and stays.
  Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, ltl("G (next(x) & F y)"), LTLSPEC);
  ASSERT_EQ(monitor_count(), 1);
  EXPECT_EQ(r.formula, cat({" G (", m(0), " &  F y)"}));
  EXPECT_EQ(text(FlatHierarchy_get_trans(fh_)), cat({"(", m(0), " <-> next(x))"}));
}

TEST_F(RewriteTest, LtlShapesBecomeInvariants) {
  struct Case {
    const char* ltl;
    bool negate;
    const char* formula;
    const char* init;
    const char* invar;
  };
  const Case cases[] = {
      {"G (x | y)", false, "(x | y)", "", ""},
      {"G x & G y", false, "(x & y)", "", ""},
      {"G y", true, "!y", "", ""},
      {"x -> G y", false, "y", "x", ""},
      {"!x | G y", false, "y", "x", ""},
      {"G x -> G s", false, "(x | y)", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ltl);
    FlatHierarchy_destroy(fh_);
    fh_ = FlatHierarchy_create(st_);
    Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_LTL_2_INVAR, ltl(c.ltl), LTLSPEC, true, c.negate);
    EXPECT_EQ(r.kind, INVARSPEC);
    EXPECT_EQ(r.formula, c.formula);
    EXPECT_EQ(section(FlatHierarchy_get_init(fh_)), c.init);
    EXPECT_EQ(section(FlatHierarchy_get_invar(fh_)), c.invar);
    EXPECT_EQ(monitor_count(), 0);
  }
}

TEST_F(RewriteTest, OtherLtlShapesStayLtl) {
  for (const char* f : {"F x", "G x -> F y", "G (x -> F y)", "x U y"}) {
    SCOPED_TRACE(f);
    Node* spec = ltl(f);
    Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_LTL_2_INVAR, spec, LTLSPEC);
    EXPECT_EQ(r.kind, LTLSPEC);
    EXPECT_EQ(r.formula, text(spec));
  }
  EXPECT_EQ(monitor_count(), 0);
}

TEST_F(RewriteTest, AntecedentWithInputsGoesThroughAMonitor) {
  // (x & i) -> G y: INIT m, TRANS !next(m) & (m -> (x & i)).
  Result r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_LTL_2_INVAR, ltl("d -> G y"), LTLSPEC);
  EXPECT_EQ(r.kind, INVARSPEC);
  EXPECT_EQ(r.formula, "y");
  ASSERT_EQ(monitor_count(), 1);
  EXPECT_EQ(text(FlatHierarchy_get_init(fh_)), m(0));
  EXPECT_EQ(text(FlatHierarchy_get_trans(fh_)), cat({"(!next(", m(0), ") & (!", m(0), " | (x & i)))"}));
  EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(fh_), monitor(0)));

  // G (x & i) -> G (y = i): the assumption becomes TRANS, the body a monitor.
  FlatHierarchy_destroy(fh_);
  fh_ = FlatHierarchy_create(st_);
  r = rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_LTL_2_INVAR, ltl("G d -> G (y = i)"), LTLSPEC);
  ASSERT_EQ(monitor_count(), 2);
  EXPECT_EQ(r.kind, INVARSPEC);
  EXPECT_EQ(r.formula, m(1));
  EXPECT_EQ(section(FlatHierarchy_get_invar(fh_)), "");
  const std::string trans = text(FlatHierarchy_get_trans(fh_));
  EXPECT_NE(trans.find("(x & i)"), std::string::npos) << trans;
  EXPECT_NE(trans.find(cat({"(", m(1), " <-> y = i)"})), std::string::npos) << trans;
}

TEST_F(RewriteTest, MonitorsOfTwoRewritingsHaveDifferentNames) {
  rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, expr("x = i"), INVARSPEC);
  rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, expr("x = i"), INVARSPEC);
  ASSERT_EQ(monitor_count(), 2);
  EXPECT_NE(monitor(0), monitor(1));
}

TEST_F(RewriteTest, NullFormulaGivesNull) {
  EXPECT_EQ(Wff_Rewrite_rewrite_formula(env_, WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                        monitors_, fh_, nullptr, INVARSPEC),
            nullptr);
}

TEST_F(RewriteTest, CtlOperatorOverAnInputIsRefused) {
  Node* spec = ctl("AG (x = i)");
  const bool completed = ErrorMgr_catch(errmgr_, [&] {
    rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, spec, SPEC);
  });
  EXPECT_FALSE(completed);
  const std::string err = err_text();
  EXPECT_NE(err.find("_wff_rewrite_input: unexpected operator of type 175\n"), std::string::npos) << err;
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
}

using RewriteDeathTest = RewriteTest;

TEST_F(RewriteDeathTest, InvalidArgumentsEndAsInternalErrors) {
  Node* spec = expr("x");
  EXPECT_EXIT(rewrite(WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, spec, 107),
              ::testing::ExitedWithCode(4), "Wff_Rewrite_rewrite_formula_generic: reached invalid code");
  EXPECT_EXIT(rewrite(WFF_REWRITE_METHOD_STANDARD, 2, spec, INVARSPEC), ::testing::ExitedWithCode(4),
              "_wff_rewrite_is_rewriting_needed: reached invalid code");
  Node* with_input = expr("i");
  EXPECT_EXIT(rewrite(7, WFF_REWRITER_REWRITE_INPUT_NEXT, with_input, INVARSPEC), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
