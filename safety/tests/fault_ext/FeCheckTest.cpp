// Bad fault-extension documents and bad command use: every refusal gets its
// message, the previously loaded document stays, and nothing is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/tests/support/ScratchDir.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

// Runs the fault-extension commands in a shell session on documents assembled from text pieces,
// and checks their results, messages and output files. The helpers doc, mode, replaced and
// unconnected build the XML; load writes it to a numbered scratch file and passes that to
// fe_load_doc. Tests then read the error text, or print the held document to see which one
// survived. The documents refer to this model: comp has a parameter go, state variables v, level
// and color and a DEFINE d, and its instances are c1 and c2. The last test calls the wildcard
// matcher directly, without a session.
constexpr char kModel[] = R"(MODULE comp(go)
VAR
  v : boolean;
  level : 0 .. 3;
  color : {red, green, blue};
DEFINE
  d := v & go;
ASSIGN
  next(v) := go;
MODULE main
IVAR
  i : boolean;
VAR
  c1 : comp(i);
  c2 : comp(i);
)";

// A document extending comp with one fault model holding the given fault
// modes, plus the given trailing text (common causes).
std::string doc(const std::string &modes, const std::string &tail = "",
                const std::string &fm_extra = "") {
  return "<?xml version=\"1.0\"?>\n<fault_extension name=\"t\" smv_file=\"m.smv\">\n<extensions>\n"
         "<nominal_component_extensions module=\"comp\">\n<fault_models>\n<fault_model "
         "name=\"FM\">\n" +
         fm_extra + "<fault_modes>\n" + modes +
         "</fault_modes>\n</fault_model>\n</fault_models>\n</nominal_component_extensions>\n</"
         "extensions>\n" +
         tail + "</fault_extension>\n";
}

// attrs is pasted right after the name's closing quote, so it must begin with a blank, as in "
// probability=\"1\"". The whole mode is one line of the document, and ldm follows the effects
// model. By default the mode affects the boolean v.
std::string mode(const std::string &name, const std::string &attrs, const std::string &binds = "v",
                 const std::string &type = "boolean", const std::string &ldm = "") {
  return "<fault_mode name=\"" + name + "\"" + attrs +
         "><effects_model name=\"E\"><values><output binds=\"" + binds +
         "\" reads=\"i\" writes=\"o\" type=\"" + type +
         "\"/></values><effect><entering>next(o) = FALSE</entering></effect></effects_model>" +
         ldm + "</fault_mode>\n";
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // The text must contain `from`: otherwise find gives npos and replace throws, so a mistyped
  // pattern fails the test instead of leaving the document unchanged.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// A local dynamics with one unconnected event and one transition.
std::string unconnected(const std::string &event, const std::string &trigger,
                        const std::string &to = "fault") {
  // The event has neither binds nor connected, unlike the flip event used further down. Passing a
  // trigger that differs from the event, or a target other than fault, produces the refused
  // variants.
  return "<local_dynamics_model><events><event name=\"" + event +
         "\"/></events><transitions><transition from=\"nominal\" to=\"" + to +
         "\"><trigger>" + trigger + "</trigger></transition></transitions></local_dynamics_model>";
}

// Each test gets its own session with kModel loaded and its own scratch directory, so a document
// loaded by one test is not seen by the next.
class FeCheckTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(sh.load(kModel, {})); }

  // The counter gives each document a file of its own. After the call the file is fe(n - 1).xml,
  // and tests that compare whole messages rebuild the path that way. The result is that of
  // fe_load_doc: 0 when accepted, 1 when refused.
  int load(const std::string &text, const std::string &options = "") {
    return sh.run("fe_load_doc " + options + " -i " +
                  dir.write("fe" + std::to_string(n++) + ".xml", text));
  }

  FeShell sh;
  ScratchDir dir;
  int n = 0;
};

// One refused document: `what` labels a failure, and `message` is a part of the expected error
// text. A null message marks the case where the loop adds an unknown element itself.
struct BadDoc {
  const char *what;
  std::string text;
  const char *message;
};

