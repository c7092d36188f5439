// The SMT encoder: timed names, backtrack points, numerals decoded back,
// non-exhaustive cases judged as the BDD engine judges them, refusals that
// fail the running command and leave the shell usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/quorin/Qsol.h"
#include "engines/core/quorin/QsolPropRewriter.h"
#include "engines/core/quorin/models/models.h"
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

constexpr char kCounter[] = R"(MODULE main
VAR x : integer; b : boolean; a : array 0..1 of boolean;
FROZENVAR f : integer;
INIT x = 0
TRANS next(x) = x + 1
)";

TEST(QsolEnc, NamesVariablesPerStepAndQuotesOnlyWhatNeedsIt) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kCounter));
  QsolEnc* enc = m.enc();
  Node* x = nullptr;
  Node* a1 = nullptr;
  // Every encodable variable exists at steps 0 and 1 after the commit.
  EXPECT_GE(QsolEnc_get_max_time(enc), 1);
  for (int i = 0; i < static_cast<int>(enc->timed_vars.size()); ++i) {
    Node* var = node_get_left(enc->timed_vars[static_cast<size_t>(i)]);
    char* name = qsol_enc_get_var_name_at_time(enc, var, 0);
    if (std::string(name) == "x__AT0") x = var;
    if (std::string(name) == "\"a[1]__AT0\"") a1 = var;
    std::free(name);
  }
  ASSERT_NE(nullptr, x);
  ASSERT_NE(nullptr, a1);
  char* n3 = qsol_enc_get_var_name_at_time(enc, x, 3);
  char* nn = qsol_enc_get_var_name_at_time(enc, x, -1);
  EXPECT_STREQ("x__AT3", n3);
  EXPECT_STREQ("next(x)", nn);
  std::free(n3);
  std::free(nn);
  // Declaring up to a step declares every variable at every step below it.
  QsolEnc_declare_vars_up_to_time(enc, 4);
  EXPECT_EQ(4, QsolEnc_get_max_time(enc));
  EXPECT_FALSE(QSOL_ERROR_TERM(QsolEnc_find_var_term_at_time(enc, x, 4)));
  QsolEnc_declare_vars_up_to_time(enc, 2);
  EXPECT_EQ(4, QsolEnc_get_max_time(enc));
}

TEST(QsolEnc, FrozenVariablesLiveAtStepZero) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kCounter));
  QsolEnc* enc = m.enc();
  Node* f = nullptr;
  for (Node* key : enc->timed_vars) {
    if (SymbTable_is_symbol_frozen_var(enc->symb_table(), node_get_left(key))) f = node_get_left(key);
  }
  ASSERT_NE(nullptr, f);
  qsol_term t0 = QsolEnc_find_var_term_at_time(enc, f, 0);
  const size_t before = enc->terms.size();
  qsol_term t7 = QsolEnc_declare_var_at_time(enc, f, 7);
  EXPECT_EQ(qsol_term_id(t0), qsol_term_id(t7));
  EXPECT_EQ(before, enc->terms.size());
}

TEST(QsolEnc, PopWithoutBacktrackPointIsRefusedAndKeepsDepthZero) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kCounter));
  QsolEnc* enc = m.enc();
  EXPECT_FALSE(m.guarded([&] { QsolEnc_pop_backtrack_point(enc); }));
  EXPECT_NE(std::string::npos, m.err().find("no backtrack point to restore"));
  EXPECT_EQ(0, QsolEnc_get_backtrack_depth(enc));
  // The encoder still works: a push and a pop bracket an assertion.
  EXPECT_EQ(0, QsolEnc_push_backtrack_point(enc));
  EXPECT_EQ(1, QsolEnc_get_backtrack_depth(enc));
  QsolEnc_pop_backtrack_point(enc);
  EXPECT_EQ(0, QsolEnc_get_backtrack_depth(enc));
  EXPECT_FALSE(m.guarded([&] { QsolEnc_pop_backtrack_point(enc); }));
  EXPECT_EQ(0, QsolEnc_get_backtrack_depth(enc));
}

