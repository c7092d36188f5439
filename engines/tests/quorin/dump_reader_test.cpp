// The model dump in the library's input form and the reader of its
// expressions: the reader's precedence and errors, and a dump read back
// through the reader meaning what the encoder means by the same model.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/quorin/enc/QsolReader.h"
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

constexpr char kModel[] = R"(MODULE main
VAR x : integer; b : boolean; e : {lo, mid, hi}; r : real; "q-1" : boolean;
IVAR u : boolean;
FROZENVAR f : integer;
INIT x = f & !b & e = lo & r = 0 & f >= 0
INVAR x <= f + 10
TRANS next(x) = case u : x + 1; b : x - 2; TRUE : 0; esac
TRANS next(b) = (b xor u) & next("q-1")
TRANS next(e) = case e = lo : mid; e = mid : hi; TRUE : lo; esac
TRANS next(r) = r * 2 + 1.5 & -x < 3
)";

// Whether a and b (formulas or terms of one sort) are equal in every model.
bool equivalent(qsol_env env, qsol_term a, qsol_term b) {
  const bool formulas = qsol_is_bool_type(env, qsol_term_get_type(a));
  qsol_push_backtrack_point(env);
  qsol_assert_formula(env, qsol_make_not(env, formulas ? qsol_make_iff(env, a, b) : qsol_make_equal(env, a, b)));
  const bool unsat = qsol_solve(env) == QSOL_UNSAT;
  qsol_pop_backtrack_point(env);
  return unsat;
}

TEST(QsolReader, PrecedenceAndGroupingFollowTheGrammar) {
  qsol_config cfg = qsol_create_config();
  qsol_env env = qsol_create_env(cfg);
  qsol_destroy_config(cfg);
  qsol_type i = qsol_get_integer_type(env);
  qsol_type bt = qsol_get_bool_type(env);
  auto c = [&](const char* n, qsol_type t) { return qsol_make_constant(env, qsol_declare_function(env, n, t)); };
  qsol_term x = c("x", i), y = c("y", i), a = c("a", bt), b = c("b", bt), cc = c("c", bt);
  qsol_term q = c("\"q\"", bt);
  qsol_term m1 = qsol_make_number(env, "-1");
  struct Case {
    const char* text;
    qsol_term expected;
  } table[] = {
      {"x + -y * 2", qsol_make_plus(env, x, qsol_make_times(env, qsol_make_times(env, m1, y), qsol_make_number(env, "2")))},
      {"a -> b -> c", qsol_make_or(env, qsol_make_not(env, a), qsol_make_or(env, qsol_make_not(env, b), cc))},
      {"a | b & c", qsol_make_or(env, a, qsol_make_and(env, b, cc))},
      {"a xor b xor c", qsol_make_not(env, qsol_make_iff(env, qsol_make_not(env, qsol_make_iff(env, a, b)), cc))},
      {"x <> y", qsol_make_not(env, qsol_make_equal(env, x, y))},
      {"x >= y", qsol_make_leq(env, y, x)},
      {"x > y", qsol_make_not(env, qsol_make_leq(env, x, y))},
      {"!x = y", qsol_make_not(env, qsol_make_equal(env, x, y))},
      {"\"q\" iff TRUE", qsol_make_iff(env, q, qsol_make_true(env))},
      {"ite(a, x, y) = 2.5", qsol_make_equal(env, qsol_make_term_ite(env, a, x, y), qsol_make_number(env, "2.5"))},
  };
  for (const Case& k : table) {
    SCOPED_TRACE(k.text);
    qsol_term t = Qsol_compat_parse_term(env, k.text);
    ASSERT_FALSE(QSOL_ERROR_TERM(t));
    EXPECT_TRUE(equivalent(env, t, k.expected));
  }
  // "And" is an identifier; errors fail the parse without ending anything.
  c("And", bt);
  EXPECT_FALSE(QSOL_ERROR_TERM(Qsol_compat_parse_term(env, "And & a")));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(QSOL_ERROR_TERM(Qsol_compat_parse_term(env, "f()")));
  EXPECT_TRUE(QSOL_ERROR_TERM(Qsol_compat_parse_term(env, "0.")));
  EXPECT_TRUE(QSOL_ERROR_TERM(Qsol_compat_parse_term(env, "a &\n [b]")));
  EXPECT_EQ("1: syntax error\n1: unknown character\n2: syntax error\n", testing::internal::GetCapturedStdout());
  qsol_destroy_env(env);
}

// The same behaviour written with assignments, sets of values among them:
// the dump holds the assignments' formulas too.
constexpr char kAssignModel[] = R"(MODULE main
VAR x : integer; b : boolean; e : {lo, mid, hi}; c : 0..3;
IVAR u : boolean;
ASSIGN
  init(x) := 0; next(x) := case u : {x, x + 1}; TRUE : x + 2; esac;
  init(b) := {FALSE, TRUE}; next(b) := {TRUE, FALSE};
  init(e) := lo; next(e) := case e = lo : {mid, hi}; TRUE : lo; esac;
  init(c) := 1..2; next(c) := c;
)";

