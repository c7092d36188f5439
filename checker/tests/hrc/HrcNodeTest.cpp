// The module hierarchy: lists and counts, the assignment bookkeeping, copies,
// searches, instance paths, module names and the name utilities.
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/HrcPkg.h"
#include "checker/core/set/set.h"
#include "checker/tests/hrc/HrcTestEnv.h"

#include <functional>
#include <new>

namespace {

using HrcNodeTest = HrcTestEnv;

// Collects what an iterator yields as pointers, so comparing two results checks for the same nodes
// in the same order, not just for equal contents.
std::vector<Node*> elements(OlistIter it) {
  std::vector<Node*> out;
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) out.push_back(static_cast<Node*>(OlistIter_element(it)));
  return out;
}

// Lists the direct children in stack order, which puts the instance added last at the front.
std::vector<HrcNode*> children(const HrcNode* node) {
  std::vector<HrcNode*> out;
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    out.push_back(static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  return out;
}

TEST_F(HrcNodeTest, PackageInitInstallsAnEmptyRootAndQuitRemovesIt) {
  auto* root = PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(HrcNode_is_root(root));
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_EQ(HrcNode_get_name(root), nullptr);
  EXPECT_EQ(HrcNode_get_symbols_num(root), 0);
  EXPECT_EQ(HrcNode_get_actual_parameters_num(root), 0);
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_init_assigns(root)));
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_compute_specs(root)));
  // A plain assignment is refused as soon as the name has an assignment of another kind, so asking
  // for INVAR shows that nothing at all is recorded for x.
  EXPECT_TRUE(HrcNode_can_declare_assign(root, atom("x"), INVAR));

  // A filled tree is destroyed by quit; init installs a fresh root.
  instance(root, "sub", "s");
  // Quit destroys the tree, so root must not be used from here on; the last check fetches the new
  // root from the environment.
  Hrc_Pkg_quit(env_);
  EXPECT_FALSE(PellumEnv_has_value(env_, ENV_HRC_HIERARCHY));
  Hrc_Pkg_quit(env_);  // nothing stored: no effect
  Hrc_Pkg_init(env_);
  ASSERT_TRUE(PellumEnv_has_value(env_, ENV_HRC_HIERARCHY));
  EXPECT_TRUE(HrcNode_is_leaf(PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY)));
}

TEST_F(HrcNodeTest, ListsKeepDeclarationOrderAndCount) {
  // This node is not stored in the environment, so the test has to destroy it itself.
  HrcNode* n = HrcNode_create(env_);
  Node* a = pair(atom("a"), boolean());
  Node* b = pair(atom("b"), boolean());
  HrcNode_add_state_variable(n, a);
  HrcNode_add_state_variable(n, b);
  HrcNode_add_input_variable(n, pair(atom("i"), boolean()));
  HrcNode_add_frozen_variable(n, pair(atom("f"), boolean()));
  HrcNode_add_define(n, pair(atom("d"), atom("a")));
  HrcNode_add_array_define(n, pair(atom("ad"), op(ARRAY_DEF, nullptr)));
  HrcNode_add_function(n, pair(atom("fun"), op(NFUNCTION_TYPE, nullptr, boolean())));
  HrcNode_add_formal_parameter(n, pair(atom("p"), nullptr));
  HrcNode_add_constants(n, list({atom("c1"), atom("c2")}));
  EXPECT_EQ(elements(HrcNode_get_state_variables(n)), (std::vector<Node*>{a, b}));
  // Two state variables, one input and one frozen variable.
  EXPECT_EQ(HrcNode_get_variables_num(n), 4);
  EXPECT_EQ(HrcNode_get_constants_num(n), 2);
  // Four variables and two constants, then one each of define, array define, function and formal
  // parameter: 10 symbols.
  EXPECT_EQ(HrcNode_get_symbols_num(n), 4 + 2 + 1 + 1 + 1 + 1);

  EXPECT_TRUE(HrcNode_remove_state_variable(n, a));
  // The pair is no longer in the list, so a second removal reports false and changes nothing.
  EXPECT_FALSE(HrcNode_remove_state_variable(n, a));
  EXPECT_EQ(elements(HrcNode_get_state_variables(n)), (std::vector<Node*>{b}));
  NodeMgr_free_node(nm_, a);  // removal hands the pair back

  // The new list passes to the node with the replacement, so the test does not destroy it.
  Olist* fresh = Olist_create();
  Olist_append(fresh, op(TRUEEXP, nullptr));
  HrcNode_add_init_expr(n, atom("a"));
  HrcNode_replace_init_exprs(n, fresh);
  // This op() call gives the very node appended above, because equal expressions are shared; pairs
  // made by pair() are not, and have to be kept in a variable.
  EXPECT_EQ(elements(HrcNode_get_init_exprs(n)), (std::vector<Node*>{op(TRUEEXP, nullptr)}));
  HrcNode_destroy(n);
}

