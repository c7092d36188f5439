// The hierarchy dumps: SMV, debug and XML text of small hierarchies,
// compared with the expected text; the walk's order and once-per-module
// rule; syntax errors; failures inside a dump.
#include <sstream>

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/tests/hrc/HrcTestEnv.h"

namespace {

const std::string kRuler = "-- " + std::string(79, '=');
// An empty module body shows this spacing plainly: the MODULE line, a blank line, then the ruler,
// title and ruler.
const std::string kEndOfModule = "\n" + kRuler + "\n-- " + std::string(30, ' ') + "End of module\n" + kRuler + "\n";
// These three strings are built in the order they are written, so kRuler must stay above the two
// that use it.
const std::string kModuleStart = "\n" + kRuler + "\n";

// Builds small hierarchies in the environment and returns their dumps as strings, either whole or
// cut into lines.
class HrcDumpTest : public HrcTestEnv {
 protected:
  // The line counter is a global that outlives the test; a value left in it would show up as the
  // line of nodes made by a later test.
  void TearDown() override {
    pellum_yylineno = 0;
    HrcTestEnv::TearDown();
  }

  // main declares x : boolean (line 2) and m : sub(x) (line 3), with
  // init(x) := FALSE, next(x) := !x and CTLSPEC AG x; sub(a) declares
  // d := a and INVARSPEC d.
  HrcNode* build_example() {
    // A node takes the counter's value when it is first made, and atoms are shared. Making x at 2
    // and m at 3 here fixes their lines, and later calls of atom() with the same names find these
    // nodes again.
    pellum_yylineno = 2;
    Node* x = atom("x");
    pellum_yylineno = 3;
    Node* m = atom("m");
    pellum_yylineno = 0;
    HrcNode* root = main_root();
    // The module's own line is stored on the hierarchy node, apart from the lines of its atoms.
    HrcNode_set_lineno(root, 1);
    HrcNode_add_state_variable(root, pair(x, boolean()));
    HrcNode_add_init_assign(root, assign(x, op(FALSEEXP, nullptr)));
    HrcNode_add_next_assign(root, assign(x, op(NOT, x)));
    HrcNode_add_ctl_spec(root, spec(op(AG, x)));
    // Links sub below main as instance m with x as its actual parameter; the formal parameter a is
    // added to the child separately.
    HrcNode* sub = instance(root, "sub", "m", {x});
    (void)m;
    HrcNode_set_lineno(sub, 5);
    HrcNode_add_formal_parameter(sub, pair(atom("a"), nullptr));
    HrcNode_add_define(sub, pair(atom("d"), atom("a")));
    HrcNode_add_invar_spec(sub, spec(atom("d")));
    return root;
  }

  // Dumps the environment's hierarchy with Hrc_dump_model into a capture.
  std::string dump(int format, bool suffix = false, bool indent = true, bool* failed = nullptr) {
    CaptureFile capture;
    // A true result means that the dump failed. Callers that don't ask for it still get whatever
    // text was written.
    const bool result = Hrc_dump_model(env_, format, capture.get(), suffix, indent);
    if (failed != nullptr) *failed = result;
    return capture.take();
  }

