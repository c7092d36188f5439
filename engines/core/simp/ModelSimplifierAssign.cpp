// The functional simplified-model writer (see the header). Each variable
// gets a value record (init, current, next and define values); variables are
// matched against the ones already seen of the same type to find aliases.
// Two variables are aliases only when the expressions they share are
// deterministic: two variables assigned the same set of values may differ.
#include "engines/core/simp/ModelSimplifierAssign.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Last suffix handed out for the first-state variable. It is static and not reset between runs, so
// numbering goes on from one call to the next.
int g_init_state_counter = 0;

// What is known about one variable, one field per place it can be read. A null field means that
// the value is unknown there and the variable's own name stays. Only a non-null def removes the
// variable from the model, by turning it into a define; with the other fields alone it stays
// declared and is merely replaced where its value is known.
struct Record {
  Node* init = nullptr;
  Node* cur = nullptr;
  Node* next = nullptr;
  Node* def = nullptr;
};

// Where an expression is read, which picks the Record field used for a variable. The def field has
// no entry here; resolve_chains numbers it 3 on its own.
enum Kind { kInit = 0, kCurrent = 1, kNext = 2 };

// State of one run, filled by position in simp_write_simplified_model_func, so the order of the
// fields matters there.
struct Ctx {
  PellumEnv* env;
  ExprMgr* em;
  NodeMgr* nodes;
  ErrorMgr* errors;
  StreamMgr* streams;
  MasterPrinter* printer;
  SymbTable* st;
  FlatHierarchy* fh;
  bool simplify;
  Node* first = nullptr;  // the first-state variable, when used
  // Set by ite_first once some value really uses the first-state variable; otherwise that variable
  // is dropped after collect.
  bool one_bit = false;
  std::unordered_map<Node*, Record> records;
  // Results of substitute by expression, context and kind. Entries are not cleared when records
  // change, so records must be final before the first substitution.
  std::map<std::tuple<Node*, Node*, int>, Node*> memo;
};

// Accepts null, so callers can pass a missing assignment directly and get false.
bool is_constant_like(Ctx& c, Node* v) {
  if (v == nullptr) return false;
  switch (node_get_type(v)) {
    case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      return true;
    default:
      return SymbTable_is_symbol_constant(c.st, v);
  }
}

// No set of values inside (so equal expressions give equal values).
bool is_deterministic(Node* e) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    // Both stand for a choice of values: with x := {0, 1} and y := {0, 1} the expressions are
    // equal, yet x may be 0 while y is 1.
    case UNION: case TWODOTS: return false;
    case NUMBER: case ATOM: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case FAILURE: return true;
    case DOT: case ARRAY: case BIT: return true;
    default: return is_deterministic(node_get_left(e)) && is_deterministic(node_get_right(e));
  }
}

// Compares pointers, so it relies on equal expressions being the same node. Null never matches:
// two variables that both lack an assignment are not thereby equal.
bool same(Node* a, Node* b) { return a != nullptr && a == b && is_deterministic(a); }

// The node type is tested first, so the symbol table is asked only about identifiers and not about
// operators or literals.
bool is_state_var(Ctx& c, Node* v) {
  return v != nullptr && (node_get_type(v) == ATOM || node_get_type(v) == DOT || node_get_type(v) == ARRAY) &&
         SymbTable_is_symbol_state_var(c.st, v);
}

// Fetches the right-hand sides of init(var), var and next(var), null where there is none. Defines
// are expanded so that two variables assigned through different defines with the same body still
// compare equal.
void get_values(Ctx& c, Node* var, Node** i, Node** v, Node** n) {
  auto look = [&](Node* key) -> Node* {
    Node* e = FlatHierarchy_lookup_assign(c.fh, key);
    if (e == nullptr) return nullptr;
    e = Compile_flatten_expr_expanding_defines(c.st, e, nullptr);
    return c.simplify ? Expr_simplify(c.em, c.st, e) : e;
  };
  *i = look(NodeMgr_find_node(c.nodes, SMALLINIT, var, nullptr));
  *v = look(var);
  *n = look(NodeMgr_find_node(c.nodes, NEXT, var, nullptr));
}

