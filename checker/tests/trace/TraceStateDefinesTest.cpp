// State defines as the gates of a fault tree are written: propositional
// combinations, case expressions, counts (sums of cases yielding 1 or 0)
// compared with numbers, over frozen and state boolean variables and over
// other defines, some variables left without a value at some steps. Each
// define's value at every step, on traces of a shared language (whose state
// defines are run as one compiled program) and on volatile ones (evaluated
// define by define), is held against the value worked out here from the
// generated structure: none where an operand it reads has none (a case
// only needs the branch its condition takes). Printing traces of one
// language, one after the other, follows the hiding option of each dump.
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/eval/StateDefineProgram.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

constexpr int kFrozen = 3, kState = 6, kSteps = 3;

// A value of the structure: a truth value or an integer, or none.
using Value = std::optional<long long>;

class TraceStateDefinesTest : public TraceTestEnv {
 protected:
  struct Assignment {
    // Per variable (frozen ones first) its value at each step, -1 none.
    std::vector<std::vector<int>> at;
  };
  struct Operand {
    Node* expr;
    bool boolean;
    std::function<Value(const Assignment&, int)> value;
  };

  void SetUp() override {
    TraceTestEnv::SetUp();
    SymbLayer* layer = SymbTable_get_layer(st, "model");
    for (int v = 0; v < kFrozen + kState; ++v) {
      Node* var = name(var_name(v).c_str());
      vars_.push_back(var);
      SymbType* type = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
      if (v < kFrozen)
        SymbLayer_declare_frozen_var(layer, var, type);
      else
        SymbLayer_declare_state_var(layer, var, type);
    }
  }

  static std::string var_name(int v) { return (v < kFrozen ? "c" : "b") + std::to_string(v); }

  Operand variable(int v) {
    return {vars_[static_cast<std::size_t>(v)], true, [v](const Assignment& a, int s) -> Value {
              const int x = a.at[static_cast<std::size_t>(v)][static_cast<std::size_t>(s)];
              return x < 0 ? Value() : Value(x);
            }};
  }

  Operand boolean_leaf(std::mt19937& rng, const std::vector<Operand>& defines) {
    const unsigned pick = rng() % 12;
    if (pick == 0) return {T(), true, [](const Assignment&, int) { return Value(1); }};
    if (pick == 1) return {F(), true, [](const Assignment&, int) { return Value(0); }};
    if (pick < 7 || defines.empty()) return variable(static_cast<int>(rng() % (kFrozen + kState)));
    return defines[rng() % defines.size()];
  }

  // case a : 1; TRUE : 0; esac, as a count of failures is written.
  Operand count_term(const Operand& a) {
    Node* rest = find(CASE, find(COLON, T(), num(0)), find(FAILURE));
    auto va = a.value;
    return {find(CASE, find(COLON, a.expr, num(1)), rest), false, [va](const Assignment& x, int s) -> Value {
              const Value c = va(x, s);
              if (!c) return Value();
              return Value(*c != 0 ? 1 : 0);
            }};
  }