void check_dump_reads_back(const char* model) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(model));
  const std::string file = m.write_temp("");
  ASSERT_EQ(0, m.run("_write_quorin_model -o " + file)) << m.err();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  QsolEnc* enc = m.enc();
  std::set<std::string> declared;
  qsol_term dump = qsol_make_true(enc->env);
  std::string pending;  // a FORMULA may continue on the next lines (ite)
  std::vector<std::string> formulas;
  std::string line;
  std::istringstream lines(text.str());
  while (std::getline(lines, line)) {
    if (line.rfind("VAR ", 0) == 0) {
      declared.insert(line.substr(4, line.find(" : ") - 4));
    } else if (line.rfind("FORMULA ", 0) == 0) {
      formulas.push_back(line.substr(8));
    } else if (!formulas.empty() && !line.empty() && line[0] != '#' && line.rfind("DEFINE", 0) != 0) {
      formulas.back() += " " + line;
    }
  }
  ASSERT_FALSE(formulas.empty()) << text.str();
  const std::regex name("\"[^\"]*__AT[0-9]+\"|[A-Za-z_.]+__AT[0-9]+");
  for (const std::string& f : formulas) {
    for (std::sregex_iterator it(f.begin(), f.end(), name), end; it != end; ++it) {
      EXPECT_TRUE(declared.count(it->str()) == 1) << it->str() << " is used but not declared\n" << text.str();
    }
    qsol_term t = Qsol_compat_parse_term(enc->env, f.c_str());
    ASSERT_FALSE(QSOL_ERROR_TERM(t)) << f;
    dump = qsol_make_and(enc->env, dump, t);
  }
  // The encoder's own reading of the two frames of the model (constraints
  // and assignments, as the expression FSM holds them).
  auto* fsm = PellumEnv_get<SexpFsm>(m.env(), ENV_SEXP_FSM);
  ExprMgr* em = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
  SymbTable* st = enc->symb_table();
  auto or_true = [&](Node* e) { return e == nullptr ? ExprMgr_true(em) : e; };
  Node* invar = or_true(SexpFsm_get_invar(fsm));
  Node* both = ExprMgr_and(em, ExprMgr_attime(em, or_true(SexpFsm_get_init(fsm)), 0, st),
                           ExprMgr_and(em, ExprMgr_attime(em, invar, 0, st),
                                       ExprMgr_and(em, ExprMgr_attime(em, invar, 1, st),
                                                   ExprMgr_attime(em, or_true(SexpFsm_get_trans(fsm)), 0, st))));
  qsol_term ours = qsol_term{nullptr};
  ASSERT_TRUE(m.guarded([&] { ours = QsolEnc_expr_to_term(enc, both); })) << m.err();
  EXPECT_TRUE(equivalent(enc->env, dump, ours)) << text.str();
  // Both are satisfiable: the comparison is not between two contradictions.
  qsol_push_backtrack_point(enc->env);
  qsol_assert_formula(enc->env, dump);
  EXPECT_EQ(QSOL_SAT, qsol_solve(enc->env));
  qsol_pop_backtrack_point(enc->env);
}

TEST(QsolDump, ReadsBackWithTheEncodersMeaningAndDeclaresEveryName) {
  for (const char* model : {kModel, kAssignModel}) {
    SCOPED_TRACE(model);
    check_dump_reads_back(model);
  }
}

// Unsigned words, word constants and fractions are written as the model's
// printer writes them; one-bit words compared with booleans are cast; an
// if-then-else keeps its own form.
TEST(QsolDump, WordsAndFractionsAreWritten) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol("MODULE main\nVAR w : unsigned word[4]; u : unsigned word[1]; b : boolean; r : real;\n"
                        "INIT w = 0ud4_3 & r = f'1/2\nINVAR b = (u = 0ud1_1)\n"
                        "TRANS next(w) = (b ? w + 0ud4_1 : w << 1) & next(r) = r + f'3/4\n"));
  const std::string file = m.write_temp("");
  ASSERT_EQ(0, m.run("_write_quorin_model -o " + file)) << m.err();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string dump = text.str();
  for (const char* line : {"VAR w__AT0 : unsigned word[4]\n", "VAR u__AT1 : unsigned word[1]\n", "FORMULA (w__AT0 = 0ud4_3)\n",
                           "f'1/2", "(r__AT0 + f'3/4)", "(w__AT0 << 1)"}) {
    EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;
  }
}

// Without the SMT model the dump is refused and the shell goes on; an
// operator the form cannot express stops the process (see the end-to-end
// case quorin/dump_not_allowed).
TEST(QsolDump, NeedsTheSmtModel) {
  QuorinShell fresh;
  ASSERT_TRUE(fresh.load("MODULE main\nVAR x : boolean;\n", {}));
  EXPECT_NE(0, fresh.run("_write_quorin_model"));
  EXPECT_NE(std::string::npos, fresh.err().find("SMT model not built. Use the 'go_qsol' command."));
}

}  // namespace
