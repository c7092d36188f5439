// Circuits with constraints read by read_aiger_model: a constraint holds at
// every step of a trace, the last one included, where the bad signal is
// read with that step's inputs. Random circuits with constraints over
// inputs, latches and both, several bad signals (or one output), every
// reset kind and a justice property with fairness at times, read in the
// functional or the relational form, are decided on every road (the BDD
// engine and its strategies, BMC, incremental BMC, interpolation, the
// shell's IC3, the IC3 library's IC3, BMC and interpolation, on the file and
// on the model written back as circuits) against brute force over the
// circuit; every counterexample re-executes on the model and, read back
// from its printed form, is a trace of the circuit itself.
//
// With CIRCUIT_CAMPAIGN_DIR set, the drawn circuits are kept there beside
// their brute-force verdicts (NAME.aag, NAME.expect: one 0/1 per bad
// signal), for runs of other checkers on the same files;
// CIRCUIT_CAMPAIGN_SEED and CIRCUIT_CAMPAIGN_DRAWS draw another or a larger
// campaign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aiger/Aiger.h"
#include "checker/tests/support/ScratchDir.h"
#include "engines/tests/EnginesShell.h"
#include "ic3lib/tests/Ic3TestUtil.h"
#include "ic3lib/zorlic3.h"

namespace {

struct Draw {
  std::string text;
  unsigned latches = 0;
  bool justice = false;
};

// A circuit of 1-3 inputs, 1-4 latches (reset 0, 1 or uninitialised), 2-7
// gates over both, 1-2 constraints, 1-3 bad signals or a single output
// (constraints and bad signals at times constant),
// and at times one justice property (1-2 literals) and a fairness literal.
Draw random_constrained_circuit(std::mt19937& rng) {
  const unsigned inputs = 1 + rng() % 3, latches = 1 + rng() % 4, gates = 2 + rng() % 6;
  const unsigned constraints = 1 + rng() % 2;
  const bool output = rng() % 5 == 0;
  const unsigned bads = output ? 0 : 1 + rng() % 3;
  const bool justice = !output && rng() % 3 == 0;
  const unsigned fairness = justice ? rng() % 2 : 0;
  const unsigned maxvar = inputs + latches + gates;
  // Literals over the first `below` variables; the constraints and bad
  // signals read gates, inputs or latches alike.
  auto literal = [&](unsigned below) { return std::to_string(2 * (1 + rng() % below) + rng() % 2); };
  // At times a constraint or a bad signal is a constant.
  auto signal = [&]() { return rng() % 10 == 0 ? std::to_string(rng() % 2) : literal(maxvar); };
  std::string t = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) + " " +
                  (output ? "1" : "0") + " " + std::to_string(gates) + " " + std::to_string(bads) + " " +
                  std::to_string(constraints) + " " + (justice ? "1" : "0") + " " + std::to_string(fairness) + "\n";
  for (unsigned i = 0; i < inputs; ++i) t += std::to_string(2 * (1 + i)) + "\n";
  for (unsigned l = 0; l < latches; ++l) {
    const unsigned lit = 2 * (1 + inputs + l);
    const unsigned reset = rng() % 3;
    t += std::to_string(lit) + " " + literal(maxvar) + " " +
         (reset == 2 ? std::to_string(lit) : std::to_string(reset)) + "\n";
  }
  if (output) t += literal(maxvar) + "\n";
  for (unsigned b = 0; b < bads; ++b) t += signal() + "\n";
  for (unsigned k = 0; k < constraints; ++k) t += signal() + "\n";
  const unsigned jlits = 1 + rng() % 2;
  if (justice) t += std::to_string(jlits) + "\n";
  for (unsigned j = 0; justice && j < jlits; ++j) t += literal(maxvar) + "\n";
  for (unsigned f = 0; f < fairness; ++f) t += literal(maxvar) + "\n";
  for (unsigned g = 0; g < gates; ++g) {
    const unsigned lhs = 2 * (1 + inputs + latches + g);
    t += std::to_string(lhs) + " " + literal(lhs / 2 - 1) + " " + literal(lhs / 2 - 1) + "\n";
  }
  return {t, latches, justice};
}

