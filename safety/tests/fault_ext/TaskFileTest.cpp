// Tressel and Ferlan task files: reading, lookups, reloading and the messages
// of bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "checker/core/utils/UStringMgr.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

// Fixture whose tests drive the two readers through a FeShell environment and then query the
// result. The loaded tasks are not members: Tressel_get_task() and Ferlan_get_task() take no
// argument, so each task is shared state that outlives a load and must be dropped between tests.
class TaskFileTest : public ::testing::Test {
protected:
  // Runs before sh is destroyed, so the tasks go while the environment they were loaded with still
  // exists. Both frees run after every test, including those that loaded one kind or none, so each
  // has to cope with an absent task.
  void TearDown() override {
    Tressel_free_task();
    Ferlan_free_task();
  }

  // Gives the string manager's own handle for a text. Tressel lookups take such handles and the
  // tests compare them directly with names held by the task, so both sides must come from the
  // environment the task was loaded with. The Ferlan lookups take plain text instead.
  string_ptr str(const char *text) {
    return UStringMgr_find_string(PellumEnv_get<UStringMgr>(sh.env(), ENV_USTRING_MANAGER), text);
  }

  // Writes the text to a temporary file, points the option at it and loads it, returning the
  // reader's result, 0 on success. The mark comes just before the load so that sh.err() afterwards
  // shows only that load's messages.
  int load_tressel(const std::string &xml) {
    sh.set_option("sa_tressel_task_file", sh.write_temp(xml));
    sh.mark();
    return Tressel_load_task(sh.env());
  }

  // Works like load_tressel but on the Ferlan option and the separate Ferlan task, so a test can
  // have one of each loaded.
  int load_ferlan(const std::string &xml) {
    sh.set_option("sa_ferlan_task_file", sh.write_temp(xml));
    sh.mark();
    return Ferlan_load_task(sh.env());
  }

  FeShell sh;
};

// Sample covering the attribute orders that matter: the second fm has only a history, which
// becomes its name, while the third gives its name first, so h_c stays a history variable of c.
// The bounds of the second cc_mode carry blanks on purpose.
constexpr char kTressel[] = R"(<?xml version="1.0"?>
<tressel>
 <fmlist>
  <fm name="a.mode_is_stuck" nominal_value="FALSE" probability="0.25" variable="a.x"/>
  <fm history="h_b" nominal_value="FALSE"/>
  <fm name="c" nominal_value="FALSE" history="h_c" probability="1e-3"/>
 </fmlist>
 <obslist><obs name="o1"/><obs name="o.2"/></obslist>
 <cclist>
  <cc name="power" fm="_MasterCC._power.cc" probability="0.5">
   <cc_mode name="a.mode_is_stuck" low="0" high="2"/>
   <cc_mode name="c" low=" 1" high="1 "/>
  </cc>
 </cclist>
</tressel>
)";

