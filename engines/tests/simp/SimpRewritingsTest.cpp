// Predicate abstraction over input-only clusters: the abstracted model keeps
// its fairness and COMPUTE sections and its LTL verdicts, and the cleanup
// removes what became unused (a state variable with its warning).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "engines/core/simp/simpHierarchy.h"
#include "engines/tests/EnginesShell.h"

namespace {

// The verdicts follow from the text: l1 is true because JUSTICE s drops paths where s holds
// finitely often, l2 is true because (3 + 1) mod 4 is 0, and l3 is false because s starts FALSE.
// Nothing reads u, so it is there for the cleanup to remove. The inputs a and b meet only in a =
// b.
const char* kModel = R"(MODULE main
IVAR a : 0..3; b : 0..3;
VAR s : boolean; c : 0..3; u : boolean;
ASSIGN init(s) := FALSE; next(s) := a = b;
  init(c) := 0; next(c) := (c + 1) mod 4;
JUSTICE s
COMPUTE NAME k := MIN [ c = 0, c = 2 ]
LTLSPEC NAME l1 := G F s
LTLSPEC NAME l2 := G (c = 3 -> X c = 0)
LTLSPEC NAME l3 := G s
)";

// A file that cannot be opened gives an empty string, so a missing file shows up in the callers as
// text that was not found.
std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses EXPECT, not ASSERT, because a function that returns a value cannot contain the bare return
// that ASSERT expands to.
std::map<std::string, std::string> ltl_verdicts(EnginesShell& m) {
  EXPECT_EQ(0, m.run("check_ltlspec")) << m.err();
  return engines_verdicts(m.out());
}

TEST(PredicateAbstraction, KeepsFairnessComputeAndVerdicts) {
  EnginesShell m;
  // With this setting the verdict map is keyed by property name, quotes included, which the lookup
  // of 'l1' below depends on. It has to be set before the check prints its results.
  ASSERT_EQ(0, m.run("set prop_print_method name"));
  ASSERT_TRUE(m.read_model(kModel));
  ASSERT_EQ(0, m.run("go")) << m.err();
  const auto original = ltl_verdicts(m);
  ASSERT_EQ(3u, original.size());
  EXPECT_EQ("true", original.at("'l1'"));
  // The empty temporary file just provides a path; the flat model is written over it below.
  const std::string file = m.write_temp("");
  // The library calls run inside guarded, so an error in them comes back as false with its text in
  // err() and ends this test alone.
  ASSERT_TRUE(m.guarded([&] {
    PellumEnv* env = m.env();
    auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    // The abstraction reads these clusters, so they are freed after it returns and not before.
    std::vector<SimpCluster> clusters = simp_compute_pred_clusters(env, fh);
    SimpPredMap map;
    FlatHierarchy* abs = simp_predicate_abstraction(env, PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), fh, clusters,
                                                   Enc_get_bdd_encoding(env), &map);
    simp_free_pred_clusters(clusters);
    // One predicate is abstracted, a = b. The comparisons on c are over a state variable, outside
    // the input-only clusters, and add no entry.
    EXPECT_EQ(1u, map.order.size());
    // The table is fetched while the hierarchy is alive, because it is needed once more after the
    // hierarchy is gone: the two are released separately, hierarchy first.
    SymbTable* st = FlatHierarchy_get_symb_table(abs);
    std::FILE* out = std::fopen(file.c_str(), "w");
    Compile_write_flat_model(env, out, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", abs, false);
    std::fclose(out);
    FlatHierarchy_destroy(abs);
    SymbTable_destroy(st);
  })) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("WARNING! I'm going to remove 'u' variable")) << m.err();
  const std::string text = read_file(file);
  for (const char* section : {"COMPUTE", "PA_"}) EXPECT_NE(std::string::npos, text.find(section)) << text;
  // Either keyword is accepted for the fairness section; what matters is that the constraint on s
  // is still written after it.
  EXPECT_TRUE(text.find("FAIRNESS\n s") != std::string::npos || text.find("JUSTICE\n s") != std::string::npos) << text;
  EXPECT_EQ(std::string::npos, text.find("u : boolean")) << text;
  // A second shell reads the written file from scratch, so the verdicts below come from the text
  // alone and not from state left in the first shell.
  EnginesShell back;
  ASSERT_EQ(0, back.run("set prop_print_method name"));
  ASSERT_EQ(0, back.run("read_model -i " + file)) << back.err() << text;
  ASSERT_EQ(0, back.run("go")) << back.err() << text;
  // The normalised copy names no properties: compare in file order.
  std::vector<std::string> a, b;
  // The names are dropped here, since the copy has none to match them with.
  for (auto& [k, v] : original) a.push_back(v);
  ASSERT_EQ(0, back.run("check_ltlspec")) << back.err();
  const std::string out = back.out();
  // Each match marks one result line. Adding 4 skips the word between blanks, so the next four
  // characters are either "true" or something counted as "false". The increment moves past the
  // current match; without it the search would find the same line forever.
  for (size_t at = 0; (at = out.find("-- specification", at)) != std::string::npos; ++at)
    b.push_back(out.compare(out.find(" is ", at) + 4, 4, "true") == 0 ? "true" : "false");
  // Sorting makes this a comparison of how many verdicts of each kind there are: one "false" and
  // two "true" are expected on both sides.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b) << out << text;
}

