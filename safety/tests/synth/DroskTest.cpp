// Drosk text: expressions in Drosk spelling, the rewriting of flattened
// names, and the FDIR configuration component with its monitors.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "checker/core/compile/compileUtil.h"
#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// Compares generated Drosk text with expected spellings, from single expressions and names up to
// whole components. Expressions are parsed against this small model before printing, while names
// are rewritten as plain text with no model loaded. Components are printed to a temporary stream
// and checked in parts or in full. One is assembled by hand from an alarm and a trigger; the other
// is filled from an automaton that shell commands leave in the environment.
constexpr const char* kModel = R"(MODULE main
VAR a : boolean; b : boolean; c : boolean; x : 0..3;
)";

// Takes a callback because the component printers differ in their arguments; each caller binds its
// own and receives only the stream.
std::string printed(const std::function<void(std::FILE*)>& print) {
  std::FILE* f = std::tmpfile();
  print(f);
  std::rewind(f);
  std::string s;
  for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
  std::fclose(f);
  return s;
}

TEST(Drosk, Expressions) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kModel, {}));
  // Brackets are kept where the operators differ and dropped where "and" nests in "and" or a
  // comparison stands under "->".
  const std::pair<const char*, const char*> cases[] = {
      {"(a & b) | c", "(a and b) or c"},
      {"a & (b & c)", "a and b and c"},
      {"!a", "not a"},
      {"x != 1", "x not = 1"},
      {"a -> (x < 2)", "a -> x < 2"},
      {"TRUE", "true"},
  };
  for (const auto& [in, out] : cases) {
    Node* e = nullptr;
    // A failed parse ends the test here, so the printer is never handed the null node.
    ASSERT_EQ(0, synth_parse_expr_state(m.env(), in, &e)) << in;
    EXPECT_EQ(out, drosk_sprint_expr(m.env(), e)) << in;
  }
}

TEST(Drosk, NamesFromTheModel) {
  ModelShell m(safety_layer());
  // The keep flag matters for the "const_" prefix: "const_open" becomes "enum:open" with it and
  // "open" without.
  const struct {
    const char* in;
    bool keep;
    const char* out;
  } cases[] = {
      {"root.sc_x.data_val", false, "x.val"},
      {"\"foo_synth\"", false, "foo"},
      {"event_#go", false, "go"},
      {"const_open", true, "enum:open"},
      {"const_open", false, "open"},
      {"!a.b", false, "not a.b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, drosk_name_from_smv(m.env(), c.in, c.keep)) << c.in;
}

// An alarm named a.b: the monitor keeps the dots in its names but the alarm's
// input port and the first operand of its guard have them replaced.
TEST(Drosk, ConfigurationComponent) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kModel, {}));
  PellumEnv* env = m.env();
  FDIRConf* conf = FDIRConf_create(env);
  FDIRConf_add_alarm(conf, Compile_make_atom(env, "a.b"), Compile_make_atom(env, "a"));
  Node* c = nullptr;
  ASSERT_EQ(0, synth_parse_expr_state(env, "a & !b", &c));
  // The plan ties trigger P to the alarm. Its guard "a & !b" is therefore expected as "a and not
  // b" followed by the enabled flags of both the alarm's monitor and the global one.
  SynthPlanSpec plan;
  plan.name = "P";
  plan.alarm_name = "a.b";
  plan.has_alarm = true;
  FDIRConf_add_trigger(conf, Compile_make_atom(env, "P"), c, &plan);
  DroskComponentImp* imp = FDIRConf_to_drosk(conf);
  // The recursive printer also writes the types used by subcomponents, which is how the
  // transitions of the monitors come into the text.
  const std::string text = printed([&](std::FILE* f) { drosk_print_component_recur(imp, f, false); });
  for (const char* part : {"fdir system FDIRConf\n", "  disable_a.b: in event port;\n",
                           "  a.b_enabled: out data port bool default true;\n",
                           "  a_b: in data port bool default false;\n",
                           "  a.b_out: out data port bool default false alarm;\n",
                           "  a.b_out := a_b and a.b_monitor.enabled and global_monitor.enabled;\n",
                           "  P_TRIGGER := a and not b and a.b_monitor.enabled and global_monitor.enabled;\n",
                           "  base -[  P_trigger_ev when P_TRIGGER  ]-> base;\n",
                           "  global_monitor : system BoolMemory;\n",
                           "  event port enable_global -> global_monitor.enable_event;\n",
                           "  base -[  enable_event then enabled := true  ]-> base;\n"}) {
    EXPECT_TRUE(contains(text, part)) << part << "\nin:\n" << text;
  }
  // Each type and implementation once, the shared memory included.
  EXPECT_EQ(text.find("system BoolMemory\n"), text.rfind("system BoolMemory\n"));
  // The component was obtained from this configuration, which is therefore kept until printing is
  // over.
  FDIRConf_destroy(conf);
}

// The recovery automaton of the valve as Drosk modes and transitions: one
// initial mode, the switch-over as the event of the first transition, the
// plan's beliefs as mode invariants.
TEST(Drosk, ModesFromARecoveryAutomaton) {
  ModelShell m(safety_layer());
  // Order matters: the plan specification is entered first, the filter is computed before the
  // plan, and the recoverer is built from the finished plan.
  ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                              "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow", "go",
                              "synth_compute_obs_filter -c", "synth_build_plan -n P", "synth_build_recoverer -n P"}));
  PellumEnv* env = m.env();
  // The environment hands back an untyped pointer, so the cast has to name exactly the list type
  // that was stored.
  auto* recoverers = static_cast<SynthList<SynthRecoverer*>*>(PellumEnv_get_value(env, SYNTH_RECOVERERS));
  ASSERT_NE(nullptr, recoverers);
  SynthAutomaton* a = recoverers->front()->automaton;
  DroskComponentImp* imp = drosk_component_imp_create(drosk_component_type_create("R", "system", true), "Imp");
  // The component starts empty; these three calls supply its modes, its transitions and the
  // "while" conditions.
  drosk_add_modes_from_automaton(env, imp, a);
  drosk_add_transitions_from_automaton(env, imp, a);
  drosk_add_mode_invariants_from_automaton(env, imp, a);
  const std::string text = printed([&](std::FILE* f) { drosk_print_component_imp(imp, f); });
  // The whole text is compared, so the order counts too: m2 is listed ahead of the initial mode
  // m1, and the way back to m1 carries no event.
  EXPECT_EQ(
      "fdir system implementation R.Imp\n"
      "modes\n"
      "  m2: mode while flow;\n"
      "  m1: initial mode while not flow;\n"
      "transitions\n"
      "  m1 -[  sw  ]-> m2;\n"
      "  m2 -[  ]-> m1;\n"
      "end R.Imp;\n",
      text);
}

}  // namespace
