// The standard plug-ins print one small trace exactly; slices, hidden
// symbols, obfuscation and the range check of the action.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/tests/support/WriteCalls.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

class TracePluginTest : public TraceTestEnv {
 public:
  void SetUp() override {
    TraceTestEnv::SetUp();
    TraceMgr_register_trace(mgr, sample_trace());
    opts = TraceOpt_create_from_env(env);
  }
  void TearDown() override {
    TraceOpt_destroy(opts);
    TraceTestEnv::TearDown();
  }

  std::string print(int plugin, bool defines) {
    TraceOpt_set_show_defines(opts, defines);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin, 0), 0);
    return out();
  }

  std::string text(Node* node) {
    char* t = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), node);
    std::string result = t != nullptr ? t : "";
    std::free(t);
    return result;
  }

  // The listing of a trace as the explainer's description has it, over the
  // values the listing left in the trace (it stores the defines it
  // evaluated), written from the step iterators.
  std::string described_listing(Trace* t, int plugin, bool defines, int level) {
    auto indent = [](int l) { return std::string(2 * static_cast<std::size_t>(std::max(l, 0)), ' '); };
    const int id = Trace_get_id(t);
    std::string expected = indent(level) + "Trace Description: " + Trace_get_desc(t) + " \n" + indent(level) +
                           "Trace Type: Counterexample \n";
    std::map<Node*, Node*> last;
    auto part = [&](TraceStep s, unsigned mask, const std::string& header) {
      TraceStepIter it = Trace_step_iter(t, s, mask);
      bool first = true;
      for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);) {
        if (first && !header.empty()) expected += indent(level + 1) + header + "\n";
        first = false;
        if (!TraceMgr_is_visible_symbol(mgr, symbol, true)) continue;
        if (plugin == 0) {
          auto [at, added] = last.try_emplace(symbol, value);
          if (!added && at->second == value) continue;
          at->second = value;
        }
        expected += indent(level + 1) + "  " + text(symbol) + " = " + text(value) + "\n";
      }
    };
    int k = 1;
    for (TraceStep s = Trace_first_step(t); s != nullptr; s = Trace_step_next(t, s), ++k) {
      const std::string step = std::to_string(id) + "." + std::to_string(k) + " <-";
      if (defines) part(s, TRACE_MASK_STATE_INPUT_DEFINES, "");
      part(s, defines ? TRACE_MASK_INPUT_PART : TRACE_MASK_INPUT_VARS, "-> Input: " + step);
      if (Trace_step_is_loopback(t, s)) expected += indent(level + 1) + "-- Loop starts here\n";
      expected += indent(level + 1) + "-> State: " + step + "\n";
      part(s, defines ? TRACE_MASK_STATE_PART : TRACE_MASK_STATE_FROZEN_VARS, "");
    }
    return expected;
  }

  // Lists the trace last registered with the explainer (0: changes only)
  // at a stream level.
  std::string explained(int plugin, bool defines, int level) {
    OStream* stream = TraceOpt_output_stream(opts);
    TraceOpt_set_show_defines(opts, defines);
    OStream_set_indent_size(stream, level);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin, TraceMgr_get_size(mgr) - 1), 0);
    OStream_set_indent_size(stream, 0);
    return out();
  }

  // Registers the trace and tells whether the explainer lists it as its
  // description says.
  ::testing::AssertionResult listed_as_described(Trace* t, int plugin, bool defines, int level) {
    TraceMgr_register_trace(mgr, t);
    const std::string listed = explained(plugin, defines, level);
    const std::string described = described_listing(t, plugin, defines, level);
    if (listed == described) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "listed:\n" << listed << "\ndescribed:\n" << described;
  }

  TraceOpt* opts = nullptr;
};

struct PluginCase {
  int plugin;
  bool defines;
  const char* expected;
};

