// XML traces: a dump read back gives an equal trace; the reader's checks
// and messages on malformed documents (nothing is loaded and the shell goes
// on); read_trace's own argument checks.
#include <string>

#include "checker/core/trace/TraceOpt.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

// Checks XML traces along two routes: dump and load call the trace manager's plug-in and the
// reader directly, while run sends read_trace through the shell, which stores a loaded trace in
// the manager. Input files are either dumped from the sample trace or written by hand, mostly with
// doc supplying the root element. Refused input is recognised by status 1 and the text on the
// error stream, and for bad documents also by a manager that still holds no trace.
class TraceXmlTest : public TraceTestEnv {
 public:
  // Dumps a trace with the XML plug-in (defines off) into a file.
  std::string dump(Trace* trace, const std::string& file) {
    // The plug-in is given the trace by index, so it must be registered first. From here on the
    // tests leave it to the manager and destroy only traces they loaded themselves.
    const int index = TraceMgr_register_trace(mgr, trace);
    TraceOpt* opts = TraceOpt_create_from_env(env);
    TraceOpt_set_show_defines(opts, false);
    const std::string path = scratch_dir() + "/" + file;
    std::FILE* fp = std::fopen(path.c_str(), "w");
    // Sends the XML to the file instead of the captured output stream.
    TraceOpt_set_out_stream(opts, fp);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, 4, index), 0);
    // The options get their usual stream back before fp is closed, so they never refer to a closed
    // file.
    TraceOpt_set_out_stream(opts, StreamMgr_get_output_stream(streams));
    // Closing flushes the buffered text, which must be on disk before the path is read.
    std::fclose(fp);
    TraceOpt_destroy(opts);
    return path;
  }

  // With a flag true, an undefined symbol or a value in the wrong section makes the load fail;
  // with it false, a warning is given and reading goes on. A null result means failure, with the
  // reason in err(); otherwise the caller destroys the trace.
  Trace* load(const std::string& path, bool halt_undefined = true, bool halt_section = true) {
    NodeSeq* lang = language();
    Trace* t = Trace_load_from_xml_file(env, lang, path.c_str(), halt_undefined, halt_section);
    NodeSeq_destroy(lang);
    return t;
  }

  static std::string doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"d\" >\n" +
           body + "</counter-example>\n";
  }
};

TEST_F(TraceXmlTest, DumpReadBackIsEqual) {
  Trace* original = sample_trace();
  const std::string path = dump(original, "t.xml");
  Trace* loaded = load(path);
  // ASSERT ends the test here on null, before the trace is used, and prints the reader's message.
  ASSERT_NE(loaded, nullptr) << err();
  EXPECT_TRUE(Trace_equals(original, loaded));
  EXPECT_TRUE(Trace_is_frozen(loaded));
  // No loop was set by hand: step 3 of the sample repeats the state of step 1, which makes step 1
  // the loopback.
  EXPECT_TRUE(Trace_step_is_loopback(loaded, Trace_first_step(loaded)));
  EXPECT_STREQ(Trace_get_desc(loaded), "sample");
  EXPECT_EQ(Trace_get_type(loaded), TRACE_TYPE_CNTEXAMPLE);
  Trace_destroy(loaded);
}

TEST_F(TraceXmlTest, SetValuesAndExplicitLoopsAreRead) {
  // The ids jump from 1 to 3, so step 2 exists without values of its own. The loops text has
  // uneven blanks that the reader must accept.
  const std::string path = write_file(
      "s.xml", doc("\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value variable=\"n\">1, 2</value>\n"
                   "\t\t</state>\n\t</node>\n\t<node>\n\t\t<state id=\"3\">\n"
                   "\t\t\t<value variable=\"x\">TRUE</value>\n\t\t</state>\n\t</node>\n"
                   "\t<loops> 2 ,3 </loops>\n"));
  Trace* t = load(path);
  ASSERT_NE(t, nullptr) << err();
  // The length counts transitions, not steps: three steps give 2.
  EXPECT_EQ(Trace_get_length(t), 2);  // the state with id 3 appended steps 2 and 3
  Node* set = Trace_step_get_value(t, Trace_first_step(t), n());
  ASSERT_NE(set, nullptr);
  // The text "1, 2" is read as a set, built as a union node.
  EXPECT_EQ(node_get_type(set), UNION);
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_step(t), x()), T());
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_step(t, 2)));
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_ith_step(t, 3)));  // the last step never is
  Trace_destroy(t);
}

TEST_F(TraceXmlTest, MisplacedInputIsMovedToTheNextStepWhenNotHalting) {
  // The value is given twice on purpose, since the exact comparison below allows a single warning
  // only.
  const std::string path = write_file(
      "m.xml", doc("\t<node>\n\t\t<state id=\"2\">\n\t\t\t<value variable=\"i\">TRUE</value>\n"
                   "\t\t\t<value variable=\"i\">TRUE</value>\n\t\t</state>\n\t</node>\n"));
  Trace* t = load(path, true, false);
  ASSERT_NE(t, nullptr) << err();
  EXPECT_EQ(err(),
            "Warning: input variable 'i' is in section state (time 2).\n"
            "(Each symbol is reported only once)\n\n");
  // An input found in state 2 is taken as the one leading out of it, so it lands in step 3, which
  // is appended for it: three steps, length 2.
  EXPECT_EQ(Trace_get_length(t), 2);
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_step(t, 3), i()), T());
  Trace_destroy(t);
}

