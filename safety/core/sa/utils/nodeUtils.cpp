// Constructors, name conversions and BDD shortcuts shared by the safety
// analyses.
#include "safety/core/sa/utils/nodeUtils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "dd/dd.h"

namespace {

// Builds expression nodes, turns names and expression text into nodes and back, and reads values
// and state sets out of decision diagrams. Name lookups compare the printed form of a symbol, as
// sa_sprint gives it, with the text asked for, either by a scan per question or through a map
// filled once. The functions returning a bdd_ptr collect intermediate results in handles that drop
// their references. Text is parsed under a guard that saves the parser's shared result and error
// list first and puts them back on the way out.
constexpr const char* kSource = "core/sa/utils/nodeUtils";

PellumEnv* env_of(BddEnc* enc) {
  return SymbTable_get_environment(BaseEnc_get_symb_table(enc));
}

}  // namespace

// No folding is done here: a constant operand still gets a NOT node around it, unlike in
// sa_make_and and sa_make_or.
Node* sa_make_not(NodeMgr* nm, Node* e) { return NodeMgr_find_node(nm, NOT, e, nullptr); }
Node* sa_make_equal(NodeMgr* nm, Node* a, Node* b) { return NodeMgr_find_node(nm, EQUAL, a, b); }
Node* sa_make_true(NodeMgr* nm) { return NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr); }
Node* sa_make_false(NodeMgr* nm) { return NodeMgr_find_node(nm, FALSEEXP, nullptr, nullptr); }

// Folds constants by looking at the root of each operand only: TRUE and x gives the node x itself,
// while x and x still makes an AND node. A conjunction can thus be accumulated starting from
// sa_make_true without leaving the constant in the result.
Node* sa_make_and(NodeMgr* nm, Node* a, Node* b) {
  if (node_get_type(a) == FALSEEXP) return a;
  if (node_get_type(b) == FALSEEXP) return b;
  if (node_get_type(a) == TRUEEXP) return b;
  if (node_get_type(b) == TRUEEXP) return a;
  return NodeMgr_find_node(nm, AND, a, b);
}

// The dual of sa_make_and: TRUE absorbs and FALSE disappears, so an accumulation started from
// sa_make_false over no operands stays FALSE.
Node* sa_make_or(NodeMgr* nm, Node* a, Node* b) {
  if (node_get_type(a) == TRUEEXP) return a;
  if (node_get_type(b) == TRUEEXP) return b;
  if (node_get_type(a) == FALSEEXP) return b;
  if (node_get_type(b) == FALSEEXP) return a;
  return NodeMgr_find_node(nm, OR, a, b);
}

// Appends to what buf already holds, so buf must be a terminated string on entry. n is the whole
// size of the buffer, terminator included, and text that does not fit is cut. With n = 8 and "ab"
// in buf, at most 8 - 2 - 1 = 5 characters are added.
void node_to_buffer(PellumEnv* env, char* buf, std::size_t n, Node* node) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), node));
  const std::size_t used = std::strlen(buf);
  // The test comes before the subtraction because the sizes are unsigned: with used = n the count
  // n - used - 1 would wrap to a huge number.
  if (used + 1 < n) std::strncat(buf, text.get(), n - used - 1);
}

// The text is cut at 1022 characters (1023 less the terminator), and the name comparisons in the
// lookups below see this cut text.
std::string sa_sprint(PellumEnv* env, Node* node) {
  char buf[1024] = "";
  node_to_buffer(env, buf, 1023, node);
  return buf;
}

// Prints symbols one by one until one matches, so the cost grows with the model at each call. A
// missing name stops the process rather than returning null; SaSymbolsByName is the form for many
// lookups or for names that may be absent.
Node* string2node(BddEnc* enc, const char* text) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  PellumEnv* env = SymbTable_get_environment(st);
  NodeSeq* syms = SymbTable_get_class_state_frozen_symbols(st, SymbTable_get_class_layer_names(st, nullptr));
  Node* found = nullptr;
  for (NodeSeqIter it = NodeSeq_get_first_iter(syms); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* sym = NodeSeq_get_elem_at(syms, it);
    if (sa_sprint(env, sym) == text) {
      found = sym;
      break;
    }
  }
  NodeSeq_destroy(syms);
  if (found != nullptr) return found;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\nSymbol \"%s\" not found", text);
  StreamMgr_print_error(streams, "\nInternal Error in string2node function\n");
  Utils_stop_process(1);
}

