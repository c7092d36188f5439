// The back ends behind the model commands: encode_variables with and without
// -n, the boolean FSM's clean-up on failure, the partition method of the BDD
// FSM, the boolean model writer with its reordering report, and print_usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/tests/fsm/ModelRoadEnv.h"

namespace {

// Loads small SMV texts through the fixture's load(), which runs the listed commands, then calls
// back-end functions directly on the resulting environment. The results are judged by status
// flags, return codes and text, the text coming either from the fixture's err() and out() or from
// a FILE that is rewound and read back. Calls that may raise a checker error are wrapped in
// guarded(), which answers whether they completed. Order matters throughout: encoders and FSMs can
// be fetched with get<>() only after the commands that make them have run.
const char kBooleans[] = "MODULE main\nVAR a : boolean;\nIVAR b : boolean;\nTRANS next(a) = b\n";
// Three values need two bits, so this model has a variable that is not boolean, and the set {p, r}
// makes the assignment nondeterministic.
const char kEnum[] = "MODULE main\nVAR s : {p, q, r};\nASSIGN next(s) := case s = p : q; TRUE : {p, r}; esac;\n";

class BackEndTest : public ModelRoadEnv {
 protected:
  // A file that cannot be opened gives "<missing>", which stays distinct from an empty file's "".
  // The character is held in an int so that EOF differs from a 0xFF byte.
  std::string read_file(const std::string& name) {
    std::string out;
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) return "<missing>";
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
  }
};

