// Equality and membership by binary digits against the plain leaf-by-leaf
// apply: random diagrams over interleaved variables whose leaves are
// integers (negative ones and wide spans included), or now and then a set,
// a boolean or a failure (which must go to the plain apply), must give the
// very same diagram, since both are canonical.
#include <random>
#include <vector>

#include "checker/core/dd/AddHandle.h"
#include "checker/core/enc/operators.h"
#include "checker/core/enc/utils/AddMembership.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

constexpr int kVars = 8;

class AddMembershipTest : public DdTestEnv {
 protected:
  void TearDown() override {
    EXPECT_EQ(dd_check_zero_ref(dd), 0);
    DdTestEnv::TearDown();
  }

  // A diagram over the variables first, first + 2, ... (depth levels) whose
  // leaves are drawn from `leaves`.
  add_ptr random_add(std::mt19937& rng, int first, int depth, const std::vector<Node*>& leaves) {
    if (depth == 0 || rng() % 5 == 0) return add_leaf(dd, leaves[rng() % leaves.size()]);
    const AddHandle high(dd, random_add(rng, first + 2, depth - 1, leaves));
    const AddHandle low(dd, random_add(rng, first + 2, depth - 1, leaves));
    const AddHandle var(dd, add_new_var_with_index(dd, first));
    return add_ifthenelse(dd, var.get(), high.get(), low.get());
  }

  std::vector<Node*> integer_leaves(std::mt19937& rng) {
    static const int kBases[] = {0, -7, 1000, -2147483647, 2147483000};
    const int base = kBases[rng() % 5];
    const int spread = 1 + static_cast<int>(rng() % 20);
    std::vector<Node*> leaves;
    for (int i = 0; i < 6; ++i) leaves.push_back(number(base + static_cast<int>(rng() % spread)));
    return leaves;
  }
};

TEST_F(AddMembershipTest, AgreesWithThePlainApply) {
  std::mt19937 rng(20260101);
  Node* failure = ErrorMgr_make_failure(errmgr, "test failure", 0, 0);
  for (int draw = 0; draw < 400; ++draw) {
    std::vector<Node*> fl = integer_leaves(rng);
    std::vector<Node*> gl = rng() % 2 == 0 ? fl : integer_leaves(rng);
    switch (rng() % 8) {  // now and then a leaf that is not an integer
      case 0: gl.push_back(NodeMgr_find_node(nodes, UNION, fl[0], gl[0])); break;
      case 1: gl.push_back(true_node()); break;
      case 2: fl.push_back(failure); break;
      default: break;
    }
    // f on the even variables, g on the odd ones (the current and next
    // copies of one variable), or both on the same ones.
    const int g_first = rng() % 3 == 0 ? 0 : 1;
    const AddHandle f(dd, random_add(rng, 0, kVars / 2, fl));
    const AddHandle g(dd, random_add(rng, g_first, kVars / 2, gl));
    for (AddLeafOp op : {node_equal, node_setin}) {
      const AddHandle expected(dd, add_apply(dd, op, f.get(), g.get()));
      const AddHandle actual(dd, AddMembership_apply(dd, op, f.get(), g.get()));
      ASSERT_EQ(actual.get(), expected.get()) << "draw " << draw << (op == node_equal ? " (=)" : " (in)");
    }
  }
}

TEST_F(AddMembershipTest, ARangeAgainstItsNextCopyIsLinear) {
  // c over 14 interleaved bits against its next copy: the pairs of the plain
  // apply would be 2^28; the digits give one equivalence per bit.
  constexpr int kBits = 14;
  std::vector<Node*> values;
  for (int v = 0; v < (1 << kBits); ++v) values.push_back(number(v));
  std::function<add_ptr(int, int, int)> build = [&](int first, int bit, int prefix) -> add_ptr {
    if (bit < 0) return add_leaf(dd, values[prefix]);
    const AddHandle high(dd, build(first, bit - 1, prefix | (1 << bit)));
    const AddHandle low(dd, build(first, bit - 1, prefix));
    const AddHandle var(dd, add_new_var_with_index(dd, first + 2 * (kBits - 1 - bit)));
    return add_ifthenelse(dd, var.get(), high.get(), low.get());
  };
  const AddHandle c(dd, build(0, kBits - 1, 0));
  const AddHandle next_c(dd, build(1, kBits - 1, 0));
  const AddHandle same(dd, AddMembership_apply(dd, node_setin, next_c.get(), c.get()));
  EXPECT_EQ(add_size(dd, same.get()), 3 * kBits + 2);
}

}  // namespace