// Each row departs from an acceptable document in one respect, so that the expected message can be
// tied to that defect. Messages are matched as substrings, since the full text also holds the
// position and a traceback.
TEST_F(FeCheckTest, BadDocumentsAreRefusedWithTheirIssues) {
  // The event flip is connected to the module parameter go. %T and %G are placeholders for the
  // trigger and the guard.
  const std::string ldm_flip = "<local_dynamics_model><events><event name=\"flip\" binds=\"go\" "
                               "connected=\"yes\"/></events><transitions>"
                               "<transition from=\"nominal\" "
                               "to=\"fault\"><trigger>%T</trigger><guard>%G</guard></transition>"
                               "</transitions></local_dynamics_model>";
  // Works on a copy, so the template serves many rows. The arguments land in XML text, which is
  // why the guard in the table writes &amp; for an ampersand.
  auto with = [&](const std::string &trig, const std::string &guard) {
    std::string s = ldm_flip;
    s.replace(s.find("%T"), 2, trig);
    s.replace(s.find("%G"), 2, guard);
    return s;
  };
  // Leaves cc_module, cause and common_causes open; each row that uses it has to close these
  // three.
  const std::string cause_head = "<common_causes><cause name=\"cc\"><cc_module name=\"comp\">";
  // The type rows compare with the model's own declarations: level is 0 .. 3, so 0 .. 8 is too
  // wide, and pink is not a value of color. The pattern c9* selects neither c1 nor c2. The
  // interval row has low 2 above high 1.
  const BadDoc cases[] = {
      {"unknown element", doc(mode("A", "")) + "", nullptr},
      {"probability above one", doc(mode("A", " probability=\"1.5\"")),
       "In Fault Mode 'A' invalid probability value '1.5'"},
      {"blank after the probability", doc(mode("A", " probability=\"0.5 \"")),
       "In Fault Mode 'A' invalid probability value '0.5 '"},
      {"negative probability", doc(mode("A", " probability=\"-0.1\"")),
       "In Fault Mode 'A' invalid probability value '-0.1'"},
      {"empty writes name", doc(replaced(mode("A", ""), "writes=\"o\"", "writes=\"\"")),
       "In Fault Mode 'A' the writes name '' of output 'v' is not an identifier"},
      {"dotted reads name", doc(replaced(mode("A", ""), "reads=\"i\"", "reads=\"a.b\"")),
       "In Fault Mode 'A' the reads name 'a.b' of output 'v' is not an identifier"},
      {"input read as an expression",
       doc(replaced(mode("A", ""), "</values>", "<input value=\"d\" reads=\"x + 1\"/></values>")),
       "In Fault Mode 'A' the reads name 'x + 1' of input 'd' is not an identifier"},
      {"probability not a number", doc(mode("A", " probability=\"nan\"")),
       "In Fault Mode 'A' invalid probability value 'nan'"},
      {"negative not a number", doc(mode("A", "") + mode("B", " probability=\"-NAN\"")),
       "In Fault Mode 'B' invalid probability value '-NAN'"},
      {"unknown variable", doc(mode("A", "", "nope")),
       "Affected symbol 'nope' does not exists or is not declared as DEFINE or state VAR in the "
       "Nominal Model"},
      {"input variable as affected symbol", doc(mode("A", "", "go")), "Affected symbol 'go' does not exists"},
      {"range too wide", doc(mode("A", "", "level", "0 .. 8")),
       "Incompatible binding between nominal model symbol 'level' with type '0 .. 3' and AS with "
       "type '0 .. 8'"},
      {"extra enumeration value", doc(mode("A", "", "color", "{red, pink}")), "Incompatible binding"},
      {"repeated fault mode", doc(mode("A", "") + mode("A", "")), "Redeclation of fault mode 'A'"},
      {"type syntax", doc(mode("A", "", "v", "0 ..")), "Output_Type section contents error: "},
      {"guard syntax", doc(mode("A", "", "v", "boolean", with("flip", "v &amp;"))),
       "Guard section contents error: syntax error at token ';' in line 1"},
      {"unknown trigger", doc(mode("A", "", "v", "boolean", with("flop", "v"))),
       "Trigger symbol 'flop' not in the bounded events list"},
      {"unknown guard symbol", doc(mode("A", "", "v", "boolean", with("flip", "w"))),
       "Guard symbol 'w' not in fault mode's valid symbols"},
      // Fault modes without connected events have their triggers checked
      // too: an event their extension does not declare would make a model
      // that does not read back.
      {"undeclared trigger without connected events", doc(mode("A", "", "v", "boolean", unconnected("hit", "nope"))),
       "Trigger symbol 'nope' not in the bounded events list"},
      {"trigger of another fault mode's event",
       doc(mode("A", "", "v", "boolean", unconnected("hit", "bump")) +
           mode("B", "", "level", "0 .. 3", unconnected("bump", "bump"))),
       "Trigger symbol 'bump' not in the bounded events list"},
      {"another fault mode's connected event",
       doc(mode("A", "", "v", "boolean", with("flip", "v")) +
           mode("B", "", "level", "0 .. 3", unconnected("bump", "flip"))),
       "Trigger symbol 'flip' not in the bounded events list"},
      {"local state without connected events", doc(mode("A", "", "v", "boolean", unconnected("hit", "hit", "broken"))),
       "Invalid transition identificator 'broken'"},
      {"connected event without binds",
       doc(mode("A", "", "v", "boolean",
                "<local_dynamics_model><events><event name=\"e\" "
                "connected=\"YES\"/></events></local_dynamics_model>")),
       "Connected event 'e' has no defined binding"},
      {"event bound to a state variable",
       doc(mode("A", "", "v", "boolean",
                "<local_dynamics_model><events><event name=\"e\" binds=\"v\" "
                "connected=\"yes\"/></events>"
                "</local_dynamics_model>")),
       "Binding symbol 'v' not found in Nominal Module 'comp'"},
      {"no instance selected", doc(mode("A", ""), "", "<instances><pat>c9*</pat></instances>"),
       "Slice 'FM' has empty instances (wrong wildcards?)"},
      {"cause probability", doc(mode("A", ""), "<common_causes><cause name=\"cc\" probability=\"2\"/></common_causes>"),
       "In Common Cause 'cc' invalid probability value '2'"},
      {"cause probability not a number",
       doc(mode("A", ""), "<common_causes><cause name=\"cc\" probability=\"NaN\"/></common_causes>"),
       "In Common Cause 'cc' invalid probability value 'NaN'"},
      {"cause of an unknown slice",
       doc(mode("A", ""), cause_head + "<cc_mode slice=\"G\" mode=\"A\"><cc_range low=\"0\" high=\"1\"/></cc_mode>"
                                       "</cc_module></cause></common_causes>"),
       "In Common Cause 'cc', module name 'comp', slice 'G' does not exist"},
      {"cause interval",
       doc(mode("A", ""), cause_head + "<cc_mode slice=\"FM\" mode=\"A\"><cc_range low=\"2\" high=\"1\"/></cc_mode>"
                                       "</cc_module></cause></common_causes>"),
       "In Common Cause 'cc', module name 'comp', slice 'FM', mode 'A', interval is invalid "
       "([2,1])"},
      {"cause of an unknown module",
       doc(mode("A", ""), "<common_causes><cause name=\"cc\"><cc_module name=\"nope\"/></cause></common_causes>"),
       "In Common Cause 'cc' module name 'nope' is invalid (module not existing)"},
  };
  for (const BadDoc &c : cases) {
    std::string text = c.text;
    const char *message = c.message;
    // The element goes in front of extensions, directly below the root. The row's text is copied
    // first because the table is const.
    if (message == nullptr) { // the DTD refuses an element it does not know
      text.insert(text.find("<extensions>"), "<bogus/>");
      message = "DTD Error: ";
    }
    EXPECT_EQ(1, load(text)) << c.what;
    EXPECT_NE(std::string::npos, sh.err().find(message)) << c.what << ": " << sh.err();
    EXPECT_NE(std::string::npos, sh.err().find("[ERROR ")) << c.what;
  }
  // None of the refused documents may have been kept, not even partly. The print command reports
  // this on the error stream and still returns 0.
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_EQ("Document not loaded yet.\n", sh.err());
}