// Every kind of access in the middle of a run of appends: the elements come
// out in the order they were added, counted once, whatever read them first.
struct InterleavedAccess {
  const char* label;
  // A plain function pointer, which is enough because the accesses in the table capture nothing.
  void (*touch)(HrcNode* n);
};
class InterleavedAccessTable : public HrcNodeTest, public ::testing::WithParamInterface<InterleavedAccess> {};

TEST_P(InterleavedAccessTable, AppendsKeepTheirOrderAroundAnyRead) {
  HrcNode* n = HrcNode_create(env_);
  Node* d[4];
  for (int i = 0; i < 4; ++i) d[i] = pair(atom(("d" + std::to_string(i)).c_str()), boolean());
  HrcNode_add_define(n, d[0]);
  HrcNode_add_define(n, d[1]);
  // Falls between two runs of appends: d[0] and d[1] are in already, d[2] and d[3] come after
  // whatever the access did to the list.
  GetParam().touch(n);
  HrcNode_add_define(n, d[2]);
  // Counts while d[2] has just been appended; d[3] then follows another read, so the list is read
  // and extended more than once.
  EXPECT_EQ(HrcNode_get_defines_num(n), 3);
  HrcNode_add_define(n, d[3]);
  const std::vector<Node*> all{d[0], d[1], d[2], d[3]};
  EXPECT_EQ(elements(HrcNode_get_defines(n)), all);
  // The search gives back the stored pair itself, not a copy of it.
  EXPECT_EQ(HrcNode_find_define(n, atom("d3")), d[3]);
  HrcNode* copy = HrcNode_copy(n);
  const std::vector<Node*> copied = elements(HrcNode_get_defines(copy));
  ASSERT_EQ(copied.size(), 4u);
  // A copied node has pairs of its own, so the names inside them are compared instead of the pair
  // pointers.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(node_get_left(copied[i]), node_get_left(all[i]));
  HrcNode_destroy(copy);
  // A removal finds an element not yet read.
  Node* v = pair(atom("v"), boolean());
  HrcNode_add_state_variable(n, v);
  EXPECT_TRUE(HrcNode_remove_state_variable(n, v));
  NodeMgr_free_node(nm_, v);
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_state_variables(n)));
  HrcNode_destroy(n);
}

// Deferred elements are made once, when the list is first read, in the
// place they were deferred at, whatever read comes between.
TEST_P(InterleavedAccessTable, DeferredElementsTakeTheirPlaceAroundAnyRead) {
  HrcNode* n = HrcNode_create(env_);
  Node* d[4];
  for (int i = 0; i < 4; ++i) d[i] = pair(atom(("d" + std::to_string(i)).c_str()), boolean());
  int made = 0;
  HrcNode_add_define(n, d[0]);
  // The maker holds made and d by reference, so both must outlive the node's last read; they do,
  // as the node is destroyed at the end of this test.
  HrcNode_defer_list(n, HRC_LIST_DEFINES, [&](std::vector<void*>& out) {
    // Counts the runs, so a list made twice is noticed even if its elements look right.
    ++made;
    out.push_back(d[1]);
  });
  // An access that reads the defines runs the maker here, between d[0] and d[2]. With "none" it
  // waits for the count below. The order and the single run must be the same either way.
  GetParam().touch(n);
  HrcNode_add_define(n, d[2]);
  EXPECT_EQ(HrcNode_get_defines_num(n), 3);
  HrcNode_add_define(n, d[3]);
  EXPECT_EQ(elements(HrcNode_get_defines(n)), (std::vector<Node*>{d[0], d[1], d[2], d[3]}));
  // d[1] came from the maker, and is found by name like an element added directly.
  EXPECT_EQ(HrcNode_find_define(n, atom("d1")), d[1]);
  EXPECT_EQ(made, 1);
  HrcNode_destroy(n);
}

