// The fault-tree commands as users meet them: every option a usage line
// lists is one the parser takes, an event naming what the model does not
// declare gets the flattener's message alone, and a task without
// observables says that its detection and isolation tables are empty; the
// counterexamples of the bounded engines re-execute on the default executor
// whatever analyses came before.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/array.h"
#include "checker/tests/support/ScratchDir.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

const char *const kCommands[] = {
    "compute_fault_tree",         "compute_prime_implicants",       "compute_fault_tree_bmc",
    "compute_fault_tree_bmc_inc", "compute_fault_tree_sbmc_inc",    "compute_fault_tree_qsol_bmc",
    "compute_fault_tree_param",   "compute_prime_implicants_param", "compute_fault_tree_param_klive",
};

bool refused_as_option(const std::string &err) {
  return err.find("unknown option") != std::string::npos || err.find("not handled") != std::string::npos;
}

// The option letters of the usage's first line, each with an argument when
// the line names one ("-k length").
std::vector<std::string> listed_options(const std::string &usage) {
  const std::string first = usage.substr(0, usage.find('\n'));
  std::vector<std::string> options;
  static const std::regex option(R"((^|[\[ |])-([A-Za-z])( [a-z_"A-Z]+)?)");
  for (auto it = std::sregex_iterator(first.begin(), first.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string letter = (*it)[2];
    if (letter == "h") continue;
    const bool with_argument = (*it)[3].matched && (*it)[3].str().find("-expr") == std::string::npos;
    options.push_back("-" + letter + (with_argument ? " 1" : ""));
  }
  return options;
}

TEST(FaultTreeCommands, EveryListedOptionIsAccepted) {
  for (const char *command : kCommands) {
    FeShell sh;
    sh.mark();
    EXPECT_NE(0, sh.run(std::string(command) + " -h"));
    const std::vector<std::string> options = listed_options(sh.err());
    EXPECT_FALSE(options.empty()) << command << ": " << sh.err();
    for (const std::string &o : options) {
      sh.mark();
      sh.run(std::string(command) + " " + o + " TRUE");
      EXPECT_FALSE(refused_as_option(sh.err())) << command << " " << o << ": " << sh.err();
    }
  }
}

const std::vector<SaFaultMode> kModes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}};

TEST(FaultTreeCommands, UndeclaredNameInTheEventGetsOnlyItsMessage) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  for (const char *setup : {"build_boolean_model", "bmc_setup", "go_qsol"}) ASSERT_EQ(0, s.run(setup)) << s.err();
  for (const char *command : kCommands) {
    const std::string event =
        std::string(command) == "compute_fault_tree_param_klive" ? "\"F (a & nosuch)\"" : "\"a & nosuch\"";
    s.mark();
    EXPECT_NE(0, s.run(std::string(command) + " " + event)) << command;
    const std::string err = s.err();
    EXPECT_NE(std::string::npos, err.find("\"nosuch\" undefined")) << command << ": " << err;
    EXPECT_EQ(std::string::npos, err.find("Internal error")) << command << ": " << err;
  }
}

TEST(FaultTreeCommands, TaskWithoutObservablesSaysTheTablesAreEmpty) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  const struct {
    const char *command;
    const char *table;
  } cases[] = {
      {"compute_fault_detection \"fa\"", "detection"},
      {"compute_fault_detection_qsol_bmc \"fa\"", "detection"},
      {"compute_fault_isolation", "isolation"},
      {"compute_fault_isolation_qsol_bmc", "isolation"},
  };
  for (const auto &c : cases) {
    s.mark();
    s.run(c.command);
    EXPECT_NE(std::string::npos,
              s.err().find(std::string("Warning: the task lists no observables: the ") + c.table + " table is empty\n"))
        << c.command << ": " << s.err();
  }
}

