// The commands of the shell itself: quit, source, echo, history, help,
// time, usage, which, _memory_profile and _show_help.
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "ShellTestEnv.h"
#include "checker/core/cinit/ToolIdentity.h"

namespace {

using CoreCommandsTest = ShellTestEnv;

// Runs the shell's built-in commands as lines of text and checks result code, output and error
// text. Here 0 means success, 1 a failure or a printed usage, and a negative code ends the shell,
// passing up through the scripts that are running. Tests that need scripts or output files keep
// them in a scratch folder. The tests that list commands first remove most of the command table,
// so that the expected text stays short and fixed.
struct ResultCase {
  const char *line;
  int result;
  const char *err;
};

class QuitTest : public ShellTestEnv, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(QuitTest, ResultCodes) {
  EXPECT_EQ(run(GetParam().line), GetParam().result);
  EXPECT_EQ(err(), GetParam().err);
}

// Shared by the quit cases and the _show_help test, which must print the same text.
constexpr char kQuitUsage[] =
    "usage: quit [-h] [-s] | [-x] \n   -h  Prints the command usage.\n"
    "   -s  Frees all the used memory before quitting.\n   -x  Exits abruptly and silently.\n";

// "-s" wins over "-x" when both are given. "-x" tolerates extra words, while a plain "quit" with
// an extra word is a usage error. Asking for help returns 1, just like an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitTest,
    ::testing::Values(ResultCase{"quit", -1, ""}, ResultCase{"quit -s", -2, ""},
                      ResultCase{"quit -x", -4, ""}, ResultCase{"quit -s -x", -2, ""},
                      ResultCase{"quit -x extra", -4, ""}, ResultCase{"quit extra", 1, kQuitUsage},
                      ResultCase{"quit -h", 1, kQuitUsage}, ResultCase{"quit -z", 1, kQuitUsage}));

TEST_F(CoreCommandsTest, QuitEndsTheLine) {
  EXPECT_EQ(run("quit; echo not-run"), -1);
  EXPECT_EQ(out(), "");
}

// --- source -------------------------------------------------------------------

TEST_F(CoreCommandsTest, SourceStopsAtTheFirstFailingCommand) {
  const std::string script = write_file("s.cmd", "echo one\nnosuch\necho three\n");
  EXPECT_EQ(run("source " + script), 1);
  EXPECT_EQ(out(), "one \n");
  // The failing command reports first, then "source" names the whole line it gives up.
  EXPECT_EQ(err(), "unknown command 'nosuch'\naborting 'source " + script + "'\n");
}

TEST_F(CoreCommandsTest, FailingScriptEndsTheShellWhenAsked) {
  const std::string script = write_file("s.cmd", "nosuch\n");
  ASSERT_EQ(run("set on_failure_script_quits"), 0);
  // The variable turns the ordinary failure code 1 into -3, which ends the shell.
  EXPECT_EQ(run("source " + script), -3);
}

TEST_F(CoreCommandsTest, QuitInAScriptPassesUpward) {
  const std::string inner = write_file("inner.cmd", "echo in\nquit\necho not-run\n");
  const std::string outer = write_file("outer.cmd", "source " + inner + "\necho not-run\n");
  // The -1 of the inner script stops the outer one too. It is not a failure, so no "aborting" line
  // appears on the error stream.
  EXPECT_EQ(run("source " + outer), -1);
  EXPECT_EQ(out(), "in \n");
  EXPECT_EQ(err(), "");
}

TEST_F(CoreCommandsTest, SourceOfAMissingFile) {
  // "-s" makes a missing file a silent success; without it the same path is an error.
  EXPECT_EQ(run("source -s /nonexistent/script"), 0);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(run("source /nonexistent/script"), 1);
  EXPECT_EQ(err(), "/nonexistent/script: No such file or directory\n");
}

TEST_F(CoreCommandsTest, SourceEchoesWithX) {
  const std::string script = write_file("s.cmd", "echo a\n");
  EXPECT_EQ(run("source -x " + script), 0);
  // The first line is the echoed command, the second its output with the blank that "echo" puts
  // after each word.
  EXPECT_EQ(out(), "echo a\na \n");
}

TEST_F(CoreCommandsTest, SourceAppliesHistorySubstitutionToEachLine) {
  const std::string script = write_file("s.cmd", "echo ok\n%nosuch\necho not-run\n");
  // Gives the search for "%nosuch" an event to look through that does not match.
  Cmd_history_append(env, "echo x");
  EXPECT_EQ(run("source " + script), 1);
  // Lines are substituted one at a time as they are reached, so the first has already run when the
  // second fails. A failed substitution stops the script as a failed command does.
  EXPECT_EQ(out(), "ok \n");
  EXPECT_EQ(err(), "Event not found: nosuch\naborting 'source " + script + "'\n");
}