// The table is shared by both tests above. "none" is the base case, and "other list" reads a list
// that is not being filled.
INSTANTIATE_TEST_SUITE_P(
    Accesses, InterleavedAccessTable,
    ::testing::Values(InterleavedAccess{"none", [](HrcNode*) {}},
                      InterleavedAccess{"iterate", [](HrcNode* n) { (void)HrcNode_get_defines(n); }},
                      InterleavedAccess{"list", [](HrcNode* n) { (void)HrcNode_get_list(n, HRC_LIST_DEFINES); }},
                      InterleavedAccess{"count", [](HrcNode* n) { (void)HrcNode_get_symbols_num(n); }},
                      InterleavedAccess{"copy", [](HrcNode* n) { HrcNode_destroy(HrcNode_copy(n)); }},
                      InterleavedAccess{"other list", [](HrcNode* n) { (void)HrcNode_get_state_variables(n); }}),
    [](const ::testing::TestParamInfo<InterleavedAccess>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "other list"
      // becomes other_list.
      std::string name = info.param.label;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// Deferred elements a list is released with unread are never made; a second
// deferral makes the first one's elements, which come before its own.
TEST_F(HrcNodeTest, DeferredElementsReleasedUnreadAreNeverMade) {
  int made = 0;
  // The returned function copies the element pointer, since the parameter is gone once maker
  // returns, but shares the counter by reference.
  auto maker = [&](Node* element) {
    return [&made, element](std::vector<void*>& out) {
      ++made;
      out.push_back(element);
    };
  };
  HrcNode* n = HrcNode_create(env_);
  HrcNode_defer_list(n, HRC_LIST_DEFINES, [&](std::vector<void*>&) { ++made; });
  HrcNode_destroy(n);
  EXPECT_EQ(made, 0);
  n = HrcNode_create(env_);
  HrcNode_defer_list(n, HRC_LIST_DEFINES, [&](std::vector<void*>&) { ++made; });
  // The count is 1 after this call and the cleanup together, as a replacement has to make the old
  // elements before it can release them.
  HrcNode_replace_defines(n, Olist_create());
  HrcNode_cleanup(n);
  EXPECT_EQ(made, 1);  // the replacement read the old list; the cleanup found nothing deferred
  Node* first = pair(atom("first"), boolean());
  Node* second = pair(atom("second"), boolean());
  HrcNode_defer_list(n, HRC_LIST_DEFINES, maker(first));
  // made goes from 1 to 2 here, because the second deferral runs the first maker. The read below
  // runs the second one, which gives 3.
  HrcNode_defer_list(n, HRC_LIST_DEFINES, maker(second));
  EXPECT_EQ(made, 2);
  EXPECT_EQ(elements(HrcNode_get_defines(n)), (std::vector<Node*>{first, second}));
  EXPECT_EQ(made, 3);
  HrcNode_destroy(n);
}

// A read whose making throws (out of memory) keeps the list deferred: the
// next read makes it whole, in its place, instead of finding it empty.
TEST_F(HrcNodeTest, DeferredElementsSurviveAMakeThatThrows) {
  HrcNode* n = HrcNode_create(env_);
  Node* before = pair(atom("before"), boolean());
  Node* deferred = pair(atom("deferred"), boolean());
  Node* after = pair(atom("after"), boolean());
  HrcNode_add_define(n, before);
  int calls = 0;
  HrcNode_defer_list(n, HRC_LIST_DEFINES, [&](std::vector<void*>& out) {
    // The first run throws before adding anything and the second delivers the element.
    if (++calls == 1) throw std::bad_alloc();
    out.push_back(deferred);
  });
  // Appended while the deferral is still open, so the deferred element has to be placed before
  // this one later.
  HrcNode_add_define(n, after);
  // The exception comes out of the getter. The next count is 3: before, deferred and after, with
  // neither of the added ones lost or doubled.
  EXPECT_THROW(HrcNode_get_defines_num(n), std::bad_alloc);
  EXPECT_EQ(HrcNode_get_defines_num(n), 3);
  EXPECT_EQ(elements(HrcNode_get_defines(n)), (std::vector<Node*>{before, deferred, after}));
  EXPECT_EQ(calls, 2);
  HrcNode_destroy(n);
}

// A list replaced while appends are pending gives back the old elements (the
// pending ones too) and keeps only the new list.
TEST_F(HrcNodeTest, ReplacingAListDropsItsPendingElements) {
  HrcNode* n = HrcNode_create(env_);
  // Not read before the replacement, so this pair is still pending when its list is swapped.
  HrcNode_add_define(n, pair(atom("old"), boolean()));
  Node* kept = pair(atom("new"), boolean());
  Olist* fresh = Olist_create();
  Olist_append(fresh, kept);
  HrcNode_replace_defines(n, fresh);
  EXPECT_EQ(elements(HrcNode_get_defines(n)), (std::vector<Node*>{kept}));
  EXPECT_EQ(HrcNode_get_defines_num(n), 1);
  // The same for an assignment, where the record kept for x has to go along with the list;
  // otherwise the init() asked for below would be refused.
  HrcNode_add_init_assign(n, assign(atom("x"), op(FALSEEXP, nullptr)));
  Olist* none = Olist_create();
  HrcNode_replace_init_assigns(n, none);
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_init_assigns(n)));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("x"), SMALLINIT));
  HrcNode_destroy(n);
}