  // Cuts at newlines and drops them. Blank lines stay as empty strings, while a final newline adds
  // no element: "a\n\nb\n" gives a, an empty string and b.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(HrcDumpTest, SmvDumpOfTheExampleHierarchy) {
  build_example();
  // The instance variables come in a VAR block of their own ahead of the state variables, and the
  // module sub follows after the whole of main.
  const std::string expected = kModuleStart +
                               "MODULE main\n"
                               "    VAR\n"
                               "        m : sub(x);\n"
                               "    VAR\n"
                               "        x : boolean;\n"
                               "\n"
                               "    ASSIGN\n"
                               "        init(x) := FALSE;\n"
                               "        next(x) := !x;\n"
                               "\n"
                               "    CTLSPEC AG x;\n"
                               "\n" +
                               kEndOfModule + kModuleStart +
                               "MODULE sub(a)\n"
                               "    DEFINE\n"
                               "        d := a;\n"
                               "\n"
                               "    INVARSPEC d;\n"
                               "\n" +
                               kEndOfModule;
  // Starts as true, so the check below passes only if the dump really reported success.
  bool failed = true;
  EXPECT_EQ(dump(HRC_DUMP_FORMAT_SMV, false, true, &failed), expected);
  EXPECT_FALSE(failed);
}

TEST_F(HrcDumpTest, SmvDumpWithSuffixAndWithoutIndentation) {
  build_example();
  const std::vector<std::string> with_suffix = lines(dump(HRC_DUMP_FORMAT_SMV, true, true));
  // Guards the fixed indexes below. Index 0 is a blank line and 1 the ruler, so MODULE main is at
  // 2; main's body and the closing rulers run to 17, and another blank line and ruler put the
  // second module at 20.
  ASSERT_GT(with_suffix.size(), 21u);
  EXPECT_EQ(with_suffix[2], "MODULE main");
  EXPECT_EQ(with_suffix[4], "        m : sub_hrc(x);");
  EXPECT_EQ(with_suffix[20], "MODULE sub_hrc(a)");

  for (const std::string& line : lines(dump(HRC_DUMP_FORMAT_SMV, false, false))) {
    // Blank lines remain without indentation, so the empty test must come before line[0]. The
    // padded title lines pass because they begin with dashes.
    EXPECT_TRUE(line.empty() || line[0] != ' ') << line;
  }
}

// Puts at least one element in each kind of section that the expected text lists, and fixes the
// order of the sections, which does not follow the order of the calls below.
TEST_F(HrcDumpTest, SmvDumpOfSectionsAndEdgeCases) {
  HrcNode* root = main_root();
  Node* p = atom("p");
  Node* q = atom("q");
  HrcNode_add_constants(root, list({atom("a"), atom("b"), atom("c")}));
  // The values go in as z, y, x and are expected as {x, y, z}, whereas the constants above come
  // out in the order given.
  HrcNode_add_input_variable(root, pair(atom("i"), op(SCALAR, list({atom("z"), atom("y"), atom("x")}))));
  HrcNode_add_frozen_variable(root, pair(atom("f"), op(UNSIGNED_WORD, num(4))));
  HrcNode_add_state_variable(root, pair(atom("r"), op(TWODOTS, num(0), num(3))));
  HrcNode_add_state_variable(root, pair(atom("arr"), op(ARRAY_TYPE, op(TWODOTS, num(1), num(2)), op(INTEGER, nullptr))));
  // The argument types are a list and print joined by a star: real and boolean, then the arrow and
  // the result type.
  HrcNode_add_function(root, pair(atom("fn"), op(NFUNCTION_TYPE, list({op(REAL, nullptr), boolean()}), op(SIGNED_WORD, num(8)))));
  HrcNode_add_invar_assign(root, assign(atom("r"), num(1)));
  HrcNode_add_init_expr(root, p);
  HrcNode_add_invar_expr(root, q);
  HrcNode_add_trans_expr(root, p);
  HrcNode_add_justice(root, p);
  HrcNode_add_compassion(root, pair(p, q));
  // The second argument of spec() is the property's name and brings in the NAME part; the unnamed
  // specifications print without it.
  HrcNode_add_ctl_spec(root, spec(op(AG, p), atom("named")));
  HrcNode_add_ltl_spec(root, spec(op(OP_GLOBAL, p)));
  HrcNode_add_compute_spec(root, spec(q));
  // Two instances of one module: one MODULE block; its empty body prints
  // only the headers and the module line.
  instance(root, "empty", "e1");
  // A node's children are stacked with the most recent first, yet the dump is expected to list e1
  // before e2, in the order of their creation.
  instance(root, "empty", "e2");

  // wff() supplies the text of the ranges and of the LTL formula, so a change in how expressions
  // are printed does not break this test. Everything else is exact, down to the blank lines: INIT
  // follows r := 1; directly, without one.
  const std::string expected = kModuleStart +
                               "MODULE main\n"
                               "    VAR\n"
                               "        e1 : empty;\n"
                               "        e2 : empty;\n"
                               "    VAR\n"
                               "        r : " + wff(op(TWODOTS, num(0), num(3))) + ";\n"
                               "        arr : array " + wff(op(TWODOTS, num(1), num(2))) + " of integer;\n"
                               "\n"
                               "    IVAR\n"
                               "        i : {x, y, z};\n"
                               "\n"
                               "    FROZENVAR\n"
                               "        f : unsigned word[4];\n"
                               "\n"
                               "    FUN\n"
                               "        fn : real * boolean -> signed word[8];\n"
                               "\n"
                               "    CONSTANTS a, b, c;\n"
                               "\n"
                               "    ASSIGN\n"
                               "        r := 1;\n"
                               "    INIT p;\n"
                               "\n"
                               "    INVAR q;\n"
                               "\n"
                               "    TRANS p;\n"
                               "\n"
                               "    JUSTICE p;\n"
                               "\n"
                               "    COMPASSION (p, q);\n"
                               "\n"
                               "    CTLSPEC NAME named := AG p;\n"
                               "\n"
                               "    LTLSPEC " + wff(op(OP_GLOBAL, p)) + ";\n"
                               "\n"
                               "    COMPUTE q;\n"
                               "\n" +
                               kEndOfModule + kModuleStart + "MODULE empty\n" + kEndOfModule;
  EXPECT_EQ(dump(HRC_DUMP_FORMAT_SMV), expected);
}

TEST_F(HrcDumpTest, SyntaxErrorsAreListedAfterTheModules) {
  // A bare main is enough, as the errors belong to the environment and not to a module.
  main_root();
  // The first error has no token and the second no file name. In the SMV text the missing token
  // leaves an empty place between two colons, and the missing file name prints as stdin.
  Parser_add_syntax_error(env_, "f.smv", 3, nullptr, "unexpected end");
  Parser_add_syntax_error(env_, nullptr, 7, "VAR", "syntax error");
  const std::string text = dump(HRC_DUMP_FORMAT_SMV);
  // The rulers and the title of this section are indented by one level and its entries by two,
  // unlike the rulers around modules, which start in the first column.
  const std::string errors = "\n    " + kRuler + "\n    -- " + std::string(29, ' ') + "Syntactic Errors\n    " + kRuler +
                             "\n"
                             "        -- File f.smv: line 3: : unexpected end\n"
                             "        -- File stdin: line 7: at token \"VAR\": syntax error\n"
                             "\n    " +
                             kRuler + "\n    -- " + std::string(25, ' ') + "End of Syntactic Errors\n    " + kRuler + "\n";
  // Without this check a short dump would make the unsigned subtraction wrap round, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(text.size(), errors.size());
  EXPECT_EQ(text.substr(text.size() - errors.size()), errors);

  const std::string xml = dump(HRC_DUMP_FORMAT_XML);
  EXPECT_NE(xml.find("<CompilerInfo><SyntaxErrors><Error><filename>f.smv</filename>"), std::string::npos) << xml;
  // Here the missing file name stays empty, where the SMV text says stdin.
  EXPECT_NE(xml.find("<filename></filename>"), std::string::npos);
  EXPECT_NE(xml.find("<token>VAR</token>"), std::string::npos);
  // Takes the two errors off again, since they are kept outside the hierarchy.
  Parser_reset_syntax_errors(env_);
}

TEST_F(HrcDumpTest, DebugDumpPrintsOneLinePerEvent) {
  build_example();
  const std::vector<std::string> got = lines(dump(HRC_DUMP_FORMAT_DEBUG));
  // "Begin End" on one line is an event without contents; lists have separate Begin and End lines,
  // even when empty, like main's formal parameters. A module's contents are indented by four
  // spaces and those of its lists by eight, with no deeper step for what lies inside an instance.
  const std::vector<std::string> head = {
      "Begin HDS_HRC_TOP",
      "Begin HDS_LIST_MODS",
      "Begin HDS_MOD",
      "    Begin End HDS_MOD_NAME",
      "    Begin HDS_LIST_MOD_FORMAL_PARAMS",
      "    End HDS_LIST_MOD_FORMAL_PARAMS",
      "    Begin HDS_LIST_MOD_INSTANCES",
      "        Begin HDS_MOD_INSTANCE",
      "        Begin End HDS_MOD_INSTANCE_VARNAME",
      "        Begin End HDS_MOD_INSTANCE_MODNAME",
      "        Begin HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
      "        Begin End HDS_MOD_INSTANCE_ACTUAL_PARAM",
      "        End HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
      "        End HDS_MOD_INSTANCE",
      "    End HDS_LIST_MOD_INSTANCES",
      "    Begin HDS_LIST_SYMBOLS",
      "        Begin End HDS_SYMBOL",
      "    End HDS_LIST_SYMBOLS",
  };
  // Needed before the iterator arithmetic: begin() + head.size() would run past the end of a
  // shorter dump. It also covers the tail, which has fewer lines than the head.
  ASSERT_GE(got.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + head.size()), head);
  const std::vector<std::string> tail = {
      "End HDS_LIST_MODS",
      "Begin HDS_COMPILER_INFO",
      "    Begin HDS_LIST_SYNTAX_ERRORS",
      "    End HDS_LIST_SYNTAX_ERRORS",
      "End HDS_COMPILER_INFO",
      "End HDS_HRC_TOP",
  };
  EXPECT_EQ(std::vector<std::string>(got.end() - tail.size(), got.end()), tail);
  // Two modules: two Begin HDS_MOD lines.
  int mods = 0;
  // Whole lines are compared, so HDS_MOD_NAME and HDS_MOD_INSTANCE are not counted as modules.
  for (const std::string& line : got) mods += line == "Begin HDS_MOD" ? 1 : 0;
  EXPECT_EQ(mods, 2);