// Defines, once evaluated, stay stored: the case that shows them comes after
// the ones that do not.
const PluginCase kCases[] = {
    {0, false,
     "Trace Description: sample \nTrace Type: Counterexample \n"
     "  -- Loop starts here\n  -> State: 1.1 <-\n    f = FALSE\n    x = TRUE\n    n = 0\n"
     "  -> Input: 1.2 <-\n    i = TRUE\n  -> State: 1.2 <-\n    x = FALSE\n    n = 1\n"
     "  -> Input: 1.3 <-\n    i = FALSE\n  -> State: 1.3 <-\n    x = TRUE\n    n = 0\n"},
    {1, false,
     "Trace Description: sample \nTrace Type: Counterexample \n"
     "  -- Loop starts here\n  -> State: 1.1 <-\n    f = FALSE\n    x = TRUE\n    n = 0\n"
     "  -> Input: 1.2 <-\n    i = TRUE\n  -> State: 1.2 <-\n    f = FALSE\n    x = FALSE\n    n = 1\n"
     "  -> Input: 1.3 <-\n    i = FALSE\n  -> State: 1.3 <-\n    f = FALSE\n    x = TRUE\n    n = 0\n"},
    {2, false,
     "Name\tf\tx\tn\ti\t\n"
     "S1\tFALSE\tTRUE\t0\t-\t\n"
     "C2\t-\t-\t-\t-\t\nI2\t-\t-\t-\tTRUE\t\nS2\tFALSE\tFALSE\t1\t-\t\n"
     "C3\t-\t-\t-\t-\t\nI3\t-\t-\t-\tFALSE\t\nS3\tFALSE\tTRUE\t0\t-\t\n"},
    {3, false,
     "Step\tS1\tC2\tI2\tS2\tC3\tI3\tS3\t\n"
     "f\tFALSE\t-\t-\tFALSE\t-\t-\tFALSE\n"
     "x\tTRUE\t-\t-\tFALSE\t-\t-\tTRUE\n"
     "n\t0\t-\t-\t1\t-\t-\t0\n"
     "d\t-\t-\t-\t-\t-\t-\t-\n"
     "sx\t-\t-\t-\t-\t-\t-\t-\n"
     "i\t-\t-\tTRUE\t-\t-\tFALSE\t-\n"
     "ni\t-\t-\t-\t-\t-\t-\t-\n"},
    {4, false,
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<counter-example type=\"0\" desc=\"sample\" >\n"
     "\t<node>\n\t\t<state id=\"1\">\n"
     "\t\t\t<value variable=\"f\">FALSE</value>\n"
     "\t\t\t<value variable=\"x\">TRUE</value>\n"
     "\t\t\t<value variable=\"n\">0</value>\n"
     "\t\t</state>\n"
     "\t\t<input id=\"2\">\n\t\t\t<value variable=\"i\">TRUE</value>\n\t\t</input>\n"
     "\t</node>\n\t<node>\n\t\t<state id=\"2\">\n"
     "\t\t\t<value variable=\"f\">FALSE</value>\n"
     "\t\t\t<value variable=\"x\">FALSE</value>\n"
     "\t\t\t<value variable=\"n\">1</value>\n"
     "\t\t</state>\n"
     "\t\t<input id=\"3\">\n\t\t\t<value variable=\"i\">FALSE</value>\n\t\t</input>\n"
     "\t</node>\n\t<node>\n\t\t<state id=\"3\">\n"
     "\t\t\t<value variable=\"f\">FALSE</value>\n"
     "\t\t\t<value variable=\"x\">TRUE</value>\n"
     "\t\t\t<value variable=\"n\">0</value>\n"
     "\t\t</state>\n\t</node>\n"
     "\t<loops> 1 </loops>\n"
     "</counter-example>\n"},
    {5, false,
     "Steps\\Vars\ti\tf\tx\tn\t\n"
     "Step1\t-\tFALSE\tTRUE\t0\t\n"
     "Step2\tTRUE\tFALSE\tFALSE\t1\t\n"
     "Step3\tFALSE\tFALSE\tTRUE\t0\t\n"},
    {1, true,
     "Trace Description: sample \nTrace Type: Counterexample \n"
     "  -- Loop starts here\n  -> State: 1.1 <-\n    f = FALSE\n    x = TRUE\n    n = 0\n    d = FALSE\n"
     "    sx = TRUE\n  -> Input: 1.2 <-\n    i = TRUE\n    ni = FALSE\n"
     "  -> State: 1.2 <-\n    f = FALSE\n    x = FALSE\n    n = 1\n    d = TRUE\n"
     "    sx = FALSE\n  -> Input: 1.3 <-\n    i = FALSE\n    ni = TRUE\n"
     "  -> State: 1.3 <-\n    f = FALSE\n    x = TRUE\n    n = 0\n    d = FALSE\n"},
    {7, true, ""},
};