struct MalformedCase {
  const char* name;
  const char* body;  // whole file when it starts with '<', else a body for doc()
  // Joined directly to the path, so a non-empty value needs a trailing blank.
  const char* flags;
  // Searched for as a substring. An empty one matches any text, leaving the case to the other
  // checks.
  const char* message;
};

const MalformedCase kMalformed[] = {
    {"unknown tag", "\t<node2>\n\t</node2>\n", "", "Invalid TAG : <node2> Encountered in XML File\n"},
    {"time goes back", "\t<node>\n\t\t<state id=\"2\">\n\t\t</state>\n\t\t<input id=\"1\">\n",
     "", "Invalid time : <1> detected in XML File\n"},
    {"undefined symbol",
     "\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value variable=\"zz\">TRUE</value>\n"
     "\t\t</state>\n\t</node>\n",
     "", "Error: undefined symbol 'zz' is in section state (time 1).\n(Each symbol is reported only once)\n\n"},
    {"misplaced with halting",
     "\t<node>\n\t\t<input id=\"1\">\n\t\t\t<value variable=\"x\">TRUE</value>\n"
     "\t\t</input>\n\t</node>\n",
     "", "Error: state variable 'x' is in section input (time 1).\n"},
    {"mismatched tags", "<counter-example type=\"0\" desc=\"d\">\n<node>\n</state>\n", "", "At line 3: "},
    {"truncated document", "<counter-example type=\"0\" desc=\"d\">\n<node>\n", "", "At line "},
    {"ill-typed value",
     "\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value variable=\"x\">3</value>\n"
     "\t\t</state>\n\t</node>\n",
     "", ""},
};

TEST_F(TraceXmlTest, MalformedDocumentsLoadNothingAndTheShellGoesOn) {
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    const std::string body = c.body;
    const std::string path = write_file("bad.xml", body[0] == '<' ? body + "" : doc(body));
    EXPECT_EQ(run(std::string("read_trace ") + c.flags + path), 1);
    // Taken once and kept, because two messages are looked for in it and reading empties the
    // capture.
    const std::string text = err();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_NE(text.find("Unable to load trace from XML File \"" + path + "\".\n"), std::string::npos)
        << text;
    // The manager is shared by all cases of the loop, so a trace left by any earlier case would
    // show here too.
    EXPECT_EQ(TraceMgr_get_size(mgr), 0);
    EXPECT_EQ(run("echo still here"), 0);
  }
}

// A trace never takes values from another file through an external entity
// (here a file that holds a valid value): the load fails and names the entity.
TEST_F(TraceXmlTest, ExternalEntitiesAreRefused) {
  // TRUE is a legal value for x, so the load cannot be failing over the content of the file.
  const std::string other = write_file("value.txt", "TRUE");
  const std::string path = write_file(
      "ext.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE counter-example [<!ENTITY v SYSTEM \"" +
                     other + "\">]>\n<counter-example type=\"0\" desc=\"d\">\n<node>\n"
                     "<state id=\"1\">\n<value variable=\"x\">&v;</value>\n</state>\n</node>\n"
                     "</counter-example>\n");
  EXPECT_EQ(run("read_trace " + path), 1);
  const std::string text = err();
  EXPECT_NE(text.find("external entity '" + other + "' is not read\n"), std::string::npos) << text;
  EXPECT_EQ(TraceMgr_get_size(mgr), 0);
}

TEST_F(TraceXmlTest, UndefinedSymbolIsOnlyAWarningWithDashU) {
  const std::string path = write_file(
      "u.xml", doc("\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value variable=\"zz\">TRUE</value>\n"
                   "\t\t\t<value variable=\"x\">FALSE</value>\n\t\t</state>\n\t</node>\n"));
  EXPECT_EQ(run("read_trace -u " + path), 0);
  EXPECT_EQ(err(), "Warning: undefined symbol 'zz' is in section state (time 1).\n"
                   "(Each symbol is reported only once)\n\n");
  // The message counts from 1 while the manager's index starts at 0, so trace 1 is fetched at
  // index 0 below.
  EXPECT_EQ(out(), "Trace is stored at 1 index \n");
  Trace* t = TraceMgr_get_trace_at_index(mgr, 0);
  // The value after the unknown symbol in the same state is still read.
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_step(t), x()), F());
}

TEST_F(TraceXmlTest, ReadTraceArgumentChecks) {
  const std::pair<const char*, const char*> cases[] = {
      {"read_trace", "Error: Input XML file has to be provided.\n"},
      {"read_trace a.xml b.xml", "Error: Only one input XML file can be specified.\n"},
      {"read_trace \"\"", "Error: Input XML file name is empty.\n"},
      {"read_trace -i a.xml b.xml",
       "Warning: option -i is deprecated feature.\nError: unknown option is provided to command : b.xml\n"},
      {"read_trace /nonexistent/t.xml",
       "Cannot open the trace file '/nonexistent/t.xml' (No such file or directory)\n"
       "Unable to load trace from XML File \"/nonexistent/t.xml\".\n"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 1);
    // The whole text is compared, so nothing may remain from the previous case.
    EXPECT_EQ(err(), message);
  }
  // Asking for help also returns 1 and prints to the error stream.
  EXPECT_EQ(run("read_trace -h"), 1);
  // rfind with position 0 tests only the start of the text, so the option descriptions that follow
  // may change freely.
  EXPECT_EQ(err().rfind("usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n", 0), 0u);
}

}  // namespace
