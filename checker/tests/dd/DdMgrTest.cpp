// The DD manager wrapper: leaves of expressions, error reports, reference
// discipline of the composite and accumulating operations, the operations
// written in the wrapper itself (evaluation, path cube, pick-all on true,
// primes, intersection test), leaf operators as cache tags, and printing.
#include <set>
#include <vector>

#include "checker/core/utils/array.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

// Exercises the manager wrapper mostly by comparing diagram pointers: diagrams are canonical, so
// two equal functions over the same manager are the same pointer. Expected values come from truth
// tables, from small formulas built by hand, or from minterm counts. Results are owned by the test
// and freed at its end, and several tests then ask the manager for a zero reference count, which
// turns a forgotten release inside an operation into a failure. Misuse is run through
// reports_error, after which err() holds the message.
class DdMgrTest : public DdTestEnv {
 protected:
  bdd_ptr var(int i) { return bdd_new_var_with_index(dd, i); }
  // A BDD from its truth table over variables 0..n-1 (bit i of the row is
  // the value of variable i).
  bdd_ptr from_table(int n, const std::function<bool(int)>& f) {
    bdd_ptr acc = bdd_false(dd);
    for (int row = 0; row < (1 << n); ++row) {
      if (!f(row)) continue;
      bdd_ptr m = bdd_true(dd);
      for (int i = 0; i < n; ++i) {
        bdd_ptr v = var(i);
        // The positive literal is duplicated so that both arms yield a reference of their own and
        // the release below fits either case.
        bdd_ptr lit = (row >> i & 1) ? bdd_dup(v) : bdd_not(dd, v);
        // Accumulating replaces m and releases its old value but leaves lit to the caller.
        bdd_and_accumulate(dd, &m, lit);
        bdd_free(dd, lit);
        bdd_free(dd, v);
      }
      bdd_or_accumulate(dd, &acc, m);
      bdd_free(dd, m);
    }
    return acc;
  }
};

// TRUE is one leaf for ADDs and BDDs alike, but it differs from the number 1, and FALSE is the
// expression constant, not the number 0. Asking twice for the leaf 7 gives one node with two
// references, so both are freed.
TEST_F(DdMgrTest, LeavesAreTheExpressionConstants) {
  add_ptr t = add_true(dd);
  bdd_ptr bt = bdd_true(dd);
  add_ptr one = add_one(dd);
  add_ptr zero = add_zero(dd);
  add_ptr f = add_false(dd);
  EXPECT_EQ(t, bt);
  EXPECT_NE(t, one);
  EXPECT_EQ(add_get_leaf(dd, t), true_node());
  EXPECT_EQ(add_get_leaf(dd, f), false_node());
  EXPECT_EQ(add_get_leaf(dd, one), number(1));
  EXPECT_EQ(add_get_leaf(dd, zero), number(0));
  add_ptr seven = add_leaf(dd, number(7));
  add_ptr again = add_leaf(dd, number(7));
  EXPECT_EQ(seven, again);
  EXPECT_TRUE(add_is_leaf(dd, seven));
  EXPECT_EQ(bdd_not(dd, bt), bdd_false(dd));
  for (add_ptr a : {t, bt, one, zero, f, seven, again}) add_free(dd, a);
}

// Every misuse the wrapper checks is reported with its own text.
TEST_F(DdMgrTest, MisuseIsReportedWithTheOperationsText) {
  struct Case {
    const char* text;
    std::function<void()> call;
  };
  // The calls capture x by reference, so it must live until the loop is over.
  bdd_ptr x = var(0);
  const Case cases[] = {
      {"bdd_then: called on a constant bdd.", [&] { bdd_then(dd, bdd_true(dd)); }},
      {"bdd_else: called on a constant bdd.", [&] { bdd_else(dd, bdd_false(dd)); }},
      {"add_get_leaf: not a leaf!", [&] { add_get_leaf(dd, x); }},
      {"dd_get_index_at_level: level 99 out of bound.", [&] { dd_get_index_at_level(dd, 99); }},
      {"bdd_free: dd_node = NULL", [&] { bdd_free(dd, nullptr); }},
      {"add_free: dd_node = NULL", [&] { add_free(dd, nullptr); }},
      {"Unable to allocate a new BDD variable, max. number exceeded (65534)",
       [&] { add_new_var_with_index(dd, 65534); }},
      {"bdd_compose: result == NULL", [&] { bdd_compose(dd, x, x, -1); }},
      {"dd_reorder: reordering of ADD/BDD fails.", [&] { dd_reorder(dd, 99, 0); }},
  };
  for (const Case& c : cases) {
    // Drops text left by the previous case, so that a message cannot be credited to the wrong
    // call.
    err();
    EXPECT_TRUE(reports_error(c.call)) << c.text;
    EXPECT_NE(err().find(c.text), std::string::npos) << c.text;
  }
  bdd_free(dd, x);
}