// Assignments already recorded for one name, and whether one more of the kind asked may be
// declared.
struct AssignCase {
  const char* name;
  std::vector<int> recorded;  // kinds added first, in order
  int asked;
  bool allowed;
};

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class AssignTable : public HrcTestEnv, public ::testing::WithParamInterface<AssignCase> {};

// Gives the list that holds a kind of assignment. Any value other than SMALLINIT and NEXT falls
// through to the plain assignments, so pass one of the three kinds.
HrcListId assign_list(int kind) {
  return kind == SMALLINIT ? HRC_LIST_INIT_ASSIGNS : kind == NEXT ? HRC_LIST_NEXT_ASSIGNS : HRC_LIST_INVAR_ASSIGNS;
}

// Assignments added, or deferred to the first read, answer alike; so does a
// copy.
TEST_P(AssignTable, CanDeclareAssignFollowsTheRecordedKinds) {
  // Runs each row twice on a fresh node: once with the assignments added at once, once with makers
  // that wait for the first read.
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "added");
    HrcNode* n = HrcNode_create(env_);
    Node* x = atom("x");
    for (int kind : GetParam().recorded) {
      Node* a = assign(x, num(0));
      if (deferred) {
        // The maker copies the pointer a, which is a variable of this loop step and gone by the
        // time the maker runs.
        HrcNode_defer_list(n, assign_list(kind), [a](std::vector<void*>& out) { out.push_back(a); });
      } else if (kind == SMALLINIT) {
        HrcNode_add_init_assign(n, a);
      } else if (kind == NEXT) {
        HrcNode_add_next_assign(n, a);
      } else {
        HrcNode_add_invar_assign(n, a);
      }
    }
    // Taken before anything has read n, so the copy starts from lists that are still deferred and
    // must answer like the source.
    HrcNode* copy = deferred ? HrcNode_copy(n) : nullptr;
    EXPECT_EQ(HrcNode_can_declare_assign(n, x, GetParam().asked), GetParam().allowed);
    // The record is kept per name: whatever x has, a name without assignments is free for the kind
    // asked.
    EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("other"), GetParam().asked));
    if (copy != nullptr) {
      EXPECT_EQ(HrcNode_can_declare_assign(copy, x, GetParam().asked), GetParam().allowed);
      HrcNode_destroy(copy);
    }
    HrcNode_destroy(n);
  }
}

// The rule behind the rows: a name may have one init() and one next(), in either order, but no
// second of the same kind. A plain assignment shuts out both, and is itself refused once either is
// there.
const AssignCase kAssignCases[] = {
    {"NoneThenInit", {}, SMALLINIT, true},
    {"InitThenNext", {SMALLINIT}, NEXT, true},
    {"NextThenInit", {NEXT}, SMALLINIT, true},
    {"InitTwice", {SMALLINIT}, SMALLINIT, false},
    {"NextTwice", {NEXT}, NEXT, false},
    {"InitThenPlain", {SMALLINIT}, INVAR, false},
    {"PlainThenInit", {INVAR}, SMALLINIT, false},
    {"PlainThenNext", {INVAR}, NEXT, false},
    {"BothThenInit", {SMALLINIT, NEXT}, SMALLINIT, false},
    {"BothThenNext", {NEXT, SMALLINIT}, NEXT, false},
    {"BothThenPlain", {SMALLINIT, NEXT}, INVAR, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AssignTable, ::testing::ValuesIn(kAssignCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HrcNodeTest, ReplacingAssignmentsKeepsTheHashInAgreement) {
  HrcNode* n = HrcNode_create(env_);
  Node* x = atom("x");
  Node* y = atom("y");
  // Recording next() before init() makes the later removal take away the kind that was entered
  // first while the other must survive.
  HrcNode_add_next_assign(n, assign(x, num(1)));  // first kind of x: next
  HrcNode_add_init_assign(n, assign(x, num(0)));
  HrcNode_add_next_assign(n, assign(y, num(2)));

  // Dropping the next assignments leaves x's init() as its only kind and y free.
  HrcNode_replace_next_assigns(n, Olist_create());
  EXPECT_FALSE(HrcNode_can_declare_assign(n, x, SMALLINIT));
  // x is left with its init(), so a next() is possible again and a second init() is not. y had
  // just a next(), so even a plain assignment is allowed.
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, NEXT));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, y, INVAR));

  // Installing a list records its elements.
  Olist* plain = Olist_create();
  Olist_append(plain, assign(y, num(3)));
  // y was free until now; the plain assignment in the new list is recorded as if it had been
  // added, and a next() is refused.
  HrcNode_replace_invar_assigns(n, plain);
  EXPECT_FALSE(HrcNode_can_declare_assign(n, y, NEXT));
  // Takes away the last kind recorded for x, after which a plain assignment is allowed too.
  HrcNode_replace_init_assigns(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, INVAR));
  HrcNode_destroy(n);
}

