// Node-aware formatting: "%N" through a master printer in files, buffers and
// OStreams, classification of conversion specifications, and truncation.
#include "checker/core/utils/utils_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/assoc.h"
#include "checker/tests/support/BaseTestEnv.h"

namespace {

// Each row gives the length from the '%' through the conversion letter. In "%-08.3lu rest" the
// flags, width, precision, modifier and letter make 8 characters, and the text after them is left
// out.
TEST(UtilsIoParamTest, ClassifiesSpecifications) {
  const struct {
    const char* spec;
    int len;
    UtilsIO_ParamClass cls;
    UtilsIO_ParamModifier mod;
  } cases[] = {
      {"%d", 2, UTILS_IO_PARAM_INT, UTILS_IO_MOD_NONE},
      {"%-08.3lu rest", 8, UTILS_IO_PARAM_INT, UTILS_IO_MOD_LONG},
      {"%llx", 4, UTILS_IO_PARAM_INT, UTILS_IO_MOD_LONG_LONG},
      {"%hhd", 4, UTILS_IO_PARAM_INT, UTILS_IO_MOD_CHAR},
      {"%hX", 3, UTILS_IO_PARAM_INT, UTILS_IO_MOD_SHORT},
      {"%zu", 3, UTILS_IO_PARAM_INT, UTILS_IO_MOD_SIZE},
      {"%c", 2, UTILS_IO_PARAM_CHAR, UTILS_IO_MOD_NONE},
      {"%10s", 4, UTILS_IO_PARAM_STRING, UTILS_IO_MOD_NONE},
      {"%p", 2, UTILS_IO_PARAM_POINTER, UTILS_IO_MOD_NONE},
      {"%.2e", 4, UTILS_IO_PARAM_DOUBLE, UTILS_IO_MOD_NONE},
      {"%LG", 3, UTILS_IO_PARAM_DOUBLE, UTILS_IO_MOD_LONG_DOUBLE},
      {"%lf", 3, UTILS_IO_PARAM_DOUBLE, UTILS_IO_MOD_LONG},  // classified, refused when printed
  };
  for (const auto& c : cases) {
    UtilsIO_ParamClass cls;
    UtilsIO_ParamModifier mod;
    // cls and mod start uninitialised, so the call has to write both of them for the two
    // comparisons below to mean anything.
    EXPECT_EQ(UtilsIO_get_param_len(c.spec, &cls, &mod), c.len) << c.spec;
    EXPECT_EQ(cls, c.cls) << c.spec;
    EXPECT_EQ(mod, c.mod) << c.spec;
  }
}

class UtilsIoNodeTest : public BaseTestEnv {
 protected:
  Node* plus() { return NodeMgr_find_node(nodes, PLUS, atom("a"), atom("b")); }
};

// "%N" takes its Node* from the same argument list as the ordinary conversions, and "%%" takes no
// argument. The result "[v] 7% s" is 8 characters long, which is the count the call must answer.
TEST_F(UtilsIoNodeTest, FprintfPrintsNodesAndCountsCharacters) {
  CaptureFile f;
  const int n = UtilsIO_node_fprintf(wff, f.file(), "[%N] %d%% %s", atom("v"), 7, "s");
  EXPECT_EQ(f.text(), "[v] 7% s");
  EXPECT_EQ(n, 8);
}

TEST_F(UtilsIoNodeTest, SnprintfTruncatesAndReportsTheWholeLength) {
  // Six bytes leave room for five characters and the terminator. "=12345" alone already needs six
  // characters, so the text is certain to be cut.
  char buf[6];
  const int n = UtilsIO_node_snprintf(wff, buf, sizeof(buf), "%N=%d", plus(), 12345);
  char big[64];
  // The same call with ample room supplies the reference text, so the test does not depend on how
  // the master printer spaces a sum.
  UtilsIO_node_snprintf(wff, big, sizeof(big), "%N=%d", plus(), 12345);
  EXPECT_EQ(n, static_cast<int>(std::string(big).size()));
  EXPECT_EQ(std::string(buf), std::string(big).substr(0, 5));
}

TEST_F(UtilsIoNodeTest, OStreamPrintsNodesWithoutIndentingTheirLines) {
  CaptureFile f;
  OStream* s = OStream_create(f.file());
  // An indent size of 1 shows up as two spaces at the start of each line written to s. The output
  // stream reached through streams keeps its own setting and prints "out w" unindented.
  OStream_set_indent_size(s, 1);
  OStream_nprintf(s, wff, "x = %N\ny\n", atom("v"));
  StreamMgr_nprint_output(streams, wff, "out %N\n", atom("w"));
  EXPECT_EQ(f.text(), "  x = v\n  y\n");
  EXPECT_EQ(out.text(), "out w\n");
  OStream_destroy_keep_stream(s);
}

TEST_F(UtilsIoNodeTest, NullNodeTextPrintsNothing) {
  CaptureFile f;
  // The printer may answer null or a string for a null node. The expected text is taken from that
  // answer, so both behaviours are accepted as long as "%N" agrees.
  char* direct = MasterPrinter_node_to_string(wff, nullptr);
  const std::string expected = direct == nullptr ? "" : direct;
  std::free(direct);
  // The cast matters because the argument is variadic: it passes a real Node*, the type "%N"
  // reads.
  UtilsIO_node_fprintf(wff, f.file(), "<%N>", static_cast<Node*>(nullptr));
  EXPECT_EQ(f.text(), "<" + expected + ">");
}

// EXPECT_EXIT runs the statement in a child process and matches the pattern against its stderr.
// "%hf" and "%lc" are stopped by the printing functions, while "%jd" is already stopped by the
// classifier, as the function names in the messages show.
TEST_F(UtilsIoNodeTest, UnsupportedConversionsNameTheirFunction) {
  char buf[8];
  EXPECT_EXIT(UtilsIO_node_fprintf(wff, stderr, "%hf", 1.0), ::testing::ExitedWithCode(4),
              "core/utils/utils_io:[0-9]+:UtilsIO_node_vfprintf: reached invalid code");
  EXPECT_EXIT(UtilsIO_node_snprintf(wff, buf, sizeof(buf), "%lc", 1), ::testing::ExitedWithCode(4),
              "UtilsIO_node_vsnprintf: reached invalid code");
  EXPECT_EXIT(UtilsIO_node_fprintf(wff, stderr, "%jd", 1), ::testing::ExitedWithCode(4),
              "UtilsIO_get_param_len: reached invalid code");
}

// Lists built from containers by the node manager.

assoc_retval record_order(void* key, void*, void* arg) {
  // arg carries the vector given to assoc_foreach. Answering ASSOC_CONTINUE keeps the visit going,
  // so the vector ends up with the keys in visiting order.
  static_cast<std::vector<Node*>*>(arg)->push_back(static_cast<Node*>(key));
  return ASSOC_CONTINUE;
}

TEST_F(UtilsIoNodeTest, AssocKeysAreListedInReverseVisitingOrder) {
  hash_ptr t = new_assoc();
  Node* a = atom("a");
  Node* b = atom("b");
  Node* c = atom("c");
  assoc_insert(t, a, a);
  // b is the one key stored with a null value, which the last argument of assoc_get_keys filters
  // on further down.
  assoc_insert(t, b, nullptr);
  assoc_insert(t, c, c);
  std::vector<Node*> visited;
  // The order inside the table is not assumed but recorded here, then compared in reverse with the
  // list.
  assoc_foreach(t, record_order, &visited);

  Node* all = assoc_get_keys(t, nodes, false);
  std::vector<Node*> listed;
  for (Node* l = all; l != nullptr; l = cdr(l)) listed.push_back(car(l));
  EXPECT_EQ(listed, std::vector<Node*>(visited.rbegin(), visited.rend()));

  // Passing true leaves out keys whose value is null, so a and c remain and b is gone.
  Node* non_null = assoc_get_keys(t, nodes, true);
  std::vector<Node*> kept;
  for (Node* l = non_null; l != nullptr; l = cdr(l)) kept.push_back(car(l));
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), b), 0);
  NodeMgr_free_list(nodes, all);
  NodeMgr_free_list(nodes, non_null);
  assoc_free(t);
}

// Printing starts at the top of the stack: p is pushed first and therefore comes out on the last
// line.
TEST_F(UtilsIoNodeTest, LinkedStackPrintsNodesOnePerLine) {
  LinkedStack* s = LinkedStack_create();
  LinkedStack_push(s, atom("p"));
  LinkedStack_push(s, plus());
  CaptureFile f;
  LinkedStack_print(s, wff, nullptr, f.file(), nullptr);
  char* sum = MasterPrinter_node_to_string(wff, plus());
  EXPECT_EQ(f.text(), std::string(sum) + "\np\n");
  std::free(sum);
  LinkedStack_destroy(s);
}

}  // namespace