// The negation sits on the handle, not in the node. !x is false when x is true, yet its then child
// is the same as that of x, so a caller walking down has to apply bdd_is_complement itself.
TEST_F(DdMgrTest, ChildrenOfAComplementedHandleAreRaw) {
  bdd_ptr x = var(0);
  bdd_ptr nx = bdd_not(dd, x);
  EXPECT_EQ(bdd_then(dd, nx), bdd_then(dd, x));
  EXPECT_EQ(bdd_else(dd, nx), bdd_else(dd, x));
  EXPECT_TRUE(bdd_is_complement(dd, nx));
  bdd_free(dd, nx);
  bdd_free(dd, x);
}

// The accumulating operations write the result through the pointer and give back the reference to
// the value they replace.
TEST_F(DdMgrTest, AccumulateReleasesTheOldValue) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr a = bdd_or(dd, x, y);
  const int before = dd_get_ref_count(dd, a);
  bdd_ptr old = a;
  // The extra reference keeps the old node alive while its count is read: it rises to before + 1
  // here and falls to before once the accumulation lets go.
  bdd_ptr keep = bdd_dup(old);
  bdd_and_accumulate(dd, &a, x);
  EXPECT_EQ(a, x);  // (x | y) & x
  EXPECT_EQ(dd_get_ref_count(dd, old), before);
  bdd_free(dd, keep);
  add_ptr ax = bdd_to_add(dd, x);
  add_ptr acc = add_false(dd);
  add_or_accumulate(dd, &acc, ax);
  EXPECT_EQ(acc, ax);
  // The ADDs may be freed with bdd_free as well, since both kinds are the same node pointer under
  // one count.
  for (bdd_ptr f : {a, x, y, ax, acc}) bdd_free(dd, f);
  EXPECT_EQ(dd_check_zero_ref(dd), 0);
}

// The tables fix the truth values: iff holds in rows 0 and 3, implication in all rows but 1, where
// x is true and y false. The ADD versions are converted back to BDDs so that they can be compared
// by pointer with the same results.
TEST_F(DdMgrTest, CompositeOperationsMatchTheirDefinitions) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr iff = bdd_iff(dd, x, y);
  bdd_ptr expect_iff = from_table(2, [](int r) { return (r & 1) == (r >> 1 & 1); });
  EXPECT_EQ(iff, expect_iff);
  bdd_ptr imp = bdd_imply(dd, x, y);
  bdd_ptr expect_imp = from_table(2, [](int r) { return !(r & 1) || (r >> 1 & 1); });
  EXPECT_EQ(imp, expect_imp);
  add_ptr ax = bdd_to_add(dd, x);
  add_ptr ay = bdd_to_add(dd, y);
  add_ptr a_iff = add_iff(dd, ax, ay);
  add_ptr a_imp = add_implies(dd, ax, ay);
  add_ptr a_xnor = add_xnor(dd, ax, ay);
  bdd_ptr b_iff = add_to_bdd(dd, a_iff);
  bdd_ptr b_imp = add_to_bdd(dd, a_imp);
  bdd_ptr b_xnor = add_to_bdd(dd, a_xnor);
  EXPECT_EQ(b_iff, iff);
  EXPECT_EQ(b_imp, imp);
  EXPECT_EQ(b_xnor, iff);
  for (bdd_ptr f : {x, y, iff, expect_iff, imp, expect_imp, ax, ay, a_iff, a_imp, a_xnor, b_iff,
                    b_imp, b_xnor})
    bdd_free(dd, f);
  EXPECT_EQ(dd_check_zero_ref(dd), 0);
}

