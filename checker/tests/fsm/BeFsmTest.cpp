// The BE FSM made from a model's boolean FSM: init, invar and trans as BEs
// of the BE encoding, fairness BEs only for the propositional JUSTICE
// constraints, copies sharing the fairness list, and the product.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/be/be.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/fsm/ModelRoadEnv.h"

namespace {

// Builds a boolean FSM from a small model, turns it into a BE FSM and compares its parts with BEs
// made by hand. The setup() helper must succeed first, since it fills the encoder and FSM pointers
// that the other helpers and the tests use. BEs are compared by pointer, which works because the
// manager gives equal expressions the same node. Fairness travels as a node list whose cells carry
// BE pointers, so the tests cast when they build or read one.
const char kModel[] = R"(MODULE main
VAR
  a : boolean;
  b : boolean;
IVAR
  i : boolean;
INIT a
TRANS next(a) = (b xor i)
JUSTICE a
)";

class BeFsmTest : public ModelRoadEnv {
 protected:
  // Initialises the BE encoding before fetching the encoder, then commits the layers. Returns
  // false when a command fails or either object is absent, so callers assert on it before touching
  // the members.
  bool setup(const char* model) {
    if (!load(model, {"encode_variables", "build_boolean_model"})) return false;
    Enc_init_be_encoding(env);
    be_enc_ = get<BeEnc>(ENV_BE_ENCODER);
    for (const char* layer : {"model", "model_bool", "determ", "determ_bool"}) {
      // Which layers exist depends on the model, and some may already be in the encoding; the two
      // conditions skip a missing layer and avoid committing one twice.
      if (SymbTable_has_layer(get<SymbTable>(ENV_SYMB_TABLE), layer) && !BaseEnc_layer_occurs(be_enc_, layer)) {
        BaseEnc_commit_layer(be_enc_, layer);
      }
    }
    bool_fsm_ = get<BoolSexpFsm>(ENV_BOOL_FSM);
    return be_enc_ != nullptr && bool_fsm_ != nullptr;
  }
  Node* var(const char* name) {
    auto* nodes = get<NodeMgr>(ENV_NODE_MGR);
    UString* text = UStringMgr_find_string(get<UStringMgr>(ENV_USTRING_MANAGER), name);
    // A top-level name is the tree DOT(null, ATOM(text)); a bare ATOM would be a different node
    // and would not match the declared variable.
    return NodeMgr_find_node(nodes, DOT, nullptr, NodeMgr_find_node(nodes, ATOM, node_from_ptr(text), nullptr));
  }
  be_ptr be_var(const char* name) { return BeEnc_name_to_untimed(be_enc_, var(name)); }
  BeMgr* mgr() { return BeEnc_get_be_manager(be_enc_); }
  // The left field holds a BE rather than a node, hence the cast through void*.
  static be_ptr be_at(Node* cell) { return static_cast<be_ptr>(static_cast<void*>(node_get_left(cell))); }

  // Both pointers are borrowed from the environment; the tests do not destroy them.
  BeEnc* be_enc_ = nullptr;
  BoolSexpFsm* bool_fsm_ = nullptr;
};

TEST_F(BeFsmTest, SectionsAndPropositionalFairnessBecomeBes) {
  ASSERT_TRUE(setup(kModel));
  BeFsm* fsm = BeFsm_create_from_sexp_fsm(be_enc_, bool_fsm_);
  EXPECT_EQ(BeFsm_get_be_encoding(fsm), be_enc_);
  EXPECT_EQ(BeFsm_get_init(fsm), be_var("a"));
  // The model has no INVAR and boolean variables need no mask, so the invariant is plain true.
  EXPECT_EQ(BeFsm_get_invar(fsm), Be_true(mgr()));
  be_ptr next_a = BeEnc_var_curr_to_next(be_enc_, be_var("a"));
  // The operand order of the equivalence is not fixed, and the two orders may give different BEs,
  // so either one is accepted.
  be_ptr expected = Be_iff(mgr(), Be_xor(mgr(), be_var("b"), be_var("i")), next_a);
  be_ptr other_order = Be_iff(mgr(), next_a, Be_xor(mgr(), be_var("b"), be_var("i")));
  EXPECT_TRUE(BeFsm_get_trans(fsm) == expected || BeFsm_get_trans(fsm) == other_order);
  Node* fairness = BeFsm_get_fairness_list(fsm);
  ASSERT_EQ(node_list_length(fairness), 1);
  EXPECT_EQ(be_at(fairness), be_var("a"));

  BeFsm* copy = BeFsm_copy(fsm);
  EXPECT_EQ(BeFsm_get_fairness_list(copy), fairness) << "the copy shares the list";
  // Copy and original hold the same list, so destroying both must not release it twice. Destroying
  // null is accepted as well.
  BeFsm_destroy(copy);
  BeFsm_destroy(fsm);
  BeFsm_destroy(nullptr);
}