// Whether bad signal `which` (or the output) is violated on a trace whose
// every step, the last one included, meets the constraints.
bool violated(aiger* a, unsigned which) {
  const unsigned keep = a->num_bad;
  std::vector<aiger_symbol> bads = a->bad;
  if (keep != 0) a->bad = {bads[which]};
  a->num_bad = keep != 0 ? 1 : 0;
  const bool v = ic3test::brute_force_violated(a);
  a->bad = bads;
  a->num_bad = keep;
  return v;
}

// The verdict of a check's output: true, false or unknown ("cannot prove"
// of an induction that fails), or empty.
std::string verdict_of(const std::string& out) {
  for (const char* word : {" is true", " is false", " is unknown", "cannot prove"}) {
    if (out.find(word) != std::string::npos) return std::string(word) == "cannot prove" ? "unknown" : word + 4;
  }
  return "";
}

int traces_in(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("Trace Description:"); at != std::string::npos; at = out.find("Trace Description:", at + 1))
    ++n;
  return n;
}

// The library's answer on the circuit file for property `which`: 0 holds,
// 1 violated, else unknown.
int library_answer(aiger* a, unsigned which, const char* algorithm, const char* bound) {
  const std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> owned(zorlic3_new(), zorlic3_free);
  zorlic3_handle* h = owned.get();
  if (zorlic3_set_option(h, "-a", algorithm) != 0 || (bound != nullptr && zorlic3_set_option(h, "-k", bound) != 0) ||
      zorlic3_load_aiger(h, a) != 0)
    return -1;
  return zorlic3_prove(h, static_cast<int>(which));
}

// A counterexample printed with every variable at every step
// (show_traces -v), read back as the circuit's states and each step's
// inputs (those printed after its state), with the states where a loop
// starts.
struct PrintedTrace {
  struct Step {
    unsigned state = 0, inputs = 0;
  };
  std::vector<Step> steps;
  std::vector<size_t> loops;
  std::string error;
};

PrintedTrace read_printed(const std::string& shown) {
  PrintedTrace t;
  bool in_input = false, loop = false;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("-- Loop starts here") != std::string::npos) {
      loop = true;
      continue;
    }
    if (line.find("-> State: ") != std::string::npos) {
      if (loop) t.loops.push_back(t.steps.size());
      t.steps.push_back(t.steps.empty() ? PrintedTrace::Step{} : PrintedTrace::Step{t.steps.back().state, 0});
      in_input = loop = false;
      continue;
    }
    if (line.find("-> Input: ") != std::string::npos) {
      in_input = true;
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos || t.steps.empty()) continue;
    const size_t at = line.find_first_not_of(' ');
    const std::string name = line.substr(at, eq - at);
    const bool input = name.rfind("_aiger_i", 0) == 0, latch = name.rfind("_aiger_l", 0) == 0;
    if (!input && !latch) continue;
    if (input != in_input) {
      t.error = "a value out of its section: " + line;
      return t;
    }
    const unsigned index = static_cast<unsigned>(std::stoul(name.substr(8)));
    unsigned& bits = input ? t.steps.back().inputs : t.steps.back().state;
    bits = line.substr(eq + 3).rfind("TRUE", 0) == 0 ? bits | (1u << index) : bits & ~(1u << index);
  }
  if (t.steps.empty()) t.error = "no states";
  return t;
}

// Whether the printed trace starts in an initial state and each of its
// steps but the last meets the constraints and leads to the next state, up
// to the first step where `stop` holds; an empty answer, or what is wrong.
template <class Stop>
std::string steps_run(aiger* a, const PrintedTrace& t, Stop stop, std::vector<unsigned char>& val) {
  if (!t.error.empty()) return t.error;
  const std::vector<unsigned> inits = ic3test::initial_states(a);
  if (std::find(inits.begin(), inits.end(), t.steps[0].state) == inits.end()) return "not an initial state";
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  for (size_t k = 0; k + 1 < t.steps.size(); ++k) {
    ic3test::evaluate(a, t.steps[k].state, t.steps[k].inputs, val);
    for (const aiger_symbol& c : a->constraints)
      if (!v(c.lit)) return "step " + std::to_string(k) + " fails the constraints";
    if (stop(k)) return "";
    unsigned next = 0;
    for (unsigned i = 0; i < a->num_latches; ++i) next |= static_cast<unsigned>(v(a->latches[i].next)) << i;
    if (next != t.steps[k + 1].state) return "step " + std::to_string(k) + " does not lead to the next state";
  }
  return "";
}

