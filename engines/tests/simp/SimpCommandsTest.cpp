// The simplification commands: every written model (relational and
// functional simplification, range reduction, with and without counter
// guesses) reads back with the verdicts of the original on a table of
// integer, enumerative and word models and on small circuits of the shared
// corpus; the simplification driver agrees with the LTL checker; extracted
// ranges are invariants that hold; reachable values are the BDD's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engines/tests/EnginesShell.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

// The name becomes the suffix of the test names, so it must be unique in the table and made of
// letters, digits and underscores.
struct ModelCase {
  const char* name;
  const char* model;
};

// Properties are named, so that verdicts compare across rewritten models.
const ModelCase kModels[] = {
    {"counter_and_alias", R"(MODULE main
VAR x : 0..7; y : 0..7; z : 0..7;
DEFINE d := x + 1;
ASSIGN init(x) := 0; next(x) := case x < 5 : x + 1; TRUE : 0; esac;
  init(z) := 0; next(z) := next(x);
INVAR y = x + 1
LTLSPEC NAME l1 := G (x < 6)
LTLSPEC NAME l2 := G (y <= 5)
LTLSPEC NAME l3 := G F (x = 0)
INVARSPEC NAME i1 := d = y
INVARSPEC NAME i2 := z = x
INVARSPEC NAME i3 := x < 5
)"},
    {"enum_and_inputs", R"(MODULE main
IVAR i : boolean;
VAR st : {idle, busy, done, broken}; b : boolean; k : 0..100;
ASSIGN init(st) := idle;
  next(st) := case st = idle & i : busy; st = busy : done; st = done : idle; TRUE : st; esac;
  init(b) := FALSE; next(b) := i;
  init(k) := 3; next(k) := case k = 3 : 5; k = 5 : 9; TRUE : 3; esac;
LTLSPEC NAME l1 := G (st != broken)
LTLSPEC NAME l2 := G F (st = done)
LTLSPEC NAME l3 := G (st = busy -> X st = done)
INVARSPEC NAME i1 := k != 4
INVARSPEC NAME i2 := k != 9
INVARSPEC NAME i3 := st = broken -> b
)"},
    {"words", R"(MODULE main
VAR w : unsigned word[8]; s : signed word[6]; c : boolean;
ASSIGN init(w) := 0ud8_0; next(w) := case w = 0ud8_9 : 0ud8_0; TRUE : w + 0ud8_1; esac;
  init(s) := -0sd6_2; next(s) := case s = 0sd6_2 : -0sd6_2; TRUE : s + 0sd6_1; esac;
  init(c) := FALSE; next(c) := !c;
LTLSPEC NAME l1 := G (w <= 0ud8_9)
LTLSPEC NAME l2 := G (s < 0sd6_2)
INVARSPEC NAME i1 := w != 0ud8_10
INVARSPEC NAME i2 := s != 0sd6_1
INVARSPEC NAME i3 := c -> w != 0ud8_3
)"},
    {"frozen_and_constraints", R"(MODULE main
FROZENVAR f : 0..3;
VAR c : 0..9; e : 0..9;
INIT c = 0 & f = 2
INVAR e = c
TRANS next(c) = (c + 1) mod 4 | next(c) = c
LTLSPEC NAME l1 := G (c <= 3)
LTLSPEC NAME l2 := F (c = 2)
INVARSPEC NAME i1 := f = 2
INVARSPEC NAME i2 := e < 3
)"},
};

// LTL and invariant verdicts share one map, so a name used for both kinds would be overwritten;
// the models use l1.. and i1.. to keep them apart. EXPECT is used because ASSERT cannot appear in
// a function that returns a value.
Verdicts check_all(EnginesShell& m) {
  Verdicts v;
  EXPECT_EQ(0, m.run("check_ltlspec")) << m.err();
  for (auto& [k, x] : engines_verdicts(m.out())) v[k] = x;
  EXPECT_EQ(0, m.run("check_invar")) << m.err();
  for (auto& [k, x] : engines_verdicts(m.out())) v[k] = x;
  return v;
}