// Builds "a in the first state, b afterwards". The caller must have checked that c.first is set,
// since the node is built around it.
Node* ite_first(Ctx& c, Node* a, Node* b) {
  c.one_bit = true;
  return NodeMgr_find_node(c.nodes, IFTHENELSE, NodeMgr_find_node(c.nodes, COLON, c.first, a), b);
}

// The stack key of a variable's type; false for unsupported types.
bool stack_key(Ctx& c, SymbType* t, std::string* key) {
  if (SymbType_is_boolean(t)) *key = "bool";
  else if (SymbType_is_enum(t)) *key = "enum";
  else if (SymbType_is_integer(t)) *key = "int";
  else if (SymbType_is_real(t) || SymbType_is_continuous(t)) *key = "real";
  else if (SymbType_is_unsigned_word(t)) *key = "uw" + std::to_string(SymbType_get_word_width(t));
  else if (SymbType_is_signed_word(t)) *key = "sw" + std::to_string(SymbType_get_word_width(t));
  else {
    StreamMgr_print_error(c.streams, "Not yet supported/or unknown type: ");
    SymbType_print(t, c.printer, StreamMgr_get_error_stream(c.streams));
    StreamMgr_print_error(c.streams, "\n");
    return false;
  }
  return true;
}

// Fills records in one pass over the variables. A variable is compared with the earlier ones on
// its stack, or with the variable its own assignment names, and is pushed whether or not it got a
// record. Aliases can therefore point to variables that are themselves replaced, which
// resolve_chains sorts out afterwards.
void collect(Ctx& c) {
  std::map<std::string, std::vector<Node*>> stacks;
  SymbTableIter it;
  for (SymbTable_gen_iter(c.st, &it, STT_VAR); !SymbTable_iter_is_end(c.st, &it); SymbTable_iter_next(c.st, &it)) {
    Node* x = SymbTable_iter_get_symbol(c.st, &it);
    if (node_get_type(x) == BIT) continue;
    std::string key;
    if (!stack_key(c, SymbTable_get_var_type(c.st, x), &key))
      ErrorMgr_internal_error(c.errors, "model_simplifier_assign_collect_vars_to_be_simplified");
    std::vector<Node*>& stack = stacks[key];
    Node *I, *V, *N;
    get_values(c, x, &I, &V, &N);
    const bool state = SymbTable_is_symbol_state_var(c.st, x);
    bool made = false;
    Record r;
    auto alias = [&](Node* y) {
      // An alias reads as y in the initial and the current state and as next(y) in the next one;
      // def makes it a define for y.
      r = Record{y, y, NodeMgr_find_node(c.nodes, NEXT, y, nullptr), y};
      made = true;
    };
    if (!state || SymbTable_is_variable_array_element(c.st, x)) {
      // Inputs and frozen variables keep their declarations, and so do the
      // elements of variable arrays: the array is declared as a whole,
      // which declares every element as a variable.
    } else if (is_constant_like(c, V)) {
      r = Record{V, V, V, V};
      made = true;
    } else if (is_constant_like(c, N)) {
      // With init(x) := 3 and next(x) := 3 the variable is 3 in every state and can go.
      if (is_constant_like(c, I) && I == N) {
        r = Record{I, I, I, I};
      } else if (is_constant_like(c, I)) {
        if (c.first != nullptr) {
          // With init(x) := 0 and next(x) := 1 the current value is "first ? 0 : 1". The next
          // value is plainly 1, because a next state is never the first one.
          Node* d = ite_first(c, I, N);
          r = Record{I, d, N, d};
        } else {
          // Without a first-state variable the current value cannot be written down, so x stays
          // declared and is replaced only in initial and next positions.
          r = Record{I, nullptr, N, nullptr};
        }
      } else {
        // The initial value is not a constant, so only next(x) is known.
        r = Record{nullptr, nullptr, N, nullptr};
      }
      made = true;
    } else if (is_state_var(c, V) && V != x) {
      alias(V);
    } else if (N != nullptr && node_get_type(N) == NEXT && is_state_var(c, node_get_left(N)) && I != nullptr &&
               node_get_left(N) != x) {
      Node* y = node_get_left(N);
      Node *Iy, *Vy, *Ny;
      get_values(c, y, &Iy, &Vy, &Ny);
      // Both variables agree after the first state, so they are aliases if they also start equal.
      // That holds when init(x) matches init(y) or the assignment of y, when init(x) is y itself,
      // or when init(y) is x.
      if (same(I, Iy) || same(I, Vy) || I == y || Iy == x) {
        alias(y);
      } else if (is_constant_like(c, I)) {
        if (c.first != nullptr) {
          // With init(x) := 0 and next(x) := next(y), x is 0 in the first state and equals y from
          // then on, giving "first ? 0 : y".
          Node* d = ite_first(c, I, y);
          r = Record{I, d, N, d};
        } else {
          r = Record{I, nullptr, nullptr, nullptr};
        }
        made = true;
      }
    } else {
      // Ends the search at the first variable that shares the next value when the initial values
      // cannot be related; x then keeps its declaration.
      bool stop = false;
      // Searches from the latest variable back. Since x is pushed only after the search, it is
      // never compared with itself.
      for (auto s = stack.rbegin(); s != stack.rend() && !made && !stop; ++s) {
        Node* y = *s;
        if (!SymbTable_is_symbol_state_var(c.st, y)) continue;
        Node *Iy, *Vy, *Ny;
        get_values(c, y, &Iy, &Vy, &Ny);
        if (V != nullptr && same(V, Vy)) {
          alias(y);
        } else if (N != nullptr && same(N, Ny)) {
          // No init assignment means x may start anywhere, so equal next values do not make it
          // equal to y.
          if (I == nullptr) {
            stop = true;
          } else if (same(I, Iy)) {
            alias(y);
          } else if (is_constant_like(c, I)) {
            if (c.first != nullptr) {
              Node* d = ite_first(c, I, y);
              r = Record{I, d, NodeMgr_find_node(c.nodes, NEXT, y, nullptr), d};
            } else {
              r = Record{I, nullptr, nullptr, nullptr};
            }
            made = true;
          } else {
            stop = true;
          }
        }
      }
      // Last resort: a constant init(x) alone is still usable inside initial conditions, though x
      // stays declared.
      if (!made && !stop && is_constant_like(c, I)) {
        r = Record{I, nullptr, nullptr, nullptr};
        made = true;
      }
    }
    if (made) c.records[x] = r;
    stack.push_back(x);
  }
}

