// Options (setting, reading, errors, usage text) and the handle interface
// (errors, witness and statistics arrays, initial clauses, bound callback).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Options.h"
#include "ic3lib/Witness.h"

using zorlic3::Options;

namespace {

// Turns a rejected set into its message so that a test can compare it in one line; an empty result
// means the option was accepted.
std::string error_of(Options& o, const std::string& n, const std::string& v) {
  try {
    o.set(n, v);
  } catch (const Options::error& e) {
    return e.what();
  }
  return "";
}

TEST(Options, SetGetAndErrors) {
  Options o;
  EXPECT_EQ(error_of(o, "-v", "3"), "");
  EXPECT_EQ(o.verb, 3);
  // The message repeats the spelling the caller used, so both names of the option are tried.
  // Neither failure may disturb the 3 stored before.
  EXPECT_EQ(error_of(o, "-verb", ""), "missing argument for option-verb");
  EXPECT_EQ(error_of(o, "-v", ""), "missing argument for option-v");
  EXPECT_EQ(o.verb, 3);
  // The value is read as a number, nonzero meaning true, so the word "true" gives false. It comes
  // after "2", so the last row shows the field really being cleared.
  const std::pair<const char*, bool> relind[] = {{"0", false}, {"2", true}, {"true", false}};
  for (auto [v, want] : relind) {
    o.set("-ic3-relind", v);
    EXPECT_EQ(o.ic3_relind, want) << v;
  }
  // Unlike -v, this option accepts an empty argument.
  EXPECT_EQ(error_of(o, "-paramic3-params-list", ""), "");
  EXPECT_EQ(error_of(o, "-a", "l2s-ic3"), "");
  EXPECT_EQ(error_of(o, "-a", "l2s-bmc"), "unknown algorithm `l2s-bmc'");
  EXPECT_EQ(o.algorithm, "l2s-ic3");
  EXPECT_EQ(error_of(o, "-s", "cdcl-plain"), "unknown solver `cdcl-plain'");
  EXPECT_EQ(error_of(o, "-nope", "1"), "unknown option `-nope'");
  // Untouched by the sets above, so these reads show the defaults.
  Options fresh;
  EXPECT_EQ(fresh.get("-maxdepth"), "0");
  EXPECT_EQ(fresh.get("-k"), "0");
  EXPECT_EQ(fresh.get("-paramic3-params-prob-err"), "0");
  EXPECT_EQ(fresh.get("-s"), "lumisat");
  EXPECT_THROW(fresh.get("-a"), Options::error);
  Options copy = o;  // a copy reads its own fields
  EXPECT_EQ(copy.get("-v"), "3");
  std::ostringstream u;
  fresh.usage(u, "");
  std::string text = u.str();
  // With start position 0, rfind can match only at the very beginning, which makes this a
  // starts-with check.
  EXPECT_EQ(text.rfind("  -a ALGORITHM : select algorithm to use. Available algorithms:\n", 0), 0u);
  EXPECT_NE(text.find("  -aic3-ref-bmc B, -z B : if nonzero, use BMC for abstraction refinement in aic3 [default: 1]\n"),
            std::string::npos);
  EXPECT_LT(text.find("-aic3-ref-bmc "), text.find("-verb "));
  EXPECT_THROW(fresh.parse({"-h"}), Options::error);
}

TEST(Handle, ErrorsAndResults) {
  // Prove results used below: -1 for an error, 0 when the property holds, 1 when it is violated.
  EXPECT_EQ(zorlic3_prove(nullptr, 0), -1);
  EXPECT_EQ(zorlic3_last_error(nullptr), nullptr);
  zorlic3_handle* h = zorlic3_new();
  EXPECT_EQ(zorlic3_prove(h, 0), -1);  // nothing loaded
  EXPECT_EQ(zorlic3_get_witness(h), nullptr);
  EXPECT_EQ(zorlic3_get_stats(h), nullptr);
  EXPECT_STREQ(zorlic3_last_error(h), "no prover available");
  EXPECT_EQ(zorlic3_set_option(h, "-a", "foo"), -1);
  EXPECT_STREQ(zorlic3_last_error(h), "unknown algorithm `foo'");
  EXPECT_STREQ(zorlic3_get_option(h, "-k"), "0");
  // A latch that follows its input; bad = latch: violated at step 1.
  ic3test::Circuit c("aag 2 1 1 0 0 1\n2\n4 2\n4\n");
  ASSERT_EQ(c.err, "");
  ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
  EXPECT_EQ(zorlic3_load_aiger(h, c.a), -1);  // only once
  // The circuit has a single property, index 0, so 1 and -1 are both out of range. These refusals
  // leave the handle usable for the real run below.
  EXPECT_EQ(zorlic3_prove(h, 1), -1);
  EXPECT_EQ(zorlic3_prove(h, -1), -1);
  std::vector<int> bounds;
  // The lambda captures nothing, so it converts to a plain function pointer; the vector travels
  // through the user pointer and must outlive the proofs.
  zorlic3_set_search_bound_callback(
      h, [](int b, void* u) { static_cast<std::vector<int>*>(u)->push_back(b); }, &bounds);
  ASSERT_EQ(zorlic3_prove(h, 0), 1);
  int* w = zorlic3_get_witness(h);
  ASSERT_NE(w, nullptr);
  auto groups = zorlic3::zorlic3_witness_groups(w);
  // The groups are still read after this, so they must not point into the freed array.
  zorlic3_free_memory(w);
  std::string why;
  EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, groups, "b0"), why)) << why;
  char** st = zorlic3_get_stats(h);
  ASSERT_NE(st, nullptr);
  int n = 0;
  std::string last;
  // Names and values alternate until a null name. Each string is freed on its own, after its name
  // is copied, and indexing keeps st intact for the final free.
  for (; st[n]; n += 2) {
    last = st[n];
    zorlic3_free_memory(st[n]);
    zorlic3_free_memory(st[n + 1]);
  }
  zorlic3_free_memory(st);
  EXPECT_EQ(last, "memory_used_mb");
  // The initial clause "latch is true" makes the violation immediate (step 0).
  int clauses[] = {4, 0, 0};
  EXPECT_EQ(zorlic3_set_init_clauses(h, clauses), 0);
  // A zero ends each clause and a further zero ends the list: {4, 0, 0} is one clause, while here
  // the leading zero closes a clause with no literals.
  int bad[] = {0, 4, 0, 0};
  EXPECT_EQ(zorlic3_set_init_clauses(h, bad), -1);
  EXPECT_STREQ(zorlic3_last_error(h), "empty initial clause");
  int none[] = {0, 0};
  EXPECT_EQ(zorlic3_set_init_clauses(h, none), 0);
  // With the latch stuck at 0 the property holds; the invariant comes back.
  zorlic3_free(h);
  // The latch's next value is latch AND input, so from 0 it stays 0 whatever the input does.
  ic3test::Circuit safe("aag 3 1 1 0 1 1\n2\n4 6\n4\n6 4 2\n");
  ASSERT_EQ(safe.err, "");
  h = zorlic3_new();
  ASSERT_EQ(zorlic3_load_aiger(h, safe.a), 0);
  zorlic3_set_search_bound_callback(
      h, [](int b, void* u) { static_cast<std::vector<int>*>(u)->push_back(b); }, &bounds);
  // Drops the bounds recorded by the first handle, which would otherwise satisfy the check below.
  bounds.clear();
  ASSERT_EQ(zorlic3_prove(h, 0), 0);
  EXPECT_FALSE(bounds.empty());
  w = zorlic3_get_witness(h);
  ASSERT_NE(w, nullptr);
  zorlic3_free_memory(w);
  char* help = zorlic3_get_options_help(h);
  ASSERT_NE(help, nullptr);
  EXPECT_NE(std::string(help).find("-verb N, -v N"), std::string::npos);
  zorlic3_free_memory(help);
  zorlic3_free(h);
}

}  // namespace

