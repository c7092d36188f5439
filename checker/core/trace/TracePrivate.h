// The trace record and its step records, shared by the sources of the trace
// package (creation and values, copy and concatenation, evaluation). Other
// packages use the operations of Trace.h only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/object.h"

class ErrorMgr;
class OptsHandler;

// The define values of one step: slot 0 holds the state defines of the
// owning step, slots 1..6 the sections 5..10 of the transition leaving it.
struct TraceDefineValues {
  Node** slots[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

struct TraceStepRecord {
  Node** state_values = nullptr;
  Node** input_values = nullptr;
  bool loopback = false;
  TraceDefineValues* own_defines = nullptr;
  TraceDefineValues* incoming_defines = nullptr;
  TraceStepRecord* next = nullptr;
  TraceStepRecord* prev = nullptr;
};

// The language of a trace: the symbols of the given list that a trace
// holds, split by category into sections (each an array ended by the
// terminator), and the section and position of each symbol. Read only once
// built, so that the traces made over one copy of a symbol table with one
// symbol list share it.
struct TraceLanguage {
  struct Place {
    int section;
    int index;
    bool boolean_var;  // a variable of type boolean
  };
  SymbTable* st = nullptr;
  // Holds st unless the language is volatile (st is then the caller's table).
  std::shared_ptr<SymbTable> owned_st;
  bool is_volatile = true;
  bool allow_bits = false;
  std::vector<Node*> given;  // the symbol list it was built from
  OwnedNodeSeq symbols;
  OwnedNodeSeq state_vars;
  OwnedNodeSeq state_frozen_vars;
  OwnedNodeSeq input_vars;
  int section_count[TRACE_SECTION_END] = {};
  std::unique_ptr<Node*[]> section_symbols[TRACE_SECTION_END];
  std::unordered_map<Node*, Place> places;
  Node* eos = nullptr;
};

// A trace's values held compactly (TracePack.h): per step the slots that
// changed since the step before (the first step against the packer's
// reference row), over one row of every section's values, and which arrays
// the step had. Unpacked, the trace has the same records as before.
struct TracePacked {
  std::shared_ptr<const std::vector<Node*>> base;  // the first step's reference row
  std::vector<std::uint32_t> positions;            // the changes of every step, in order
  std::vector<Node*> values;
  std::vector<std::uint32_t> ends;   // per step: the end of its changes
  std::vector<std::uint16_t> flags;  // per step: the arrays it had, its loopback mark
};

class Trace : public EnvObject {
 public:
  explicit Trace(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;
  Object* copy() const override;

  int type = TRACE_TYPE_UNSPECIFIED;
  CString desc;  // null: no description
  int id = -1;
  int length = 0;
  bool frozen = false;
  std::shared_ptr<const TraceLanguage> lang;
  TraceStepRecord* first_step = nullptr;
  TraceStepRecord* last_step = nullptr;
  Node** frozen_values = nullptr;
  // Non-null while packed: no steps and no frozen record then.
  std::unique_ptr<TracePacked> packed;

 private:
  ~Trace() override = default;
};

// Helpers of the package's sources.
ErrorMgr* trace_errmgr(PellumEnv* env);
OptsHandler* trace_opts(PellumEnv* env);
// A zeroed array of count + 1 slots, the terminator last; given back by
// trace_free_values (null: nothing), never by delete.
Node** trace_alloc_values(const Trace* self, int count);
void trace_free_values(Node** values);
// Allocates an empty trace with its language, sections, frozen record and
// first step (the common part of creation and copy).
Trace* trace_alloc(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile,
                   bool allow_bits);
// The value array of a section at a step (allocating define arrays on
// demand when allocate); null when there is none.
Node** trace_step_section_values(Trace* self, TraceStep step, int section, bool allocate);
TraceStepRecord* trace_new_step(const Trace* self);
void trace_free_step(TraceStepRecord* step, bool with_own_defines);
void trace_free_defines(TraceDefineValues* defines);
// The language last built for non-volatile traces, kept (without holding
// it) by the environment's trace manager; null without one.
std::weak_ptr<const TraceLanguage>* trace_language_cache(PellumEnv* env);
// The records of a packed trace made again (nothing when not packed): every
// reader of the steps or the frozen record asks for them first.
void trace_unpack_now(Trace* self);
inline void trace_unpacked(const Trace* self) {
  if (self->packed != nullptr) trace_unpack_now(const_cast<Trace*>(self));
}
// Exchanges everything the two records hold but their ids (registration
// stays with the record).
void trace_swap_contents(Trace* a, Trace* b);
