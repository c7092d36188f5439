// Defines that name other defines, as a circuit's gates do: random layered
// definitions over a frozen, a state and an input variable, constants and
// next-state references, with a few case expressions among them (bodies the
// symbol table must expand). Each define's category and its value at every
// step of a random trace are checked against the answer worked out here from
// the generated structure, for volatile traces and for traces over the
// table's copy. Printing a trace with defines, some of them hidden, prints
// what it prints once every define has been evaluated, and leaves the hidden
// ones unevaluated.
#include <array>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

constexpr unsigned kS = 1, kI = 2, kN = 4;

// The category code of a dependency set (no dependency: a constant).
int category_of(unsigned deps) {
  static const int codes[8] = {
      SYMBOL_CONSTANT,    SYMBOL_STATE_DEFINE,      SYMBOL_INPUT_DEFINE,      SYMBOL_STATE_INPUT_DEFINE,
      SYMBOL_NEXT_DEFINE, SYMBOL_STATE_NEXT_DEFINE, SYMBOL_INPUT_NEXT_DEFINE, SYMBOL_STATE_INPUT_NEXT_DEFINE};
  return codes[deps & 7];
}

// The values a step's defines read: f, x and i, and x at the successor.
struct Values {
  bool f, x, i, next_x;
};

class TraceDefineDagTest : public TraceTestEnv {
 protected:
  // A generated operand: its expression, dependencies and value function.
  struct Operand {
    Node* expr;
    unsigned deps;
    std::function<bool(const Values&)> value;
  };

  Operand leaf(std::mt19937& rng, const std::vector<Operand>& defines) {
    const int pick = static_cast<int>(rng() % (defines.empty() ? 6 : 10));
    switch (pick) {
      case 0: return {T(), 0, [](const Values&) { return true; }};
      case 1: return {F(), 0, [](const Values&) { return false; }};
      case 2: return {f(), kS, [](const Values& v) { return v.f; }};
      case 3: return {x(), kS, [](const Values& v) { return v.x; }};
      case 4: return {i(), kI, [](const Values& v) { return v.i; }};
      case 5: return {find(NEXT, x()), kN, [](const Values& v) { return v.next_x; }};
      default: return defines[rng() % defines.size()];
    }
  }

  Operand combine(std::mt19937& rng, const Operand& a, const Operand& b) {
    const unsigned deps = a.deps | b.deps;
    auto va = a.value;
    auto vb = b.value;
    switch (rng() % 8) {
      case 0: return {find(NOT, a.expr), a.deps, [va](const Values& v) { return !va(v); }};
      case 1: return {find(AND, a.expr, b.expr), deps, [va, vb](const Values& v) { return va(v) && vb(v); }};
      case 2: return {find(OR, a.expr, b.expr), deps, [va, vb](const Values& v) { return va(v) || vb(v); }};
      case 3: return {find(IFF, a.expr, b.expr), deps, [va, vb](const Values& v) { return va(v) == vb(v); }};
      case 4: return {find(XOR, a.expr, b.expr), deps, [va, vb](const Values& v) { return va(v) != vb(v); }};
      case 5: return {find(XNOR, a.expr, b.expr), deps, [va, vb](const Values& v) { return va(v) == vb(v); }};
      case 6: return {find(IMPLIES, a.expr, b.expr), deps, [va, vb](const Values& v) { return !va(v) || vb(v); }};
      default: {
        // a ? b : !a, a body that is not a plain combination.
        Node* body = find(CASE, find(COLON, a.expr, b.expr), find(NOT, a.expr));
        return {body, deps, [va, vb](const Values& v) { return va(v) ? vb(v) : !va(v); }};
      }
    }
  }

  // Declares 120 layered defines named after the tag; their operands.
  std::vector<Operand> declare_defines(std::mt19937& rng, const std::string& tag, std::vector<Node*>* names) {
    SymbLayer* layer = SymbTable_get_layer(st, "model");
    std::vector<Operand> defines;
    for (int k = 0; k < 120; ++k) {
      const Operand a = leaf(rng, defines);
      const Operand b = leaf(rng, defines);
      Operand body = combine(rng, a, b);
      if (rng() % 3 == 0) body = combine(rng, body, leaf(rng, defines));
      Node* define = name(("g" + tag + "_" + std::to_string(k)).c_str());
      SymbLayer_declare_define(layer, define, nullptr, body.expr);
      names->push_back(define);
      defines.push_back({define, body.deps, body.value});
    }
    return defines;
  }

  static constexpr int kSteps = 4;