  // A propositional combination, a case, or a comparison of a count of
  // some operands with a number.
  Operand combine(std::mt19937& rng, const std::vector<Operand>& defines) {
    const Operand a = boolean_leaf(rng, defines);
    const Operand b = boolean_leaf(rng, defines);
    auto va = a.value;
    auto vb = b.value;
    auto both = [va, vb](auto op) {
      return [va, vb, op](const Assignment& x, int s) -> Value {
        const Value p = va(x, s), q = vb(x, s);
        if (!p || !q) return Value();
        return Value(op(*p, *q) ? 1 : 0);
      };
    };
    switch (rng() % 9) {
      case 0:
        return {find(NOT, a.expr), true, [va](const Assignment& x, int s) -> Value {
                  const Value p = va(x, s);
                  return p ? Value(*p == 0 ? 1 : 0) : Value();
                }};
      case 1: return {find(AND, a.expr, b.expr), true, both([](long long p, long long q) { return p && q; })};
      case 2: return {find(OR, a.expr, b.expr), true, both([](long long p, long long q) { return p || q; })};
      case 3: return {find(IFF, a.expr, b.expr), true, both([](long long p, long long q) { return p == q; })};
      case 4: return {find(XOR, a.expr, b.expr), true, both([](long long p, long long q) { return p != q; })};
      case 5: return {find(IMPLIES, a.expr, b.expr), true, both([](long long p, long long q) { return !p || q; })};
      case 6: {
        if (rng() % 2 == 0) {
          // a ? b : c, a third operand of its own
          const Operand c = boolean_leaf(rng, defines);
          auto vc = c.value;
          Node* body = find(CASE, find(COLON, a.expr, b.expr), find(CASE, find(COLON, T(), c.expr), find(FAILURE)));
          return {body, true, [va, vb, vc](const Assignment& x, int s) -> Value {
                    const Value cond = va(x, s);
                    if (!cond) return Value();
                    return *cond != 0 ? vb(x, s) : vc(x, s);
                  }};
        }
        // a ? b : !a
        Node* body =
            find(CASE, find(COLON, a.expr, b.expr), find(CASE, find(COLON, T(), find(NOT, a.expr)), find(FAILURE)));
        return {body, true, [va, vb](const Assignment& x, int s) -> Value {
                  const Value c = va(x, s);
                  if (!c) return Value();
                  if (*c != 0) return vb(x, s);
                  return Value(1);  // !a with a false
                }};
      }
      default: {
        // count(a, b, c...) >= k, or = k, or < k.
        std::vector<Operand> terms{count_term(a), count_term(b)};
        for (unsigned extra = rng() % 3; extra > 0; --extra) terms.push_back(count_term(boolean_leaf(rng, defines)));
        Node* sum = terms.back().expr;
        for (std::size_t t = terms.size() - 1; t-- > 0;) sum = find(PLUS, terms[t].expr, sum);
        const int k = static_cast<int>(rng() % (terms.size() + 1));
        const int op = rng() % 3 == 0 ? EQUAL : rng() % 2 == 0 ? GE : LT;
        std::vector<std::function<Value(const Assignment&, int)>> values;
        for (const Operand& t : terms) values.push_back(t.value);
        return {find(op, sum, num(k)), true, [values, k, op](const Assignment& x, int s) -> Value {
                  long long total = 0;
                  for (const auto& v : values) {
                    const Value t = v(x, s);
                    if (!t) return Value();
                    total += *t;
                  }
                  return Value(op == EQUAL ? total == k : op == GE ? total >= k : total < k);
                }};
      }
    }
  }

  // Declares layered defines named after the tag; their operands.
  std::vector<Operand> declare_defines(std::mt19937& rng, const std::string& tag, int count,
                                       std::vector<Node*>* names) {
    SymbLayer* layer = SymbTable_get_layer(st, "model");
    std::vector<Operand> defines;
    for (int k = 0; k < count; ++k) {
      Operand body = combine(rng, defines);
      Node* define = name(("g" + tag + "_" + std::to_string(k)).c_str());
      SymbLayer_declare_define(layer, define, nullptr, body.expr);
      names->push_back(define);
      defines.push_back({define, true, body.value});
    }
    return defines;
  }

  // A trace over the variables and the defines, its values drawn, a few
  // left without one unless every variable is to have one; with few
  // changes, each step after the first has those of the step before but
  // for one or two variables.
  Trace* draw_trace(std::mt19937& rng, const std::vector<Node*>& names, bool is_volatile, Assignment* a,
                    bool every_value = false, bool few_changes = false) {
    NodeSeq* lang = NodeSeq_create();
    for (Node* v : vars_) NodeSeq_append(lang, v);
    for (Node* define : names) NodeSeq_append(lang, define);
    Trace* t = Trace_create(st, "drawn", TRACE_TYPE_CNTEXAMPLE, lang, is_volatile);
    NodeSeq_destroy(lang);
    a->at.assign(vars_.size(), std::vector<int>(kSteps, -1));
    TraceStep step = Trace_first_step(t);
    for (int s = 0; s < kSteps; ++s) {
      if (s > 0) step = Trace_append_step(t);
      const std::size_t first_changed = kFrozen + rng() % kState, second_changed = kFrozen + rng() % kState;
      for (std::size_t v = 0; v < vars_.size(); ++v) {
        const bool frozen = static_cast<int>(v) < kFrozen;
        if (frozen && s > 0) {
          a->at[v][static_cast<std::size_t>(s)] = a->at[v][0];
          continue;
        }
        if (few_changes && s > 0 && v != first_changed && v != second_changed) {
          const int x = a->at[v][static_cast<std::size_t>(s - 1)];
          a->at[v][static_cast<std::size_t>(s)] = x;
          if (x >= 0) {
            EXPECT_TRUE(Trace_step_put_value(t, step, vars_[v], x != 0 ? T() : F()));
          }
          continue;
        }
        if (!every_value && rng() % 10 == 0) continue;  // no value
        const int x = static_cast<int>(rng() % 2);
        a->at[v][static_cast<std::size_t>(s)] = x;
        EXPECT_TRUE(Trace_step_put_value(t, step, vars_[v], x != 0 ? T() : F()));
      }
    }
    return t;
  }