TEST_F(TracePluginTest, StandardPluginsPrintTheSampleTrace) {
  for (const PluginCase& c : kCases) {
    SCOPED_TRACE("plugin " + std::to_string(c.plugin));
    EXPECT_EQ(print(c.plugin, c.defines), c.expected);
  }
}

TEST_F(TracePluginTest, EmbeddedXmlHasNoDeclaration) {
  const std::string whole = print(4, false);
  const std::string embedded = print(6, false);
  EXPECT_EQ(whole.substr(whole.find('\n') + 1), embedded);
}

TEST_F(TracePluginTest, SliceStartsAtFromAndStopsAfterTo) {
  TraceOpt_set_from_here(opts, 2);
  TraceOpt_set_to_here(opts, 2);
  EXPECT_EQ(print(5, false), "Steps\\Vars\ti\tf\tx\tn\t\nStep2\tTRUE\tFALSE\tFALSE\t1\t\n");
  TraceOpt_set_from_here(opts, 5);
  TraceOpt_set_to_here(opts, 0);
  EXPECT_EQ(print(5, false), "Steps\\Vars\ti\tf\tx\tn\t\n");  // past the end: headers only
}

TEST_F(TracePluginTest, InvertedRangeIsAnInternalError) {
  TraceOpt_set_from_here(opts, 3);
  TraceOpt_set_to_here(opts, 2);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { TraceMgr_execute_plugin(mgr, opts, 5, 0); }));
  EXPECT_NE(err().find("invalid range detected (3-2). Aborting dump"), std::string::npos);
}

TEST_F(TracePluginTest, HiddenSymbolsGetNoColumnNorCell) {
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_regexp", "^[fn]$"));
  EXPECT_EQ(print(5, false),
            "Steps\\Vars\tf\tn\t\nStep1\tFALSE\t0\t\nStep2\tFALSE\t1\t\nStep3\tFALSE\t0\t\n");
  // The input header is printed even though every input is hidden.
  const std::string text = print(0, false);
  EXPECT_NE(text.find("  -> Input: 1.2 <-\n  -> State: 1.2 <-\n    n = 1\n"), std::string::npos);
}

TEST_F(TracePluginTest, ObfuscationMapsSymbolsConsistently) {
  TraceOpt_set_obfuscate(opts, true);
  const std::string text = print(5, false);
  EXPECT_EQ(text.find("\tx\t"), std::string::npos);
  EXPECT_NE(text.find("Steps\\Vars\tv0\tv1\tv2\tv3\t\n"), std::string::npos);
  EXPECT_NE(text.find("Step2\tTRUE\tFALSE\tFALSE\t1\t\n"), std::string::npos);
}

// Traces holding their own copy of the symbol table (shared while the table
// is unchanged): the listing keeps the symbols' texts from one trace to the
// next, but never hands the plain names to an obfuscated listing nor the
// other way round, and follows a change of the hiding options.
TEST_F(TracePluginTest, ListingsOfTracesSharingATableCopy) {
  NodeSeq* lang = language();
  for (const char* desc : {"a", "b"}) {
    Trace* t = Trace_create(st, desc, TRACE_TYPE_CNTEXAMPLE, lang, false);
    TraceStep s1 = Trace_first_step(t);
    EXPECT_TRUE(Trace_step_put_value(t, s1, f(), F()));
    EXPECT_TRUE(Trace_step_put_value(t, s1, x(), T()));
    EXPECT_TRUE(Trace_step_put_value(t, s1, n(), num(2)));
    TraceMgr_register_trace(mgr, t);
  }
  NodeSeq_destroy(lang);
  auto listing = [&](int trace, bool obfuscate) {
    TraceOpt_set_obfuscate(opts, obfuscate);
    TraceOpt_set_show_defines(opts, false);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, 0, trace), 0);
    return out();
  };
  auto plain = [](int id, const char* desc) {
    return std::string("Trace Description: ") + desc +
           " \nTrace Type: Counterexample \n  -> State: " + std::to_string(id) +
           ".1 <-\n    f = FALSE\n    x = TRUE\n    n = 2\n";
  };
  EXPECT_EQ(listing(1, false), plain(2, "a"));
  const std::string hidden = listing(2, true);
  EXPECT_EQ(hidden.find("x = "), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("    v1 = TRUE\n"), std::string::npos) << hidden;
  EXPECT_EQ(listing(2, false), plain(3, "b"));
  EXPECT_EQ(listing(1, false), plain(2, "a"));
  const std::string head = "Trace Description: a \nTrace Type: Counterexample \n  -> State: 2.1 <-\n";
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_regexp", "^n$"));
  EXPECT_EQ(listing(1, false), head + "    n = 2\n");
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_regexp", "^x$"));
  EXPECT_EQ(listing(1, false), head + "    x = TRUE\n");
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", "x"));
  EXPECT_EQ(listing(1, false), head);
}