  // A drawn trace of kSteps steps whose language holds the defines: the
  // frozen f, then at each step i (from the second) and x drawn, n at 0.
  struct DrawnTrace {
    Trace* trace = nullptr;
    std::array<bool, kSteps> xs{}, is{};
    bool frozen = false;
    // What the generated structure reads at step s (from 0): the
    // successor's values are false at the last step.
    Values at(int s) const {
      const bool last = s + 1 == kSteps;
      return {frozen, xs[s], last ? false : is[s + 1], last ? false : xs[s + 1]};
    }
  };

  void draw_trace(std::mt19937& rng, const std::vector<Node*>& names, const char* tag, bool is_volatile,
                  DrawnTrace* d) {
    NodeSeq* lang = language();
    for (Node* define : names) NodeSeq_append(lang, define);
    Trace* t = Trace_create(st, tag, TRACE_TYPE_CNTEXAMPLE, lang, is_volatile);
    NodeSeq_destroy(lang);
    d->trace = t;
    d->frozen = rng() % 2 == 0;
    TraceStep step = Trace_first_step(t);
    for (int s = 0; s < kSteps; ++s) {
      if (s > 0) {
        step = Trace_append_step(t);
        d->is[s] = rng() % 2 == 0;
        ASSERT_TRUE(Trace_step_put_value(t, step, i(), d->is[s] ? T() : F()));
      }
      d->xs[s] = rng() % 2 == 0;
      ASSERT_TRUE(Trace_step_put_value(t, step, x(), d->xs[s] ? T() : F()));
      ASSERT_TRUE(Trace_step_put_value(t, step, n(), num(0)));
    }
    ASSERT_TRUE(Trace_step_put_value(t, Trace_first_step(t), f(), d->frozen ? T() : F()));
  }
};

TEST_F(TraceDefineDagTest, CategoriesAndValuesOfNestedDefinesMatchTheirStructure) {
  for (const bool is_volatile : {true, false}) {
    std::mt19937 rng(is_volatile ? 7u : 11u);
    std::vector<Node*> names;
    const std::vector<Operand> defines = declare_defines(rng, std::to_string(is_volatile), &names);
    for (std::size_t k = 0; k < names.size(); ++k)
      EXPECT_EQ(SymbTable_get_symbol_category(st, names[k]), category_of(defines[k].deps)) << k;

    DrawnTrace d;
    ASSERT_NO_FATAL_FAILURE(draw_trace(rng, names, "dag", is_volatile, &d));
    Trace* t = d.trace;
    for (int s = 0; s < kSteps; ++s) {
      TraceStep at = Trace_ith_step(t, s + 1);
      Trace_step_evaluate_defines(t, at);
      const bool last = s + 1 == kSteps;
      const Values v = d.at(s);
      for (std::size_t k = 0; k < names.size(); ++k) {
        // A define that reads the successor is stored there, and has no
        // value at the last step.
        const bool transition = (defines[k].deps & (kI | kN)) != 0;
        if (transition && last) continue;
        TraceStep target = transition ? Trace_ith_step(t, s + 2) : at;
        Node* expected = defines[k].value(v) ? T() : F();
        EXPECT_EQ(Trace_step_get_value(t, target, names[k]), expected)
            << "define " << k << " deps " << defines[k].deps << " cat " << SymbTable_get_symbol_category(st, names[k])
            << " step " << s + 1 << (is_volatile ? " volatile" : " copy");
      }
    }
    NodeSeq* failures = NodeSeq_create();
    for (int s = 1; s <= kSteps; ++s) EXPECT_TRUE(Trace_step_check_defines(t, Trace_ith_step(t, s), failures));
    NodeSeq_destroy(failures);
    Trace_destroy(t);
  }
}

