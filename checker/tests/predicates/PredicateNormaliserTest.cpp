// The predicate normaliser: a table of expressions (read from text) with
// their normalised forms, defines kept or expanded, the shared memo and its
// flush on symbol removal, and the predicates-only listing.
#include "checker/core/compile/PredicateNormaliser.h"

#include <string>
#include <vector>

#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/parser/parser.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

// Rewrites expressions into the normaliser's form, compares the printed results, and then collects
// the predicates that a normalised expression contains. SetUp declares the symbols before it
// creates pn_, since the expressions refer to them. Results are kept in a memo that normalisers
// over the same symbol table share, so several tests compare nodes by pointer and one checks that
// removing a symbol empties it. The predicate listing takes a tree that is already normalised, so
// those tests normalise first.
class PredicateNormaliserTest : public CompileTestEnv {
 protected:
  void SetUp() override {
    CompileTestEnv::SetUp();
    for (const char* n : {"c", "d", "g"}) bool_var(n);
    for (const char* n : {"x", "y", "z"}) {
      SymbLayer_declare_state_var(layer_, dot(nullptr, atom(n)),
                                  SymbType_create(env_, SYMB_TYPE_INTEGER, nullptr));
    }
    // The one-bit width matters: it is what lets w be compared with a boolean such as c. The
    // four-bit v serves the word arithmetic.
    SymbLayer_declare_state_var(layer_, dot(nullptr, atom("w")),
                                SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, num(1)));
    SymbLayer_declare_state_var(layer_, dot(nullptr, atom("v")),
                                SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, num(4)));
    SymbLayer_declare_define(layer_, dot(nullptr, atom("dx")), nullptr,
                             op(PLUS, dot(nullptr, atom("x")), num(1)));
    // A boolean define beside the integer one, so that expansion is tested inside a formula as
    // well as inside a relation.
    SymbLayer_declare_define(layer_, dot(nullptr, atom("dc")), nullptr,
                             op(AND, dot(nullptr, atom("c")), dot(nullptr, atom("d"))));
    pn_ = PredicateNormaliser_create(st_);
  }
  void TearDown() override {
    PredicateNormaliser_destroy(pn_);
    CompileTestEnv::TearDown();
  }

  Node* parse(const char* text) { return parse_shared(text); }
  std::string print(Node* n) {
    // A null result is given a visible text, so it shows up as a mismatch and never reaches the
    // printer.
    if (n == nullptr) return "<null>";
    MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
    char* s = MasterPrinter_node_to_string(wff, n);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }
  std::string normalise(const char* text) {
    return print(PredicateNormaliser_normalise_expr(pn_, parse(text)));
  }

  PredicateNormaliser* pn_ = nullptr;
};

struct NormCase {
  const char* input;
  const char* expected;
};