// Documents with two fault models (the second given whole) and with global
// transitions.
TEST_F(FeCheckTest, FaultModelsAndTransitionsAreChecked) {
  // The second fault model goes in after FM within the same module extension, so both affect comp
  // and can collide on a symbol.
  auto two = [](const std::string &second) {
    std::string d = doc(mode("Stuck", ""));
    d.insert(d.find("</fault_models>"), second);
    return d;
  };
  // A global transition names its states as mode.state, here Stuck.fault. %F stands for the source
  // state, the only part the rows vary.
  const std::string gdm_tail =
      "<global_dynamics_model><events><event name=\"g\"/></events><transitions><transition "
      "from=\"%F\" "
      "to=\"Stuck.fault\"><trigger>g</trigger></transition></transitions></global_dynamics_model>";
  // Puts the global dynamics at the end of FM, after its fault modes. The search text ends in '>',
  // so it does not stop at the closing fault_models tag.
  auto with_gdm = [&](const std::string &from) {
    std::string d = doc(mode("Stuck", ""));
    std::string g = gdm_tail;
    g.replace(g.find("%F"), 2, from);
    d.insert(d.find("</fault_model>"), g);
    return d;
  };
  const BadDoc cases[] = {
      {"fault model named like a module",
       two("<fault_model name=\"comp\"><fault_modes/></fault_model>"),
       "Fault Model 'comp' clashes with Nominal Model module 'comp'"},
      {"symbol affected twice",
       two("<fault_model name=\"G\"><fault_modes>" + mode("Other", "") +
           "</fault_modes></fault_model>"),
       "Affected symbol 'v' has already been used in Fault Model 'FM' at line '6'"},
      {"global state of an unknown mode", with_gdm("Gone.nominal"),
       "Unable to find transition identificator 'Gone.nominal'"},
      {"global state without a mode", with_gdm("nominal"), "Invalid transition identificator"},
      {"global state keyword", with_gdm("Stuck.broken"),
       "Invalid transition identificator 'Stuck.broken'"},
      {"overlapping cause modules",
       doc(mode("Stuck", ""), "<common_causes><cause name=\"cc\"><cc_module "
                              "name=\"comp\"><instances><pat>c*</pat></instances>"
                              "<cc_mode slice=\"FM\" mode=\"Stuck\"><cc_range low=\"0\" "
                              "high=\"1\"/></cc_mode></cc_module>"
                              "<cc_module name=\"comp\"><instances><pat>c2</pat></instances>"
                              "<cc_mode slice=\"FM\" mode=\"Stuck\"><cc_range low=\"0\" "
                              "high=\"1\"/></cc_mode></cc_module>"
                              "</cause></common_causes>"),
       "In Common Cause 'cc' module 'comp' has 1 overlapping instances"},
  };
  // As in the table test above, a refused document returns 1 and names its defect; no row here
  // relies on a null message.
  for (const BadDoc &c : cases) {
    EXPECT_EQ(1, load(c.text)) << c.what;
    EXPECT_NE(std::string::npos, sh.err().find(c.message)) << c.what << ": " << sh.err();
  }
  // The same global dynamics with a valid source state loads, so the refusals above come from the
  // state name and not from the added section.
  EXPECT_EQ(0, load(with_gdm("Stuck.nominal"))) << sh.err();
}

