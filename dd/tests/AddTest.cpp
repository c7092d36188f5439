// ADD operations with leaves that hold client values: a tiny expression
// model (TRUE, FALSE, numbers, FAILURE) stands in for the checker's nodes.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>

#include "dd/dd.h"
#include "dd/tests/TruthTable.h"

using namespace ddtest;

namespace {

// The manager's leaves store pointers to these as opaque values, so two expressions count as the
// same leaf value only when their addresses are equal.
struct Expr {
  enum Kind { True, False, Number, Failure } kind;
  // Takes part in the lookup key for every kind, not just Number: a Failure with 7 and a Failure
  // with 0 are two different expressions.
  int num;
};

struct TypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Hash-consed expressions: equal constants are one pointer.
struct Exprs {
  // A deque because push_back leaves existing elements where they are. The index and the manager's
  // leaves both keep raw pointers into it, which a growing vector would invalidate.
  std::deque<Expr> pool;
  std::map<std::pair<int, int>, Expr*> index;
  // Returns the one expression for the pair (k, n), adding it to the pool on first request. Kinds
  // without a number use n = 0, so repeated requests for TRUE find the same entry.
  Expr* get(Expr::Kind k, int n = 0) {
    auto key = std::make_pair(int(k), n);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    pool.push_back({k, n});
    return index[key] = &pool.back();
  }
  Expr* num(int n) { return get(Expr::Number, n); }
};

// Global because plus_op and the static fixture functions reach it without a context pointer. It
// is shared by the tests and outlives each test's manager, so leaf pointers stay valid through
// teardown.
Exprs g_exprs;
Expr* E(dd::Value v) { return static_cast<Expr*>(v); }

// A FAILURE operand wins before the number check, the left one first, so FAILURE plus TRUE is
// FAILURE and not an error. Null reports that the operator does not apply, which add_apply passes
// on as a null result. Sums go through the pool, so 2 + 10 yields the same pointer as any other
// 12.
dd::Value plus_op(dd::Value a, dd::Value b, void*) {
  if (E(a)->kind == Expr::Failure) return a;
  if (E(b)->kind == Expr::Failure) return b;
  if (E(a)->kind != Expr::Number || E(b)->kind != Expr::Number) return nullptr;
  return g_exprs.num(E(a)->num + E(b)->num);
}

// Counts across tests and is never reset, so a test must compare it with a value read beforehand.
int g_type_errors = 0;

class Add : public ::testing::Test {
 protected:
  // The values come from the same pool the tests use. That is what lets num(1) in a test be the
  // very leaf that add_number_one returns.
  static dd::LeafValues leaves() {
    dd::LeafValues l;
    l.number_zero = g_exprs.num(0);
    l.number_one = g_exprs.num(1);
    l.false_value = g_exprs.get(Expr::False);
    l.true_value = g_exprs.get(Expr::True);
    return l;
  }
  static dd::Callbacks callbacks() {
    dd::Callbacks cb;
    // Counts first and then throws, so a test can check both the call and the unwinding. The
    // exception passes through the manager's running operation, which has to release its partial
    // results on the way out.
    cb.type_error = [](dd::Manager&, FILE*, dd::Value v, void*) {
      ++g_type_errors;
      throw TypeError("type error on " + std::to_string(E(v)->num));
    };
    cb.is_failure = [](dd::Value v, void*) { return E(v)->kind == Expr::Failure; };
    cb.print_leaf = [](dd::Manager&, FILE* fp, dd::Value v, void*) {
      Expr* e = E(v);
      if (e->kind == Expr::Number) std::fprintf(fp, "%d", e->num);
      else std::fprintf(fp, "%s", e->kind == Expr::True ? "TRUE" : e->kind == Expr::False ? "FALSE" : "FAILURE");
    };
    return cb;
  }
  dd::Manager m{dd::Config{}, leaves(), callbacks()};
  std::vector<dd::Ref> held;
  // Takes over the caller's reference until TearDown. A handle passed twice is stored twice, which
  // is right because each entry stands for one reference to release.
  dd::Ref keep(dd::Ref r) {
    held.push_back(r);
    return r;
  }
  dd::Ref num(int n) { return keep(m.leaf(g_exprs.num(n))); }
  // The same pair every time, so repeated calls give one leaf.
  dd::Ref failure() { return keep(m.leaf(g_exprs.get(Expr::Failure, 7))); }
  dd::Ref var(int i) { return keep(m.add_ithvar(i)); }
  // The order matters: the held references go first, then the collection reclaims what died, and
  // only then does a remaining count point to a leak in the test or in an operation.
  void TearDown() override {
    for (dd::Ref r : held) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u) << "a reference was leaked";
  }
};

