// BDD encoder: counting, picking and printing of states and inputs, printing
// of formulae, output of the variable order and dumps of decision diagrams.
//
// Counting takes the minterms of a BDD over the number of bits of the kind
// (state bits counted once, not with their next copies). Picks are
// deterministic unless a _rand form is asked for. Printers take every
// minterm and print, per minterm, one path's assignment of the printable
// symbols; inside a print context with changes-only set, a symbol is
// printed only when its value differs from the one printed before.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/error_stops.h"

namespace {
// Source name handed to the snprintf check that guards the labels in BddEnc_dump_expr.
const char kSource[] = "core/enc/bdd/BddEnc";
// Limit on the minterms the state and state-input printers will list. Both compare with a strict
// greater-than, so a set of exactly 65536 is still printed and one of 65537 gives only the
// warning.
constexpr double kMaxPrintable = 65536.0;  // 2^16

// The variables' diagrams as the array the picking functions read.
std::vector<bdd_ptr> ptrs_of(const std::vector<BddHandle>& vars) {
  // The array borrows the diagrams: no reference is added, so it may be used only while the vector
  // of handles it was read from is alive and unchanged.
  std::vector<bdd_ptr> ptrs;
  ptrs.reserve(vars.size());
  for (const BddHandle& v : vars) ptrs.push_back(v.get());
  return ptrs;
}
int size_of(const std::vector<BddHandle>& vars) { return static_cast<int>(vars.size()); }

// Returns a diagram the caller must release. A false set has no minterm to pick, so it is answered
// before the picking functions are called, with a new reference to false itself; the caller can
// then release the result the same way in both cases.
bdd_ptr pick_one(const BddEnc* self, bdd_ptr f, const std::vector<BddHandle>& vars, bool rand) {
  if (bdd_is_false(self->dd, f)) return bdd_dup(self->dd, f);
  std::vector<bdd_ptr> ptrs = ptrs_of(vars);
  return rand ? bdd_pick_one_minterm_rand(self->dd, f, ptrs.data(), size_of(vars))
              : bdd_pick_one_minterm(self->dd, f, ptrs.data(), size_of(vars));
}

// Fills result with n terms over the given variables and hands back the manager's status, where
// zero means success. The caller supplies room for n entries, and n has to match the number of
// minterms of f over exactly these variables.
int pick_all(const BddEnc* self, bdd_ptr f, const std::vector<BddHandle>& vars, bdd_ptr* result, int n) {
  std::vector<bdd_ptr> ptrs = ptrs_of(vars);
  return bdd_pick_all_terms(self->dd, f, ptrs.data(), size_of(vars), result, n);
}

// Linear search through the committed layers, run once per symbol by the printers. The sequence
// stores layers as node pointers, hence the cast back to SymbLayer.
bool declared_in_committed_layer(BddEnc* self, Node* symbol) {
  NodeSeq* layers = BaseEnc_get_committed_layers(self);
  for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (SymbLayer_is_symbol_in_layer(reinterpret_cast<SymbLayer*>(NodeSeq_get_elem_at(layers, it)),
                                     symbol))
      return true;
  }
  return false;
}

// The model's variables of the given categories, as the state printer shows
// them: declared in a layer committed to the encoder, and not a bit of the
// boolean encoding of a scalar variable (the variable itself is printed).
NodeSeq* model_variables(BddEnc* self, unsigned mask) {
  // The sequence returned belongs to the caller; the printers wrap it in an OwnedNodeSeq at once.
  // An empty model or a mask that matches nothing gives an empty sequence, not null.
  SymbTable* st = BaseEnc_get_symb_table(self);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  NodeSeq* symbols = NodeSeq_create();
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* s = SymbTable_iter_get_symbol(st, &iter);
    if (declared_in_committed_layer(self, s) && !BoolEnc_is_var_bit(s)) NodeSeq_append(symbols, s);
  }
  return symbols;
}