  std::vector<Node*> vars_;

  // Drawn defines and a first trace over them with every variable valued,
  // as the runs of one language start: the defines, their names, the trace
  // and the values of its first step.
  struct Language {
    std::vector<Node*> names;
    std::vector<Operand> defines;
    Trace* first = nullptr;
    std::vector<int> values;
  };
  // Every define at step s of t (at) takes its structure's value under a,
  // or none where the structure has none; counted as known or none.
  void expect_structure_values(Trace* t, TraceStep at, const std::vector<Node*>& names,
                               const std::vector<Operand>& defines, const Assignment& a, int s, int& known, int& none,
                               const std::string& where) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      const Value expected = defines[k].value(a, s);
      Node* value = Trace_step_get_value(t, at, names[k]);
      if (expected) {
        ++known;
        EXPECT_EQ(value, *expected != 0 ? T() : F()) << where << " step " << s + 1 << " define " << k;
      } else {
        ++none;
        EXPECT_EQ(value, nullptr) << where << " step " << s + 1 << " define " << k;
      }
    }
  }

  Language draw_language(std::mt19937& rng, const std::string& tag, int count) {
    Language l;
    l.defines = declare_defines(rng, tag, count, &l.names);
    Assignment drawn;
    l.first = draw_trace(rng, l.names, false, &drawn, true);
    for (const std::vector<int>& at : drawn.at) l.values.push_back(at[0]);
    return l;
  }
};

TEST_F(TraceStateDefinesTest, StateDefinesTakeTheirStructuresValueOnSharedAndVolatileLanguages) {
  int known = 0, none = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Node*> names;
    const std::vector<Operand> defines = declare_defines(rng, std::to_string(seed), 60, &names);
    for (const bool is_volatile : {false, true}) {
      // Traces of the language: the later ones reuse what the first made;
      // in the last one each step differs from the one before in one or
      // two variables (what the program computed for the step before
      // holds for most defines).
      for (int round = 0; round < 3; ++round) {
        Assignment a;
        Trace* t = draw_trace(rng, names, is_volatile, &a, false, round == 2);
        for (int s = 0; s < kSteps; ++s) {
          TraceStep at = Trace_ith_step(t, s + 1);
          // Half of the defines first (some evaluated, the others left),
          // then all: a define's value does not depend on which came first.
          if (seed % 2 == 0)
            Trace_step_evaluate_defines_if(t, at, [&](Node* d) { return (d == names[0]) || (seed + round) % 3 == 0; });
          Trace_step_evaluate_defines(t, at);
          expect_structure_values(t, at, names, defines, a, s, known, none,
                                  "seed " + std::to_string(seed) + (is_volatile ? " volatile" : ""));
        }
        Trace_destroy(t);
      }
    }
  }
  EXPECT_GT(known, 1000);
  EXPECT_GT(none, 100);
}

