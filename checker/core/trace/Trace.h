// Traces: the record of one execution of the model. A trace is a sequence of
// steps; each step holds values (expression nodes) for the symbols of the
// trace's language, kept per section (frozen variables, state variables,
// input variables and seven kinds of defines). Frozen values are per trace;
// state and input values per step; state-define values in the step's own
// define record; the values of the transition defines (input, state-input,
// next... defines) of step k live in step k-1's record.
//
// Engines create a trace, fill it, and register it with the trace manager
// (TraceMgr.h), which owns it from then on. Copy, concatenation, equality,
// completeness and the conversions of a step to a formula are declared here
// too; trace labels are in TraceLabel.h.
//
//   Trace* t = Trace_create(st, "my run", TRACE_TYPE_SIMULATION, symbols, true);
//   TraceStep s = Trace_append_step(t);
//   Trace_step_put_value(t, s, x, one);
//   TraceStepIter it = Trace_step_iter(t, s, TRACE_MASK_STATE_VARS);
//   for (Node *sym, *val; TraceStepIter_next(&it, &sym, &val);) ...
#pragma once

#include <functional>
#include <memory>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;
class NodeSeq;
class Trace;
struct TraceStepRecord;
struct TraceLanguage;

// A step of a trace (owned by the trace).
typedef TraceStepRecord* TraceStep;

// Trace types.
enum TraceType : int {
  TRACE_TYPE_UNSPECIFIED = -1,
  TRACE_TYPE_CNTEXAMPLE = 0,
  TRACE_TYPE_SIMULATION = 1,
  TRACE_TYPE_EXECUTION = 2,
};

// Sections of the language (0 unused; 11 is past the last one).
enum TraceSection : int {
  TRACE_SECTION_INVALID = 0,
  TRACE_SECTION_FROZEN_VAR = 1,
  TRACE_SECTION_STATE_VAR = 2,
  TRACE_SECTION_INPUT_VAR = 3,
  TRACE_SECTION_STATE_DEFINE = 4,
  TRACE_SECTION_INPUT_DEFINE = 5,
  TRACE_SECTION_STATE_INPUT_DEFINE = 6,
  TRACE_SECTION_NEXT_DEFINE = 7,
  TRACE_SECTION_STATE_NEXT_DEFINE = 8,
  TRACE_SECTION_INPUT_NEXT_DEFINE = 9,
  TRACE_SECTION_STATE_INPUT_NEXT_DEFINE = 10,
  TRACE_SECTION_END = 11,
};

// Section masks: bit s selects section s.
inline constexpr unsigned TRACE_MASK_FROZEN_VARS = 0x002;
inline constexpr unsigned TRACE_MASK_STATE_VARS = 0x004;
inline constexpr unsigned TRACE_MASK_INPUT_VARS = 0x008;
inline constexpr unsigned TRACE_MASK_STATE_DEFINES = 0x010;
inline constexpr unsigned TRACE_MASK_INPUT_DEFINES = 0x020;
inline constexpr unsigned TRACE_MASK_STATE_INPUT_DEFINES = 0x040;
inline constexpr unsigned TRACE_MASK_NEXT_DEFINES = 0x080;
inline constexpr unsigned TRACE_MASK_STATE_NEXT_DEFINES = 0x100;
inline constexpr unsigned TRACE_MASK_INPUT_NEXT_DEFINES = 0x200;
inline constexpr unsigned TRACE_MASK_STATE_INPUT_NEXT_DEFINES = 0x400;
inline constexpr unsigned TRACE_MASK_STATE_FROZEN_VARS = 0x006;
inline constexpr unsigned TRACE_MASK_ALL_VARS = 0x00E;
inline constexpr unsigned TRACE_MASK_STATE_PART = 0x016;
inline constexpr unsigned TRACE_MASK_INPUT_PART = 0x028;
inline constexpr unsigned TRACE_MASK_COMBINATORIAL_PART = 0x7C0;
inline constexpr unsigned TRACE_MASK_TRANSITION_DEFINES = 0x7E0;

// Iterators: plain values, no resources.
struct TraceSectionIter {
  const Trace* trace;
  unsigned mask;
  int section;
  int index;
};

struct TraceStepIter {
  const Trace* trace;
  TraceStep step;
  unsigned mask;
  int section;
  int index;
  // The values and symbols of the section, read as the iterator enters it.
  Node** values = nullptr;
  Node* const* symbols = nullptr;
};

// ---------------------------------------------------------------------------
// Creation and destruction
// A trace over the symbols of the list (null: empty language), bits left out.
// With is_volatile the trace uses st itself; otherwise it owns a private copy.
Trace* Trace_create(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile);
Trace* Trace_create_allow_bits(SymbTable* st, const char* desc, int type, NodeSeq* symbols,
                               bool is_volatile);
void Trace_destroy(Trace* self);

// A trace's language: the symbols it holds, split into sections. Traces
// made over one copy of a symbol table from one symbol list share it; held,
// it stays alive, so a reader that visits many traces can key what it
// found on one of them (the places below) by it.
using TraceLanguageRef = std::shared_ptr<const TraceLanguage>;
TraceLanguageRef Trace_language(const Trace* self);
// A new trace over the symbols of a language of st (from Trace_language,
// never volatile): the language itself while st is unchanged since, else
// one built again from its symbol list. For an engine that makes many
// traces over one list, without comparing the list each time.
Trace* Trace_create_like(SymbTable* st, const TraceLanguageRef& lang, const char* desc, int type);