TEST_F(PredicateNormaliserTest, NormalFormsTable) {
  // Operators are pushed inwards from the innermost one: in "(case c : x; TRUE : y; esac) + 1 = 3"
  // the sum first becomes a case over x + 1 and y + 1, and then the equality moves into those
  // branches. The printer does not show a FAILURE branch, so "(case c : x; esac) = 3" prints as a
  // case with one branch; the node itself is checked in FailureBranchIsKept.
  const std::vector<NormCase> cases = {
      // A relation is pushed into the branches of a non-boolean case.
      {"(case c : x; TRUE : y; esac) = 3", "case\nc : x = 3;\nTRUE : y = 3;\nesac"},
      {"(case c : x; TRUE : y; esac) + 1 = 3", "case\nc : x + 1 = 3;\nTRUE : y + 1 = 3;\nesac"},
      // Equal branches collapse through the expression manager.
      {"(case c : x; TRUE : x; esac) = 3", "x = 3"},
      // next shifts the condition with the branches.
      {"next(case g : x; TRUE : y; esac) = z",
       "case\nnext(g) : next(x) = z;\nTRUE : next(y) = z;\nesac"},
      // A case operand on the right splits too.
      {"z < (case c : x; TRUE : y; esac)", "case\nc : z < x;\nTRUE : z < y;\nesac"},
      // A FAILURE last branch stays after the relation is pushed in.
      {"(case c : x; esac) = 3", "case\nc : x = 3;\nesac"},
      // A boolean operand of a non-boolean operator takes the case form and splits.
      {"c union x", "case\nc : TRUE union x;\nTRUE : FALSE union x;\nesac"},
      // Word arithmetic over a case splits as well.
      {"v + (case c : 0ud4_1; TRUE : v; esac) = 0ud4_3",
       "case\nc : v + 0ud4_1 = 0ud4_3;\nTRUE : v + v = 0ud4_3;\nesac"},
      // Boolean versus unsigned word of width 1, either order.
      {"c = w", "c = bool(w)"},
      {"w = c", "bool(w) = c"},
      // Relations between booleans stay as they are.
      {"c = d", "c = d"},
      // word1 of a boolean variable and of a constant.
      {"word1(c) = w", "case\nc : 0ud1_1 = w;\nTRUE : 0ud1_0 = w;\nesac"},
      {"word1(TRUE) = w", "0ud1_1 = w"},
      // Defines are expanded by default.
      {"dx = 2", "x + 1 = 2"},
      {"dc | g", "((c & d) | g)"},
  };
  // One normaliser serves all the rows, so the memo carries over from row to row and a result must
  // not depend on what was normalised before it.
  for (const NormCase& k : cases) {
    EXPECT_EQ(normalise(k.input), k.expected) << k.input;
  }
}

TEST_F(PredicateNormaliserTest, NullAndConjunctionLists) {
  EXPECT_EQ(PredicateNormaliser_normalise_expr(pn_, nullptr), nullptr);
  Node* p = parse("(case c : x; TRUE : y; esac) = 3");
  Node* q = parse("dx = 2");
  Node* res = PredicateNormaliser_normalise_expr(pn_, op(CONS, p, q));
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(node_get_type(res), CONS);
  // Compared by pointer: normalising an element alone must give the very node that stands in the
  // list.
  EXPECT_EQ(node_get_left(res), PredicateNormaliser_normalise_expr(pn_, p));
  EXPECT_EQ(node_get_right(res), PredicateNormaliser_normalise_expr(pn_, q));
}

TEST_F(PredicateNormaliserTest, FailureBranchIsKept) {
  Node* res = PredicateNormaliser_normalise_expr(pn_, parse("(case c : x; esac) = 3"));
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(node_get_type(res), CASE);
  // The right side of a CASE node holds what follows its branch. The relation is applied to x but
  // not to the FAILURE node, which is no value to compare.
  ASSERT_NE(node_get_right(res), nullptr);
  EXPECT_EQ(node_get_type(node_get_right(res)), FAILURE);
}

TEST_F(PredicateNormaliserTest, KeepDefinesLeavesNames) {
  Node* e = parse("dx = 2");
  // The form that keeps defines is asked for first, on the same node and the same normaliser. If
  // the memo did not tell the two modes apart, the next call would find "dx = 2" and return it
  // unexpanded.
  EXPECT_EQ(print(PredicateNormaliser_normalise_expr_keep_defines(pn_, e)), "dx = 2");
  EXPECT_EQ(print(PredicateNormaliser_normalise_expr(pn_, e)), "x + 1 = 2");
  EXPECT_EQ(print(PredicateNormaliser_normalise_specification(pn_, e)), "x + 1 = 2");
}

TEST_F(PredicateNormaliserTest, ResultsAreSharedAndLineRestored) {
  pellum_yylineno = 42;
  Node* e = parse("(case c : x; TRUE : y; esac) = 3");
  // Parsing may move the line counter, so it is set again right before the call whose effect on it
  // is checked.
  pellum_yylineno = 42;
  Node* a = PredicateNormaliser_normalise_expr(pn_, e);
  EXPECT_EQ(pellum_yylineno, 42);
  PredicateNormaliser* other = PredicateNormaliser_create(st_);
  // A second normaliser over the same symbol table finds the first one's result and returns the
  // same node.
  EXPECT_EQ(PredicateNormaliser_normalise_expr(other, e), a);
  EXPECT_EQ(other->memo, pn_->memo);
  // pn_ is still in use after this, so destroying one normaliser must leave the shared memo to the
  // other.
  PredicateNormaliser_destroy(other);
}

