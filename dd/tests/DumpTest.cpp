// Dumps, the minterm listing and the statistics printer, captured through
// memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dd/dd.h"

namespace {

// Collects what a function writes on a FILE.
template <class Fn>
std::string capture(Fn fn) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  fn(fp);
  // The stream brings buf and len up to date when it is flushed or closed, so the close has to
  // come before the string is built.
  std::fclose(fp);
  std::string s(buf, len);
  // open_memstream allocates the buffer and leaves it to the caller, so it is freed once the
  // string holds its own copy.
  std::free(buf);
  return s;
}

// The hook prints a leaf as L followed by its value read as an integer, which gives the tests
// fixed leaf texts such as L21 or L7 to search for. The callbacks go to the manager's constructor.
dd::Callbacks named_leaves() {
  dd::Callbacks cb;
  cb.print_leaf = [](dd::Manager&, FILE* fp, dd::Value v, void*) {
    std::fprintf(fp, "L%d", static_cast<int>(reinterpret_cast<intptr_t>(v)));
  };
  return cb;
}

TEST(Dump, MintermsListEveryPathElseFirst) {
  dd::Manager m(dd::Config{}, dd::LeafValues{}, named_leaves());
  dd::Ref x0 = m.ithvar(0), x1 = m.ithvar(1), x2 = m.ithvar(2);
  dd::Ref nx2 = m.bdd_not(x2);
  dd::Ref f = m.bdd_and(x0, nx2);
  dd::Ref g = m.bdd_or(f, x1);
  // TRUE is the leaf value 21 in the default leaf values.
  EXPECT_EQ(capture([&](FILE* fp) { m.print_minterms(f, fp); }), "1-0 L21\n");
  // A row has one character per variable, x0 first: 0, 1, or a dash where the path does not test
  // the variable. For g = (x0 & !x2) | x1, the branch x0 = 0 needs x1 = 1 and leaves x2 free,
  // giving 01-. The branch x0 = 1 gives 100 when x1 = 0, since x2 must then be 0, and 11- when x1
  // = 1.
  EXPECT_EQ(capture([&](FILE* fp) { m.print_minterms(g, fp); }), "01- L21\n100 L21\n11- L21\n");
  // An ADD: the FALSE background is left out, other leaves are listed.
  dd::Ref a = m.add_ithvar(1);
  // The leaf value is the integer 7 stored in the pointer-sized value type; the hook casts it back
  // and prints L7.
  dd::Ref n7 = m.leaf(reinterpret_cast<dd::Value>(intptr_t(7)));
  // h is 7 where x1 holds and FALSE elsewhere, so its listing has a single row with x0 and x2
  // dashed.
  dd::Ref h = m.add_ite(a, n7, m.add_false());
  EXPECT_EQ(capture([&](FILE* fp) { m.print_minterms(h, fp); }), "-1- L7\n");
  for (dd::Ref r : {x0, x1, x2, nx2, f, g, a, n7, h}) m.deref(r);
}

TEST(Dump, DotAndDavinciAreReproducibleAndLabelLeaves) {
  dd::Manager m(dd::Config{}, dd::LeafValues{}, named_leaves());
  dd::Ref x0 = m.ithvar(0), x1 = m.ithvar(1);
  dd::Ref f = m.bdd_xor(x0, x1);
  dd::Ref roots[] = {f};
  std::vector<std::string> in = {"a", "b"}, out = {"out"};
  std::string dot = capture([&](FILE* fp) { EXPECT_TRUE(m.dump_dot(roots, in, out, fp)); });
  // Dumping the same roots again must give the same text byte for byte, so output that changed
  // from call to call would fail here.
  EXPECT_EQ(dot, capture([&](FILE* fp) { m.dump_dot(roots, in, out, fp); }));
  // Searching backwards from position 0 can match only at the start of the text, so a result of 0
  // means the dump begins with this line.
  EXPECT_EQ(dot.rfind("digraph \"DD\" {\n", 0), 0u);
  EXPECT_NE(dot.find("\" a \" -> \" b \" -> \"CONST NODES\""), std::string::npos);
  EXPECT_NE(dot.find("[label = \"L21\"]"), std::string::npos);
  // The cofactors of x0 ^ x1 are !x1 and x1. They share one node, so one of the two edges to it
  // must carry the complement.
  EXPECT_NE(dot.find("[style = dotted]"), std::string::npos) << "complemented else edge of xor";
  std::string dv = capture([&](FILE* fp) { EXPECT_TRUE(m.dump_davinci(roots, in, out, fp)); });
  EXPECT_NE(dv.find("l(\"out\",n(\"root\""), std::string::npos);
  EXPECT_NE(dv.find("a(\"OBJECT\",\"b\")"), std::string::npos);
  EXPECT_NE(dv.find("a(\"OBJECT\",\"L21\")"), std::string::npos);
  std::string blif = capture([&](FILE* fp) { EXPECT_TRUE(m.dump_blif(roots, in, out, "xor", fp, false)); });
  EXPECT_EQ(blif.rfind(".model xor\n.inputs a b\n.outputs out\n", 0), 0u);
  EXPECT_NE(blif.find(".end\n"), std::string::npos);
  // The last argument selects the form: with false the text above opens with the .model header,
  // with true no .model appears in it.
  std::string body = capture([&](FILE* fp) { m.dump_blif(roots, in, out, "xor", fp, true); });
  EXPECT_EQ(body.find(".model"), std::string::npos);
  for (dd::Ref r : {x0, x1, f}) m.deref(r);
}