TEST_F(CoreCommandsTest, InteractiveSourceRecordsHistoryAndWritesTheHistoryFile) {
  // Lines read without the terminal editor keep their terminator; "%%" repeats
  // the previous line with it. At the end of its input an interactive source
  // asks five times for "quit", then ends the shell.
  const std::string script = write_file("s.cmd", "echo a\n%%\n");
  const std::string hist = scratch_dir() + "/hist";
  ASSERT_EQ(run("set history " + hist), 0);
  // Discards the output so far, so that the next check sees only what the script prints.
  out();
  EXPECT_EQ(run("source -i " + script), -1);
  // The first "a " comes from line one. "%%" then expands to "echo a\n" plus its own line end, and
  // this is shown with one more newline before it runs and prints the second "a ".
  EXPECT_EQ(out(), "a \necho a\n\n\na \n");
  std::string hints;
  for (int i = 0; i < 5; ++i)
    hints += "\nUse \"quit\" to leave Pellum.\n";
  EXPECT_EQ(err(), hints);
  ASSERT_EQ(Cmd_history_size(env), 2);
  EXPECT_STREQ(Cmd_history_get(env, 0), "echo a\n");
  EXPECT_STREQ(Cmd_history_get(env, 1), "echo a\n\n");
  ASSERT_EQ(run("set history"), 0);
  // Each entry is written followed by one more newline: "echo a\n" gives two line ends in the file
  // and "echo a\n\n" gives three.
  EXPECT_EQ(read_file(hist), "echo a\n\necho a\n\n\n");
}

TEST_F(CoreCommandsTest, SourceUsage) {
  EXPECT_EQ(run("source"), 1);
  EXPECT_EQ(
      err(),
      "usage: source [-h] [-p] [-s] [-x] file_name [args]\n\t-h Prints the command usage.\n"
      "\t-p Supplies prompt before reading each line.\n\t-s Silently ignores nonexistent file.\n"
      "\t-x Echoes each line as it is executed.\n");
}

TEST_F(CoreCommandsTest, SourceFindsScriptsAlongOpenPath) {
  write_file("found.cmd", "echo found\n");
  // The script is then named without a folder, so it can only be found through the search path.
  ASSERT_EQ(run("set open_path " + scratch_dir()), 0);
  EXPECT_EQ(run("source found.cmd"), 0);
  EXPECT_EQ(out(), "found \n");
  EXPECT_EQ(run("which found.cmd"), 0);
  EXPECT_EQ(out(), scratch_dir() + "/found.cmd\n");
}

// --- echo ---------------------------------------------------------------------------

TEST_F(CoreCommandsTest, EchoForms) {
  // With no words "-n" prints nothing at all, not even a blank.
  EXPECT_EQ(run("echo -n"), 0);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(run("echo -n a b"), 0);
  // "-n" leaves out the newline but keeps the blank after the last word.
  EXPECT_EQ(out(), "a b ");
  EXPECT_EQ(run("echo -2 to err"), 0);
  EXPECT_EQ(err(), "to err \n");
  EXPECT_EQ(out(), "");
}

TEST_F(CoreCommandsTest, EchoToAFile) {
  const std::string file = scratch_dir() + "/echo.txt";
  ASSERT_EQ(run("echo -o " + file + " one"), 0);
  // "-a" appends and may stand before or after "-o"; the next call gives them the other way round.
  ASSERT_EQ(run("echo -o " + file + " -a two"), 0);
  EXPECT_EQ(read_file(file), "one \ntwo \n");
  ASSERT_EQ(run("echo -a -o " + file + " three"), 0);
  EXPECT_EQ(read_file(file), "one \ntwo \nthree \n");
  EXPECT_EQ(out(), "");
}

TEST_F(CoreCommandsTest, EchoToAnUnwritableFileFails) {
  EXPECT_EQ(run("echo -o /nonexistent/dir/f x; echo not-run"), 1);
  const std::string e = err();
  // Only the beginning is compared, as a second message follows.
  EXPECT_EQ(e.rfind("echo: unable to open file /nonexistent/dir/f for writing.\n", 0), 0u) << e;
  EXPECT_NE(e.find("echo: an error occured"), std::string::npos) << e;
  // The failed redirection must not stick: the next "echo" writes to the normal output again.
  EXPECT_EQ(run("echo ok"), 0);
  EXPECT_EQ(out(), "ok \n");
}

// --- history ------------------------------------------------------------------------