TEST_F(TaskFileTest, TresselFileIsReadAndLookedUp) {
  ASSERT_EQ(0, load_tressel(kTressel)) << sh.err();
  TresselTask *task = Tressel_get_task();
  ASSERT_NE(nullptr, task);
  // Stops the test on a wrong count, since later lines rely on these entries being there.
  ASSERT_EQ(3u, task->fms.size());
  EXPECT_EQ(2u, task->observables.size());
  EXPECT_EQ("o.2", task->observables[1].name);

  TresselFm *a = TresselTask_get_fm(task, str("a.mode_is_stuck"));
  ASSERT_NE(nullptr, a);
  EXPECT_DOUBLE_EQ(0.25, a->probability);
  ASSERT_TRUE(a->variable.has_value());
  EXPECT_EQ("a.x", *a->variable);
  EXPECT_STREQ("FALSE", TresselTask_get_fm_nominal(task, str("c")));
  EXPECT_DOUBLE_EQ(1e-3, TresselTask_get_fm(task, str("c"))->probability);
  // A history attribute before the name names the fault mode.
  EXPECT_NE(nullptr, TresselTask_get_fm(task, str("h_b")));
  EXPECT_EQ(nullptr, TresselTask_get_fm(task, str("nope")));

  // A common cause is looked up by its fm attribute, not by its name "power".
  TresselCc *cc = TresselTask_get_common_cause(task, str("_MasterCC._power.cc"));
  ASSERT_NE(nullptr, cc);
  EXPECT_EQ(str("power"), cc->name);
  EXPECT_DOUBLE_EQ(0.5, cc->probability);
  ASSERT_EQ(2u, cc->modes.size());
  // The bounds " 1" and "1 " both read as 1, and a low equal to the high is accepted.
  EXPECT_EQ(1, cc->modes[1].low);
  EXPECT_EQ(1, cc->modes[1].high);

  // History variables: those of the file are not mapped until registered; a
  // monitor variable is appended to its fault mode.
  EXPECT_EQ(nullptr, TresselTask_get_var_nominal(task, str("h_c")));
  // The second fault mode took its name from its history attribute, so here h_b is both the
  // variable and the fault mode it is registered to.
  TresselTask_register_var(task, str("h_b"), str("h_b"));
  TresselTask_register_var(task, str("h_c"), str("c"));
  TresselTask_add_history_var(task, a, "TRUE", str("_hist_var_1_a"));
  // The nominal value is reached through the mapping made above: h_c leads to c, whose
  // nominal_value is FALSE. Before registration the same call gave null.
  EXPECT_STREQ("FALSE", TresselTask_get_var_nominal(task, str("h_c")));
  EXPECT_EQ(str("c"), TresselTask_get_var_fm_name(task, str("h_c")));
  // Numbering runs over the fault modes in file order: a's entry, h_b, h_c.
  EXPECT_EQ(1, Tressel_get_number_from_history(task, str("_hist_var_1_a")));
  // h_b is 2 although a's variable was added after the file was read: the count follows the
  // position of the fault mode, not the time of adding.
  EXPECT_EQ(2, Tressel_get_number_from_history(task, str("h_b")));
  EXPECT_EQ(3, Tressel_get_number_from_history(task, str("h_c")));
  // A variable added after the numbers were asked for moves those after
  // it: a's second entry comes before h_b's.
  TresselTask_add_history_var(task, a, "TRUE", str("_hist_var_2_a"));
  EXPECT_EQ(1, Tressel_get_number_from_history(task, str("_hist_var_1_a")));
  EXPECT_EQ(2, Tressel_get_number_from_history(task, str("_hist_var_2_a")));
  EXPECT_EQ(3, Tressel_get_number_from_history(task, str("h_b")));
  EXPECT_EQ(4, Tressel_get_number_from_history(task, str("h_c")));
  // A variable of no fault mode, or registered to one whose entries do not
  // hold it, has no number.
  EXPECT_EXIT(Tressel_get_number_from_history(task, str("h_none")), ::testing::ExitedWithCode(4),
              "reached invalid code");
  // Maps h_stray to c without adding an entry to c, whose only history entry is h_c. The mapping
  // alone does not give a number.
  TresselTask_register_var(task, str("h_stray"), str("c"));
  // The exit happens in a child process of the death test, so the task here is untouched and the
  // checks below can go on using it.
  EXPECT_EXIT(Tressel_get_number_from_history(task, str("h_stray")), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_STREQ("TRUE", Tressel_get_value_from_history(task, str("h_c")));
  // An unknown variable gives null here, whereas asking for its number ends the process.
  EXPECT_EQ(nullptr, Tressel_get_value_from_history(task, str("unknown")));

  // Only the step of one is checked, as the counter's starting value is not part of the
  // expectation.
  const int n = TresselTask_next_counter(task);
  EXPECT_EQ(n + 1, TresselTask_next_counter(task));
}

TEST_F(TaskFileTest, TresselFileIsReadOncePerName) {
  // The file is written once and the option set by hand, because load_tressel writes a file on
  // each call and the second load must meet the same name.
  const std::string file = sh.write_temp(kTressel);
  sh.set_option("sa_tressel_task_file", file);
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  TresselTask *first = Tressel_get_task();
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  // The same pointer after the second load shows that the task was kept, not rebuilt. Pointers
  // obtained earlier stay usable across such a load.
  EXPECT_EQ(first, Tressel_get_task());
  EXPECT_STREQ(file.c_str(), Tressel_get_task_file());

  // Another file name replaces the task: one fault mode is left, not the three of the sample plus
  // one. Pointers into the old task, such as first, must not be used from here on.
  ASSERT_EQ(
      0, load_tressel("<tressel><fmlist><fm name=\"z\" nominal_value=\"0\"/></fmlist></tressel>"));
  ASSERT_EQ(1u, Tressel_get_task()->fms.size());
  EXPECT_EQ(str("z"), Tressel_get_task()->fms[0]->name);

  // A cause repeating another cause's fm replaces the table entry; both stay
  // in the list.
  ASSERT_EQ(0, load_tressel("<tressel><cclist><cc name=\"p\" fm=\"f\"/><cc name=\"q\" "
                            "fm=\"f\"/></cclist></tressel>"));
  EXPECT_EQ(2u, Tressel_get_task()->causes.size());
  // Both causes have the fm "f"; q comes second in the file and is the one the lookup finds.
  EXPECT_EQ(str("q"), TresselTask_get_common_cause(Tressel_get_task(), str("f"))->name);
}

// One refused file: a label for failure output, the task text, and a piece of the message that
// must appear somewhere in the error output.
struct BadTask {
  const char *what;
  const char *xml;
  const char *message;
};

TEST_F(TaskFileTest, BadTresselFilesAreRefusedWithTheirMessages) {
  // Each text has one defect in an otherwise acceptable task, so the message can be tied to it. A
  // bound that is no number yields two lines, the parse problem and then the attribute. In the
  // last case the two entries for "a" have "b" between them, so a repeat is found even when it is
  // not adjacent.
  const BadTask cases[] = {
      {"unknown attribute", "<tressel><fmlist><fm name=\"a\" nominal_value=\"0\" color=\"red\"/></fmlist></tressel>",
       "Invalid attribute: color\n"},
      {"empty history", "<tressel><fmlist><fm name=\"a\" nominal_value=\"0\" history=\"\"/></fmlist></tressel>",
       "Invalid attribute: history\n"},
      {"no name", "<tressel><fmlist><fm nominal_value=\"0\"/></fmlist></tressel>", "Missing attribute: name\n"},
      {"no nominal value", "<tressel><fmlist><fm name=\"a\"/></fmlist></tressel>",
       "Missing attribute: nominal_value\n"},
      {"obs with another attribute", "<tressel><obslist><obs id=\"o\"/></obslist></tressel>",
       "Invalid attribute: id\n"},
      {"obs without attributes", "<tressel><obslist><obs/></obslist></tressel>", "Missing attribute: name\n"},
      {"cc without fm", "<tressel><cclist><cc name=\"p\"/></cclist></tressel>", "Missing attribute: fm\n"},
      {"reversed bounds",
       "<tressel><cclist><cc name=\"p\" fm=\"f\"><cc_mode name=\"m\" low=\"3\" "
       "high=\"2\"/></cc></cclist></tressel>",
       "Attribute 'low' (3) must be lesseror equal to <= 'high' (2)\n"},
      {"negative bound",
       "<tressel><cclist><cc name=\"p\" fm=\"f\"><cc_mode name=\"m\" low=\"-1\" "
       "high=\"2\"/></cc></cclist></tressel>",
       "Attribute 'low' must be a positive integer: -1\n"},
      {"bound not a number",
       "<tressel><cclist><cc name=\"p\" fm=\"f\"><cc_mode name=\"m\" low=\"x\" "
       "high=\"2\"/></cc></cclist></tressel>",
       "Number was expected for 'low', got 'x' instead\nInvalid attribute: low\n"},
      {"mode without high",
       "<tressel><cclist><cc name=\"p\" fm=\"f\"><cc_mode name=\"m\" "
       "low=\"1\"/></cc></cclist></tressel>",
       "Missing attribute: high\n"},
      {"mode outside a cause", "<tressel><cc_mode name=\"m\" low=\"1\" high=\"1\"/></tressel>",
       "not inside a cc element"},
      {"not well-formed", "<tressel><fmlist></tressel>", "Error: "},
      {"fault mode listed twice",
       "<tressel><fmlist><fm name=\"a\" nominal_value=\"0\" probability=\"0.1\"/><fm name=\"b\" "
       "nominal_value=\"0\"/><fm name=\"a\" nominal_value=\"0\" probability=\"0.3\"/></fmlist></tressel>",
       "Error: fault mode \"a\" is listed twice\n"},
  };
  for (const BadTask &c : cases) {
    EXPECT_NE(0, load_tressel(c.xml)) << c.what;
    EXPECT_NE(std::string::npos, sh.err().find(c.message)) << c.what << ": " << sh.err();
    // A refused file leaves no task at all, not even the part read before the defect.
    EXPECT_EQ(nullptr, Tressel_get_task()) << c.what;
  }
}

// A probability is one number, blanks around it allowed; any other text
// is NaN, which the analyses refuse as out of [0,1].
TEST_F(TaskFileTest, ProbabilitiesThatAreNoNumbersAreNaN) {
  // Blanks around the number are dropped, but "0.1 0.2" has one inside and "0.1x" has trailing
  // text, so neither is cut down to 0.1.
  const struct {
    const char *text;
    double value;  // NaN: not a number
  } cases[] = {{"0.25", 0.25}, {" 1e-3 ", 1e-3}, {"1", 1.0},       {"abc", NAN},
               {"", NAN},      {"0.1x", NAN},    {"0.1 0.2", NAN}, {"nan", NAN}};
  for (const auto &c : cases) {
    // The same text goes into an fm and a cc, so both places that read a probability are held to
    // the same rule.
    const std::string xml = std::string("<tressel><fmlist><fm name=\"a\" nominal_value=\"0\" probability=\"") + c.text +
                            "\"/></fmlist><cclist><cc name=\"p\" fm=\"f\" probability=\"" + c.text +
                            "\"/></cclist></tressel>";
    // The load itself succeeds even for text such as "abc"; the bad value travels on in the task
    // as NaN.
    ASSERT_EQ(0, load_tressel(xml)) << c.text << sh.err();
    const double fm = Tressel_get_task()->fms[0]->probability;
    const double cc = Tressel_get_task()->causes[0]->probability;
    // NaN is unequal to everything, itself included, so an equality check could not confirm it.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(fm)) << c.text << ": " << fm;
      EXPECT_TRUE(std::isnan(cc)) << c.text << ": " << cc;
    } else {
      EXPECT_DOUBLE_EQ(c.value, fm) << c.text;
      EXPECT_DOUBLE_EQ(c.value, cc) << c.text;
    }
  }
}