// Deferred assignments enter the hash when made, whichever list is read
// first: replacing one kind's list leaves the other kind recorded.
TEST_F(HrcNodeTest, DeferredAssignmentsKeepTheHashInAgreement) {
  // Each round drops one of the two deferred kinds and checks that the other is still recorded.
  for (const HrcListId replaced : {HRC_LIST_INIT_ASSIGNS, HRC_LIST_NEXT_ASSIGNS}) {
    HrcNode* n = HrcNode_create(env_);
    Node* x = atom("x");
    Node* init = assign(x, num(0));
    Node* next = assign(x, num(1));
    HrcNode_defer_list(n, HRC_LIST_INIT_ASSIGNS, [init](std::vector<void*>& out) { out.push_back(init); });
    HrcNode_defer_list(n, HRC_LIST_NEXT_ASSIGNS, [next](std::vector<void*>& out) { out.push_back(next); });
    // True in the round that replaces the next() list, where the init() is what remains.
    const bool init_kept = replaced == HRC_LIST_NEXT_ASSIGNS;
    if (init_kept)
      HrcNode_replace_next_assigns(n, Olist_create());
    else
      HrcNode_replace_init_assigns(n, Olist_create());
    // The dropped kind may be declared again and the kept one may not. When the init() list is
    // replaced, init_kept is false: SMALLINIT is allowed and NEXT refused. INVAR is refused in
    // both rounds, since one kind is left.
    EXPECT_EQ(HrcNode_can_declare_assign(n, x, SMALLINIT), !init_kept);
    EXPECT_EQ(HrcNode_can_declare_assign(n, x, NEXT), init_kept);
    EXPECT_FALSE(HrcNode_can_declare_assign(n, x, INVAR));
    // The kept list must still hold its own pair, not just an entry in the hash.
    EXPECT_EQ(elements(init_kept ? HrcNode_get_init_assigns(n) : HrcNode_get_next_assigns(n)),
              (std::vector<Node*>{init_kept ? init : next}));
    HrcNode_destroy(n);
  }
}

// Deferring one assignment list makes no other one: each kind waits for the
// first read of any assignment list or of the hash, which makes them all.
TEST_F(HrcNodeTest, DeferringAnAssignmentListMakesNoOtherOne) {
  // run is a std::function because two of the reads capture the helper below, which a plain
  // function pointer cannot do.
  struct Read {
    const char* name;
    std::function<bool(HrcNode*, Node*)> run;  // true: x's init() and next() are listed
  };
  // The size is tested first, so all[0] is not touched when the list is empty.
  auto listed = [this](OlistIter it, Node* x) {
    std::vector<Node*> all = elements(it);
    return all.size() == 1 && car(all[0]) == x;
  };
  // Each entry is one way to be the first reader. The first asks the hash and is negated, since a
  // next() already listed for x means it cannot be declared.
  const Read reads[] = {
      {"can declare", [](HrcNode* n, Node* x) { return !HrcNode_can_declare_assign(n, x, NEXT); }},
      {"init list", [&](HrcNode* n, Node* x) { return listed(HrcNode_get_init_assigns(n), x); }},
      {"next list", [&](HrcNode* n, Node* x) { return listed(HrcNode_get_next_assigns(n), x); }},
      {"next count", [](HrcNode* n, Node*) { return Olist_get_size(HrcNode_get_list(n, HRC_LIST_NEXT_ASSIGNS)) == 1; }},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.name);
    HrcNode* n = HrcNode_create(env_);
    Node* x = atom("x");
    int made = 0;
    // Counts each run, so the total shows how many of the two lists have been made.
    auto maker = [&made](Node* a) {
      return [&made, a](std::vector<void*>& out) {
        ++made;
        out.push_back(a);
      };
    };
    HrcNode_defer_list(n, HRC_LIST_INIT_ASSIGNS, maker(assign(x, num(0))));
    HrcNode_defer_list(n, HRC_LIST_NEXT_ASSIGNS, maker(assign(x, num(1))));
    // Two deferrals in a row have run neither maker, so the second did not force the first.
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(read.run(n, x));
    // A read of one kind has made both, which keeps the hash complete for the questions that
    // follow.
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(HrcNode_can_declare_assign(n, x, SMALLINIT));
    EXPECT_FALSE(HrcNode_can_declare_assign(n, x, NEXT));
    HrcNode_destroy(n);
  }
}