// Follows each field through the records until it names something that is not replaced further. If
// z is an alias of y and y is always 5, the current value of z goes from y to 5. Only a field that
// is itself a variable is followed; a first-state case is left whole.
void resolve_chains(Ctx& c) {
  for (auto& [var, r] : c.records) {
    for (int kind = 0; kind < 4; ++kind) {
      Node** field = kind == 0 ? &r.init : kind == 1 ? &r.cur : kind == 2 ? &r.next : &r.def;
      // The limit guarantees an end even when aliases run in a circle that does not pass through
      // var.
      for (int guard = 0; *field != nullptr && guard < 1000; ++guard) {
        Node* v = *field;
        // Records are keyed by the bare variable, so next(y) has to be looked up as y.
        if (kind == 2 && node_get_type(v) == NEXT) v = node_get_left(v);
        auto it = c.records.find(v);
        if (it == c.records.end() || it->first == var) break;
        const Record& o = it->second;
        Node* repl = kind == 0 ? o.init : kind == 1 ? o.cur : kind == 2 ? o.next : o.def;
        // A null field in the target means that it has no known value there, so the name reached
        // so far is the final one.
        if (repl == nullptr || repl == *field) break;
        *field = repl;
      }
    }
  }
}

Node* substitute(Ctx& c, Node* e, Node* ctx, int kind);