  // line[0] is valid even for an empty line, where it reads the terminating null character.
  for (const std::string& line : lines(dump(HRC_DUMP_FORMAT_DEBUG, false, false))) EXPECT_NE(line[0], ' ') << line;
}

TEST_F(HrcDumpTest, XmlDumpOfTheExampleHierarchy) {
  build_example();
  const std::string text = dump(HRC_DUMP_FORMAT_XML);
  const std::vector<std::string> got = lines(text);
  const std::vector<std::string> head = {
      "<SmvHRC xmlns=\"http://vantor.example.org/schema/SmvHRC\"><Modules><Module lineno=\"1\"><name>main</name>",
      "    <ModInstances><ModInstance lineno=\"3\"><name>m</name>",
      "        <type>sub</type>",
      "        <ActualParameters><value>x</value>",
      "        </ActualParameters>",
      "        </ModInstance>",
      "    </ModInstances>",
      "    <StateVars><Var lineno=\"2\"><name>x</name>",
      "        <type>boolean</type>",
      "        </Var>",
      "    </StateVars>",
      "    <Assigns><InitAssign lineno=\"2\"><name>x</name>",
  };
  ASSERT_GE(got.size(), head.size()) << text;
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + head.size()), head);
  // An exclamation mark and a space are written as the numeric references 033 and 032, so !x and
  // AG x appear in escaped form.
  EXPECT_NE(text.find("<value>&#033;x</value>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Specs><Spec lineno=\"0\"><name></name>"), std::string::npos) << text;
  EXPECT_NE(text.find("<proptype>CTL</proptype>"), std::string::npos);
  EXPECT_NE(text.find("<expr>AG&#032;x</expr>"), std::string::npos);
  EXPECT_NE(text.find("<FormalParameters><FormalParameter><name>a</name>"), std::string::npos) << text;
  EXPECT_NE(text.find("<type></type>"), std::string::npos);
  // Without syntax errors the XML dump leaves the whole element out, whereas the debug dump still
  // prints its events with an empty list.
  EXPECT_EQ(text.find("CompilerInfo"), std::string::npos);
  EXPECT_EQ(got.back(), "</SmvHRC>");
  EXPECT_EQ(got[got.size() - 2], "</Modules>");

  // Without indentation: a single line.
  const std::string flat = dump(HRC_DUMP_FORMAT_XML, true, false);
  EXPECT_EQ(flat.find('\n'), std::string::npos);
  EXPECT_NE(flat.find("<Module lineno=\"5\"><name>sub_hrc</name>"), std::string::npos) << flat;
  EXPECT_NE(flat.find("<Module lineno=\"1\"><name>main</name>"), std::string::npos);
}