// The accepted side of the limits tested above. A blank before a probability passes although one
// after it is refused, and the bound 1 itself is valid. A range may be narrower than the
// variable's, as 0 .. 2 for level, and an enumeration may list fewer values in another order.
TEST_F(FeCheckTest, ValidProbabilitiesAndTypesPass) {
  const std::vector<std::string> ok = {
      doc(mode("A", "") + mode("B", " probability=\"\"") + mode("C", " probability=\" 0.25\"") +
          mode("D", " probability=\"1\"")),
      doc(mode("A", "", "level", "0 .. 2")),
      doc(mode("A", "", "level", "integer")),
      doc(mode("A", "", "color", "{blue, red}")),
      doc(mode("A", "", "d", "")),
      doc(mode("A", "", "v", "boolean", unconnected("hit", "hit")) +
          mode("B", "", "level", "0 .. 3", unconnected("bump", ""))),
  };
  for (const std::string &text : ok) {
    EXPECT_EQ(0, load(text)) << text << sh.err();
    // Success must also be silent: a warning on the error stream would fail here.
    EXPECT_EQ("", sh.err());
  }
}

// A probability of 7 is refused after the XML has been read, so this shows that the new document
// replaces the old one only once its checks have passed.
TEST_F(FeCheckTest, RefusedDocumentLeavesThePreviousOne) {
  ASSERT_EQ(0, load(doc(mode("First", ""))));
  EXPECT_EQ(1, load(doc(mode("Second", " probability=\"7\""))));
  ASSERT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_NE(std::string::npos, sh.out().find("fm name: First"));
  EXPECT_EQ(std::string::npos, sh.out().find("Second"));
}