// Observables are condition expressions: their operators are written with
// the predefined entities and reach the task decoded.
TEST_F(TaskFileTest, EntitiesInAttributesReachTheTaskDecoded) {
  // Covers named entities and the numeric reference &#38;, which also stands for an ampersand.
  ASSERT_EQ(0, load_tressel("<tressel><fmlist><fm name=\"a&amp;b\" nominal_value=\"&quot;x&quot;\"/>"
                            "</fmlist><obslist><obs name=\"alarm &amp; reading\"/>"
                            "<obs name=\"level &gt;= 2 &#38; v &lt; 3\"/></obslist></tressel>"))
      << sh.err();
  TresselTask *task = Tressel_get_task();
  ASSERT_EQ(2u, task->observables.size());
  EXPECT_EQ("alarm & reading", task->observables[0].name);
  EXPECT_EQ("level >= 2 & v < 3", task->observables[1].name);
  // The quotes written as &quot; are part of the nominal value, and the fault mode is found under
  // its decoded name.
  EXPECT_STREQ("\"x\"", TresselTask_get_fm_nominal(task, str("a&b")));
  ASSERT_EQ(0, load_ferlan("<ferlan><fmlist><fm name=\"p &amp; q\" nominal_value=\"&lt;\"/>"
                           "</fmlist></ferlan>"))
      << sh.err();
  EXPECT_EQ("p & q", Ferlan_get_task()->fms[0]->name);
  EXPECT_STREQ("<", Ferlan_get_nominal_value_from_fm("p & q"));
}

