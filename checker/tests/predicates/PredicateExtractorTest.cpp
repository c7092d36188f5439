// The predicate extractor: a table of expressions with the predicates they
// record and the mark they yield, cluster building and merging, the printed
// report and its argument error.
#include "checker/core/compile/PredicateExtractor.h"

#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/parser/parser.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

// Runs expressions through the predicate extractor and checks the predicates it records, the mark
// it returns and the clusters of variables that those predicates link. SetUp declares the symbols
// first and then creates pe_ over the same symbol table. Some tests call
// pred_extract_process_recur to see the mark and the set of values, while others add formulas to
// pe_ one after another and read its clusters in between. Sets are compared as printed text in
// iteration order, so the order of recording is part of what is tested.
class PredicateExtractorTest : public CompileTestEnv {
 protected:
  void SetUp() override {
    CompileTestEnv::SetUp();
    for (const char* n : {"c", "d"}) bool_var(n);
    for (const char* n : {"x", "y", "z"}) {
      SymbLayer_declare_state_var(layer_, var(n), SymbType_create(env_, SYMB_TYPE_INTEGER, nullptr));
    }
    SymbLayer_declare_state_var(layer_, var("w"),
                                SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, num(1)));
    // Recorded predicates show the body of the define and not its name: "dx < y" is recorded as "x
    // + 1 < y".
    SymbLayer_declare_define(layer_, var("dx"), nullptr, op(PLUS, var("x"), num(1)));
    pe_ = PredicateExtractor_create(st_, false);
  }
  void TearDown() override {
    // The extractor goes before the base fixture takes down the environment it was created in.
    PredicateExtractor_destroy(pe_);
    CompileTestEnv::TearDown();
  }

  // Variables are declared and looked up as a DOT with a null left side, so a bare atom would be a
  // different node.
  Node* var(const char* n) { return dot(nullptr, atom(n)); }
  Node* parse(const char* text) { return parse_shared(text); }
  std::string print(Node* n) {
    MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
    // The printer hands over a heap string, which is copied and then freed here. A null result
    // becomes an empty string.
    char* s = MasterPrinter_node_to_string(wff, n);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }
  std::vector<std::string> texts(Set_t set) {
    std::vector<std::string> out;
    for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      out.push_back(print(Set_get_member(set, it)));
    }
    return out;
  }
  // The index must be below the number of clusters, so the tests check the size first where it
  // matters. Clusters are sets stored as members of another set, hence the cast. The result still
  // belongs to the extractor and is not released by the caller.
  Set_t cluster_at(int i) {
    Set_t clusters = PredicateExtractor_get_clusters(pe_);
    Set_Iterator_t it = Set_first_iter(clusters);
    for (int k = 0; k < i; ++k) it = Set_next_iter(it);
    return reinterpret_cast<Set*>(Set_get_member(clusters, it));
  }

  PredicateExtractor* pe_ = nullptr;
};

TEST_F(PredicateExtractorTest, RecordedPredicatesAndMarksTable) {
  struct Case {
    const char* input;
    int mark;
    std::vector<std::string> predicates;
  };
  // A relation over a case gives one predicate for each branch value. Relations between booleans
  // and between constants record nothing. The order of operands matters: in "FALSE & x = 1" the
  // left side settles the result before the right is visited, while in "x = 1 & FALSE" the
  // predicate x = 1 is already recorded when FALSE is met. The mark is MARK_FALSE both times.
  const std::vector<Case> cases = {
      {"(case c : x; TRUE : y; esac) = 3", MARK_ANY, {"x = 3", "y = 3"}},
      {"3 = 3", MARK_TRUE, {}},
      {"c = d", MARK_ANY, {}},
      {"FALSE & x = 1", MARK_FALSE, {}},
      {"x = 1 & FALSE", MARK_FALSE, {"x = 1"}},
      {"TRUE | x = 1", MARK_TRUE, {}},
      {"bool(w)", MARK_ANY, {"w = 0ud1_1"}},
      {"word1(c) = w", MARK_ANY, {"0ud1_0 = w", "0ud1_1 = w"}},
      {"dx < (case c : y; TRUE : z + 1; esac)", MARK_ANY, {"x + 1 < y", "x + 1 < z + 1"}},
      {"next(case c : x; TRUE : y; esac) = z", MARK_ANY, {"next(x) = z", "next(y) = z"}},
  };
  for (const Case& k : cases) {
    // A new extractor for each row keeps the predicates of earlier rows out of the comparison.
    PredicateExtractor* pe = PredicateExtractor_create(st_, false);
    PredExtractResult r = pred_extract_process_recur(pe, parse(k.input), nullptr);
    EXPECT_EQ(r.mark, k.mark) << k.input;
    EXPECT_EQ(texts(PredicateExtractor_get_predicates(pe)), k.predicates) << k.input;
    PredicateExtractor_destroy(pe);
  }
}