// Whether a printed counterexample is a trace of the circuit on which bad
// signal `which` (or the output) fires: at some step, the constraints met,
// the signal holds; a last state printed without inputs may take any that
// do. An empty answer, or what is wrong.
std::string simulated(aiger* a, unsigned which, const std::string& shown) {
  const PrintedTrace t = read_printed(shown);
  const unsigned bad = a->num_bad != 0 ? a->bad[which].lit : a->outputs[0].lit;
  std::vector<unsigned char> val(a->maxvar + 1);
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  bool fired = false;
  auto fires = [&](size_t) { return fired = v(bad); };
  const std::string run = steps_run(a, t, fires, val);
  if (!run.empty() || fired) return run;
  for (unsigned in = 0; in < (1u << a->num_inputs); ++in) {
    ic3test::evaluate(a, t.steps.back().state, in, val);
    bool meets = v(bad);
    for (const aiger_symbol& c : a->constraints) meets = meets && v(c.lit);
    if (meets) return "";
  }
  return "the signal never fires with the constraints met";
}

// Whether a printed counterexample of the justice property is a lasso of
// the circuit: its last state is the state where a loop starts, and on the
// steps of that loop every justice and fairness literal holds at least
// once, the constraints met at every step.
std::string simulated_lasso(aiger* a, const std::string& shown) {
  const PrintedTrace t = read_printed(shown);
  std::vector<unsigned char> val(a->maxvar + 1);
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  auto never = [](size_t) { return false; };
  const std::string run = steps_run(a, t, never, val);
  if (!run.empty()) return run;
  std::vector<unsigned> lits = a->justice[0].lits;
  for (const aiger_symbol& f : a->fairness) lits.push_back(f.lit);
  for (size_t start : t.loops) {
    if (start + 1 >= t.steps.size() || t.steps[start].state != t.steps.back().state) continue;
    std::vector<bool> held(lits.size(), false);
    for (size_t k = start; k + 1 < t.steps.size(); ++k) {
      ic3test::evaluate(a, t.steps[k].state, t.steps[k].inputs, val);
      for (size_t j = 0; j < lits.size(); ++j) held[j] = held[j] || v(lits[j]);
    }
    if (std::find(held.begin(), held.end(), false) == held.end()) return "";
  }
  return "no loop back to the last state on which every justice and fairness literal holds";
}

unsigned campaign_seed(unsigned fixed) {
  const char* seed = std::getenv("CIRCUIT_CAMPAIGN_SEED");
  return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : fixed;
}

int campaign_draws(int fixed) {
  const char* draws = std::getenv("CIRCUIT_CAMPAIGN_DRAWS");
  return draws != nullptr ? std::atoi(draws) : fixed;
}