// The leaf 1 is a number, not TRUE, so the conversion fails. Both the reason and the wrapper's own
// message are expected.
TEST_F(DdMgrTest, AddToBddOfANumberLeafFails) {
  add_ptr one = add_one(dd);
  EXPECT_TRUE(reports_error([&] { add_to_bdd(dd, one); }));
  // The text is read once and kept, because two searches are made in it.
  const std::string e = err();
  EXPECT_NE(e.find("Error: Can only convert Add with FALSE or TRUE leaves to Bdd.\n"),
            std::string::npos);
  EXPECT_NE(e.find("add_to_bdd: result = NULL"), std::string::npos);
  add_free(dd, one);
}

// The function is x0 & !x1 | x2, true in rows 1 and 4 to 7. Its negation differs just in
// complement marks, so a walk that lost them would give the same answer for both.
TEST_F(DdMgrTest, EvaluateFollowsComplementEdges) {
  const auto fn = [](int r) { return ((r & 1) && !(r & 2)) || (r & 4); };
  bdd_ptr f = from_table(3, fn);
  bdd_ptr nf = bdd_not(dd, f);
  for (int row = 0; row < 8; ++row) {
    // The values are indexed by variable: row 5 becomes {1, 0, 1}, for which f gives 1 and nf
    // gives 0.
    const int values[3] = {row & 1, row >> 1 & 1, row >> 2 & 1};
    EXPECT_EQ(bdd_evaluate(f, values), fn(row) ? 1 : 0) << row;
    EXPECT_EQ(bdd_evaluate(nf, values), fn(row) ? 0 : 1) << row;
  }
  bdd_free(dd, f);
  bdd_free(dd, nf);
}

// A constant that is true everywhere has 2^3 = 8 minterms over three variables, whether it is the
// BDD TRUE or the ADD leaf 1.
TEST_F(DdMgrTest, CountingRoundsBddsOnly) {
  bdd_ptr t = bdd_true(dd);
  EXPECT_EQ(bdd_count_minterm(dd, t, 3), 8.0);
  add_ptr one = add_one(dd);
  EXPECT_EQ(add_count_minterm(dd, one, 3), 8.0);
  bdd_free(dd, t);
  add_free(dd, one);
}

TEST_F(DdMgrTest, IntersectedTable) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr nx = bdd_not(dd, x);
  bdd_ptr f = bdd_false(dd);
  struct Case {
    bdd_ptr a, b;
    int expected;
  };
  // FALSE meets nothing from either side and x never meets !x, while x and y share the assignment
  // where both are true.
  const Case cases[] = {{f, x, 0}, {x, f, 0}, {x, nx, 0}, {x, y, 1}, {x, x, 1}};
  for (const Case& c : cases) EXPECT_EQ(bdd_intersected(dd, c.a, c.b), c.expected);
  for (bdd_ptr g : {x, y, nx, f}) bdd_free(dd, g);
}

// Picking from FALSE gives FALSE back instead of an error. For x | y, which has three minterms,
// the plain variant is expected to choose x & !y.
TEST_F(DdMgrTest, PickOneMinterm) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr vars[] = {x, y};
  bdd_ptr f = bdd_false(dd);
  bdd_ptr p = bdd_pick_one_minterm(dd, f, vars, 2);
  bdd_ptr q = bdd_pick_one_minterm_rand(dd, f, vars, 2);
  EXPECT_EQ(p, f);
  EXPECT_EQ(q, f);
  bdd_ptr x_or_y = bdd_or(dd, x, y);
  bdd_ptr pick = bdd_pick_one_minterm(dd, x_or_y, vars, 2);
  bdd_ptr ny = bdd_not(dd, y);
  bdd_ptr expected = bdd_and(dd, x, ny);
  EXPECT_EQ(pick, expected);
  // A function over a variable outside vars has no minterm over vars.
  bdd_ptr z = var(2);
  EXPECT_TRUE(reports_error([&] { bdd_pick_one_minterm(dd, z, vars, 2); }));
  EXPECT_NE(err().find("bdd_pick_one_minterm: result = NULL"), std::string::npos);
  for (bdd_ptr g : {x, y, f, p, q, x_or_y, pick, ny, expected, z}) bdd_free(dd, g);
}

