// LTL rewriting: the documented rewrites give the expected formulas; every
// rewrite of thousands of random formulas keeps the truth value on every
// small lasso word (an evaluator of its own); the equality pass uses the
// enumerated types of the model; the model checker gives the rewritten
// property the verdict of the original.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "engines/core/sugar/LtlRewrite.h"
#include "engines/core/sugar/SugarPkg.h"
#include "engines/tests/EnginesShell.h"

namespace {

// a starts as TRUE, while b and c are free. The values s1 and s2 belong to both x and z but s3 to
// z alone, which the equality test relies on.
const char* const kModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; c : boolean; x : {s1, s2}; z : {s1, s2, s3}; y : boolean;\n"
    "ASSIGN init(a) := TRUE; next(a) := !a | b;\n";

class LtlRewrite : public ::testing::Test {
 protected:
  LtlRewrite() { EXPECT_TRUE(shell_.load(kModel, {"encode_variables", "build_model"})); }

  PellumEnv* env() { return shell_.env(); }
  NodeMgr* nm() { return PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR); }
  SymbTable* st() { return PellumEnv_get<SymbTable>(env(), ENV_SYMB_TABLE); }
  // Equal calls give the same node, so the tests can compare formulas by pointer. share() sends
  // parsed trees through here for the same reason.
  Node* mk(int t, Node* l, Node* r = nullptr) { return NodeMgr_find_node(nm(), t, l, r); }

  // Hash-conses a parsed tree; !(!p U !q) becomes p V q.
  Node* share(Node* n) {
    if (n == nullptr) return nullptr;
    const int t = node_get_type(n);
    // Leaves stop the recursion: an ATOM's left field holds a name and a NUMBER holds an integer,
    // not child nodes.
    if (t == ATOM || t == NUMBER || t == TRUEEXP || t == FALSEEXP) return NodeMgr_share_node(nm(), n);
    // This has to come before the general case, which would keep the negations. Both operands must
    // be negated: !(!a U !b) turns into a V b, but !(a U b) stays a negated UNTIL.
    if (t == NOT && node_get_type(node_get_left(n)) == UNTIL) {
      Node* u = node_get_left(n);
      if (node_get_type(node_get_left(u)) == NOT && node_get_type(node_get_right(u)) == NOT)
        return mk(RELEASES, share(node_get_left(node_get_left(u))), share(node_get_left(node_get_right(u))));
    }
    return mk(t, share(node_get_left(n)), share(node_get_right(n)));
  }
  Node* parse(const std::string& text) {
    const char* argv[2] = {"", text.c_str()};
    Node* tree = nullptr;
    // Stays -1 if the parser raises an error inside ErrorMgr_catch, so a syntax error is reported
    // as a test failure and gives a null formula.
    int rc = -1;
    ErrorMgr* em = PellumEnv_get<ErrorMgr>(env(), ENV_ERROR_MANAGER);
    ErrorMgr_catch(em, [&] { rc = Parser_read_prefixed_args(env(), 2, argv, "LTLWFF ", ";\n", &tree); });
    EXPECT_EQ(0, rc) << text;
    if (rc != 0 || tree == nullptr) return nullptr;
    return share(node_get_right(node_get_left(tree)));
  }

  EnginesShell shell_;
};

// Fully parenthesised model-language text of a formula.
std::string text(Node* n) {
  if (n == nullptr) return "nil";
  Node* l = node_get_left(n);
  Node* r = node_get_right(n);
  auto bin = [&](const char* op) { return "(" + text(l) + " " + op + " " + text(r) + ")"; };
  auto un = [&](const char* op) { return std::string(op) + "(" + text(l) + ")"; };
  // The checker test feeds this text back to check_ltlspec, so operators must be spelled as its
  // parser reads them. Other types show up as ? and their number.
  switch (node_get_type(n)) {
    case ATOM: return UString_get_text(node_to_ptr<UString>(l));
    case NUMBER: return std::to_string(node_get_int(n));
    case TRUEEXP: return "TRUE";
    case FALSEEXP: return "FALSE";
    case NOT: return un("!");
    case OP_NEXT: return un("X ");
    case OP_GLOBAL: return un("G ");
    case OP_FUTURE: return un("F ");
    case AND: return bin("&");
    case OR: return bin("|");
    case IMPLIES: return bin("->");
    case IFF: return bin("<->");
    case UNTIL: return bin("U");
    case RELEASES: return bin("V");
    case EQUAL: return bin("=");
    case NOTEQUAL: return bin("!=");
    case NEXT: return un("next");
    case CONTEXT: return "[" + text(l) + "]" + text(r);
    default: return "?" + std::to_string(node_get_type(n));
  }
}