TEST(CircuitConstraints, EveryRoadGivesTheVerdictOfTracesMeetingTheConstraintsAtEveryStep) {
  const char* keep = std::getenv("CIRCUIT_CAMPAIGN_DIR");
  std::mt19937 rng(campaign_seed(117));
  for (int draw = 0, count = campaign_draws(240); draw < count; ++draw) {
    const Draw d = random_constrained_circuit(rng);
    ic3test::Circuit c(d.text);
    ASSERT_EQ(c.err, "") << d.text;
    aiger* a = c.a;
    const unsigned n = a->num_bad != 0 ? a->num_bad : 1;
    std::vector<std::string> names, want;
    for (unsigned k = 0; k < n; ++k) {
      names.push_back(a->num_bad != 0 ? "AIGER_ALWAYS_" + std::to_string(k) : "AIGER_ALWAYS");
      want.push_back(violated(a, k) ? "false" : "true");
    }
    if (keep != nullptr) {
      const std::string base = std::string(keep) + "/constrained_" + std::to_string(draw);
      std::ofstream(base + ".aag") << d.text;
      std::ofstream expect(base + ".expect");
      for (const std::string& w : want) expect << (w == "false" ? "1" : "0") << "\n";
    }
    // The library on the file as read: IC3 decides, BMC finds every violation.
    const std::string depth = std::to_string((1u << d.latches) + 2);
    // Every third circuit is read in the relational form.
    const std::string read = std::string("read_aiger_model ") + (draw % 3 == 2 ? "-r " : "") + "-i ";
    for (unsigned k = 0; k < n; ++k) {
      EXPECT_EQ(want[k] == "false" ? 1 : 0, library_answer(a, k, "ic3", nullptr)) << "library ic3 " << k << d.text;
      const int bmc = library_answer(a, k, "bmc", depth.c_str());
      if (want[k] == "false")
        EXPECT_EQ(1, bmc) << "library bmc " << k << d.text;
      else
        EXPECT_NE(1, bmc) << "library bmc " << k << d.text;
    }
    if (draw % 3 == 0) {
      // The model written back as circuits, one per specification, decided
      // by the library (every third circuit).
      ScratchDir dir;
      EnginesShell m;
      ASSERT_EQ(0, m.run(read + m.write_temp(d.text))) << m.err() << d.text;
      ASSERT_EQ(0, m.run("go")) << m.err();
      ASSERT_EQ(0, m.run("write_aiger_model -d " + dir.path() + " -p w")) << m.err() << d.text;
      for (unsigned k = 0; k < n; ++k) {
        ic3test::Circuit written;
        const std::string file = dir.path() + "/w_invar_" + std::to_string(k) + ".aag";
        ASSERT_EQ(nullptr, aiger_open_and_read_from_file(written.a, file.c_str())) << file << d.text;
        EXPECT_EQ(want[k] == "false" ? 1 : 0, library_answer(written.a, 0, "ic3", nullptr))
            << "written " << k << d.text;
      }
      // The justice property written back has a fair lasso where the
      // circuit has one.
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("w_ltl_", 0) != 0) continue;
        ic3test::Circuit written;
        ASSERT_EQ(nullptr, aiger_open_and_read_from_file(written.a, entry.path().c_str())) << entry.path() << d.text;
        ASSERT_EQ(1u, written.a->num_justice) << entry.path() << d.text;
        if (written.a->num_latches + written.a->num_inputs > 14) continue;
        EXPECT_EQ(ic3test::brute_force_fair_lasso(a), ic3test::brute_force_fair_lasso(written.a)) << "written justice\n"
                                                                                                  << d.text;
      }
    }
    struct Road {
      const char* name;
      const char* setup;
      std::string command;
      bool proves;  // else it only finds violations
    };
    // The BDD engine, the shell's IC3 and two BMC roads decide every
    // circuit; the other strategies and engines take turns.
    std::vector<Road> roads = {
        {"bdd", "go", "check_invar", true},
        {"ic3", "go", "check_invar_ic3", true},
        {"bmc", "go_bmc", "check_invar_bmc -a een-sorensson -k " + depth, true},
        {"bmc_inc", "go_bmc", "check_invar_bmc_inc -a falsification -k " + depth, false},
    };
    const std::vector<Road> turns = {
        {"itp", "go_bmc", "check_invar_bmc_itp -k " + depth, true},
        {"itp_seq", "go_bmc", "check_invar_bmc_itp -a itp_seq -k " + depth, true},
        {"avy", "go_bmc", "check_invar_bmc_itp -a avy -k " + depth, true},
        {"ic3 as invariant", "go", "check_property_as_invar_ic3", true},
        {"bdd-bmc", "go; build_boolean_model; bmc_setup", "check_invar -s bdd-bmc -k " + depth, true},
        {"bdd forward-backward", "go", "check_invar -s forward-backward", true},
        {"bdd backward", "go", "check_invar -s backward", true},
        {"library itp", "go_bmc", "check_invar_bmc_itp -a mcmillan2 -k " + depth, true},
        {"library bmc", "go_bmc", "check_invar_bmc_itp -a falsification2 -k " + depth, false},
        {"library itp_seq", "go_bmc", "check_invar_bmc_itp -a itp_seq2 -k " + depth, true},
    };
    for (size_t t = 0; t < 2; ++t) roads.push_back(turns[(2 * static_cast<size_t>(draw) + t) % turns.size()]);
    for (const Road& road : roads) {
      EnginesShell m;
      ASSERT_EQ(0, m.run(read + m.write_temp(d.text))) << m.err() << d.text;
      ASSERT_EQ(0, m.run(road.setup)) << m.err();
      std::vector<unsigned> traced;  // by trace: the property
      for (unsigned k = 0; k < n; ++k) {
        ASSERT_EQ(0, m.run(road.command + " -P " + names[k])) << road.name << m.err() << d.text;
        const std::string out = m.out();
        const std::string got = verdict_of(out);
        traced.insert(traced.end(), static_cast<size_t>(traces_in(out)), k);
        if (road.proves)
          EXPECT_EQ(want[k], got) << road.name << " " << names[k] << "\n" << out << d.text;
        else
          EXPECT_EQ(want[k] == "false", got == "false") << road.name << " " << names[k] << "\n" << out << d.text;
      }
      for (size_t t = 1; t <= traced.size(); ++t) {
        ASSERT_EQ(0, m.run("show_traces -v " + std::to_string(t))) << road.name << m.err() << d.text;
        const std::string shown = m.out();
        EXPECT_EQ("", simulated(a, traced[t - 1], shown)) << road.name << " trace " << t << "\n" << shown << d.text;
        EXPECT_EQ(0, m.run("execute_traces " + std::to_string(t))) << road.name << m.err() << d.text;
        EXPECT_NE(std::string::npos, m.out().find("execution completed successfully"))
            << road.name << " trace " << t << "\n"
            << m.out() << d.text;
      }
    }
    if (!d.justice) continue;
    // The justice property: a lasso meeting the constraints at every step,
    // on which every justice and fairness literal holds infinitely often.
    const std::string lasso = ic3test::brute_force_fair_lasso(a) ? "false" : "true";
    const std::vector<Road> live_roads = {
        {"bdd ltl", "go", "check_ltlspec", true},
        {"klive", "go", "check_ltlspec_klive", true},
        {"bmc ltl", "go_bmc", "check_ltlspec_bmc -k " + depth, false},
        {"sbmc ltl", "go_bmc", "check_ltlspec_sbmc -k " + depth, false},
        {"bmc_inc ltl", "go_bmc", "check_ltlspec_bmc_inc -k " + depth, false},
    };
    for (const Road& road : live_roads) {
      EnginesShell m;
      ASSERT_EQ(0, m.run(read + m.write_temp(d.text))) << m.err() << d.text;
      ASSERT_EQ(0, m.run(road.setup)) << m.err();
      ASSERT_EQ(0, m.run(road.command + " -P AIGER_JUSTICE_0")) << road.name << m.err() << d.text;
      const std::string out = m.out();
      const std::string got = verdict_of(out);
      if (road.proves)
        EXPECT_EQ(lasso, got) << road.name << "\n" << out << d.text;
      else
        EXPECT_EQ(lasso == "false", got == "false") << road.name << "\n" << out << d.text;
      for (int t = 1; t <= traces_in(out); ++t) {
        ASSERT_EQ(0, m.run("show_traces -v " + std::to_string(t))) << road.name << m.err() << d.text;
        const std::string shown = m.out();
        EXPECT_EQ("", simulated_lasso(a, shown)) << road.name << " trace " << t << "\n" << shown << d.text;
        EXPECT_EQ(0, m.run("execute_traces " + std::to_string(t))) << road.name << m.err() << d.text;
        EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << road.name << "\n"
                                                                                       << m.out() << d.text;
      }
    }
  }
}