TEST(QsolEnc, IntegerNumeralsDecodeAsIntegersWhateverTheirSize) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kCounter));
  QsolEnc* enc = m.enc();
  TypeChecker* tc = SymbTable_get_type_checker(enc->symb_table());
  for (const char* text : {"0", "-5", "2147483646", "2147483647", "-2147483647", "-2147483648", "2147483648",
                           "-2147483649", "5000000000000", "-98765432109876543210"}) {
    SCOPED_TRACE(text);
    qsol_term number = qsol_make_number(enc->env, text);
    Node* expr = QsolEnc_term_to_timed_expr(enc, number);
    SymbType* type = TypeChecker_get_expression_type(tc, expr, nullptr);
    ASSERT_NE(nullptr, type);
    EXPECT_TRUE(SymbType_is_integer(type));
    // Encoded again, the expression is the same number.
    qsol_term back = QsolEnc_expr_to_term(enc, expr);
    QsolEnc_push_backtrack_point(enc);
    qsol_assert_formula(enc->env, qsol_make_not(enc->env, qsol_make_equal(enc->env, back, number)));
    EXPECT_EQ(QSOL_UNSAT, QsolEnc_solve(enc));
    QsolEnc_pop_backtrack_point(enc);
  }
}

TEST(QsolEnc, TimedTermsDecodeToTimedAndUntimedVariables) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kCounter));
  QsolEnc* enc = m.enc();
  Node* x = nullptr;
  for (Node* key : enc->timed_vars) {
    char* name = qsol_enc_get_var_name_at_time(enc, node_get_left(key), 0);
    if (std::string(name) == "x__AT0") x = node_get_left(key);
    std::free(name);
  }
  ASSERT_NE(nullptr, x);
  QsolEnc_declare_vars_up_to_time(enc, 3);
  ExprMgr* em = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
  qsol_term x3 = QsolEnc_find_var_term_at_time(enc, x, 3);
  EXPECT_EQ(ExprMgr_attime(em, x, 3, enc->symb_table()), QsolEnc_term_to_timed_expr(enc, x3));
  EXPECT_FALSE(m.guarded([&] { QsolEnc_term_to_untimed_expr(enc, x3); }));
  EXPECT_NE(std::string::npos, m.err().find("Invalid time variable"));
  qsol_term x1 = QsolEnc_find_var_term_at_time(enc, x, 1);
  EXPECT_EQ(ExprMgr_next(em, x, enc->symb_table()), QsolEnc_term_to_untimed_expr(enc, x1));
}

// A case without a TRUE branch: the BDD engine refuses the model exactly
// when some assignment reaches the missing branch; the SMT engine must agree.
struct CaseModel {
  const char* name;
  const char* trans;
  bool reachable;  // whether the missing branch can be reached
};

class NonExhaustiveCase : public ::testing::TestWithParam<CaseModel> {};

TEST_P(NonExhaustiveCase, BothEnginesAgree) {
  const CaseModel& c = GetParam();
  const std::string model = std::string("MODULE main\nVAR x : 0..3; c : boolean;\nINIT x = 0\nTRANS ") + c.trans + "\n";
  QuorinShell bdd;
  ASSERT_TRUE(bdd.read_model(model));
  const int bdd_result = bdd.run("go");
  const std::string bdd_err = bdd.err();
  QuorinShell smt;
  ASSERT_TRUE(smt.read_model(model));
  ASSERT_EQ(0, smt.run("go_qsol"));
  ASSERT_EQ(0, smt.run("qsol_pick_state"));
  const int smt_result = smt.run("qsol_simulate -k 3");
  const std::string smt_err = smt.err();
  EXPECT_EQ(c.reachable, bdd_result != 0) << bdd_err;
  EXPECT_EQ(c.reachable, smt_result != 0) << smt_err;
  if (c.reachable) {
    EXPECT_NE(std::string::npos, bdd_err.find("case conditions are not exhaustive"));
    EXPECT_NE(std::string::npos, smt_err.find("case conditions are not exhaustive"));
  }
  // The shell goes on after a refusal.
  EXPECT_EQ(0, smt.run("echo alive"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NonExhaustiveCase,
    ::testing::Values(CaseModel{"reachable", "next(x) = case c : (x + 1) mod 4; x = 0 : 2; esac", true},
                      CaseModel{"covered", "next(x) = case c : (x + 1) mod 4; !c : 2; esac", false},
                      CaseModel{"guarded", "next(x) = case c : case c : 1; esac; TRUE : 2; esac", false},
                      CaseModel{"nested_reachable", "next(x) = case c : case x = 0 : 1; esac; TRUE : 2; esac", true},
                      CaseModel{"boolean", "case c : next(c); esac", true},
                      // A value that decides a connective masks a FAILURE of
                      // the other operand, on either side.
                      CaseModel{"masked_by_disjunct", "c | case !c : next(c); esac", false},
                      CaseModel{"masked_by_right_conjunct", "(case !c : next(c); esac & !c) | next(x) = 1", false},
                      CaseModel{"masked_by_premise", "!c -> case !c : next(c); esac", false},
                      CaseModel{"unmasked_conjunct", "c & case !c : next(c); esac", true}),
    [](const ::testing::TestParamInfo<CaseModel>& info) { return std::string(info.param.name); });

// An array define read at an index that stays in its bounds: normalised,
// the read of the first element becomes a disjunct beside a case without
// default over the other elements, which the encoding must take.
TEST(QsolEnc, ArrayDefineReadInBoundsIsEncoded) {
  QuorinShell m;
  ASSERT_TRUE(
      m.go_qsol("MODULE main\nVAR c : 0..23;\nASSIGN init(c) := 0; next(c) := (c + 1) mod 24;\n"
                "DEFINE da := [15, c, c];\nINVARSPEC da[c mod 3] >= 0\n"));
  EXPECT_EQ(0, m.run("check_invar_ic3 -s")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is true")) << m.out();
}

TEST(QsolEnc, UnboundedIntegersWithANonExhaustiveCaseAreRefusedOnlyWhenReachable) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR x : integer; c : boolean;\nINIT x = 0\n"
                        "TRANS next(x) = case c : x + 1; x <= 0 | x > 0 : 2; esac\n"));
  EXPECT_EQ(0, m.run("qsol_pick_state"));
  EXPECT_EQ(0, m.run("qsol_simulate -k 2"));
  QuorinShell r;
  ASSERT_TRUE(r.go_qsol("MODULE main\nVAR x : integer; c : boolean;\nINIT x = 0\n"
                        "TRANS next(x) = case c : x + 1; x < 0 : 2; esac\n"));
  EXPECT_EQ(0, r.run("qsol_pick_state"));
  EXPECT_NE(0, r.run("qsol_simulate -k 2"));
  EXPECT_NE(std::string::npos, r.err().find("case conditions are not exhaustive"));
}