// Writes the hierarchy the rewriting makes of the environment's hierarchy;
// the written model's LTL and invariant verdicts (by value, in any order).
template <class F> std::vector<std::string> rewritten_verdicts(EnginesShell& m, F&& rewrite, std::string* text) {
  const std::string file = m.write_temp("");
  EXPECT_TRUE(m.guarded([&] {
    PellumEnv* env = m.env();
    // The rewriting returns a hierarchy that this function owns. It is written out and then
    // destroyed together with its symbol table, so the callback must not return the environment's
    // own hierarchy.
    FlatHierarchy* out = rewrite(env, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY));
    SymbTable* st = FlatHierarchy_get_symb_table(out);
    std::FILE* f = std::fopen(file.c_str(), "w");
    Compile_write_flat_model(env, f, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", out, false);
    std::fclose(f);
    FlatHierarchy_destroy(out);
    SymbTable_destroy(st);
  })) << m.err();
  *text = read_file(file);
  // Failures from here on are recorded without leaving the function, so the caller still gets a
  // vector and its comparison fails with the model text.
  EnginesShell back;
  EXPECT_EQ(0, back.run("read_model -i " + file)) << back.err() << *text;
  EXPECT_EQ(0, back.run("go")) << back.err() << *text;
  std::vector<std::string> v;
  // The output is parsed right after each command, before the next one runs. Values of both kinds
  // go into one vector, so a caller must collect its reference verdicts with the same two
  // commands.
  for (const char* cmd : {"check_ltlspec", "check_invar"}) {
    EXPECT_EQ(0, back.run(cmd)) << back.err();
    for (auto& [k, x] : engines_verdicts(back.out())) v.push_back(x);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// The inputs i and j occur only in i & j, so that expression can take either value at any step and
// one fresh input can stand for it. The verdicts to keep are two false and two true: F x fails if
// i & j stays false, G (x -> X x) holds since x is never reset, c < 3 fails after three steps with
// k true, and c < 4 holds by range.
TEST(FreeInputPropagation, ReplacesFreeSubexpressionsKeepingVerdicts) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
IVAR i : boolean; j : boolean; k : boolean;
VAR x : boolean; c : 0..3;
ASSIGN init(x) := FALSE; next(x) := (i & j) | x;
  init(c) := 0; next(c) := case k : (c + 1) mod 4; TRUE : c; esac;
LTLSPEC F x
LTLSPEC G (x -> X x)
INVARSPEC c < 3
INVARSPEC c < 4
)"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  std::vector<std::string> original;
  for (const char* cmd : {"check_ltlspec", "check_invar"}) {
    ASSERT_EQ(0, m.run(cmd)) << m.err();
    for (auto& [k, x] : engines_verdicts(m.out())) original.push_back(x);
  }
  // Sorted because the helper returns its verdicts sorted; the vectors are compared element by
  // element.
  std::sort(original.begin(), original.end());
  std::vector<std::pair<Node*, Node*>> map;
  std::string text;
  // The lambda hands the address of the local map to the rewriting, so the replacements can be
  // counted after the call.
  const auto after = rewritten_verdicts(
      m, [&](PellumEnv* env, FlatHierarchy* fh) { return simp_free_input_propagation(env, fh, &map); }, &text);
  EXPECT_EQ(original, after) << text;
  // Just i & j is replaced. The input k is already a lone variable, so it gets no entry.
  EXPECT_EQ(1u, map.size()) << text;
  EXPECT_NE(std::string::npos, text.find("__UP_")) << text;
  // With i & j replaced nothing mentions j any more, and its declaration must have gone from the
  // written model.
  EXPECT_EQ(std::string::npos, text.find("j : boolean")) << text;
}

