// The uDraw graph writer: the term list of small models.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/compile/writers/compileUdg.h"
#include "checker/tests/writers/WritersTestEnv.h"

namespace {

// Flattens small SMV models, writes each as a uDraw term list into a capture file and searches the
// text for expected fragments. A node's identifier in that text is its printed address, so the
// helpers build the expected terms at run time from the variable's own expression node; this works
// because building the same expression again yields the same node. load must succeed before
// write_udg, which hands on the st_ and fh_ that load fills in.
class UdgWriterTest : public WritersTestEnv {
protected:
  std::string write_udg() {
    CaptureFile file;
    Compile_write_flat_model_udg(env_, file.get(), st_, default_layers(), "MODULE main", fh_);
    return file.take();
  }
  std::string id(Node *n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<void *>(n));
    return buffer;
  }
  std::string var_term(const char *name) {
    Node *v = dot(nullptr, atom(name));
    return "l(\"" + id(v) +
           "\",n(\"node\",[a(\"COLOR\",\"#ffff00\"), a(\"INFO\",\"boolean\"), a(\"OBJECT\",\"" +
           name + "\")],[]))";
  }
  std::string ref(const char *name) { return "r(\"" + id(dot(nullptr, atom(name))) + "\")"; }
};

// Opening of an edge whose EDGECOLOR is empty. It stops before the target term, so a test appends
// ref(...) and the closing brackets; the long runs of spaces are part of the text being matched.
const std::string kColouredEdgeEmpty =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                     "
    "a(\"HEAD\",\"farrow\"),"
    "a(\"_DIR\",\"inverse\"),                     a(\"EDGECOLOR\",\"\")],";

TEST_F(UdgWriterTest, TransitionOverBooleanVariables) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean; y : boolean;\nTRANS next(x) = y\n"));
  const std::string graph = write_udg();
  const std::string expected_head = std::string("[").append(var_term("x")).append(",").append(var_term("y")).append("\n");
  EXPECT_EQ(graph.rfind(expected_head, 0), 0u) << graph;
  const std::string trans_line =
      ",l(\"\",n(\"node\",[a(\"COLOR\",\"#00ffff\"), a(\"OBJECT\",\"next(x)\")],[" +
      kColouredEdgeEmpty + ref("y") + ")]))\n";
  // The appended bracket shows that the TRANS term is the last item of the list.
  EXPECT_NE(graph.find(trans_line + "]\n"), std::string::npos) << graph;
  // A second write starts a new printed-node table: the variables are full terms again.
  EXPECT_EQ(write_udg().rfind(expected_head, 0), 0u);
}

TEST_F(UdgWriterTest, InvarTermsReferToTheVariables) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean; y : boolean;\nINVAR x & y\nINVAR TRUE\n"));
  const std::string graph = write_udg();
  // The conjunction x & y arrives as two separate items on one line, both references because the
  // variables were drawn before.
  EXPECT_NE(graph.find(std::string(",").append(ref("x")).append(",").append(ref("y")).append("\n")), std::string::npos) << graph;
  // INVAR TRUE must add no empty item, which would show as two adjacent commas.
  EXPECT_EQ(graph.find(",,"), std::string::npos);
}

TEST_F(UdgWriterTest, AssignmentsAndCases) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; c : boolean; a : boolean; b : boolean; z : boolean;\n"
           "ASSIGN init(x) := 0; next(x) := x + 1;\nnext(z) := case c : a; TRUE : b; esac;\n"));
  const std::string graph = write_udg();
  const std::string plain_edge = "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),         "
                                 "          a(\"HEAD\",\"farrow\"),"
                                 "a(\"_DIR\",\"inverse\")],";
  EXPECT_NE(
      graph.find(",l(\"\",n(\"node\",[a(\"COLOR\",\"#00ffff\"), a(\"OBJECT\",\"next(x)\")],[" +
                 plain_edge),
      std::string::npos)
      << graph;
  EXPECT_NE(graph.find("a(\"OBJECT\",\"+\")],["), std::string::npos);
  EXPECT_NE(graph.find("a(\"OBJECT\",\"1\"), a(\"_GO\",\"rhombus\")],[]))"), std::string::npos);
  EXPECT_EQ(graph.find("init(x)"), std::string::npos); // init assignments are not drawn
  EXPECT_NE(graph.find("a(\"OBJECT\",\"case\")],[e(\"anything\""), std::string::npos) << graph;
  // Edge colours tell the parts of a case apart: for c : a the condition c is blue and the value a
  // red, while the default b gets black.
  EXPECT_NE(graph.find("a(\"EDGECOLOR\",\"#0000ff\")]," + ref("c")), std::string::npos) << graph;
  EXPECT_NE(graph.find("a(\"EDGECOLOR\",\"#ff0000\")]," + ref("a")), std::string::npos) << graph;
  EXPECT_NE(graph.find("a(\"EDGECOLOR\",\"#000000\")]," + ref("b")), std::string::npos) << graph;
}

TEST_F(UdgWriterTest, JusticeAfterTheList) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\nJUSTICE x\n"));
  const std::string graph = write_udg();
  EXPECT_NE(graph.find("]\n" + ref("x") + "\n"), std::string::npos) << graph;
}

} // namespace