// Flattens the name in its context first. If that changes anything, the result holds full names or
// an expanded define body and is substituted again with no context; the recursion ends once
// flattening returns the same node.
Node* substitute_identifier(Ctx& c, Node* e, Node* ctx, int kind) {
  Node* flat = Compile_flatten_expr_expanding_defines(c.st, e, ctx);
  if (flat != e) return substitute(c, flat, nullptr, kind);
  auto it = c.records.find(e);
  if (it != c.records.end()) {
    const Record& r = it->second;
    Node* f = kind == kInit ? r.init : kind == kCurrent ? r.cur : r.next;
    // The next field already carries its own next() or is a constant, so nothing is wrapped around
    // it here.
    if (f != nullptr) return f;
    return kind == kNext ? NodeMgr_find_node(c.nodes, NEXT, e, nullptr) : e;
  }
  // Constants have no next state and stay bare; other names must get next() back, because
  // substitute dropped it higher up.
  if (kind == kNext && !SymbTable_is_symbol_constant(c.st, e)) return NodeMgr_find_node(c.nodes, NEXT, e, nullptr);
  return e;
}

// Rewrites an expression with the records. The current context and kind travel down with the
// recursion, and identifiers at the leaves are decided by substitute_identifier.
Node* substitute(Ctx& c, Node* e, Node* ctx, int kind) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  switch (t) {
    case FAILURE: case TWODOTS: case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return e;
    default: break;
  }
  // The same node can give different results: a name depends on its context, and x may become 0 in
  // an initial condition but stay x elsewhere.
  const auto key = std::make_tuple(e, ctx, kind);
  auto hit = c.memo.find(key);
  if (hit != c.memo.end()) return hit->second;
  Node* r = nullptr;
  if (t == CONTEXT) {
    r = substitute(c, node_get_right(e), node_get_left(e), kind);
  } else if (t == NEXT) {
    // The next node itself is dropped and pushed down to the leaves. If x is an alias of z and y
    // has no record, next(x + y) becomes next(z) + next(y).
    r = substitute(c, node_get_left(e), ctx, kNext);
  } else if (t == EQDEF) {
    // Assignments must be removed with drop_assigns beforehand; the caller enters them one by one
    // instead.
    ErrorMgr_internal_error(c.errors, "ModelSimplifier2: Assignments are processed in model_simplifier2_create_simp_hierarchy");
  } else if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
    r = substitute_identifier(c, e, ctx, kind);
  } else if ((t >= 132 && t <= 137) || t == CONS || (t >= 152 && t <= 154) || (t >= 163 && t <= 204) ||
             (t >= 220 && t <= 230) || t == WRESIZE || t == ARRAY_DEF || t == FLOOR || t == CAST_TOINT ||
             t == WSIZEOF || t == WAREAD || t == WAWRITE || t == COUNT) {
    // The ranges tested above are raw node type values, so renumbering the node types would change
    // which expressions are accepted. Operators with one operand pass a null child, which comes
    // back as null.
    Node* l = substitute(c, node_get_left(e), ctx, kind);
    Node* rr = substitute(c, node_get_right(e), ctx, kind);
    // Structural nodes such as CASE, COLON and CONS are rebuilt as they are; the others go through
    // ExprMgr_apply_op and may come out in a different form.
    r = (t == CASE || t == IFTHENELSE || t == COLON || t == CONS || (t >= 132 && t <= 137) || (t >= 170 && t <= 190))
            ? NodeMgr_find_node(c.nodes, t, l, rr)
            : ExprMgr_apply_op(c.em, c.st, t, l, rr);
  } else {
    StreamMgr_nprint_error(c.streams, c.printer, "%N\n", e);
    ErrorMgr_report_error(c.errors, "ModelSimplifier2: Unknown expression");
  }
  c.memo[key] = r;
  return r;
}

