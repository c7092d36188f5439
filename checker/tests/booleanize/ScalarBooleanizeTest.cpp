// Booleanization through the BDD encoding: scalar (enumerative and
// bounded-integer) expressions agree with their scalar meaning on every
// assignment of the encoding bits, nondeterministic values need a
// determinization layer, and the public entry points behave on NULL.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/booleanize/BoolTestEnv.h"

namespace {

// Checks the conversion of scalar expressions through the BDD encoding. load_encoded() flattens
// the model, encodes its variables and then takes the fixture's pointers from the environment, so
// it has to come first in a test. Agreement is checked by running through the codes of the
// variables' bits, decoding them to values and folding the expression over those values. The
// section tests compare two conversions of one formula instead, and control what the shared memo
// holds before each.
const char *kScalarModel = "MODULE main\n"
                           "VAR k : 0..3; m : 0..3; st : {idle, busy, done}; p : boolean;\n"
                           "DEFINE\n";

class ScalarBooleanizeTest : public BoolTestEnv {
protected:
  bool load_encoded(const std::string &model) {
    if (!read_smv(model))
      return false;
    // Starts false and so stays false when an error leaves the callback before the assignment; a
    // nonzero return from either step gives false as well.
    bool ok = false;
    const bool completed = ErrorMgr_catch(errmgr_, [&] {
      ok = Compile_flatten_main_hierarchy(env_, true, false) == 0 &&
           Compile_encode_variables(env_, nullptr, false) == 0;
    });
    if (!completed || !ok) {
      ADD_FAILURE() << "model not encoded: " << err_text();
      return false;
    }
    st_ = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    bool_enc_ = static_cast<BoolEnc *>(PellumEnv_get<BaseEnc>(env_, ENV_BOOL_ENCODER));
    enc_ = PellumEnv_get<BddEnc>(env_, ENV_BDD_ENCODER);
    em_ = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
    words_ = PellumEnv_get<WordNumberMgr>(env_, ENV_WORD_NUMBER_MGR);
    return enc_ != nullptr;
  }

  // The value an if-then-else tree over bits takes.
  Node *eval_term(Node *e, const Values &values) {
    // A conditional keeps its condition in car(car(e)), the value for true in cdr(car(e)) and the
    // rest in cdr(e). The descent ends at a leaf, such as a number, a symbol or a failure node.
    if (e != nullptr && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE)) {
      return eval(car(car(e)), values) ? eval_term(cdr(car(e)), values) : eval_term(cdr(e), values);
    }
    return e;
  }

  // Every assignment of the bits of the variables, with the value each
  // variable takes (assignments whose code is unused are skipped).
  template <class F> void for_each_assignment(const std::vector<Node *> &vars, F &&fn) {
    std::vector<Node *> bits;
    for (Node *v : vars) {
      // A boolean variable is its own bit; a scalar one is spread over the bits of its encoding.
      if (SymbType_is_boolean(SymbTable_get_var_type(st_, v))) {
        bits.push_back(v);
        continue;
      }
      NodeSeq *seq = BoolEnc_get_var_bits(bool_enc_, v);
      for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        bits.push_back(NodeSeq_get_elem_at(seq, it));
      }
      NodeSeq_destroy(seq);
    }
    // Bit i of code is the value of bits[i]. The number of codes doubles with each bit and the
    // shift needs fewer bits than an unsigned has, so the variable list must stay short.
    for (unsigned code = 0; code < (1u << bits.size()); ++code) {
      Values values;
      for (size_t i = 0; i < bits.size(); ++i)
        values[bits[i]] = ((code >> i) & 1) != 0;
      std::map<Node *, Node *> scalar;
      bool valid = true;
      for (Node *v : vars) {
        Node *value = SymbType_is_boolean(SymbTable_get_var_type(st_, v))
                          ? (values[v] ? ExprMgr_true(em_) : ExprMgr_false(em_))
                          : eval_term(BoolEnc_get_var_encoding(bool_enc_, v), values);
        // A null or failure leaf means that the code stands for no value, and the scalar side
        // would have nothing to put in for the variable.
        if (value == nullptr || node_get_type(value) == FAILURE)
          valid = false;
        scalar[v] = value;
      }
      if (valid)
        fn(values, scalar);
    }
  }

  Node *substitute(Node *e, const std::map<Node *, Node *> &scalar) {
    if (e == nullptr)
      return nullptr;
    // The map is searched before the node kind is looked at, because variables are atoms or dotted
    // names, which the switch below returns unchanged.
    if (auto it = scalar.find(e); it != scalar.end())
      return it->second;
    switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case NUMBER:
    case TRUEEXP:
    case FALSEEXP:
    case FAILURE:
      return e;
    default:
      return op(node_get_type(e), substitute(car(e), scalar), substitute(cdr(e), scalar));
    }
  }

  Node *bexpr(Node *e, SymbLayer *det = nullptr) {
    // Stays null when an error is caught, so a caller that evaluates the result has to test it
    // first.
    Node *result = nullptr;
    if (!ErrorMgr_catch(errmgr_,
                        [&] { result = Compile_expr_to_bexpr_with_det_layer(enc_, det, e); })) {
      ADD_FAILURE() << err_text();
    }
    return result;
  }

  BddEnc *enc_ = nullptr;
};