TEST_F(FeCheckTest, IssuesArePlacedAndFormatted) {
  // lineno and fei_txt name a position in the text the XML was made from. The issue itself must
  // then be reported at model.fei:12 and not at the XML line.
  std::string text = doc(mode("A", " probability=\"3\" lineno=\"12\""));
  // The 8 is the length of name="t", so the root keeps its name and gains fei_txt.
  text.replace(text.find("name=\"t\""), 8, "name=\"t\" fei_txt=\"model.fei\"");
  EXPECT_EQ(1, load(text));
  EXPECT_EQ("[ERROR model.fei:12] In Fault Mode 'A' invalid probability value '3'\n"
            "  Complete error traceback:\n"
            "  `- [" +
                dir.path() + "/fe" + std::to_string(n - 1) +
                ".xml:6] fault model 'FM'\n"
                "  `- [" +
                dir.path() + "/fe" + std::to_string(n - 1) +
                ".xml:4] extension of 'comp'\n"
                "  `- [" +
                dir.path() + "/fe" + std::to_string(n - 1) +
                ".xml:2] fault extension 't' of 'm.smv'\n\n",
            sh.err());

  const std::string issues = dir.path() + "/issues.xml";
  EXPECT_EQ(1, load(doc(mode("A", " probability=\"3\"")), "-F xml -o " + issues));
  EXPECT_EQ("", sh.err());
  const std::string xml = ScratchDir::read(issues);
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fe_check_result xmlns="));
  EXPECT_NE(std::string::npos,
            xml.find("lineno='8'>\nIn Fault Mode 'A' invalid probability value '3'\n</error>\n"));
  EXPECT_NE(std::string::npos, xml.find("</fe_check_result>\n"));

  // Quoted texts keep the XML well-formed.
  const std::string quoted = dir.path() + "/quoted.xml";
  // The parser turns the attribute into the plain text <1&, so the writer has to escape it again.
  // Copied as it is, it would break the result file.
  EXPECT_EQ(1, load(doc(mode("A", " probability=\"&lt;1&amp;\"")), "-F xml -o " + quoted));
  EXPECT_NE(std::string::npos,
            ScratchDir::read(quoted).find("invalid probability value '&lt;1&amp;'"));

  // Without issues the text file stays empty.
  const std::string none = dir.path() + "/none.txt";
  EXPECT_EQ(0, load(doc(mode("A", "")), "-o " + none));
  EXPECT_EQ("", ScratchDir::read(none));
}

// The document has two defects of different kinds: an element the DTD does not know and a
// probability of 9. With -c both pass without a message, and the rest of the document is loaded as
// usual.
TEST_F(FeCheckTest, ChecksCanBeSkipped) {
  std::string text = doc(mode("A", " probability=\"9\""));
  text.insert(text.find("<extensions>"), "<bogus/>");
  EXPECT_EQ(0, load(text, "-c"));
  EXPECT_EQ("", sh.err());
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_NE(std::string::npos, sh.out().find("fm name: A"));
}

