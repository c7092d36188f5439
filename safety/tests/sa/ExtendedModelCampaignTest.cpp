// Fault trees of extended models against brute force. A generator draws
// small systems of components (one module each, its output `ok` TRUE while
// working) joined by series, parallel and 2-of-3 voter structures, and a
// fault-extension document that gives every component one or two stuck-off
// fault modes whose move into the fault has no trigger (with or without a
// guard), or a local event as trigger. The model is extended, read back, and every
// fault-tree engine computes the minimal cut sets of "the system fails";
// each must equal the minimal sets of failed components (one fault mode
// each) under which the structure fails, and the probability the one of
// those sets over independent fault modes. A fault that no event triggers
// may happen at any step, and it may also never happen: a model that forced
// it would give one cut set of every fault instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker/tests/support/ScratchDir.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

// No trigger, no trigger and a TRUE guard, or a local event.
enum class Trigger { None, True, LocalEvent };

struct Mode {
  std::string name;
  double probability;
  Trigger trigger;
};

struct Component {
  std::vector<Mode> modes;
};

// A structure over components: a leaf names a component; a gate is OR
// (series: any failure stops the flow), AND (parallel) or a 2-of-3 voter.
struct Structure {
  enum Kind { Leaf, Or, And, Vote } kind = Leaf;
  int component = 0;
  std::vector<Structure> inputs;

  bool fails(const std::vector<bool> &failed) const {
    switch (kind) {
      case Leaf: return failed[component];
      case Or:
        for (const Structure &s : inputs)
          if (s.fails(failed)) return true;
        return false;
      case And:
        for (const Structure &s : inputs)
          if (!s.fails(failed)) return false;
        return true;
      case Vote: {
        int n = 0;
        for (const Structure &s : inputs) n += s.fails(failed) ? 1 : 0;
        return n >= 2;
      }
    }
    return false;
  }

  std::string smv() const {
    if (kind == Leaf) return "!c" + std::to_string(component) + ".ok";
    std::vector<std::string> in;
    for (const Structure &s : inputs) in.push_back(s.smv());
    if (kind == Vote)
      return "((" + in[0] + " & " + in[1] + ") | (" + in[0] + " & " + in[2] + ") | (" + in[1] + " & " + in[2] + "))";
    std::string text = "(" + in[0];
    for (size_t i = 1; i < in.size(); ++i) text += (kind == Or ? " | " : " & ") + in[i];
    return text + ")";
  }
};

struct System {
  std::vector<Component> components;
  Structure top;
};

// Splits the components [first, first + count) into a random structure.
Structure draw_structure(std::mt19937 &rng, int first, int count) {
  Structure s;
  if (count == 1) {
    s.component = first;
    return s;
  }
  const int kind = static_cast<int>(rng() % 3);
  if (count >= 3 && kind == 2) {
    s.kind = Structure::Vote;
    const int a = 1 + static_cast<int>(rng() % (count - 2));
    const int b = 1 + static_cast<int>(rng() % (count - a - 1));
    s.inputs = {draw_structure(rng, first, a), draw_structure(rng, first + a, b),
                draw_structure(rng, first + a + b, count - a - b)};
    return s;
  }
  s.kind = kind == 0 ? Structure::Or : Structure::And;
  const int a = 1 + static_cast<int>(rng() % (count - 1));
  s.inputs = {draw_structure(rng, first, a), draw_structure(rng, first + a, count - a)};
  return s;
}

System draw_system(std::mt19937 &rng) {
  System sys;
  const int n = 2 + static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    // Fault-mode names are distinct across the system: the extension names
    // a fault mode's module after the mode alone.
    Component c;
    const int modes = rng() % 4 == 0 ? 2 : 1;
    for (int m = 0; m < modes; ++m)
      c.modes.push_back({"Off" + std::to_string(i) + "x" + std::to_string(m),
                         0.01 * static_cast<double>(1 + rng() % 30), static_cast<Trigger>(rng() % 3)});
    sys.components.push_back(c);
  }
  sys.top = draw_structure(rng, 0, n);
  return sys;
}

std::string nominal_model(const System &sys) {
  std::string text;
  for (size_t i = 0; i < sys.components.size(); ++i)
    text += "MODULE comp" + std::to_string(i) +
            "\nVAR\n  ok : boolean;\nASSIGN\n  init(ok) := TRUE;\n  next(ok) := TRUE;\n";
  text += "MODULE main\nVAR\n";
  for (size_t i = 0; i < sys.components.size(); ++i)
    text += "  c" + std::to_string(i) + " : comp" + std::to_string(i) + ";\n";
  return text + "DEFINE\n  top := " + sys.top.smv() + ";\n";
}