// A case without a default that the model never leaves by the missing
// branch is encoded, with the warning once per case; a reachable one is
// refused.
TEST(QsolEnc, CaseWithoutDefaultIsReportedOnce) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR x : integer; c : boolean;\nINIT x = 0\n"
                        "TRANS next(x) = case c : x + 1; !c : 2; esac\n"));
  EXPECT_EQ(0, m.run("qsol_pick_state")) << m.err();
  EXPECT_EQ(0, m.run("qsol_simulate -k 3")) << m.err();
  const std::string err = m.err();
  const std::string warning = "at line 4 CASE has no explicit default condition\n";
  const size_t first = err.find(warning);
  EXPECT_NE(std::string::npos, first) << err;
  EXPECT_EQ(std::string::npos, err.find(warning, first + 1)) << err;
}

// If-then-else inside the arguments of a function application is lifted
// above it, also through operators; outside applications nothing moves.
TEST(QsolEnc, IfThenElseIsLiftedOutOfFunctionArguments) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nFUN f : integer * integer -> integer;\n"
                        "VAR a : integer; x : integer; y : integer; c : boolean; d : boolean;\n"
                        "INVARSPEC f(a, case c : x; TRUE : y; esac) = (c ? f(a, x) : f(a, y))\n"
                        "INVARSPEC f(a + (c ? x : y), (d ? 1 : 2)) > 0 | TRUE\n"));
  SymbTable* st = PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(m.env(), ENV_WFF_PRINTER);
  auto printed = [&](Node* e) {
    char* t = MasterPrinter_node_to_string(printer, e);
    std::string out = t;
    std::free(t);
    return out;
  };
  struct Case {
    const char* expr;
    const char* lifted;
  };
  for (const Case& c : {
           Case{"f(a, c ? x : y)", "case\nc : f(x, a);\nTRUE : f(y, a);\nesac"},
           Case{"f(a + (c ? x : y), 1)", "case\nc : f(1, a + x);\nTRUE : f(1, a + y);\nesac"},
           Case{"f(c ? x : y, d ? a : 1)",
                "case\nd : case\nc : f(a, x);\nTRUE : f(a, y);\nesac;\nc : f(1, x);\nTRUE : f(1, y);\nesac"},
           Case{"(c ? x : y) + f(a, 1)", " (c ? x : y)  + f(1, a)"},
       }) {
    Node* e = nullptr;
    ASSERT_TRUE(m.guarded([&] { e = Qsol_parse_expr(m.env(), st, c.expr, false); })) << c.expr << m.err();
    Node* n = nullptr;
    ASSERT_TRUE(m.guarded([&] { n = QsolEnc_normalize_function_args(m.enc(), e); })) << c.expr << m.err();
    EXPECT_EQ(c.lifted, printed(n)) << c.expr;
  }
}