TEST_F(HrcDumpTest, XmlEscapesValuesAndWritesEmptyActualParameters) {
  HrcNode* root = main_root();
  // Yields the body a < b, in which both the comparison sign and the spaces around it must be
  // escaped.
  HrcNode_add_define(root, pair(atom("lt"), op(LT, atom("a"), atom("b"))));
  // An instance without actual parameters still gets the element, opened and closed on one line.
  instance(root, "leaf", "l");
  const std::string text = dump(HRC_DUMP_FORMAT_XML);
  EXPECT_NE(text.find("<body>a&#032;&lt;&#032;b</body>"), std::string::npos) << text;
  EXPECT_NE(text.find("<ActualParameters></ActualParameters>"), std::string::npos) << text;
}

TEST_F(HrcDumpTest, UnsupportedTypeStopsTheDumpAndReportsFailure) {
  HrcNode* root = main_root();
  // CONS stands where a type belongs, so the emitter gets as far as the variable's name and then
  // gives up.
  HrcNode_add_state_variable(root, pair(atom("x"), op(CONS, nullptr)));
  // Starts as false, the opposite of what is expected, so the dump itself must report the failure.
  bool failed = false;
  const std::string text = dump(HRC_DUMP_FORMAT_SMV, false, true, &failed);
  EXPECT_TRUE(failed);
  EXPECT_NE(text.find("        x : "), std::string::npos) << text;  // partial output stays
  EXPECT_NE(err_text().find("Type 144 not supported by hrc emitter."), std::string::npos);
  // The environment's hierarchy is still usable afterwards.
  HrcNode_replace_state_variables(root, Olist_create());
  // With the bad variable gone the same root dumps without error, so the earlier failure left no
  // lasting mark on it. False means success.
  EXPECT_FALSE(Hrc_dump_model(env_, HRC_DUMP_FORMAT_SMV, out_.get(), false, true));
}