// A document never reads another file through an external entity, with or
// without the checks: it is refused, the entity named, nothing of the file
// shown. Its internal entities still work.
TEST_F(FeCheckTest, ExternalEntitiesAreRefused) {
  // The marker text is what must not turn up in the output if the entity were expanded.
  const std::string secret = dir.write("secret.txt", "SECRET_FE_TEXT");
  // The reference stands in the trigger, where an expanded entity would become part of the
  // document's content.
  std::string text = doc(mode("A", "", "v", "boolean", unconnected("hit", "&p;")));
  // A document type declaration has to stand after the XML declaration and before the root
  // element, which is what the search for the root's start tag finds.
  text.insert(text.find("<fault_extension"),
              "<!DOCTYPE fault_extension [<!ENTITY p SYSTEM \"" + secret + "\">]>\n");
  for (const char *options : {"", "-c"}) {
    EXPECT_EQ(1, load(text, options)) << options;
    // The full error text is compared, so the marker cannot hide in it; the check below covers the
    // normal output.
    EXPECT_EQ("Error: external entity '" + secret + "' is not read\nProblems in parsing XML document '" +
                  dir.path() + "/fe" + std::to_string(n - 1) + ".xml.'\n",
              sh.err());
    EXPECT_EQ(std::string::npos, sh.out().find("SECRET_FE_TEXT"));
  }
  // Here the entity's text is in the document itself and its reference is in an attribute. The
  // printed mode name must be the expanded Stuck.
  std::string internal = doc(mode("&p;", ""));
  internal.insert(internal.find("<fault_extension"),
                  "<!DOCTYPE fault_extension [<!ENTITY p \"Stuck\">]>\n");
  EXPECT_EQ(0, load(internal)) << sh.err();
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_NE(std::string::npos, sh.out().find("fm name: Stuck")) << sh.out();
}

// Files that are no document are refused with what is wrong with them,
// /dev/zero within a bounded read; the session goes on with the document
// loaded before.
TEST_F(FeCheckTest, FilesThatAreNoDocumentSayWhy) {
  ASSERT_EQ(0, load(doc(mode("Kept", "")))) << sh.err();
  // The first row never ends and holds no markup, so only a limit on the read lets the command
  // return. The second keeps 60 characters of a good document, which breaks off inside the root's
  // start tag. Its wording is left open, but the lines around it are checked for both rows.
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"/dev/zero", "no markup in the first 1 MiB of the file: it is not an XML document"},
      // The XML parser's own words (they vary with its version).
      {dir.write("cut.xml", doc(mode("A", "")).substr(0, 60)), ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(1, sh.run("fe_load_doc -i " + c.file));
    const std::string err = sh.err();
    EXPECT_EQ(0u, err.find("Error: ")) << err;
    EXPECT_NE(std::string::npos, err.find(c.reason)) << err;
    EXPECT_NE(std::string::npos, err.find("Problems in parsing XML document '" + c.file + ".'\n")) << err;
  }
  // Both failures happen while a document is held, and it must still be the one printed.
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_NE(std::string::npos, sh.out().find("fm name: Kept"));
}

// Loaded without its checks, a document whose names make no identifier
// stops the extension with a message about the input, not an internal error.
TEST_F(FeCheckTest, UncheckedBadNamesStopTheExtensionWithAMessage) {
  // -c is needed to get this far: with the checks on, the table test above shows the empty writes
  // name refused at load time.
  ASSERT_EQ(0, load(doc(replaced(mode("Stuck", ""), "writes=\"o\"", "writes=\"\"")), "-c")) << sh.err();
  sh.mark();
  EXPECT_NE(0, sh.run("fe_extend_module -o " + dir.path() + "/ext.smv"));
  EXPECT_NE(std::string::npos,
            sh.err().find("The name '' of the fault-extension document is not a valid identifier.\n"))
      << sh.err();
  // The bad name must be caught as bad input before some deeper step of the extension trips over
  // it.
  EXPECT_EQ(std::string::npos, sh.err().find("internal error")) << sh.err();
}