// The explainers' steps reach a line-buffered file, as an -o file is, in
// one write after the two lines of the head (a write per step's header and
// part made tens of thousands of writes out of the counterexamples of a
// large fault tree), and as before.
TEST_F(TracePluginTest, TheExplainersStepsReachALineBufferedFileAtOnce) {
  if (process_write_calls() < 0) GTEST_SKIP() << "no write accounting";
  for (const PluginCase& c : kCases) {
    if (c.plugin > 1) continue;
    std::FILE* file = StreamMgr_get_output_stream(streams);
    std::fflush(file);
    ASSERT_EQ(0, std::setvbuf(file, nullptr, _IOLBF, BUFSIZ));
    TraceOpt_set_show_defines(opts, c.defines);
    const long long before = process_write_calls();
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, c.plugin, 0), 0);
    const long long writes = process_write_calls() - before;
    EXPECT_EQ(c.expected, out()) << "plugin " << c.plugin << (c.defines ? " with defines" : "");
    EXPECT_LE(writes, 3) << "plugin " << c.plugin << (c.defines ? " with defines" : "");
  }
}

// The explainer against the listing its description gives, written here
// from the step iterators: drawn traces of up to four steps (values left out
// here and there, a last step repeating an earlier one, so a loop), kept
// apart from the table or not, listed with changes only and in full, with
// and without defines, at stream levels from -2 to 2, one after the other
// (what the explainer keeps from one listing to the next is tried too).
TEST_F(TracePluginTest, TheExplainerListsDrawnTracesAsItsDescriptionSays) {
  std::mt19937 rng(5);
  auto pick = [&](std::initializer_list<Node*> values) -> Node* {
    if (rng() % 5 == 0) return nullptr;
    return *(values.begin() + rng() % values.size());
  };
  NodeSeq* lang = language();
  for (int draw = 0; draw < 200; ++draw) {
    Trace* t = Trace_create(st, "drawn", TRACE_TYPE_CNTEXAMPLE, lang, rng() % 2 == 0);
    const int steps = 1 + static_cast<int>(rng() % 4);
    std::vector<TraceStep> made;
    for (int k = 0; k < steps; ++k) {
      TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
      made.push_back(s);
      if (k == 0) {
        if (Node* v = pick({T(), F()})) Trace_step_put_value(t, s, f(), v);
      } else if (Node* v = pick({T(), F()})) {
        Trace_step_put_value(t, s, i(), v);
      }
      const bool repeat = k > 0 && k == steps - 1 && rng() % 3 == 0;
      TraceStep from = repeat ? made[rng() % k] : nullptr;
      Node* xv = repeat ? Trace_step_get_value(t, from, x()) : pick({T(), F()});
      Node* nv = repeat ? Trace_step_get_value(t, from, n()) : pick({num(0), num(1), num(2), num(3)});
      if (xv != nullptr) Trace_step_put_value(t, s, x(), xv);
      if (nv != nullptr) Trace_step_put_value(t, s, n(), nv);
    }
    const int plugin = static_cast<int>(rng() % 2);  // 0: changes only
    const bool defines = rng() % 2 == 0;
    const int level = static_cast<int>(rng() % 5) - 2;
    ASSERT_TRUE(listed_as_described(t, plugin, defines, level))
        << "draw " << draw << ", plugin " << plugin << (defines ? ", defines" : "") << ", level " << level;
  }
  NodeSeq_destroy(lang);
}