// Truth values of a formula over atoms a and b at every position of the
// lasso u v^w (positions 0..|u|+|v|-1, the last one followed by |u|).
using Letter = std::array<bool, 2>;
std::vector<bool> eval(Node* f, const std::vector<Letter>& w, size_t loop) {
  const size_t n = w.size();
  auto succ = [&](size_t i) { return i + 1 < n ? i + 1 : loop; };
  // Solves v[i] = step(i, v) by repeated sweeps: starting from false gives the least solution,
  // from true the greatest. A backward sweep in place carries values along the word, and further
  // sweeps carry them round the loop. For F x with x = {true, false} and loop = 0, the first sweep
  // gives {true, false} and the second {true, true}. n + 1 sweeps are enough for n positions.
  auto fix = [&](bool start, const std::function<bool(size_t, const std::vector<bool>&)>& step) {
    std::vector<bool> v(n, start);
    for (size_t k = 0; k <= n; ++k)
      for (size_t j = n; j-- > 0;) v[j] = step(j, v);
    return v;
  };
  std::vector<bool> out(n);
  Node* l = node_get_left(f);
  Node* r = node_get_right(f);
  const int t = node_get_type(f);
  // Comes before the recursion because an atom's left field is a name, not a formula. A name other
  // than a reads the second slot of the letter, so formulas may use only a and b.
  if (t == ATOM) {
    const bool is_a = std::string(UString_get_text(node_to_ptr<UString>(l))) == "a";
    for (size_t i = 0; i < n; ++i) out[i] = w[i][is_a ? 0 : 1];
    return out;
  }
  if (t == TRUEEXP || t == FALSEEXP) return std::vector<bool>(n, t == TRUEEXP);
  const std::vector<bool> x = eval(l, w, loop);
  std::vector<bool> y = r != nullptr ? eval(r, w, loop) : std::vector<bool>(n, false);
  switch (t) {
    case NOT: for (size_t i = 0; i < n; ++i) out[i] = !x[i]; return out;
    case AND: for (size_t i = 0; i < n; ++i) out[i] = x[i] && y[i]; return out;
    case OR: for (size_t i = 0; i < n; ++i) out[i] = x[i] || y[i]; return out;
    case IMPLIES: for (size_t i = 0; i < n; ++i) out[i] = !x[i] || y[i]; return out;
    case IFF: for (size_t i = 0; i < n; ++i) out[i] = x[i] == y[i]; return out;
    case OP_NEXT: for (size_t i = 0; i < n; ++i) out[i] = x[succ(i)]; return out;
    case OP_GLOBAL: return fix(true, [&](size_t i, const std::vector<bool>& v) { return x[i] && v[succ(i)]; });
    case OP_FUTURE: return fix(false, [&](size_t i, const std::vector<bool>& v) { return x[i] || v[succ(i)]; });
    // UNTIL starts from false because y has to come: with x true and y false all round the loop it
    // stays false. RELEASES starts from true because y holding for ever is enough without x.
    case UNTIL:
      return fix(false, [&](size_t i, const std::vector<bool>& v) { return y[i] || (x[i] && v[succ(i)]); });
    case RELEASES:
      return fix(true, [&](size_t i, const std::vector<bool>& v) { return y[i] && (x[i] || v[succ(i)]); });
    default: ADD_FAILURE() << "no evaluation for " << text(f); return out;
  }
}

// Every lasso with a stem of at most 2 and a loop of 1 or 2 letters.
std::vector<std::pair<std::vector<Letter>, size_t>> lassos() {
  // The second member is the position that follows the last letter, which equals the stem's
  // length. There are 4 + 16 + 16 + 64 + 64 + 256 = 420 entries.
  std::vector<std::pair<std::vector<Letter>, size_t>> all;
  const Letter letters[4] = {{false, false}, {false, true}, {true, false}, {true, true}};
  std::function<void(std::vector<Letter>&, size_t, size_t)> grow = [&](std::vector<Letter>& w, size_t len, size_t loop) {
    if (w.size() == len) {
      all.emplace_back(w, loop);
      return;
    }
    for (const Letter& x : letters) {
      w.push_back(x);
      grow(w, len, loop);
      w.pop_back();
    }
  };
  for (size_t stem = 0; stem <= 2; ++stem)
    for (size_t loop = 1; loop <= 2; ++loop) {
      std::vector<Letter> w;
      grow(w, stem + loop, stem);
    }
  return all;
}

struct Case {
  const char* in;
  const char* out;
};