TEST_F(PredicateExtractorTest, ExtractSplitsListsAndIgnoresNull) {
  PredicateExtractor_extract_from_expr(pe_, nullptr);
  EXPECT_TRUE(Set_is_empty(PredicateExtractor_get_predicates(pe_)));
  // The two sides of a CONS are taken as separate formulas, left before right, which fixes the
  // order expected below.
  PredicateExtractor_extract_from_expr(pe_, op(CONS, parse("y = 2"), parse("x = 1")));
  EXPECT_EQ(texts(PredicateExtractor_get_predicates(pe_)),
            (std::vector<std::string>{"y = 2", "x = 1"}));
  // A predicate already known is not recorded twice.
  PredicateExtractor_extract_from_expr(pe_, parse("x = 1"));
  EXPECT_EQ(Set_get_size(PredicateExtractor_get_predicates(pe_)), 2);
}

TEST_F(PredicateExtractorTest, SeparateClustersForUnrelatedVariables) {
  PredicateExtractor_extract_from_expr(pe_, parse("(case c : x; TRUE : y; esac) = 3"));
  // x and y stand in the same expression but in no common predicate: the case splits into x = 3
  // and y = 3. Sharing a formula therefore does not link variables.
  ASSERT_EQ(Set_get_size(PredicateExtractor_get_clusters(pe_)), 2);
  EXPECT_EQ(texts(cluster_at(0)), std::vector<std::string>{"x"});
  EXPECT_EQ(texts(PredicateExtractor_get_predicates_of_cluster(pe_, cluster_at(0))),
            std::vector<std::string>{"x = 3"});
  EXPECT_EQ(texts(cluster_at(1)), std::vector<std::string>{"y"});
  EXPECT_EQ(PredicateExtractor_get_cluster_of_var(pe_, var("x")), cluster_at(0));
  // z is declared but occurs in no predicate, so it has no cluster. A null cluster likewise gives
  // null and not an empty set.
  EXPECT_EQ(PredicateExtractor_get_cluster_of_var(pe_, var("z")), nullptr);
  EXPECT_EQ(PredicateExtractor_get_predicates_of_cluster(pe_, nullptr), nullptr);
}