std::string extension_document(const System &sys) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\"?>\n<fault_extension name=\"campaign\" smv_file=\"m.smv\">\n"
       "<extensions>\n";
  for (size_t i = 0; i < sys.components.size(); ++i) {
    x << "<nominal_component_extensions module=\"comp" << i << "\">\n<fault_models>\n"
      << "<fault_model name=\"F" << i << "\">\n<fault_modes>\n";
    for (const Mode &m : sys.components[i].modes) {
      char p[32];
      std::snprintf(p, sizeof p, "%g", m.probability);
      x << "<fault_mode name=\"" << m.name << "\" probability=\"" << p << "\">\n"
        << "<effects_model name=\"StuckOff\">\n"
        << "<values><output binds=\"ok\" reads=\"i\" writes=\"o\" type=\"boolean\"/></values>\n"
        << "<effect><entering>next(o) = FALSE</entering><during>next(o) = o</during></effect>\n"
        << "</effects_model>\n<local_dynamics_model name=\"Permanent\">\n";
      if (m.trigger == Trigger::LocalEvent) x << "<events><event name=\"wear\"/></events>\n";
      x << "<transitions><transition from=\"nominal\" to=\"fault\">";
      if (m.trigger == Trigger::True) x << "<guard>TRUE</guard>";
      if (m.trigger == Trigger::LocalEvent) x << "<trigger>wear</trigger>";
      x << "</transition></transitions>\n</local_dynamics_model>\n</fault_mode>\n";
    }
    x << "</fault_modes>\n</fault_model>\n</fault_models>\n</nominal_component_extensions>\n";
  }
  x << "</extensions>\n</fault_extension>\n";
  return x.str();
}

// A basic event: component index and fault-mode name.
using Event = std::pair<int, std::string>;
using EventSets = std::set<std::set<Event>>;

// Minimal cut sets and probability by enumeration of every set of fault
// modes (a component fails when one of its modes is active).
void brute_force(const System &sys, EventSets *cut_sets, double *probability) {
  std::vector<Event> events;
  std::vector<double> p;
  for (size_t i = 0; i < sys.components.size(); ++i)
    for (const Mode &m : sys.components[i].modes) {
      events.push_back({static_cast<int>(i), m.name});
      p.push_back(m.probability);
    }
  const unsigned n = static_cast<unsigned>(events.size());
  std::vector<bool> fails(1u << n);
  *probability = 0.0;
  for (unsigned set = 0; set < (1u << n); ++set) {
    std::vector<bool> failed(sys.components.size(), false);
    double q = 1.0;
    for (unsigned e = 0; e < n; ++e) {
      const bool in = (set >> e & 1u) != 0;
      if (in) failed[events[e].first] = true;
      q *= in ? p[e] : 1.0 - p[e];
    }
    fails[set] = sys.top.fails(failed);
    if (fails[set]) *probability += q;
  }
  cut_sets->clear();
  for (unsigned set = 0; set < (1u << n); ++set) {
    if (!fails[set]) continue;
    bool minimal = true;
    for (unsigned e = 0; e < n && minimal; ++e)
      if ((set >> e & 1u) != 0 && fails[set & ~(1u << e)]) minimal = false;
    if (!minimal) continue;
    std::set<Event> cs;
    for (unsigned e = 0; e < n; ++e)
      if ((set >> e & 1u) != 0) cs.insert(events[e]);
    cut_sets->insert(cs);
  }
}

// The minimal cut sets of a command's output: the block after "MINIMAL CUT
// SETS", each "N) ---" line opening a set of "NAME = TRUE" lines; a history
// variable's name holds the instance ("_cI_") and the mode ("_mode_is_M_").
EventSets printed_cut_sets(const std::string &out, bool *found) {
  EventSets sets;
  const size_t start = out.rfind("MINIMAL CUT SETS");
  *found = start != std::string::npos;
  if (!*found) return sets;
  std::istringstream lines(out.substr(start));
  std::string line;
  std::set<Event> current;
  bool open = false;
  while (std::getline(lines, line)) {
    if (line.find("STATISTICS") != std::string::npos) break;
    if (line.find(") ---") != std::string::npos) {
      if (open) sets.insert(current);
      current.clear();
      open = true;
      continue;
    }
    const size_t c = line.find("_c");
    const size_t fm = line.find("_mode_is_");
    if (c == std::string::npos || fm == std::string::npos || line.find("= TRUE") == std::string::npos) continue;
    const size_t mode = fm + std::string("_mode_is_").size();
    const size_t end = line.find('_', mode);
    current.insert({std::atoi(line.c_str() + c + 2), line.substr(mode, end - mode)});
  }
  if (open) sets.insert(current);
  return sets;
}