// ---------------------------------------------------------------------------
// Attributes
PellumEnv* Trace_get_environment(const Trace* self);
int Trace_get_length(const Trace* self);
// The number of symbols of a section in the trace's language.
int Trace_section_size(const Trace* self, int section);
int Trace_get_type(const Trace* self);
void Trace_set_type(Trace* self, int type);
// Never null: "<generic trace>" stands in for a missing description.
const char* Trace_get_desc(const Trace* self);
void Trace_set_desc(Trace* self, const char* desc);
int Trace_get_id(const Trace* self);
bool Trace_is_registered(const Trace* self);
void Trace_register(Trace* self, int id);
void Trace_unregister(Trace* self);
SymbTable* Trace_get_symb_table(const Trace* self);
NodeSeq* Trace_get_symbols(const Trace* self);
NodeSeq* Trace_get_state_vars(const Trace* self);
NodeSeq* Trace_get_state_frozen_vars(const Trace* self);
NodeSeq* Trace_get_input_vars(const Trace* self);
bool Trace_symbol_in_language(const Trace* self, Node* symbol);
bool Trace_covers_language(const Trace* self, NodeSeq* symbols);
bool Trace_is_frozen(const Trace* self);
bool Trace_is_thawed(const Trace* self);
bool Trace_is_volatile(const Trace* self);
// Length 0 and no assigned frozen, state or state-define value.
bool Trace_is_empty(const Trace* self);

// ---------------------------------------------------------------------------
// Steps
TraceStep Trace_first_step(const Trace* self);
TraceStep Trace_last_step(const Trace* self);
TraceStep Trace_step_next(const Trace* self, TraceStep step);
TraceStep Trace_step_prev(const Trace* self, TraceStep step);
// Step i counted from 1 (null past the end).
TraceStep Trace_ith_step(const Trace* self, int i);
TraceStep Trace_append_step(Trace* self);
inline TraceStep trace_first_step(const Trace* self) { return Trace_first_step(self); }
inline TraceStep trace_step_next(const Trace* self, TraceStep s) { return Trace_step_next(self, s); }
inline TraceStep trace_ith_step(const Trace* self, int i) { return Trace_ith_step(self, i); }

// ---------------------------------------------------------------------------
// Values
Node* Trace_step_get_value(const Trace* self, TraceStep step, Node* symbol);
bool Trace_step_is_assigned(const Trace* self, TraceStep step, Node* symbol);
// Stores the value (whatever its type); false when the symbol is not in the
// language (nothing stored) or the assignment does not type-check.
bool Trace_step_put_value(Trace* self, TraceStep step, Node* symbol, Node* value);

// Places: where a symbol's values live in its trace's language (section and
// index), found once by a reader or writer that visits the same symbols in
// many traces of one language (Trace_language), and used by index.
struct TracePlace {
  int section = TRACE_SECTION_INVALID;  // invalid: not in the language
  int index = -1;
  bool boolean_var = false;  // a variable of type boolean
};
TracePlace Trace_symbol_place(const Trace* self, Node* symbol);
// The value at a place of the trace's language (null: none).
Node* Trace_step_get_value_at(const Trace* self, TraceStep step, TracePlace place);
// Stores a truth value of a boolean variable (place.boolean_var), which
// needs no check; as Trace_step_put_value for that symbol and value.
void Trace_step_put_truth_at(Trace* self, TraceStep step, TracePlace place, Node* value);
// The values of a section of variables (frozen, state or input) at the
// step, by the index of a place (null: none): a reader that fills many
// truth values of boolean variables stores them there by index, as
// Trace_step_put_truth_at would one by one.
Node** Trace_step_var_values(Trace* self, TraceStep step, int section);

// Runs fn(symbol) over the symbols of the mask's sections that have no value
// at the step, in the order of Trace_section_iter; fn may store their values.
void Trace_step_for_each_unassigned(Trace* self, TraceStep step, unsigned mask, const std::function<void(Node*)>& fn);

TraceSectionIter Trace_section_iter(const Trace* self, unsigned mask);
bool TraceSectionIter_next(TraceSectionIter* iter, Node** symbol);
TraceStepIter Trace_step_iter(const Trace* self, TraceStep step, unsigned mask);
bool TraceStepIter_next(TraceStepIter* iter, Node** symbol, Node** value);

// ---------------------------------------------------------------------------
// Loopbacks and freezing
bool Trace_step_is_loopback(const Trace* self, TraceStep step);
void Trace_step_force_loopback(Trace* self, TraceStep step);
void Trace_freeze(Trace* self);
void Trace_thaw(Trace* self);

// ---------------------------------------------------------------------------
// Categories
const char* trace_symb_category_to_string(int category);
int trace_category_to_section(int category);
int trace_section_to_category(int section);
int trace_symbol_get_category(const Trace* self, Node* symbol);
// The section of a language symbol, 0 when it is not in the language.
int trace_symbol_get_section(const Trace* self, Node* symbol);
const char* TraceType_to_string(PellumEnv* env, int type);

// ---------------------------------------------------------------------------
// Whole-trace operations
// Steps up to and including until_step (null: all) in a new unregistered trace.
Trace* Trace_copy(const Trace* self, TraceStep until_step, bool is_volatile);
// Appends *other (whose first step coincides with self's last) and destroys
// it, setting *other to null.
Trace* Trace_concat(Trace* self, Trace** other);
bool Trace_equals(const Trace* a, const Trace* b);
bool Trace_is_complete(const Trace* self, NodeSeq* vars, bool report);

// Conjunction of symbol = value over the assigned values of the mask's
// sections at the step.
Node* Trace_step_to_formula(const Trace* self, TraceStep step, unsigned mask);
Node* Trace_step_to_equalities(const Trace* self, TraceStep step, unsigned mask);