// Weak abstraction replaces the outside part of a mixed expression; the
// aggressive one the whole expression; a single boolean outside variable
// stays; the map file lists the fresh variables.
TEST(BooleanAbstraction, WeakAndAggressiveRewriting) {
  // One row per mode, with the text expected right after each assignment sign in the written
  // model.
  struct Case {
    bool aggressive;
    const char* v_text;  // the rewritten next(v)
    const char* w_text;  // the rewritten next(w)
  };
  // The cluster is {v, w}. In v & (a | b) the weak mode keeps v and replaces a | b, while w & a
  // stays as it is because its outside part is the single variable a. The aggressive mode replaces
  // both right-hand sides whole. Only the prefix of a fresh name is compared, not what follows it.
  const Case cases[] = {{false, "(v & __BA_", "(w & a)"}, {true, "__AA_", "__AA_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aggressive);
    EnginesShell m;
    ASSERT_TRUE(m.read_model(R"(MODULE main
VAR v : boolean; w : boolean; a : boolean; b : boolean;
ASSIGN init(v) := TRUE; next(v) := v & (a | b);
  init(w) := TRUE; next(w) := w & a;
  next(a) := !a; next(b) := !b;
)"));
    ASSERT_EQ(0, m.run("go")) << m.err();
    const std::string map_name = m.write_temp("");
    std::string text;
    const std::string file = m.write_temp("");
    ASSERT_TRUE(m.guarded([&] {
      PellumEnv* env = m.env();
      auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
      SymbTable* st = FlatHierarchy_get_symb_table(fh);
      Set_t cluster = Set_make_empty();
      SymbTableIter it;
      // Picks the cluster by printed name from the state variables; a and b are left out and so
      // form the outside part. Set_add_member returns the set to go on with, so its result has to
      // be stored.
      for (SymbTable_gen_iter(st, &it, STT_STATE_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
        Node* v = SymbTable_iter_get_symbol(st, &it);
        char* name = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), v);
        if (std::string(name) == "v" || std::string(name) == "w") cluster = Set_add_member(cluster, v);
        // The printer hands over a C string that the caller must free, after the comparisons have
        // used it.
        free(name);
      }
      // The abstraction writes its map to this open stream, and the stream must be closed before
      // the file is read below, or buffered text could be absent.
      std::FILE* map_file = std::fopen(map_name.c_str(), "w");
      FlatHierarchy* out = simp_boolean_abstraction(env, fh, cluster, c.aggressive, map_file);
      std::fclose(map_file);
      Set_release(cluster);
      SymbTable* ost = FlatHierarchy_get_symb_table(out);
      std::FILE* f = std::fopen(file.c_str(), "w");
      Compile_write_flat_model(env, f, ost, SymbTable_get_class_layer_names(ost, nullptr), "MODULE main", out, false);
      std::fclose(f);
      FlatHierarchy_destroy(out);
      SymbTable_destroy(ost);
    })) << m.err();
    text = read_file(file);
    EXPECT_NE(std::string::npos, text.find(std::string("next(v) := ") + c.v_text)) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("next(w) := ") + c.w_text)) << text;
    // The map is written in both modes, so this check does not depend on the row.
    EXPECT_NE(std::string::npos, read_file(map_name).find("ASSIGN __")) << read_file(map_name);
    EnginesShell back;
    // Reading and building the result shows that the fresh variables are declared and the text is
    // a complete model.
    EXPECT_EQ(0, back.run("read_model -i " + file)) << back.err() << text;
    EXPECT_EQ(0, back.run("go")) << back.err() << text;
  }
}