// Words reach the bit-vector solver: an SMT simulation of a model over
// signed and unsigned words (wrapping products, arithmetic shifts, negative
// constants) gives a trace that the BDD engine executes again.
TEST(QsolEnc, WordModelsSimulateAndTheirTracesReexecute) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR w : unsigned word[4]; s : signed word[3]; b : boolean;\n"
                        "ASSIGN init(w) := 0ud4_3; init(s) := -0sd3_2;\n"
                        "next(w) := b ? w + 0ud4_1 : w * 0ud4_3;\nnext(s) := s >> 1;\n"));
  ASSERT_EQ(0, m.run("qsol_pick_state"));
  ASSERT_EQ(0, m.run("qsol_simulate -k 4"));
  ASSERT_EQ(0, m.run("execute_traces"));
  EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully")) << m.out();
}

// Word and integer arrays reach the array solver: reads, writes, constant
// arrays and array equalities are encoded, simulations over them give
// traces whose array values (writes over a constant array) the SMT engine
// executes again, and decoding a model value gives the array expression.
TEST(QsolEnc, ArrayModelsSimulateAndTheirTracesReexecute) {
  const char* const models[] = {
      "MODULE main\nVAR a : array word[2] of unsigned word[3]; b : array word[2] of unsigned word[3];\n"
      "i : unsigned word[2];\nINIT a = CONSTARRAY(typeof(a), 0ud3_1) & b = a\n"
      "ASSIGN init(i) := 0ud2_0; next(i) := i + 0ud2_1;\n"
      "next(a) := WRITE(a, i, READ(a, i) + 0ud3_1);\nnext(b) := WRITE(b, i, READ(a, i) + 0ud3_1);\n"
      "INVAR a = b\n",
      "MODULE main\nVAR a : array integer of integer; k : integer;\n"
      "ASSIGN init(k) := 0; next(k) := k + 1; next(a) := WRITE(a, k, READ(a, k - 1) + 1);\n",
  };
  for (const char* model : models) {
    SCOPED_TRACE(model);
    QuorinShell m;
    ASSERT_TRUE(m.go_qsol(model));
    ASSERT_EQ(0, m.run("qsol_pick_state"));
    ASSERT_EQ(0, m.run("qsol_simulate -k 3"));
    ASSERT_EQ(0, m.run("execute_traces -e smt"));
    EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully(3 steps performed)")) << m.out();
    EXPECT_EQ(std::string::npos, m.err().find("not supported")) << m.err();
  }
}

// Integer remainders and quotients by constants, over an unbounded integer
// that keeps its initial value: in the default (truncating) semantics the
// remainder takes the sign of the dividend, in the older one it is moved
// up by the divisor; a = (a / b) * b + a mod b holds in both.
TEST(QsolEnc, IntegerRemainderByAConstantFollowsTheDivisionSemantics) {
  struct Case {
    const char* property;
    bool ansi, holds;
  };
  const Case table[] = {
      {"x = -7 -> (x mod 2 = -1 & x / 2 = -3 & x mod -2 = -1 & x / -2 = 3)", true, true},
      {"x = 7 -> (x mod -2 = 1 & x / -2 = -3 & (x + 1) mod 4 = 0)", true, true},
      {"x = (x / 3) * 3 + x mod 3 & x mod -3 = x - (x / -3) * -3", true, true},
      {"x mod 3 >= 0", true, false},
      {"x = -7 -> (x mod 2 = 1 & x / 2 = -4 & x mod -2 = -3 & x / -2 = 2)", false, true},
      {"x = (x / 3) * 3 + x mod 3 & x mod 3 >= 0 & x mod 3 < 3", false, true},
      {"x mod 3 != 2", false, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.property);
    QuorinShell m;
    ASSERT_TRUE(m.read_model(std::string("MODULE main\nFROZENVAR x : integer;\nINVARSPEC ") + c.property + "\n"));
    if (!c.ansi) {
      ASSERT_EQ(0, m.run("unset use_ansi_c_div_op"));
    }
    ASSERT_EQ(0, m.run("go_qsol"));
    ASSERT_EQ(0, m.run("check_invar_ic3 -s"));
    EXPECT_NE(std::string::npos, m.out().find(c.holds ? "is true" : "is false")) << m.out() << m.err();
    EXPECT_EQ(std::string::npos, m.err().find("mod")) << m.err();
  }
}