// Invariants typed on a constrained circuit's model, over its inputs,
// latches and gates (the IC3 road copies the circuit as read for some of
// them, where the copy checks them as the model does, and encodes the model
// for the others): the IC3 road and BMC give the BDD engine's verdict, and
// every counterexample re-executes.
TEST(CircuitConstraints, InvariantsTypedOnTheModelGetTheBddVerdictOnEveryRoad) {
  std::mt19937 rng(campaign_seed(41));
  for (int draw = 0, count = campaign_draws(120); draw < count; ++draw) {
    const Draw d = random_constrained_circuit(rng);
    ic3test::Circuit c(d.text);
    ASSERT_EQ(c.err, "") << d.text;
    std::vector<std::string> props;
    for (int q = 0; q < 3; ++q) {
      const unsigned k = rng() % 3;
      const std::string name = k == 0   ? "_aiger_i0__"
                               : k == 1 ? "_aiger_l" + std::to_string(rng() % c.a->num_latches) + "__"
                                        : "___aiger_a" + std::to_string(rng() % c.a->num_ands) + "__";
      props.push_back((rng() % 2 ? "!" : "") + name);
    }
    props.push_back(props[0] + " | " + props[1]);
    const std::string depth = std::to_string((1u << d.latches) + 2);
    const std::vector<std::pair<const char*, std::string>> roads = {
        {"go", "check_invar"},
        {"go", "check_invar_ic3"},
        {"go_bmc", "check_invar_bmc -a een-sorensson -k " + depth},
    };
    std::vector<std::string> want;
    for (const auto& [setup, command] : roads) {
      EnginesShell m;
      ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(d.text))) << m.err() << d.text;
      ASSERT_EQ(0, m.run(setup)) << m.err();
      int traces = 0;
      for (size_t p = 0; p < props.size(); ++p) {
        ASSERT_EQ(0, m.run(command + " -p \"" + props[p] + "\"")) << command << m.err() << d.text;
        const std::string out = m.out();
        traces += traces_in(out);
        if (want.size() < props.size())
          want.push_back(verdict_of(out));
        else
          EXPECT_EQ(want[p], verdict_of(out)) << command << " " << props[p] << "\n" << out << d.text;
      }
      for (int t = 1; t <= traces; ++t) {
        EXPECT_EQ(0, m.run("execute_traces " + std::to_string(t))) << command << m.err() << d.text;
        EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << command << "\n"
                                                                                       << m.out() << d.text;
      }
    }
  }
}

