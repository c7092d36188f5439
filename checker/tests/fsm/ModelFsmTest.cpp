// The model-building back ends on small SMV models: the scalar FSM stored by
// build_flat_model, the boolean FSM with its masks and determinization layer,
// the BDD FSM with its clusters, fairness lists and transition ordering, the
// refusals of infinite-precision models, and the boolean model writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/fsm/ModelRoadEnv.h"

namespace {

// Takes SMV models through the build commands and inspects the scalar, boolean and BDD FSMs left
// in the environment. Some tests skip the last command and call the FSM builder directly, to
// compare relations made at once with those made on first read, or to see an error raised.
// Expressions are compared as printed text, and BDDs by pointer, since equal functions share one
// node in a manager. References obtained from the BDD calls are freed by the tests, as are the
// FSMs and cluster lists they create.
const char kModel[] = R"(MODULE main
VAR
  x : boolean;
  s : {a, b, c};
  n : 0..3;
IVAR
  i : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := !x;
  init(n) := 0;
  next(n) := case n < 3 : n + 1; TRUE : 0; esac;
INVAR s != c | x
TRANS next(s) != s | i
JUSTICE x
JUSTICE n = 2
)";

// The helpers look names up in the managers and symbol table of the current environment, so they
// are useful only after load(). Nodes obtained before a reset must not be carried across it.
class ModelFsmTest : public ModelRoadEnv {
 protected:
  // The flat name of a top-level variable.
  Node* var(const char* name) {
    auto* nodes = get<NodeMgr>(ENV_NODE_MGR);
    UString* text = UStringMgr_find_string(get<UStringMgr>(ENV_USTRING_MANAGER), name);
    return NodeMgr_find_node(nodes, DOT, nullptr, NodeMgr_find_node(nodes, ATOM, node_from_ptr(text), nullptr));
  }
  // Counts occurrences by resuming one character after each match, so overlapping ones count too:
  // "aa" occurs twice in "aaa". The tests use it to show that a constraint appears exactly once,
  // neither lost nor repeated.
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Strips the wrapper the parser puts around an expression, then the CONTEXT below it; the order
  // follows the nesting. The result is flattened so that its names are the declared variables'
  // nodes and the encoder can resolve them.
  Node* parse(const char* text) {
    Node* tree = nullptr;
    EXPECT_EQ(Parser_read_next_expr_from_string(env, text, &tree), 0) << text;
    if (tree != nullptr && (node_get_type(tree) == NEXTWFF || node_get_type(tree) == SIMPWFF)) tree = node_get_left(tree);
    if (tree != nullptr && node_get_type(tree) == CONTEXT) tree = node_get_right(tree);
    return Compile_flatten_expr(get<SymbTable>(ENV_SYMB_TABLE), tree, nullptr);
  }
};

TEST_F(ModelFsmTest, FlatModelStoresTheScalarFsm) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_flat_model"}));
  auto* fsm = get<SexpFsm>(ENV_SEXP_FSM);
  ASSERT_NE(fsm, nullptr);
  EXPECT_EQ(CompileStatus_get_build_flat_model(env), 1);
  // Assignments can be read per variable, with init and next kept apart and in the form in which
  // the model writes them.
  EXPECT_EQ(text(SexpFsm_get_var_init(fsm, var("x"))), "init(x) := FALSE");
  EXPECT_EQ(text(SexpFsm_get_var_trans(fsm, var("x"))), "next(x) := !x");
  // The count is 1 rather than "found", so a section conjoined twice would fail.
  EXPECT_EQ(count(text(SexpFsm_get_invar(fsm)), "(s != c | x)"), 1);
  EXPECT_EQ(count(text(SexpFsm_get_trans(fsm)), "next(s) != s"), 1);
  // The model has no constraint on inputs alone, and that section is null rather than a true
  // expression.
  EXPECT_EQ(SexpFsm_get_input(fsm), nullptr);
  EXPECT_EQ(text(SexpFsm_get_justice(fsm)), "x, n = 2") << "fairness lists are kept as they are";
  // The input i is listed along with x, s and n.
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(fsm)), 4);
}