// The same valid document is loaded three times, so the differing results come from the DTD in use
// alone.
TEST_F(FeCheckTest, DtdDirectoryHoldsForOneCommand) {
  // The option takes a directory, to which fe.dtd is appended, as the message below shows.
  EXPECT_EQ(1, load(doc(mode("A", "")), "-p /nonexistent"));
  EXPECT_NE(std::string::npos,
            sh.err().find("Unable to find 'fe.dtd' in path '/nonexistent/fe.dtd'"))
      << sh.err();
  // A DTD file of the user's own is used: this one accepts no extensions.
  dir.write("fe.dtd",
            "<!ELEMENT fault_extension EMPTY>\n<!ATTLIST fault_extension name CDATA #IMPLIED "
            "smv_file CDATA #IMPLIED>\n");
  // The DTD just written declares the root element EMPTY, so a document with extensions breaks it.
  // The error shows that the file in this directory was read in place of the built-in one.
  EXPECT_EQ(1, load(doc(mode("A", "")), "-p " + dir.path()));
  EXPECT_NE(std::string::npos, sh.err().find("DTD Error: ")) << sh.err();
  // Without -p the built-in DTD is back.
  EXPECT_EQ(0, load(doc(mode("A", ""))));
}

// No document is loaded for the rows of the table, and the extension command then reports that but
// returns 0. Asking for help returns 1, and its text comes on the error stream.
TEST_F(FeCheckTest, CommandUseErrors) {
  struct Use {
    const char *line;
    int result;
    const char *message;
  };
  const Use uses[] = {
      {"fe_load_doc", 1, "File name is required.\n"},
      {"fe_load_doc -F json -i x.xml", 1, "usage: fe_load_doc [-h] [-c] [-o fname] [-F xml|text] [-p path] -i fname\n"},
      {"fe_load_doc -h", 1, "  -p path\tSets the path where file 'fe.dtd' is located\n"},
      {"fe_load_doc -i /nonexistent.xml", 1, "Cannot open file '/nonexistent.xml': No such file or directory\n"},
      {"fe_extend_module -o x.smv", 0, "Document not loaded yet.\n"},
      {"_fe_print_doc -h", 1, "usage: _fe_print_doc [-h]\n  -h \t\tPrints the command usage.\n"},
      {"fe_extend_module -h", 1, "  -c \t\tDisable generation of Common Causes\n"},
  };
  for (const Use &u : uses) {
    EXPECT_EQ(u.result, sh.run(u.line)) << u.line;
    EXPECT_NE(std::string::npos, sh.err().find(u.message)) << u.line << ": " << sh.err();
  }
  // The remaining uses need a loaded document: without one, the extension command answered a
  // correct -o above only with the message that none is loaded.
  ASSERT_EQ(0, load(doc(mode("A", ""))));
  EXPECT_EQ(1, sh.run("fe_extend_module -m t.xml"));
  EXPECT_EQ("File name is required.\n", sh.err());
  // Model and trace file share one path, so the second would overwrite the first.
  const std::string same = dir.path() + "/same";
  EXPECT_EQ(1, sh.run("fe_extend_module -o " + same + " -m " + same));
  EXPECT_EQ("the arguments to option -o and -m must differ.\n", sh.err());
  // The refusal must come before either output is opened: the path does not exist afterwards.
  EXPECT_EQ(nullptr, std::fopen(same.c_str(), "r"));
}

// This session has no model at all. Only the result and the presence of some message are checked,
// not its wording.
TEST_F(FeCheckTest, CommandsNeedAFlattenedModel) {
  FeShell fresh;
  EXPECT_EQ(1, fresh.run("fe_load_doc -i x.xml"));
  EXPECT_NE("", fresh.err());
}

// Loading accepts the name, as it does in many tests here, so it is the extension step that must
// refuse it.
TEST_F(FeCheckTest, KeywordNamesAreRefusedBeforeTheModelChanges) {
  // "A" is a temporal operator of SMV: no instance can be named so.
  ASSERT_EQ(0, load(doc(mode("A", ""))));
  const std::string model = dir.path() + "/kw.smv";
  EXPECT_EQ(1, sh.run("fe_extend_module -o " + model));
  EXPECT_NE(
      std::string::npos,
      sh.err().find("The name 'A' of the fault-extension document is not a valid identifier.\n"))
      << sh.err();
  // No output file may be left behind by the refused extension.
  EXPECT_EQ(nullptr, std::fopen(model.c_str(), "r"));
  // The hierarchy is untouched: a valid document extends it.
  ASSERT_EQ(0, load(doc(mode("Stuck", ""))));
  // Uses the same session and the same path as the refused attempt. A half-extended model left by
  // it would get in the way here.
  EXPECT_EQ(0, sh.run("fe_extend_module -o " + model)) << sh.err();
  EXPECT_NE(std::string::npos, ScratchDir::read(model).find("comp_#Extended"));
}