TEST(QsolEnc, TheoriesTheSolverLacksAreRefusedAsCommandErrors) {
  struct Refused {
    const char* model;
    const char* command;
    const char* message;
  };
  const Refused table[] = {
      {"MODULE main\nVAR a : array word[2] of boolean;\nASSIGN next(a) := a;\n", "go_qsol",
       "Boolean as element type for an array is not support"},
      {"MODULE main\nVAR x : integer; y : integer;\nINIT x = 4\nTRANS next(x) = x mod y\n", "qsol_simulate -k 1",
       "Division by non constant expression"},
      {"MODULE main\nVAR x : integer; y : integer;\nINIT x = 4\nTRANS next(x) = x / y\n", "qsol_simulate -k 1",
       "Division by non constant expression"},
  };
  for (const Refused& r : table) {
    SCOPED_TRACE(r.model);
    QuorinShell m;
    ASSERT_TRUE(m.read_model(r.model));
    if (std::string(r.command) != "go_qsol") {
      ASSERT_EQ(0, m.run("go_qsol"));
      ASSERT_EQ(0, m.run("qsol_pick_state"));
    }
    EXPECT_NE(0, m.run(r.command));
    EXPECT_NE(std::string::npos, m.err().find(r.message)) << m.err();
    EXPECT_EQ(0, m.run("echo alive"));
  }
}

}  // namespace

namespace {

// A property over an input is rewritten over a monitor that the SMT
// encoder declares; the monitor layer leaves the encoder and the symbol
// table with the rewriter.
TEST(QsolPropRewriter, CommitsTheMonitorLayerToTheEncoderForTheRewritersLifetime) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR x : 0..3;\nIVAR u : boolean;\nASSIGN init(x) := 0;\n"
                        "next(x) := u ? (x + 1) mod 4 : x;\n"));
  QsolEnc* enc = m.enc();
  SymbTable* st = enc->symb_table();
  ExprMgr* em = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
  Node* u = nullptr;
  for (SymbLayer* layer : SymbTable_get_layers(st)) {
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_INPUT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      u = SymbLayer_iter_get_symbol(layer, &iter);
    }
  }
  ASSERT_NE(nullptr, u);
  const size_t layers_before = BaseEnc_get_committed_layer_names(enc).size();
  const int vars_before = NodeSeq_get_length(enc->state_vars);
  Prop* prop = Prop_create_with_type(m.env(), ExprMgr_or(em, u, ExprMgr_not(em, u)), Prop_Invar);
  QsolPropRewriter* rw = QsolPropRewriter_create(m.env(), prop, 1, 0, enc, nullptr);
  Prop* rewritten = nullptr;
  ASSERT_TRUE(m.guarded([&] { rewritten = Prop_Rewriter_rewrite(rw); })) << m.err();
  EXPECT_EQ(layers_before + 1, BaseEnc_get_committed_layer_names(enc).size());
  EXPECT_GT(NodeSeq_get_length(enc->state_vars), vars_before);
  // The rewritten invariant encodes over the monitors and holds initially.
  ASSERT_TRUE(m.guarded([&] { QsolEnc_expr_to_term(enc, Prop_get_expr(rewritten)); })) << m.err();
  Prop_Rewriter_update_original_property(rw);
  const std::string layer = BaseEnc_get_committed_layer_names(enc).back();
  QsolPropRewriter_destroy(rw);
  EXPECT_EQ(layers_before, BaseEnc_get_committed_layer_names(enc).size());
  EXPECT_EQ(vars_before, NodeSeq_get_length(enc->state_vars));
  EXPECT_FALSE(SymbTable_has_layer(st, layer.c_str()));
  Prop_destroy(prop);
}

}  // namespace

namespace {

// All models over variables: the disjunction of the models of b xor c at
// step 0 is b xor c at step 0, and the encoder's assertions survive.
TEST(QsolModels, AllModelsOverVariablesGiveBackTheFormula) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR b : boolean; c : boolean; d : boolean;\n"));
  QsolEnc* enc = m.enc();
  ExprMgr* em = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
  SymbTable* st = enc->symb_table();
  NodeSeq* vars = NodeSeq_create();
  Node* b = nullptr;
  Node* c = nullptr;
  for (Node* key : enc->timed_vars) {
    char* name = qsol_enc_get_var_name_at_time(enc, node_get_left(key), 0);
    if (std::string(name) == "b__AT0") b = node_get_left(key);
    if (std::string(name) == "c__AT0") c = node_get_left(key);
    std::free(name);
  }
  ASSERT_TRUE(b != nullptr && c != nullptr);
  NodeSeq_append(vars, b);
  NodeSeq_append(vars, c);
  Node* formula = ExprMgr_attime(em, ExprMgr_xor(em, b, c), 0, st);
  QsolEnc_assert_expr(enc, formula);
  Node* models = nullptr;
  ASSERT_TRUE(m.guarded([&] { models = qsol_all_sat_vars_to_expr(enc, vars, 0); })) << m.err();
  NodeSeq_destroy(vars);
  EXPECT_EQ(QSOL_SAT, QsolEnc_solve(enc));
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, ExprMgr_not(em, ExprMgr_iff(em, models, formula)));
  EXPECT_EQ(QSOL_UNSAT, QsolEnc_solve(enc));
}

}  // namespace