// A program of many defines run for a few of them compiles only those (and
// what they read), gives them the values the full run gives, and stays in
// use beside a define beyond its operators that no one asks for; asking for
// that define hands the steps to the evaluator.
TEST_F(TraceStateDefinesTest, OnlyTheWantedDefinesAreCompiledAndTheyTakeTheFullRunsValues) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Node*> names;
    const std::vector<Operand> defines = declare_defines(rng, "w" + std::to_string(seed), 80, &names);
    // (case b3 : 2; TRUE : 1; esac) * 3 > 4: a product is no operator of
    // the program
    Node* beyond = name(("beyond" + std::to_string(seed)).c_str());
    Node* two_or_one =
        find(CASE, find(COLON, vars_[kFrozen], num(2)), find(CASE, find(COLON, T(), num(1)), find(FAILURE)));
    SymbLayer_declare_define(SymbTable_get_layer(st, "model"), beyond, nullptr,
                             find(GT, find(TIMES, two_or_one, num(3)), num(4)));
    std::vector<Node*> language = names;
    language.push_back(beyond);
    Assignment a;
    Trace* t = draw_trace(rng, language, false, &a, true);
    const std::size_t picked = rng() % names.size();
    StateDefineProgram program(t);
    for (int s = 0; s < kSteps; ++s) {
      TraceStep at = Trace_ith_step(t, s + 1);
      ASSERT_TRUE(program.run(t, at, [&](Node* d) { return d == names[picked]; })) << "seed " << seed;
      EXPECT_EQ(1, program.compiled_defines()) << "seed " << seed;
      const Value expected = defines[picked].value(a, s);
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(Trace_step_get_value(t, at, names[picked]), *expected != 0 ? T() : F()) << "seed " << seed;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (k == picked) continue;
        EXPECT_EQ(nullptr, Trace_step_get_value(t, at, names[k])) << "seed " << seed;
      }
    }
    // Every gate, then the product too.
    TraceStep last = Trace_ith_step(t, kSteps);
    auto gate = [&](Node* d) { return d != beyond; };
    ASSERT_TRUE(program.run(t, last, gate));
    EXPECT_EQ(static_cast<int>(names.size()), program.compiled_defines());
    for (std::size_t k = 0; k < names.size(); ++k) {
      const Value expected = defines[k].value(a, kSteps - 1);
      EXPECT_EQ(Trace_step_get_value(t, last, names[k]), *expected != 0 ? T() : F()) << "seed " << seed << " " << k;
    }
    EXPECT_TRUE(program.usable());
    EXPECT_FALSE(program.run(t, last, nullptr));
    EXPECT_FALSE(program.usable());
    Trace_destroy(t);
  }
}

// Traces of one language, one step each, each holding the values of the
// one before but for a frozen variable (as the counterexamples of a run
// with frozen failures follow each other): one program run on each gives
// every define its structure's value, and computes again only what the
// changed variable reaches (nothing for a trace of the same values).
TEST_F(TraceStateDefinesTest, TracesOfOneLanguageRecomputeOnlyWhatAChangedFrozenVariableReaches) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto [names, defines, first, values] = draw_language(rng, "f" + std::to_string(seed), 60);
    StateDefineProgram program(first);
    long long full = 0;
    for (int round = 0; round < 10; ++round) {
      if (round > 1) values[rng() % kFrozen] ^= 1;  // round 1: the same values again
      Trace* t = Trace_create_like(st, Trace_language(first), "drawn", TRACE_TYPE_CNTEXAMPLE);
      TraceStep step = Trace_first_step(t);
      Assignment a;
      for (std::size_t v = 0; v < vars_.size(); ++v) {
        ASSERT_TRUE(Trace_step_put_value(t, step, vars_[v], values[v] != 0 ? T() : F()));
        a.at.push_back({values[v]});
      }
      const long long before = program.computed();
      ASSERT_TRUE(program.run(t, step, nullptr)) << "seed " << seed;
      const long long work = program.computed() - before;
      if (round == 0) {
        full = work;
      } else if (round == 1) {
        EXPECT_EQ(0, work) << "seed " << seed;
      } else {
        EXPECT_LT(work, full) << "seed " << seed << " round " << round;
      }
      for (std::size_t k = 0; k < names.size(); ++k) {
        const Value expected = defines[k].value(a, 0);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(Trace_step_get_value(t, step, names[k]), *expected != 0 ? T() : F())
            << "seed " << seed << " round " << round << " define " << k;
      }
      Trace_destroy(t);
    }
    Trace_destroy(first);
  }
}

