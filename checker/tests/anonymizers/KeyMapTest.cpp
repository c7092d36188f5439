// The printed key map of an anonymizer and reading it back.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/tests/anonymizers/AnonEnv.h"

namespace {

// Prints the identifier map of an anonymizer into a captured file and loads such text back through
// a temporary stream. The two helpers for this meet in the round trip, where text printed from one
// anonymizer fills a second, which must then hide and reveal expressions just as the first did.
// The text is a header line followed by one plain:anonymous pair per line. Reading gives 0 on
// success and 1 when a line or a pair is refused.
class KeyMap : public AnonEnv {
 protected:
  // A read-only stream over the given text.
  std::FILE* text_file(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // After the write the position is at the end, so without the rewind a reader would find
    // nothing. The caller closes the stream, which also deletes the temporary file.
    std::rewind(f);
    return f;
  }
  int read(NodeAnonymizerBase* anon, const std::string& text) {
    std::FILE* f = text_file(text);
    const int res = NodeAnonymizerBase_read_map(anon, f);
    std::fclose(f);
    return res;
  }
  std::string printed(NodeAnonymizerBase* anon) {
    CaptureFile file;
    NodeAnonymizerBase_print_map(anon, file.file());
    return file.text();
  }
};

TEST_F(KeyMap, PrintsPairsInPrefixFormInInsertionOrder) {
  NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, nullptr, 100);
  Node* abc = dot(dot(atom("a"), atom("b")), atom("c"));
  Node* a_bc = dot(atom("a"), dot(atom("b"), atom("c")));
  Node* indexed = dot(atom("m"), num(3));
  // Numbering visits the right child first, so m.3 gets x1, a.(b.c) gets x2 and (a.b).c gets x3.
  // In print each dot comes before its operands, and a comma precedes a right operand that is not
  // itself a dot, which keeps .a.b,c and ..a,b,c apart.
  NodeAnonymizerBase_map_expr(anon, node(AND, node(OR, abc, a_bc), indexed));
  NodeAnonymizerBase_translate(anon, name("top"), "");
  NodeAnonymizerBase_translate(anon, NodeMgr_find_node(nodes, ATOM, atom("t")->left, node_from_int(2)), "");
  EXPECT_EQ(printed(anon),
            "ORIGINAL ID : ANONYMOUS ID\n"
            ".m,3:x1\n"
            ".a.b,c:x2\n"
            "..a,b,c:x3\n"
            ".,top:x4\n"
            "t_2:x5\n");
  NodeAnonymizerDot_destroy(anon);
}

TEST_F(KeyMap, EmptyMapPrintsTheHeaderOnly) {
  NodeAnonymizerAtom* anon = NodeAnonymizerAtom_create(env, nullptr, 100);
  EXPECT_EQ(printed(anon), "ORIGINAL ID : ANONYMOUS ID\n");
  NodeAnonymizerAtom_destroy(anon);
}

TEST_F(KeyMap, PrintingAnUnsupportedNameIsAnInternalError) {
  NodeAnonymizerAtom* anon = NodeAnonymizerAtom_create(env, nullptr, 100);
  // Inserting accepts a key that is no identifier; the error comes only when the printer reaches
  // it.
  NodeAnonymizerBase_insert(anon, node(AND, atom("a"), atom("b")), atom("x1"));
  CaptureFile file;
  EXPECT_FALSE(completes([&] { NodeAnonymizerBase_print_map(anon, file.file()); }));
  EXPECT_NE(err.text().find("printer_anon_map_entry_print_node: not supported type = 168"),
            std::string::npos);
  NodeAnonymizerAtom_destroy(anon);
}

TEST_F(KeyMap, WrittenMapReadsBackIntoAFreshAnonymizer) {
  NodeAnonymizerDot* first = NodeAnonymizerDot_create(env, nullptr, 100);
  Node* expr = node(AND, dot(dot(name("m"), atom("b")), atom("c")),
                    node(OR, dot(atom("a"), dot(atom("b"), atom("c"))), name("top")));
  Node* hidden = NodeAnonymizerBase_map_expr(first, expr);
  const std::string text = printed(first);

  NodeAnonymizerDot* second = NodeAnonymizerDot_create(env, nullptr, 100);
  EXPECT_EQ(read(second, text), 0);
  EXPECT_EQ(NodeAnonymizerBase_map_size(second), 3);
  EXPECT_EQ(NodeAnonymizerBase_map_back(second, hidden), expr);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(second, expr), hidden);
  EXPECT_EQ(printed(second), text);
  // New identifiers continue after the imported names.
  EXPECT_EQ(print(NodeAnonymizerBase_translate(second, atom("fresh"), "")), "x4");
  NodeAnonymizerDot_destroy(second);
  NodeAnonymizerDot_destroy(first);
}

TEST_F(KeyMap, ReadingAcceptsWindowsLineEndsAndLongLines) {
  NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, nullptr, 100);
  const std::string long_name(1500, 'n');
  EXPECT_EQ(read(anon, "ORIGINAL ID : ANONYMOUS ID\r\n.a,b:x1\r\n" + long_name + ":x2\n"), 0);
  // A carriage return kept at the line end would become part of the anonymous name, and this
  // comparison with x1 would fail.
  EXPECT_EQ(NodeAnonymizerBase_lookup(anon, dot(atom("a"), atom("b"))), atom("x1"));
  EXPECT_EQ(NodeAnonymizerBase_lookup(anon, atom(long_name.c_str())), atom("x2"));
  NodeAnonymizerDot_destroy(anon);
}

TEST_F(KeyMap, ReadResults) {
  struct ReadCase {
    const char* label;
    std::string text;
    int expected;
    int size_after;  // the map holds (p, x1) before reading
  };
  const std::string header = "ORIGINAL ID : ANONYMOUS ID\n";
  // A malformed line, or one name with two partners, leaves the map as it was, even after a good
  // a:y1: the size stays 1. A conflict with the existing map is met during the import, so a:y1
  // stays, p:y2 is refused, b:y3 is not reached and the size is 2.
  const std::vector<ReadCase> cases = {
      {"empty file", "", 0, 1},
      {"header only", header, 0, 1},
      {"pairs", header + "a:y1\n.a,b:y2\n", 0, 3},
      {"a third field", header + "a:y1\nb:y2:z\n", 1, 1},
      {"no separator", header + "a:y1\nb\n", 1, 1},
      {"empty plain name", header + "a:y1\n:y2\n", 1, 1},
      {"empty anonymous name", header + "a:y1\nb:\n", 1, 1},
      {"text left after a name", header + "a,b:y1\n", 1, 1},
      {"one name twice with two partners", header + "a:y1\na:y2\n", 1, 1},
      {"conflict with the existing map", header + "a:y1\np:y2\nb:y3\n", 1, 2},
      {"existing pair repeated", header + "p:x1\n", 0, 1},
      {"absurdly deep name", header + std::string(200000, '.') + "a:y1\n", 1, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, nullptr, 100);
    NodeAnonymizerBase_insert(anon, atom("p"), atom("x1"));
    EXPECT_EQ(read(anon, c.text), c.expected);
    EXPECT_EQ(NodeAnonymizerBase_map_size(anon), c.size_after);
    NodeAnonymizerDot_destroy(anon);
  }
}

}  // namespace