// Picks all n terms; on failure the vector is empty.
std::vector<BddHandle> pick_all(BddEnc* self, bdd_ptr f, double count,
                                int (*pick)(const BddEnc*, bdd_ptr, bdd_ptr*, int)) {
  // The minterm count is also the size of the array, so it must be a number that fits in memory
  // and in an int. A count of 0, from a false set, returns an empty vector without calling pick.
  std::vector<bdd_ptr> picked(static_cast<size_t>(count), nullptr);
  std::vector<BddHandle> terms;
  if (picked.empty()) return terms;
  const bool failed = pick(self, f, picked.data(), static_cast<int>(picked.size())) != 0;
  terms.reserve(picked.size());
  // Every slot goes into a handle before the status is looked at. If pick fails half way, clearing
  // the vector then releases the terms it did deliver, while slots left untouched hold null.
  for (bdd_ptr t : picked) terms.emplace_back(self->dd, t);
  if (failed) terms.clear();
  return terms;
}

// Needs a print context already open, since BddEnc_print_bdd reads its symbols from there. The
// header must be a format with one int, filled with the position counted from 1. The vector is
// consumed: each term is released as soon as it is printed, so that a long listing gives its
// diagrams back as it goes.
void print_terms(BddEnc* self, std::vector<BddHandle>& terms, const char* header, BddEncPrintFn fn, OStream* out,
                 void* arg) {
  for (size_t i = 0; i < terms.size(); ++i) {
    OStream_printf(out, header, static_cast<int>(i + 1));
    BddEnc_print_bdd(self, terms[i].get(), fn, out, arg);
    terms[i] = BddHandle();
  }
  terms.clear();
}

// The printer's string is owned here and freed on return. When it is null an empty line is written
// instead, since passing null to %s is undefined.
void print_to_file(BddEnc* self, std::FILE* file, Node* n) {
  const CString text(MasterPrinter_node_to_string(bdd_enc_printer(self), n));
  std::fprintf(file, "%s\n", text != nullptr ? text.get() : "");
}
}  // namespace

// ---------------------------------------------------------------------------
// Counting

double BddEnc_count_states_of_bdd(const BddEnc* self, bdd_ptr states) {
  // The state variables come in current and next pairs, so half of them are counted, while frozen
  // ones have no next copy and count in full. With 6 state variables and 1 frozen, the count runs
  // over 6 / 2 + 1 = 4 bits, and the true diagram gives 2^4 = 16 states.
  return bdd_count_minterm(self->dd, states, self->state_vars_num / 2 + self->frozen_vars_num);
}
double BddEnc_count_inputs_of_bdd(const BddEnc* self, bdd_ptr inputs) {
  return bdd_count_minterm(self->dd, inputs, self->input_vars_num);
}
double BddEnc_count_states_inputs_of_bdd(const BddEnc* self, bdd_ptr states_inputs) {
  return bdd_count_minterm(self->dd, states_inputs,
                           self->frozen_vars_num + self->input_vars_num + self->state_vars_num / 2);
}
double BddEnc_get_minterms_of_bdd(const BddEnc* self, bdd_ptr f) {
  // Counts over the size of all_vars, the same list BddEnc_pick_all_terms_states_inputs picks
  // over. The state-input printer relies on that match, as it uses this count as the number of
  // terms to ask for.
  return bdd_count_minterm(self->dd, f, size_of(self->all_vars));
}
double BddEnc_get_minterms_of_add(const BddEnc* self, add_ptr f) {
  return add_count_minterm(self->dd, f, size_of(self->all_vars));
}
double BddEnc_count_states_of_add(const BddEnc* self, add_ptr f) {
  return add_count_minterm(self->dd, f, self->state_vars_num / 2 + self->frozen_vars_num);
}

// ---------------------------------------------------------------------------
// Picking

bdd_ptr BddEnc_pick_one_state(const BddEnc* self, bdd_ptr states) {
  return pick_one(self, states, self->state_frozen_vars, false);
}
bdd_ptr BddEnc_pick_one_input(const BddEnc* self, bdd_ptr inputs) {
  return pick_one(self, inputs, self->input_vars, false);
}
bdd_ptr BddEnc_pick_one_state_input(const BddEnc* self, bdd_ptr states_inputs) {
  return pick_one(self, states_inputs, self->all_vars, false);
}
bdd_ptr BddEnc_pick_one_state_rand(const BddEnc* self, bdd_ptr states) {
  return pick_one(self, states, self->state_frozen_vars, true);
}
bdd_ptr BddEnc_pick_one_input_rand(const BddEnc* self, bdd_ptr inputs) {
  return pick_one(self, inputs, self->input_vars, true);
}
bdd_ptr BddEnc_pick_one_state_input_rand(const BddEnc* self, bdd_ptr states_inputs) {
  return pick_one(self, states_inputs, self->all_vars, true);
}