// TRUE has four minterms over two variables. The first half of the array must lie in x and the
// second half outside it; with one minterm per entry and four different pointers, the entries are
// exactly all of them.
TEST_F(DdMgrTest, PickAllTermsOfTrueSplitsOnTheFirstVariable) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr vars[] = {x, y};
  bdd_ptr t = bdd_true(dd);
  bdd_ptr result[4] = {};
  ASSERT_EQ(bdd_pick_all_terms(dd, t, vars, 2, result, 4), 0);
  std::set<bdd_ptr> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(result[i], nullptr);
    EXPECT_EQ(bdd_entailed(dd, result[i], x), i < 2 ? 1 : 0) << i;
    EXPECT_EQ(bdd_count_minterm(dd, result[i], 2), 1.0);
    seen.insert(result[i]);
  }
  EXPECT_EQ(seen.size(), 4u);
  for (bdd_ptr r : result) bdd_free(dd, r);
  // An array too small for the minterms is refused, not overrun.
  bdd_ptr small[2] = {};
  // Four minterms do not fit in two places, so the call returns 1. The zero count below also shows
  // that it leaves no references behind.
  EXPECT_EQ(bdd_pick_all_terms(dd, t, vars, 2, small, 2), 1);
  EXPECT_EQ(err(), "Error from PickAllTerms.\n");
  for (bdd_ptr g : {x, y, t}) bdd_free(dd, g);
  EXPECT_EQ(dd_check_zero_ref(dd), 0);
}

// The cube follows one path to TRUE and tries the then branch first. For x & y | z that path is x,
// y, and z is not on it, so the cube is x & y.
TEST_F(DdMgrTest, PathCubePrefersThenBranchesAndKeepsReordering) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  bdd_ptr z = var(2);
  bdd_ptr xy = bdd_and(dd, x, y);
  bdd_ptr f = bdd_or(dd, xy, z);
  dd_autodyn_enable(dd, 6);
  bdd_ptr cube = bdd_get_path_cube(dd, f);
  EXPECT_EQ(cube, xy);
  bdd_ptr nf = bdd_not(dd, f);  // !x & !z | x & !y & !z: path x, !y, !z
  bdd_ptr ncube = bdd_get_path_cube(dd, nf);
  EXPECT_EQ(bdd_entailed(dd, ncube, nf), 1);
  // All three variables are fixed on this path, since x and y together would make f true; the cube
  // is thus a single minterm.
  EXPECT_EQ(bdd_count_minterm(dd, ncube, 3), 1.0);
  int method = 0;
  // Dynamic ordering was enabled with method 6 before the calls and must still be on with that
  // method afterwards.
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 6);
  bdd_ptr t = bdd_true(dd);
  bdd_ptr tc = bdd_get_path_cube(dd, t);
  // TRUE has an empty path, and the empty cube is TRUE.
  EXPECT_EQ(tc, t);
  for (bdd_ptr g : {x, y, z, xy, f, cube, nf, ncube, t, tc}) bdd_free(dd, g);
}

// x0 | x1 & x2 has the two primes x0 and x1 & x2. Each must imply f and their OR must be f again,
// so nothing is missing or added.
TEST_F(DdMgrTest, PrimesCoverTheFunction) {
  const auto fn = [](int r) { return (r & 1) || ((r & 2) && (r & 4)); };
  bdd_ptr f = from_table(3, fn);
  array_t* primes = bdd_compute_primes(dd, f);
  ASSERT_EQ(array_n(primes), 2);
  bdd_ptr cover = bdd_false(dd);
  for (int i = 0; i < array_n(primes); ++i) {
    bdd_ptr p = array_fetch(bdd_ptr, primes, i);
    EXPECT_EQ(bdd_entailed(dd, p, f), 1);
    bdd_or_accumulate(dd, &cover, p);
    // The array hands over its diagrams, so each one is released before array_free gives up the
    // array itself.
    bdd_free(dd, p);
  }
  EXPECT_EQ(cover, f);
  array_free(primes);
  bdd_free(dd, cover);
  bdd_free(dd, f);
  EXPECT_EQ(dd_check_zero_ref(dd), 0);
}