// Traces of one language of two steps each, as the counterexamples of a
// bounded fault-tree run are: the first step the same initial state in
// every trace, the second a few failures away from it. The runs on first
// steps keep their own results, so after the first trace they compute
// nothing; every define takes the structure's value at both steps.
TEST_F(TraceStateDefinesTest, FirstStepsOfTracesOfOneLanguageKeepTheirOwnResults) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto [names, defines, first, initial] = draw_language(rng, "i" + std::to_string(seed), 60);
    StateDefineProgram program(first);
    for (int round = 0; round < 8; ++round) {
      std::vector<int> later = initial;
      for (int flips = 1 + static_cast<int>(rng() % 2); flips > 0; --flips) later[kFrozen + rng() % kState] ^= 1;
      Trace* t = Trace_create_like(st, Trace_language(first), "drawn", TRACE_TYPE_CNTEXAMPLE);
      Assignment a;
      a.at.assign(vars_.size(), std::vector<int>(2, -1));
      TraceStep steps[2] = {Trace_first_step(t), Trace_append_step(t)};
      for (int s = 0; s < 2; ++s) {
        for (std::size_t v = 0; v < vars_.size(); ++v) {
          const int x = s == 0 ? initial[v] : later[v];
          a.at[v][static_cast<std::size_t>(s)] = x;
          if (static_cast<int>(v) >= kFrozen || s == 0) {
            ASSERT_TRUE(Trace_step_put_value(t, steps[s], vars_[v], x != 0 ? T() : F()));
          }
        }
      }
      for (int s = 0; s < 2; ++s) {
        const long long before = program.computed();
        ASSERT_TRUE(program.run(t, steps[s], nullptr)) << "seed " << seed;
        if (s == 0 && round > 0) {
          EXPECT_EQ(0, program.computed() - before) << "seed " << seed << " round " << round;
        }
        for (std::size_t k = 0; k < names.size(); ++k) {
          const Value expected = defines[k].value(a, s);
          ASSERT_TRUE(expected.has_value());
          EXPECT_EQ(Trace_step_get_value(t, steps[s], names[k]), *expected != 0 ? T() : F())
              << "seed " << seed << " round " << round << " step " << s + 1 << " define " << k;
        }
      }
      Trace_destroy(t);
    }
    Trace_destroy(first);
  }
}

// Traces of one language one after the other, each step a few variables
// away from the step before: some turn to the other value, some lose their
// value and some get one back, and now and then a step has none at all.
// Each step evaluated whole (as a dump that shows every define) takes the
// structure's value for every define, also where the runs before kept
// most results and where a define went without a value and back.
TEST_F(TraceStateDefinesTest, StepsThatGainAndLoseValuesTakeTheStructuresValueOfEveryDefine) {
  int known = 0, none = 0, empty_steps = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    auto [names, defines, first, values] = draw_language(rng, "v" + std::to_string(seed), 50);
    for (int round = 0; round < 12; ++round) {
      Trace* t = Trace_create_like(st, Trace_language(first), "drawn", TRACE_TYPE_CNTEXAMPLE);
      Assignment a;
      a.at.assign(vars_.size(), std::vector<int>(kSteps, -1));
      for (int s = 0; s < kSteps; ++s) {
        TraceStep step = s == 0 ? Trace_first_step(t) : Trace_append_step(t);
        const bool blank = rng() % 9 == 0;
        for (int changes = 1 + static_cast<int>(rng() % 3); changes > 0; --changes) {
          // A frozen variable changes only at a trace's first step.
          const std::size_t v = s == 0 ? rng() % vars_.size() : kFrozen + rng() % kState;
          values[v] = static_cast<int>(rng() % 3) - 1;  // -1: no value
        }
        for (std::size_t v = 0; v < vars_.size(); ++v) {
          const bool frozen = static_cast<int>(v) < kFrozen;
          const int x = blank && !frozen ? -1 : values[v];
          a.at[v][static_cast<std::size_t>(s)] = x;
          if (x >= 0 && (!frozen || s == 0)) {
            ASSERT_TRUE(Trace_step_put_value(t, step, vars_[v], x != 0 ? T() : F()));
          }
        }
        if (blank) ++empty_steps;
      }
      for (int s = 0; s < kSteps; ++s) {
        TraceStep at = Trace_ith_step(t, s + 1);
        Trace_step_evaluate_defines(t, at);
        expect_structure_values(t, at, names, defines, a, s, known, none,
                                "seed " + std::to_string(seed) + " round " + std::to_string(round));
      }
      Trace_destroy(t);
    }
    Trace_destroy(first);
  }
  EXPECT_GT(known, 2000);
  EXPECT_GT(none, 2000);
  EXPECT_GT(empty_steps, 10);
}

