// Drosk change lists: the XML written (layout, order, escaping, well
// formedness and read-back), the Plenix root change built from a model and
// a task, and the two dump commands.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/SafeXml.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// Builds change lists by hand or from a Plenix model and task, prints them, and compares the
// output both as raw text and after parsing it again. The printer writes to a FILE, so its output
// is captured through a temporary stream. Read-back writes that text to a file on disk, parses it
// and gathers the contents of one element name. The model-based tests work through a shell whose
// environment owns the list shared by the root-change builder and the dump commands; the commands
// report nothing available until that list has been created there.
std::string printed(const DroskChangeList* list) {
  std::FILE* f = std::tmpfile();
  drosk_print_changes(list, f);
  std::rewind(f);
  std::string s;
  // The character is held in an int so that EOF stays distinct from a byte of value 0xFF.
  for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
  std::fclose(f);
  return s;
}

DroskComponentImp* imp(const char* type, const char* name) {
  return drosk_component_imp_create(drosk_component_type_create(type, "system", false), name);
}

// The texts of every element named tag, in document order.
void collect(xmlNodePtr node, const char* tag, std::vector<std::string>& out) {
  // Siblings are walked by the loop and descendants by recursion, so an outer match is stored
  // before the matches nested in it. An element without children passes null and ends the
  // recursion.
  for (xmlNodePtr n = node; n != nullptr; n = n->next) {
    // The line breaks and indentation between elements are text nodes of their own and are skipped
    // here.
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(n->name, BAD_CAST tag) == 0) {
      // The content comes back with entities resolved, so "&lt;" in the file is compared as "<".
      // It is an allocated copy, which xmlFree has to release once the string is built.
      xmlChar* text = xmlNodeGetContent(n);
      out.emplace_back(reinterpret_cast<const char*>(text));
      xmlFree(text);
    }
    collect(n->children, tag, out);
  }
}

// Parses the document; false when it is not well formed.
bool read_back(const std::string& xml, const char* tag, std::vector<std::string>& texts) {
  // mkstemp replaces the X characters in place, so this must be a writable array; afterwards it
  // holds the real file name.
  char path[] = "/tmp/drosk_changes_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // The stream takes over the descriptor: closing the stream closes both, and it flushes the text
  // before the parser opens the path.
  std::FILE* f = fdopen(fd, "w");
  std::fputs(xml.c_str(), f);
  std::fclose(f);
  xmlDocPtr doc = SafeXml_read_file(path);
  // Removed before the result is looked at, so a document that fails to parse leaves no file
  // behind either.
  std::remove(path);
  if (doc == nullptr) return false;
  // Texts are appended to whatever the vector holds, so callers pass a new vector for each tag.
  collect(xmlDocGetRootElement(doc), tag, texts);
  xmlFreeDoc(doc);
  return true;
}

TEST(DroskChanges, Layout) {
  struct Case {
    const char* name;
    std::vector<DroskComponentImp*> changes;  // in order of addition
    const char* xml;
  };
  // With no full name set, the implementation is printed from type and name, giving "Sys.Imp".
  DroskComponentImp* bare = imp("Sys", "Imp");
  DroskComponentImp* fdir = drosk_component_imp_create(drosk_component_type_create("FDIR_PLENIX", "system", true), "Imp");
  DroskComponentImp* hosting = imp("Sys", "Imp");
  // The full name takes the place of "Sys.Imp" in the output, while the subcomponent added below
  // is still printed by its type name.
  hosting->full_name = "Sys.Main";
  drosk_component_imp_add_subcomponent(hosting, "myfdir", fdir);
  // A null subcomponent leaves the port bare: this prints source "x.y" and destination
  // "myfdir.x_y". Being added first, it is printed after the connection that follows.
  drosk_component_imp_add_connection(hosting, 0, nullptr, "x.y", "myfdir", "x_y", false);
  drosk_component_imp_add_connection(hosting, 1, "myfdir", "go", nullptr, "go", true);
  const Case cases[] = {
      {"empty", {}, "<DroskChanges>\n</DroskChanges>"},
      {"bare change", {bare},
       "<DroskChanges>\n <DroskChange>\n  <implementation> Sys.Imp </implementation>\n </DroskChange>\n"
       "</DroskChanges>"},
      {"subcomponent by type name, connections newest first", {hosting},
       "<DroskChanges>\n <DroskChange>\n  <implementation> Sys.Main </implementation>\n  <subcomponents>\n"
       "   <subcomponent>\n    <name> myfdir </name>\n    <type> FDIR_PLENIX </type>\n   </subcomponent>\n"
       "  </subcomponents>\n  <connections>\n"
       "   <connection passive=\"true\" event=\"true\">\n   <src> myfdir.go </src>\n   <dst> go </dst>\n"
       "   </connection>\n"
       "   <connection passive=\"false\" event=\"false\">\n   <src> x.y </src>\n   <dst> myfdir.x_y </dst>\n"
       "   </connection>\n"
       "  </connections>\n </DroskChange>\n</DroskChanges>"},
      {"later change first", {bare, hosting},
       "<DroskChanges>\n <DroskChange>\n  <implementation> Sys.Main </implementation>\n"},
  };
  // The same two components go into more than one list, so adding and printing must leave them
  // unchanged for the later cases.
  for (const Case& c : cases) {
    DroskChangeList* list = drosk_changes_create();
    for (DroskComponentImp* i : c.changes) drosk_changes_add(list, i);
    const std::string xml = printed(list);
    // rfind limited to position 0 is a "starts with" test, which lets the last case give only the
    // opening of its document.
    EXPECT_EQ(0u, xml.rfind(c.xml, 0)) << c.name << "\n" << xml;
    std::vector<std::string> names;
    EXPECT_TRUE(read_back(xml, "implementation", names)) << c.name;
    // One implementation element per change: the last case must yield 2 even though its expected
    // text stops after the first.
    EXPECT_EQ(c.changes.size(), names.size()) << c.name;
  }
}