// Prints each state and frozen symbol once, so that find costs one map lookup. The map is a
// snapshot: symbols declared after construction are not in it.
SaSymbolsByName::SaSymbolsByName(BddEnc* enc) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  PellumEnv* env = SymbTable_get_environment(st);
  NodeSeq* syms = SymbTable_get_class_state_frozen_symbols(st, SymbTable_get_class_layer_names(st, nullptr));
  for (NodeSeqIter it = NodeSeq_get_first_iter(syms); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* sym = NodeSeq_get_elem_at(syms, it);
    symbols_.emplace(sa_sprint(env, sym), sym);  // the first of a name, as the scan finds it
  }
  NodeSeq_destroy(syms);
}

// Null for an unknown name, which the caller has to test, where string2node would stop the
// process.
Node* SaSymbolsByName::find(const std::string& text) const {
  auto it = symbols_.find(text);
  return it == symbols_.end() ? nullptr : it->second;
}

// Nests to the left: "a.b" becomes DOT(DOT(null, a), b), and a name without dots still gets one
// level, DOT(null, a). This is syntax only; the symbol table is not asked whether such a symbol
// exists.
Node* string2dot_node(PellumEnv* env, const char* text) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* result = nullptr;
  std::string rest(text);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = rest.find('.', start);
    const std::string part = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    result = NodeMgr_find_node(nm, DOT, result, Compile_make_atom(env, part.c_str()));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return result;
}

// The mapping cannot be undone, and distinct names may meet: "a.b" and "a_b" both give "a_b".
std::string str_dots_to_underscores(const char* text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '.') c = '_';
  }
  return s;
}

// The printed body of the define called name, or an empty string when there is none. Plain
// identifiers are resolved directly; a name with a dot or any other character, such as "m.failed",
// goes through the scan of the defines at the end.
std::string get_define_body_string(SymbTable* st, const char* name) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto body_of = [&](Node* sym) {
    const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                                                    SymbTable_get_define_body(st, sym)));
    return std::string(text.get());
  };
  // A plain identifier names the define of the top module of that name, if
  // any: asked directly instead of printing every define (a fault tree asks
  // once per basic event).
  bool plain = name[0] != '\0';
  // The cast matters: isalnum is undefined for the negative values a signed char can hold.
  for (const char* c = name; plain && *c != '\0'; ++c)
    plain = std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '_';
  if (plain && std::isdigit(static_cast<unsigned char>(name[0])) == 0) {
    // A text never interned names no symbol (and is not interned here).
    if (UStringMgr_lookup_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name) == nullptr) return "";
    Node* sym = Compile_join_context(env, nullptr, Compile_make_atom(env, name));
    // The printed form is compared as well, so this path accepts a symbol on the same condition as
    // the scan does.
    if (SymbTable_is_symbol_define(st, sym) && sa_sprint(env, sym) == name) return body_of(sym);
    return "";
  }
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_DEFINE);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* sym = SymbTable_iter_get_symbol(st, &iter);
    if (sa_sprint(env, sym) != name) continue;
    const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                                                    SymbTable_get_define_body(st, sym)));
    return std::string(text.get());
  }
  return std::string();
}

// Looks for var = value in a conjunction of equalities, left side first. Returns 1 with *value set
// at the first match, or 0 with *value untouched. For b in (a = TRUE & b = 2) the left branch
// gives 0 and the right one sets 2. TRUE stands for the empty conjunction; other node types are an
// internal error.
int retrieve_var_value(Node* var, Node* implicant, Node** value) {
  switch (node_get_type(implicant)) {
    case AND:
      if (retrieve_var_value(var, car(implicant), value) != 0) return 1;
      return retrieve_var_value(var, cdr(implicant), value);
    case EQUAL:
      // Compared by node address and on the left side only: var must be the very node the
      // implicant holds, and an equality written 2 = b is passed over.
      if (car(implicant) != var) return 0;
      *value = cdr(implicant);
      return 1;
    case TRUEEXP: return 0;
    default: PELLUM_INVALID_CODE(kSource);
  }
}

bool sa_bdd_intersects(BddEnc* enc, bdd_ptr a, bdd_ptr b) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  return bdd_intersected(dd, a, b) != 0;
}

