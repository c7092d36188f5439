// Symbolic-to-explicit extraction with the BDD engine: one location per
// state allowed by the constraints, in the enumeration order, transitions
// exactly between states the model links; the abstraction-list and
// word-width errors; write_xmi_model's options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/sym2ex/Sym2ex.h"
#include "engines/tests/EnginesShell.h"

namespace {

// Valid states: (a, b) in {FF, TF, FT}; a follows the input, b follows a.
const char* kModel = R"(MODULE main
IVAR i : boolean;
VAR a : boolean; b : boolean;
ASSIGN init(a) := FALSE; next(a) := i;
  init(b) := FALSE; next(b) := a;
INVAR !(a & b)
)";

// Location names by number (1: "Initial") and the transitions as
// "from->to" pairs of numbers.
struct Shape {
  std::vector<std::string> names;
  std::vector<std::string> edges;
  int transitions = 0;
};

Shape shape_of(Automaton* a) {
  Shape s;
  s.names.resize(a->get_num_locations() + 1);
  for (LinkedStackIter it = LinkedStack_first(a->locations); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    auto* l = static_cast<AutomataLoc*>(LinkedStackIter_element(it));
    s.names[l->id] = AutomataNamedLoc_get_name(static_cast<AutomataNamedLoc*>(l));
  }
  s.transitions = a->get_num_transitions();
  return s;
}

Automaton* build(EnginesShell& m, const Sym2exExplist* explist) {
  Automaton* a = nullptr;
  EXPECT_TRUE(m.guarded([&] {
    AutomataOptions* o = AutomataOptions_create(m.env());
    a = Sym2ex_bdd_build_automaton(o, PellumEnv_get<BddFsm>(m.env(), ENV_BDD_FSM), explist);
    AutomataOptions_destroy(o);
  })) << m.err();
  return a;
}

TEST(Sym2exBdd, LocationsAndTransitionsOfTheConstrainedStates) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kModel));
  ASSERT_EQ(0, m.run("go")) << m.err();
  Automaton* a = build(m, nullptr);
  ASSERT_NE(nullptr, a);
  const Shape s = shape_of(a);
  // (TRUE, TRUE) breaks the invariant: no location.
  const std::vector<std::string> names = {"", "Initial", "a = TRUE\nb = FALSE", "a = FALSE\nb = TRUE",
                                          "a = FALSE\nb = FALSE"};
  EXPECT_EQ(names, s.names);
  // Initial->FF; FF->FF, FF->TF; FT->FF, FT->TF; TF->FT (TF->TT is excluded).
  EXPECT_EQ(6, s.transitions);
  Automaton_destroy(a);

  // An abstraction list of one variable: a = TRUE only holds in TF, whose
  // successor with a = TRUE would break the invariant, so it only steps to
  // a = FALSE; a = FALSE steps to both.
  const Sym2exExplist only_a = {"a"};
  a = build(m, &only_a);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ((std::vector<std::string>{"", "Initial", "a = TRUE", "a = FALSE"}), shape_of(a).names);
  EXPECT_EQ(1 + 3, a->get_num_transitions());
  Automaton_destroy(a);
}

TEST(Sym2exBdd, AbstractionListAndWidthErrors) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
IVAR i : boolean;
VAR a : boolean; w : unsigned word[7];
ASSIGN init(w) := 0ud7_0; next(w) := w + 0ud7_1; next(a) := i;
)"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"-F bdd -a i", "error: input variables cannot be specified in explist.\n"},
      {"-F bdd -a \"next(a) = TRUE\"", "error: input variables and next expressions cannot be specified in explist.\n"},
      {"-F bdd -a w", "Error: the model contains a word of width 7, that is greater than the value\nthe environmental "
                      "variable write_xmi_max_word_width, that is 6.\n"},
      {"-F bdd", "error while computing variable ranges.\n"},
      {"-F bdd -a \"w + 0ud7_1\"", "error: argument expression type must be boolean.\n"},
      {"-F nope", "The fsm you chose does not exist. Maybe you did a typo?\n"},
      {"-o x", "Option -F is mandatory.\n"},
      {"-F bdd -m x", "Error while processing the option m.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    m.mark();
    EXPECT_EQ(1, m.run(std::string("write_xmi_model ") + c.args));
    EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err();
  }
  // -m widens the limit for one run only.
  const std::string file = m.write_temp("");
  ASSERT_EQ(0, m.run("write_xmi_model -F bdd -m 7 -a \"a, w\" -o " + file)) << m.err();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("name=\"w&#032;=&#032;0ud7_127&#010;a&#032;=&#032;TRUE\"")) << text.str();
  EXPECT_EQ("\n</xmi:XMI>\n", text.str().substr(text.str().size() - 12));
  m.mark();
  EXPECT_EQ(1, m.run("write_xmi_model -F bdd -a w"));
  EXPECT_NE(std::string::npos, m.err().find("that is 6.")) << m.err();
}

