// The diagram handles: every copy, move, assignment, reset and release
// leaves the reference count of the diagram where ownership says it must be,
// also when an error or an exception unwinds through the holders.
#include <stdexcept>
#include <type_traits>

#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

// The two handles are one template over the same node pointer, yet distinct
// types: an ADD never passes for a BDD, and only BDD handles have the Boolean
// operations.
template <class H>
concept HasBooleanOps = requires(H a, H b) {
  a | b;
  a.leq(b);
  a.is_true();
};
static_assert(!std::is_convertible_v<AddHandle, BddHandle> && !std::is_convertible_v<BddHandle, AddHandle>);
static_assert(HasBooleanOps<BddHandle> && !HasBooleanOps<AddHandle>);

class BddHandleTest : public DdTestEnv {
 protected:
  void SetUp() override {
    DdTestEnv::SetUp();
    v = bdd_new_var_with_index(dd, 0);
    w = bdd_new_var_with_index(dd, 1);
    // A composite, so that its count is ours alone.
    f = bdd_and(dd, v, w);
    base = refs(f);
  }
  void TearDown() override {
    EXPECT_EQ(refs(f), base);
    bdd_free(dd, f);
    bdd_free(dd, w);
    bdd_free(dd, v);
    DdTestEnv::TearDown();
  }
  int refs(dd_ptr g) { return dd_get_ref_count(dd, g); }

  bdd_ptr v = nullptr, w = nullptr, f = nullptr;
  int base = 0;
};

TEST_F(BddHandleTest, AdoptingTakesNoReferenceAndDestructionGivesOneBack) {
  {
    BddHandle h(dd, bdd_dup(f));
    EXPECT_EQ(refs(f), base + 1);
    EXPECT_EQ(h.get(), f);
  }
  EXPECT_EQ(refs(f), base);
  {
    BddHandle h = BddHandle::share(dd, f);
    EXPECT_EQ(refs(f), base + 1);
  }
  EXPECT_EQ(refs(f), base);
}

TEST_F(BddHandleTest, CopiesAddAReferenceAndMovesStealIt) {
  BddHandle a(dd, bdd_dup(f));
  {
    BddHandle b = a;
    EXPECT_EQ(refs(f), base + 2);
    BddHandle c = std::move(b);
    EXPECT_EQ(refs(f), base + 2);
    EXPECT_TRUE(b.null());
    EXPECT_EQ(c.get(), f);
  }
  EXPECT_EQ(refs(f), base + 1);
  BddHandle moved(std::move(a));
  EXPECT_EQ(refs(f), base + 1);
}

TEST_F(BddHandleTest, AssignmentReleasesTheOldDiagramAndTakesTheNew) {
  const int vbase = refs(v);
  BddHandle a(dd, bdd_dup(f));
  BddHandle b(dd, bdd_dup(v));
  b = a;  // copy-assign: v loses one, f gains one
  EXPECT_EQ(refs(v), vbase);
  EXPECT_EQ(refs(f), base + 2);
  b = b;  // self-assignment keeps the count
  EXPECT_EQ(refs(f), base + 2);
  BddHandle c(dd, bdd_dup(v));
  c = std::move(a);  // move-assign: v released, f passes over
  EXPECT_EQ(refs(v), vbase);
  EXPECT_EQ(refs(f), base + 2);
  c.reset(bdd_dup(v));
  EXPECT_EQ(refs(f), base + 1);
  EXPECT_EQ(refs(v), vbase + 1);
  bdd_ptr r = c.release();
  EXPECT_TRUE(c.null());
  EXPECT_EQ(refs(v), vbase + 1);
  bdd_free(dd, r);
  EXPECT_EQ(refs(v), vbase);
  bdd_ptr d = b.dup();
  EXPECT_EQ(refs(f), base + 2);
  bdd_free(dd, d);
}

TEST_F(BddHandleTest, OperatorsReturnOwnedResults) {
  BddHandle a = BddHandle::share(dd, v);
  BddHandle b = BddHandle::share(dd, w);
  BddHandle c = a & b;
  EXPECT_EQ(c.get(), f);
  EXPECT_EQ(refs(f), base + 1);
  EXPECT_TRUE((c | !c).is_true());
  EXPECT_TRUE((c & !c).is_false());
  EXPECT_TRUE(c.leq(a));
  EXPECT_FALSE(a.leq(c));
}

TEST_F(BddHandleTest, AnExceptionUnwindingThroughHoldersReleasesThem) {
  EXPECT_THROW(
      {
        BddHandle a(dd, bdd_dup(f));
        BddHandle b = a;
        EXPECT_EQ(refs(f), base + 2);
        throw std::runtime_error("unwind");
      },
      std::runtime_error);
  EXPECT_EQ(refs(f), base);
  // A reported error unwinds to the catch point the same way.
  EXPECT_TRUE(reports_error([&] {
    BddHandle a(dd, bdd_dup(f));
    bdd_free(dd, nullptr);  // reported: a null diagram
  }));
  EXPECT_EQ(refs(f), base);
}

TEST_F(BddHandleTest, AddHandlesCountLikeBddHandles) {
  add_ptr g = bdd_to_add(dd, f);
  const int gbase = refs(g);
  {
    AddHandle a(dd, add_dup(g));
    AddHandle b = a;
    EXPECT_EQ(refs(g), gbase + 2);
    AddHandle c = std::move(b);
    EXPECT_EQ(refs(g), gbase + 2);
    AddHandle d = AddHandle::share(dd, g);
    d = c;
    EXPECT_EQ(refs(g), gbase + 3);
    d.reset(nullptr);
    EXPECT_EQ(refs(g), gbase + 2);
    add_free(dd, a.release());
    EXPECT_EQ(refs(g), gbase + 1);
  }
  EXPECT_EQ(refs(g), gbase);
  EXPECT_TRUE(reports_error([&] {
    AddHandle a = AddHandle::share(dd, g);
    add_free(dd, nullptr);
  }));
  EXPECT_EQ(refs(g), gbase);
  add_free(dd, g);
}

}  // namespace