int BddEnc_pick_all_terms_states(const BddEnc* self, bdd_ptr states, bdd_ptr* result, int n) {
  // With no state or frozen bits there is nothing to pick over, and the only minterm over zero
  // variables is the constant true, so each requested slot gets it and the call succeeds.
  if (self->state_frozen_vars.empty()) {
    for (int i = 0; i < n; ++i) result[i] = bdd_true(self->dd);
    return 0;
  }
  return pick_all(self, states, self->state_frozen_vars, result, n);
}
int BddEnc_pick_all_terms_inputs(const BddEnc* self, bdd_ptr inputs, bdd_ptr* result, int n) {
  if (self->input_vars.empty()) return 1;
  return pick_all(self, inputs, self->input_vars, result, n);
}
int BddEnc_pick_all_terms_states_inputs(const BddEnc* self, bdd_ptr states_inputs,
                                        bdd_ptr* result, int n) {
  if (self->all_vars.empty()) return 1;
  return pick_all(self, states_inputs, self->all_vars, result, n);
}

// ---------------------------------------------------------------------------
// Printing

void BddEnc_print_bdd_begin(BddEnc* self, NodeSeq* symbols, bool changes_only) {
  // Contexts form a stack and BddEnc_print_bdd reads only the top one. The symbols pointer is
  // stored as it is, so the sequence must outlive the matching BddEnc_print_bdd_end. A new context
  // starts with no remembered values, so its first print shows every symbol even when changes_only
  // is set.
  auto ctx = std::make_unique<BddEncPrintContext>();
  ctx->symbols = symbols;
  ctx->changes_only = changes_only;
  self->print_stack.push_back(std::move(ctx));
}

void BddEnc_print_bdd_end(BddEnc* self) {
  // Popping an empty vector is undefined, so an end without a matching begin is reported as an
  // internal error first.
  if (self->print_stack.empty())
    ErrorMgr_internal_error(bdd_enc_errors(self), "BddEnc_print_bdd_end: no print context");
  self->print_stack.pop_back();
}

int BddEnc_print_bdd(BddEnc* self, bdd_ptr bdd, BddEncPrintFn p_fun, OStream* file, void* arg) {
  // A false diagram has no assignment to show. It is handled before the context is looked at, so
  // it prints FALSE and returns 0 even when no context is open, and it leaves the remembered
  // values alone.
  if (bdd_is_false(self->dd, bdd)) {
    OStream_printf(file, "FALSE\n");
    return 0;
  }
  if (self->print_stack.empty())
    ErrorMgr_internal_error(bdd_enc_errors(self), "BddEnc_print_bdd: no print context");
  BddEncPrintContext* ctx = self->print_stack.back().get();
  Node* assignments = BddEnc_assign_symbols(self, bdd, ctx->symbols, false, nullptr);
  MasterPrinter* printer = bdd_enc_printer(self);
  int count = 0;
  // Each list element is a pair, with the symbol in its car and the value in its cdr.
  for (Node* l = assignments; l != nullptr; l = cdr(l)) {
    Node* symbol = car(car(l));
    Node* value = cdr(car(l));
    // Values are compared as node pointers with the last one recorded for the symbol in this
    // context. If x is 1, 1, 2 in three successive terms, it is printed for the first and the
    // third. A skipped symbol is not added to the returned count.
    if (ctx->changes_only) {
      auto last = ctx->last_values.find(symbol);
      if (last != ctx->last_values.end() && last->second == value) continue;
      ctx->last_values[symbol] = value;
    }
    // A caller's function replaces the default "symbol = value" line entirely; it gets the stream
    // and its own arg, and the symbol is counted whatever it writes.
    if (p_fun != nullptr) {
      p_fun(self, file, symbol, value, arg);
    } else {
      OStream_nprintf(file, printer, "%N = %N\n", symbol, value);
    }
    ++count;
  }
  NodeMgr_free_list(bdd_enc_nodes(self), assignments);
  return count;
}