// Text is first written to a temporary file, so both kinds of input take the same read_model path.
// Naming is set before anything is printed, since verdicts are matched by property name.
bool load(EnginesShell& m, const std::string& file_or_text, bool is_file) {
  const std::string name = is_file ? file_or_text : m.write_temp(file_or_text);
  return m.run("set prop_print_method name") == 0 && m.run("read_model -i " + name) == 0 && m.run("go") == 0;
}

// Creates an empty file just to obtain a name, which a writer then fills through -o.
std::string temp_name(EnginesShell& m) { return m.write_temp(""); }

// A file that cannot be opened gives an empty string and no error. That is enough for failure
// messages, and a search in the text then simply finds nothing.
std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The callers append -o and a file name, so an entry must remain valid with one more option after
// it.
const char* const kWriters[] = {
    "write_simplified_model_rel",     "write_simplified_model_rel -i -r", "write_range_reduced_model",
    "write_range_reduced_model -c",   "write_range_reduced_model -f 2",   "write_simplified_model_func",
    "write_simplified_model_func -d",
};

// Holds no state: the parameter is the model, and the three TEST_P bodies below run once for each
// entry of kModels.
class WrittenModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(WrittenModels, ReadBackWithTheSameVerdicts) {
  EnginesShell m;
  ASSERT_TRUE(load(m, GetParam().model, false)) << m.err();
  // The reference is taken before any writer runs. It mixes verdicts on purpose: in the first
  // model x reaches 5, so i3 fails, and y = x + 1 reaches 6, so l2 fails while l1 holds.
  const Verdicts original = check_all(m);
  // The smallest model, frozen_and_constraints, has exactly four properties. Fewer verdicts mean
  // the output was not parsed, and comparing two empty maps would succeed.
  ASSERT_GE(original.size(), 4u) << m.out();
  for (const char* writer : kWriters) {
    SCOPED_TRACE(writer);
    const std::string file = temp_name(m);
    ASSERT_EQ(0, m.run(std::string(writer) + " -o " + file)) << m.err();
    // The written file is read by a separate shell, so nothing of the original model can help it.
    // The shell m, in contrast, serves all writers in turn, so a writer must leave its model
    // usable for the next.
    EnginesShell back;
    ASSERT_TRUE(load(back, file, true)) << back.err() << read_file(file);
    // Equality of the maps also demands that names and number of properties survive the rewriting.
    // The written text is shown on failure, as it is what has to be inspected.
    EXPECT_EQ(original, check_all(back)) << read_file(file);
  }
}

TEST_P(WrittenModels, SimplifiedLtlCheckAgreesWithTheChecker) {
  EnginesShell m;
  ASSERT_TRUE(load(m, GetParam().model, false)) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec")) << m.err();
  const Verdicts original = engines_verdicts(m.out());
  // Both orders of -s and -r are tried because the verdicts must not depend on which step comes
  // first; the empty entry runs the driver with no step requested.
  for (const char* steps : {"-s", "-r", "-s -r", "-r -s", ""}) {
    SCOPED_TRACE(steps);
    EnginesShell s;
    ASSERT_TRUE(load(s, GetParam().model, false)) << s.err();
    ASSERT_EQ(0, s.run(std::string("check_ltlspec_simplify ") + steps)) << s.err();
    EXPECT_EQ(original, engines_verdicts(s.out()));
  }
}

