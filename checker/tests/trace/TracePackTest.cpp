// Packed traces: drawn traces over the small model (values present or not
// in every section, define records, frozen traces with loop marks, volatile
// and shared languages), packed in runs by one packer, read as the plain
// copies made before packing: every value of every section at every step,
// the loop marks, and the text of every trace plug-in; and traces made
// packed from their variables' values.
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/trace/TracePack.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

class TracePackTest : public TraceTestEnv {
 public:
  // A value of the symbol (null: none), drawn.
  Node* drawn_value(std::mt19937& rng, Node* symbol) {
    const unsigned pick = rng() % 4;
    if (pick == 0) return nullptr;
    if (symbol == n()) return num(static_cast<int>(rng() % 4));
    return pick == 1 ? T() : F();
  }

  // A trace of 1 to 5 steps. Mostly the step before's values with a few
  // drawn again (as a counterexample of a fault tree is), sometimes every
  // value drawn; defines stored now and then.
  Trace* drawn_trace(std::mt19937& rng, bool is_volatile) {
    NodeSeq* symbols = language();
    Trace* t = Trace_create(st, "drawn", TRACE_TYPE_CNTEXAMPLE, symbols, is_volatile);
    NodeSeq_destroy(symbols);
    const int steps = 1 + static_cast<int>(rng() % 5);
    std::vector<Node*> vars{x(), n(), i()};
    std::vector<Node*> now(vars.size(), nullptr);
    Node* frozen = drawn_value(rng, f());
    if (frozen != nullptr) Trace_step_put_value(t, Trace_first_step(t), f(), frozen);
    for (int k = 0; k < steps; ++k) {
      TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
      const bool all = rng() % 3 == 0;
      for (std::size_t j = 0; j < vars.size(); ++j) {
        if (all || rng() % 4 == 0) now[j] = drawn_value(rng, vars[j]);
        if (now[j] != nullptr) Trace_step_put_value(t, s, vars[j], now[j]);
      }
      for (Node* define : {d(), ni(), sx()}) {
        if (rng() % 3 != 0) continue;
        Node* v = drawn_value(rng, define);
        if (v != nullptr) Trace_step_put_value(t, s, define, v);  // refused for sx at the first step
      }
    }
    if (rng() % 3 == 0) {
      Trace_freeze(t);
      Trace_step_force_loopback(t, Trace_ith_step(t, 1 + static_cast<int>(rng() % (steps))));
      err();  // a step not like the last one is marked with a warning
    }
    return t;
  }

  // Every step: its loop mark and each section's values by place (a
  // missing array read as "-", a missing value as "_").
  std::string dump(const Trace* t) {
    std::string text;
    for (TraceStep s = Trace_first_step(t); s != nullptr; s = Trace_step_next(t, s)) {
      text += Trace_step_is_loopback(t, s) ? "L" : ".";
      for (int section = TRACE_SECTION_FROZEN_VAR; section < TRACE_SECTION_END; ++section) {
        text += " |";
        Node** values = trace_step_section_values(const_cast<Trace*>(t), s, section, false);
        if (values == nullptr) {
          text += "-";
          continue;
        }
        for (int j = 0; j < t->lang->section_count[section]; ++j) {
          text += values[j] == nullptr ? std::string(" _")
                                       : " " + std::to_string(reinterpret_cast<std::uintptr_t>(values[j]));
        }
      }
      text += "\n";
    }
    return text;
  }

  // The text of plug-in p on registered trace n, the trace's number taken
  // out of it.
  std::string shown(int p, int number) {
    EXPECT_EQ(run("show_traces -p " + std::to_string(p) + " " + std::to_string(number)), 0);
    static const std::regex id(R"((State|Input): \d+\.|Trace number: \d+|id="\d+"|[Tt]race \d+)");
    return std::regex_replace(out(), id, "$1#");
  }
};

TEST_F(TracePackTest, DrawnTracesReadAsTheirPlainCopiesWhenPacked) {
  std::mt19937 rng(4151);
  const int plugins = TraceMgr_get_plugin_size(mgr);
  ASSERT_GT(plugins, 1);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TracePacker packer;
    const bool is_volatile = round % 4 == 0;
    const int traces = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < traces; ++k) {
      Trace* t = drawn_trace(rng, is_volatile);
      Trace* plain = Trace_copy(t, nullptr, is_volatile);
      const int packed_number = TraceMgr_register_trace(mgr, t) + 1;
      const int plain_number = TraceMgr_register_trace(mgr, plain) + 1;
      // Printed before packing (as an engine does), then packed, then read.
      const bool printed_first = rng() % 2 == 0;
      std::vector<std::string> before;
      if (printed_first) {
        for (int p = 0; p < plugins; ++p) {
          before.push_back(shown(p, packed_number));
          EXPECT_EQ(shown(p, plain_number), before.back());
        }
      }
      packer.pack(t);
      ASSERT_NE(t->packed, nullptr);
      EXPECT_EQ(Trace_get_length(t), Trace_get_length(plain));
      EXPECT_EQ(dump(t), dump(plain));
      EXPECT_TRUE(Trace_equals(t, plain));
      for (int p = 0; p < plugins; ++p) {
        SCOPED_TRACE("plug-in " + std::to_string(p));
        if (printed_first) {
          EXPECT_EQ(shown(p, packed_number), before[static_cast<std::size_t>(p)]);
        }
        EXPECT_EQ(shown(p, packed_number), shown(p, plain_number));
      }
      EXPECT_EQ(dump(t), dump(plain));
      // Read, it can be packed again.
      packer.pack(t);
      EXPECT_EQ(dump(t), dump(plain));
      EXPECT_EQ(err(), "");
    }
  }
}