TEST_F(DdMgrTest, ListsOfDiagrams) {
  bdd_ptr x = var(0);
  bdd_ptr y = var(1);
  // List cells carry the diagrams as cast pointers, which the node manager does not count. The
  // list takes over the references of x and y.
  Node* list = NodeMgr_cons(nodes, reinterpret_cast<Node*>(x),
                            NodeMgr_cons(nodes, reinterpret_cast<Node*>(y), nullptr));
  Node* negs = dd_map_list(dd, [](DDMgr* m, dd_ptr f) { return bdd_not(m, f); }, list);
  ASSERT_EQ(node_list_length(negs), 2);
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(negs)), dd::complement(x));
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(cdr(negs))), dd::complement(y));
  // The diagrams are released while the cells can still be walked; freeing the lists first would
  // lose the pointers.
  dd_walk_list(dd, bdd_free, negs);
  dd_walk_list(dd, bdd_free, list);
  NodeMgr_free_list(nodes, negs);
  NodeMgr_free_list(nodes, list);
  EXPECT_EQ(dd_check_zero_ref(dd), 0);
}

// Leaf operators of the checker, each answering a different operand.
Node* take_first(Node* a, Node*, PellumEnv*) { return a; }
Node* take_second(Node*, Node* b, PellumEnv*) { return b; }
// Returning null is how an operator rejects its operands, and the apply call turns that into an
// error.
Node* refuse(Node*, Node*, PellumEnv*) { return nullptr; }
// An operator is a plain function and cannot capture anything, so the environment it receives is
// passed to the test through a global.
PellumEnv* g_seen_env = nullptr;
Node* record_env(Node* a, Node*, PellumEnv* env) {
  g_seen_env = env;
  return a;
}

// The same operands go through two operators one after the other. If the cached result were found
// by operands alone, the second call would return x instead of one.
TEST_F(DdMgrTest, LeafOperatorsAreDistinctForTheCache) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr one = add_one(dd);
  add_ptr first = add_apply(dd, take_first, x, one);
  add_ptr second = add_apply(dd, take_second, x, one);
  EXPECT_EQ(first, x);
  EXPECT_EQ(second, one);
  add_ptr mono = add_monadic_apply(dd, take_second, x);
  add_ptr t = add_true(dd);
  EXPECT_EQ(mono, t);  // the second operand is TRUE
  // Both operands are the leaf 1, so the operator is applied to leaves directly and records the
  // environment that the manager passes on.
  add_ptr seen = add_apply(dd, record_env, one, one);
  EXPECT_EQ(g_seen_env, env);
  EXPECT_TRUE(reports_error([&] { add_apply(dd, refuse, one, one); }));
  EXPECT_NE(err().find("add_apply: result = NULL"), std::string::npos);
  for (add_ptr a : {x, one, first, second, mono, t, seen}) add_free(dd, a);
}

// A number is no operand for a logical AND, and the report prints the offending leaf, here 5.
TEST_F(DdMgrTest, TypeErrorNamesTheLeaf) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr five = add_leaf(dd, number(5));
  EXPECT_TRUE(reports_error([&] { add_and(dd, five, x); }));
  EXPECT_NE(err().find("\ntype error: value = 5\nExpected a boolean expression\n"),
            std::string::npos);
  add_free(dd, x);
  add_free(dd, five);
}