// The location names and the number of transitions of a written state
// machine.
std::pair<std::vector<std::string>, int> written_shape(const std::string& xmi) {
  std::vector<std::string> names;
  for (size_t at = 0; (at = xmi.find("<subvertex ", at)) != std::string::npos; ++at) {
    const size_t n = xmi.find(" name=\"", at) + 7;
    names.push_back(xmi.substr(n, xmi.find('"', n) - n));
  }
  int transitions = 0;
  for (size_t at = 0; (at = xmi.find("uml:Transition", at)) != std::string::npos; ++at) ++transitions;
  return {names, transitions};
}

std::string read_text(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The SMT engines find the locations and transitions of the BDD engine, on
// the model and under an abstraction list.
TEST(Sym2exSexp, AgreesWithTheBddEngine) {
  const char* model = R"(MODULE main
IVAR i : boolean; j : {r, g};
VAR a : boolean; b : boolean; w : unsigned word[2];
ASSIGN init(a) := FALSE; next(a) := i;
  init(b) := FALSE; next(b) := a & j = g;
  init(w) := 0ud2_0; next(w) := case b : w + 0ud2_1; TRUE : w; esac;
INVAR !(a & b & w = 0ud2_3)
)";
  for (const char* list : {"", " -a \"a, b\"", " -a \"w = 0ud2_1 | a\""}) {
    SCOPED_TRACE(list);
    EnginesShell bdd;
    ASSERT_TRUE(bdd.read_model(model));
    ASSERT_EQ(0, bdd.run("go")) << bdd.err();
    const std::string bdd_file = bdd.write_temp("");
    ASSERT_EQ(0, bdd.run(std::string("write_xmi_model -F bdd -o ") + bdd_file + list)) << bdd.err();
    EnginesShell smt;
    ASSERT_TRUE(smt.read_model(model));
    ASSERT_EQ(0, smt.run("go_qsol")) << smt.err();
    const std::string smt_file = smt.write_temp("");
    ASSERT_EQ(0, smt.run(std::string("write_xmi_model -F sexp -o ") + smt_file + list)) << smt.err();
    const auto a = written_shape(read_text(bdd_file));
    const auto b = written_shape(read_text(smt_file));
    EXPECT_GT(a.first.size(), 2u);
    EXPECT_EQ(a, b);
    // The all-solutions engine finds the same locations (in its own order)
    // and transitions.
    const std::string all_file = smt.write_temp("");
    ASSERT_EQ(0, smt.run(std::string("write_xmi_model -F sexp_allsat -o ") + all_file + list)) << smt.err();
    auto c = written_shape(read_text(all_file));
    auto sorted = a;
    std::sort(sorted.first.begin(), sorted.first.end());
    std::sort(c.first.begin(), c.first.end());
    EXPECT_EQ(sorted, c);
  }
}

// The SAT engine finds the BDD engine's locations (in its own order) and
// transitions, with words, enumerations and inputs, also under an
// abstraction list; it needs the BMC setup.
TEST(Sym2exBe, AgreesWithTheBddEngine) {
  const char* model = R"(MODULE main
IVAR i : boolean; j : {r, g, b};
VAR a : boolean; c : 0..4; w : unsigned word[2];
ASSIGN init(a) := FALSE; next(a) := i;
  init(c) := 0; next(c) := case j = g & c < 4 : c + 1; j = b : 0; TRUE : c; esac;
  init(w) := 0ud2_0; next(w) := case a : w + 0ud2_1; TRUE : w; esac;
INVAR !(a & c = 3 & w = 0ud2_3)
)";
  for (const char* list : {"", " -a \"a, c\"", " -a \"w = 0ud2_1 | a\""}) {
    SCOPED_TRACE(list);
    EnginesShell m;
    ASSERT_TRUE(m.read_model(model));
    ASSERT_EQ(0, m.run("go")) << m.err();
    EXPECT_EQ(1, m.run("write_xmi_model -F be"));
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    const std::string bdd_file = m.write_temp(""), be_file = m.write_temp("");
    ASSERT_EQ(0, m.run(std::string("write_xmi_model -F bdd -o ") + bdd_file + list)) << m.err();
    ASSERT_EQ(0, m.run(std::string("write_xmi_model -F be -o ") + be_file + list)) << m.err();
    auto a = written_shape(read_text(bdd_file));
    auto b = written_shape(read_text(be_file));
    EXPECT_GT(a.first.size(), 2u);
    std::sort(a.first.begin(), a.first.end());
    std::sort(b.first.begin(), b.first.end());
    EXPECT_EQ(a, b);
  }
}