// Connections between expressions of the model and FDIR ports hold "<" and
// "&": the document stays well formed and reads back to the same texts.
TEST(DroskChanges, TextsAreEscapedAndReadBack) {
  DroskComponentImp* root = imp("R&D", "Imp<1>");
  drosk_component_imp_add_connection(root, 0, nullptr, "a < 2 & b", "myfdir", "alarm_\"q\"", false);
  DroskChangeList* list = drosk_changes_create();
  drosk_changes_add(list, root);
  const std::string xml = printed(list);
  std::vector<std::string> src, dst, impl;
  ASSERT_TRUE(read_back(xml, "src", src)) << xml;
  ASSERT_TRUE(read_back(xml, "dst", dst));
  ASSERT_TRUE(read_back(xml, "implementation", impl));
  // The layout puts one blank on each side of a text, and the blanks belong to the element's
  // content when read back.
  EXPECT_EQ(std::vector<std::string>{" a < 2 & b "}, src);
  EXPECT_EQ(std::vector<std::string>{" myfdir.alarm_\"q\" "}, dst);
  EXPECT_EQ(std::vector<std::string>{" R&D.Imp<1> "}, impl);
}

// A model whose instance "root" has a module named as the Drosk export
// names implementations; the task's observables and events connect to the
// FDIR ports made from their names.
constexpr const char* kRootModel = R"(MODULE "system_of_droskSat_.Impl"
VAR p : boolean; q : boolean;
IVAR go : boolean; done : boolean;
MODULE main
VAR root : "system_of_droskSat_.Impl";
)";

TEST(DroskChanges, PlenixRootChange) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kRootModel, {}));
  std::string module_text, full;
  ASSERT_TRUE(plenix_root_full_name(m.env(), &module_text, &full));
  // The module text keeps its quotes. The full name drops them, the 15 characters before "Sat" and
  // the underscore before the dot.
  EXPECT_EQ("\"system_of_droskSat_.Impl\"", module_text);
  EXPECT_EQ("Sat.Impl", full);

  SpecTask task;
  task.observables = {std::string("root.sc_eng.data_p")};
  // The number is the direction: with 0 the event leaves the FDIR ("myfdir.eng_go" to "eng.go"),
  // with 1 it enters it ("done" to "myfdir.done").
  task.events = {{std::string("root.sc_eng.go"), 0}, {std::string("root.done"), 1}};
  SpecHolder holder;
  // The holder only points at the local task, which has to outlive both builds below.
  holder.task = &task;
  auto* pending = new SynthList<DroskConnection*>();
  auto* expr = new DroskConnection();
  expr->source_port = "p & !q";
  expr->target_sub = "myfdir";
  expr->target_port = "cond_1";
  synth_push(*pending, expr);
  // The build finds the pending connections through the environment, so they have to be stored
  // before it runs.
  PellumEnv_set_value(m.env(), ENV_DROSK_PENDING_CHANGES, pending);

  DroskComponentImp* fdir = drosk_component_imp_create(drosk_component_type_create("FDIR_PLENIX", "system", true), "Imp");
  DroskChangeList* list = drosk_changes_get_or_create(m.env());
  ASSERT_EQ(list, plenix_build_changes(m.env(), fdir, &holder, list));
  // The second build on the same list adds another change instead of replacing the first. The
  // pending connection shows up in both, so the first build must not use it up.
  ASSERT_EQ(list, plenix_build_changes(m.env(), fdir, &holder, list));
  ASSERT_EQ(2u, list->changes.size());
  const std::string xml = printed(list);
  std::vector<std::string> src, dst;
  ASSERT_TRUE(read_back(xml, "src", src)) << xml;
  ASSERT_TRUE(read_back(xml, "dst", dst));
  // Per change, newest connection first: the pending one, the OUT event
  // (passive, into the FDIR), the IN event (out of the FDIR), the observable.
  // Model names lose the export's decorations ("root.", "sc_", "data_").
  const std::vector<std::string> src_one = {" p & !q ", " done ", " myfdir.eng_go ", " eng.p "};
  const std::vector<std::string> dst_one = {" myfdir.cond_1 ", " myfdir.done ", " eng.go ", " myfdir.eng_p "};
  // Two changes of four connections each: one pending, two events and one observable.
  ASSERT_EQ(8u, src.size()) << xml;
  // Sources are checked in the first change and destinations in the second, which covers both
  // halves of the document with one set of expected names.
  EXPECT_EQ(src_one, std::vector<std::string>(src.begin(), src.begin() + 4));
  EXPECT_EQ(dst_one, std::vector<std::string>(dst.begin() + 4, dst.end()));
  EXPECT_TRUE(contains(xml, "   <connection passive=\"true\" event=\"true\">\n   <src> done </src>")) << xml;
  EXPECT_TRUE(contains(xml, "    <type> FDIR_PLENIX </type>\n")) << xml;
}