TEST_F(CoreCommandsTest, HistoryListsTheLastEvents) {
  for (const char *e : {"one", "two", "three"})
    Cmd_history_append(env, e);
  EXPECT_EQ(run("history 2"), 0);
  // Events keep their number in the whole history, so the last two of three are listed as 2 and 3.
  EXPECT_EQ(out(), "2\ttwo\n3\tthree\n");
  // After a count "-h" leaves out the numbers; as the only argument it prints the usage, as the
  // next test shows.
  EXPECT_EQ(run("history 2 -h"), 0);
  EXPECT_EQ(out(), "two\nthree\n");
  EXPECT_EQ(run("history"), 0);
  EXPECT_EQ(out(), "1\tone\n2\ttwo\n3\tthree\n");
}

TEST_F(CoreCommandsTest, HistoryUsageErrors) {
  for (const char *line :
       {"history 0", "history x", "history -h", "history 1 -x", "history 1 2 3"}) {
    EXPECT_EQ(run(line), 1) << line;
    EXPECT_EQ(err(), "usage: history [-h] [num]\n   -h \t\tPrints the command usage.\n"
                     "   num \t\tPrints the last num commands.\n")
        << line;
  }
}

// --- help ---------------------------------------------------------------------------

int noop(PellumEnv *, int, const char **) { return 0; }

TEST_F(CoreCommandsTest, HelpListsCommandsInTwoColumns) {
  // Replace the table's content by a known set of commands.
  for (const char *name : {"alias", "echo", "help", "quit", "source", "unalias", "time", "usage",
                           "history", "which", "_memory_profile", "_show_help", "set", "unset"}) {
    Cmd_remove_command(env, name);
  }
  Cmd_add_command(env, "help", CommandHelp, 0, true);
  Cmd_add_command(env, "bb", noop, 0, true);
  // Exactly as wide as a column, so it needs no padding.
  Cmd_add_command(env, std::string(35, 'l').c_str(), noop, 0, true);
  Cmd_add_command(env, "_hidden", noop, 0, true);
  EXPECT_EQ(run("help"), 0);
  const std::string pad = [] {
    std::string s = "bb";
    s.resize(35, ' ');
    return s;
  }();
  std::string help_col = "help";
  help_col.resize(35, ' ');
  // Names are sorted and padded to 35 characters, two to a row, so the third starts a new line.
  // "_hidden" is missing because names with a leading underscore are listed only by "-a".
  EXPECT_EQ(out(), pad + help_col + "\n" + std::string(35, 'l') + "\n");
  EXPECT_EQ(run("help -a"), 0);
  std::string hidden = "_hidden";
  hidden.resize(35, ' ');
  EXPECT_EQ(out(), hidden + "\n");
  Cmd_remove_command(env, "_hidden");
  EXPECT_EQ(run("help -a"), 0);
  // An empty listing still prints its line end.
  EXPECT_EQ(out(), "\n");
}

TEST_F(CoreCommandsTest, HelpOfACommandGoesThroughThePager) {
  const std::string file = scratch_dir() + "/paged";
  const char *saved = std::getenv("PAGER");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved_pager = saved != nullptr ? saved : "";
  // A pager that writes to a file makes the paged text readable for the test.
  setenv("PAGER", ("cat > " + file).c_str(), 1);
  ASSERT_EQ(run("alias say echo"), 0);
  EXPECT_EQ(run("help say"), 0);
  // Tells a variable that was not set from one that was empty, and puts back whichever it was.
  if (saved != nullptr) {
    setenv("PAGER", saved_pager.c_str(), 1);
  } else {
    unsetenv("PAGER");
  }
  // Help follows the alias: asking for "say" shows the entry of "echo".
  EXPECT_EQ(read_file(file).rfind("COMMAND= echo   Merely echoes the arguments.", 0), 0u);
  EXPECT_EQ(run("help nosuch"), 1);
  EXPECT_EQ(err(), "Unfound help for command: nosuch.\n");
  EXPECT_EQ(run("help a b"), 1);
}

TEST_F(CoreCommandsTest, HelpTableRegistration) {
  EXPECT_NE(Cmd_help_get(env, "read_model"), nullptr);
  EXPECT_STREQ(Cmd_help_get(env, "optional"),
               "COMMAND= optional   optional \nusage: optional optional\n optional");
  // Help texts are held apart from the commands, so one can be registered for a name that has no
  // command.
  Cmd_help_register(env, "newcmd", "COMMAND= newcmd   text\n");
  EXPECT_STREQ(Cmd_help_get(env, "newcmd"), "COMMAND= newcmd   text\n");
  // Removing an entry hands back its text.
  EXPECT_STREQ(Cmd_help_remove(env, "newcmd"), "COMMAND= newcmd   text\n");
  EXPECT_EQ(Cmd_help_get(env, "newcmd"), nullptr);
}

// --- time, usage, which, _memory_profile, _show_help ----------------------------------