// The number of matches of the pattern in the text.
long count_of(const std::string &text, const char *pattern) {
  const std::regex re(pattern);
  return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

// A BDD analysis replaces the model's BDD machine by its product with the
// task's history monitor: the BDD trace executors built over the old one
// (the default ones, "bdd" sorting first) once read a machine that was gone
// (a failed assertion, or any answer). Sessions as users type them, the BDD
// analysis before or after the bounded one: every counterexample the
// bounded engine registered re-executes, and is completed, on the default
// executors, which read the machine in force.
TEST(FaultTreeCommands, CounterexamplesReExecuteOnTheDefaultExecutorsAfterABddAnalysis) {
  const std::vector<SaFaultMode> modes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "c", 0.3}};
  const std::vector<std::vector<const char *>> sessions = {
      {"go", "compute_fault_tree -p \"a & b | c\"", "build_boolean_model", "bmc_setup",
       "compute_fault_tree_bmc -k 1 -p \"a & b | c\""},
      {"go", "build_boolean_model", "bmc_setup", "compute_fault_tree_bmc_inc -k 1 -p \"a & b | c\"",
       "compute_fault_tree -p \"a & b | c\""},
      {"go", "compute_prime_implicants -p \"a & b | c\"", "go_bmc",
       "compute_fault_tree_sbmc_inc -k 1 -p \"a & b | c\""},
  };
  for (const auto &session : sessions) {
    FeShell sh;
    sh.set_option("sa_tressel_task_file", sh.write_temp(SaEnv::task_text(modes)));
    ASSERT_TRUE(sh.read_model(SaEnv::latched_model(modes, ""))) << sh.err();
    std::string label;
    for (const char *line : session) {
      label += std::string(line) + "; ";
      ASSERT_EQ(0, sh.run(line)) << label << "\n" << sh.err();
    }
    const int traces = TraceMgr_get_size(PellumEnv_get<TraceMgr>(sh.env(), ENV_TRACE_MGR));
    ASSERT_EQ(2, traces) << label;
    EXPECT_EQ(0, sh.run("execute_traces -a")) << label << "\n" << sh.err();
    EXPECT_EQ(traces, count_of(sh.out(), "Trace [0-9]+ execution completed successfully")) << label << "\n"
                                                                                           << sh.out() << sh.err();
    EXPECT_EQ(0, sh.run("execute_partial_traces -a")) << label << "\n" << sh.err();
    EXPECT_EQ(traces, count_of(sh.out(), "-- Trace was successfully completed")) << label << "\n"
                                                                                 << sh.out() << sh.err();
  }
}

// The names of the executors registered, of one kind.
std::vector<std::string> executor_names(PellumEnv *env, bool partial) {
  auto *traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  array_t *ids =
      partial ? TraceMgr_get_partial_trace_executor_ids(traces) : TraceMgr_get_complete_trace_executor_ids(traces);
  std::vector<std::string> names;
  for (int i = 0; i < array_n(ids); ++i) names.emplace_back(array_fetch(const char *, ids, i));
  array_free(ids);
  return names;
}