TEST_F(PredicateNormaliserTest, RemovingASymbolFlushesTheMemo) {
  Node* e = parse("dx = 2");
  (void)PredicateNormaliser_normalise_expr(pn_, e);
  EXPECT_GT(assoc_get_size(pn_->memo), 0);
  SymbLayer* tmp = SymbTable_create_layer(st_, "tmp", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(tmp, dot(nullptr, atom("t")),
                              SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  // The removed variable t does not occur in "dx = 2", yet the memo is emptied as a whole and not
  // just of entries that mention t.
  SymbTable_remove_layer(st_, tmp);
  EXPECT_EQ(assoc_get_size(pn_->memo), 0);
  // The normaliser stays usable after the flush and works the result out again.
  EXPECT_EQ(normalise("dx = 2"), "x + 1 = 2");
}

TEST_F(PredicateNormaliserTest, PredicatesOnlyTable) {
  struct Case {
    const char* input;
    std::vector<std::string> predicates;
  };
  // "c = w" is normalised to "c = bool(w)", and the cast yields the predicate w = 0ud1_1, while c
  // is boolean and yields none. In the last row x = 1 occurs twice but is listed once, at its
  // first place.
  const std::vector<Case> cases = {
      {"(case c : x; TRUE : y; esac) = 3", {"x = 3", "y = 3"}},
      {"c = d", {}},
      {"c = w & x < y", {"w = 0ud1_1", "x < y"}},
      {"(x = 1 | y = 2) & (x = 1 -> z = 0)", {"x = 1", "y = 2", "z = 0"}},
  };
  for (const Case& k : cases) {
    Node* n = PredicateNormaliser_normalise_expr(pn_, parse(k.input));
    // The caller owns the set and passes its address, so that the call can add to it. It is
    // released once its members have been printed.
    Set_t preds = Set_make_empty();
    PredicateNormaliser_get_predicates_only(pn_, &preds, n);
    std::vector<std::string> got;
    for (Set_Iterator_t it = Set_first_iter(preds); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      got.push_back(print(Set_get_member(preds, it)));
    }
    Set_release(preds);
    EXPECT_EQ(got, k.predicates) << k.input;
  }
}

TEST_F(PredicateNormaliserTest, CastBoolYieldsWordPredicate) {
  Node* n = PredicateNormaliser_normalise_expr(pn_, parse("bool(w)"));
  Set_t preds = Set_make_empty();
  PredicateNormaliser_get_predicates_only(pn_, &preds, n);
  ASSERT_EQ(Set_get_size(preds), 1);
  // A one-bit word is true as a boolean when it equals 1, so the cast is listed as that
  // comparison.
  EXPECT_EQ(print(Set_get_member(preds, Set_first_iter(preds))), "w = 0ud1_1");
  Set_release(preds);
}

TEST_F(PredicateNormaliserTest, PrintPredicatesOnly) {
  Node* n = PredicateNormaliser_normalise_expr(pn_, parse("(case c : x; TRUE : y; esac) = 3"));
  CaptureFile cap;
  PredicateNormaliser_print_predicates_only(pn_, cap.get(), n);
  // A blank line follows each predicate, the last one included.
  EXPECT_EQ(cap.take(), "x = 3\n\ny = 3\n\n");
}

TEST_F(PredicateNormaliserTest, UndefinedSymbolIsInternalError) {
  // The call is expected to end the process with status 1. Should it return, the exit with 0 gives
  // a different status and the test fails. All this happens in a child process, so the fixture of
  // the test itself is not touched.
  EXPECT_EXIT(
      {
        (void)pred_norm_normalise(pn_, dot(nullptr, atom("nosuch")), nullptr, true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