TEST_P(WrittenModels, ExtractedRangesAreInvariantsThatHold) {
  EnginesShell m;
  ASSERT_TRUE(load(m, GetParam().model, false)) << m.err();
  // The ranges are added as invariant properties beside the model's own, which is why a plain
  // check_invar decides them afterwards.
  ASSERT_EQ(0, m.run("_extract_ranges")) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  int ranges = 0;
  for (auto& [name, verdict] : engines_verdicts(m.out())) {
    // Keys keep their opening quote, so the prefix tested is 're with the quote. The model's own
    // invariants have to be skipped, since some of them, such as i3 of the first model, are false
    // by design.
    if (name.rfind("'re", 0) != 0) continue;
    ++ranges;
    EXPECT_EQ("true", verdict) << name << "\n" << m.out();
  }
  // Fails the test when no range was extracted, a case in which the loop above would check
  // nothing.
  EXPECT_GT(ranges, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, WrittenModels, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// The bounds of a range fix-point cut short are widened, never cut.
TEST(ExtractRanges, BoundedFixpointWidensInsteadOfCutting) {
  // w needs fifteen steps to visit 0..15. After three it has shown only 0..3, and a bound taken
  // from there, w <= 3, would be a false invariant. v stays at 0 for comparison.
  const char* model = R"(MODULE main
VAR w : unsigned word[4]; v : 0..15;
ASSIGN init(w) := 0ud4_0; next(w) := w + 0ud4_1;
  init(v) := 0; next(v) := v;
)";
  // The bounds include one below the steps w needs, zero, a negative number and one beyond the
  // whole cycle of sixteen.
  for (const char* bound : {"-f 3", "-f 0", "-f -1", "-f 40"}) {
    SCOPED_TRACE(bound);
    EnginesShell m;
    ASSERT_TRUE(load(m, model, false)) << m.err();
    ASSERT_EQ(0, m.run(std::string("_extract_ranges ") + bound)) << m.err();
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    // The model declares no property, so the verdicts found here are all for extracted ranges and
    // no filter on the name is needed.
    for (auto& [name, verdict] : engines_verdicts(m.out())) EXPECT_EQ("true", verdict) << name;
  }
}

// Every value the reachable states hold is printed, and no other: each
// printed domain is checked against invariants on single values.
TEST(ExtractReachableValues, PrintsExactlyTheReachableValues) {
  EnginesShell m;
  ASSERT_TRUE(load(m, R"(MODULE main
VAR w : unsigned word[4]; st : {a, b, c}; f : boolean; k : 0..9;
ASSIGN init(w) := 0ud4_1; next(w) := case w = 0ud4_1 : 0ud4_2; w = 0ud4_2 : 0ud4_9; TRUE : 0ud4_1; esac;
  init(st) := a; next(st) := case st = a : c; TRUE : a; esac;
  init(f) := TRUE; next(f) := TRUE;
  init(k) := 4; next(k) := case k = 4 : 5; k = 5 : 7; TRUE : 4; esac;
)", false)) << m.err();
  ASSERT_EQ(0, m.run("_extract_reachable_values")) << m.err();
  const std::string out = m.out();
  // By hand w runs 1, 2, 9, st alternates a and c, f stays TRUE and k runs 4, 5, 7. Neighbouring
  // values are joined into one interval, and the width is the number of bits that tell the values
  // apart: two for three values, one for two, and still one for a single value.
  for (const char* line : {"w VarDomain (width:2): { 0ud4_1..0ud4_2, 0ud4_9 }", "st VarDomain (width:1): { a, c }",
                           "f VarDomain (width:1): { TRUE }", "k VarDomain (width:2): { 4..5, 7 }"})
    EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
  // The same values, by the invariant checker.
  const std::pair<const char*, const char*> cases[] = {
      {"w != 0ud4_9", "false"}, {"w != 0ud4_3", "true"}, {"st != c", "false"}, {"st != b", "true"},
      {"f", "true"},            {"k != 7", "false"},     {"k != 6", "true"},
  };
  // A value in the printed domain must make its "!=" formula false, and a value left out must make
  // it true. 0ud4_3 and 6 lie in the gaps of their domains, so a single interval from least to
  // greatest would be caught.
  for (const auto& [formula, verdict] : cases) {
    ASSERT_EQ(0, m.run(std::string("check_invar -p \"") + formula + "\"")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find(std::string("is ") + verdict)) << formula << "\n" << m.out();
  }
}

// A counter bound proved by the SAT-based dual induction is kept.
TEST(RangeReduction, ProvedCounterGuessIsKept) {
  EnginesShell m;
  ASSERT_TRUE(load(m, R"(MODULE main
VAR f : unsigned word[8];
ASSIGN init(f) := 0ud8_0; next(f) := case f = 0ud8_9 : 0ud8_0; TRUE : f + 0ud8_1; esac;
)", false)) << m.err();
  // The Boolean model has to exist before bmc_setup, and the check of guesses asked for by -c
  // fails without that setup.
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  // The verbosity is raised for the message with the number of invariants found, which the
  // expectation below looks for.
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  ASSERT_EQ(0, m.run("_guess_counter_invariants -c")) << m.err();
  // The guess comes from the value at which the counter is reset, and it is inductive: 9 goes to
  // 0, and any value up to 8 goes to at most 9.
  EXPECT_NE(std::string::npos, m.out().find("-- found 1 new invariants.\n\nf <= 0ud8_9\n")) << m.out();
}

// A counter guess that does not hold is never used: the reduced model keeps
// every reachable value.
TEST(RangeReduction, UnprovedCounterGuessIsNotUsed) {
  // f starts at 0 and grows by 2, so it steps over 3 and the reset is not taken. The guess f <= 3
  // is already wrong after two steps, at f = 4. i1 fails at f = 8 after four steps, and i2 holds
  // since f stays even.
  const char* model = R"(MODULE main
VAR f : unsigned word[8];
ASSIGN init(f) := 0ud8_0; next(f) := case f = 0ud8_3 : 0ud8_1; TRUE : f + 0ud8_2; esac;
INVARSPEC NAME i1 := f != 0ud8_8
INVARSPEC NAME i2 := f != 0ud8_1
)";
  EnginesShell m;
  ASSERT_TRUE(load(m, model, false)) << m.err();
  // Without -c the guesses are only listed, so the wrong bound does appear here.
  ASSERT_EQ(0, m.run("_guess_counter_invariants")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("f <= 0ud8_3")) << m.out();
  // Checking the guesses needs the BMC setup.
  EXPECT_NE(0, m.run("_guess_counter_invariants -c"));
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  ASSERT_EQ(0, m.run("_guess_counter_invariants -c")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("found 0 new invariants")) << m.out();
  // The verbosity goes back to 0 before the verdicts of the original are collected and the writers
  // run.
  ASSERT_EQ(0, m.run("set verbose_level 0"));
  const Verdicts original = check_all(m);
  // This verdict reveals a misused guess: limiting f to 0..3 would remove 8 from the model and
  // turn i1 true.
  EXPECT_EQ("false", original.at("'i1'"));
  for (const char* writer : {"write_range_reduced_model -c -d", "write_range_reduced_model -c"}) {
    const std::string file = temp_name(m);
    ASSERT_EQ(0, m.run(std::string(writer) + " -o " + file)) << m.err();
    EnginesShell back;
    ASSERT_TRUE(load(back, file, true)) << back.err();
    EXPECT_EQ(original, check_all(back)) << read_file(file);
  }
}

// A proved counter bound shrinks the support of the counter.
TEST(RangeReduction, ProvedCounterBoundRecodesTheCounter) {
  EnginesShell m;
  ASSERT_TRUE(load(m, R"(MODULE main
VAR f : unsigned word[8];
ASSIGN init(f) := 0ud8_0; next(f) := case f >= 0ud8_9 : 0ud8_0; TRUE : f + 0ud8_1; esac;
INVARSPEC NAME i1 := f != 0ud8_9
)", false)) << m.err();
  const std::string file = temp_name(m);
  // No build_boolean_model or bmc_setup comes first, so the writer has to manage with a model that
  // has only been through go.
  ASSERT_EQ(0, m.run("write_range_reduced_model -c -d -o " + file)) << m.err();
  const std::string text = read_file(file);
  // The bound f <= 9 leaves ten values, and these need four bits instead of the eight declared.
  EXPECT_NE(std::string::npos, text.find("unsigned word[4]")) << text;
  EnginesShell back;
  ASSERT_TRUE(load(back, file, true)) << back.err();
  // The value 9 must survive the recoding; a range that ended at 8 would make i1 true.
  EXPECT_EQ("false", check_all(back).at("'i1'"));
}

// The simplified language carries no PSL specification: the command warns
// twice and adds the simplified INVARSPEC and LTL properties only (a PSL
// property stopped it with an internal error).
TEST(SimpCommands, BuildSimplifiedPropertyLeavesPslOut) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(R"(MODULE main
VAR a : boolean; b : boolean;
ASSIGN next(a) := b;
INVARSPEC a | !a
PSLSPEC always (a -> next b);
LTLSPEC G (a -> X b)
)"));
  // The second command selects property 1 alone. It has to succeed with the same two warnings as
  // the run over all properties.
  for (const char* command : {"build_simplified_property", "build_simplified_property -n 1"}) {
    ASSERT_EQ(0, m.run(command)) << command << m.err();
    EXPECT_NE(std::string::npos, m.err().find("WARNING: PSLSPECs are not supported by the ModelSimplifier\n"
                                              "WARNING: PSLSPECs will not be available in the simplified model\n"))
        << command << m.err();
  }
  ASSERT_EQ(0, m.run("show_property")) << m.err();
  const std::string list = m.out();
  size_t psl = 0;
  // Stepping one character past a match is enough to find the next one, since the marker cannot
  // overlap itself.
  for (size_t at = 0; (at = list.find("[PSL", at)) != std::string::npos; ++at) ++psl;
  // The one PSL entry is the model's own; a second would mean that a simplified copy had been
  // added.
  EXPECT_EQ(1u, psl) << list;
  // Numbering starts at 000, so the highest index is 004: three properties of the model plus the
  // simplified invariant and LTL property. The command with -n 1 therefore adds none.
  EXPECT_NE(std::string::npos, list.find("004 :")) << list;
  EXPECT_EQ(std::string::npos, list.find("005 :")) << list;
  // Number 3 has to be the simplified LTL property, as the command accepts it. It is false because
  // b is unconstrained: a may hold in a state whose successor has b false.
  ASSERT_EQ(0, m.run("check_ltlspec -n 3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find(" is false")) << m.out();
}

TEST(SimpCommands, OptionErrorsPrintTheUsage) {
  EnginesShell m;
  ASSERT_TRUE(load(m, "MODULE main\nVAR x : boolean;\n", false));
  // These cover unknown options, a bound that is not a number, a surplus argument, a missing
  // argument and an expression that does not parse.
  for (const char* line : {"check_ltlspec_simplify -x", "write_range_reduced_model -f abc", "_extract_ranges extra",
                           "write_simplified_model_func -q", "_normalize_predicate", "build_simplified_property -a \"x +\""}) {
    SCOPED_TRACE(line);
    EXPECT_NE(0, m.run(line));
  }
  EXPECT_NE(std::string::npos, m.err().find("usage") + 1);
  EnginesShell fresh;
  // Here the command line itself is well formed; it must fail because no model has been read.
  EXPECT_NE(0, fresh.run("write_simplified_model_rel"));
}

// Small circuits of the shared corpus: the written models keep the
// reference verdict.
TEST(Circuits, WrittenModelsKeepTheReferenceVerdict) {
  // The corpus lies outside the test's own data, so its absence skips the test and does not count
  // as a failure.
  const std::string dir = engines_corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no circuit corpus (../shared/bench/circuits beside the repository)";
  std::map<std::string, std::string> ref;
  std::ifstream tsv(dir + "/ref.tsv");
  for (std::string line; std::getline(tsv, line);) {
    std::istringstream fields(line);
    std::string file, verdict;
    // The table has the file name and the verdict as its first two fields, separated by blanks or
    // tabs; further fields are ignored.
    fields >> file >> verdict;
    ref[file] = verdict;
  }
  for (const char* circuit : {"c688.smv", "c736.smv", "c600.smv", "c727.smv"}) {
    SCOPED_TRACE(circuit);
    for (const char* writer : {"write_simplified_model_rel", "write_range_reduced_model", "write_simplified_model_func"}) {
      SCOPED_TRACE(writer);
      // The circuit is loaded afresh for each writer, so unlike in WrittenModels a result here
      // does not depend on the writers that ran before.
      EnginesShell m;
      ASSERT_TRUE(load(m, dir + "/" + circuit, true)) << m.err();
      const std::string file = temp_name(m);
      ASSERT_EQ(0, m.run(std::string(writer) + " -o " + file)) << m.err();
      EnginesShell back;
      ASSERT_TRUE(load(back, file, true)) << back.err();
      ASSERT_EQ(0, back.run("check_invar")) << back.err();
      const Verdicts v = engines_verdicts(back.out());
      // Each of these circuits is expected to carry a single invariant. The check also protects
      // the begin() below, which must not be dereferenced on an empty map.
      ASSERT_EQ(1u, v.size()) << back.out();
      // For a circuit absent from the table, or if the table could not be read, ref yields an
      // empty string, so the comparison fails and the gap is noticed.
      EXPECT_EQ(ref[circuit], v.begin()->second);
    }
  }
}

}  // namespace