TEST_F(HrcNodeTest, PlainAssignmentOverAnExistingEntryIsFatal) {
  HrcNode* n = HrcNode_create(env_);
  HrcNode_add_init_assign(n, assign(atom("x"), num(0)));
  // GoogleTest runs the statement in a child process, where the program ends with code 4. The node
  // in this process is untouched and can be destroyed as usual.
  EXPECT_EXIT(HrcNode_add_invar_assign(n, assign(atom("x"), num(1))), ::testing::ExitedWithCode(4),
              "reached invalid code");
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, FindsVariablesDefinesAndParametersByNormalisedName) {
  HrcNode* n = HrcNode_create(env_);
  // Two variables share the name v, so the result of the search shows which list is tried first.
  Node* s = pair(atom("v"), boolean());
  Node* f = pair(atom("v"), boolean());
  Node* i = pair(atom("w"), boolean());
  // Input, frozen, state: the reverse of the order in which the search prefers them, so the order
  // of adding cannot explain the results.
  HrcNode_add_input_variable(n, i);
  HrcNode_add_frozen_variable(n, f);
  HrcNode_add_state_variable(n, s);
  Node* d = pair(atom("d"), num(1));
  HrcNode_add_define(n, d);
  Node* p = pair(atom("p"), nullptr);
  HrcNode_add_formal_parameter(n, p);

  EXPECT_EQ(HrcNode_find_variable(n, atom("v")), s);  // state before frozen
  EXPECT_EQ(HrcNode_find_variable(n, atom("w")), i);  // input found last
  // Looks in the frozen list alone and so finds the pair that the general search passes over. In
  // the same way w, an input, is not found as VAR.
  EXPECT_EQ(HrcNode_find_var_by_type(n, atom("v"), FROZENVAR), f);
  EXPECT_EQ(HrcNode_find_var_by_type(n, atom("w"), VAR), nullptr);
  // An unshared name with the same content normalises to the same name.
  EXPECT_EQ(HrcNode_find_define(n, NodeMgr_new_node(nm_, ATOM, node_get_left(atom("d")), nullptr)), d);
  EXPECT_EQ(HrcNode_find_formal_parameter(n, atom("p")), p);
  // d exists, but as a define; the search for parameters does not look there.
  EXPECT_EQ(HrcNode_find_formal_parameter(n, atom("d")), nullptr);

  // DEFINE is not a kind of variable, so the call raises an error. The catch returns false because
  // its body did not run to the end.
  const bool completed = ErrorMgr_catch(errmgr_, [&] { HrcNode_find_var_by_type(n, atom("v"), DEFINE); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("HrcNode: 113 is not a valid variable type!"), std::string::npos);
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, CopyRecurKeepsShapeOrderAndCopiesOwnedPairs) {
  HrcNode* root = main_root();
  HrcNode_set_lineno(root, 7);
  Node* var = pair(atom("x"), boolean());
  // One element of several kinds follows, since a copy treats them differently: variables get new
  // pairs, specifications are shared.
  HrcNode_add_state_variable(root, var);
  HrcNode_add_init_assign(root, assign(atom("x"), op(FALSEEXP, nullptr)));
  HrcNode_add_ctl_spec(root, spec(atom("x")));
  HrcNode* a = instance(root, "ma", "a", {atom("x")});
  instance(root, "mb", "b");
  instance(a, "leaf", "l");

  HrcNode* copy = HrcNode_copy_recur(root);
  EXPECT_TRUE(HrcNode_is_root(copy));
  EXPECT_EQ(HrcNode_get_lineno(copy), 7);
  const auto src_kids = children(root);
  const auto copy_kids = children(copy);
  // Stops the test here if a child is missing, as the checks below index both.
  ASSERT_EQ(copy_kids.size(), 2u);
  EXPECT_EQ(HrcNode_get_instance_name(copy_kids[0]), atom("b"));  // most recent first, like the source
  EXPECT_EQ(HrcNode_get_instance_name(copy_kids[1]), atom("a"));
  // The copied child must point to the copied root; a link back to the source would tie the two
  // trees together.
  EXPECT_EQ(HrcNode_get_parent(copy_kids[1]), copy);
  ASSERT_EQ(children(copy_kids[1]).size(), 1u);
  EXPECT_NE(copy_kids[1], src_kids[1]);

  Node* copied_var = elements(HrcNode_get_state_variables(copy)).at(0);
  // The pair is new but its halves, the name and the type, are the same shared nodes as in the
  // source.
  EXPECT_NE(copied_var, var);
  EXPECT_EQ(node_get_left(copied_var), atom("x"));
  EXPECT_EQ(node_get_right(copied_var), boolean());
  // Specifications are compared by pointer: both trees list the same nodes.
  EXPECT_EQ(elements(HrcNode_get_ctl_specs(copy)), elements(HrcNode_get_ctl_specs(root)));
  Node* actual = elements(HrcNode_get_actual_parameters(copy_kids[1])).at(0);
  EXPECT_EQ(node_get_left(actual), atom("x"));
  // The record of assignments is carried over as well, so the copy refuses a second init() for x.
  EXPECT_FALSE(HrcNode_can_declare_assign(copy, atom("x"), SMALLINIT));

  // Copies a single node under a new module name. The source has a child, l, but the copy is a
  // leaf.
  HrcNode* renamed = HrcNode_copy_rename(a, atom("other"));
  EXPECT_EQ(HrcNode_get_name(renamed), atom("other"));
  EXPECT_TRUE(HrcNode_is_leaf(renamed));
  HrcNode_destroy(renamed);

  // Destroying the copy leaves the source intact.
  HrcNode_destroy_recur(copy);
  // Reads the name through the source's own pair, which would fail if the copy had shared and
  // released it.
  EXPECT_EQ(node_get_left(elements(HrcNode_get_state_variables(root)).at(0)), atom("x"));
}

TEST_F(HrcNodeTest, SearchesTheTreeByInstanceAndModuleName) {
  HrcNode* root = main_root();
  // The tree: main holds m and n, both of module sub; m holds s of module leaf, and n holds
  // another sub called inner.
  HrcNode* m = instance(root, "sub", "m");
  HrcNode* s = instance(m, "leaf", "s");
  HrcNode* n = instance(root, "sub", "n");
  instance(n, "sub", "inner");  // below a match: not reported

  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(root, atom("s")), s);
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(root, atom("zz")), nullptr);
  // Searches by module name and reaches s, which lies two levels down.
  EXPECT_EQ(HrcNode_find_module_node(root, atom("leaf")), s);
  EXPECT_EQ(HrcNode_get_root(s), root);

  // The search does not go below a match, so inner is left out although its module is sub too.
  Olist* found = HrcNode_find_module_instances(root, atom("sub"));
  std::vector<HrcNode*> got;
  for (OlistIter it = Olist_first(found); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    got.push_back(static_cast<HrcNode*>(OlistIter_element(it)));
  }
  EXPECT_EQ(got, (std::vector<HrcNode*>{n, m}));  // children in stack order
  // The list belongs to the caller. The nodes in it are still part of the tree and are not
  // destroyed with it.
  Olist_destroy(found);

  EXPECT_EQ(HrcNode_get_context(root), nullptr);
  EXPECT_EQ(wff(HrcNode_get_context(s)), "m.s");
  // The chain starts from a null left end and takes one step for each level from the root: m
  // first, then s.
  EXPECT_EQ(HrcNode_get_context_dot_chain(s), dot(dot(nullptr, atom("m")), atom("s")));
}