TEST_F(HrcDumpTest, DumperDestructionClosesOnlyItsOwnStream) {
  build_example();
  const std::string name = temp_name();
  // The dumper takes over the opened file: nothing here closes it except the dumper's destruction.
  HrcDumper* dumper = HrcDumperSmv_create(env_, std::fopen(name.c_str(), "w"));
  // The suffix is a setting of the dumper and has to be made before the walk that writes the
  // names.
  HrcDumper_set_use_mod_suffix(dumper, true);
  // Walks the tree with a dumper made by hand, the path that Hrc_dump_model otherwise covers from
  // a format code.
  Hrc_dump_hierarchy(PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY), dumper);
  HrcDumper_destroy(dumper);  // closes the file, so its text is complete
  EXPECT_NE(read_file(name).find("MODULE sub_hrc(a)"), std::string::npos);

  // This stream belongs to the stream manager, so destroying the dumper must leave it usable; the
  // print that follows would be lost on a closed stream.
  HrcDumper* to_out = HrcDumperDebug_create(env_, StreamMgr_get_output_stream(streams_));
  HrcDumper_destroy(to_out);  // the output stream stays open
  StreamMgr_print_output(streams_, "still open\n");
  EXPECT_EQ(out_text(), "still open\n");
}

// Uses no fixture, since the name functions need no environment. Names must match exactly,
// including case and trailing spaces, and 0 stands for no match. In the other direction a code
// past the last one, 4, gives null.
TEST(HrcDumpFormats, NamesAndCodes) {
  EXPECT_EQ(Hrc_dump_format_from_string("debug"), 1);
  EXPECT_EQ(Hrc_dump_format_from_string("smv"), 2);
  EXPECT_EQ(Hrc_dump_format_from_string("xml"), 3);
  EXPECT_EQ(Hrc_dump_format_from_string("SMV"), 0);
  EXPECT_EQ(Hrc_dump_format_from_string("smv "), 0);
  EXPECT_EQ(Hrc_dump_format_from_string(nullptr), 0);
  EXPECT_STREQ(Hrc_dump_format_to_string(3), "xml");
  EXPECT_EQ(Hrc_dump_format_to_string(4), nullptr);
  EXPECT_STREQ(Hrc_dump_format_names(), "debug, smv, xml");
}

}  // namespace