namespace {

// All models as a BDD: the models of a formula over bit-encoded and boolean
// variables give the formula's own BDD.
TEST(QsolModels, AllModelsAsABddAreTheFormulasBdd) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR x : 0..2; b : boolean; c : boolean;\n"));
  QsolEnc* enc = m.enc();
  SymbTable* st = enc->symb_table();
  auto* bdd_enc = PellumEnv_get<BddEnc>(m.env(), ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc);
  Node* expr = nullptr;
  ASSERT_TRUE(m.guarded([&] { expr = Qsol_parse_expr(m.env(), st, "x = 1 | (b & x != 2)", false); }));
  ASSERT_NE(nullptr, expr);
  QsolEnc_assert_expr(enc, expr);
  NodeSeq* vars = NodeSeq_create();
  for (Node* key : enc->timed_vars) {
    Node* v = node_get_left(key);
    char* name = qsol_enc_get_var_name_at_time(enc, v, 0);
    const std::string n(name);
    std::free(name);
    if (n == "b__AT0" || n.rfind("x.", 0) == 0) {
      Node* scalar = BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(enc->bool_enc(), v) : v;
      if (!NodeSeq_belongs_to(vars, scalar)) NodeSeq_append(vars, scalar);
    }
  }
  ASSERT_EQ(2, NodeSeq_get_length(vars));
  bdd_ptr models = nullptr;
  ASSERT_TRUE(m.guarded([&] { models = qsol_all_sat_vars_to_bdd(enc, vars); })) << m.err();
  bdd_ptr expected = BddEnc_expr_to_bdd(bdd_enc, expr, nullptr);
  EXPECT_EQ(expected, models);
  bdd_free(dd, expected);
  bdd_free(dd, models);
  NodeSeq_destroy(vars);
}

}  // namespace

namespace {

// Whether the two formulas (terms of one environment) agree in every model.
bool same_formula(qsol_env env, qsol_term a, qsol_term b) {
  qsol_push_backtrack_point(env);
  qsol_assert_formula(env, qsol_make_not(env, qsol_make_iff(env, a, b)));
  const bool unsat = qsol_solve(env) == QSOL_UNSAT;
  qsol_pop_backtrack_point(env);
  return unsat;
}

// A set of values means "one of these values": memberships over integers
// (unions, ranges, through the branches of a case, a next value) become the
// disjunctions of equalities they stand for, and those over an enumeration
// and Booleans (the booleanization road) mean the same.
TEST(QsolEnc, SetsOfValuesMeanOneOfTheirValues) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR x : integer; c : boolean; e : {s0, s1, s2};\n"));
  SymbTable* st = PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE);
  struct Case {
    const char* with_set;
    const char* plain;
  };
  for (const Case& k : {
           Case{"x in {1, 2, 3}", "x = 1 | x = 2 | x = 3"},
           Case{"x in -1..2", "x >= -1 & x <= 2"},
           Case{"next(x) in case c : {x, x + 1}; TRUE : 0; esac",
                "(c -> (next(x) = x | next(x) = x + 1)) & (!c -> next(x) = 0)"},
           Case{"next(x) in {x + 1, case c : 5; TRUE : {6, 7}; esac}",
                "next(x) = x + 1 | (c & next(x) = 5) | (!c & (next(x) = 6 | next(x) = 7))"},
           Case{"e in {s0, s2}", "e = s0 | e = s2"},
           Case{"next(e) in case c : {s1, e}; TRUE : s0; esac",
                "(c -> (next(e) = s1 | next(e) = e)) & (!c -> next(e) = s0)"},
           Case{"c in {TRUE, FALSE}", "TRUE"},
       }) {
    Node* a = nullptr;
    Node* b = nullptr;
    ASSERT_TRUE(m.guarded([&] {
      a = Qsol_parse_expr(m.env(), st, k.with_set, true);
      b = Qsol_parse_expr(m.env(), st, k.plain, true);
    })) << k.with_set << m.err();
    ASSERT_NE(nullptr, a) << k.with_set << m.err();
    ASSERT_NE(nullptr, b) << k.plain << m.err();
    qsol_term ta{nullptr}, tb{nullptr};
    ASSERT_TRUE(m.guarded([&] {
      ta = QsolEnc_expr_to_term(m.enc(), a);
      tb = QsolEnc_expr_to_term(m.enc(), b);
    })) << k.with_set << m.err();
    EXPECT_TRUE(same_formula(m.enc()->env, ta, tb)) << k.with_set;
  }
}

}  // namespace