// Replaces assignments by true so that they are not written twice, once in the constraint and once
// as an assignment. It descends through AND only: "x := 1 & p" leaves p.
Node* drop_assigns(Ctx& c, Node* e) {
  if (e == nullptr) return nullptr;
  if (node_get_type(e) == EQDEF) return ExprMgr_true(c.em);
  if (node_get_type(e) == AND) return ExprMgr_and(c.em, drop_assigns(c, node_get_left(e)), drop_assigns(c, node_get_right(e)));
  return e;
}

Node* map_list(Ctx& c, Node* list) {
  Node* out = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* e = car(l);
    // A CONS element is a pair, whose halves are rewritten separately; any other element is a
    // single expression.
    Node* r = e != nullptr && node_get_type(e) == CONS
                  ? NodeMgr_cons(c.nodes, substitute(c, car(e), nullptr, kCurrent), substitute(c, cdr(e), nullptr, kCurrent))
                  : substitute(c, e, nullptr, kCurrent);
    out = NodeMgr_cons(c.nodes, r, out);
  }
  return node_list_reverse(out);
}

Node* map_specs(Ctx& c, Node* list) {
  Node* out = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* spec = car(l);
    Node* body = node_get_left(spec);
    Node* ctx = nullptr;
    if (body != nullptr && node_get_type(body) == CONTEXT) {
      ctx = node_get_left(body);
      body = node_get_right(body);
    }
    Node* r = substitute(c, body, ctx, kCurrent);
    // The names are flat after substitution, so the body goes back under an empty context. The
    // spec's type and right child are kept.
    out = NodeMgr_cons(c.nodes, NodeMgr_find_node(c.nodes, node_get_type(spec), NodeMgr_find_node(c.nodes, CONTEXT, nullptr, r),
                                                  node_get_right(spec)),
                       out);
  }
  return out;
}

// Lists only variables with a def, since these are the ones that leave the state; partly known
// variables are passed over and their bits are not counted.
void report(Ctx& c, const std::vector<Node*>& order) {
  if (!opt_verbose_level_above(c.env, 1)) return;
  Logger* logger = PellumEnv_get<Logger>(c.env, ENV_LOGGER);
  Logger_log(logger, "Sets of variables to be simplified (fields are: init-value, current-value, next-value, define-value):\n");
  if (c.records.empty()) Logger_log(logger, "There is none\n");
  int bits = 0;
  for (Node* v : order) {
    auto it = c.records.find(v);
    if (it == c.records.end() || it->second.def == nullptr) continue;
    const Record& r = it->second;
    Logger_nlog(logger, c.printer, ">>> %N: %N, %N, %N, %N.\n", v, r.init, r.cur, r.next, r.def);
    bits += SymbType_calculate_type_size(SymbTable_get_var_type(c.st, v));
  }
  Logger_log(logger, "\nIn total %d state bits can be removed\n", bits);
  if (c.one_bit) Logger_log(logger, "And 1 bit has to be added\n\n");
}

}  // namespace

// Only finds a free name; declaring it is left to the caller. If "__IS_INIT_STATE" is taken, the
// first call tries "__IS_INIT_STATE_1", and later calls continue after the last number used.
Node* model_simplifier_assign_fresh_init_state_var(SymbTable* st) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto flat = [&](const std::string& text) {
    return NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, text.c_str()));
  };
  Node* name = flat("__IS_INIT_STATE");
  while (SymbTable_is_symbol_declared(st, name)) {
    ++g_init_state_counter;
    name = flat("__IS_INIT_STATE_" + std::to_string(g_init_state_counter));
  }
  return name;
}