// Where a circuit's constraints go: the model's invariant where they and
// every signal read as a bad one are over latches only, else a TRANS read
// also by the bad signals' specifications. Outputs beside justice signals
// are no properties and so do not move the constraints.
TEST(CircuitConstraints, ConstraintsAreTheInvariantUnlessTheyOrTheBadSignalsReadInputs) {
  struct Case {
    const char* what;
    const char* circuit;
    const char* section;  // the constraints' section and its body
    const char* spec;
  };
  const Case cases[] = {
      {"over latches, bad over latches", "aag 2 1 1 0 0 1 1\n2\n4 2 0\n4\n5\n", "INVAR\n !_aiger_l0__\n",
       "AIGER_ALWAYS_0 := !_aiger_o0__;"},
      {"over latches, bad an input", "aag 2 1 1 0 0 1 1\n2\n4 2 0\n2\n5\n", "TRANS\n !_aiger_l0__\n",
       "AIGER_ALWAYS_0 := !(_aiger_o0__ & !_aiger_l0__);"},
      {"a gate over an input", "aag 3 1 1 0 1 1 1\n2\n4 2 0\n4\n6\n6 2 5\n", "TRANS\n __expr",
       "AIGER_ALWAYS_0 := !(_aiger_o0__ & ___aiger_a0__);"},
      {"the output as the bad signal", "aag 2 1 1 1 0 0 1\n2\n4 2 0\n2\n5\n", "TRANS\n !_aiger_l0__\n",
       "AIGER_ALWAYS := !(_aiger_o0__ & !_aiger_l0__);"},
      {"an output over inputs beside a justice signal", "aag 3 1 1 1 1 0 1 1 0\n2\n4 2 0\n6\n5\n1\n4\n6 2 4\n",
       "INVAR\n !_aiger_l0__\n", "AIGER_JUSTICE_0 := !( G ( F _aiger_j_0_0__));"},
  };
  for (const Case& c : cases) {
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(c.circuit))) << m.err() << c.what;
    ASSERT_EQ(0, m.run("write_flat_model")) << m.err() << c.what;
    const std::string out = m.out();
    EXPECT_NE(std::string::npos, out.find(c.section)) << c.what << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(c.spec)) << c.what << "\n" << out;
  }
}

// A lasso whose fairness literal, an input, holds only on the step that
// closes its loop: the IC3 road's printed lasso keeps that step's inputs,
// so that it is a fair lasso of the circuit.
TEST(CircuitConstraints, ALassoKeepsTheInputsThatCloseItsLoop) {
  const std::string circuit = "aag 7 2 3 0 2 0 0 1 1\n2\n4\n6 6 1\n8 14 1\n10 6 1\n2\n9\n9\n4\n12 8 7\n14 3 9\n";
  ic3test::Circuit c(circuit);
  ASSERT_EQ(c.err, "");
  ASSERT_TRUE(ic3test::brute_force_fair_lasso(c.a));
  for (const char* command : {"check_ltlspec_klive", "check_ltlspec"}) {
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err();
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run(std::string(command) + " -P AIGER_JUSTICE_0")) << m.err();
    ASSERT_EQ("false", verdict_of(m.out())) << command << "\n" << m.out();
    ASSERT_EQ(0, m.run("show_traces -v 1")) << m.err();
    const std::string shown = m.out();
    EXPECT_EQ("", simulated_lasso(c.a, shown)) << command << "\n" << shown;
  }
}

}  // namespace
