// Result lines of the BDD checkers and the conversion of BDD paths into
// traces.
//
// A step's values are read from one satisfying path of the step's BDD: the
// path becomes a cube, and each symbol's ADD (one per bit for words) is
// restricted to the cube; the first defined leaf is the value. Words are
// rebuilt bit by bit from the most significant one.
#include "checker/core/prop/McResult.h"

#include <cstdint>

#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/utils/AddArray.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Prints the headers of result lines and turns a path of BDDs into a trace. Both trace
// constructors reduce their input to a vector of borrowed BDD pointers, and one shared routine
// walks it, opening a step for each input and filling that step with the input's values and then
// those of the state it leads to. Each BDD is reduced to a single cube before any symbol is looked
// up, so the values stored from it belong to one assignment. The BDDs have to stay referenced
// until the trace is built; afterwards the trace holds value nodes.
constexpr const char* kSource = "core/prop/McResult";

PellumEnv* env_of(BddEnc* enc) { return EnvObject_get_environment(enc); }

// The declared or computed type of a trace symbol.
SymbType* symbol_type(SymbTable* st, Node* symbol) {
  // Variables are tried before defines. A symbol that is neither stops the program, so the symbol
  // list may contain only these two kinds.
  if (SymbTable_is_symbol_var(st, symbol)) return SymbTable_get_var_type(st, symbol);
  if (SymbTable_is_symbol_define(st, symbol)) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), symbol, nullptr);
  }
  Utils_stop_invalid_code(kSource, __LINE__, "mc_trace_step_put_values");
}

// The first defined leaf of add where cube holds.
Node* leaf_under_cube(DDMgr* dd, add_ptr cube, add_ptr add) {
  // The restriction leaves leaves undefined outside the cube. If the cube does not fix all
  // variables of the ADD, several defined leaves can remain and the first one found is taken.
  const AddHandle restricted(dd, add_if_then(dd, cube, add));
  return add_first_defined_leaf(dd, restricted.get());
}

Node* word_value(BddEnc* enc, DDMgr* dd, add_ptr cube, AddArray* bits, SymbType* type) {
  PellumEnv* env = env_of(enc);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  const int width = SymbType_get_word_width(type);
  WordNumber* value = WordNumberMgr_integer_to_word_number(words, 0, width);
  WordNumber* one = WordNumberMgr_integer_to_word_number(words, 1, width);
  // Index width - 1 is read first and ends up as the most significant bit. For width 3 with
  // bits[2] = 1, bits[1] = 0 and bits[0] = 1, value goes 0, 1, 2, 5.
  for (int i = width - 1; i >= 0; --i) {
    Node* bit = leaf_under_cube(dd, cube, AddArray_get_n(bits, i));
    // A one-bit word has a single pass and value is still 0 there, so leaving out the shift by its
    // full width loses nothing.
    if (width != 1) value = WordNumberMgr_left_shift(words, value, 1);
    if (ExprMgr_is_true(exprs, bit)) value = WordNumberMgr_plus(words, value, one);
  }
  // Signedness changes only the node kind; the bits are collected in the same way for both.
  const int kind = SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
  return NodeMgr_find_node(prop_int::nodes(env), kind, node_from_ptr(value), nullptr);
}

void put_values(Trace* trace, TraceStep step, BddEnc* enc, bdd_ptr bdd, NodeSeq* symbols) {
  PellumEnv* env = env_of(enc);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  const bool keep_single = prop_int::option(env, OPT_KEEP_SINGLE_VALUE_VARS);

  // The cube is converted to an ADD because it is combined with the ADDs of the symbols. The BDD
  // must be satisfiable, or there is no path to read.
  const AddHandle cube(dd, bdd_to_add(dd, BddHandle(dd, bdd_get_path_cube(dd, bdd)).get()));
  const AddHandle support(dd, add_support(dd, cube.get()));

  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(symbols, it);
    // NEXT(x) is looked up through x, but its value is stored under the whole symbol, as the trace
    // lists it.
    Node* var = node_get_type(symbol) == NEXT ? node_get_left(symbol) : symbol;
    SymbType* type = symbol_type(st, var);
    // A symbol that cannot be encoded in booleans has no ADD to read, so the step gets no value
    // for it.
    if (!Compile_is_expr_booleanizable(st, var, false, nullptr)) continue;
    // Unless the option is set, a variable without a place in the cube's support is left out of
    // the step. Both skips come before the ADD array is made, so there is nothing to destroy.
    if (!keep_single && !BddEnc_is_var_in_cube(enc, var, support.get())) continue;

    AddArray* value_adds = BddEnc_expr_to_add_array(enc, var, nullptr);
    Node* value = SymbType_is_word(type) ? word_value(enc, dd, cube.get(), value_adds, type)
                                         : leaf_under_cube(dd, cube.get(), AddArray_get_add(value_adds));
    Trace_step_put_value(trace, step, symbol, value);
    AddArray_destroy(dd, value_adds);
  }
}

}  // namespace