TEST_F(LtlRewrite, DocumentedRewrites) {
  // G F b and F G b have the same truth at every position of a word, so they can leave X, F and G.
  // Both texts go through parse(), so the result must be the very node of the expected formula,
  // operand order included.
  const Case cases[] = {
      {"X TRUE", "TRUE"},
      {"G G a", "G a"},
      {"F F a", "F a"},
      {"a U FALSE", "FALSE"},
      {"a V TRUE", "TRUE"},
      {"(a U c) & (b U c)", "(a & b) U c"},
      {"(a V c) | (b V c)", "(a | b) V c"},
      {"(a U b) | (a U c)", "a U (b | c)"},
      {"F (a & G F b)", "F a & G F b"},
      {"G (a | F G b)", "G a | F G b"},
      {"X (a & G F b)", "X a & G F b"},
      {"a U a", "a"},
      {"a U F b", "F b"},
      {"a -> a", "TRUE"},
      {"a <-> a", "TRUE"},
      {"a -> FALSE", "!a"},
      {"!a -> FALSE", "a"},
      {"X a & X b", "X (a & b)"},
      {"G a & G b", "G (a & b)"},
      {"a & !a", "FALSE"},
      {"G (X a)", "X G a"},
      {"F (a U b)", "F b"},
      // b excludes a: a V b is G b.
      {"a V (b & !a)", "G (b & !a)"},
      // Neither TRUE V b nor a V b is G b.
      {"TRUE V b", "b"},
      {"a V b", "a V b"},
  };
  for (const Case& c : cases) {
    Node* f = parse(c.in);
    Node* want = parse(c.out);
    ASSERT_NE(nullptr, f);
    Node* got = LTL_rewrite(st(), f);
    EXPECT_EQ(want, got) << c.in << " gave " << text(got) << ", expected " << text(want);
  }
}

TEST_F(LtlRewrite, ContextKeptAndMemoAnswersTheSecondCall) {
  Node* ctx = parse("c");
  Node* f = mk(CONTEXT, ctx, parse("G G a"));
  EXPECT_EQ(mk(CONTEXT, ctx, parse("G a")), LTL_rewrite(st(), f));

  Node* g = parse("F (a & G F b)");
  Node* once = LTL_rewrite(st(), g);
  // Preset to 1 so that the 0 checked below must come from the call. The step returns the full
  // result of the earlier LTL_rewrite at once.
  char changed = 1;
  EXPECT_EQ(once, ltl_rewrite_step(st(), g, &changed));
  EXPECT_EQ(0, changed);
  EXPECT_EQ(once, LTL_rewrite(st(), g));
}

TEST_F(LtlRewrite, RandomFormulasKeepTheirTruthOnEveryLasso) {
  const auto words = lassos();
  std::mt19937 rng(57);
  std::vector<Node*> pool = {parse("a"), parse("b"), parse("TRUE"), parse("FALSE"), parse("!a"), parse("!b")};
  std::vector<int> depth(pool.size(), 1);
  const int unary[] = {NOT, OP_NEXT, OP_GLOBAL, OP_FUTURE};
  const int binary[] = {AND, OR, IMPLIES, IFF, UNTIL, RELEASES};
  int changed = 0;
  for (int k = 0; k < 1500; ++k) {
    int d = 0;
    auto pick = [&] {
      const size_t i = rng() % pool.size();
      d = std::max(d, depth[i] + 1);
      return pool[i];
    };
    Node* f = rng() % 3 == 0 ? mk(unary[rng() % 4], pick()) : mk(binary[rng() % 6], pick(), pick());
    // New formulas become operands for later ones until the pool has 400, and only up to depth 4.
    // Those of depth 5, the deepest possible, are still checked but not built upon, which keeps
    // formulas small.
    if (pool.size() < 400 && d <= 4) {
      pool.push_back(f);
      depth.push_back(d);
    }
    Node* g = LTL_rewrite(st(), f);
    if (g == f) continue;
    ++changed;
    for (const auto& [w, loop] : words) {
      // A word satisfies a formula if it holds at position 0, so later positions are not compared.
      // One differing lasso is enough to report the rewrite.
      if (eval(f, w, loop)[0] == eval(g, w, loop)[0]) continue;
      ADD_FAILURE() << text(f) << " rewrote to " << text(g) << ", which differs on a lasso of " << w.size()
                    << " letters looping at " << loop;
      break;
    }
  }
  EXPECT_GT(changed, 150);  // the table exercised the rules, not only left formulas alone
}

