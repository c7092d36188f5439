// The two helpers of the model dump that write one step: the variable
// sections (inputs, frozen, state) and the expression rebuilt over timed
// atoms, with declared constants kept and timed operators followed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/quorinWrite.h"
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

constexpr char kModel[] = R"(MODULE main
IVAR i : boolean;
VAR x : integer; e : {p, q, r};
FROZENVAR f : integer;
INIT e = p & f = 3
TRANS next(x) = x + 1
)";

std::string vars_at(QsolEnc* enc, int step) {
  std::FILE* file = std::tmpfile();
  Qsol_write_vars_at_step(file, enc, {"model"}, step);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

TEST(QsolWrite, VariablesOfOneStepInputsFrozenThenState) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kModel));
  const std::string text = vars_at(m.enc(), 2);
  const size_t input = text.find("VAR i__AT2 : boolean\n");
  const size_t frozen = text.find("VAR f__AT0 : integer\n");
  const size_t state = text.find("VAR x__AT2 : integer\n");
  ASSERT_NE(std::string::npos, input) << text;
  ASSERT_NE(std::string::npos, frozen) << text;
  ASSERT_NE(std::string::npos, state) << text;
  EXPECT_LT(input, frozen);
  EXPECT_LT(frozen, state);
  EXPECT_EQ(0u, text.find("# VARs at step 2\n")) << text;
  // The enumeration only through its boolean bits, named at the step.
  EXPECT_EQ(std::string::npos, text.find("VAR e__AT2")) << text;
  EXPECT_NE(std::string::npos, text.find("__AT2 : boolean\n", state)) << text;
  // A null stream writes nothing and does not fail.
  Qsol_write_vars_at_step(nullptr, m.enc(), {"model"}, 0);
}

TEST(QsolWrite, InstantiatedExpressionsNameTimedAtoms) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kModel));
  PellumEnv* env = m.env();
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  auto text = [&](Node* e) { return qsol_enc::to_string(env, e); };
  EXPECT_EQ("x__AT1 = x__AT0 + 1", text(Qsol_write_instantiate_at_time(env, FlatHierarchy_get_trans(fh), 0)));
  Node* init = FlatHierarchy_get_init(fh);
  Node* at3 = Qsol_write_instantiate_at_time(env, init, 3);
  // The constant p keeps its shared node; the frozen f is named at step 0.
  EXPECT_EQ("(e__AT3 = p & f__AT0 = 3)", text(at3)) << text(init);
  // Untimed (-2): bare names, and next(x) for the next value.
  EXPECT_EQ("next(x) = x + 1", text(Qsol_write_instantiate_at_time(env, FlatHierarchy_get_trans(fh), -2)));
  // A timed operator: its own step from an untimed context, refused at
  // another fixed step.
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Node* trans = FlatHierarchy_get_trans(fh);
  while (node_get_type(trans) == AND)
    trans = node_get_left(trans) != nullptr ? node_get_left(trans) : node_get_right(trans);
  Node* x = node_get_left(node_get_right(trans));
  ASSERT_EQ("x", text(x)) << node_get_type(trans);
  Node* timed = ExprMgr_attime(em, x, 4, st);
  EXPECT_EQ("x__AT4", text(Qsol_write_instantiate_at_time(env, timed, -2)));
  EXPECT_EQ("x__AT4", text(Qsol_write_instantiate_at_time(env, timed, 4)));
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  EXPECT_FALSE(ErrorMgr_catch(errors, [&] { Qsol_write_instantiate_at_time(env, timed, 1); }));
  EXPECT_NE(std::string::npos, m.err().find("Nested ATTIME node, or an attempt to instantiate timed expression to a "
                                            "different time value"))
      << m.err();
}

}  // namespace
