// The trace record: language and sections, values and their type check,
// iterators, step access, loopbacks and freezing.
#include <string>
#include <vector>

#include "checker/tests/trace/TraceTestEnv.h"

namespace {

class TraceModelTest : public TraceTestEnv {};

std::vector<Node*> symbols_of(const Trace* t, unsigned mask) {
  std::vector<Node*> result;
  TraceSectionIter it = Trace_section_iter(t, mask);
  Node* s = nullptr;
  while (TraceSectionIter_next(&it, &s)) result.push_back(s);
  return result;
}

std::vector<std::pair<Node*, Node*>> pairs_of(const Trace* t, TraceStep step, unsigned mask) {
  std::vector<std::pair<Node*, Node*>> result;
  TraceStepIter it = Trace_step_iter(t, step, mask);
  Node* s = nullptr;
  Node* v = nullptr;
  while (TraceStepIter_next(&it, &s, &v)) result.emplace_back(s, v);
  return result;
}

TEST_F(TraceModelTest, LanguageIsSplitIntoSectionsByCategory) {
  Trace* t = new_trace();
  EXPECT_EQ(symbols_of(t, TRACE_MASK_FROZEN_VARS), std::vector<Node*>({f()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_STATE_VARS), std::vector<Node*>({x(), n()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_INPUT_VARS), std::vector<Node*>({i()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_STATE_DEFINES), std::vector<Node*>({d()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_INPUT_DEFINES), std::vector<Node*>({ni()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_STATE_INPUT_DEFINES), std::vector<Node*>({sx()}));
  EXPECT_EQ(symbols_of(t, TRACE_MASK_ALL_VARS), std::vector<Node*>({f(), x(), n(), i()}));
  EXPECT_EQ(trace_symbol_get_category(t, sx()), 7);
  EXPECT_STREQ(trace_symb_category_to_string(trace_symbol_get_category(t, ni())), "input define");
  EXPECT_EQ(NodeSeq_get_length(Trace_get_state_frozen_vars(t)), 3);
  EXPECT_EQ(NodeSeq_get_length(Trace_get_input_vars(t)), 1);
  EXPECT_EQ(Trace_get_length(t), 0);
  EXPECT_TRUE(Trace_is_empty(t));
  EXPECT_FALSE(Trace_is_registered(t));
  Trace_destroy(t);
}

TEST_F(TraceModelTest, EmptyLanguageWarnsAtVerboseFour) {
  set_verbose_level(env, 4);
  Trace* t = Trace_create(st, nullptr, TRACE_TYPE_SIMULATION, nullptr, true);
  EXPECT_NE(err().find("Warning: Trace has empty language.\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(t), 0);
  EXPECT_STREQ(Trace_get_desc(t), "<generic trace>");
  Trace_destroy(t);
}

TEST_F(TraceModelTest, ArtifactLayersStayOutOfTheLanguage) {
  SymbLayer* layer = SymbTable_create_layer(st, "tmp", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, "tmp", "Artifacts Class");
  SymbLayer_declare_state_var(layer, name("m"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  NodeSeq* lang = language();
  NodeSeq_append(lang, name("m"));
  Trace* t = Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, lang, true);
  EXPECT_FALSE(Trace_symbol_in_language(t, name("m")));
  EXPECT_TRUE(Trace_symbol_in_language(t, x()));
  NodeSeq_destroy(lang);
  Trace_destroy(t);
}

// Traces kept apart from the table (not volatile) and made over one list
// while the table is unchanged share their language, not their values; a
// change of the table gives later traces a language over the new table and
// leaves the earlier ones theirs.
TEST_F(TraceModelTest, TracesShareTheirLanguageWhileTheTableIsUnchanged) {
  NodeSeq* lang = language();
  NodeSeq* fewer = NodeSeq_create();
  NodeSeq_append(fewer, x());
  Trace* t1 = Trace_create(st, "t1", TRACE_TYPE_CNTEXAMPLE, lang, false);
  Trace* t2 = Trace_create(st, "t2", TRACE_TYPE_CNTEXAMPLE, lang, false);
  Trace* t3 = Trace_create(st, "t3", TRACE_TYPE_CNTEXAMPLE, fewer, false);
  EXPECT_EQ(Trace_get_symbols(t1), Trace_get_symbols(t2));
  EXPECT_NE(Trace_get_symbols(t1), Trace_get_symbols(t3));
  EXPECT_FALSE(Trace_symbol_in_language(t3, n()));
  EXPECT_TRUE(Trace_step_put_value(t1, Trace_first_step(t1), x(), T()));
  EXPECT_EQ(Trace_step_get_value(t2, Trace_first_step(t2), x()), nullptr);
  Trace_concat(t1, &t2);
  EXPECT_EQ(Trace_get_length(t1), 0);

  SymbLayer_declare_state_var(SymbTable_get_layer(st, "model"), name("m"),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  Trace* t4 = Trace_create(st, "t4", TRACE_TYPE_CNTEXAMPLE, lang, false);
  NodeSeq_append(lang, name("m"));
  Trace* t5 = Trace_create(st, "t5", TRACE_TYPE_CNTEXAMPLE, lang, false);
  EXPECT_NE(Trace_get_symbols(t1), Trace_get_symbols(t4));
  EXPECT_TRUE(SymbTable_is_symbol_declared(Trace_get_symb_table(t4), name("m")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(Trace_get_symb_table(t1), name("m")));
  EXPECT_TRUE(Trace_symbol_in_language(t5, name("m")));
  EXPECT_FALSE(Trace_symbol_in_language(t1, name("m")));
  EXPECT_EQ(Trace_step_get_value(t1, Trace_first_step(t1), x()), T());
  EXPECT_EQ(NodeSeq_get_length(Trace_get_state_vars(t5)), 3);
  EXPECT_EQ(NodeSeq_get_length(Trace_get_state_vars(t1)), 2);
  for (Trace* t : {t1, t3, t4, t5}) Trace_destroy(t);
  NodeSeq_destroy(fewer);
  NodeSeq_destroy(lang);
}

// A trace made like another takes its language while the table is
// unchanged, and after a change one built again from the same list over
// the new table, as a trace made from the list would; its places locate
// the same values as the symbols do.
TEST_F(TraceModelTest, ATraceMadeLikeAnotherHasTheLanguageItsListWouldGive) {
  NodeSeq* lang = language();
  Trace* t1 = Trace_create(st, "t1", TRACE_TYPE_CNTEXAMPLE, lang, false);
  Trace* t2 = Trace_create_like(st, Trace_language(t1), "t2", TRACE_TYPE_SIMULATION);
  EXPECT_EQ(Trace_language(t1), Trace_language(t2));
  EXPECT_STREQ(Trace_get_desc(t2), "t2");
  EXPECT_EQ(Trace_get_type(t2), TRACE_TYPE_SIMULATION);
  EXPECT_TRUE(Trace_is_empty(t2));

  const TracePlace px = Trace_symbol_place(t2, x());
  EXPECT_TRUE(px.boolean_var);
  EXPECT_EQ(px.section, TRACE_SECTION_STATE_VAR);
  EXPECT_FALSE(Trace_symbol_place(t2, n()).boolean_var);
  EXPECT_EQ(Trace_symbol_place(t2, name("nowhere")).section, TRACE_SECTION_INVALID);
  TraceStep s = Trace_append_step(t2);
  Trace_step_put_truth_at(t2, s, px, T());
  EXPECT_EQ(Trace_step_get_value(t2, s, x()), T());
  EXPECT_EQ(Trace_step_get_value_at(t2, s, px), T());
  EXPECT_EQ(Trace_step_get_value_at(t2, Trace_first_step(t2), px), nullptr);
  EXPECT_EQ(Trace_step_get_value(t1, Trace_first_step(t1), x()), nullptr);

  SymbLayer_declare_state_var(SymbTable_get_layer(st, "model"), name("m"),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  Trace* t3 = Trace_create_like(st, Trace_language(t1), "t3", TRACE_TYPE_CNTEXAMPLE);
  Trace* t4 = Trace_create(st, "t4", TRACE_TYPE_CNTEXAMPLE, lang, false);
  EXPECT_NE(Trace_language(t3), Trace_language(t1));
  EXPECT_TRUE(SymbTable_is_symbol_declared(Trace_get_symb_table(t3), name("m")));
  EXPECT_EQ(Trace_get_symb_table(t3), Trace_get_symb_table(t4));
  EXPECT_EQ(NodeSeq_get_length(Trace_get_symbols(t3)), NodeSeq_get_length(Trace_get_symbols(t4)));
  EXPECT_TRUE(Trace_symbol_in_language(t3, x()));
  for (Trace* t : {t1, t2, t3, t4}) Trace_destroy(t);
  NodeSeq_destroy(lang);
}

// From verbose level 4 the making of each language is reported, also of
// traces that could share one.
TEST_F(TraceModelTest, EveryTraceReportsItsLanguageAtVerboseFour) {
  set_verbose_level(env, 4);
  NodeSeq* empty = NodeSeq_create();
  std::vector<Trace*> traces;
  for (int k = 0; k < 2; ++k) {
    traces.push_back(Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, empty, false));
    EXPECT_NE(err().find("Warning: Trace has empty language.\n"), std::string::npos) << "trace " << k;
  }
  for (Trace* t : traces) Trace_destroy(t);
  NodeSeq_destroy(empty);
}

TEST_F(TraceModelTest, ValuesLiveInTheirSections) {
  Trace* t = sample_trace();
  TraceStep s1 = Trace_first_step(t);
  TraceStep s2 = Trace_step_next(t, s1);
  EXPECT_EQ(Trace_step_get_value(t, s1, x()), T());
  EXPECT_EQ(Trace_step_get_value(t, s2, n()), num(1));
  // Frozen values belong to the trace, not to a step.
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_step(t), f()), F());
  // Input of step 1 and input defines of the first step do not exist.
  EXPECT_EQ(Trace_step_get_value(t, s1, i()), nullptr);
  EXPECT_EQ(Trace_step_get_value(t, s1, ni()), nullptr);
  EXPECT_EQ(Trace_step_get_value(t, s1, d()), nullptr);
  EXPECT_FALSE(Trace_step_put_value(t, s1, ni(), T()));  // no incoming transition
  EXPECT_TRUE(pairs_of(t, s1, TRACE_MASK_INPUT_DEFINES).empty());
  // Transition defines of step 2 are kept with step 1's record.
  EXPECT_TRUE(Trace_step_put_value(t, s2, ni(), F()));
  EXPECT_EQ(Trace_step_get_value(t, s2, ni()), F());
  using P = std::pair<Node*, Node*>;
  EXPECT_EQ(pairs_of(t, s2, TRACE_MASK_STATE_PART), std::vector<P>({{f(), F()}, {x(), F()}, {n(), num(1)}}));
  EXPECT_EQ(pairs_of(t, s2, TRACE_MASK_INPUT_PART), std::vector<P>({{i(), T()}, {ni(), F()}}));
  EXPECT_FALSE(Trace_is_empty(t));
  Trace_destroy(t);
}

TEST_F(TraceModelTest, IllTypedValueIsStoredButReported) {
  Trace* t = new_trace();
  TraceStep s1 = Trace_first_step(t);
  EXPECT_FALSE(Trace_step_put_value(t, s1, x(), num(3)));
  EXPECT_EQ(Trace_step_get_value(t, s1, x()), num(3));
  // a truth value is checked too, but for a Boolean variable
  EXPECT_FALSE(Trace_step_put_value(t, s1, n(), T()));
  EXPECT_EQ(Trace_step_get_value(t, s1, n()), T());
  EXPECT_TRUE(Trace_step_put_value(t, s1, x(), F()));
  EXPECT_FALSE(Trace_step_put_value(t, s1, name("nosuch"), T()));
  Trace_destroy(t);
}

TEST_F(TraceModelTest, UnknownSymbolLookupIsAnInternalError) {
  Trace* t = new_trace();
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { Trace_step_get_value(t, Trace_first_step(t), name("q")); }));
  EXPECT_NE(err().find("symbol not in language (q)."), std::string::npos);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { Trace_step_get_value(t, nullptr, x()); }));
  EXPECT_NE(err().find("invalid iterator."), std::string::npos);
  Trace_destroy(t);
}

TEST_F(TraceModelTest, IthStepWalksFromEitherEnd) {
  Trace* t = sample_trace();
  EXPECT_EQ(Trace_ith_step(t, 1), Trace_first_step(t));
  EXPECT_EQ(Trace_ith_step(t, 3), Trace_last_step(t));
  EXPECT_EQ(Trace_ith_step(t, 2), Trace_step_next(t, Trace_first_step(t)));
  EXPECT_EQ(Trace_ith_step(t, 4), nullptr);
  EXPECT_EQ(Trace_get_length(t), 2);
  Trace_destroy(t);
}

// A long state tells a loopback apart at any one place that differs, the
// first, one inside a block of places, the last ones, and also where a
// place has a value at one step and none at the other.
TEST_F(TraceModelTest, LoopbacksTellApartEveryPlaceOfALongState) {
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  NodeSeq* lang = NodeSeq_create();
  std::vector<Node*> vars;
  for (int k = 0; k < 70; ++k) {
    vars.push_back(name(("w" + std::to_string(k)).c_str()));
    SymbLayer_declare_state_var(layer, vars.back(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    NodeSeq_append(lang, vars.back());
  }
  struct Case {
    int place;     // the place whose value differs (-1: none)
    bool missing;  // the place has no value at the last step
  };
  for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, false}, Case{37, false}, Case{68, false},
                       Case{69, false}, Case{69, true}, Case{0, true}}) {
    Trace* t = Trace_create(st, "long", TRACE_TYPE_CNTEXAMPLE, lang, true);
    TraceStep s1 = Trace_first_step(t);
    TraceStep s2 = Trace_append_step(t);
    for (int k = 0; k < 70; ++k) {
      EXPECT_TRUE(Trace_step_put_value(t, s1, vars[static_cast<std::size_t>(k)], F()));
      if (k == c.place && c.missing) continue;
      EXPECT_TRUE(Trace_step_put_value(t, s2, vars[static_cast<std::size_t>(k)], k == c.place ? T() : F()));
    }
    EXPECT_EQ(Trace_step_is_loopback(t, s1), c.place < 0) << c.place << (c.missing ? " missing" : "");
    Trace_destroy(t);
  }
  NodeSeq_destroy(lang);
}

TEST_F(TraceModelTest, LoopbacksFollowValuesUntilFrozen) {
  Trace* t = sample_trace();
  TraceStep s1 = Trace_first_step(t);
  TraceStep s2 = Trace_step_next(t, s1);
  EXPECT_TRUE(Trace_step_is_loopback(t, s1));  // same state as the last step
  EXPECT_FALSE(Trace_step_is_loopback(t, s2));
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_last_step(t)));
  EXPECT_FALSE(Trace_step_is_loopback(t, nullptr));
  Trace_freeze(t);  // marks cleared
  EXPECT_FALSE(Trace_step_is_loopback(t, s1));
  Trace_step_force_loopback(t, s2);
  EXPECT_EQ(err(), "WARNING: state not a loopback state\n");
  EXPECT_TRUE(Trace_step_is_loopback(t, s2));
  Trace_thaw(t);
  EXPECT_TRUE(Trace_step_is_loopback(t, s1));
  EXPECT_FALSE(Trace_step_is_loopback(t, s2));
  Trace_destroy(t);

  Trace* sim = sample_trace(TRACE_TYPE_SIMULATION);
  EXPECT_FALSE(Trace_step_is_loopback(sim, Trace_first_step(sim)));
  Trace_destroy(sim);
}

TEST_F(TraceModelTest, TypeNames) {
  const std::pair<int, const char*> cases[] = {
      {-1, "Unspecified"}, {0, "Counterexample"}, {1, "Simulation"}, {2, "Execution"}};
  for (const auto& [type, text] : cases) EXPECT_STREQ(TraceType_to_string(env, type), text);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { TraceType_to_string(env, 7); }));
  EXPECT_NE(err().find("unexpected trace type. (7)"), std::string::npos);
}

TEST_F(TraceModelTest, CategoryConversionsRoundTrip) {
  for (int section = 1; section <= 10; ++section)
    EXPECT_EQ(trace_category_to_section(trace_section_to_category(section)), section);
  EXPECT_EQ(trace_category_to_section(1), 4);  // constants share the state-define section
  EXPECT_EXIT(trace_category_to_section(12), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