TEST_F(ModelFsmTest, BooleanFsmAddsMasksAndTheDeterminizationLayer) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_flat_model", "build_boolean_model"}));
  auto* fsm = get<SexpFsm>(ENV_BOOL_FSM);
  ASSERT_NE(fsm, nullptr);
  EXPECT_TRUE(SexpFsm_is_boolean(fsm));
  EXPECT_EQ(CompileStatus_get_build_bool_model(env), 1);
  // s has three values on two bits: its mask is the first conjunct of INVAR.
  auto* bool_enc = get<BoolEnc>(ENV_BOOL_ENCODER);
  // Two bits have four codes and s uses three values, so the mask keeps out what the bits could
  // express beyond a, b and c.
  Node* mask = BoolEnc_get_var_mask(bool_enc, var("s"));
  Node* invar = SexpFsm_get_invar(fsm);
  ASSERT_EQ(node_get_type(invar), AND);
  // Compared by pointer: the FSM must use the encoder's own mask node, placed as the left child of
  // the top AND.
  EXPECT_EQ(node_get_left(invar), mask);
  EXPECT_EQ(text(SexpFsm_get_justice(fsm)).find("n = 2"), std::string::npos) << "booleanized over bits";
  // Each assignment once, also after the scalar FSM's sections were re-read.
  EXPECT_EQ(count(text(SexpFsm_get_trans(fsm)), "next(x) <->"), 1) << text(SexpFsm_get_trans(fsm));
  // Triples stay scalar.
  EXPECT_EQ(text(SexpFsm_get_var_trans(fsm, var("x"))), "next(x) := !x");

  SymbTable* st = get<SymbTable>(ENV_SYMB_TABLE);
  EXPECT_TRUE(SymbTable_has_layer(st, "determ"));
  EXPECT_TRUE(SymbTable_class_contains_layer(st, "determ", nullptr));
  EXPECT_TRUE(SymbTable_class_contains_layer(st, "determ", "Artifacts Class"));
  // Having the layer in the symbol table is not enough; both encoders must hold it before
  // expressions that use its variables can be encoded.
  EXPECT_TRUE(BaseEnc_layer_occurs(bool_enc, "determ"));
  EXPECT_TRUE(BaseEnc_layer_occurs(get<BddEnc>(ENV_BDD_ENCODER), "determ"));
}

TEST_F(ModelFsmTest, BooleanOnlyModelHasTrueMasks) {
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\nIVAR b : boolean;\nTRANS next(a) = b\n",
                   {"encode_variables", "build_flat_model", "build_boolean_model"}));
  auto* fsm = get<SexpFsm>(ENV_BOOL_FSM);
  ASSERT_NE(fsm, nullptr);
  // With boolean variables only, no mask is conjoined, so the relation is the TRANS constraint
  // alone and the invariant is true.
  EXPECT_EQ(text(SexpFsm_get_trans(fsm)), "(next(a) <-> b)");
  EXPECT_TRUE(ExprMgr_is_true(get<ExprMgr>(ENV_EXPR_MANAGER), SexpFsm_get_invar(fsm)));
}

TEST_F(ModelFsmTest, BddFsmJusticeListIsReversed) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_model"}));
  EXPECT_NE(get<SexpFsm>(ENV_SEXP_FSM), nullptr) << "build_model creates the scalar FSM first";
  auto* fsm = get<BddFsm>(ENV_BDD_FSM);
  ASSERT_NE(fsm, nullptr);
  EXPECT_EQ(CompileStatus_get_build_model(env), 1);
  BddEnc* enc = get<BddEnc>(ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  JusticeList* justice = BddFsm_get_justice(fsm);
  FairnessListIterator it = FairnessList_begin(justice);
  ASSERT_FALSE(FairnessListIterator_is_end(it));
  // The model states JUSTICE x and then n = 2, so n = 2 comes first here.
  bdd_ptr first = JusticeList_get_p(justice, it);
  bdd_ptr n_is_2 = BddEnc_expr_to_bdd(enc, parse("n = 2"), nullptr);
  EXPECT_EQ(first, n_is_2);
  // Both BDDs were handed over with a reference, so both are released.
  bdd_free(dd, first);
  bdd_free(dd, n_is_2);
  it = FairnessListIterator_next(it);
  ASSERT_FALSE(FairnessListIterator_is_end(it));
  // Exactly two entries: the next step from the second one reaches the end.
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessListIterator_next(it)));
}

TEST_F(ModelFsmTest, BuildModelAfterResetBuildsANewScalarFsm) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_model"}));
  ASSERT_EQ(run("reset"), 0) << err();
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_model"}));
  EXPECT_EQ(CompileStatus_get_build_flat_model(env), 1);
  // An FSM kept from before the reset would still point to the earlier symbol table, so the test
  // compares it with the table now in the environment.
  EXPECT_EQ(SexpFsm_get_symb_table(get<SexpFsm>(ENV_SEXP_FSM)), get<SymbTable>(ENV_SYMB_TABLE));
}