void BddEnc_print_set_of_states(BddEnc* self, bdd_ptr states, bool changes_only,
                                bool show_defines, BddEncPrintFn p_fun, OStream* file, void* arg) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  // The size is checked before any term is picked, because picking allocates one diagram per
  // state.
  const double count = BddEnc_count_states_of_bdd(self, states);
  if (count > kMaxPrintable) {
    StreamMgr_print_error(bdd_enc_streams(self),
                          "\nwarning: the %s are more than 2^16: they will not be printed\n",
                          "states");
    return;
  }
  std::vector<BddHandle> terms = pick_all(self, states, count, BddEnc_pick_all_terms_states);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE);
  // The mask lets input variables and all defines through; the filter then narrows the iteration
  // to state and frozen symbols, so that inputs do not end up in a state listing.
  SymbTable_iter_set_filter(st, &iter, symb_table_filter_state_frozen_symbols, nullptr);
  const OwnedNodeSeq owned_symbols(NodeSeq_create());
  NodeSeq* symbols = owned_symbols.get();
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* s = SymbTable_iter_get_symbol(st, &iter);
    if (!declared_in_committed_layer(self, s)) continue;
    const bool is_define = SymbTable_is_symbol_define(st, s);
    const bool is_bit = BoolEnc_is_var_bit(s);
    // Bits of scalar variables are dropped because the scalar itself is shown. With show_defines
    // set, a define is kept whatever else it is; without it, only symbols that are neither defines
    // nor bits stay.
    if (show_defines ? (is_define || !is_bit) : (!is_define && !is_bit)) NodeSeq_append(symbols, s);
  }
  // One context spans the whole listing, so with changes_only each state is compared with the
  // states printed before it. It must be closed before owned_symbols goes out of scope, because it
  // only borrows that sequence.
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(file);
  print_terms(self, terms, "------- State %4.d ------\n", p_fun, file, arg);
  OStream_printf(file, "-------------------------\n");
  OStream_dec_indent_size(file);
  BddEnc_print_bdd_end(self);
}

void BddEnc_print_set_of_inputs(BddEnc* self, bdd_ptr inputs, bool changes_only,
                                BddEncPrintFn p_fun, OStream* file, void* arg) {
  const double count = BddEnc_count_inputs_of_bdd(self, inputs);
  std::vector<BddHandle> terms = pick_all(self, inputs, count, BddEnc_pick_all_terms_inputs);
  const OwnedNodeSeq owned_symbols(model_variables(self, STT_INPUT_VAR));
  NodeSeq* symbols = owned_symbols.get();
  // As for states, a single context covers all the inputs, and the header lines between them do
  // not reset the values remembered for changes_only.
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(file);
  print_terms(self, terms, "------- Input %4.d ------\n", p_fun, file, arg);
  OStream_printf(file, "-------------------------\n");
  OStream_dec_indent_size(file);
  BddEnc_print_bdd_end(self);
}