TEST_F(BackEndTest, EncodeOnlyIfNeededSkipsBddVariablesOfBooleanModels) {
  struct Case {
    const char* model;
    const char* command;
    bool committed;
  };
  // Only the pair of a purely boolean model and -n leaves the BDD encoding without the layer;
  // kEnum is committed in spite of -n.
  const Case cases[] = {
      {kBooleans, "encode_variables -n", false},
      {kBooleans, "encode_variables", true},
      {kEnum, "encode_variables -n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + c.command);
    // gtest sets the fixture up once per test, so the loop renews it by hand to give each case an
    // environment without the previous model.
    TearDown();
    SetUp();
    ASSERT_TRUE(load(c.model, {c.command}));
    // The status flag is 1 in the three cases, so it cannot tell whether BDD variables exist; the
    // layer has to be asked for separately.
    EXPECT_EQ(CompileStatus_get_encode_variables(env), 1);
    EXPECT_EQ(BaseEnc_layer_occurs(get<BddEnc>(ENV_BDD_ENCODER), "model"), c.committed);
    std::FILE* msg = std::tmpfile();
    EXPECT_EQ(Compile_check_bdd_encoding_built(env, msg), c.committed ? 0 : 1);
    std::rewind(msg);
    std::string text;
    for (int ch; (ch = std::fgetc(msg)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(msg);
    EXPECT_EQ(text, c.committed ? ""
                                : "The \"encode_variable\" must be called without the \"-n\" option to construct "
                                  "the BDD variables.\n");
  }
}

TEST_F(BackEndTest, FailedBooleanFsmRemovesTheDeterminizationLayer) {
  // k is mentioned in no constraint; its declaration alone is enough for the refusal.
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\n k : integer;\nTRANS next(a) = a\n",
                   {"encode_variables", "build_flat_model"}));
  EXPECT_NE(run("build_boolean_model"), 0);
  EXPECT_NE(err().find("Impossible to build a boolean FSM with infinite precision variables"), std::string::npos)
      << err();
  // A failed build may leave nothing half done: the layer is gone, no FSM is stored and the flag
  // stays 0.
  EXPECT_FALSE(SymbTable_has_layer(get<SymbTable>(ENV_SYMB_TABLE), "determ"));
  EXPECT_EQ(get<SexpFsm>(ENV_BOOL_FSM), nullptr);
  EXPECT_EQ(CompileStatus_get_build_bool_model(env), 0);
}

TEST_F(BackEndTest, BddFsmMethodIsStoredOrKept) {
  ASSERT_TRUE(load(kEnum, {"encode_variables"}));
  // The stored method 2 survives the keep constant, while an explicit 0 replaces it. Zero is
  // therefore a real method and must not be taken to mean "unchanged".
  set_partition_method(env, 2);
  EXPECT_EQ(Compile_create_bdd_fsm(env, COMPILE_KEEP_PARTITION_METHOD), 0);
  EXPECT_EQ(get_partition_method(env), 2);
  EXPECT_EQ(Compile_create_bdd_fsm(env, 0), 0);
  EXPECT_EQ(get_partition_method(env), 0);
  EXPECT_EQ(CompileStatus_get_build_model(env), 1);
  // The rebuilt FSM (and the trace executors over it) replace the old ones.
  ASSERT_EQ(run("check_invar -p \"s != r\""), 0) << err();
  EXPECT_EQ(run("execute_traces"), 0) << err();
}

TEST_F(BackEndTest, BooleanModelIsWrittenAndReorderingsReportedOnce) {
  ASSERT_TRUE(load(kEnum, {"encode_variables", "build_flat_model", "build_boolean_model"}));
  // Both files start empty, so any text found in them later was written by the calls below.
  const std::string model_file = write_temp("");
  const std::string order_file = write_temp("");
  ASSERT_EQ(run("set output_order_file " + order_file), 0);
  ASSERT_EQ(run("dynamic_var_ordering -f sift"), 0) << err();
  BddEnc* enc = get<BddEnc>(ENV_BDD_ENCODER);
  // Read before writing, because the writer quotes this count in its message and resets it to 0.
  const int reorderings = BddEnc_get_reordering_count(enc);

  std::FILE* out = std::fopen(model_file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(guarded([&] { EXPECT_EQ(Compile_write_boolean_model(env, model_file.c_str(), out), 0); }));
  std::fclose(out);
  const std::string written = read_file(model_file);
  EXPECT_NE(written.find("MODULE main"), std::string::npos) << written;
  // A bit of s is declared in place of s itself, which shows that the output is over booleans.
  EXPECT_NE(written.find("s.0 : boolean;"), std::string::npos) << written;
  EXPECT_GT(reorderings, 0) << "the forced sifting counts as a reordering";
  if (reorderings > 0) {
    EXPECT_EQ(err(), std::to_string(reorderings) + " reordering(s) occurred. Dumped variable ordering to '" +
                         order_file + "'\n");
    EXPECT_NE(read_file(order_file), "");
  }
  EXPECT_EQ(BddEnc_get_reordering_count(enc), 0);

  // With the count back at 0, a second write has no reordering to report and must leave err()
  // empty.
  out = std::fopen(model_file.c_str(), "w");
  EXPECT_TRUE(guarded([&] { EXPECT_EQ(Compile_write_boolean_model(env, model_file.c_str(), out), 0); }));
  std::fclose(out);
  EXPECT_EQ(err(), "");
}

TEST_F(BackEndTest, UsageReportsBddStatisticsThenTheFsmOrWhyNot) {
  ASSERT_TRUE(load(kBooleans, {"encode_variables"}));
  std::FILE* file = std::tmpfile();
  OStream* stream = OStream_create(file);
  // The stream is flushed before the FILE is read, or buffered text would be missed. The last
  // rewind makes the next report start at the beginning again; the file is not truncated, so
  // checks on later reports look for substrings only.
  auto report = [&] {
    EXPECT_TRUE(guarded([&] { EXPECT_EQ(Compile_print_usage(env, stream), 0); }));
    OStream_flush(stream);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::rewind(file);
    return text;
  };
  const std::string rule(70, '#');
  std::string text = report();
  EXPECT_EQ(text.rfind(rule + "\n", 0), 0u) << text;
  EXPECT_NE(text.find(rule + "\nBDD statistics\n--------------------\nBDD nodes allocated: "), std::string::npos);
  EXPECT_EQ(err(), "The BddFsm has not been built. Use the command \"go\" to build it.\n");

  // The FSM is still not built here, yet the cone of influence warning appears instead of the
  // message about "go".
  set_cone_of_influence(env);
  report();
  EXPECT_EQ(err(),
            "WARNING: Model Statistics is not currently available\nif cone of influence reduction has been enabled.\n");
  unset_cone_of_influence(env);

  ASSERT_EQ(run("build_model"), 0) << err();
  text = report();
  EXPECT_EQ(err(), "");
  EXPECT_NE(text.find("Statistics on BDD FSM machine."), std::string::npos) << text;
  // The FILE outlives its wrapper, so it is closed exactly once, by the fclose below.
  OStream_destroy_keep_stream(stream);
  std::fclose(file);
}

TEST_F(BackEndTest, FsmPredicatesCoverSectionsAndAssignments) {
  // One predicate comes from a section (INVAR) and one from an assignment; both must be listed.
  ASSERT_TRUE(load("MODULE main\nVAR s : {p, q, r};\n n : 0..3;\nASSIGN next(n) := 2;\nINVAR s != r\n",
                   {"encode_variables"}));
  std::FILE* file = std::tmpfile();
  // The predicates are looked for in out(), not in the FILE passed here.
  EXPECT_TRUE(guarded([&] { Compile_print_fsm_stats(env, nullptr, file, true); }));
  std::fclose(file);
  EXPECT_EQ(out().rfind("\nFSM consists of the following Predicates:\n", 0), 0u) << out();
  EXPECT_NE(out().find("\ns != r\n\n"), std::string::npos) << out();
  EXPECT_NE(out().find("\nnext(n) := 2\n\n"), std::string::npos) << out();
  EXPECT_EQ(out().substr(out().size() - 2), "\n\n");
}

}  // namespace