TEST_F(ScalarBooleanizeTest, AgreesWithScalarMeaningOnAllCodes) {
  const std::vector<const char *> bodies = {
      "k + 1 = m",
      "k < m",
      "st = busy | k >= 2",
      "k mod 2 = 1 -> st != done",
      "(case p : k; TRUE : m; esac) = 2",
      "k = (p ? 1 : 3)",
      "k in {1, 3}",
      "st = (case k = 0 : idle; TRUE : done; esac)",
  };
  std::string model = kScalarModel;
  for (size_t i = 0; i < bodies.size(); ++i)
    model += "  e" + std::to_string(i) + " := " + bodies[i] + ";\n";
  ASSERT_TRUE(load_encoded(model));
  const std::vector<Node *> vars = {name("k"), name("m"), name("st"), name("p")};
  for (size_t i = 0; i < bodies.size(); ++i) {
    Node *define = name(std::string("e").append(std::to_string(i)).c_str());
    // The scalar side needs the body with its defines opened, while the converter is given the
    // name. For k + 1 = m and k = 3 the sum is 4, which m cannot reach, so the formula is false
    // for all values of m.
    Node *body = SymbTable_get_define_expanded_body(st_, define);
    Node *b = bexpr(define);
    ASSERT_NE(b, nullptr) << bodies[i];
    int checked = 0;
    for_each_assignment(vars, [&](const Values &values, const std::map<Node *, Node *> &scalar) {
      Node *expected = Expr_simplify(em_, st_, substitute(body, scalar));
      // A failed ASSERT in a lambda leaves just that call: the loop over the codes goes on, and
      // this code is not counted.
      ASSERT_TRUE(node_get_type(expected) == TRUEEXP || node_get_type(expected) == FALSEEXP)
          << wff(expected);
      EXPECT_EQ(eval(b, values), node_get_type(expected) == TRUEEXP) << bodies[i];
      ++checked;
    });
    // 4 * 4 * 3 * 2 = 96 is the number of value combinations, so a run that skipped its codes
    // cannot pass. It is a lower bound, since one value may have more than one code.
    EXPECT_GE(checked, 4 * 4 * 3 * 2) << bodies[i];
  }
}

// A section booleanized with one walk record gives what a walk per
// conjunct gives (each from an empty memo), with and without predicate
// normalisation: the guards of a conditional's arms stay with their conjunct.
TEST_F(ScalarBooleanizeTest, SectionAgreesWithAWalkPerConjunct) {
  ASSERT_TRUE(load_encoded(std::string(kScalarModel) + "  g := case p : k; TRUE : m; esac;\n  h := p & !(k = 2);\n"));
  // The conjuncts sit at uneven depths on both sides, with a TRUE among them, so the split is
  // tried on more than a plain chain.
  Node *section = op(AND, op(AND, op(EQUAL, name("g"), num(2)), name("h")),
                     op(AND, ExprMgr_true(em_), op(AND, op(LT, name("k"), name("m")), op(EQUAL, name("m"), num(3)))));
  hash_ptr memo = SymbTable_get_handled_hash(st_, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_hash, nullptr);
  // Splits at AND and converts what lies below piece by piece. The two locals fix the order, left
  // before right, which function arguments would leave open.
  const std::function<Node *(Node *)> each = [&](Node *e) -> Node * {
    if (node_get_type(e) != AND) return bexpr(e);
    Node *left = each(car(e));
    Node *right = each(cdr(e));
    return ExprMgr_and(em_, left, right);
  };
  for (bool normalise : {false, true}) {
    OptsHandler_set_bool_option_value(PellumEnv_get<OptsHandler>(env_, ENV_OPTS_HANDLER),
                                      OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, normalise);
    // Answers stored under the other option value must not be reused. The memo is emptied again
    // after the section, so that the conjuncts do not simply read back its answers.
    assoc_clear(memo);
    Node *whole = nullptr;
    ASSERT_TRUE(ErrorMgr_catch(errmgr_, [&] {
      whole = Compile_section_to_bexpr_with_det_layer(enc_, nullptr, section);
    })) << err_text();
    assoc_clear(memo);
    EXPECT_EQ(whole, each(section)) << normalise;
  }
  EXPECT_EQ(Compile_section_to_bexpr_with_det_layer(enc_, nullptr, nullptr), nullptr);
}

