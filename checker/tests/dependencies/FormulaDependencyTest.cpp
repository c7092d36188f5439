// Dependency sets of expressions over a small model: state, input and frozen
// variables, defines (expanded, recorded, circular), variable arrays,
// constants, next and timed reads, and the filter bits.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/compile/FormulaDependency.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

class DependencyTest : public CompileTestEnv {
 protected:
  void SetUp() override {
    CompileTestEnv::SetUp();
    if (!PellumEnv_has_value(env_, ENV_DEPENDENCY)) {
      FormulaDependency_Pkg_init(env_);
      own_master_ = true;
    }
    x_ = bool_var("x");
    y_ = bool_var("y");
    i_ = dot(nullptr, atom("i"));
    SymbLayer_declare_input_var(layer_, i_, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    f_ = dot(nullptr, atom("f"));
    SymbLayer_declare_frozen_var(layer_, f_, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    c_ = dot(nullptr, atom("red"));
    SymbLayer_declare_constant(layer_, c_);
    d_ = dot(nullptr, atom("d"));
    SymbLayer_declare_define(layer_, d_, nullptr, conj(x_, i_));
    // v : array 0..2 of boolean
    v_ = dot(nullptr, atom("v"));
    SymbType* bt = SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr);
    SymbLayer_declare_variable_array(layer_, v_, SymbType_create_array(bt, 0, 2));
    for (int k = 0; k <= 2; ++k)
      SymbLayer_declare_state_var(layer_, op(ARRAY, v_, num(k)),
                                  SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  }
  void TearDown() override {
    if (own_master_) FormulaDependency_Pkg_quit(env_);
    CompileTestEnv::TearDown();
  }

  // The dependency set printed as "{a, b}" in result order.
  std::string deps(Node* e, int filter, bool preserve = false) {
    Set_t s = Compile_get_expr_dependencies(st_, e, nullptr, filter, preserve);
    std::string out = "{";
    for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      if (out.size() > 1) out += ", ";
      out += wff(Set_get_member(s, it));
    }
    Set_release(s);
    return out + "}";
  }

  bool own_master_ = false;
  Node *x_ = nullptr, *y_ = nullptr, *i_ = nullptr, *f_ = nullptr, *c_ = nullptr, *d_ = nullptr,
       *v_ = nullptr;
};

TEST_F(DependencyTest, FilterTable) {
  struct Case {
    const char* what;
    Node* expr;
    int filter;
    bool preserve;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"state var, current", conj(x_, y_), 1, false, "{x, y}"},
      {"state var not asked", x_, 2, false, "{}"},
      {"next with current only", next(x_), 1, false, "{}"},
      {"next with next bit", next(x_), 2, false, "{x}"},
      {"next with both bits", next(x_), 3, false, "{x}"},
      {"next of input", next(i_), 4, false, "{i}"},
      {"next of input keeps plain name", next(i_), 4, true, "{i}"},
      {"next preserved", next(x_), 2, true, "{next(x)}"},
      {"input and frozen", conj(i_, f_), 12, false, "{i, f}"},
      {"frozen filtered out", conj(i_, f_), 4, false, "{i}"},
      {"define expanded", d_, 15, false, "{x, i}"},
      {"define recorded", d_, 31, false, "{x, i, d}"},
      {"constant without bit", eq(x_, c_), 15, false, "{x}"},
      {"constant with bit", eq(x_, c_), 79, false, "{x, red}"},
      {"variable array in order", v_, 1, false, "{v[0], v[1], v[2]}"},
      {"array element", op(ARRAY, v_, num(1)), 1, false, "{v[1]}"},
      {"non-constant subscript", op(ARRAY, v_, y_), 1, false, "{v[0], v[1], v[2], y}"},
      {"zero filter", conj(x_, y_), 0, false, "{}"},
      {"constants only", truth(), 15, false, "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(deps(c.expr, c.filter, c.preserve), c.expected) << c.what;
}

TEST_F(DependencyTest, TimedReadKeepsTheTimeWhenAsked) {
  Node* timed = ExprMgr_attime(em_, x_, 3, st_);
  EXPECT_EQ(deps(timed, 1, false), "{x}");
  EXPECT_EQ(deps(timed, 1, true), std::string("{").append(wff(timed)).append("}"));
}

TEST_F(DependencyTest, NullFormulaGivesEmptySet) {
  EXPECT_EQ(deps(nullptr, 15), "{}");
}

TEST_F(DependencyTest, FormulaeUnionKeepsArgumentOrder) {
  Set_t s = Compile_get_formulae_dependencies(st_, y_, nullptr, conj(x_, y_), 15, false);
  ASSERT_EQ(Set_get_size(s), 2);
  Set_Iterator_t it = Set_first_iter(s);
  EXPECT_EQ(Set_get_member(s, it), y_);
  Set_release(s);
}

TEST_F(DependencyTest, RemovingASymbolEmptiesTheMemo) {
  Node* e = dot(nullptr, atom("e"));
  SymbLayer_declare_define(layer_, e, nullptr, y_);
  EXPECT_EQ(deps(e, 1), "{y}");
  SymbLayer_remove_var(layer_, y_);
  SymbLayer_declare_input_var(layer_, y_, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  EXPECT_EQ(deps(e, 1), "{}");
  EXPECT_EQ(deps(e, 4), "{y}");
}

TEST_F(DependencyTest, CircularDefineIsReported) {
  Node* r = dot(nullptr, atom("r"));
  SymbLayer_declare_define(layer_, r, nullptr, conj(x_, r));
  const bool completed = ErrorMgr_catch(errmgr_, [&] { deps(r, 15); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("recursively defined"), std::string::npos);
}

TEST_F(DependencyTest, DefineFailingOnceIsNotTakenForCircularLater) {
  Node* bad = dot(nullptr, atom("bad"));
  SymbLayer_declare_define(layer_, bad, nullptr, op(SEMI, x_, y_));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { deps(bad, 15); }));
  err_text();
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { deps(bad, 15); }));
  const std::string second = err_text();
  EXPECT_EQ(second.find("recursively defined"), std::string::npos) << second;
  EXPECT_NE(second.find("Reached undefined connective (" + std::to_string(SEMI) + ")"),
            std::string::npos);
}