TEST_F(Add, DistinguishedLeaves) {
  EXPECT_EQ(m.add_true(), m.one()) << "TRUE is the BDD terminal";
  EXPECT_NE(m.add_number_one(), m.add_true());
  EXPECT_EQ(dd::Manager::leaf_value(m.add_number_zero()), g_exprs.num(0));
  EXPECT_EQ(num(1), m.add_number_one()) << "equal values are one leaf";
  EXPECT_TRUE(dd::is_leaf(m.add_false()));
  EXPECT_EQ(dd::node_index(m.add_false()), dd::kLeafIndex);
}

TEST_F(Add, ConversionsRoundTripTruthTables) {
  // Bit x of t is the function's value at assignment x, and bit i of x is the value of variable i.
  // Six variables give the 64 bits.
  for (uint64_t t : sample_tables(10, 3)) {
    dd::Ref b = build(m, t);
    dd::Ref a = m.bdd_to_add(b);
    dd::Ref n01 = m.bdd_to_01_add(b);
    dd::Ref back = m.add_to_bdd(a);
    EXPECT_EQ(back, b);
    for (unsigned x = 0; x < 64; ++x) {
      bool v = t >> x & 1u;
      EXPECT_EQ(eval_add(a, x), v ? g_exprs.get(Expr::True) : g_exprs.get(Expr::False));
      EXPECT_EQ(eval_add(n01, x), g_exprs.num(v ? 1 : 0));
    }
    EXPECT_EQ(m.count_minterm(a, kVars), std::popcount(t)) << "ADD count skips the background";
    for (dd::Ref r : {b, a, n01, back}) m.deref(r);
  }
  dd::Ref x = var(0);
  // The leaf 3 is neither TRUE nor FALSE, so the conversion must give null and a message instead
  // of a partial BDD.
  dd::Ref mixed = keep(m.add_ite(x, num(3), m.add_false()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.add_to_bdd(mixed), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.\n");
}

TEST_F(Add, BooleanOperationsFollowTheLeafRules) {
  dd::Ref T = m.add_true(), F = m.add_false();
  dd::Ref n5 = num(5), n6 = num(6), fail = failure(), x = var(0);
  // A FAILURE is combined point by point: where the variable decides the
  // connective, it is masked.
  dd::Ref x_or_fail = keep(m.add_ite(x, T, fail)), x_and_fail = keep(m.add_ite(x, fail, F));
  // The operation is a member pointer, so one loop can drive all three connectives. The wanted
  // handles are borrowed from the fixture; only the computed result is released in the loop.
  struct Case {
    const char* name;
    dd::Ref (dd::Manager::*op)(dd::Ref, dd::Ref);
    dd::Ref a, b, want;  // want nullptr: a type error
  };
  const Case cases[] = {
      {"or(TRUE, NUMBER)", &dd::Manager::add_or, T, n5, T},
      {"and(NUMBER, TRUE)", &dd::Manager::add_and, n5, T, n5},
      {"and(NUMBER, var)", &dd::Manager::add_and, n5, x, nullptr},
      {"and(NUMBER, NUMBER)", &dd::Manager::add_and, n5, n6, nullptr},
      {"xor(NUMBER, FALSE)", &dd::Manager::add_xor, n5, F, n5},
      {"or(FAILURE, FALSE)", &dd::Manager::add_or, fail, F, fail},
      {"and(var, FAILURE)", &dd::Manager::add_and, x, fail, x_and_fail},
      {"and(FAILURE, var)", &dd::Manager::add_and, fail, x, x_and_fail},
      {"or(FAILURE, var)", &dd::Manager::add_or, fail, x, x_or_fail},
      {"or(var, FAILURE)", &dd::Manager::add_or, x, fail, x_or_fail},
      {"xor(TRUE, TRUE)", &dd::Manager::add_xor, T, T, F},
      {"xor(NUMBER, NUMBER)", &dd::Manager::add_xor, n5, n6, nullptr},
  };
  for (const Case& c : cases) {
    int before = g_type_errors;
    if (c.want) {
      dd::Ref r = (m.*c.op)(c.a, c.b);
      // Comparing handles is enough, since equal functions are equal handles.
      EXPECT_EQ(r, c.want) << c.name;
      m.deref(r);
      EXPECT_EQ(g_type_errors, before) << c.name;
    } else {
      EXPECT_THROW((m.*c.op)(c.a, c.b), TypeError) << c.name;
      EXPECT_EQ(g_type_errors, before + 1) << c.name;
    }
  }
  dd::Ref nf = m.add_not(fail);
  EXPECT_EQ(nf, fail);
  m.deref(nf);
}

TEST_F(Add, BooleanOperationsMatchTruthTablesOnZeroOneAdds) {
  auto tables = sample_tables(8, 11);
  std::vector<dd::Ref> adds;
  for (uint64_t t : tables) {
    dd::Ref b = build(m, t);
    adds.push_back(keep(m.bdd_to_add(b)));
    m.deref(b);
  }
  // Borrows a and releases the intermediate BDD itself, so callers still own what they pass in.
  auto read = [&](dd::Ref a) {
    dd::Ref b = m.add_to_bdd(a);
    uint64_t t = table(b);
    m.deref(b);
    return t;
  };
  for (size_t i = 0; i < adds.size(); ++i) {
    dd::Ref n = m.add_not(adds[i]);
    EXPECT_EQ(read(n), ~tables[i]);
    m.deref(n);
    // The third operand of the ite varies with both indices: with 8 tables, i = 5 and j = 6 pick
    // table 11 % 8 = 3.
    for (size_t j = 0; j < adds.size(); ++j) {
      dd::Ref a = m.add_and(adds[i], adds[j]), o = m.add_or(adds[i], adds[j]),
              x = m.add_xor(adds[i], adds[j]), it = m.add_ite(adds[i], adds[j], adds[(i + j) % adds.size()]);
      EXPECT_EQ(read(a), tables[i] & tables[j]);
      EXPECT_EQ(read(o), tables[i] | tables[j]);
      EXPECT_EQ(read(x), tables[i] ^ tables[j]);
      EXPECT_EQ(read(it), (tables[i] & tables[j]) | (~tables[i] & tables[(i + j) % adds.size()]));
      for (dd::Ref r : {a, o, x, it}) m.deref(r);
    }
  }
}

TEST_F(Add, ApplyAndAbstractionWithAnOperator) {
  dd::Ref x0 = var(0), x1 = var(1);
  dd::Ref a = keep(m.add_ite(x0, num(2), num(5)));
  dd::Ref b = keep(m.add_ite(x1, num(10), num(20)));
  // Each path adds one leaf of a to one of b: assignment 1 has x0 true and x1 false, giving 2 + 20
  // = 22.
  dd::Ref s = keep(m.add_apply(plus_op, a, b, nullptr));
  for (unsigned asg = 0; asg < 4; ++asg)
    EXPECT_EQ(E(eval_add(s, asg))->num, ((asg & 1) ? 2 : 5) + ((asg & 2) ? 10 : 20));
  // An operator failure is a null result, not a crash.
  EXPECT_EQ(m.add_apply(plus_op, a, m.add_true(), nullptr), nullptr);
  // Summing NUMBER 1 over three variables gives 8; over TRUE, f itself.
  unsigned idx[] = {0, 2, 3};
  dd::Ref cube_b = m.bdd_cube_from_indices(idx);
  dd::Ref cube = keep(m.bdd_to_add(cube_b));
  m.deref(cube_b);
  // The constant does not depend on the cube's variables, yet each of them still adds the two
  // equal cofactors: 1, 2, 4, 8.
  dd::Ref eight = keep(m.add_abstract(plus_op, m.add_number_one(), cube, nullptr));
  EXPECT_EQ(eight, num(8));
  dd::Ref same = keep(m.add_abstract(plus_op, s, m.add_true(), nullptr));
  EXPECT_EQ(same, s);
  // Summing s over x0: 2+5 plus twice b.
  unsigned i0[] = {0};
  dd::Ref c0b = m.bdd_cube_from_indices(i0);
  dd::Ref c0 = keep(m.bdd_to_add(c0b));
  m.deref(c0b);
  // With x1 true the two x0 cofactors are 12 and 15, so the sum is 27 = 7 + 2 * 10.
  dd::Ref sum = keep(m.add_abstract(plus_op, s, c0, nullptr));
  for (unsigned asg = 0; asg < 4; ++asg)
    EXPECT_EQ(E(eval_add(sum, asg))->num, 7 + 2 * ((asg & 2) ? 10 : 20));
  testing::internal::CaptureStderr();
  // s has number leaves and branches on both sides, so it cannot serve as a cube.
  EXPECT_EQ(m.add_abstract(plus_op, s, s, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can only abstract cubes");
}

TEST_F(Add, IfThenAndFirstDefinedLeaf) {
  dd::Ref T = m.add_true(), F = m.add_false(), n4 = num(4), fail = failure(), x = var(0);
  dd::Ref u = keep(m.add_if_then(F, n4));
  EXPECT_EQ(dd::Manager::leaf_value(u), dd::undefined_value());
  dd::Ref g = keep(m.add_if_then(T, x));
  EXPECT_EQ(g, x);
  dd::Ref ff = keep(m.add_if_then(n4, fail));
  EXPECT_EQ(ff, fail) << "a FAILURE g wins before the type check of f";
  // Here g is no FAILURE, so the number used as a condition does reach the type check.
  EXPECT_THROW(m.add_if_then(n4, x), TypeError);
  // x ? 4 : undefined; the else subtree first.
  dd::Ref c = keep(m.add_if_then(x, n4));
  // The else leaf is undefined and is passed over, so the search goes on to the 4 under then.
  EXPECT_EQ(m.add_first_defined_leaf(c), g_exprs.num(4));
  EXPECT_EQ(m.add_first_defined_leaf(u), dd::undefined_value());
  dd::Ref two = keep(m.add_ite(x, num(1), num(2)));
  EXPECT_EQ(m.add_first_defined_leaf(two), g_exprs.num(2)) << "else subtree first";
}

TEST_F(Add, WalkLeavesVisitsEachDistinctLeafOnce) {
  dd::Ref x0 = var(0), x1 = var(1);
  dd::Ref inner = keep(m.add_ite(x1, num(1), num(2)));
  // The leaf 1 is reached by two paths, through inner and directly from x0, but must be reported
  // once.
  dd::Ref f = keep(m.add_ite(x0, inner, num(1)));
  std::vector<int> seen;
  m.add_walk_leaves(f, [](void* d, dd::Value v) { static_cast<std::vector<int>*>(d)->push_back(E(v)->num); },
                    &seen);
  EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "depth first, then before else, once each";
}

TEST_F(Add, CubeDifferencePermuteRestrict) {
  unsigned ia[] = {0, 1, 3}, ib[] = {1};
  dd::Ref ab = m.bdd_cube_from_indices(ia), bb = m.bdd_cube_from_indices(ib);
  dd::Ref a = keep(m.bdd_to_add(ab)), b = keep(m.bdd_to_add(bb));
  m.deref(ab);
  m.deref(bb);
  // Removes b's variables from a's: {0, 1, 3} without {1} leaves the cube of 0 and 3.
  dd::Ref d = keep(m.add_cube_diff(a, b));
  dd::Ref db = keep(m.add_to_bdd(d));
  EXPECT_EQ(table(db), var_table(0) & var_table(3));
  bool fatal = false;
  // Without a fatal-error callback the text goes to the error stream.
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.add_cube_diff(m.add_false(), b), nullptr);
  fatal = testing::internal::GetCapturedStderr().find("cudd_addCubeDiff: f == FALSE || g == FALSE") !=
          std::string::npos;
  EXPECT_TRUE(fatal);
  // Permute: x0 ? 1 : 2 becomes x4 ? 1 : 2.
  dd::Ref x0 = var(0);
  dd::Ref f = keep(m.add_ite(x0, num(1), num(2)));
  // Entry i is the new index of variable i, so 0 and 4 trade places.
  int perm[] = {4, 1, 2, 3, 0};
  dd::Ref p = keep(m.add_permute(f, perm));
  EXPECT_EQ(dd::node_index(p), 4u);
  // Assignment 16 sets only variable 4 and takes the then leaf. Assignment 1 sets only variable 0,
  // which p no longer tests, so it falls to the else leaf.
  EXPECT_EQ(E(eval_add(p, 16))->num, 1);
  EXPECT_EQ(E(eval_add(p, 1))->num, 2);
  // Restrict keeps f on the care set.
  dd::Ref x1 = var(1);
  dd::Ref g = keep(m.add_ite(x1, f, num(3)));
  dd::Ref r = keep(m.add_restrict(g, x1));
  // Only assignments with x1 true are compared; elsewhere the restricted result may take other
  // values.
  for (unsigned asg = 0; asg < 32; ++asg)
    if (asg & 2) {
      EXPECT_EQ(eval_add(r, asg), eval_add(g, asg));
    }
}

TEST_F(Add, ComplementedHandlesAreRefused) {
  dd::Ref x = var(0);
  dd::Ref b = keep(m.ithvar(1));
  testing::internal::CaptureStderr();
  // Bad handles are refused with a null result and a message naming the operation and argument,
  // not through the type_error callback, which would throw here.
  EXPECT_EQ(m.add_and(x, dd::complement(b)), nullptr);
  EXPECT_EQ(m.add_ite(dd::complement(b), x, x), nullptr);
  EXPECT_EQ(m.add_apply(plus_op, x, nullptr, nullptr), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dd::Manager::add_and: argument g is a complemented (BDD) handle"), std::string::npos);
  EXPECT_NE(err.find("dd::Manager::add_apply: argument g is null"), std::string::npos);
}

TEST_F(Add, TypeErrorUnwindsAndLeavesTheManagerConsistent) {
  dd::Ref x = var(0), y = var(1);
  // The conjunction with y is fine on the FALSE side of x and fails on the 3, so the error arises
  // inside the recursion and not at the top.
  dd::Ref bad = keep(m.add_ite(x, num(3), m.add_false()));
  // Read after the operands are held, so any difference later comes from the failed operation
  // alone.
  size_t live = m.live_count();
  EXPECT_THROW(m.add_and(bad, y), TypeError);
  EXPECT_EQ(m.live_count(), live) << "the unwound operation holds nothing";
  m.collect_garbage();
  EXPECT_EQ(m.dead_count(), 0u);
  // The manager must still compute correctly after the unwinding: assignment 2 sets only y, which
  // makes the disjunction TRUE.
  dd::Ref ok = m.add_or(x, y);
  EXPECT_EQ(eval_add(ok, 2), dd::Manager::leaf_value(m.add_true()));
  m.deref(ok);
}

}  // namespace