// A task that names no history variable: the analyses add the history
// monitor, each for its own engine kind, and their counterexamples show its
// variables. An engine's trace once failed on the machines of the other
// kinds, which lacked the monitor: "Trace execution failed!" on the BDD
// executor for the traces of the SAT and SMT engines, an internal error on
// the SAT and SMT executors for those of the BDD engine. Sessions of every
// engine, with the other set-ups before or after it and with and without a
// BDD model first: every counterexample re-executes on every executor
// registered, complete and partial, named or by default.
TEST(FaultTreeCommands, CounterexamplesOverAnAddedHistoryMonitorReExecuteOnEveryExecutor) {
  const std::vector<SaFaultMode> modes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "c", 0.3}};
  std::string task = "<tressel>\n<fmlist>\n";
  for (const SaFaultMode &m : modes)
    task += "<fm name=\"" + m.name + "\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n";
  task += "</fmlist>\n</tressel>\n";
  std::string ferlan_task = "<ferlan><fmlist>";
  for (const SaFaultMode &m : modes) ferlan_task += "<fm name=\"" + m.name + "\" nominal_value=\"FALSE\"/>";
  ferlan_task += "</fmlist></ferlan>\n";
  // The example traces' files go to the scratch folder.
  ScratchDir dir;
  const std::string event = " -x " + dir.path() + "/ \"a & b | c\"";
  struct Session {
    bool ferlan;  // the other task kind, whose BDD traces do not show the monitor
    std::vector<std::string> lines;
  };
  const std::vector<Session> sessions = {
      {false, {"go", "build_boolean_model", "bmc_setup", "compute_fault_tree_bmc -k 2 -e" + event}},
      {false, {"go", "go_bmc", "compute_fault_tree_bmc_inc -k 2 -e" + event}},
      {false, {"go", "go_bmc", "compute_fault_tree_sbmc_inc -k 2 -e" + event}},
      {false, {"go", "go_qsol", "compute_fault_tree_qsol_bmc -k 2 -e" + event}},
      {false, {"go_bmc", "compute_fault_tree_bmc -k 2 -e" + event, "build_model"}},
      {false, {"go_qsol", "compute_fault_tree_qsol_bmc -k 2 -e" + event, "go_bmc"}},
      {false, {"go", "compute_fault_tree -e" + event, "go_bmc", "go_qsol"}},
      {false, {"go", "go_bmc", "go_qsol", "compute_fault_tree -e" + event}},
      {false, {"go", "go_bmc", "go_qsol", "compute_fault_tree_param -e" + event}},
      {false,
       {"go_bmc", "go_qsol", "compute_fault_tree_sbmc_inc -k 2 -e" + event,
        "compute_fault_tree_qsol_bmc -k 2 -e" + event}},
      {true, {"go", "compute_fault_tree -e" + event}},
      {true, {"go", "go_bmc", "go_qsol", "compute_fault_tree -e" + event}},
      {true, {"go", "go_bmc", "compute_fault_tree_bmc -k 2 -e" + event, "compute_fault_tree_bmc_inc -k 2 -e" + event}},
  };
  for (const auto &session : sessions) {
    FeShell sh;
    if (session.ferlan) {
      sh.set_option("sa_ferlan", "1");
      sh.set_option("sa_ferlan_task_file", sh.write_temp(ferlan_task));
    } else {
      sh.set_option("sa_tressel_task_file", sh.write_temp(task));
    }
    ASSERT_TRUE(sh.read_model(SaEnv::latched_model(modes, ""))) << sh.err();
    std::string label = session.ferlan ? "ferlan: " : "";
    for (const std::string &line : session.lines) {
      label += line + "; ";
      ASSERT_EQ(0, sh.run(line)) << label << "\n" << sh.err();
    }
    const int traces = TraceMgr_get_size(PellumEnv_get<TraceMgr>(sh.env(), ENV_TRACE_MGR));
    ASSERT_GE(traces, 1) << label;
    ASSERT_EQ(0, sh.run("show_traces 1")) << label << sh.err();
    if (!session.ferlan) {
      EXPECT_NE(std::string::npos, sh.out().find("_hist_var_")) << label << sh.out();
    }
    for (const bool partial : {false, true}) {
      std::vector<std::string> names = executor_names(sh.env(), partial);
      names.emplace_back();  // the default executor
      for (const std::string &name : names) {
        // Each trace of the analyses by its number: partial executions add
        // the traces they complete.
        for (int n = 1; n <= traces; ++n) {
          const std::string line = std::string(partial ? "execute_partial_traces" : "execute_traces") +
                                   (name.empty() ? "" : " -e " + name) + " " + std::to_string(n);
          EXPECT_EQ(0, sh.run(line)) << label << line << "\n" << sh.err();
          // The SMT executors' own wording.
          const char *done = partial ? "-- Trace was succe(s)?sfully completed"
                                     : "Trace [0-9]+ execution completed successfully|-- Trace execution "
                                       "completed succesfully";
          EXPECT_EQ(1, count_of(sh.out(), done)) << label << line << "\n" << sh.out() << sh.err();
        }
      }
    }
  }
}

}  // namespace