void Mc_print_invariant_header(OStream* out, Prop* prop, int print_method) {
  OStream_printf(out, "invariant ");
  Prop_print(prop, out, print_method);
}

void Mc_print_compute_header(OStream* out, Prop* prop, int print_method) {
  OStream_printf(out, "the result of ");
  Prop_print(prop, out, print_method);
}

namespace {

// The trace of a path given by its BDDs in forward order (not empty).
Trace* trace_of_path(BddEnc* enc, NodeSeq* symbols, const char* desc, int trace_type,
                     const std::vector<bdd_ptr>& path) {
  Trace* trace = Trace_create(BaseEnc_get_symb_table(enc), desc, trace_type, symbols, false);
  Mc_trace_step_put_state_values(trace, Trace_first_step(trace), enc, path[0]);
  // Odd positions are inputs and even ones states. A path s0 i1 s1 i2 s2 has five entries and
  // gives three steps, with i1 stored beside s1 and i2 beside s2.
  for (std::size_t i = 1; i < path.size(); i += 2) {
    TraceStep step = Trace_append_step(trace);
    Mc_trace_step_put_input_values(trace, step, enc, path[i]);
    if (i + 1 == path.size()) break;  // a path ends with a state; tolerate a dangling input
    Mc_trace_step_put_state_values(trace, step, enc, path[i + 1]);
  }
  return trace;
}

}  // namespace

Trace* Mc_create_trace_from_bdd_list(BddEnc* enc, NodeSeq* symbols, const char* desc, int trace_type, Node* path) {
  if (path == nullptr) return nullptr;
  std::vector<bdd_ptr> bdds;
  // Only the pointers are copied and no reference is taken, so the caller's list must outlive the
  // call.
  for (Node* it = path; it != nullptr; it = cdr(it)) bdds.push_back(node_to_ptr<dd::Node>(car(it)));
  return trace_of_path(enc, symbols, desc, trace_type, bdds);
}

Trace* Mc_create_trace_from_bdds(BddEnc* enc, NodeSeq* symbols, const char* desc, int trace_type,
                                 const std::vector<BddHandle>& path) {
  if (path.empty()) return nullptr;
  std::vector<bdd_ptr> bdds;
  bdds.reserve(path.size());
  for (const BddHandle& b : path) bdds.push_back(b.get());
  return trace_of_path(enc, symbols, desc, trace_type, bdds);
}

Node* Mc_bdd_list_of_handles(NodeMgr* nodes, std::vector<BddHandle>& path) {
  Node* cells = nullptr;
  // Consing puts a cell in front, so walking backwards yields a list in forward order.
  for (auto it = path.rbegin(); it != path.rend(); ++it) cells = NodeMgr_cons(nodes, node_from_ptr(it->get()), cells);
  // The handles give up their references only once all cells exist; until then they remain the
  // owners. Without this step the references would be dropped with the handles while the list
  // still points to the BDDs.
  for (BddHandle& b : path) b.release();
  return cells;
}

void Mc_trace_step_put_state_values(Trace* trace, TraceStep step, BddEnc* enc, bdd_ptr state) {
  put_values(trace, step, enc, state, Trace_get_state_frozen_vars(trace));
}

void Mc_trace_step_put_input_values(Trace* trace, TraceStep step, BddEnc* enc, bdd_ptr input) {
  put_values(trace, step, enc, input, Trace_get_input_vars(trace));
}