TEST_F(LtlRewrite, EqualitiesAmongConjuncts) {
  // Only conjuncts at the top level are compared: x = s1 & x = s2 becomes FALSE, but x = s1 & G (x
  // = s2) stays, although it cannot hold either.
  const Case cases[] = {
      {"z = s3 & y", "z = s3 & y"},     // s3 is a value of z
      {"x = s3 & y", "FALSE"},          // ... not of x
      {"x = s1 & x = s2", "FALSE"},
      {"x = s1 & y & x = s1", "x = s1 & y"},
      {"x = s1 & G (x = s2)", "x = s1 & G (x = s2)"},
      {"x = s1 & z = s2", "x = s1 & z = s2"},
  };
  for (const Case& c : cases) {
    Node* f = parse(c.in);
    Node* got = LTL_and_equal_simplify(st(), f);
    EXPECT_EQ(parse(c.out), got) << c.in << " gave " << text(got);
  }
  // A lone comparison is no conjunction: it stays.
  Node* lone = parse("x = s3");
  EXPECT_EQ(lone, LTL_and_equal_simplify(st(), lone));
}

TEST_F(LtlRewrite, DualAndPureClasses) {
  // The dual is the negation pushed inwards. F !b becomes FALSE V b, not G b, and G a below
  // becomes TRUE U !a, so the expected nodes are built from RELEASES and UNTIL.
  EXPECT_EQ(mk(AND, parse("!a"), mk(RELEASES, parse("FALSE"), parse("b"))), LTL_dual(nm(), parse("a | F !b")));
  EXPECT_EQ(mk(UNTIL, parse("TRUE"), parse("!a")), LTL_dual(nm(), parse("G a")));
  EXPECT_EQ(parse("x != s1"), LTL_dual(nm(), parse("x = s1")));
  EXPECT_TRUE(LTL_pef(parse("F a")));
  // An outer G leaves F a in the class that LTL_pef accepts, just as an outer F leaves G a in that
  // of LTL_puf.
  EXPECT_TRUE(LTL_pef(parse("G F a")));
  EXPECT_FALSE(LTL_pef(parse("a")));
  EXPECT_FALSE(LTL_pef(parse("a U b")));
  EXPECT_TRUE(LTL_puf(parse("G a")));
  EXPECT_TRUE(LTL_puf(parse("F G a")));
  EXPECT_FALSE(LTL_puf(parse("F a")));
}

TEST_F(LtlRewrite, SplitsIntoInitInvarTransAndRest) {
  struct Split {
    const char* in;
    const char* rest;
    const char* init;
    const char* invar;
    const char* trans;
  };
  // In the first row a binds the first state, b every state and a -> next(b) every step, since it
  // mentions next; F c fits none of these. In the last row G is split over its conjunction: b goes
  // to invar and next(a) to trans.
  const Split cases[] = {
      {"a & G b & G (a -> next(b)) & F c", "F c", "a", "b", "a -> next(b)"},
      {"F c", "F c", nullptr, nullptr, nullptr},
      {"G (b & next(a)) & G F a & c", "G F a", "c", "b", "next(a)"},
  };
  for (const Split& c : cases) {
    Node *rest = nullptr, *init = nullptr, *invar = nullptr, *trans = nullptr;
    LTL_extract_init_invar_trans(nm(), parse(c.in), &rest, &init, &invar, &trans);
    // A null entry means the part must be empty. It must not reach parse(), which builds a
    // std::string from its argument.
    auto want = [&](const char* t) { return t == nullptr ? nullptr : parse(t); };
    EXPECT_EQ(want(c.rest), rest) << c.in << ": rest " << text(rest);
    EXPECT_EQ(want(c.init), init) << c.in << ": init " << text(init);
    EXPECT_EQ(want(c.invar), invar) << c.in << ": invar " << text(invar);
    EXPECT_EQ(want(c.trans), trans) << c.in << ": trans " << text(trans);
  }
}

// The model checker agrees: the rewritten property has the verdict of the
// original on the model.
TEST_F(LtlRewrite, CheckerVerdictsAgree) {
  const char* const props[] = {"G G a", "F (a & G F b)", "(a U b) | (a U !b)", "G (a | F G b)",
                               "X (a & G F a)", "a V (b & !a)", "F F (a U b)", "G (X a) & G (X b)"};
  for (const char* p : props) {
    Node* g = LTL_rewrite(st(), parse(p));
    ASSERT_EQ(0, shell_.run(std::string("check_ltlspec -p \"") + p + "\""));
    const auto before = engines_verdicts(shell_.out());
    ASSERT_EQ(0, shell_.run("check_ltlspec -p \"" + text(g) + "\""));
    const auto after = engines_verdicts(shell_.out());
    // The sizes are asserted first because begin() on an empty result could not be read. Only the
    // verdicts are compared, since the two formulas are written differently.
    ASSERT_EQ(1u, before.size()) << p;
    ASSERT_EQ(1u, after.size()) << text(g);
    EXPECT_EQ(before.begin()->second, after.begin()->second) << p << " rewrote to " << text(g);
  }
}

}  // namespace