void BddEnc_print_set_of_state_input_pairs(BddEnc* self, bdd_ptr state_input_pairs,
                                           bool changes_only, BddEncPrintFn p_fun,
                                           OStream* file, void* arg) {
  const double count = BddEnc_get_minterms_of_bdd(self, state_input_pairs);
  if (count > kMaxPrintable) {
    StreamMgr_print_error(bdd_enc_streams(self),
                          "\nwarning: the %s are more than 2^16: they will not be printed\n",
                          "transitions");
    return;
  }
  std::vector<BddHandle> terms = pick_all(self, state_input_pairs, count, BddEnc_pick_all_terms_states_inputs);
  const OwnedNodeSeq owned_state_symbols(model_variables(self, STT_STATE_FROZEN_VAR));
  NodeSeq* state_symbols = owned_state_symbols.get();
  const OwnedNodeSeq owned_input_symbols(model_variables(self, STT_INPUT_VAR));
  NodeSeq* input_symbols = owned_input_symbols.get();
  OStream_inc_indent_size(file);
  // The state symbols stay in this outer context for the whole loop, so with changes_only a pair
  // shows only the state variables that differ from those printed for earlier pairs.
  BddEnc_print_bdd_begin(self, state_symbols, changes_only);
  for (size_t i = 0; i < terms.size(); ++i) {
    OStream_printf(file, "------- State-Input Pair %4.d ------\n", static_cast<int>(i + 1));
    BddEnc_print_bdd(self, terms[i].get(), p_fun, file, arg);
    OStream_inc_indent_size(file);
    // The input symbols get a context of their own, pushed above the state context and popped
    // after one print. The same term is thus printed twice, once per group of symbols. Since the
    // inner context is new for each pair, the inputs are written in full every time, even with
    // changes_only.
    BddEnc_print_bdd_begin(self, input_symbols, changes_only);
    BddEnc_print_bdd(self, terms[i].get(), p_fun, file, arg);
    BddEnc_print_bdd_end(self);
    terms[i] = BddHandle();
    OStream_dec_indent_size(file);
  }
  OStream_printf(file, "-------------------------\n");
  OStream_dec_indent_size(file);
  BddEnc_print_bdd_end(self);
}

void BddEnc_print_bdd_assignments(BddEnc* self, bdd_ptr bdd, OStream* out) {
  DDMgr* dd = self->dd;
  SymbTable* st = BaseEnc_get_symb_table(self);
  if (bdd_is_false(dd, bdd)) {
    OStream_printf(out, "-- The BDD is the constant 0\n");
    return;
  }
  NodeMgr* nodes = bdd_enc_nodes(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  const OwnedNodeSeq owned_vars(SymbTable_get_class_vars(st, SymbTable_get_class_layer_names(st, nullptr)));
  NodeSeq* vars = owned_vars.get();
  // The next forms are appended to a copy, so the sequence being walked does not grow under its
  // own iterator.
  const OwnedNodeSeq owned_symbols(NodeSeq_copy(vars));
  NodeSeq* symbols = owned_symbols.get();
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(st, v))
      NodeSeq_append(symbols, NodeMgr_find_node(nodes, NEXT, v, nullptr));
  }
  // Takes its own reference, so the caller's diagram is untouched while the loop shrinks this one.
  BddHandle rest = BddHandle::share(dd, bdd);
  while (!rest.is_false()) {
    bdd_ptr cube_ptr = nullptr;
    // Each pass asks for one assignment and the cube it stands for, prints it as a line, and
    // removes the cube from what is left. For x | y, if the first cube were x, the remainder would
    // be !x & y, and the loop would end after that. Progress depends on the cube covering part of
    // the remainder. The handle on the cube releases it at the end of the pass.
    Node* assignments = BddEnc_assign_symbols(self, rest.get(), symbols, true, &cube_ptr);
    const BddHandle cube(dd, cube_ptr);
    for (Node* l = assignments; l != nullptr; l = cdr(l))
      OStream_nprintf(out, printer, "%N = %N\t", car(car(l)), cdr(car(l)));
    OStream_printf(out, "\n");
    NodeMgr_free_list(nodes, assignments);
    rest = rest & !cube;
  }
}

void BddEnc_print_formula(PellumEnv* env, Node* parsed_formula, bool print_models,
                          bool print_formula) {
  auto* enc = static_cast<BddEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BDD_ENCODER)));
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (enc == nullptr) {
    StreamMgr_print_error(streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return;
  }
  // The parser's SIMPWFF or NEXTWFF wrapper is taken off, so that the type check and the encoder
  // see the bare expression.
  Node* expr = parsed_formula;
  if (expr != nullptr && (node_get_type(expr) == SIMPWFF || node_get_type(expr) == NEXTWFF))
    expr = car(expr);
  // Only a boolean expression has models to count; an expression with no type at all is refused
  // with the same message.
  SymbType* type = TypeChecker_get_expression_type(enc->type_checker, expr, nullptr);
  if (type == nullptr || !SymbType_is_boolean(type)) {
    StreamMgr_print_error(streams, "expression is not a predicate.\n");
    return;
  }
  OStream* out = StreamMgr_get_output_ostream(streams);
  const std::string row(70, '#');
  OStream_printf(out, "%s\n", row.c_str());
  BddEnc_print_formula_info(enc, expr, print_models, print_formula, out);
  OStream_printf(out, "%s\n", row.c_str());
}