// A task file never reads another file (nor the network) through an
// external entity: the load fails and nothing of that file shows.
TEST_F(TaskFileTest, ExternalEntitiesAreNeverRead) {
  // A marker text that can reach the error output only if the reader opens this file.
  const std::string secret = sh.write_temp("SECRET_TASK_TEXT");
  const std::string decl = "<!DOCTYPE tressel [<!ENTITY x SYSTEM \"" + secret + "\">]>\n";
  // The entity is used in element content, in an attribute value and as a parameter entity inside
  // the DOCTYPE; the last case names a network address instead of a file.
  const std::string cases[] = {
      decl + "<tressel><obslist><obs name=\"o\">&x;</obs></obslist></tressel>",
      decl + "<tressel><obslist><obs name=\"&x;\"/></obslist></tressel>",
      "<!DOCTYPE tressel [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>\n<tressel/>",
      "<!DOCTYPE tressel [<!ENTITY x SYSTEM \"http://127.0.0.1:9/t\">]>\n"
      "<tressel><obslist><obs name=\"o\">&x;</obs></obslist></tressel>",
  };
  for (const std::string &xml : cases) {
    EXPECT_NE(0, load_tressel(xml)) << xml;
    EXPECT_EQ(nullptr, Tressel_get_task());
    EXPECT_NE(std::string::npos, sh.err().find("Error: ")) << sh.err();
    // The refusal must not quote the file's content either, so the marker is searched for in the
    // messages.
    EXPECT_EQ(std::string::npos, sh.err().find("SECRET_TASK_TEXT")) << sh.err();
  }
  const std::string ferlan = "<!DOCTYPE ferlan [<!ENTITY x SYSTEM \"" + secret +
                             "\">]>\n<ferlan><fmlist><fm name=\"&x;\" nominal_value=\"0\"/>"
                             "</fmlist></ferlan>";
  EXPECT_NE(0, load_ferlan(ferlan));
  EXPECT_EQ(nullptr, Ferlan_get_task());
  EXPECT_EQ(std::string::npos, sh.err().find("SECRET_TASK_TEXT")) << sh.err();
}