// Runs of traces of one language listed one after the other at one level,
// each the one before with a few values changed, added or dropped and now
// and then a step more or less, as a bounded search lists its paths (the
// explainer copies the lines a place printed alike in the listing before;
// the traces reach past the steps it keeps): every listing as described,
// also after the hidden symbols change within a run.
TEST_F(TracePluginTest, TheExplainerListsRunsOfSimilarTracesAsItsDescriptionSays) {
  std::mt19937 rng(11);
  NodeSeq* lang = language();
  for (int run = 0; run < 16; ++run) {
    const int plugin = run % 2;  // 0: changes only
    const bool defines = run % 4 < 2;
    const int level = run % 3;
    // Per step the values of f (first step only), x, n and i (steps after
    // the first only).
    auto draw_value = [&](int which) -> Node* {
      if (rng() % 6 == 0) return nullptr;
      if (which == 2) return num(static_cast<int>(rng() % 4));
      return rng() % 2 == 0 ? T() : F();
    };
    std::vector<std::vector<Node*>> values;
    auto add_step = [&] {
      std::vector<Node*> step(4);
      for (int w = 0; w < 4; ++w) step[static_cast<std::size_t>(w)] = draw_value(w);
      values.push_back(step);
    };
    const int steps = 1 + static_cast<int>(rng() % 11);
    for (int k = 0; k < steps; ++k) add_step();
    for (int draw = 0; draw < 20; ++draw) {
      if (draw > 0) {
        for (int c = static_cast<int>(rng() % 3); c > 0; --c) {
          const std::size_t k = rng() % values.size();
          const int w = static_cast<int>(rng() % 4);
          values[k][static_cast<std::size_t>(w)] = draw_value(w);
        }
        if (rng() % 5 == 0) {
          if (values.size() > 1 && rng() % 2 == 0) {
            values.pop_back();
          } else {
            add_step();
          }
        }
      }
      if (draw == 10) {
        ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", run % 2 == 0 ? "x" : "n"));
      }
      Trace* t = Trace_create(st, "similar", TRACE_TYPE_CNTEXAMPLE, lang, false);
      for (std::size_t k = 0; k < values.size(); ++k) {
        TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
        Node* const vars[4] = {f(), x(), n(), i()};
        for (int w = 0; w < 4; ++w) {
          Node* v = values[k][static_cast<std::size_t>(w)];
          if (v == nullptr || (w == 0 && k > 0) || (w == 3 && k == 0)) continue;
          Trace_step_put_value(t, s, vars[w], v);
        }
      }
      ASSERT_TRUE(listed_as_described(t, plugin, defines, level))
          << "run " << run << ", draw " << draw << ", plugin " << plugin << (defines ? ", defines" : "") << ", level "
          << level;
    }
    ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", "__"));
  }
  NodeSeq_destroy(lang);
}