void BddEnc_print_formula_info(BddEnc* self, Node* formula, bool print_models,
                               bool print_formula, OStream* out) {
  DDMgr* dd = self->dd;
  const BddHandle held(dd, BddEnc_expr_to_bdd(self, formula, nullptr));
  bdd_ptr b = held.get();
  const double models = BddEnc_get_minterms_of_bdd(self, b);
  // The second figure is the base-2 logarithm of the count: 8 models print as 8 (2^3). An
  // unsatisfiable formula has 0 models, whose logarithm is minus infinity.
  OStream_printf(out, "formula models: %g (2^%g)\n", models, std::log(models) / std::log(2.0));
  // The two flags are not combined: when both are set the models are listed and the formula is not
  // printed.
  if (print_models) {
    BddEnc_print_bdd_assignments(self, b, out);
  } else if (print_formula) {
    SymbTable* st = BaseEnc_get_symb_table(self);
    const OwnedNodeSeq owned_vars(NodeSeq_create());
    NodeSeq* vars = owned_vars.get();
    NodeSeq* layers = BaseEnc_get_committed_layers(self);
    for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      auto* layer = reinterpret_cast<SymbLayer*>(NodeSeq_get_elem_at(layers, it));
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_STATE_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        Node* v = SymbLayer_iter_get_symbol(layer, &iter);
        // The formula is to be written over the model's own variables, so the bits that encode a
        // scalar are left out and the scalar stands for them.
        if (!BoolEnc_is_var_bit(v)) NodeSeq_append(vars, v);
      }
    }
    (void)st;
    OStream_printf(out, "\nFORMULA = \n");
    BddEnc_print_bdd_wff(self, b, vars, true, false, 0, out);
  }
}

void BddEnc_print_bdd_wff(BddEnc* self, bdd_ptr bdd, NodeSeq* vars, bool do_sharing,
                          bool do_indent, int start_at_column, OStream* out) {
  PellumEnv* env = self->environment();
  Node* wff = BddEnc_bdd_to_wff(self, bdd, vars);
  hash_ptr dag_info = nullptr;
  hash_ptr defines = nullptr;
  // Sharing takes two passes: the first collects information about the subexpressions in dag_info,
  // the second rewrites the expression and records in defines the names it introduced. The
  // rewritten text is incomplete without those defines, which is why they are written after it
  // below.
  if (do_sharing) {
    dag_info = new_assoc();
    defines = new_assoc();
    Compile_dag_collect_info(env, wff, dag_info);
    wff = Compile_dag_daggify_expr(env, BaseEnc_get_symb_table(self), wff, dag_info, defines);
  }
  if (do_indent) {
    // The indenting printer writes straight to the FILE under the stream, so text still held by
    // the OStream is flushed first or it could come out after the formula. The start column
    // matters only on this branch.
    OStream_flush(out);
    MasterPrinter_node_to_file_at(PellumEnv_get<MasterPrinter>(env, ENV_IWFF_PRINTER),
                                  OStream_get_stream(out), wff, start_at_column);
  } else {
    OStream_nprintf(out, bdd_enc_printer(self), "%N", wff);
  }
  OStream_printf(out, "\n");
  if (do_sharing) {
    OStream_printf(out, "\n");
    OStream_flush(out);
    Compile_dag_write_introduced_defines(env, OStream_get_stream(out), defines);
    // The records are released while both tables still exist, since the tables are what leads to
    // them; only then are the tables freed.
    Compile_dag_release_records(env, dag_info, defines);
    assoc_free(dag_info);
    assoc_free(defines);
  }
}

// ---------------------------------------------------------------------------
// Variable order