TEST_F(TaskFileTest, TresselLoadNeedsAnExistingNamedFile) {
  sh.mark();
  // No option has been set in this test's new shell, so the load ends with 1 and a warning rather
  // than an error.
  EXPECT_EQ(1, Tressel_load_task(sh.env()));
  EXPECT_EQ("Warning: TRESSEL task file not set\n", sh.err());
  sh.set_option("sa_tressel_task_file", "/nonexistent/task.xml");
  // Drops the earlier warning from sh.err(), which the next check compares as a whole text.
  sh.mark();
  EXPECT_EQ(1, Tressel_load_task(sh.env()));
  EXPECT_EQ("Error: XML File \"/nonexistent/task.xml\" does not exist\n", sh.err());
  // An unknown tag is only a warning.
  EXPECT_EQ(0, load_tressel("<tressel><extra/></tressel>"));
  EXPECT_NE(std::string::npos,
            sh.err().find("Warning: The tag extra is not valid and will be ignored.\n"));
}

TEST_F(TaskFileTest, LargeTresselFileIsReadAcrossChunks) {
  std::string xml = "<tressel><fmlist>";
  // The 300 entries come to nearly 18,000 characters, so a reader taking the file in smaller
  // pieces meets tags that are split between two of them.
  for (int i = 0; i < 300; ++i)
    xml +=
        "<fm name=\"fm_" + std::to_string(i) + "\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n";
  xml += "</fmlist></tressel>";
  ASSERT_EQ(0, load_tressel(xml)) << sh.err();
  // The exact count would show an entry lost or read twice at such a split; the lookup below then
  // checks the last one.
  EXPECT_EQ(300u, Tressel_get_task()->fms.size());
  EXPECT_NE(nullptr, TresselTask_get_fm(Tressel_get_task(), str("fm_299")));
}

