// Whole-trace operations: copy of a prefix, concatenation, equality,
// completeness, and the conversion of one step into a formula.
//
// Concatenation relies on the convention that the first step of the appended
// trace is the last step of the receiving one: that step is dropped and the
// transition-define record of the appended trace's second step is re-pointed
// to the receiving trace's last step.
#include <cstdio>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Values move between traces as plain Node pointers, so a copied or joined trace shares its nodes
// with the source. Copying and comparing walk a section's array slot by slot, with the lengths
// taken from the trace's language. Copy, concatenation, equality and completeness call
// trace_unpacked before they touch the step chain; the two formula builders read one step through
// the step iterator instead. Trace_concat is the operation that takes its second argument apart:
// steps are relinked, not copied, and what remains of that trace is destroyed.
constexpr const char* kSource = "core/trace/Trace";

// A null array on either side means there is nothing to copy, and the target is left as it was.
void copy_array(const Node* const* from, Node** to, int count) {
  if (from == nullptr || to == nullptr) return;
  for (int i = 0; i < count; ++i) to[i] = const_cast<Node*>(from[i]);
}

// Slots are copied by index, so both traces must lay out their sections alike; Trace_copy ensures
// this by building the target from the source's own symbol list.
void copy_step(const Trace* source, TraceStep from, Trace* target, TraceStep to) {
  const int* count = source->lang->section_count;
  copy_array(from->state_values, to->state_values, count[TRACE_SECTION_STATE_VAR]);
  copy_array(from->input_values, to->input_values, count[TRACE_SECTION_INPUT_VAR]);
  for (int s = TRACE_SECTION_STATE_DEFINE; s < TRACE_SECTION_END; ++s) {
    Node** values = trace_step_section_values(const_cast<Trace*>(source), from, s, false);
    // A section for which the source step has no array is skipped before the target is asked, with
    // the create flag set, for one of its own.
    if (values == nullptr) continue;
    copy_array(values, trace_step_section_values(target, to, s, true), count[s]);
  }
}

// Equal length plus one-way membership stands for equality of the symbol sets, which holds as long
// as a list names no symbol twice. Order does not count: x, y matches y, x, while x, y against x,
// y, z already fails on the length.
bool same_language(const Trace* a, const Trace* b) {
  if (a->lang == b->lang) return true;
  NodeSeq* as = a->lang->symbols.get();
  NodeSeq* bs = b->lang->symbols.get();
  if (NodeSeq_get_length(as) != NodeSeq_get_length(bs)) return false;
  for (NodeSeqIter it = NodeSeq_get_first_iter(as); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (!NodeSeq_belongs_to(bs, NodeSeq_get_elem_at(as, it))) return false;
  }
  return true;
}

// Compares node pointers, not structure; an unset (null) slot matches only another unset slot.
bool same_array(Node** a, Node** b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

void print_problem(PellumEnv* env, const char* text, Node* var) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "%s", text);
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", var);
  StreamMgr_print_error(streams, "\n");
}

}  // namespace

// Copies the steps from the first up to and including until_step. A null until_step never equals a
// step in the loop, so the whole trace is copied.
Trace* Trace_copy(const Trace* self, TraceStep until_step, bool is_volatile) {
  trace_unpacked(self);
  Trace* copy = trace_alloc(self->lang->st, Trace_get_desc(self), self->type, self->lang->symbols.get(), is_volatile,
                            self->lang->allow_bits);
  copy_array(self->frozen_values, copy->frozen_values, self->lang->section_count[TRACE_SECTION_FROZEN_VAR]);
  // The new trace already has its first step, so a step is appended only once another source step
  // is known to follow. With three source steps and until_step at the second, the loop appends
  // once and stops with two.
  TraceStep target = copy->first_step;
  for (TraceStep source = self->first_step; source != nullptr; source = source->next) {
    copy_step(self, source, copy, target);
    // Loopback marks are carried over only from a frozen source; for any other source the copy's
    // steps keep what they were created with.
    if (self->frozen) target->loopback = source->loopback;
    if (source == until_step || source->next == nullptr) break;
    target = Trace_append_step(copy);
  }
  if (self->frozen) copy->frozen = true;  // marks stay as copied
  return copy;
}