TEST_F(ModelFsmTest, ClustersAreTheDistinctConjunctBdds) {
  ASSERT_TRUE(load(kModel, {"encode_variables"}));
  auto* builder = get<FsmBuilder>(ENV_FSM_BUILDER);
  BddEnc* enc = get<BddEnc>(ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  struct Case {
    const char* expr;
    int clusters;
    bool first_is_true;
  };
  // In "x & next(x) & x" the repeated x adds nothing, which leaves 2 clusters. In "x & TRUE &
  // next(x)" the true conjunct is dropped, again leaving 2. "TRUE" alone still gives one true
  // cluster, so the list is not empty even without a constraint.
  const Case cases[] = {
      {"TRUE", 1, true},
      {"TRUE & TRUE", 1, true},
      {"(x | next(x)) & (next(x) | x)", 1, false},  // two conjuncts, one BDD
      {"x & next(x) & x", 2, false},
      {"x & TRUE & next(x)", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    ClusterList* clusters = FsmBuilder_clusterize_expr(builder, enc, parse(c.expr));
    EXPECT_EQ(ClusterList_length(clusters), c.clusters);
    bdd_ptr rel = Cluster_get_trans(ClusterList_get_cluster(clusters, ClusterList_begin(clusters)));
    EXPECT_EQ(bdd_is_true(dd, rel) != 0, c.first_is_true);
    // The cluster's relation comes with its own reference, released separately from the list.
    bdd_free(dd, rel);
    ClusterList_destroy(clusters);
  }
}

// Under dynamic reordering an FSM's clusters are grouped when its relation
// is first read, once for the FSM and its copies; with reordering off at
// once. Either way the groups are the same BDDs in the same order, and so
// are the images.
TEST_F(ModelFsmTest, ClustersMadeOnFirstReadUnderDynamicReorderingAreTheSame) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_flat_model", "set conj_part_threshold 0"}));
  auto* builder = get<FsmBuilder>(ENV_FSM_BUILDER);
  BddEnc* enc = get<BddEnc>(ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SexpFsm* sexp = get<SexpFsm>(ENV_SEXP_FSM);
  // Collects the relations in list order as bare pointers without references. They stay valid only
  // while an FSM holds the clusters, so the FSMs are destroyed after the last comparison.
  auto clusters_of = [&](BddFsm* fsm) {
    std::vector<bdd_ptr> out;
    ClusterList* list = BddTrans_get_forward_clusters(BddFsm_get_trans(fsm));
    for (ClusterListIterator it = ClusterList_begin(list); !ClusterListIterator_is_end(list, it);
         it = ClusterListIterator_next(it)) {
      bdd_ptr rel = Cluster_get_trans(ClusterList_get_cluster(list, it));
      out.push_back(rel);
      bdd_free(dd, rel);  // the FSM keeps it
    }
    ClusterList_destroy(list);
    return out;
  };
  // Made while reordering is off, so its relation exists at once and serves as the reference for
  // the ones made late.
  BddFsm* eager = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_THRESHOLD);
  EXPECT_NE(eager->trans, nullptr);
  const std::vector<bdd_ptr> expected = clusters_of(eager);
  // With a single group, the comparison of order below would show nothing.
  ASSERT_GE(expected.size(), 2u);

  // Must come after the eager FSM is made and before the others, as the builder's choice depends
  // on this setting.
  dd_autodyn_enable(dd, 4);
  BddFsm* later = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_THRESHOLD);
  BddFsm* other = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_THRESHOLD);
  EXPECT_EQ(later->trans, nullptr);
  // Copied before anything has read the relation, so neither FSM has one yet and both depend on
  // the shared recipe.
  BddFsm* copy = BddFsm_copy(later);
  EXPECT_EQ(copy->trans, nullptr);
  // This first read, through the copy, is what makes the groups.
  EXPECT_EQ(clusters_of(copy), expected);
  ASSERT_NE(later->trans_recipe, nullptr);
  EXPECT_NE(later->trans_recipe->made, nullptr) << "made once, for the copy and the FSM it was copied from";
  // The result is kept in the recipe; the FSM's own field stays null until it is read itself, as
  // the next line does.
  EXPECT_EQ(later->trans, nullptr);
  EXPECT_EQ(clusters_of(later), expected);

  // The images through a relation made late are those through one made at once.
  bdd_ptr init = BddFsm_get_init(eager);
  bdd_ptr image = BddFsm_get_forward_image(eager, init);
  // other has a recipe of its own that has not been used, so here the image computation is the
  // first read, not a request for clusters.
  BddFsm* other_copy = BddFsm_copy(other);
  bdd_ptr image_late = BddFsm_get_forward_image(other_copy, init);
  EXPECT_EQ(image, image_late);
  // Making the relation for a copy does not fill in the field of the FSM it came from.
  EXPECT_EQ(other->trans, nullptr);
  dd_autodyn_disable(dd);
  // init and the two images each carry a reference, even though the images are the same node.
  for (bdd_ptr b : {init, image, image_late}) bdd_free(dd, b);
  // Each FSM is destroyed in its own right, copies included, although copies share a recipe with
  // their source.
  for (BddFsm* f : {eager, later, other, copy, other_copy}) BddFsm_destroy(f);
}