NodeSeq* BddEnc_get_var_ordering(BddEnc* self, int ord_type) {
  // Walks the levels from the top, starting at 1, so level 0 is not listed. Next copies are
  // skipped, as are indices without a variable or name. The sequence returned is the caller's to
  // destroy.
  DDMgr* dd = self->dd;
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self);
  NodeSeq* result = NodeSeq_create();
  const int size = dd_get_size(dd);
  for (int level = 1; level < size; ++level) {
    const int index = dd_get_index_at_level(dd, level);
    if (!BddEnc_has_var_at_index(self, index)) continue;
    Node* name = BddEnc_get_var_name_from_dd_index(self, index);
    if (name == nullptr || node_get_type(name) == NEXT) continue;
    // Unless bits are asked for, a bit is replaced by its scalar, and the duplicate test keeps the
    // first occurrence. A scalar therefore takes the place of its topmost bit: with bits of x,
    // then y, then another bit of x, the result is x, y.
    if (ord_type != DUMP_BITS && BoolEnc_is_var_bit(name))
      name = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
    if (!NodeSeq_belongs_to(result, name)) NodeSeq_append(result, name);
  }
  return result;
}

int BddEnc_write_var_ordering(BddEnc* self, const char* output_order_file_name, int dump_type) {
  PellumEnv* env = self->environment();
  const bool named = output_order_file_name != nullptr && output_order_file_name[0] != '\0';
  // The name is recorded in the options only when it differs from the current one; a null name
  // leaves the option as it was and sends the order to the output stream.
  if (output_order_file_name != nullptr) {
    const char* current = get_output_order_file(env);
    if (current == nullptr || std::strcmp(current, output_order_file_name) != 0)
      set_output_order_file(env, output_order_file_name);
  }
  NodeSeq* order = BddEnc_get_var_ordering(self, dump_type);
  // If the environment holds a process selector variable, it is put at the front of the order, as
  // its bits or as itself to match the dump type. Names already in the order keep their place.
  if (PellumEnv_has_value(env, "proc_selector_vname")) {
    auto* selector = static_cast<Node*>(PellumEnv_get_value(env, "proc_selector_vname"));
    const OwnedNodeSeq owned_extra(dump_type == DUMP_BITS
                                       ? BoolEnc_get_var_bits(BoolEncClient_get_bool_enc(self), selector)
                                       : NodeSeq_create_from_element(selector));
    NodeSeq* extra = owned_extra.get();
    for (NodeSeqIter it = NodeSeq_get_first_iter(extra); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* n = NodeSeq_get_elem_at(extra, it);
      if (!NodeSeq_belongs_to(order, n)) NodeSeq_prepend(order, n);
    }
  }
  std::FILE* file = nullptr;
  if (named) {
    file = std::fopen(output_order_file_name, "w");
    if (file == nullptr) {
      // The order is a plain owned pointer, so it is destroyed before the error is raised, not
      // after.
      NodeSeq_destroy(order);
      bdd_enc_error(self, "output_order: unable to open file %s", output_order_file_name);
    }
  } else {
    // The names are written to the raw FILE, so pending OStream text has to go out first to keep
    // the order of the output.
    OStream_flush(StreamMgr_get_output_ostream(bdd_enc_streams(self)));
    file = StreamMgr_get_output_stream(bdd_enc_streams(self));
  }
  for (NodeSeqIter it = NodeSeq_get_first_iter(order); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    print_to_file(self, file, NodeSeq_get_elem_at(order, it));
  }
  NodeSeq_destroy(order);
  if (named) {
    // Buffered data may reach the disk only at the close, so a full disk can show up here and the
    // result has to be checked. The shared output stream on the other branch is flushed but stays
    // open, as it belongs to the stream manager.
    if (std::fclose(file) != 0) bdd_enc_error(self, "cannot close %s", output_order_file_name);
    if (bdd_enc_verbose_above(self, 0))
      Logger_log(bdd_enc_logger(self), "%s: variable order output to file %s\n",
                 PellumCore_get_tool_name(), output_order_file_name);
  } else {
    std::fflush(file);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Dumps

int BddEnc_dump_expr(BddEnc* self, Node* parsed_expr, const char* label, int format, FILE* out) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  StreamMgr* streams = bdd_enc_streams(self);
  // Flattened first, so that the type check and the encoder both work on the same resolved
  // expression. The function returns 0 on success and 1 when the type is wrong or has no diagram
  // form.
  Node* expr = Compile_flatten_expr(st, parsed_expr, nullptr);
  SymbType* type = TypeChecker_get_expression_type(self->type_checker, expr, nullptr);
  if (type == nullptr || SymbType_is_error(type)) {
    StreamMgr_print_error(streams, "Type of expression is not correct\n");
    return 1;
  }
  if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_string(type) ||
      SymbType_is_statement(type)) {
    StreamMgr_print_error(streams, "Type of expression is not supported\n");
    return 1;
  }
  if (format != BDD_ENC_DUMP_DOT && format != BDD_ENC_DUMP_DAVINCI)
    ErrorMgr_internal_error(bdd_enc_errors(self), "Unknown format");
  // One ADD per element comes back: a single one keeps the plain label, several are told apart by
  // an index in brackets. The array is owned here and destroyed after the dump.
  AddArray* arr = BddEnc_expr_to_add_array(self, expr, nullptr);
  const int n = AddArray_get_size(arr);
  std::vector<std::string> labels;
  if (n == 1) {
    labels.emplace_back(label);
  } else {
    const int digits = static_cast<int>(std::log10(static_cast<double>(n)));
    for (int i = 0; i < n; ++i) {
      // The 32 extra bytes hold the brackets, an int of at most 10 digits and the terminating
      // zero.
      const size_t size = std::strlen(label) + 32;
      std::vector<char> buf(size);
      const int c = std::snprintf(buf.data(), size, "%s[%0*d]", label, digits, i);
      PELLUM_CHECK_SNPRINTF(c, size, kSource);
      labels.emplace_back(buf.data());
    }
  }
  // The raw pointers are collected only once labels is complete. Growing a vector of strings can
  // move them, and the text of a short string moves with it, so pointers taken earlier could
  // dangle.
  std::vector<const char*> onames;
  for (const std::string& l : labels) onames.push_back(l.c_str());
  const int res = format == BDD_ENC_DUMP_DOT ? BddEnc_dump_add_array_dot(self, arr, onames.data(), out)
                                             : BddEnc_dump_add_array_davinci(self, arr, onames.data(), out);
  AddArray_destroy(self->dd, arr);
  return res;
}

