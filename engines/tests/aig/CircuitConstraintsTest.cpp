// Circuits with constraints read by read_aiger_model: a constraint holds at
// every step of a trace, the last one included, where the bad signal is
// read with that step's inputs. Random circuits with constraints over
// inputs, latches and both, several bad signals (or one output), every
// reset kind and a justice property with fairness at times, read in the
// functional or the relational form, are decided on every road (the BDD
// engine and its strategies, BMC, incremental BMC, interpolation, the
// shell's IC3, the IC3 library's IC3, BMC and interpolation, on the file and
// on the model written back as circuits) against brute force over the
// circuit, and every counterexample re-executes on the model.
//
// With CIRCUIT_CAMPAIGN_DIR set, the drawn circuits are kept there beside
// their brute-force verdicts (NAME.aag, NAME.expect: one 0/1 per bad
// signal), for runs of other checkers on the same files;
// CIRCUIT_CAMPAIGN_SEED and CIRCUIT_CAMPAIGN_DRAWS draw another or a larger
// campaign.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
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
// gates over both, 1-2 constraints, 1-3 bad signals or a single output,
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
  for (unsigned b = 0; b < bads; ++b) t += literal(maxvar) + "\n";
  for (unsigned k = 0; k < constraints; ++k) t += literal(maxvar) + "\n";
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
      int traces = 0;
      for (unsigned k = 0; k < n; ++k) {
        ASSERT_EQ(0, m.run(road.command + " -P " + names[k])) << road.name << m.err() << d.text;
        const std::string out = m.out();
        const std::string got = verdict_of(out);
        traces += traces_in(out);
        if (road.proves)
          EXPECT_EQ(want[k], got) << road.name << " " << names[k] << "\n" << out << d.text;
        else
          EXPECT_EQ(want[k] == "false", got == "false") << road.name << " " << names[k] << "\n" << out << d.text;
      }
      for (int t = 1; t <= traces; ++t) {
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

}  // namespace