TEST(DroskChanges, RootNameOfAnotherShapeIsRefused) {
  const char* models[] = {
      "MODULE main\nVAR p : boolean;\n",                              // no instance root
      "MODULE short\nVAR p : boolean;\nMODULE main\nVAR root : short;\n",  // name too short
      "MODULE long_module_name_without_dot\nVAR p : boolean;\nMODULE main\nVAR root : long_module_name_without_dot;\n",
  };
  for (const char* model : models) {
    ModelShell m(safety_layer());
    ASSERT_TRUE(m.load(model, {})) << model;
    DroskChangeList* list = drosk_changes_create();
    // The holder is null, so the root name must be refused without any need of the task.
    EXPECT_EQ(nullptr, plenix_build_changes(m.env(), imp("F", "Imp"), nullptr, list)) << model;
    // A refusal leaves the list as it was, with no partly built change in it.
    EXPECT_TRUE(list->changes.empty());
    EXPECT_TRUE(contains(m.err(), "no change list built")) << model;
  }
}

TEST(DroskChanges, DumpCommands) {
  ModelShell m(safety_layer());
  struct Step {
    const char* line;
    int status;
    const char* err;  // part of the error stream, or empty
  };
  // These steps run while the environment has no change list: well-formed calls report that, and
  // malformed ones print their usage.
  const Step before[] = {
      {"synth_dump_change", 1, "Change XML not available!\n"},
      {"yorl_dump_change -r sys", 1, "Change XML not available!\n"},
      {"synth_dump_change -x", 1, "usage: synth_dump_change [-o <file>] \n"},
      {"synth_dump_change extra", 1, "usage: synth_dump_change [-o <file>] \n"},
      {"yorl_dump_change -x", 1, "usage: yorl_dump_change -r <root_name> [-o <file>] \n"},
  };
  for (const Step& s : before) {
    EXPECT_EQ(s.status, m.run(s.line)) << s.line;
    EXPECT_TRUE(contains(m.err(), s.err)) << s.line << ": " << m.err();
  }
  // Creating the list through the environment is what makes it visible to the commands; a list
  // from drosk_changes_create would not be.
  drosk_changes_add(drosk_changes_get_or_create(m.env()), imp("Sys", "Imp"));
  const std::string a = m.write_temp("");
  const std::string b = m.write_temp("");
  EXPECT_EQ(0, m.run("synth_dump_change -o " + a));
  EXPECT_EQ("changes dumped.\n", m.out());
  // The options are accepted in either order, and naming a root gives the same document as the
  // plain command.
  EXPECT_EQ(0, m.run("yorl_dump_change -o " + b + " -r sys"));
  EXPECT_EQ("changes dumped.\n", m.out());
  std::ifstream fa(a), fb(b);
  std::stringstream ta, tb;
  ta << fa.rdbuf();
  tb << fb.rdbuf();
  // The file must match a direct print of the environment's list byte for byte.
  EXPECT_EQ(printed(drosk_changes_of(m.env())), ta.str());
  EXPECT_EQ(ta.str(), tb.str());
  // The directory is missing, so opening the file fails even though a list is available by now.
  EXPECT_EQ(1, m.run("synth_dump_change -o /nonexistent-dir/c.xml"));
  EXPECT_TRUE(contains(m.err(), "cannot open")) << m.err();
}

}  // namespace