// A trace made packed from its variables' values (pack_fresh) is the trace
// made by putting them and packing it: the same records packed, beside
// traces packed as made, by twin packers fed the same traces; read, the
// same values and the text of every plug-in.
TEST_F(TracePackTest, TracesPackedFromTheirValuesAreTheTracesPutAndPacked) {
  std::mt19937 rng(6271);
  const int plugins = TraceMgr_get_plugin_size(mgr);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TracePacker by_values;
    TracePacker by_records;
    const bool is_volatile = round % 5 == 0;
    for (int j = 0; j < 1 + static_cast<int>(rng() % 4); ++j) {
      // Now and then a trace packed as made first, setting the reference row.
      if (rng() % 3 == 0) {
        Trace* t = drawn_trace(rng, is_volatile);
        Trace* twin = Trace_copy(t, nullptr, is_volatile);
        by_records.pack(t);
        by_values.pack(twin);
        EXPECT_EQ(dump(t), dump(twin));
        Trace_destroy(t);
        Trace_destroy(twin);
      }
      NodeSeq* symbols = language();
      Trace* put = Trace_create(st, "fresh", TRACE_TYPE_CNTEXAMPLE, symbols, is_volatile);
      Trace* fresh = Trace_create(st, "fresh", TRACE_TYPE_CNTEXAMPLE, symbols, is_volatile);
      NodeSeq_destroy(symbols);
      const int steps = static_cast<int>(rng() % 4);
      const auto frozen_count = static_cast<std::size_t>(Trace_section_size(fresh, TRACE_SECTION_FROZEN_VAR));
      const auto state_count = static_cast<std::size_t>(Trace_section_size(fresh, TRACE_SECTION_STATE_VAR));
      const std::size_t per_step =
          state_count + static_cast<std::size_t>(Trace_section_size(fresh, TRACE_SECTION_INPUT_VAR));
      std::vector<Node*> frozen(frozen_count, nullptr);
      std::vector<Node*> vars(per_step * static_cast<std::size_t>(steps + 1), nullptr);
      for (int k = 0; k <= steps; ++k) {
        TraceStep s = k == 0 ? Trace_first_step(put) : Trace_append_step(put);
        for (Node* symbol : {f(), x(), n(), i()}) {
          Node* v = drawn_value(rng, symbol);
          const TracePlace place = Trace_symbol_place(put, symbol);
          if (v == nullptr || (symbol == i() && k == 0)) continue;
          if (symbol == f() && k > 0) continue;
          ASSERT_TRUE(Trace_step_put_value(put, s, symbol, v));
          const auto index = static_cast<std::size_t>(place.index);
          if (place.section == TRACE_SECTION_FROZEN_VAR) {
            frozen[index] = v;
          } else {
            const std::size_t at = static_cast<std::size_t>(k) * per_step + index;
            vars[place.section == TRACE_SECTION_STATE_VAR ? at : at + state_count] = v;
          }
        }
      }
      by_records.pack(put);
      by_values.pack_fresh(fresh, frozen, vars, steps);
      ASSERT_NE(fresh->packed, nullptr);
      EXPECT_EQ(fresh->packed->positions, put->packed->positions);
      EXPECT_EQ(fresh->packed->values, put->packed->values);
      EXPECT_EQ(fresh->packed->ends, put->packed->ends);
      EXPECT_EQ(fresh->packed->flags, put->packed->flags);
      EXPECT_EQ(Trace_get_length(fresh), steps);
      const int fresh_number = TraceMgr_register_trace(mgr, fresh) + 1;
      const int put_number = TraceMgr_register_trace(mgr, put) + 1;
      for (int p = 0; p < plugins; ++p) EXPECT_EQ(shown(p, fresh_number), shown(p, put_number)) << "plug-in " << p;
      EXPECT_EQ(dump(fresh), dump(put));
      EXPECT_TRUE(Trace_equals(fresh, put));
      EXPECT_EQ(err(), "");
    }
  }
}

// What is the same as the reference row (the first step of the first trace
// packed over the language) or as the step before is not kept.
TEST_F(TracePackTest, ValuesLikeTheStepBeforeOrTheFirstTraceAreNotKept) {
  auto made = [&](bool is_volatile, std::initializer_list<bool> xs) {
    NodeSeq* symbols = language();
    Trace* t = Trace_create(st, "made", TRACE_TYPE_CNTEXAMPLE, symbols, is_volatile);
    NodeSeq_destroy(symbols);
    bool first = true;
    for (bool v : xs) {
      TraceStep s = first ? Trace_first_step(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, x(), v ? T() : F());
      Trace_step_put_value(t, s, n(), num(0));
      first = false;
    }
    return t;
  };
  TracePacker packer;
  Trace* first = made(false, {true, false, true});
  Trace* again = made(false, {true, false, true});
  Trace* stays = made(true, {false, false, false});
  Trace* plain = Trace_copy(again, nullptr, false);
  for (Trace* t : {first, again, stays}) packer.pack(t);
  // x changes at every step after the first, nothing else.
  EXPECT_EQ(again->packed->ends, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(first->packed->ends, again->packed->ends);
  EXPECT_EQ(stays->packed->ends, (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(dump(again), dump(plain));
  for (Trace* t : {plain, stays, again, first}) Trace_destroy(t);
}

}  // namespace