// The same for a language of many state variables, whose section's lines
// the explainer writes as runs of the listing it keeps (a state section
// past some tens of kilobytes): drawn runs of traces of one or two steps,
// each the one before with a few values changed, now and then most of
// them (the kept listing is made again then), with changes only and in
// full, also after the hidden symbols change within a run.
TEST_F(TracePluginTest, TheExplainerListsRunsOfSimilarTracesOfManyVariablesAsItsDescriptionSays) {
  std::mt19937 rng(23);
  SymbLayer* layer = SymbTable_create_layer(st, "wide", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, "wide", "Model Class");
  std::vector<Node*> wide;
  for (int j = 0; j < 1200; ++j) {
    const std::string text = (j % 7 == 0 ? "hidden_var_" : "state_var_") + std::to_string(j);
    wide.push_back(name(text.c_str()));
    SymbLayer_declare_state_var(layer, wide.back(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  }
  NodeSeq* lang = language();
  for (Node* v : wide) NodeSeq_append(lang, v);
  for (int run = 0; run < 8; ++run) {
    const int plugin = run % 2;  // 0: changes only
    const bool defines = run % 4 < 2;
    const int level = run % 3;
    const std::size_t steps = 1 + rng() % 2;
    std::vector<std::vector<Node*>> values(steps, std::vector<Node*>(wide.size(), nullptr));
    auto draw_value = [&]() -> Node* {
      if (rng() % 9 == 0) return nullptr;
      return rng() % 4 == 0 ? T() : F();
    };
    for (auto& step : values)
      for (Node*& v : step) v = draw_value();
    for (int draw = 0; draw < 12; ++draw) {
      if (draw > 0) {
        const int changes = draw % 5 == 4 ? 900 : static_cast<int>(rng() % 12);
        for (int c = 0; c < changes; ++c) values[rng() % steps][rng() % wide.size()] = draw_value();
      }
      if (draw == 6) {
        ASSERT_TRUE(
            OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", run % 2 == 0 ? "hidden" : "x"));
      }
      Trace* t = Trace_create(st, "wide", TRACE_TYPE_CNTEXAMPLE, lang, false);
      for (std::size_t k = 0; k < steps; ++k) {
        TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
        if (k == 0) Trace_step_put_value(t, s, f(), rng() % 2 == 0 ? T() : F());
        Trace_step_put_value(t, s, x(), rng() % 2 == 0 ? T() : F());
        for (std::size_t j = 0; j < wide.size(); ++j)
          if (values[k][j] != nullptr) Trace_step_put_value(t, s, wide[j], values[k][j]);
      }
      ASSERT_TRUE(listed_as_described(t, plugin, defines, level))
          << "run " << run << ", draw " << draw << ", plugin " << plugin << (defines ? ", defines" : "") << ", level "
          << level;
    }
    ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", "__"));
  }
  NodeSeq_destroy(lang);
}

// A long section of word variables listed again and again while the word
// format changes between listings: a place holding the value it held in
// the listing before is written in the format of the listing at hand, not
// copied from the text kept of the one before (a word's text depends on
// the format, a truth value's does not).
TEST_F(TracePluginTest, AWideSectionOfWordsIsListedInTheWordFormatOfEachListing) {
  std::mt19937 rng(31);
  SymbLayer* layer = SymbTable_create_layer(st, "words", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, "words", "Model Class");
  auto* numbers = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  std::vector<Node*> words;
  for (unsigned v = 0; v < 3; ++v)
    words.push_back(find(NUMBER_UNSIGNED_WORD, node_from_ptr(WordNumberMgr_integer_to_word_number(numbers, 5 + v, 4))));
  std::vector<Node*> wide;
  for (int j = 0; j < 1200; ++j) {
    wide.push_back(name(("word_var_" + std::to_string(j)).c_str()));
    SymbLayer_declare_state_var(layer, wide.back(), SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(4)));
  }
  NodeSeq* lang = language();
  for (Node* v : wide) NodeSeq_append(lang, v);
  std::vector<std::vector<Node*>> values(2, std::vector<Node*>(wide.size()));
  for (auto& step : values)
    for (Node*& v : step) v = words[rng() % words.size()];
  const char* formats[] = {"10", "16", "16", "2", "10", "8", "8", "10"};
  for (int draw = 0; draw < 16; ++draw) {
    const int plugin = (draw / 8) % 2;  // 0: changes only
    const char* format = formats[draw % 8];
    ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "output_word_format", format));
    // A few places change from one listing to the next.
    for (int c = 0; c < 5; ++c) values[rng() % 2][rng() % wide.size()] = words[rng() % words.size()];
    Trace* t = Trace_create(st, "words", TRACE_TYPE_CNTEXAMPLE, lang, false);
    for (std::size_t k = 0; k < values.size(); ++k) {
      TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
      for (std::size_t j = 0; j < wide.size(); ++j) ASSERT_TRUE(Trace_step_put_value(t, s, wide[j], values[k][j]));
    }
    ASSERT_TRUE(listed_as_described(t, plugin, false, 0))
        << "draw " << draw << ", plugin " << plugin << ", word format " << format;
  }
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "output_word_format", "10"));
  NodeSeq_destroy(lang);
}

TEST_F(TracePluginTest, MissingPluginIsAWarning) {
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, 8, 0), 1);
  EXPECT_EQ(err(), "Warning: Requested plugin 8 is not available.\n");
}

}  // namespace