// A section read after other walks have left answers for names (now and
// under next) in the memo gives what it gives from an empty memo.
TEST_F(ScalarBooleanizeTest, SectionAfterEarlierWalks) {
  // (Unused defines give the section's table room for the memo's answers.)
  std::string model = std::string(kScalarModel) + "  d := p & !(k = 2);\n  h := d & !p;\n  e := h <-> next(d);\n";
  for (int i = 0; i < 40; ++i) model += "  x" + std::to_string(i) + " := p;\n";
  ASSERT_TRUE(load_encoded(model));
  Node *section =
      op(AND, op(IFF, name("h"), op(NEXT, name("d"))), op(AND, name("e"), op(AND, name("d"), op(NEXT, name("h")))));
  hash_ptr memo = SymbTable_get_handled_hash(st_, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_hash, nullptr);
  // Uses EXPECT_TRUE because a fatal assertion cannot stand in a lambda that returns a value;
  // after an error the result is null.
  const auto read_section = [&] {
    Node *whole = nullptr;
    EXPECT_TRUE(ErrorMgr_catch(errmgr_, [&] {
      whole = Compile_section_to_bexpr_with_det_layer(enc_, nullptr, section);
    })) << err_text();
    return whole;
  };
  assoc_clear(memo);
  Node *fresh = read_section();
  ASSERT_NE(fresh, nullptr);
  // The earlier walks leave d as it is, d under next, a mix of both forms, or the larger defines e
  // and h, so the section finds different parts of itself already answered.
  const std::vector<std::vector<Node *>> earlier = {
      {name("d")}, {op(NEXT, name("d"))}, {op(NEXT, name("h")), name("d")}, {name("e"), name("h")}};
  for (const auto &walks : earlier) {
    assoc_clear(memo);
    for (Node *w : walks) bexpr(w);
    EXPECT_EQ(read_section(), fresh) << walks.size();
  }
}

TEST_F(ScalarBooleanizeTest, NondeterministicAssignmentNeedsALayer) {
  ASSERT_TRUE(load_encoded(std::string(kScalarModel) + "  e := k;\n"));
  // The union lets next(p) be either 0 or 1. The variable that makes this choice needs a layer to
  // live in, so the conversion without one is refused.
  Node *assign = NodeMgr_new_node(nm_, EQDEF, op(NEXT, name("p")), op(UNION, num(0), num(1)));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Compile_expr_to_bexpr(enc_, assign); }));
  const std::string err = err_text();
  EXPECT_NE(err.find("Unexpected non-deterministic formula: determinization layer not specified"),
            std::string::npos)
      << err;
  SymbLayer *det = SymbTable_create_layer(st_, "det_test", SYMB_LAYER_POS_BOTTOM);
  Node *b = bexpr(assign, det);
  ASSERT_NE(b, nullptr);
  EXPECT_GT(SymbLayer_get_vars_num(det), 0); // fresh determinization variables
  // Scalar nondeterminism: next(k) := {1, 2} holds for exactly two values of next(k).
  Node *choice = NodeMgr_new_node(nm_, EQDEF, op(NEXT, name("k")), op(UNION, num(1), num(2)));
  EXPECT_NE(bexpr(choice, det), nullptr);
}

TEST_F(ScalarBooleanizeTest, NullAndListEntryPoints) {
  ASSERT_TRUE(load_encoded(std::string(kScalarModel) + "  e := k;\n"));
  EXPECT_EQ(Compile_expr_to_bexpr(enc_, nullptr), nullptr);
  EXPECT_EQ(Compile_expr_to_bexpr_with_det_layer(enc_, nullptr, nullptr), nullptr);
  EXPECT_EQ(Compile_expr_list_to_bexpr(enc_, nullptr), nullptr);
  // next() over an empty list gives the same null as the empty list.
  EXPECT_EQ(Compile_expr_list_to_bexpr(enc_, op(NEXT, nullptr)), nullptr);
  // Conjoined from the innermost operand outwards, stopping at the first
  // FALSE: the outermost operand (an error if booleanized) is never reached.
  Node *list = op(CONS, num(7), op(CONS, ExprMgr_false(em_), op(CONS, name("p"), nullptr)));
  Node *result = nullptr;
  ASSERT_TRUE(ErrorMgr_catch(errmgr_, [&] { result = Compile_expr_list_to_bexpr(enc_, list); }))
      << err_text();
  EXPECT_EQ(result, ExprMgr_false(em_));
  Node *next_list = op(NEXT, op(AND, name("p"), ExprMgr_true(em_)));
  ASSERT_TRUE(ErrorMgr_catch(errmgr_, [&] {
    result = Compile_expr_list_to_bexpr(enc_, next_list);
  })) << err_text();
  // TRUE drops out of the conjunction, and next() ends up on the variable that is left.
  EXPECT_EQ(result, op(NEXT, name("p")));
}

} // namespace