TEST_F(HrcNodeTest, UnlinkAndCleanupReleaseWhatTheyShould) {
  HrcNode* root = main_root();
  HrcNode* a = instance(root, "ma", "a", {atom("x"), atom("y")});
  instance(root, "mb", "b");
  // Unlinking detaches the child without destroying it. Parent, instance name and actual
  // parameters describe the link and are cleared; from here on the test owns the node and destroys
  // it below.
  HrcNode_unlink_child(root, a);
  EXPECT_EQ(children(root).size(), 1u);
  EXPECT_EQ(HrcNode_get_parent(a), nullptr);
  EXPECT_EQ(HrcNode_get_instance_name(a), nullptr);
  EXPECT_EQ(HrcNode_get_actual_parameters_num(a), 0);
  HrcNode_destroy_recur(a);

  HrcNode_add_define(root, pair(atom("d"), num(1)));
  HrcNode_add_next_assign(root, assign(atom("x"), num(1)));
  // The value does not matter here, as long as it is not null, so that the cleanup has something
  // to clear.
  HrcNode_set_undef(root, root);
  // Empties the node but keeps it alive: the remaining child b, the name and the lists go, and
  // root can still be used.
  HrcNode_cleanup(root);
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_EQ(HrcNode_get_name(root), nullptr);
  EXPECT_EQ(HrcNode_get_undef(root), nullptr);
  EXPECT_EQ(HrcNode_get_defines_num(root), 0);
  // The next() recorded for x has gone with its list.
  EXPECT_TRUE(HrcNode_can_declare_assign(root, atom("x"), NEXT));
}

// A module name with an optional suffix, and the name made from them.
struct ModuleNameCase {
  const char* module;
  const char* suffix;  // null: no suffix
  const char* expected;
};

void PrintTo(const ModuleNameCase& c, std::ostream* os) { *os << c.expected; }