TEST(Stats, PrintInfoListsEveryModifiableParameterLabel) {
  dd::Manager m;
  const char* labels[] = {"Hard limit for cache size",
                          "Cache hit threshold for resizing",
                          "Garbage collection enabled",
                          "Limit for fast unique table growth",
                          "Maximum number of variables sifted per reordering",
                          "Maximum number of variable swaps per reordering",
                          "Maximum growth while sifting a variable",
                          "Dynamic reordering of BDDs enabled",
                          "Default BDD reordering method",
                          "Dynamic reordering of ZDDs enabled",
                          "Default ZDD reordering method",
                          "Realignment of ZDDs to BDDs enabled",
                          "Realignment of BDDs to ZDDs enabled",
                          "Dead nodes counted in triggering reordering",
                          "Group checking criterion",
                          "Recombination threshold",
                          "Symmetry violation threshold",
                          "Arc violation threshold",
                          "GA population size",
                          "Number of crossovers for GA"};
  // Both settings are changed before printing, so the checks below see the manager's current
  // values and not just fixed text.
  m.parameters().sift_max_var = 17;
  m.autodyn_enable(dd::ReorderMethod::Window3);
  std::string info = capture([&](FILE* fp) { m.print_info(fp); });
  // The colon and space are part of the search, so a label that is merely the beginning of a
  // longer one does not count as found.
  for (const char* l : labels) EXPECT_NE(info.find(std::string(l) + ": "), std::string::npos) << l;
  EXPECT_NE(info.find("Maximum number of variables sifted per reordering: 17\n"), std::string::npos);
  EXPECT_NE(info.find("Dynamic reordering of BDDs enabled: yes\n"), std::string::npos);
  // The method is printed as a number and Window3 appears as 9, so renumbering the enumerators
  // would break this line.
  EXPECT_NE(info.find("Default BDD reordering method: 9\n"), std::string::npos);
  EXPECT_NE(info.find("**** Vantor DD"), std::string::npos);
}

TEST(Stats, CacheHardLimitShrinksTheComputedTable) {
  dd::Manager m;
  // The starting size is far above 1000, so the limit set next has to shrink a table that already
  // exists.
  EXPECT_GE(m.cache_slots(), 262144u);
  m.set_max_cache_hard(1000);
  EXPECT_LE(m.cache_slots(), 1000u);
  dd::Ref x = m.ithvar(0), y = m.ithvar(1);
  dd::Ref f = m.bdd_and(x, y);  // still works with the small table
  // Three nodes: one for x, one for y and the shared leaf.
  EXPECT_EQ(m.dag_size(f), 3);
  for (dd::Ref r : {x, y, f}) m.deref(r);
}

TEST(Stats, ReorderMethodNames) {
  struct Case {
    dd::ReorderMethod m;
    const char* name;
  };
  // None maps to an empty string, not to a null pointer; EXPECT_STREQ compares the characters, not
  // the addresses.
  const Case cases[] = {{dd::ReorderMethod::Same, "same"},         {dd::ReorderMethod::None, ""},
                        {dd::ReorderMethod::Sift, "sift"},         {dd::ReorderMethod::GroupSift, "group_sift"},
                        {dd::ReorderMethod::Window4Converge, "window4_converge"},
                        {dd::ReorderMethod::Exact, "exact"}};
  for (const Case& c : cases) EXPECT_STREQ(dd::reorder_method_name(c.m), c.name);
}

}  // namespace