TEST_F(CoreCommandsTest, TimePrintsElapsedAndGrowingTotal) {
  const std::regex line(R"(elapse: (\d+\.\d\d) seconds, total: (\d+\.\d\d) seconds\n)");
  ASSERT_EQ(run("time"), 0);
  std::smatch m1;
  // The match results point into the string they were taken from, so the output must stay in a
  // named variable while m1 is in use.
  const std::string first = out();
  ASSERT_TRUE(std::regex_match(first, m1, line)) << first;
  // volatile keeps the compiler from dropping the loop, whose only purpose is to use up processor
  // time.
  volatile double sink = 0;
  for (int i = 0; i < 20000000; ++i)
    sink = sink + i * 0.5;
  ASSERT_EQ(run("time"), 0);
  std::smatch m2;
  const std::string second = out();
  ASSERT_TRUE(std::regex_match(second, m2, line)) << second;
  // Equality is allowed because the totals are printed with two decimals and may round to the same
  // value.
  EXPECT_GE(std::stod(m2[2].str()), std::stod(m1[2].str()));
  EXPECT_EQ(run("time x"), 1);
  EXPECT_EQ(err(), "usage: time [-h]\n   -h \t\tPrints the command usage.\n");
}

TEST_F(CoreCommandsTest, UsagePrintsStatistics) {
  EXPECT_EQ(run("usage"), 0);
  EXPECT_NE(out().find("User time"), std::string::npos);
  EXPECT_EQ(run("usage -h"), 1);
  EXPECT_EQ(err(), "usage: usage [-h]\n   -h \t\tPrints the command usage.\n");
}

TEST_F(CoreCommandsTest, WhichOfAMissingFileStillSucceeds) {
  // A file that is not found is reported on the error stream, yet the command itself succeeds.
  EXPECT_EQ(run("which /nonexistent/file"), 0);
  EXPECT_EQ(err(), "/nonexistent/file: No such file or directory\n");
  EXPECT_EQ(run("which"), 1);
  EXPECT_EQ(err(), "usage: which [-h] file_name\n   -h \t\tPrints the command usage.\n");
}

TEST_F(CoreCommandsTest, MemoryProfileIsNotAvailable) {
  // The option is accepted and the command returns 0, although all it does is report that it is
  // unavailable.
  EXPECT_EQ(run("_memory_profile -p"), 0);
  EXPECT_EQ(err(), "Command not available: Pellum has not been compiled with purify.\n");
  EXPECT_EQ(run("_memory_profile -h"), 1);
  EXPECT_EQ(
      err().rfind("usage: _memory_profile [-h] [-f <filename>][-p] [-u <units>] <filenames>\n", 0),
      0u);
}

TEST_F(CoreCommandsTest, ShowHelpRunsEveryCommandsUsage) {
  // Leaves only "_show_help" and "quit" in the table, so the whole output can be compared.
  for (const char *name : {"alias", "echo", "help", "source", "unalias", "time", "usage", "history",
                           "which", "_memory_profile", "set", "unset"}) {
    Cmd_remove_command(env, name);
  }
  // The result is 0 and not negative: "quit" prints its usage here without ending the shell.
  EXPECT_EQ(run("_show_help"), 0);
  const std::string sep =
      "==============================================================================\n";
  // Each command's text stands between two separator lines, hence two in a row between neighbours.
  EXPECT_EQ(err(),
            sep + "COMMAND = _show_help\n" +
                "usage: _show_help [-f] [-h]\n   -f \t\tPrints the long help for all commands.\n"
                "      \t\tBy default the short help is printed.\n" +
                sep + sep + "COMMAND = quit\n" + kQuitUsage + sep);
}

TEST_F(CoreCommandsTest, ShowHelpLongFormReportsMissingManuals) {
  for (const char *name : {"alias", "echo", "help", "source", "unalias", "time", "usage", "history",
                           "which", "_memory_profile", "_show_help", "set", "unset"}) {
    Cmd_remove_command(env, name);
  }
  Cmd_add_command(env, "_show_help", CommandShowHelp, 0, true);
  // The tool name decides which variable gives the library path, so it must match the
  // PELLUM_LIBRARY_PATH set next.
  PellumCore_set_tool_name("Pellum");
  setenv("PELLUM_LIBRARY_PATH", scratch_dir().c_str(), 1);
  std::string dir = scratch_dir() + "/help";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // The manual is looked up in the "help" folder of the library path, under the command's name
  // followed by "Cmd.txt". Only "quit" gets one, so "_show_help" exercises the message for a
  // missing manual.
  write_file("help/quitCmd.txt", "manual of quit\n");
  EXPECT_EQ(run("_show_help -f"), 0);
  unsetenv("PELLUM_LIBRARY_PATH");
  // The identity belongs to the process, so the name set above is dropped before the next test.
  PellumCore_free_identity();
  const std::string sep =
      "==============================================================================\n";
  EXPECT_EQ(err(), sep + "The manual for the command '_show_help'is not available.\n" + sep + sep +
                       "manual of quit\n" + sep);
}

} // namespace
