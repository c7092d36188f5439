// Formula text readers over a small declared model: well-formed texts of each
// kind come back as expressions; syntax and type errors print their fixed
// message and give NULL; a NULL text gives TRUE.
#include "checker/core/compile/compileRead.h"

#include <functional>
#include <string>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Drives the text readers against one layer that declares x over 0..3 and a boolean b, then
// compares the printed expression or the error text. SetUp() builds the symbols, run() calls a
// reader inside an error catch point and cuts out the text it added to the error stream, and
// text() prints the node that came back. Node and message are read together, because a rejected
// formula comes back as NULL and its reason appears in the stream alone.
class CompileReadTest : public ParserTestEnv {
 protected:
  void SetUp() override {
    ParserTestEnv::SetUp();
    st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
    SymbLayer* layer = SymbTable_create_layer(st, "model", 0);
    Node* range = nullptr;
    // Counting down while consing to the front leaves the values in ascending order: (3), then (2
    // 3), and at the end (0 1 2 3).
    for (int i = 3; i >= 0; --i) {
      range = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NUMBER, node_from_int(i), nullptr), range);
    }
    SymbLayer_declare_state_var(layer, name("x"), SymbType_create(env_, SYMB_TYPE_ENUM, range));
    SymbLayer_declare_state_var(layer, name("b"), SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  }
  Node* name(const char* text) {
    auto* strings = PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER);
    // The atom holds a pointer, not characters, so the text goes through the string manager first
    // instead of passing the literal's own address.
    Node* atom = NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, text)), nullptr);
    return NodeMgr_find_node(nodes, DOT, nullptr, atom);
  }
  std::string text(Node* n) {
    auto* printer = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
    char* s = MasterPrinter_node_to_string(printer, n);
    std::string res = s != nullptr ? s : "";
    // The string is copied into res before it is freed; a null one reads as empty text, and free
    // accepts null.
    std::free(s);
    return res;
  }
  // Runs a reader under a catch point; the error stream's new text in *msg.
  template <class F> Node* run(F&& reader, std::string* msg) {
    // The error stream grows through the whole test, so its length before the call marks where
    // this reader's output begins.
    const size_t before = err_text().size();
    Node* res = nullptr;
    // A rejection has to be an ordinary return of NULL. If the reader raised an error instead, res
    // would also stay null, and ok alone tells the two apart.
    const bool ok = ErrorMgr_catch(errmgr_, [&] { res = reader(); });
    EXPECT_TRUE(ok) << err_text();
    *msg = err_text().substr(before);
    return res;
  }
  SymbTable* st = nullptr;
  NodeMgr* nodes = nullptr;
};

TEST_F(CompileReadTest, NullTextIsTrue) {
  Node* t = ExprMgr_true(PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER));
  EXPECT_EQ(Compile_read_property(env_, st, nullptr, 102), t);
  EXPECT_EQ(Compile_read_next_expr(env_, st, nullptr), t);
  EXPECT_EQ(Compile_read_simple_expr(env_, st, nullptr), t);
}

TEST_F(CompileReadTest, PropertiesOfEachKind) {
  const struct {
    int kind;
    const char* text;
    const char* expected;  // null: rejected with the message
    const char* message;
  } cases[] = {
      {102, "AG (x = 1 -> b)", "AG (x = 1 -> b)", ""},
      {103, "G F b", " G ( F b)", ""},
      {105, "next(x) = x", "next(x) = x", ""},
      {105, "next(x) & b", nullptr, "Type System Violation\n"},
      {102, "b + 1", nullptr, "Type System Violation\n"},
      {104, "always (b -> eventually! x = 2)", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string msg;
    Node* res = run([&] { return Compile_read_property(env_, st, c.text, c.kind); }, &msg);
    if (c.expected == nullptr) {
      EXPECT_EQ(res, nullptr);
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    } else {
      ASSERT_NE(res, nullptr) << msg;
      // An empty expected text asks just for a non-null result, as in the row of kind 104, whose
      // printed form is left unchecked.
      if (*c.expected != '\0') {
        EXPECT_EQ(text(res), c.expected);
      }
    }
  }
}

TEST_F(CompileReadTest, NextAndSimpleExpressions) {
  std::string msg;
  Node* e = run([&] { return Compile_read_next_expr(env_, st, "next(x) = x + 1"); }, &msg);
  ASSERT_NE(e, nullptr) << msg;
  EXPECT_EQ(text(e), "next(x) = x + 1");
  e = run([&] { return Compile_read_simple_expr(env_, st, "x < 2 | b"); }, &msg);
  ASSERT_NE(e, nullptr) << msg;
  EXPECT_EQ(text(e), "(x < 2 | b)");
  e = run([&] { return Compile_read_simple_expr(env_, st, "x = b + 1"); }, &msg);
  EXPECT_EQ(e, nullptr);
  EXPECT_NE(msg.find("Type System Violation\n"), std::string::npos) << msg;
}

TEST_F(CompileReadTest, SyntaxErrors) {
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  // The reader is stored as a closure because the calls differ in signature: the property reader
  // takes a kind as well.
  const struct {
    std::function<Node*()> reader;
    const char* message;
  } cases[] = {
      {[&] { return Compile_read_simple_expr(env_, st, "x = = 1"); },
       "Parsing error: formula must be \"simple expression\".\n"},
      {[&] { return Compile_read_next_expr(env_, st, "(x"); },
       "Parsing error: formula must be \"next expression\".\n"},
      {[&] { return Compile_read_property(env_, st, "AG (", 102); },
       "Parsing error: expected a \"CTL\" expression.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const size_t before = err_text().size();
    Node* res = nullptr;
    // The result of the catch is ignored here: whether the reader returns NULL or raises, res
    // stays null, and the message decides.
    ErrorMgr_catch(errmgr_, [&] { res = c.reader(); });
    EXPECT_EQ(res, nullptr);
    EXPECT_NE(err_text().substr(before).find(c.message), std::string::npos) << err_text();
  }
}

}  // namespace