TEST_F(DependencyTest, PslOperatorsReachTheirSmvOperands) {
  EXPECT_EQ(deps(op(PSL_ALWAYS, conj(x_, next(y_))), 3), "{x, y}");
  EXPECT_EQ(deps(op(PSL_SERECONCAT, i_, op(PSL_ALWAYS, x_)), 5), "{i, x}");
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { deps(op(PSL_FORALL, x_, y_), 15); }));
  EXPECT_NE(err_text().find("dependency_psl_get_dependencies: Reached undefined connective (1009)"),
            std::string::npos);
}

TEST_F(DependencyTest, UndefinedConnectiveFailsTheCommand) {
  const bool completed = ErrorMgr_catch(errmgr_, [&] { deps(op(SEMI, x_, y_), 15); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("dependency_core_get_dependencies: Reached undefined connective"),
            std::string::npos);
}

TEST_F(DependencyTest, ChangingAResultLeavesTheMemoisedSetsAlone) {
  // Results are shared with the memo: a caller that adds to or takes from
  // its set, or releases it, must not change what the next query answers,
  // for the expression itself, for a define it reads, or for an expression
  // built over it.
  Node* e = conj(d_, y_);
  for (Node* asked : {e, d_}) {
    Set_t s = Compile_get_expr_dependencies(st_, asked, nullptr, 15, false);
    s = Set_add_member(s, f_);
    s = Set_remove_member(s, x_);
    Set_release(s);
  }
  EXPECT_EQ(deps(e, 15), "{x, i, y}");
  EXPECT_EQ(deps(d_, 15), "{x, i}");
  EXPECT_EQ(deps(op(NOT, e, nullptr), 15), "{x, i, y}");
  EXPECT_EQ(deps(conj(e, f_), 15), "{x, i, y, f}");
}

// The one-walk variables of flat expressions: the dependency sets' variables
// in their order, for expressions met in any order within one walk (marks
// of an earlier expression must not hide a node of a later one), and a
// refusal for what the walk does not read.
TEST_F(DependencyTest, FlatWalkListsTheDependencySetsVariables) {
  Node* g = dot(nullptr, atom("g"));
  SymbLayer_declare_define(layer_, g, nullptr, op(IFF, y_, op(NOT, d_)));
  const std::vector<Node*> answered = {
      conj(x_, y_),
      conj(d_, conj(y_, d_)),
      op(IFF, y_, d_),
      g,
      d_,
      op(EQDEF, next(x_), conj(i_, y_)),
      op(EQDEF, op(SMALLINIT, y_), op(NOT, f_)),
      conj(next(g), x_),
      op(OR, truth(), op(XOR, f_, op(IMPLIES, next(i_), op(XNOR, x_, num(1))))),
      truth(),
      // A variable met under two identifiers (its name and an unresolved
      // atom naming it) is listed once, in every expression.
      conj(atom("x"), conj(x_, atom("x"))),
      op(OR, y_, conj(atom("y"), atom("x"))),
      conj(x_, atom("x")),
  };
  FlatVarsWalk walk(st_);
  std::vector<Node*> found;
  for (Node* e : answered) {
    ASSERT_TRUE(walk.vars_of(e, found)) << wff(e);
    std::string listed = "{";
    for (Node* v : found) listed += (listed.size() > 1 ? ", " : "") + wff(v);
    EXPECT_EQ(listed + "}", deps(e, VFT_CNIF)) << wff(e);
  }
  Node* r = dot(nullptr, atom("r"));
  SymbLayer_declare_define(layer_, r, nullptr, conj(x_, conj(y_, r)));
  Node* n = dot(nullptr, atom("n"));
  SymbLayer_declare_define(layer_, n, nullptr, next(y_));
  const std::vector<std::pair<const char*, Node*>> refused = {
      {"nested next", next(conj(x_, n))},
      {"circular define", conj(y_, r)},
      {"constant", conj(x_, c_)},
      {"variable array", v_},
      {"array element", op(ARRAY, v_, num(1))},
      {"undefined name", conj(x_, dot(nullptr, atom("nowhere")))},
      {"other connective", op(SEMI, x_, y_)},
  };
  for (const auto& [what, e] : refused) EXPECT_FALSE(walk.vars_of(e, found)) << what;
  // Refusals leave the walk usable; a node on the way to a refusal refuses
  // at once later (n, read under next above), where a fresh walk answers.
  ASSERT_TRUE(walk.vars_of(d_, found));
  EXPECT_EQ(found, (std::vector<Node*>{x_, i_}));
  EXPECT_FALSE(walk.vars_of(conj(y_, n), found));
  FlatVarsWalk fresh(st_);
  ASSERT_TRUE(fresh.vars_of(conj(y_, n), found));
  EXPECT_EQ(found, (std::vector<Node*>{y_}));
}

// The first variable by rank, with one memo over all the cones; a refusal
// forgets the nodes it left open, so that later expressions read them again.
TEST_F(DependencyTest, FirstVarWalkRanksAndRecoversFromRefusals) {
  Node* n = dot(nullptr, atom("n"));
  SymbLayer_declare_define(layer_, n, nullptr, next(y_));
  FlatFirstVarWalk walk(st_);
  walk.rank(y_, 1);
  walk.rank(i_, 2);
  walk.rank(x_, 3);  // f stays unranked
  struct Case {
    const char* what;
    Node* expr;
    bool any;
    Node* first;
  };
  // An expression read from text, its names as the parser gives them.
  auto choice = [this](const char* text) {
    return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env_, ENV_NORMALIZER), parse_expr(text));
  };
  const std::vector<Case> cases = {
      {"define", d_, true, i_},
      {"rank, not order", conj(x_, y_), true, y_},
      {"unranked variable", op(NOT, f_), true, nullptr},
      {"no variable", op(OR, truth(), num(1)), false, nullptr},
      {"assignment", op(EQDEF, next(x_), d_), true, i_},
      {"shared cone again", conj(d_, x_), true, i_},
      {"negation", op(NOT, conj(f_, x_)), true, x_},
      {"initial value", op(EQDEF, op(SMALLINIT, f_), op(NOT, d_)), true, i_},
      // A choice reads its conditions and values (a set's members too).
      {"choice assigned", op(EQDEF, next(f_), choice("case f : TRUE; TRUE : {TRUE, FALSE}; esac")), true, nullptr},
      {"condition ranked first", choice("case x : f; d : {f, TRUE}; TRUE : FALSE; esac"), true, i_},
      {"value ranked first", choice("case f : FALSE; x : y; TRUE : x; esac"), true, y_},
      {"choice without a default", choice("case f : x; esac"), true, x_},
      {"if-then-else", choice("f ? x : d"), true, i_},
      {"choice over constants", choice("case TRUE : {TRUE, FALSE}; esac"), false, nullptr},
  };
  // The first variable as the dependency set gives it.
  auto first_of_deps = [&](Node* e) {
    const std::vector<std::pair<Node*, unsigned>> ranks = {{y_, 1}, {i_, 2}, {x_, 3}};
    Set_t s = Compile_get_expr_dependencies(st_, e, nullptr, VFT_CNIF, false);
    Node* best = nullptr;
    unsigned best_rank = 0;
    for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      for (const auto& [var, r] : ranks) {
        if (var != Set_get_member(s, it) || (best_rank != 0 && r >= best_rank)) continue;
        best = var;
        best_rank = r;
      }
    }
    const bool any = !Set_is_empty(s);
    Set_release(s);
    return std::make_pair(any, best);
  };
  bool any = false;
  Node* first = nullptr;
  for (const Case& c : cases) {
    ASSERT_TRUE(walk.first_var(c.expr, &any, &first)) << c.what;
    EXPECT_EQ(any, c.any) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(std::make_pair(any, first), first_of_deps(c.expr)) << c.what;
  }
  EXPECT_FALSE(walk.first_var(conj(x_, c_), &any, &first)) << "constant";
  // A negation is read as its operand, under the same next.
  EXPECT_FALSE(walk.first_var(next(op(NOT, n)), &any, &first)) << "negated next inside a next";
  // The next inside a next refuses with the conjunction and n still open.
  EXPECT_FALSE(walk.first_var(next(conj(x_, n)), &any, &first));
  ASSERT_TRUE(walk.first_var(conj(x_, n), &any, &first));
  EXPECT_TRUE(any);
  EXPECT_EQ(first, y_);
  ASSERT_TRUE(walk.first_var(n, &any, &first));
  EXPECT_EQ(first, y_);
}