TEST_F(TraceDefineDagTest, PrintingEvaluatesTheShownDefinesOnly) {
  std::mt19937 rng(23);
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  std::vector<Operand> defines;
  std::vector<Node*> names;
  std::vector<bool> hidden;
  for (int k = 0; k < 80; ++k) {
    Operand body = combine(rng, leaf(rng, defines), leaf(rng, defines));
    // Hidden by the default prefix of hidden names, as a circuit's gates are.
    hidden.push_back(rng() % 3 != 0);
    Node* define = name(((hidden.back() ? "__h" : "g") + std::to_string(k)).c_str());
    SymbLayer_declare_define(layer, define, nullptr, body.expr);
    names.push_back(define);
    defines.push_back({define, body.deps, body.value});
  }
  std::array<bool, kSteps> xs{}, is{};
  for (int s = 0; s < kSteps; ++s) {
    xs[s] = rng() % 2 == 0;
    is[s] = rng() % 2 == 0;
  }
  auto make_trace = [&](bool is_volatile) {
    NodeSeq* lang = language();
    for (Node* define : names) NodeSeq_append(lang, define);
    Trace* t = Trace_create(st, "dag", TRACE_TYPE_CNTEXAMPLE, lang, is_volatile);
    NodeSeq_destroy(lang);
    TraceStep step = Trace_first_step(t);
    for (int s = 0; s < kSteps; ++s) {
      if (s > 0) {
        step = Trace_append_step(t);
        EXPECT_TRUE(Trace_step_put_value(t, step, i(), is[s] ? T() : F()));
      }
      EXPECT_TRUE(Trace_step_put_value(t, step, x(), xs[s] ? T() : F()));
      EXPECT_TRUE(Trace_step_put_value(t, step, n(), num(s % 4)));
    }
    EXPECT_TRUE(Trace_step_put_value(t, Trace_first_step(t), f(), T()));
    TraceMgr_register_trace(mgr, t);
    return t;
  };
  // The printed text without the trace's number in the step headers.
  auto printed = [&] { return std::regex_replace(out(), std::regex(": [0-9]+\\."), ": T."); };
  TraceOpt* opts = TraceOpt_create_from_env(env);
  TraceOpt_set_show_defines(opts, true);
  for (const bool is_volatile : {true, false}) {
    for (const int plugin : {0, 1}) {
      Trace* all = make_trace(is_volatile);
      Trace_evaluate_defines(all);
      ASSERT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin, Trace_get_id(all) - 1), 0);
      const std::string expected = printed();
      Trace* shown = make_trace(is_volatile);
      ASSERT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin, Trace_get_id(shown) - 1), 0);
      EXPECT_EQ(printed(), expected) << "plugin " << plugin << (is_volatile ? " volatile" : " copy");
      for (int s = 1; s <= kSteps; ++s) {
        for (std::size_t k = 0; k < names.size(); ++k) {
          Node* value = Trace_step_get_value(shown, Trace_ith_step(shown, s), names[k]);
          if (hidden[k]) {
            EXPECT_EQ(value, nullptr) << "hidden define " << k << " step " << s;
          }
        }
      }
      // The hidden defines are evaluated when asked for, as if printing had
      // evaluated them.
      Trace_evaluate_defines(shown);
      for (int s = 1; s <= kSteps; ++s) {
        for (Node* define : names)
          EXPECT_EQ(Trace_step_get_value(shown, Trace_ith_step(shown, s), define),
                    Trace_step_get_value(all, Trace_ith_step(all, s), define));
      }
    }
  }
  TraceOpt_destroy(opts);
}

// Expressions evaluated at every step of a random trace: over the
// variables alone their values are the generated structure's, and none
// where they read the successor of the last step or a variable left
// without a value; over the defines too, the structure's value or none (a
// define the evaluator does not read from its own body, a case body, has
// none).
TEST_F(TraceDefineDagTest, ExpressionsTakeTheirStructuresValueAtEachStep) {
  std::mt19937 rng(13);
  std::vector<Node*> names;
  const std::vector<Operand> defines = declare_defines(rng, "e", &names);
  const std::vector<Operand> none;
  struct Drawn {
    Operand operand;
    bool over_defines;
  };
  std::vector<Drawn> exprs;
  for (int k = 0; k < 80; ++k) {
    const bool over_defines = k % 2 == 1;
    const std::vector<Operand>& from = over_defines ? defines : none;
    exprs.push_back({combine(rng, combine(rng, leaf(rng, from), leaf(rng, from)), leaf(rng, from)), over_defines});
  }
  DrawnTrace d;
  ASSERT_NO_FATAL_FAILURE(draw_trace(rng, names, "expr", false, &d));
  Trace* t = d.trace;
  for (int s = 0; s < kSteps; ++s) {
    const bool last = s + 1 == kSteps;
    const Values v = d.at(s);
    for (std::size_t k = 0; k < exprs.size(); ++k) {
      const Operand& e = exprs[k].operand;
      Node* value = Trace_step_evaluate(t, Trace_ith_step(t, s + 1), e.expr);
      Node* expected = e.value(v) ? T() : F();
      if (last && (e.deps & (kI | kN)) != 0) {
        // The successor's values are missing: a value only by folding.
        if (value != nullptr) {
          EXPECT_TRUE(value == T() || value == F()) << k;
        }
      } else if (exprs[k].over_defines) {
        if (value != nullptr) {
          EXPECT_EQ(expected, value) << "expression " << k << " step " << s + 1;
        }
      } else {
        EXPECT_EQ(expected, value) << "expression " << k << " step " << s + 1;
      }
    }
  }
  Trace_destroy(t);
}

}  // namespace