std::string describe(const EventSets &sets) {
  std::string text;
  for (const auto &cs : sets) {
    text += "{";
    for (const Event &e : cs) text += " c" + std::to_string(e.first) + "." + e.second;
    text += " }";
  }
  return text;
}

double printed_probability(const std::string &out) {
  const size_t at = out.rfind("Probability = ");
  return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + 14);
}

// Each engine with the top-level event as it takes it.
const struct {
  const char *command;
  const char *event;
} kEngines[] = {
    {"compute_fault_tree", "top"},
    {"compute_fault_tree_bmc -k 3", "top"},
    {"compute_fault_tree_bmc_inc -k 3", "top"},
    {"compute_fault_tree_sbmc_inc -k 3", "top"},
    {"compute_fault_tree_qsol_bmc -k 3", "top"},
    {"compute_fault_tree_param", "top"},
    {"compute_fault_tree_param -i", "top"},
    {"compute_fault_tree_param_klive", "\"F top\""},
};

// Extends the system's nominal model, reads the extended model back and
// checks every engine's cut sets and probability against brute force.
void expect_every_engine_as_brute_force(const System &sys, const std::string &label) {
  ScratchDir dir;
  const std::string model = dir.write("m.smv", nominal_model(sys));
  const std::string doc = dir.write("fe.xml", extension_document(sys));
  const std::string ext = dir.path() + "/ext.smv";
  const std::string task = dir.path() + "/task.xml";
  {
    FeShell sh;
    ASSERT_EQ(0, sh.run("read_model -i " + model)) << sh.err();
    ASSERT_EQ(0, sh.run("flatten_hierarchy")) << sh.err();
    ASSERT_EQ(0, sh.run("fe_load_doc -i " + doc)) << sh.err();
    ASSERT_EQ(0, sh.run("fe_extend_module -o " + ext + " -m " + task)) << sh.err();
  }
  EventSets expected;
  double probability = 0.0;
  brute_force(sys, &expected, &probability);
  FeShell sh;
  ASSERT_TRUE(sh.build_model(ScratchDir::read(ext))) << sh.err();
  for (const char *setup : {"build_boolean_model", "bmc_setup", "go_qsol"})
    ASSERT_EQ(0, sh.run(setup)) << setup << sh.err();
  sh.set_option("sa_tressel_task_file", task);
  for (const auto &e : kEngines) {
    const char *engine = e.command;
    sh.mark();
    // -t (the tree, written beside the model) gives the probability too.
    ASSERT_EQ(0, sh.run(std::string(engine) + " -t -x " + dir.path() + "/ -p " + e.event)) << engine << sh.err();
    const std::string out = sh.out();
    bool found = false;
    const EventSets got = printed_cut_sets(out, &found);
    ASSERT_TRUE(found) << engine << "\n" << out;
    EXPECT_EQ(describe(expected), describe(got)) << label << ", " << engine << ", top " << sys.top.smv();
    // Printed with three digits.
    EXPECT_NEAR(probability, printed_probability(out), probability * 0.006 + 1e-12) << label << ", " << engine;
  }
  Tressel_free_task();
}

TEST(ExtendedModelCampaign, EveryEngineGivesTheBruteForceCutSets) {
  std::mt19937 rng(20251);
  for (int draw = 0; draw < 14; ++draw)
    expect_every_engine_as_brute_force(draw_system(rng), "draw " + std::to_string(draw));
}

// The valves of the user guide in series (either stuck valve stops the
// flow: 1.9999e-4) and a 2-of-3 voter of sensors whose faults have no
// trigger.
TEST(ExtendedModelCampaign, UntriggeredFaultsInSeriesAndInAVoter) {
  System series;
  series.components = {Component{{{"Off0", 1e-4, Trigger::None}}}, Component{{{"Off1", 1e-4, Trigger::None}}}};
  series.top.kind = Structure::Or;
  series.top.inputs.resize(2);
  series.top.inputs[1].component = 1;
  expect_every_engine_as_brute_force(series, "series");

  System voter;
  for (const char *mode : {"Off0", "Off1", "Off2"}) voter.components.push_back(Component{{{mode, 0.1, Trigger::None}}});
  voter.top.kind = Structure::Vote;
  voter.top.inputs.resize(3);
  for (int i = 0; i < 3; ++i) voter.top.inputs[i].component = i;
  expect_every_engine_as_brute_force(voter, "voter");
}

}  // namespace