TEST_F(TaskFileTest, FerlanFileIsReadAndLookedUp) {
  ASSERT_EQ(0,
            load_ferlan("<ferlan><fmlist><fm name=\"f1\" nominal_value=\"TRUE\"/>"
                        "<fm name=\"f2\" nominal_value=\"0\"/><fm name=\"f1\" nominal_value=\"X\"/>"
                        "</fmlist></ferlan>"))
      << sh.err();
  FerlanTask *task = Ferlan_get_task();
  ASSERT_NE(nullptr, task);
  // Unlike a Tressel file, a Ferlan file may list a fault mode twice: f1 is kept both times.
  ASSERT_EQ(3u, task->fms.size());
  // The first of the two f1 entries answers, so the result is TRUE and not X.
  EXPECT_STREQ("TRUE", Ferlan_get_nominal_value_from_fm("f1"));
  // The entries are pushed by hand as a value and a variable name, which lets the history lookups
  // be tested without a model or a monitor.
  task->fms[0]->history.push_back({"TRUE", "h1"});
  task->fms[1]->history.push_back({"TRUE", "h2"});
  EXPECT_EQ(1, Ferlan_get_number_from_history("h1"));
  // h2 is the only entry of f2 but has number 2, because f1's entry is counted first.
  EXPECT_EQ(2, Ferlan_get_number_from_history("h2"));
  EXPECT_STREQ("f2", Ferlan_get_name_from_history("h2"));
  EXPECT_STREQ("0", Ferlan_get_nominal_value_from_history("h2"));
  EXPECT_STREQ("TRUE", Ferlan_get_value_from_history("h1"));
  EXPECT_EXIT(Ferlan_get_number_from_history("nope"), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(TaskFileTest, BadFerlanFilesAreRefused) {
  sh.mark();
  EXPECT_EQ(1, Ferlan_load_task(sh.env()));
  EXPECT_EQ("Warning: FERLAN task file not set\n", sh.err());
  // A probability is valid on a Tressel fm but refused here.
  const BadTask cases[] = {
      {"extra attribute",
       "<ferlan><fmlist><fm name=\"a\" nominal_value=\"0\" probability=\"1\"/></fmlist></ferlan>",
       "Invalid attribute: probability\n"},
      {"no nominal value", "<ferlan><fmlist><fm name=\"a\"/></fmlist></ferlan>",
       "Missing attribute: nominal_value\n"},
      {"not well-formed", "<ferlan><fmlist>", "Error: "},
  };
  for (const BadTask &c : cases) {
    EXPECT_NE(0, load_ferlan(c.xml)) << c.what;
    EXPECT_NE(std::string::npos, sh.err().find(c.message)) << c.what << ": " << sh.err();
    EXPECT_EQ(nullptr, Ferlan_get_task()) << c.what;
  }
}

} // namespace