// The model of the cluster tests: the predicates over the integer
// variables join {b, d} through "b + d < 5" (after b and d started apart),
// {i, j} through "i = j"; e stays alone.
const char* kClusterModel = R"(MODULE main
IVAR i : 0..3; j : 0..3;
VAR a : boolean; b : 0..3; c : boolean; d : 0..3; e : 0..3;
ASSIGN init(a) := FALSE; next(a) := b = 2;
  init(b) := 0; next(b) := (b + 1) mod 4;
  init(c) := FALSE; next(c) := d > 1;
  init(d) := 0; next(d) := case i = j : d; TRUE : 3 - d; esac;
  init(e) := 1; next(e) := e;
INVAR b + d < 5
INVARSPEC !(a & c)
)";

// Copies the printed name into a std::string before freeing the printer's buffer, so callers have
// nothing to release.
std::string name_of(PellumEnv* env, Node* v) {
  char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), v);
  std::string out = s;
  free(s);
  return out;
}

// The result is ordered by name, which makes it comparable whatever order the Set_t iterates in.
std::set<std::string> names_of(PellumEnv* env, Set_t set) {
  std::set<std::string> out;
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it))
    out.insert(name_of(env, static_cast<Node*>(Set_get_member(set, it))));
  return out;
}

TEST(PredicateClusters, VariableClustersJoinThroughPredicates) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kClusterModel));
  ASSERT_EQ(0, m.run("go")) << m.err();
  // A set of sets, so neither the order of the clusters nor that of their members matters.
  std::set<std::set<std::string>> clusters;
  ASSERT_TRUE(m.guarded([&] {
    auto* fh = PellumEnv_get<FlatHierarchy>(m.env(), ENV_FLAT_HIERARCHY);
    for (Set_t s : simp_compute_var_clusters(fh)) {
      // The names are copied out first, since the loop owns each returned set and releases it at
      // once.
      clusters.insert(names_of(m.env(), s));
      Set_release(s);
    }
  })) << m.err();
  // The booleans a and c belong to no cluster. d stays apart from i and j although its next value
  // tests i = j, because the predicate itself mentions just i and j.
  const std::set<std::set<std::string>> expected = {{"b", "d"}, {"i", "j"}, {"e"}};
  EXPECT_EQ(expected, clusters);
}