// The SAT engine tries the reference state (booleans FALSE, other
// variables at the value of unassigned bits) first: when it is initial it
// is location 2; its self-loop is tried under the reference inputs, and
// with or without one the automaton agrees with the other engines.
TEST(Sym2exBe, ReferenceStateComesFirst) {
  struct Case {
    const char* model;
    const char* location2;  // the reference state's name, when it is initial
    bool ref_loops;
  };
  const Case cases[] = {
      {kModel, "a = FALSE\nb = FALSE", true},
      // Every state is initial: the reference one comes before the
      // solver's first model.
      {R"(MODULE main
VAR a : boolean; c : 0..3; e : {red, green, blue};
ASSIGN next(a) := a; next(c) := c; next(e) := e;
)",
       "a = FALSE\nc = 3\ne = green", true},
      // No inputs; the reference state is not initial but loops.
      {R"(MODULE main
VAR a : boolean; c : 0..3;
ASSIGN init(a) := TRUE; next(a) := case c = 1 : !a; TRUE : a; esac;
  init(c) := 1; next(c) := case a | c = 3 : c; TRUE : c + 1; esac;
)",
       nullptr, true},
      // The reference inputs do not keep the reference state.
      {R"(MODULE main
IVAR i : boolean;
VAR a : boolean;
ASSIGN init(a) := FALSE; next(a) := !i;
)",
       "a = FALSE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EnginesShell m;
    ASSERT_TRUE(m.read_model(c.model));
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("go_qsol")) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    Automaton* a = nullptr;
    ASSERT_TRUE(m.guarded([&] {
      AutomataOptions* o = AutomataOptions_create(m.env());
      a = Sym2ex_be_build_automaton(o, PellumEnv_get<BeFsm>(m.env(), ENV_BE_FSM), nullptr,
                                    PellumEnv_get<BeEnc>(m.env(), ENV_BE_ENCODER));
      AutomataOptions_destroy(o);
    })) << m.err();
    ASSERT_NE(nullptr, a);
    const Shape sh = shape_of(a);
    if (c.location2 != nullptr) { EXPECT_EQ(c.location2, sh.names.at(2)); }
    // The reference location (found by name among the locations) loops.
    bool loops = false;
    AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* l) {
      const std::string name = AutomataNamedLoc_get_name(static_cast<AutomataNamedLoc*>(l));
      const bool is_ref = c.location2 != nullptr ? name == c.location2 : name == "a = FALSE\nc = 3";
      if (!is_ref) return;
      AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) { loops |= AutomataTransition_get_dest(t) == l; });
    });
    EXPECT_EQ(c.ref_loops, loops);
    Automaton_destroy(a);
    ASSERT_EQ(0, m.run("_sym2ex_test_crosscheck")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("Sym2ex cross check passed\n")) << m.out();
  }
  std::remove("automata_print_tmp.txt");
}

// The cross check passes on agreeing engines (light and complete), and
// every run appends its prints.
TEST(Sym2exCrossCheck, PassesAndAppendsItsPrints) {
  const char* model = R"(MODULE main
IVAR i : boolean;
VAR a : boolean; s : {x, y, z};
ASSIGN init(a) := FALSE; next(a) := i;
  init(s) := x; next(s) := case s = x & a : y; s = y : z; TRUE : x; esac;
INVAR !(a & s = z)
)";
  std::remove("automata_print_tmp.txt");
  EnginesShell m;
  ASSERT_TRUE(m.read_model(model));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  // The complete check needs the BMC setup for its SAT engine.
  EXPECT_EQ(1, m.run("_sym2ex_test_crosscheck"));
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  for (const char* args : {"-r", "", "-r -a \"a, s = y\"", "-a \"a, s = y\"", "-a \"s\""}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(0, m.run(std::string("_sym2ex_test_crosscheck ") + args)) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("Sym2ex cross check passed\n")) << m.out();
  }
  const std::string prints = read_text("automata_print_tmp.txt");
  size_t runs = 0;
  for (size_t at = 0; (at = prints.find("END OF DOT ALLSAT\n", at)) != std::string::npos; ++at) ++runs;
  EXPECT_EQ(5u, runs);
  EXPECT_NE(std::string::npos, prints.find("END OF DOT BDD\n"));
  EXPECT_NE(std::string::npos, prints.find("END OF DOT BE\n"));
  std::remove("automata_print_tmp.txt");
  EXPECT_EQ(1, m.run("_sym2ex_test_crosscheck -x"));
}

}  // namespace