// Appends the other trace to self and returns self. On success the other trace is consumed and the
// caller's pointer is set to null, so no other pointer to it may be used afterwards.
Trace* Trace_concat(Trace* self, Trace** other_ref) {
  // Thawing precedes the null test, so a call with nothing to append still thaws self.
  Trace_thaw(self);
  Trace* other = other_ref != nullptr ? *other_ref : nullptr;
  if (other == nullptr) return self;
  trace_unpacked(self);
  trace_unpacked(other);
  ErrorMgr* errmgr = trace_errmgr(self->environment());
  if (!same_language(self, other))
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: Trace languages mismatch detected. [L(t1) != L(t2)]",
                            kSource, __LINE__, __func__);
  if (Trace_is_registered(other))
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: Cannot concatenate a registered trace", kSource,
                            __LINE__, __func__);
  // Frozen values: keep ours, fill the gaps from the other trace.
  for (int i = 0; i < self->lang->section_count[TRACE_SECTION_FROZEN_VAR]; ++i) {
    // The slot in the other trace is looked up by symbol rather than assumed to be i, since the
    // language test ignores symbol order.
    Node* sym = self->lang->section_symbols[TRACE_SECTION_FROZEN_VAR][static_cast<std::size_t>(i)];
    if (self->frozen_values[i] == nullptr)
      self->frozen_values[i] = other->frozen_values[other->lang->places.at(sym).index];
  }
  TraceStepRecord* dropped = other->first_step;
  TraceStepRecord* second = dropped->next;
  // If the other trace has a single step, there is nothing to relink and self keeps its last step.
  if (second != nullptr) {
    second->prev = self->last_step;
    // Both links must be taken from self's old last step, before last_step moves on to the end of
    // the appended chain.
    second->incoming_defines = self->last_step->own_defines;
    self->last_step->next = second;
    self->last_step = other->last_step;
  }
  self->length += other->length;
  trace_free_step(dropped, true);
  // The remaining steps now belong to self. Clearing these pointers keeps Trace_destroy from
  // reaching them through the other trace.
  other->first_step = other->last_step = nullptr;
  trace_free_values(other->frozen_values);
  other->frozen_values = nullptr;
  Trace_destroy(other);
  *other_ref = nullptr;
  return self;
}

// Compares frozen, input and state values and the loopback status of each step. Defines,
// description and type take no part, so traces that differ only there are equal. Two null pointers
// are equal as well.
bool Trace_equals(const Trace* a, const Trace* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->length != b->length || !same_language(a, b)) return false;
  trace_unpacked(a);
  trace_unpacked(b);
  // Same language, same creation order: the sections line up slot by slot.
  const int* count = a->lang->section_count;
  if (!same_array(a->frozen_values, b->frozen_values, count[TRACE_SECTION_FROZEN_VAR])) return false;
  for (TraceStep s = a->first_step, t = b->first_step; s != nullptr && t != nullptr;
       s = s->next, t = t->next) {
    if (!same_array(s->input_values, t->input_values, count[TRACE_SECTION_INPUT_VAR])) return false;
    if (!same_array(s->state_values, t->state_values, count[TRACE_SECTION_STATE_VAR])) return false;
    if (Trace_step_is_loopback(a, s) != Trace_step_is_loopback(b, t)) return false;
  }
  return true;
}

// Tells whether each step has a value for each listed variable; an empty list gives true. With
// report set, problems are printed as they are found, and without it the same scan runs silently.
bool Trace_is_complete(const Trace* self, NodeSeq* vars, bool report) {
  PellumEnv* env = self->environment();
  bool complete = true;
  int k = 1;
  trace_unpacked(self);
  for (TraceStep step = self->first_step; step != nullptr; step = step->next, ++k) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* var = NodeSeq_get_elem_at(vars, it);
      // Functions are passed over: they count neither as foreign to the language nor as lacking a
      // value.
      if (SymbTable_get_symbol_category(self->lang->st, var) == SYMBOL_FUNCTION) continue;
      const int section = trace_symbol_get_section(self, var);
      if (section == 0) {
        if (report) print_problem(env, "Variable does not belong to trace language : ", var);
        complete = false;
        // Leaves only the loop over the variables. The next step is still examined, so at most one
        // problem is printed per step.
        break;
      }
      // Inputs label the transition into a step, and the first step has none, so a missing input
      // there is no gap.
      if (section == TRACE_SECTION_INPUT_VAR && step == self->first_step) continue;
      if (Trace_step_get_value(self, step, var) == nullptr) {
        if (report) {
          char head[96];
          std::snprintf(head, sizeof head, "Trace is missing a value for variable at step %d : ", k);
          print_problem(env, head, var);
        }
        complete = false;
        break;
      }
    }
  }
  return complete;
}

// Builds the conjunction of symbol = value over the pairs the mask selects. It starts from true,
// so a step without such pairs yields true and not null.
Node* Trace_step_to_formula(const Trace* self, TraceStep step, unsigned mask) {
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(self->environment(), ENV_EXPR_MANAGER);
  Node* result = ExprMgr_true(exprs);
  TraceStepIter iter = Trace_step_iter(self, step, mask);
  Node* symbol = nullptr;
  Node* value = nullptr;
  while (TraceStepIter_next(&iter, &symbol, &value))
    result = ExprMgr_and(exprs, ExprMgr_equal(exprs, symbol, value, self->lang->st), result);
  return result;
}

// Like Trace_step_to_formula, but makes the EQUAL and AND nodes directly through the node manager,
// without the expression manager. Without pairs the result is null, which callers must handle.
Node* Trace_step_to_equalities(const Trace* self, TraceStep step, unsigned mask) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
  Node* result = nullptr;
  TraceStepIter iter = Trace_step_iter(self, step, mask);
  Node* symbol = nullptr;
  Node* value = nullptr;
  while (TraceStepIter_next(&iter, &symbol, &value)) {
    Node* eq = NodeMgr_find_node(nodes, EQUAL, symbol, value);
    // Each new equality goes in front: pairs a = 1, then b = 0, give AND(b = 0, a = 1). A single
    // pair is returned as a bare EQUAL.
    result = result == nullptr ? eq : NodeMgr_find_node(nodes, AND, eq, result);
  }
  return result;
}