namespace {

// A model under the SMT encoder, its symbols and expressions, and a parser
// of its expressions (a parse error fails the test and gives null).
struct QsolModel {
  QuorinShell shell;
  QsolEnc* enc = nullptr;
  SymbTable* st = nullptr;
  ExprMgr* em = nullptr;
  bool open(const char* smv) {
    if (!shell.go_qsol(smv)) return false;
    enc = shell.enc();
    st = enc->symb_table();
    em = PellumEnv_get<ExprMgr>(shell.env(), ENV_EXPR_MANAGER);
    return true;
  }
  Node* parse(const char* text) {
    Node* e = nullptr;
    EXPECT_TRUE(shell.guarded([&] { e = Qsol_parse_expr(shell.env(), st, text, false); })) << shell.err();
    return e;
  }
};

// One trace reader for the paths of one search after another: each trace
// holds its own answer's values (Booleans, a variable read through its
// bits, an integer, at every frame), also when the bound grows, and a
// language of other symbols is read as its own.
TEST(QsolModels, OneReaderReadsEachAnswerIntoItsOwnTrace) {
  QsolModel m;
  ASSERT_TRUE(m.open("MODULE main\nVAR b : boolean; x : 0..2; i : integer;\n"));
  QsolEnc* enc = m.enc;
  SymbTable* st = m.st;
  ExprMgr* em = m.em;
  auto parse = [&](const char* text) { return m.parse(text); };
  Node* b = parse("b");
  Node* x = parse("x");
  Node* i = parse("i");
  ASSERT_TRUE(b != nullptr && x != nullptr && i != nullptr);
  NodeSeq* all = NodeSeq_create();
  for (Node* v : {b, x, i}) NodeSeq_append(all, v);
  NodeSeq* only_b = NodeSeq_create();
  NodeSeq_append(only_b, b);
  struct Answer {
    const char* state;  // at every frame up to k
    int k;
    NodeSeq* symbols;
    Node* b;
    int x, i;  // -1: not in the language
  };
  const Answer answers[] = {
      {"b & x = 2 & i = 5", 0, all, ExprMgr_true(em), 2, 5},
      {"!b & x = 1 & i = -3", 1, all, ExprMgr_false(em), 1, -3},
      {"b & x = 0 & i = 7", 1, only_b, ExprMgr_true(em), -1, -1},
      {"!b & x = 0 & i = 0", 2, all, ExprMgr_false(em), 0, 0},
  };
  QsolTraceReader reader(enc);
  std::vector<Trace*> traces;
  for (const Answer& a : answers) {
    Node* state = parse(a.state);
    ASSERT_NE(nullptr, state);
    QsolEnc_push_backtrack_point(enc);
    for (int t = 0; t <= a.k; ++t) QsolEnc_assert_expr(enc, ExprMgr_attime(em, state, t, st));
    ASSERT_EQ(QSOL_SAT, QsolEnc_solve(enc)) << a.state;
    traces.push_back(reader.to_trace(a.symbols, TRACE_TYPE_CNTEXAMPLE, "reader", a.k));
    QsolEnc_pop_backtrack_point(enc);
  }
  for (std::size_t n = 0; n < traces.size(); ++n) {
    const Answer& a = answers[n];
    Trace* t = traces[n];
    ASSERT_EQ(a.k, Trace_get_length(t)) << a.state;
    EXPECT_EQ(a.x >= 0, Trace_symbol_in_language(t, x)) << a.state;
    for (TraceStep s = Trace_first_step(t); s != nullptr; s = Trace_step_next(t, s)) {
      EXPECT_EQ(a.b, Trace_step_get_value(t, s, b)) << a.state;
      if (a.x < 0) continue;
      EXPECT_EQ(ExprMgr_number(em, a.x), Trace_step_get_value(t, s, x)) << a.state;
      EXPECT_EQ(ExprMgr_number(em, a.i), Trace_step_get_value(t, s, i)) << a.state;
    }
    Trace_destroy(t);
  }
  NodeSeq_destroy(all);
  NodeSeq_destroy(only_b);
}

// A model read and kept: its trace, made after the solver has answered
// again (with another model, then with none), holds the values read; a
// truth value read is given for a Boolean variable's own term at a frame,
// not for another term, another frame past the read, or a variable that is
// not read as one Boolean term, alone or asked for in a list.
TEST(QsolModels, ReadModelOutlivesTheSolversNextAnswers) {
  QsolModel m;
  ASSERT_TRUE(m.open("MODULE main\nVAR b : boolean; c : boolean; x : 0..2; i : integer;\n"));
  QsolEnc* enc = m.enc;
  SymbTable* st = m.st;
  ExprMgr* em = m.em;
  auto parse = [&](const char* text) { return m.parse(text); };
  Node* b = parse("b");
  Node* c = parse("c");
  Node* x = parse("x");
  Node* i = parse("i");
  ASSERT_TRUE(b != nullptr && c != nullptr && x != nullptr && i != nullptr);
  NodeSeq* all = NodeSeq_create();
  for (Node* v : {b, c, x, i}) NodeSeq_append(all, v);
  QsolTraceReader reader(enc);
  // b and c differ between the frames: frame 0 b & !c, frame 1 !b & c.
  QsolEnc_push_backtrack_point(enc);
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, parse("b & !c & x = 2 & i = 5"), 0, st));
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, parse("!b & c & x = 1 & i = -3"), 1, st));
  ASSERT_EQ(QSOL_SAT, QsolEnc_solve(enc));
  reader.read(all, 1);
  QsolEnc_pop_backtrack_point(enc);
  QsolEnc_push_backtrack_point(enc);
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, parse("!b & c & x = 0 & i = 9"), 0, st));
  ASSERT_EQ(QSOL_SAT, QsolEnc_solve(enc));
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, parse("b"), 0, st));
  ASSERT_EQ(QSOL_UNSAT, QsolEnc_solve(enc));
  auto term = [&](Node* v, int t) { return QsolEnc_expr_to_term(enc, ExprMgr_attime(em, v, t, st)); };
  EXPECT_EQ(1, reader.truth_read(b, term(b, 0), 0));
  EXPECT_EQ(0, reader.truth_read(b, term(b, 1), 1));
  EXPECT_EQ(0, reader.truth_read(c, term(c, 0), 0));
  EXPECT_EQ(1, reader.truth_read(c, term(c, 1), 1));
  EXPECT_EQ(-1, reader.truth_read(b, term(c, 0), 0));
  EXPECT_EQ(-1, reader.truth_read(b, term(b, 0), 2));
  EXPECT_EQ(-1, reader.truth_read(x, term(x, 0), 0));
  EXPECT_EQ(-1, reader.truth_read(i, term(i, 0), 0));
  // The same asked for a list at once, twice (the second time without a
  // lookup per variable).
  const std::vector<Node*> listed{b, c, b, x, i};
  for (int frame : {0, 1, 2}) {
    const std::vector<qsol_term> terms{term(b, frame), term(c, frame), term(c, frame), term(x, frame), term(i, frame)};
    for (int again = 0; again < 2; ++again) {
      std::vector<int> truths;
      reader.truths_read(listed, terms, frame, &truths);
      ASSERT_EQ(listed.size(), truths.size());
      for (std::size_t n = 0; n < listed.size(); ++n) {
        EXPECT_EQ(reader.truth_read(listed[n], terms[n], frame), truths[n]) << "frame " << frame << " variable " << n;
      }
    }
  }
  const std::unique_ptr<Trace, void (*)(Trace*)> kept(reader.trace_of_read(TRACE_TYPE_CNTEXAMPLE, "kept"),
                                                      Trace_destroy);
  Trace* t = kept.get();
  ASSERT_EQ(1, Trace_get_length(t));
  TraceStep s0 = Trace_first_step(t);
  TraceStep s1 = Trace_step_next(t, s0);
  EXPECT_EQ(ExprMgr_true(em), Trace_step_get_value(t, s0, b));
  EXPECT_EQ(ExprMgr_false(em), Trace_step_get_value(t, s0, c));
  EXPECT_EQ(ExprMgr_number(em, 2), Trace_step_get_value(t, s0, x));
  EXPECT_EQ(ExprMgr_number(em, 5), Trace_step_get_value(t, s0, i));
  EXPECT_EQ(ExprMgr_false(em), Trace_step_get_value(t, s1, b));
  EXPECT_EQ(ExprMgr_true(em), Trace_step_get_value(t, s1, c));
  EXPECT_EQ(ExprMgr_number(em, 1), Trace_step_get_value(t, s1, x));
  EXPECT_EQ(ExprMgr_number(em, -3), Trace_step_get_value(t, s1, i));
  QsolEnc_pop_backtrack_point(enc);
  NodeSeq_destroy(all);
}

}  // namespace