bool sa_add_intersects(BddEnc* enc, add_ptr a, add_ptr b) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  // The conjunction is held by a temporary handle, which lives until the end of the full
  // expression and so is released only after the zero test.
  return add_is_zero(dd, AddHandle(dd, add_and(dd, a, b)).get()) == 0;
}

// The conjunction of the masks of all the variables; an empty list gives TRUE. The caller owns the
// reference returned.
bdd_ptr vars_mask_bdd(BddEnc* enc, NodeSeq* vars) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  BddHandle acc = BddHandle::one(dd);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    acc = acc & BddHandle(dd, BddEnc_expr_to_bdd(enc, BoolEnc_get_var_mask(bool_enc, NodeSeq_get_elem_at(vars, it)),
                                                 nullptr));
  }
  return acc.release();
}

namespace {

// states (whose reference it takes) within the reachable states and the
// state constraints.
bdd_ptr restrict_to_machine(BddFsm* fsm, bdd_ptr states) {
  DDMgr* dd = BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm));
  BddHandle r(dd, states);
  r = r & BddHandle(dd, BddFsm_get_reachable_states(fsm));
  r = r & BddHandle(dd, BddFsm_get_state_constraints(fsm));
  return r.release();
}

}  // namespace

// The fresh reference from the evaluation is handed to restrict_to_machine, which consumes it; the
// caller owns the one that comes back.
bdd_ptr fsm_expr_states(BddFsm* fsm, Node* expr) {
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  return restrict_to_machine(fsm, BddEnc_expr_to_bdd(enc, expr, nullptr));
}

// The formula is evaluated first and only its result is cut down to the reachable, constrained
// states.
bdd_ptr fsm_ctl_states(BddFsm* fsm, Node* formula) {
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  return restrict_to_machine(fsm, eval_ctl_spec(fsm, enc, formula, nullptr));
}

// Both ways out return a reference the caller must release.
bdd_ptr sa_var_equal_bdd(BddEnc* enc, Node* var, Node* value) {
  // A boolean variable encoded by one bit (its ADD that bit over the
  // leaves TRUE and FALSE) equals TRUE on the bit and FALSE off it: the
  // BDD the evaluation of the equality gives, without evaluating it (a
  // tree asks once per basic event).
  const int constant = value == nullptr ? 0 : node_get_type(value);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  if ((constant == TRUEEXP || constant == FALSEEXP) && SymbTable_is_symbol_var(st, var) &&
      SymbTable_is_var_bool(st, var)) {
    DDMgr* dd = BddEnc_get_dd_manager(enc);
    const AddHandle bit(dd, bdd_enc_get_symbol_add(enc, var, BDD_ENC_VARIABLE));
    // The shortcut needs exactly this shape: a root whose then branch is the leaf TRUE and whose
    // else branch is the leaf FALSE. With the leaves the other way round the projection would mean
    // the opposite, so such an encoding takes the general path.
    if (!bit.null() && add_is_leaf(dd, bit.get()) == 0 && add_is_true(dd, add_then(dd, bit.get())) != 0 &&
        add_is_false(dd, add_else(dd, bit.get())) != 0) {
      // The manager's own projection of the bit, referenced: no operation
      // is run (nor a collection of dead nodes at its start).
      dd::Manager& m = *DDMgr_get_dd_manager(dd);
      const dd::Ref on = m.projection(static_cast<unsigned>(add_get_index(dd, bit.get())));
      // ref_copy gives the caller a reference of its own. For a bit of index 6, TRUE yields
      // projection 6 and FALSE its complement.
      return m.ref_copy(constant == TRUEEXP ? on : dd::complement(on));
    }
  }
  // Reached for a null or non-boolean value, a var that is not a plain boolean variable, or a bit
  // of another shape.
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_of(enc), ENV_NODE_MGR);
  return BddEnc_expr_to_bdd(enc, sa_make_equal(nm, var, value), nullptr);
}

// Keeps the variable's values where state holds and the undefined leaf elsewhere, then takes a
// defined leaf. For a state with x = 2 the leaves left for x are 2 and undefined, so 2 is
// returned. If state covers several states, the value is that of some one of them; if it is false,
// the result is null.
Node* sa_var_value_in(BddEnc* enc, bdd_ptr state, Node* var) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const AddHandle a(dd, bdd_to_add(dd, state));
  const AddHandle v(dd, BddEnc_expr_to_add(enc, var, nullptr));
  Node* leaf = add_first_defined_leaf(dd, AddHandle(dd, add_if_then(dd, a.get(), v.get())).get());
  return leaf == add_undefined_value() ? nullptr : leaf;
}