// Verbose output goes to the stream the caller sets (the shell's output,
// with its redirection), none of it to the standard output; null sets the
// standard output back.
TEST(Handle, VerboseOutputGoesToTheStreamSet) {
  ic3test::Circuit c("aag 2 1 1 0 0 1\n2\n4 2\n4\n");
  ASSERT_EQ(c.err, "");
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  zorlic3_handle* h = zorlic3_new();
  // Set before loading, because loading already prints the model line.
  ASSERT_EQ(zorlic3_set_output(h, file), 0);
  ASSERT_EQ(zorlic3_set_option(h, "-v", "2"), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
  EXPECT_EQ(zorlic3_prove(h, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::fflush(file);
  // The stream stands at its end after the writes; it must be flushed and repositioned before it
  // can be read.
  std::rewind(file);
  std::string text;
  // An int keeps EOF distinct from every character value.
  for (int ch; (ch = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(ch));
  EXPECT_NE(text.find("initialized model with 1 latches"), std::string::npos) << text;
  EXPECT_NE(text.find("found counterexample"), std::string::npos) << text;
  zorlic3_free(h);
  // Closed only after the handle that writes to it is gone.
  std::fclose(file);
  h = zorlic3_new();
  // Moves the output away first, so that the null call has something to undo.
  ASSERT_EQ(zorlic3_set_output(h, stderr), 0);
  ASSERT_EQ(zorlic3_set_output(h, nullptr), 0);
  ASSERT_EQ(zorlic3_set_option(h, "-v", "1"), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("initialized model"), std::string::npos);
  zorlic3_free(h);
}
