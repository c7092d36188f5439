// The SERE test bench: the test-file reader (tree shapes, syntax errors,
// counts), pattern binding and its errors, and automata_performs_test, whose
// cross tests report agreement only when both inclusions hold and make the
// command fail otherwise.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "checker/core/parser/psl/pslNode.h"
#include "checker/tests/support/ScratchDir.h"
#include "engines/core/automata/serebench/AutomataGenerateTest.h"
#include "engines/core/automata/serebench/AutomataSereTest.h"
#include "engines/core/automata/serebench/AutomataTestRun.h"
#include "engines/tests/automata/AutomataTestEnv.h"

namespace {

// These tests follow SERE test text from the reader, through the binding of patterns, to the
// automata and the shell commands built on them. The helpers parse text into node trees, and the
// file-based tests write their input into the scratch directory and read back what a command
// leaves there. The inherited m supplies the environment, runs commands and captures their output;
// m.mark() makes a following m.err() start afresh, which exact comparisons of messages need.
class SereBenchTest : public AutomataTest {
 protected:
  Node* parse(const char* text) { return automata_sere_test_parse_string(m.env(), text); }
  // A bare label parses to a PSL_SERE wrapper, so the atom is its car. Null comes back when the
  // text does not parse or the root is another type.
  Node* atom(const char* text) {
    Node* a = nullptr;
    // The reader's atoms are the label texts interned as ATOM nodes.
    Node* tree = parse(text);
    if (tree != nullptr && node_get_type(tree) == PSL_SERE) a = car(tree);
    return a;
  }
  // A file that cannot be opened gives an empty vector, so callers assert the number of lines
  // before they index into the result.
  std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  ScratchDir dir;
};

// Expected trees are built in the environment's own node manager and compared by pointer. That
// works because equal nodes are interned there; a tree from another manager would differ even with
// the same shape.
TEST_F(SereBenchTest, ReaderBuildsTheSpecifiedShapes) {
  Node* a = atom("~a~");
  Node* b = atom("~b~");
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(ATOM, node_get_type(a));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(m.env(), ENV_NODE_MGR);
  // Each label already carries one pair of braces from the reader, and written braces add another:
  // ~a~ is br(a), while {~a~} is br(br(a)).
  auto br = [&](Node* n) { return psl_new_sere_braces(nodes, n); };
  EXPECT_EQ(br(br(a)), parse("{~a~}"));
  EXPECT_EQ(br(psl_new_sere_concat(nodes, br(a), br(b))), parse("{~a~;~b~}"));
  EXPECT_EQ(br(NodeMgr_find_node(nodes, NOT, br(a), nullptr)), parse("!~a~"));
  // ";" is right associative, "!" extends to the right, a repetition binds tightest.
  Node* c = atom("~c~");
  EXPECT_EQ(psl_new_sere_concat(nodes, br(a), psl_new_sere_concat(nodes, br(b), br(c))), parse("~a~;~b~;~c~"));
  EXPECT_EQ(br(NodeMgr_find_node(nodes, NOT, psl_new_sere_concat(nodes, br(a), br(b)), nullptr)), parse("!~a~;~b~"));
  // A repetition keeps its body under a PSL_LBSPLAT node on the left and its count on the right.
  // The count is null for [*], a PSL_RANGE for [*1:inf] and a number node for [*2].
  Node* star_b = NodeMgr_find_node(nodes, PSL_SEREREPEATED, NodeMgr_find_node(nodes, PSL_LBSPLAT, br(b), nullptr), nullptr);
  EXPECT_EQ(psl_new_sere_concat(nodes, br(a), star_b), parse("~a~;~b~[*]"));
  // A repetition after a fusion repeats the fusion; the list is (rest, first).
  Node* fusion = NodeMgr_find_node(nodes, PSL_SEREFUSION, br(a), br(b));
  EXPECT_EQ(NodeMgr_find_node(nodes, PSL_SEREREPEATED, NodeMgr_find_node(nodes, PSL_LBSPLAT, fusion, nullptr), nullptr),
            parse("{~a~}:{~b~}[*]"));
  EXPECT_EQ(NodeMgr_find_node(nodes, COMMA, br(b), br(a)), parse("~a~, ~b~"));
  // Counts: numbers, ranges and the unbounded bound.
  Node* r = parse("~a~[*1:inf]");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(PSL_RANGE, node_get_type(cdr(r)));
  EXPECT_EQ(PSL_INF, node_get_type(cdr(cdr(r))));
  EXPECT_EQ(2, psl_node_number_get_value(cdr(parse("~a~[*2]"))));
}

TEST_F(SereBenchTest, SyntaxErrorsAndIllegalCharacters) {
  // In order: no test at all, a comment alone, nothing after the comma, an empty element between
  // semicolons, an & with an unbraced operand, and a fusion chained onto a fusion.
  for (const char* text : {"", "-- only a comment\n", "~a~,", "~a~;;~b~", "{~a~} & ~b~", "{~a~}:{~b~}:{~c~}"}) {
    m.mark();
    EXPECT_EQ(nullptr, parse(text)) << text;
    EXPECT_NE(std::string::npos, m.err().find("automata sere test: syntax error: ")) << text;
  }
  EXPECT_NE(nullptr, parse("{~a~} & {~b~}"));
  // A fusion may be followed by a concatenation, though a second fusion in the same chain is
  // refused above.
  EXPECT_NE(nullptr, parse("{~a~}:{~b~};{~c~}"));
  m.mark();
  // The x and the carriage return are each reported once and skipped, so a tree still results; the
  // blank causes no message.
  EXPECT_NE(nullptr, parse("~a~ x\r;~b~"));
  EXPECT_EQ("Illegal Character\nIllegal Character\n", m.err());
}

// Blank lines are skipped wherever they stand, and the 2500-character line must come back whole,
// not cut at some buffer size.
TEST_F(SereBenchTest, LinesAndPatterns) {
  const std::string long_line(2500, 'x');
  const std::string file = dir.write("lines", "\n\nabc\n" + long_line + "\n\n\n");
  std::FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(nullptr, f);
  char* l1 = automata_test_run_read_line(f);
  char* l2 = automata_test_run_read_line(f);
  EXPECT_STREQ("abc", l1);
  EXPECT_EQ(long_line, l2);
  EXPECT_EQ(nullptr, automata_test_run_read_line(f));
  // Each line returned is a heap string that the caller releases with free.
  std::free(l1);
  std::free(l2);
  std::fclose(f);

  struct Case {
    const char* tests;
    const char* patterns;
    const char* message;
  };
  // The first pattern line has no label, the second binds ~q~ while the test uses ~p~, and the
  // third has a sound binding but a test list ending in a comma.
  const Case cases[] = {
      {"~p~", "abc\n", "Pattern not found in abc!\n"},
      {"~p~", "~q~;{a}\n", "No association found for pattern!\n"},
      {"~p~,", "~p~;{a}\n", "Parsing error of SERE test file."},
  };
  for (const Case& c : cases) {
    std::FILE* t = std::fopen(dir.write("t", c.tests).c_str(), "r");
    std::FILE* p = std::fopen(dir.write("p", c.patterns).c_str(), "r");
    // A false result means the read raised an error instead of returning. The three messages
    // differ, so text from one round cannot satisfy another.
    EXPECT_FALSE(m.guarded([&] { automata_test_run_read_tests(m.env(), t, p, false); })) << c.message;
    EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err();
    std::fclose(t);
    std::fclose(p);
  }
}

// With ~p~ bound to {a;b}, one pass has 2 * 2 = 4 words, since letters 1 and 3 satisfy a, and 2
// and 3 satisfy b. Hence [*2] gives 4 * 4 = 16 words of length four, and [*0:1] gives those 4 plus
// the empty word.
TEST_F(SereBenchTest, CountedRepetitionsAreHonoured) {
  std::FILE* t = std::fopen(dir.write("t", "~p~[*2], ~p~[*0:1]").c_str(), "r");
  std::FILE* p = std::fopen(dir.write("p", "~p~;{a;b}\n").c_str(), "r");
  Node* tree = nullptr;
  ASSERT_TRUE(m.guarded([&] { tree = automata_test_run_read_tests(m.env(), t, p, false); })) << m.err();
  std::fclose(t);
  std::fclose(p);
  ASSERT_EQ(COMMA, node_get_type(tree));
  // The list is (rest, first): the first test written is on the right.
  Automaton* twice = keep(automata_test_run_create_aut_from_sere(opts, cdr(tree)));
  Automaton* at_most_once = keep(automata_test_run_create_aut_from_sere(opts, car(tree)));
  EXPECT_EQ((Language{{1, 2, 1, 2}, {1, 2, 1, 3}, {1, 2, 3, 2}, {1, 2, 3, 3}, {1, 3, 1, 2}, {1, 3, 1, 3},
                      {1, 3, 3, 2}, {1, 3, 3, 3}, {3, 2, 1, 2}, {3, 2, 1, 3}, {3, 2, 3, 2}, {3, 2, 3, 3},
                      {3, 3, 1, 2}, {3, 3, 1, 3}, {3, 3, 3, 2}, {3, 3, 3, 3}}),
            language(twice));
  EXPECT_EQ((Language{{}, {1, 2}, {1, 3}, {3, 2}, {3, 3}}), language(at_most_once));
}

// Every line's last field is 1 exactly when both inclusions (third and sixth
// fields) hold, and the command fails exactly when some line says 0.
TEST_F(SereBenchTest, CrossTestsAgreeOnlyWhenBothInclusionsHold) {
  // A semicolon binds tighter than a comma, so "!~q~; ~p~" and "[*]; ~q~" are one test each. That
  // makes five tests on the first line and four on the second, matching the nine result lines
  // expected.
  const std::string tests = dir.write("tests", "~p~, {~p~}[*], {~p~}:{~q~}[*], {~p~} && {~q~}, !~q~; ~p~,\n"
                                               "~p~[*2], {~p~} & {~q~}, ~q~[+], [*]; ~q~");
  const std::string patterns = dir.write("patterns", "~p~;{a;b}\n\n~q~;{b}\n");
  const std::string results = dir.path() + "/results";
  // The status is kept, not asserted, because the right value depends on the disagreements counted
  // below.
  const int rc = m.run("automata_performs_test -i " + tests + " -f " + patterns + " -o " + results);
  int disagreements = 0;
  const auto out = lines(results);
  ASSERT_EQ(9u, out.size());
  for (const std::string& line : out) {
    std::istringstream in(line);
    double t;
    int f, g, agree;
    in >> t >> t >> f >> t >> t >> g >> agree;
    EXPECT_EQ(f == 1 && g == 1, agree == 1) << line;
    disagreements += agree == 0;
  }
  EXPECT_EQ(disagreements > 0 ? 1 : 0, rc) << m.err();
  // The library alone: the three emptiness verdicts of the first tests written.
  ASSERT_EQ(0, m.run("automata_performs_test -T AUT_EMPTY -i " + tests + " -f " + patterns + " -o " + results));
  const auto empty = lines(results);
  ASSERT_EQ(9u, empty.size());
  // The last result line belongs to ~p~, the first test written. Skipping two tabs lands on its
  // third field, where 0 means not empty.
  EXPECT_EQ('0', empty.back()[empty.back().find('\t', empty.back().find('\t') + 1) + 1]) << "~p~ is not empty";
  // These lack both files, lack the pattern file, or give -T an unknown value.
  for (const char* bad : {"automata_performs_test", "automata_performs_test -i x", "automata_performs_test -T MAYBE"}) {
    EXPECT_EQ(1, m.run(bad)) << bad;
  }
  EXPECT_EQ(1, m.run("automata_performs_test -i /nonexistent -f " + patterns));
  EXPECT_NE(std::string::npos, m.err().find("Unable to open file \"/nonexistent\""));
}

TEST_F(SereBenchTest, ConstructionReport) {
  ASSERT_EQ(0, m.run("automata_print_automaton \"{a ; b[*]}\"")) << m.err();
  const std::string out = m.out();
  for (const char* piece : {"digraph {", "Tot locations: 3\n", "Creating sugar\n", "Transforming sugar\n"}) {
    EXPECT_NE(std::string::npos, out.find(piece)) << piece;
  }
  // The language is not empty, as the word a alone matches when b repeats zero times, so all three
  // emptiness verdicts must be 0.
  EXPECT_EQ("Empty: 0\nEmpty: 0\nEmpty: 0\n", m.err());
  EXPECT_EQ(1, m.run("automata_print_automaton \"{a ;\""));
}

}  // namespace