// A trace's language keeps its variables and every define of a truth value
// (gates are told so without a type check) and leaves out a define whose
// value is an array, whatever its shape: the next value of a variable array,
// a copy of one.
TEST_F(TraceStateDefinesTest, TheLanguageLeavesOutArrayValuedDefinesOnly) {
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  Node* arr = name("arr");
  SymbLayer_declare_variable_array(layer, arr,
                                   SymbTable_get_array_type(SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr), 0, 1));
  std::vector<Node*> elements;
  for (int e = 0; e < 2; ++e) {
    elements.push_back(find(ARRAY, arr, num(e)));
    SymbLayer_declare_state_var(layer, elements.back(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  }
  const struct {
    const char* name;
    Node* body;
    bool kept;
  } cases[] = {
      {"gate", find(AND, vars_[kFrozen + 2], find(NOT, vars_[kFrozen])), true},
      {"element_gate", find(AND, elements[0], find(NOT, vars_[kFrozen])), true},
      {"gate_of_gate", find(OR, name("gate"), vars_[0]), true},
      {"next_gate", find(AND, find(NEXT, elements[1]), vars_[kFrozen + 1]), true},
      {"constant", T(), true},
      {"next_array", find(NEXT, arr), false},
      {"array_copy", arr, false},
  };
  NodeSeq* symbols = NodeSeq_create();
  for (Node* v : vars_) NodeSeq_append(symbols, v);
  for (Node* e : elements) NodeSeq_append(symbols, e);
  for (const auto& c : cases) {
    SymbLayer_declare_define(layer, name(c.name), nullptr, c.body);
    NodeSeq_append(symbols, name(c.name));
  }
  for (const bool is_volatile : {false, true}) {
    Trace* t = Trace_create(st, "drawn", TRACE_TYPE_CNTEXAMPLE, symbols, is_volatile);
    for (Node* v : vars_) EXPECT_TRUE(Trace_symbol_in_language(t, v));
    for (Node* e : elements) EXPECT_TRUE(Trace_symbol_in_language(t, e));
    for (const auto& c : cases)
      EXPECT_EQ(c.kept, Trace_symbol_in_language(t, name(c.name))) << c.name << (is_volatile ? " volatile" : "");
    Trace_destroy(t);
  }
  NodeSeq_destroy(symbols);
}

// Traces of one shared language printed one after the other: each dump
// hides what the hiding prefix of its time hides.
TEST_F(TraceStateDefinesTest, DumpsOfOneLanguageFollowTheHidingOptionOfEach) {
  std::mt19937 rng(5);
  std::vector<Node*> names;
  declare_defines(rng, "p", 20, &names);
  TraceOpt* opts = TraceOpt_create_from_env(env);
  TraceOpt_set_show_defines(opts, true);
  const struct {
    const char* prefix;  // null: unset
    bool b_shown, g_shown;
  } dumps[] = {
      {nullptr, true, true}, {"b", false, true}, {"b", false, true}, {"gp", true, false}, {nullptr, true, true}};
  for (const auto& d : dumps) {
    if (d.prefix != nullptr)
      ASSERT_EQ(0, run(std::string("set traces_hiding_prefix ") + d.prefix)) << err();
    else
      ASSERT_EQ(0, run("unset traces_hiding_prefix")) << err();
    Assignment a;
    Trace* t = draw_trace(rng, names, false, &a, true);
    TraceMgr_register_trace(mgr, t);
    out();
    ASSERT_EQ(0, TraceMgr_execute_plugin(mgr, opts, 1, Trace_get_id(t) - 1));
    const std::string text = out();
    EXPECT_EQ(d.b_shown, text.find("  b3 = ") != std::string::npos) << (d.prefix ? d.prefix : "unset") << "\n" << text;
    EXPECT_EQ(d.g_shown, text.find("  gp_0 = ") != std::string::npos) << (d.prefix ? d.prefix : "unset") << "\n"
                                                                      << text;
    EXPECT_NE(std::string::npos, text.find("  c0 = ")) << text;
  }
  TraceOpt_destroy(opts);
}

}  // namespace
