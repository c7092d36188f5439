// Packed traces (see TracePack.h). A step's values are laid out as one row:
// the frozen record, the state and input values, then the seven define
// slots of the step's own define record, each section at a fixed offset
// (an array a step does not have reads as nulls). A packed trace lists per
// step the row slots that changed since the step before and the arrays the
// step had; the frozen record belongs to the first step's row.
#include "checker/core/trace/TracePack.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "checker/core/trace/TracePrivate.h"
#include "checker/core/utils/NextDifference.h"

namespace {

constexpr int kSegments = 10;  // frozen, state, input, define slots 0..6
constexpr std::uint16_t kFrozenArray = 1u << 0;
constexpr std::uint16_t kStateArray = 1u << 1;
constexpr std::uint16_t kInputArray = 1u << 2;
constexpr std::uint16_t kDefineRecord = 1u << 3;
constexpr int kFirstSlotBit = 4;  // slot j of the define record: bit 4 + j
constexpr std::uint16_t kLoopback = 1u << 11;

// The section of a row segment.
constexpr int kSectionOf[kSegments] = {TRACE_SECTION_FROZEN_VAR,        TRACE_SECTION_STATE_VAR,
                                       TRACE_SECTION_INPUT_VAR,         TRACE_SECTION_STATE_DEFINE,
                                       TRACE_SECTION_INPUT_DEFINE,      TRACE_SECTION_STATE_INPUT_DEFINE,
                                       TRACE_SECTION_NEXT_DEFINE,       TRACE_SECTION_STATE_NEXT_DEFINE,
                                       TRACE_SECTION_INPUT_NEXT_DEFINE, TRACE_SECTION_STATE_INPUT_NEXT_DEFINE};

struct Layout {
  std::size_t offset[kSegments];
  std::size_t count[kSegments];
  std::size_t size = 0;
};

Layout layout_of(const TraceLanguage& lang) {
  Layout l;
  for (int g = 0; g < kSegments; ++g) {
    l.offset[g] = l.size;
    l.count[g] = static_cast<std::size_t>(lang.section_count[kSectionOf[g]]);
    l.size += l.count[g];
  }
  return l;
}

// The arrays of a step by segment (null where it has none; the frozen
// record only for the first step) and the flags telling which it has.
std::uint16_t step_arrays(const Trace* t, const TraceStepRecord* step, bool first, Node* const* arrays[kSegments]) {
  std::uint16_t flags = 0;
  arrays[0] = first ? t->frozen_values : nullptr;
  if (first && t->frozen_values != nullptr) flags |= kFrozenArray;
  arrays[1] = step->state_values;
  if (step->state_values != nullptr) flags |= kStateArray;
  arrays[2] = step->input_values;
  if (step->input_values != nullptr) flags |= kInputArray;
  for (int j = 0; j < 7; ++j) {
    arrays[3 + j] = step->own_defines != nullptr ? step->own_defines->slots[j] : nullptr;
    if (arrays[3 + j] != nullptr) flags |= static_cast<std::uint16_t>(1u << (kFirstSlotBit + j));
  }
  if (step->own_defines != nullptr) flags |= kDefineRecord;
  if (step->loopback) flags |= kLoopback;
  return flags;
}

// Calls changed(position, value) for each slot of the segments where the
// arrays differ from the arrays before (null: every slot null), the frozen
// segment only for the first step.
template <class Changed>
void compare(const Layout& l, Node* const* const arrays[kSegments], Node* const* const before[kSegments], bool first,
             Changed&& changed) {
  for (int g = first ? 0 : 1; g < kSegments; ++g) {
    Node* const* values = arrays[g];
    Node* const* was = before[g];
    if (values == was) continue;
    const std::size_t n = l.count[g];
    if (values != nullptr && was != nullptr) {
      for (std::size_t i = next_difference(values, was, 0, n); i < n; i = next_difference(values, was, i + 1, n))
        changed(l.offset[g] + i, values[i]);
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      Node* v = values != nullptr ? values[i] : nullptr;
      if ((was != nullptr ? was[i] : nullptr) != v) changed(l.offset[g] + i, v);
    }
  }
}

// A new value array of a segment holding the row's values.
Node** array_of(const Trace* t, const Layout& l, int g, const std::vector<Node*>& row) {
  Node** values = trace_alloc_values(t, static_cast<int>(l.count[g]));
  std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(l.offset[g]), l.count[g], values);
  return values;
}