// if_then without an else part leaves the diagram undefined where the condition is false. The
// search for a defined leaf skips that part and finds 5; with the condition FALSE nothing is
// defined and the undefined value itself is returned.
TEST_F(DdMgrTest, UndefinedLeavesPrintAsTheirValue) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr five = add_leaf(dd, number(5));
  add_ptr partial = add_if_then(dd, x, five);
  EXPECT_EQ(add_first_defined_leaf(dd, partial), number(5));
  add_ptr f = add_false(dd);
  add_ptr undefined = add_if_then(dd, f, five);
  EXPECT_EQ(add_first_defined_leaf(dd, undefined), add_undefined_value());
  std::vector<Node*> leaves;
  // The callback must convert to a function pointer and so has no captures; it reaches the vector
  // through this static pointer.
  static std::vector<Node*>* sink = nullptr;
  sink = &leaves;
  add_walk_leaves(dd, [](DDMgr*, Node* n) { sink->push_back(n); }, partial);
  // The walk visits the undefined leaf too, so 5 and the undefined value make two.
  EXPECT_EQ(leaves.size(), 2u);
  std::FILE* dot = std::tmpfile();
  dd_ptr roots[] = {partial};
  EXPECT_EQ(dd_dump_dot(dd, 1, roots, nullptr, nullptr, dot), 1);
  const std::string text = take(dot);
  std::fclose(dot);
  EXPECT_NE(text.find("-100"), std::string::npos);
  EXPECT_NE(text.find("5"), std::string::npos);
  for (add_ptr a : {x, five, partial, f, undefined}) add_free(dd, a);
}

// Each line gives the value of x and then the leaf: x = 0 leads to 0 and x = 1 to 5.
TEST_F(DdMgrTest, MintermsGoToTheOutputStream) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr five = add_leaf(dd, number(5));
  add_ptr zero = add_zero(dd);
  add_ptr g = add_ifthenelse(dd, x, five, zero);
  out();
  EXPECT_EQ(dd_print_minterms(dd, g), 1);
  EXPECT_EQ(out(), "0 0\n1 5\n");
  for (add_ptr a : {x, five, zero, g}) add_free(dd, a);
}

// The package asks for the environment's streams when it prints: a
// message goes to the stream set at that moment, also when the streams
// changed after the last operation through the manager's functions.
TEST_F(DdMgrTest, PackageMessagesGoToTheStreamsOfTheMomentTheyArePrinted) {
  bdd_ptr x = var(0);
  bdd_free(dd, x);
  // From here the package is called directly. Its ithvar answers a too large index with null and a
  // message, without the wrapper's error report.
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  for (int round = 0; round < 2; ++round) {
    // A fresh stream in each round, with no wrapper operation in between, would expose a stream
    // remembered from an earlier call.
    StreamMgr_set_error_stream(streams, std::tmpfile());
    EXPECT_EQ(nullptr, m.ithvar(70000));
    EXPECT_NE(err().find("dd::Manager::ithvar: index 70000 exceeds the maximum"), std::string::npos) << round;
  }
  StreamMgr_set_output_stream(streams, std::tmpfile());
  EXPECT_EQ(m.out(), StreamMgr_get_output_stream(streams));
  EXPECT_EQ(m.err(), StreamMgr_get_error_stream(streams));
}

TEST_F(DdMgrTest, ThresholdAndSum) {
  add_ptr x = add_new_var_with_index(dd, 0);
  add_ptr five = add_leaf(dd, number(5));
  add_ptr two = add_leaf(dd, number(2));
  add_ptr g = add_ifthenelse(dd, x, five, two);
  // The threshold is strict: 5 > 3 gives TRUE and 2 gives FALSE, which leaves the variable x
  // itself.
  bdd_ptr above = add_to_bdd_strict_threshold(dd, g, 3);
  bdd_ptr bx = bdd_new_var_with_index(dd, 0);
  EXPECT_EQ(above, bx);
  bdd_ptr y = bdd_new_var_with_index(dd, 1);
  bdd_ptr z = bdd_new_var_with_index(dd, 2);
  bdd_ptr cube = bdd_and(dd, bx, y);
  bdd_and_accumulate(dd, &cube, z);
  add_ptr one = add_one(dd);
  // Abstraction adds up the leaves over the variables of the cube. The constant 1 does not depend
  // on any of the three, so each doubles it: 1, 2, 4, 8.
  add_ptr sum = add_exist_abstract(dd, one, cube);
  EXPECT_EQ(add_get_leaf(dd, sum), number(8));
  for (add_ptr a : {x, five, two, g, above, bx, y, z, cube, one, sum}) add_free(dd, a);
}

}  // namespace