TEST_F(BeFsmTest, TemporalJusticeIsLeftOutWithAWarning) {
  ASSERT_TRUE(setup(kModel));
  BoolSexpFsm* changed = BoolSexpFsm_copy(bool_fsm_);
  auto* nodes = get<NodeMgr>(ENV_NODE_MGR);
  Node* g_b = NodeMgr_find_node(nodes, OP_GLOBAL, var("b"), nullptr);
  // The list is [a, G b, b]. The temporal entry at index 1 is dropped, the index the warning must
  // name, and [a, b] remains in the original order.
  Node* justice = NodeMgr_cons(nodes, var("a"), NodeMgr_cons(nodes, g_b, NodeMgr_cons(nodes, var("b"), nullptr)));
  FlatHierarchy_set_justice(SexpFsm_get_hierarchy(changed), justice);
  // The warning goes to the logger: capture it in a temporary file.
  OStream* log = Logger_get_ostream(get<Logger>(ENV_LOGGER));
  // The logger's own stream is kept aside and put back before the temporary file is closed;
  // otherwise the logger would go on writing to a closed FILE.
  std::FILE* saved = OStream_release_stream(log);
  std::FILE* captured = std::tmpfile();
  OStream_set_stream(log, captured);
  // Verbosity is raised for the conversion alone, so no other logging gets into the capture.
  set_verbose_level(env, 1);
  BeFsm* fsm = nullptr;
  ASSERT_TRUE(guarded([&] { fsm = BeFsm_create_from_sexp_fsm(be_enc_, changed); }));
  set_verbose_level(env, 0);
  // Buffered text must reach the temporary file before it is detached and read.
  OStream_flush(log);
  OStream_release_stream(log);
  OStream_set_stream(log, saved);
  std::string logged;
  std::rewind(captured);
  for (int c; (c = std::fgetc(captured)) != EOF;) logged.push_back(static_cast<char>(c));
  std::fclose(captured);
  Node* fairness = BeFsm_get_fairness_list(fsm);
  ASSERT_EQ(node_list_length(fairness), 2);
  EXPECT_EQ(be_at(fairness), be_var("a"));
  EXPECT_EQ(be_at(node_get_right(fairness)), be_var("b"));
  EXPECT_NE(logged.find("One offending fairness formula contains one or more temporal operators.\n"
                       "  The offending formula has been found at index [1] into the fairness list.\n"),
            std::string::npos)
      << logged;
  BeFsm_destroy(fsm);
  BoolSexpFsm_destroy(changed);
}

TEST_F(BeFsmTest, NoJusticeGivesAnEmptyFairnessList) {
  ASSERT_TRUE(setup("MODULE main\nVAR a : boolean;\nTRANS next(a) = !a\n"));
  BeFsm* fsm = BeFsm_create_from_sexp_fsm(be_enc_, bool_fsm_);
  // An empty fairness list is a null pointer, not a list with a true entry.
  EXPECT_EQ(BeFsm_get_fairness_list(fsm), nullptr);
  BeFsm_destroy(fsm);
}

TEST_F(BeFsmTest, ProductPutsTheOtherFairnessFirstReversed) {
  ASSERT_TRUE(setup(kModel));
  auto* nodes = get<NodeMgr>(ENV_NODE_MGR);
  auto as_node = [](be_ptr be) { return static_cast<Node*>(static_cast<void*>(be)); };
  be_ptr a = be_var("a"), b = be_var("b"), i = be_var("i");
  // Left has init a, invar true, trans b and fairness [a]; right has init b, invar i, trans true
  // and fairness [b, i].
  BeFsm* left = BeFsm_create(be_enc_, a, Be_true(mgr()), b, NodeMgr_cons(nodes, as_node(a), nullptr));
  BeFsm* right = BeFsm_create(be_enc_, b, i, Be_true(mgr()),
                              NodeMgr_cons(nodes, as_node(b), NodeMgr_cons(nodes, as_node(i), nullptr)));
  // The product is stored in left. Right's fairness entries are put in front one at a time: [a]
  // becomes [b, a], then [i, b, a].
  BeFsm_apply_synchronous_product(left, right);
  Node* fairness = BeFsm_get_fairness_list(left);
  ASSERT_EQ(node_list_length(fairness), 3);
  EXPECT_EQ(be_at(fairness), i);
  EXPECT_EQ(be_at(node_get_right(fairness)), b);
  EXPECT_EQ(be_at(node_get_right(node_get_right(fairness))), a);
  // Conjunction with true gives back the other operand, so invar is i itself and trans is b
  // itself; only init becomes a real AND.
  EXPECT_EQ(BeFsm_get_init(left), Be_and(mgr(), a, b));
  EXPECT_EQ(BeFsm_get_invar(left), i);
  EXPECT_EQ(BeFsm_get_trans(left), b);
  BeFsm_destroy(left);
  BeFsm_destroy(right);
}

}  // namespace