namespace {

// A template with k labels yields one instance per binding, so two SEREs give 2 + 4 = 6 instances
// for the two templates.
TEST_F(SereBenchTest, GeneratedInstancesReadBackWithTheirCounts) {
  const std::string patterns = dir.write("pat", "{~x~} && {~y~}, ~x~[*2]; ~x~\n");
  const std::string seres = dir.write("seres", "-- SEREs\n{a;b}\n{b[*1:3]}\n");
  const std::string out = dir.path() + "/generated";
  ASSERT_EQ(0, m.run("automata_generate_test -f " + patterns + " -i " + seres + " -o " + out)) << m.err();
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  const std::string g = text.str();
  // Two one-label instances, then the four bindings of two labels in the
  // order (s1,s1), (s2,s1), (s1,s2), (s2,s2).
  EXPECT_NE(std::string::npos, g.find("-- ~x~;{{b}[*1:3]}\n-- ~y~;{{a}; {b}}\n,\n")) << g;
  EXPECT_LT(g.find("-- ~x~;{{a}; {b}}\n-- ~y~;{{b}[*1:3]}"), g.find("-- ~x~;{{b}[*1:3]}\n-- ~y~;{{b}[*1:3]}"));
  // Reading the output back shows that it is valid test input, with the binding notes passed over
  // as "--" comments.
  Node* tests = parse(g.c_str());
  ASSERT_NE(nullptr, tests) << g;
  // Counting starts at 1 because n commas join n + 1 tests; the walk follows car, where the rest
  // of the list hangs.
  int instances = 1;
  bool counted = false;
  for (Node* t = tests; node_get_type(t) == COMMA; t = car(t)) ++instances;
  for (size_t at = g.find("[*2]"); at != std::string::npos; at = g.find("[*2]", at + 1)) counted = true;
  EXPECT_EQ(6, instances);
  EXPECT_TRUE(counted) << g;

  // Numbers are padded to four digits, longer ones are kept whole, and a minus sign comes before
  // the padding: -3 becomes -0003.
  for (auto [n, name] : {std::pair<int, const char*>{7, "d/0007"}, {12345, "d/12345"}, {-3, "d/-0003"}}) {
    EXPECT_EQ(name, automata_generate_file_name(n, "d", "")) << n;
  }
  EXPECT_EQ("d/formula_0012", automata_generate_file_name(12, "d", "formula_"));
  // A SERE file holding only comments leaves nothing to bind, so the command fails.
  const std::string comments = dir.write("only_comments", "-- nothing\n-- here\n");
  EXPECT_EQ(1, m.run("automata_generate_test -f " + patterns + " -i " + comments));
  EXPECT_EQ(1, m.run("automata_generate_test -f " + patterns + " -i " + seres + " -d " + dir.path() + "/missing"));
  EXPECT_NE(std::string::npos, m.err().find("Unable to open output file")) << m.err();
}

}  // namespace