TEST(PredicateClusters, ReportAndClusterModels) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kClusterModel));
  ASSERT_EQ(0, m.run("go")) << m.err();
  const std::string dir = m.write_temp("");
  // Only the unique path is wanted: the file is removed and its name becomes the stem of the
  // output files.
  std::remove(dir.c_str());
  // The reports below keep raw pointers into these strings, so they must stay alive and unchanged
  // until the last write.
  const std::string prefix = dir + "_fsm", cegar = dir + "_cegar", maps = dir + "_map";
  std::string report;
  int clusters = 0;
  // Copies the request to add an output stream, runs the writer and returns the report text.
  // Models and maps go to files named by the prefixes, so a caller may ignore the returned text.
  auto write = [&](const SimpClusterReport& r) {
    const std::string file = m.write_temp("");
    EXPECT_TRUE(m.guarded([&] {
      PellumEnv* env = m.env();
      auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
      SimpClusterReport with_file = r;
      with_file.out = std::fopen(file.c_str(), "w");
      simp_write_pred_clusters_model(env, FlatHierarchy_get_symb_table(fh), PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
                                     fh, with_file);
      std::fclose(with_file.out);
    })) << m.err();
    return read_file(file);
  };
  SimpClusterReport all;
  all.print_predicates = true;
  all.model_prefix = prefix.c_str();
  all.cegar_prefix = cegar.c_str();
  report = write(all);
  EXPECT_EQ(0u, report.find("------------ Predicate Clustering Information ------------\n")) << report;
  EXPECT_NE(std::string::npos, report.find("---- Cluster 0 \n \t [\n")) << report;
  EXPECT_NE(std::string::npos, report.find(" \t Predicates for Cluster 0\n \t (\n")) << report;
  // The number of headings gives the number of clusters, and with it the file names to expect,
  // from _0 up to _(clusters - 1).
  for (size_t at = 0; (at = report.find("---- Cluster ", at)) != std::string::npos; ++at) ++clusters;
  // At least two are needed, because cluster 1 is asked for by number further down.
  ASSERT_GE(clusters, 2) << report;
  // Starts 60 characters before the end, so that a similar rule earlier in the report cannot
  // satisfy the check.
  EXPECT_NE(std::string::npos, report.find("\n--------------------------------------------------\n", report.size() - 60));
  // Every written cluster model and test model reads back and builds; the
  // models carry their cluster's assignments, the test models predicates.
  std::string written;
  for (int n = 0; n < clusters; ++n) {
    for (const std::string& file : {prefix + "_" + std::to_string(n) + ".smv", cegar + "_" + std::to_string(n) + ".smv"}) {
      SCOPED_TRACE(file);
      const std::string text = read_file(file);
      EXPECT_NE(std::string::npos, text.find("MODULE main")) << text;
      // The texts are joined because the parts looked for below may be in the files of different
      // clusters.
      written += text;
      EnginesShell back;
      EXPECT_EQ(0, back.run("read_model -i " + file)) << back.err() << text;
      EXPECT_EQ(0, back.run("go")) << back.err() << text;
      std::remove(file.c_str());
    }
  }
  for (const char* part : {"next(b) := (b + 1) mod 4", "next(e) := e", "PRED (i = j);", "PRED (b + d < 5);", "INVARSPEC TRUE;"})
    EXPECT_NE(std::string::npos, written.find(part)) << part << "\n" << written;
  // Only the chosen numbers are reported; an unknown one reports nothing.
  const std::vector<int> chosen = {1, 7};
  SimpClusterReport some;
  // The report holds a pointer to the vector, which therefore has to outlive the write.
  some.numbers = &chosen;
  report = write(some);
  EXPECT_EQ(std::string::npos, report.find("---- Cluster 0 ")) << report;
  EXPECT_NE(std::string::npos, report.find("---- Cluster 1 ")) << report;
  EXPECT_EQ(std::string::npos, report.find("---- Cluster 7 ")) << report;
  // Boolean abstraction of each cluster model, with its map.
  SimpClusterReport abstracted;
  abstracted.model_prefix = prefix.c_str();
  abstracted.aggressive = true;
  abstracted.map_prefix = maps.c_str();
  write(abstracted);
  for (int n = 0; n < clusters; ++n) {
    const std::string file = prefix + "_" + std::to_string(n) + ".smv";
    EnginesShell back;
    EXPECT_EQ(0, back.run("read_model -i " + file)) << back.err() << read_file(file);
    EXPECT_EQ(0, back.run("go")) << back.err() << read_file(file);
    // Each map takes its cluster's number, as in _0.map beside _0.smv.
    EXPECT_FALSE(read_file(maps + "_" + std::to_string(n) + ".map").empty());
    std::remove(file.c_str());
    std::remove((maps + "_" + std::to_string(n) + ".map").c_str());
  }
  // A model file that cannot be opened stops the loop with the message.
  SimpClusterReport bad;
  // The folder in this path does not exist, so opening the model of cluster 0 already fails.
  const std::string missing = dir + "_no/such/folder";
  bad.model_prefix = missing.c_str();
  // The write helper still expects guarded to succeed: a failed open is reported as a message and
  // a stopped loop, not as an error that escapes.
  report = write(bad);
  EXPECT_NE(std::string::npos, m.err().find("Error: unable to open file '" + missing + "_0.smv'.\nFSM SVM model output is cancelled\n"))
      << m.err();
  EXPECT_EQ(std::string::npos, report.find("---- Cluster 1 ")) << report;
}

}  // namespace