// Drawn expressions over conjunctions, disjunctions, negations, a define
// and every kind of variable, sharing sub-expressions (also an inner node
// of a chain met on both sides), with sub-expressions asked first in a
// drawn order so that the memo holds some inner nodes: the set and its
// order are those of the operands read left to right, each variable where
// it is met first.
TEST_F(DependencyTest, DrawnSharedChainsListTheirVariablesInReadingOrder) {
  std::function<void(Node*, std::vector<Node*>&, std::unordered_set<Node*>&)> read =
      [&](Node* e, std::vector<Node*>& order, std::unordered_set<Node*>& seen) {
        const int t = node_get_type(e);
        if (t == AND || t == OR) {
          read(car(e), order, seen);
          read(cdr(e), order, seen);
        } else if (t == NOT) {
          read(car(e), order, seen);
        } else if (e == d_) {
          read(conj(x_, i_), order, seen);
        } else if (t != TRUEEXP && seen.insert(e).second) {
          order.push_back(e);
        }
      };
  auto expected = [&](Node* e) {
    std::vector<Node*> order;
    std::unordered_set<Node*> seen;
    read(e, order, seen);
    std::string out = "{";
    for (Node* v : order) out += (out.size() > 1 ? ", " : "") + wff(v);
    return out + "}";
  };
  const std::vector<Node*> leaves = {x_, y_, i_, f_, d_, op(ARRAY, v_, num(0)), op(ARRAY, v_, num(2)), truth()};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto draw = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<Node*> built(leaves);
    const std::size_t size = 2 + draw(40);
    for (std::size_t k = 0; k < size; ++k) {
      Node* a = built[draw(built.size())];
      Node* b = built[draw(built.size())];
      const std::size_t kind = draw(7);
      // Mostly chains of one connective, left- or right-deep.
      Node* e = kind == 0 ? op(NOT, a) : kind < 4 ? op(AND, a, b) : kind < 6 ? op(OR, b, a) : conj(b, built.back());
      built.push_back(e);
    }
    for (std::size_t asks = draw(4); asks > 0; --asks) {
      Node* sub = built[leaves.size() + draw(built.size() - leaves.size())];
      EXPECT_EQ(deps(sub, 15), expected(sub)) << "seed " << seed;
    }
    EXPECT_EQ(deps(built.back(), 15), expected(built.back())) << "seed " << seed;
  }
}

// A conjunction of 200,000 terms, left-deep and right-deep, read without
// recursion through it: each term's variable once, in order.
TEST_F(DependencyTest, LongChainsListEveryTermOnceInOrder) {
  std::vector<Node*> vars;
  for (int k = 0; k < 200; ++k) vars.push_back(bool_var(("w" + std::to_string(k)).c_str()));
  Node* left = nullptr;
  Node* right = nullptr;
  auto term = [&](int k) {
    return op(OR, vars[static_cast<std::size_t>(k % 200)], op(NOT, vars[static_cast<std::size_t>((k + 1) % 200)]));
  };
  for (int k = 0; k < 200000; ++k) {
    left = left == nullptr ? term(k) : conj(left, term(k));
    right = right == nullptr ? term(199999 - k) : conj(term(199999 - k), right);
  }
  std::string all = "{";
  for (Node* v : vars) all += (all.size() > 1 ? ", " : "") + wff(v);
  all += "}";
  EXPECT_EQ(deps(left, 1), all);
  EXPECT_EQ(deps(right, 1), all);
  EXPECT_EQ(deps(conj(x_, conj(left, y_)), 1), "{x, " + all.substr(1, all.size() - 2) + ", y}");
}

}  // namespace