namespace {
int dump_add_array(BddEnc* self, AddArray* arr, const char** labels, FILE* out, bool dot) {
  DDMgr* dd = self->dd;
  const int count = dd_get_size(dd);
  // Variable names are indexed by diagram index, not by level. The vector has its full size from
  // the start and owns the strings that inames points to, so it must live until the dump call
  // returns. An index without a variable keeps a null name.
  std::vector<CString> names(count);
  std::vector<const char*> inames(count, nullptr);
  for (int i = 0; i < count; ++i) {
    Node* name = BddEnc_has_var_at_index(self, i) ? BddEnc_get_var_name_from_dd_index(self, i) : nullptr;
    if (name != nullptr) names[i].reset(MasterPrinter_node_to_string(bdd_enc_printer(self), name));
    inames[i] = names[i].get();
  }
  std::vector<dd_ptr> roots;
  for (int i = 0; i < AddArray_get_size(arr); ++i) roots.push_back(AddArray_get_n(arr, i));
  const int n = static_cast<int>(roots.size());
  const int ok = dot ? dd_dump_dot(dd, n, roots.data(), inames.data(), labels, out)
                     : dd_dump_davinci(dd, n, roots.data(), inames.data(), labels, out);
  // The manager reports success as nonzero; it is turned round here so that the dump functions
  // return 0 when all went well.
  return ok != 0 ? 0 : 1;
}
}  // namespace

int BddEnc_dump_add_array_dot(BddEnc* self, AddArray* addarray, const char** labels, FILE* out) {
  return dump_add_array(self, addarray, labels, out, true);
}

int BddEnc_dump_add_array_davinci(BddEnc* self, AddArray* addarray, const char** labels,
                                  FILE* out) {
  return dump_add_array(self, addarray, labels, out, false);
}