// The reference row of a language: the first step's arrays laid out.
std::shared_ptr<const std::vector<Node*>> reference_row(const Layout& l, Node* const* const arrays[kSegments]) {
  std::vector<Node*> base(l.size, nullptr);
  for (int g = 0; g < kSegments; ++g) {
    if (arrays[g] != nullptr)
      std::copy_n(arrays[g], l.count[g], base.begin() + static_cast<std::ptrdiff_t>(l.offset[g]));
  }
  return std::make_shared<const std::vector<Node*>>(std::move(base));
}

// Adds a step to the packed trace: the slots where its arrays differ from
// the arrays before (gathered in the packer's scratch, copied into the
// packed trace at its end, at their size), its flags; its arrays become the
// ones before.
void append_step(TracePacked* packed, std::vector<std::uint32_t>* positions, std::vector<Node*>* values,
                 const Layout& l, Node* const* const arrays[kSegments], Node* const* before[kSegments], bool first,
                 std::uint16_t flags) {
  compare(l, arrays, before, first, [&](std::size_t position, Node* value) {
    positions->push_back(static_cast<std::uint32_t>(position));
    values->push_back(value);
  });
  packed->ends.push_back(static_cast<std::uint32_t>(positions->size()));
  packed->flags.push_back(flags);
  for (int g = 1; g < kSegments; ++g) before[g] = arrays[g];
}

}  // namespace

void TracePacker::pack(Trace* t) {
  if (t->packed != nullptr) return;
  const Layout l = layout_of(*t->lang);
  Node* const* arrays[kSegments];
  Node* const* before[kSegments];
  if (lang_ != t->lang || base_ == nullptr) {
    // The reference row: this trace's first step.
    step_arrays(t, t->first_step, true, arrays);
    base_ = reference_row(l, arrays);
    lang_ = t->lang;
  }
  auto packed = std::make_unique<TracePacked>();
  packed->base = base_;
  packed->ends.reserve(static_cast<std::size_t>(t->length) + 1);
  packed->flags.reserve(static_cast<std::size_t>(t->length) + 1);
  positions_.clear();
  values_.clear();
  // The first step is told against the reference row, each next one
  // against the step before.
  for (int g = 0; g < kSegments; ++g) before[g] = base_->data() + l.offset[g];
  bool first = true;
  for (const TraceStepRecord* step = t->first_step; step != nullptr; step = step->next, first = false) {
    const std::uint16_t flags = step_arrays(t, step, first, arrays);
    append_step(packed.get(), &positions_, &values_, l, arrays, before, first, flags);
  }
  assert(packed->flags.size() == static_cast<std::size_t>(t->length) + 1 && "TracePacker::pack: a record per step");
  packed->positions.assign(positions_.begin(), positions_.end());
  packed->values.assign(values_.begin(), values_.end());
  for (TraceStepRecord* step = t->last_step; step != nullptr;) {
    TraceStepRecord* prev = step->prev;
    trace_free_step(step, true);
    step = prev;
  }
  trace_free_values(t->frozen_values);
  t->first_step = t->last_step = nullptr;
  t->frozen_values = nullptr;
  t->packed = std::move(packed);
}