TEST_F(PredicateExtractorTest, LinkingPredicateMergesIntoLaterCluster) {
  PredicateExtractor_extract_from_expr(pe_, parse("x = 1"));
  PredicateExtractor_extract_from_expr(pe_, parse("y = 2"));
  // The first two predicates make the clusters {x} and {y}. This one needs both, and the earlier
  // cluster is emptied into the later one, giving {y, x}. The predicates follow the same order: y
  // = 2, then x = 1, then the linking x = y.
  PredicateExtractor_extract_from_expr(pe_, parse("x = y"));
  ASSERT_EQ(Set_get_size(PredicateExtractor_get_clusters(pe_)), 1);
  Set_t only = cluster_at(0);
  EXPECT_EQ(texts(only), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(texts(PredicateExtractor_get_predicates_of_cluster(pe_, only)),
            (std::vector<std::string>{"y = 2", "x = 1", "x = y"}));
  EXPECT_EQ(PredicateExtractor_get_cluster_of_var(pe_, var("x")), only);
  // Later predicates join the existing cluster incrementally.
  PredicateExtractor_extract_from_expr(pe_, parse("z = x"));
  ASSERT_EQ(Set_get_size(PredicateExtractor_get_clusters(pe_)), 1);
  EXPECT_EQ(texts(cluster_at(0)), (std::vector<std::string>{"y", "x", "z"}));
}

TEST_F(PredicateExtractorTest, HierarchySectionsThenAssignments) {
  SymbTable_create_layer_class(st_, "Model Class");
  SymbTable_add_layer_to_class(st_, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st_, "Model Class");
  FlatHierarchy* fh = FlatHierarchy_create(st_);
  FlatHierarchy_set_init(fh, parse("z = 0"));
  FlatHierarchy_set_trans(fh, parse("z < y"));
  // Each branch of the case gives its own assignment predicate, next(x) := 1 and next(x) := y. The
  // condition is visited too and adds y = 4 before them, while the boolean d adds nothing.
  FlatHierarchy_insert_assign(fh, op(NEXT, var("x")), parse("case d & y = 4 : 1; TRUE : y; esac"));
  FlatHierarchy_insert_assign(fh, op(SMALLINIT, var("y")), parse("2"));
  PredicateExtractor_extract_from_hierarchy(pe_, fh);
  // The init and trans formulas come first, and the assignments follow in the order in which they
  // were inserted here.
  EXPECT_EQ(texts(PredicateExtractor_get_predicates(pe_)),
            (std::vector<std::string>{"z = 0", "z < y", "y = 4", "next(x) := 1", "next(x) := y",
                                      "init(y) := 2"}));
  FlatHierarchy_destroy(fh);
}

TEST_F(PredicateExtractorTest, PrintReports) {
  PredicateExtractor_extract_from_expr(pe_, parse("x = 1"));
  CaptureFile cap;
  PredicateExtractor_print(pe_, cap.get(), true, false);
  EXPECT_EQ(cap.take(),
            "\nPredicates are :\n-------------------------------\n\n   x = 1"
            "\n------------------------------------\n");
  // With both flags set the predicates are printed inside their cluster, and the separate list of
  // the first report is left out. The capture was emptied by take(), so this report is compared
  // alone.
  PredicateExtractor_print(pe_, cap.get(), true, true);
  EXPECT_EQ(cap.take(),
            "\n--------------------------------------------------\n---- Cluster 0 \n \t [\n"
            " \t   x : integer\n \t ]\n \t Predicates for Cluster 0\n \t (\n \t   x = 1\n \t )\n\n");
  // Asking for neither part is an error that unwinds to ErrorMgr_catch, so the call does not
  // complete.
  const bool completed =
      ErrorMgr_catch(errmgr_, [&] { PredicateExtractor_print(pe_, cap.get(), false, false); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_.take().find("Function PredicateExtractor_print needs at least one of "
                             "printPredicates and printClusters to be true."),
            std::string::npos);
}

}  // namespace

namespace {

// A case over the variable c yielding the given numbers.
std::string case_of(int from, int count, int step) {
  // case_of(0, 3, 10) gives "(case c : 0; c : 10; TRUE : 20; esac)". The last value goes under
  // TRUE so that the case is complete, and a count of 1 leaves that branch alone. The conditions
  // repeat because the tests count branch values, not reachable ones.
  std::string s = "(case ";
  for (int i = 0; i + 1 < count; ++i) s += "c : " + std::to_string((from + i) * step) + "; ";
  return s + "TRUE : " + std::to_string((from + count - 1) * step) + "; esac)";
}

class PredicateExtractorApproxTest : public PredicateExtractorTest {};

TEST_F(PredicateExtractorApproxTest, ProductLimitDecidesGiveUp) {
  // x + {0..999} against {0..599} is exactly the limit; against {0..699} it is past it.
  const std::string thousand =
      "x + " + case_of(0, 10, 1) + " + " + case_of(0, 10, 10) + " + " + case_of(0, 10, 100);
  const std::string six_hundred =
      case_of(0, 10, 1) + " + " + case_of(0, 10, 10) + " + " + case_of(0, 6, 100);
  const std::string seven_hundred =
      case_of(0, 10, 1) + " + " + case_of(0, 10, 10) + " + " + case_of(0, 7, 100);
  PredicateExtractor* pe = PredicateExtractor_create(st_, true);
  PredExtractResult past =
      pred_extract_process_recur(pe, parse((thousand + " = " + seven_hundred).c_str()), nullptr);
  EXPECT_EQ(past.mark, MARK_ANY);
  // Each side on its own still yields its full set, 700 and 1000 values. It is the product of the
  // two sizes that makes the extractor give up, not the size of one side.
  EXPECT_EQ(pred_extract_process_recur(pe, parse(seven_hundred.c_str()), nullptr).mark, MARK_SET);
  EXPECT_EQ(Set_get_size(pred_extract_process_recur(pe, parse(seven_hundred.c_str()), nullptr).set), 700);
  EXPECT_EQ(Set_get_size(pred_extract_process_recur(pe, parse(thousand.c_str()), nullptr).set), 1000);
  // Giving up records nothing at all, not the first part of the pairs. This must be checked before
  // the next run, which fills the same extractor.
  EXPECT_TRUE(Set_is_empty(PredicateExtractor_get_predicates(pe)));
  PredExtractResult at =
      pred_extract_process_recur(pe, parse((thousand + " = " + six_hundred).c_str()), nullptr);
  EXPECT_EQ(at.mark, MARK_ANY);
  // At exactly the limit the pairs are still built, and all of them are distinct predicates.
  EXPECT_EQ(Set_get_size(PredicateExtractor_get_predicates(pe)), 600000);
  PredicateExtractor_destroy(pe);
}

}  // namespace