// Runs in phases: collect and resolve the records, build a second symbol table and hierarchy from
// them, write those out, then clean up. The stream is flushed but not closed, so it stays with the
// caller.
int simp_write_simplified_model_func(PellumEnv* env, SexpFsm* fsm, std::FILE* out, bool use_init_state_var,
                                     bool simplify_values) {
  Ctx c{env,
        PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
        PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
        PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
        PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
        PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
        SexpFsm_get_symb_table(fsm),
        SexpFsm_get_hierarchy(fsm),
        simplify_values,
        nullptr,
        false,
        {},
        {}};
  // Must come before collect, which chooses between a first-state case and a partial record by
  // whether c.first is set.
  if (use_init_state_var) c.first = model_simplifier_assign_fresh_init_state_var(c.st);
  collect(c);
  resolve_chains(c);
  std::vector<Node*> order;
  SymbLayer* src_layer = SymbTable_get_layer(c.st, "model");
  SymbLayerIter li;
  for (SymbLayer_gen_iter(src_layer, &li, STT_ALL); !SymbLayer_iter_is_end(src_layer, &li); SymbLayer_iter_next(src_layer, &li))
    order.push_back(SymbLayer_iter_get_symbol(src_layer, &li));
  report(c, order);
  SymbLayer* tmp = nullptr;
  if (c.one_bit) {
    // Rewritten expressions may mention the first-state variable while they are still handled with
    // the source table, so it is declared there for the time being and its layer is removed at the
    // end.
    tmp = SymbTable_create_layer(c.st, "is_init_state layer", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(tmp, c.first, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  } else {
    // Requested but not needed by any record, so no such variable is added to the output.
    c.first = nullptr;
  }
  SymbTable* nst = SymbTable_create(env);
  FlatHierarchy* nh = FlatHierarchy_create(nst);
  SymbLayer* layer = SymbTable_create_layer(nst, "simplification2-model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(nst, "simplification2-model", "Model Class");
  SymbTable_set_default_layers_class_name(nst, "Model Class");
  // Everything that may raise an error while building or writing runs in here, so the cleanup
  // below is reached on failure too.
  const bool ok = ErrorMgr_catch(c.errors, [&] {
    for (Node* sym : order) {
      if (SymbTable_is_symbol_var(c.st, sym)) {
        auto it = c.records.find(sym);
        if (it != c.records.end() && it->second.def != nullptr) {
          // The replaced variable keeps its name as a define, so the name still exists in the
          // written model.
          SymbLayer_declare_define(layer, sym, nullptr, it->second.def);
        } else {
          // The new table is destroyed below while the source table lives on, so it gets its own
          // copy of the type.
          SymbType* t = SymbType_copy(SymbTable_get_var_type(c.st, sym));
          if (SymbTable_is_symbol_state_var(c.st, sym)) SymbLayer_declare_state_var(layer, sym, t);
          else if (SymbTable_is_symbol_frozen_var(c.st, sym)) SymbLayer_declare_frozen_var(layer, sym, t);
          else if (SymbTable_is_symbol_input_var(c.st, sym)) SymbLayer_declare_input_var(layer, sym, t);
          else ErrorMgr_report_error_node(c.errors, sym, "Unknown kind of variable : ");
        }
      } else if (SymbTable_is_symbol_constant(c.st, sym)) {
        if (!SymbTable_is_symbol_declared(nst, sym)) SymbLayer_declare_constant(layer, sym);
      } else if (SymbTable_is_symbol_array_define(c.st, sym)) {
        Node* body = substitute(c, SymbTable_get_array_define_expanded_body(c.st, sym), nullptr, kCurrent);
        Compile_forget_symbol(env, sym);
        SymbLayer_declare_array_define(layer, sym, nullptr, body);
      } else if (SymbTable_is_symbol_define(c.st, sym)) {
        Node* body = substitute(c, SymbTable_get_define_expanded_body(c.st, sym), nullptr, kCurrent);
        Compile_forget_symbol(env, sym);
        SymbLayer_declare_define(layer, sym, nullptr, body);
      } else if (SymbTable_is_symbol_variable_array(c.st, sym)) {
        SymbLayer_declare_variable_array(layer, sym, SymbType_copy(SymbTable_get_variable_array_type(c.st, sym)));
      } else if (SymbTable_is_symbol_parameter(c.st, sym)) {
        continue;
      } else {
        ErrorMgr_report_error_node(c.errors, sym, "Unknown kind of symbol : ");
      }
    }
    SymbLayerIter vi;
    // Walks the variables of the new layer, not the source. Those turned into defines are absent,
    // and their assignments disappear with them.
    for (SymbLayer_gen_iter(layer, &vi, STT_VAR); !SymbLayer_iter_is_end(layer, &vi); SymbLayer_iter_next(layer, &vi)) {
      Node* x = SymbLayer_iter_get_symbol(layer, &vi);
      FlatHierarchy_add_var(nh, x);
      Node *I, *V, *N;
      Node* il = NodeMgr_find_node(c.nodes, SMALLINIT, x, nullptr);
      Node* nl = NodeMgr_find_node(c.nodes, NEXT, x, nullptr);
      I = FlatHierarchy_lookup_assign(c.fh, il);
      V = FlatHierarchy_lookup_assign(c.fh, x);
      N = FlatHierarchy_lookup_assign(c.fh, nl);
      // Names inside an init assignment are read in the initial state, hence kInit.
      if (I != nullptr) FlatHierarchy_insert_assign(nh, il, substitute(c, I, nullptr, kInit));
      if (V != nullptr) FlatHierarchy_insert_assign(nh, x, substitute(c, V, nullptr, kCurrent));
      // The right-hand side is read in the current state even though it defines next(x); an
      // explicit next() inside it switches the kind by itself. With x an alias of y, next(w) := x
      // becomes next(w) := y.
      if (N != nullptr) FlatHierarchy_insert_assign(nh, nl, substitute(c, N, nullptr, kCurrent));
    }
    FlatHierarchy_set_init(nh, substitute(c, drop_assigns(c, FlatHierarchy_get_init(c.fh)), nullptr, kInit));
    FlatHierarchy_set_input(nh, substitute(c, FlatHierarchy_get_input(c.fh), nullptr, kCurrent));
    FlatHierarchy_set_invar(nh, substitute(c, drop_assigns(c, FlatHierarchy_get_invar(c.fh)), nullptr, kCurrent));
    FlatHierarchy_set_trans(nh, substitute(c, drop_assigns(c, FlatHierarchy_get_trans(c.fh)), nullptr, kCurrent));
    FlatHierarchy_set_compassion(nh, map_list(c, FlatHierarchy_get_compassion(c.fh)));
    FlatHierarchy_set_justice(nh, map_list(c, FlatHierarchy_get_justice(c.fh)));
    FlatHierarchy_set_ltlspec(nh, map_specs(c, FlatHierarchy_get_ltlspec(c.fh)));
    FlatHierarchy_set_ctlspec(nh, map_specs(c, FlatHierarchy_get_ctlspec(c.fh)));
    FlatHierarchy_set_pslspec(nh, map_specs(c, FlatHierarchy_get_pslspec(c.fh)));
    FlatHierarchy_set_invarspec(nh, map_specs(c, FlatHierarchy_get_invarspec(c.fh)));
    FlatHierarchy_set_compute(nh, map_specs(c, FlatHierarchy_get_compute(c.fh)));
    if (c.first != nullptr) {
      // Declared only after the loop over the layer's variables, which would otherwise add it to
      // the hierarchy a second time.
      SymbLayer_declare_state_var(layer, c.first, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      FlatHierarchy_add_var(nh, c.first);
      FlatHierarchy_insert_assign(nh, NodeMgr_find_node(c.nodes, SMALLINIT, c.first, nullptr), ExprMgr_true(c.em));
      // True at the start and false after each step, which is what the values built by ite_first
      // depend on.
      FlatHierarchy_insert_assign(nh, NodeMgr_find_node(c.nodes, NEXT, c.first, nullptr), ExprMgr_false(c.em));
    }
    SymbTableClassNames* layers = SymbTable_get_class_layer_names(nst, nullptr);
    Compile_write_flat_model(env, out, nst, layers, "MODULE main", nh, false);
  });
  if (tmp != nullptr) SymbTable_remove_layer(c.st, tmp);
  FlatHierarchy_destroy(nh);
  SymbTable_destroy(nst);
  std::fflush(out);
  // Leaves only after both tables are tidied up, so a failed run does not keep the temporary layer
  // in the source table.
  if (!ok) ErrorMgr_exit(c.errors, 1);
  return 0;
}