class ModuleNameTable : public HrcTestEnv, public ::testing::WithParamInterface<ModuleNameCase> {};

TEST_P(ModuleNameTable, MakesFreshModuleNames) {
  HrcNode* n = HrcNode_create(env_);
  HrcNode_set_name(n, atom(GetParam().module));
  Node* suffix = GetParam().suffix != nullptr ? atom(GetParam().suffix) : nullptr;
  // Atoms are shared, so comparing the pointers compares the text.
  EXPECT_EQ(HrcNode_make_module_name(n, suffix), atom(GetParam().expected));
  HrcNode_destroy(n);
}

// Dots become underscores in the name and in the suffix, and one underscore joins the two. With a
// quoted name each quote turns into an underscore as well: "q.m" gives _q_m_, the suffix makes it
// _q_m__x, and the result is put in quotes again.
const ModuleNameCase kModuleNames[] = {
    {"my.mod", "x", "my_mod_x"},
    {"my.mod", nullptr, "my_mod"},
    {"plain", "s.t", "plain_s_t"},
    {"\"q.m\"", "x", "\"_q_m__x\""},
};

// No name function is given, so the cases are numbered; PrintTo shows the expected name when one
// fails.
INSTANTIATE_TEST_SUITE_P(Names, ModuleNameTable, ::testing::ValuesIn(kModuleNames));

TEST_F(HrcNodeTest, NameUtilitiesRewriteDottedNames) {
  Node* a = atom("a");
  // Dotted names nest to the left: a.b.c is the pair of a.b and c.
  Node* abc = dot(dot(a, atom("b")), atom("c"));
  // Removing a from a.b.c rebuilds the rest as b.c. A prefix that does not match leaves the name
  // as it is, and a null name stays null.
  EXPECT_EQ(Hrc_strip_context_prefix(nm_, abc, a), dot(atom("b"), atom("c")));
  EXPECT_EQ(Hrc_strip_context_prefix(nm_, abc, atom("zz")), abc);
  EXPECT_EQ(Hrc_strip_context_prefix(nm_, nullptr, a), nullptr);

  // The context is the left part of the outermost dot; a plain atom has none.
  EXPECT_EQ(Hrc_get_name_context(abc), dot(a, atom("b")));
  EXPECT_EQ(Hrc_get_name_context(atom("x")), nullptr);
  // The left spine of a.b.c is the name itself, then a.b, then a. The atom c hangs on the right
  // and is not on it.
  EXPECT_TRUE(Hrc_is_in_left_spine(a, abc));
  EXPECT_TRUE(Hrc_is_in_left_spine(abc, abc));
  EXPECT_FALSE(Hrc_is_in_left_spine(atom("c"), abc));

  // A null left end marks a chain that starts at the root.
  Node* ctx = dot(nullptr, atom("m"));
  EXPECT_EQ(Hrc_join_context(env_, ctx, atom("x")), dot(ctx, atom("x")));
  // The null start of the second name is replaced by the context, so .x and x joined to .m give
  // the same result.
  EXPECT_EQ(Hrc_join_context(env_, ctx, dot(nullptr, atom("x"))), dot(ctx, atom("x")));
  // Without a node there is nothing to put in the context, so the result is null and not the
  // context itself.
  EXPECT_EQ(Hrc_make_context(env_, nullptr, ctx), nullptr);
  Node* inner = op(CONTEXT, atom("s"), atom("p"));
  // The prefix goes to the context half alone: s becomes .m.s, while the expression p stays
  // untouched.
  EXPECT_EQ(Hrc_make_context(env_, inner, ctx), op(CONTEXT, dot(ctx, atom("s")), atom("p")));
  // Starting from null, the context m and the name x become the chain .m.x.
  EXPECT_EQ(Hrc_context_to_dot_chain(nm_, nullptr, op(CONTEXT, atom("m"), atom("x"))),
            dot(dot(nullptr, atom("m")), atom("x")));

  Set* set = Set_make_empty();
  // The set returned by the call has to be used from then on, hence the assignment back to the
  // variable.
  set = Set_add_member(set, dot(dot(nullptr, atom("m")), atom("x")));
  set = Set_add_member(set, dot(dot(nullptr, atom("n")), atom("y")));
  // Of .m.x and .n.y just the first lies under .m. The filtered set is separate from its source,
  // and each is released by itself.
  Set* filtered = Hrc_filter_set_by_context(set, dot(nullptr, atom("m")));
  EXPECT_EQ(Set_get_size(filtered), 1);
  EXPECT_TRUE(Set_is_member(filtered, dot(dot(nullptr, atom("m")), atom("x"))));
  Set_release(filtered);
  Set_release(set);
}

}  // namespace