// Both outputs lie in a directory that does not exist. Both must be named, so the command may not
// stop reporting at the first one that fails.
TEST_F(FeCheckTest, UnwritableOutputLeavesNoFile) {
  ASSERT_EQ(0, load(doc(mode("Stuck", ""))));
  EXPECT_EQ(1, sh.run("fe_extend_module -o /nonexistent/dir/x.smv -m /nonexistent/dir/t.xml"));
  EXPECT_NE(std::string::npos, sh.err().find("Unable to create file /nonexistent/dir/x.smv"))
      << sh.err();
  EXPECT_NE(std::string::npos, sh.err().find("Unable to create file /nonexistent/dir/t.xml"))
      << sh.err();
  // The shell goes on.
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
}

TEST_F(FeCheckTest, RawSectionsAreCheckedAndAdded) {
  // The effect reads flag, which the nominal module does not declare; it has to come from the raw
  // section. This ties the raw text to the rest of the fault mode.
  auto with_raw = [](const std::string &raw) {
    return "<fault_mode name=\"Stuck\"><effects_model><values><output binds=\"v\" reads=\"i\" "
           "writes=\"o\" "
           "type=\"\"/></values><effect><during>next(o) = o &amp; flag</during></effect><raw>" +
           raw + "</raw></effects_model></fault_mode>\n";
  };
  // This raw text does not parse as SMV declarations, and the load already refuses it instead of
  // leaving it for the extension.
  EXPECT_EQ(1, load(doc(with_raw("VAR flag : boolean\nASSIGN init(flag) := 100%;"))));
  EXPECT_NE(std::string::npos, sh.err().find("Raw section contents error: ")) << sh.err();
  ASSERT_EQ(0, load(doc(with_raw("VAR flag : boolean;\nASSIGN init(flag) := TRUE;")))) << sh.err();
  const std::string model = dir.path() + "/raw.smv";
  ASSERT_EQ(0, sh.run("fe_extend_module -o " + model)) << sh.err();
  const std::string text = ScratchDir::read(model);
  EXPECT_NE(std::string::npos, text.find("flag : boolean;")) << text;
  // A new session reads the written model back, so the raw declarations must have ended up in a
  // place where the result is still a valid model.
  FeShell back;
  EXPECT_TRUE(back.build_model(text)) << back.err();
}

// Here 0 means that the pattern matches the whole text and 1 that it does not: c? fits c1 but not
// c12.
TEST(FeWildcardTest, PatternsMatchLikeTheShell) {
  struct Case {
    const char *pattern;
    const char *text;
    int result;
  };
  // Both ! and ^ negate a bracket, and a ] placed first in it is an ordinary character. A bracket
  // that is never closed matches nothing, not even the same text. A backslash takes the star
  // literally, so a\* fits a* but not ab. Dots and slashes are not special, and a leading blank in
  // the text is not skipped.
  const Case cases[] = {
      {"*", "", 0},       {"c*", "c1.sub", 0},  {"c?", "c1", 0},     {"c?", "c12", 1},
      {"c[12]", "c2", 0}, {"c[!12]", "c2", 1},  {"c[^12]", "c3", 0}, {"c[0-9]x", "c5x", 0},
      {"c[]]", "c]", 0},  {"c[", "c[", 1},      {"a\\*", "a*", 0},   {"a\\*", "ab", 1},
      {"**b", "ab", 0},   {".*", ".hidden", 0}, {"a/b*", "a/bc", 0}, {"c[a-", "ca", 1},
      {"s1", " s1", 1},   {"[\\]]", "]", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.result, fe_fnmatch(c.pattern, c.text, 0)) << c.pattern << " " << c.text;
  // With 8 as the third argument the answer is -1, distinct from both match and mismatch, even
  // though the pattern is a plain star.
  EXPECT_EQ(-1, fe_fnmatch("*", "x", 8));
}

} // namespace