// Grouping left to the first image must not leave the model's errors to
// it: a relation that cannot be built is refused by build_model.
TEST_F(ModelFsmTest, UnderDynamicReorderingARelationThatCannotBeBuiltIsRefusedAtOnce) {
  // The case has no default: with x = 0 and i = FALSE, neither "x < 3 & i" nor "x = 1" holds, so
  // next(x) has no value there.
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3;\nIVAR i : boolean;\n"
                   "ASSIGN init(x) := 0; next(x) := case x < 3 & i : x + 1; x = 1 : 0; esac;\n",
                   {"encode_variables", "dynamic_var_ordering -e sift"}));
  // Reordering is on, so grouping would be put off, yet the error must appear in this command.
  EXPECT_NE(run("build_model"), 0);
  EXPECT_NE(err().find("case conditions are not exhaustive"), std::string::npos) << err();
}

TEST_F(ModelFsmTest, ModelWithoutTransHasOneTrueCluster) {
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\n", {"encode_variables", "build_model"}));
  ClusterList* clusters = BddTrans_get_forward_clusters(BddFsm_get_trans(get<BddFsm>(ENV_BDD_FSM)));
  // The missing relation is represented by one true cluster rather than an empty list, so code
  // that walks the clusters finds at least one.
  ASSERT_EQ(ClusterList_length(clusters), 1);
  DDMgr* dd = BddEnc_get_dd_manager(get<BddEnc>(ENV_BDD_ENCODER));
  bdd_ptr rel = Cluster_get_trans(ClusterList_get_cluster(clusters, ClusterList_begin(clusters)));
  EXPECT_TRUE(bdd_is_true(dd, rel));
  bdd_free(dd, rel);
  ClusterList_destroy(clusters);
}

TEST_F(ModelFsmTest, TransOrderFileIsReadOrReportedMissing) {
  ASSERT_TRUE(load(kModel, {"encode_variables"}));
  // The list names a variable that does not exist and leaves out s. Neither stops the build.
  const std::string order = write_temp("n\nghost\nx\n");
  ASSERT_EQ(run("set trans_order_file " + order), 0);
  EXPECT_EQ(run("build_model"), 0) << err();
  EXPECT_NE(get<BddFsm>(ENV_BDD_FSM), nullptr);

  ASSERT_EQ(run("set trans_order_file /nonexistent/order.txt"), 0);
  // A BDD FSM is already in place, so the rebuild is asked for with -f. Unlike an unknown name, an
  // order file that cannot be opened makes the command fail.
  EXPECT_NE(run("build_model -f"), 0);
  EXPECT_NE(err().find("While opening the specified trans ordering file:\n"
                       "Error: file '/nonexistent/order.txt' not found.\n"),
            std::string::npos)
      << err();
}

TEST_F(ModelFsmTest, InfinitePrecisionModelsAreRefused) {
  // No commands are given, so the FSMs are made by hand from the flat hierarchy.
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\n k : integer;\nTRANS next(a) = a\n", {}));
  auto* builder = get<FsmBuilder>(ENV_FSM_BUILDER);
  auto* fh = get<FlatHierarchy>(ENV_FLAT_HIERARCHY);
  // The scalar FSM accepts the integer variable; only the two conversions below refuse it.
  SexpFsm* fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
  ASSERT_NE(fsm, nullptr);
  // k is mentioned nowhere, yet refused.
  EXPECT_FALSE(guarded([&] { FsmBuilder_create_bdd_fsm_of_vars(builder, fsm, 0, nullptr, nullptr, nullptr, nullptr); }));
  EXPECT_NE(err().find("Impossible to build a BDD FSM with infinite precision variables"), std::string::npos) << err();
  EXPECT_FALSE(guarded([&] { FsmBuilder_create_bool_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh), nullptr, nullptr); }));
  EXPECT_NE(err().find("Impossible to build a boolean FSM with infinite precision variables"), std::string::npos)
      << err();
  // This FSM was never stored in the environment, so the test has to destroy it.
  SexpFsm_destroy(fsm);
}

}  // namespace