NodeSeq* sa_var_values(BddEnc* enc, Node* var) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_of(enc), ENV_NODE_MGR);
  // A next(x) is asked for the values of x, since the type belongs to the current variable.
  Node* v = node_get_type(var) == NEXT ? car(var) : var;
  SymbType* type = SymbTable_get_var_type(st, v);
  NodeSeq* values = NodeSeq_create();
  // A variable without a type gives an empty sequence, not null; the caller destroys the sequence
  // in either case.
  if (type == nullptr) return values;
  if (SymbType_is_boolean(type)) {
    NodeSeq_append(values, sa_make_false(nm));
    NodeSeq_append(values, sa_make_true(nm));
    return values;
  }
  // Only the boolean and enumerative types (ranges too) list their values:
  // a word's or a number's are not listed, and the type holds no list.
  if (!SymbType_is_enum(type)) {
    // Released before the error is raised, as the error call is not expected to come back: the
    // loop below would otherwise append to a destroyed sequence.
    NodeSeq_destroy(values);
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_of(enc), ENV_ERROR_MANAGER),
                            "sa_var_values: the values of %s are not listed (neither a boolean nor an "
                            "enumerative variable)",
                            sa_sprint(env_of(enc), v).c_str());
  }
  for (Node* l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) {
    NodeSeq_append(values, car(l));
  }
  return values;
}

bdd_ptr sa_add_support_bdd(DDMgr* dd, add_ptr a) { return DDMgr_get_dd_manager(dd)->support(a); }

// Returns the parsed tree, or null both on a syntax error and when an error raised through the
// error manager cuts the parse short.
Node* sa_parse_words(PellumEnv* env, int argc, const char** argv, const char* prefix) {
  // The parser leaves its result, and its list of syntax errors, where a
  // model read but not flattened yet waits for flatten_hierarchy: both are
  // put back (the errors of this text were printed), so that a command
  // refused afterwards, for want of a flattened model or for this text,
  // leaves the session as it was.
  struct KeepModelParse {
    // The fields are copied into strings because the saved errors must outlive the reset of the
    // parser's list.
    explicit KeepModelParse(PellumEnv* e) : env(e) {
      for (Node* l = Parser_get_syntax_errors_list(env); l != nullptr; l = node_get_right(l)) {
        const char *file = nullptr, *token = nullptr, *message = nullptr;
        int line = 0;
        parser_error_get_fields(node_get_left(l), &file, &line, &token, &message);
        // has_file keeps a null file name apart from an empty one; a null token or message is put
        // back as empty text.
        errors.push_back({file != nullptr, file != nullptr ? file : "", line, token != nullptr ? token : "",
                          message != nullptr ? message : ""});
      }
    }
    ~KeepModelParse() {
      parsed_tree = tree;
      // The reset drops the errors of the text just parsed, so that only the saved ones are in the
      // list afterwards.
      Parser_reset_syntax_errors(env);
      for (const Error& e : errors) {
        Parser_add_syntax_error(env, e.has_file ? e.file.c_str() : nullptr, e.line, e.token.c_str(), e.message.c_str());
      }
    }
    KeepModelParse(const KeepModelParse&) = delete;
    KeepModelParse& operator=(const KeepModelParse&) = delete;
    struct Error {
      bool has_file;
      std::string file;
      int line;
      std::string token, message;
    };
    PellumEnv* env;
    // Read as the guard is constructed, hence before the parse below can overwrite the global.
    Node* tree = parsed_tree;
    std::vector<Error> errors;
  } keep(env);
  Node* tree = nullptr;
  // Starts as failed, so that a call left through an error, which never assigns it, does not count
  // as a success.
  int failed = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    failed = Parser_read_prefixed_args(env, argc, argv, prefix, ";\n", &tree);
  });
  return completed && failed == 0 ? tree : nullptr;
}

Node* sa_parse_text(PellumEnv* env, const std::string& text, const char* prefix) {
  // The first entry fills the place of a command name, and the whole text goes in as a single
  // word. The pointer into text is needed only during the call.
  const char* argv[2] = {"", text.c_str()};
  return sa_parse_words(env, 2, argv, prefix);
}
