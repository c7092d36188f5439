// Walker ranges, registration with masters, collisions and hooks.
#include "checker/tests/node/NodeTestEnv.h"

namespace {

using WalkerTest = NodeTestEnv;

// Covers how a walker claims a range of node types and how a master chooses among its registered
// walkers. A range is given as a lowest type and a count, and a master accepts walkers only while
// their ranges are disjoint, so a type has at most one handler. Null is governed by a separate
// flag. Registration also passes ownership: a master destroys the walkers it still holds, while
// one that was unregistered or never accepted has to be destroyed by the test. The last tests
// check hooks, which may replace a node before it is processed.
TEST_F(WalkerTest, RangesAndNullHandling) {
  // The range is half open: 160 + 48 = 208 is the first type outside it.
  NodeWalker* w = NodeWalker_create(env, "w", 160, 48, false);
  EXPECT_TRUE(NodeWalker_can_handle(w, find(ATOM)));  // 160
  EXPECT_TRUE(NodeWalker_can_handle(w, find(DOT)));   // 207
  EXPECT_FALSE(NodeWalker_can_handle(w, find(BIT)));  // 208
  EXPECT_FALSE(NodeWalker_can_handle(w, find(COMPWFF))); // 159
  EXPECT_FALSE(NodeWalker_can_handle(w, nullptr));
  NodeWalker* n = NodeWalker_create(env, "n", 1000, 62, true);
  EXPECT_TRUE(NodeWalker_can_handle(n, nullptr));
  EXPECT_TRUE(NodeWalker_can_handle_null(n));
  EXPECT_STREQ(NodeWalker_get_name(n), "n");
  NodeWalker_destroy(w);
  NodeWalker_destroy(n);
}

TEST_F(WalkerTest, CollisionTable) {
  struct Case {
    int low_a, count_a, low_b, count_b;
    bool collides;
  };
  // The cases sit at the edges. 100 + 156 ends at 255, so a range starting at 255 collides and one
  // starting at 256 does not. Likewise 100 + 60 stops just below 160, and one more type reaches
  // it.
  const Case cases[] = {
      {100, 156, 1000, 62, false}, {100, 156, 250, 10, true}, {100, 156, 255, 1, true},
      {100, 156, 256, 5, false},   {160, 48, 100, 60, false}, {160, 48, 100, 61, true},
  };
  for (const Case& c : cases) {
    NodeWalker* a = NodeWalker_create(env, "a", c.low_a, c.count_a, false);
    NodeWalker* b = NodeWalker_create(env, "b", c.low_b, c.count_b, false);
    EXPECT_EQ(NodeWalker_collides(a, b), c.collides) << c.low_a << "+" << c.count_a << " vs "
                                                     << c.low_b << "+" << c.count_b;
    // The relation must be symmetric, since the result may not depend on which walker was
    // registered first.
    EXPECT_EQ(NodeWalker_collides(b, a), c.collides);
    NodeWalker_destroy(a);
    NodeWalker_destroy(b);
  }
}

TEST_F(WalkerTest, RegistrationOrderLookupAndDestruction) {
  MasterNodeWalker* m = MasterNodeWalker_create(env);
  NodeWalker* core = NodeWalker_create(env, "core", 100, 156, true);
  NodeWalker* psl = NodeWalker_create(env, "psl", 1000, 62, false);
  // Like "core" this one accepts null, which makes the lookup below depend on the order of
  // registration.
  NodeWalker* pat = NodeWalker_create(env, "pat", 10001, 7, true);
  EXPECT_TRUE(MasterNodeWalker_register_walker(m, core));
  EXPECT_TRUE(MasterNodeWalker_register_walker(m, psl));
  EXPECT_FALSE(MasterNodeWalker_register_walker(m, psl)); // already there
  EXPECT_TRUE(MasterNodeWalker_register_walker(m, pat));
  EXPECT_EQ(m->walkers().size(), 3U);
  EXPECT_EQ(MasterNodeWalker_get_walker(m, "psl"), psl);
  EXPECT_EQ(MasterNodeWalker_get_walker(m, "none"), nullptr);
  // Null goes to the first registered walker that accepts it.
  EXPECT_EQ(m->find_walker_for(nullptr), core);
  EXPECT_EQ(m->find_walker_for(find(PSL_INF)), psl);

  // Destroying a registered walker also takes it out of its master, which would otherwise keep a
  // dangling pointer.
  NodeWalker_destroy(psl); // leaves the others in order
  ASSERT_EQ(m->walkers().size(), 2U);
  EXPECT_EQ(m->walkers()[0], core);
  EXPECT_EQ(m->walkers()[1], pat);

  // Unregistering hands the walker back to the caller, so it needs its own destroy call below.
  EXPECT_EQ(MasterNodeWalker_unregister_walker(m, "core"), core);
  EXPECT_EQ(core->master(), nullptr);
  EXPECT_EQ(MasterNodeWalker_unregister_walker(m, "core"), nullptr);
  NodeWalker_destroy(core);
  MasterNodeWalker_destroy(m); // destroys "pat"
}

TEST_F(WalkerTest, MovingToAnotherMasterLeavesTheFirst) {
  MasterNodeWalker* m1 = MasterNodeWalker_create(env);
  MasterNodeWalker* m2 = MasterNodeWalker_create(env);
  NodeWalker* w = NodeWalker_create(env, "w", 100, 10, false);
  MasterNodeWalker_register_walker(m1, w);
  // The second registration has to remove the walker from m1. If both masters listed it, it would
  // be destroyed twice at the end.
  MasterNodeWalker_register_walker(m2, w);
  EXPECT_TRUE(m1->walkers().empty());
  EXPECT_EQ(w->master(), m2);
  MasterNodeWalker_destroy(m1);
  MasterNodeWalker_destroy(m2);
}

TEST_F(WalkerTest, SameNameWalkersAreDestroyedSafely) {
  MasterNodeWalker* m = MasterNodeWalker_create(env);
  NodeWalker* first = NodeWalker_create(env, "twin", 100, 10, false);
  // Registration compares ranges and not names, so both twins are accepted. Removal must therefore
  // go by the walker's identity.
  NodeWalker* second = NodeWalker_create(env, "twin", 200, 10, false);
  MasterNodeWalker_register_walker(m, first);
  MasterNodeWalker_register_walker(m, second);
  NodeWalker_destroy(second); // must not unregister "first"
  ASSERT_EQ(m->walkers().size(), 1U);
  EXPECT_EQ(m->walkers()[0], first);
  MasterNodeWalker_destroy(m);
}

TEST_F(WalkerTest, CollisionIsAUserErrorAndLeavesTheMasterUnchanged) {
  MasterNodeWalker* m = MasterNodeWalker_create(env);
  MasterNodeWalker_register_walker(m, NodeWalker_create(env, "core", 100, 156, true));
  MasterNodeWalker_register_walker(m, NodeWalker_create(env, "psl", 1000, 62, false));
  // The types 250 to 255 belong to "core" as well, as its range ends at 255.
  NodeWalker* bad = NodeWalker_create(env, "bad", 250, 10, false);
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  testing::internal::CaptureStderr();
  const bool completed =
      ErrorMgr_catch(errors, [&] { MasterNodeWalker_register_walker(m, bad); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(completed);
  EXPECT_NE(err.find("The walker 'bad' partition collides with the registered walker 'core'\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(m->walkers().size(), 2U);
  // The rejected walker has no master, so destroying m would not release it.
  EXPECT_EQ(bad->master(), nullptr);
  NodeWalker_destroy(bad);
  MasterNodeWalker_destroy(m);
}

TEST_F(WalkerTest, HooksApplyInOrderAndCanBeRemoved) {
  NodeWalker* w = NodeWalker_create(env, "w", 100, 156, true);
  // Without hooks the node comes back unchanged. Numbers are shared nodes, so comparing pointers
  // is enough.
  EXPECT_EQ(NodeWalker_apply_hooks(w, num(1)), num(1));
  // The hooks are lambdas without captures and reach the fixture through the untyped argument
  // instead. The context must exist as long as a hook can still run.
  struct Ctx {
    NodeTestEnv* t;
  } ctx{this};
  auto add_one = [](NodeWalker*, Node* n, void* arg) {
    return static_cast<Ctx*>(arg)->t->num(node_get_int(n) + 1);
  };
  auto twice = [](NodeWalker*, Node* n, void* arg) {
    return static_cast<Ctx*>(arg)->t->num(node_get_int(n) * 2);
  };
  EXPECT_EQ(NodeWalker_add_hook(w, add_one, &ctx), 0);
  EXPECT_EQ(NodeWalker_add_hook(w, twice, &ctx), 1);
  EXPECT_EQ(NodeWalker_apply_hooks(w, num(3)), num(8)); // (3 + 1) * 2
  // With the first hook gone, doubling alone remains and 3 becomes 6.
  NodeWalker_remove_hook(w, 0);
  EXPECT_EQ(NodeWalker_apply_hooks(w, num(3)), num(6));
  NodeWalker_destroy(w);
}

TEST_F(WalkerTest, PrinterHooksRewriteBeforePrinting) {
  auto* core = static_cast<PrinterBase*>(MasterNodeWalker_get_walker(wff_master, "Core Wff Printer"));
  ASSERT_NE(core, nullptr);
  struct Ctx {
    NodeTestEnv* t;
  } ctx{this};
  // The hook runs for the nodes inside the tree too: AND passes unchanged, then the atom below it
  // is exchanged. The comparison by address works because atoms are shared.
  const int idx = NodeWalker_add_hook(
      core,
      [](NodeWalker*, Node* n, void* arg) {
        auto* t = static_cast<Ctx*>(arg)->t;
        return n == t->atom("secret") ? t->atom("hidden") : n;
      },
      &ctx);
  EXPECT_EQ(wff(find(AND, atom("secret"), atom("x"))), "(hidden & x)");
  // The context is a local variable, so the hook must be gone before the test returns; the printer
  // itself lives on until tear-down.
  NodeWalker_remove_hook(core, idx);
  EXPECT_EQ(wff(find(AND, atom("secret"), atom("x"))), "(secret & x)");
}

} // namespace