void TracePacker::pack_fresh(Trace* t, const std::vector<Node*>& frozen, const std::vector<Node*>& vars, int steps) {
  assert(t->packed == nullptr && t->length == 0 && t->first_step != nullptr && t->frozen_values != nullptr &&
         "TracePacker::pack_fresh: a trace as it was made");
  const Layout l = layout_of(*t->lang);
  const std::size_t per_step = l.count[1] + l.count[2];
  assert(frozen.size() == l.count[0] && vars.size() == per_step * static_cast<std::size_t>(steps + 1) &&
         "TracePacker::pack_fresh: the values of every step");
  // The arrays a step made and filled has: its state and input arrays and
  // an empty define record (the first one the frozen record too).
  auto arrays_of = [&](int k, Node* const* arrays[kSegments]) {
    arrays[0] = k == 0 ? frozen.data() : nullptr;
    arrays[1] = vars.data() + static_cast<std::size_t>(k) * per_step;
    arrays[2] = arrays[1] + l.count[1];
    for (int j = 0; j < 7; ++j) arrays[3 + j] = nullptr;
    return static_cast<std::uint16_t>((k == 0 ? kFrozenArray : 0) | kStateArray | kInputArray | kDefineRecord);
  };
  Node* const* arrays[kSegments];
  Node* const* before[kSegments];
  if (lang_ != t->lang || base_ == nullptr) {
    arrays_of(0, arrays);
    base_ = reference_row(l, arrays);
    lang_ = t->lang;
  }
  auto packed = std::make_unique<TracePacked>();
  packed->base = base_;
  packed->ends.reserve(static_cast<std::size_t>(steps) + 1);
  packed->flags.reserve(static_cast<std::size_t>(steps) + 1);
  positions_.clear();
  values_.clear();
  for (int g = 0; g < kSegments; ++g) before[g] = base_->data() + l.offset[g];
  for (int k = 0; k <= steps; ++k) {
    const std::uint16_t flags = arrays_of(k, arrays);
    append_step(packed.get(), &positions_, &values_, l, arrays, before, k == 0, flags);
  }
  packed->positions.assign(positions_.begin(), positions_.end());
  packed->values.assign(values_.begin(), values_.end());
  trace_free_step(t->first_step, true);
  trace_free_values(t->frozen_values);
  t->first_step = t->last_step = nullptr;
  t->frozen_values = nullptr;
  t->length = steps;
  t->packed = std::move(packed);
}

void trace_unpack_now(Trace* self) {
  const std::unique_ptr<TracePacked> packed = std::move(self->packed);
  if (packed == nullptr) return;
  const Layout l = layout_of(*self->lang);
  std::vector<Node*> row(*packed->base);
  std::size_t from = 0;
  TraceStepRecord* prev = nullptr;
  for (std::size_t k = 0; k < packed->flags.size(); ++k) {
    for (; from < packed->ends[k]; ++from) row[packed->positions[from]] = packed->values[from];
    const std::uint16_t flags = packed->flags[k];
    if (k == 0) self->frozen_values = (flags & kFrozenArray) != 0 ? array_of(self, l, 0, row) : nullptr;
    auto* step = new TraceStepRecord();
    step->state_values = (flags & kStateArray) != 0 ? array_of(self, l, 1, row) : nullptr;
    step->input_values = (flags & kInputArray) != 0 ? array_of(self, l, 2, row) : nullptr;
    if ((flags & kDefineRecord) != 0) {
      step->own_defines = new TraceDefineValues();
      for (int j = 0; j < 7; ++j) {
        if ((flags & (1u << (kFirstSlotBit + j))) != 0) step->own_defines->slots[j] = array_of(self, l, 3 + j, row);
      }
    }
    step->loopback = (flags & kLoopback) != 0;
    step->prev = prev;
    step->incoming_defines = prev != nullptr ? prev->own_defines : nullptr;
    if (prev != nullptr) {
      prev->next = step;
    } else {
      self->first_step = step;
    }
    prev = step;
  }
  self->last_step = prev;
}
