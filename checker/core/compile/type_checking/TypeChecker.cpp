// The type checker: registers its three checker walkers, dispatches an
// expression to the walker covering its node type, memoises types per
// (context, expression) (the memo is emptied after a failed top-level check
// and on every redeclaration), prints the location header of violations and
// checks declarations, constraints and properties.
#include "checker/core/compile/type_checking/TypeChecker.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/compile/type_checking/checkers/CheckerCore.h"
#include "checker/core/compile/type_checking/checkers/CheckerPsl.h"
#include "checker/core/compile/type_checking/checkers/CheckerStatement.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"

// The formula of a property; provided by the property package.
Node* Prop_get_expr(const Prop* prop) __attribute__((weak));

namespace {

// Judges a model's parts by the type they yield: a constraint, define or property is put under a
// wrapper node of its kind, the wrapper goes to a walker, and the error type coming back means
// failure. Declared variable types take another path, being judged by tag and reported through
// type_checker_viol_handler. Both paths share the memo, which memo_disable switches off and
// memo_clean marks as having nothing to empty. The global pellum_yylineno is set around constraint
// and property checks and put back afterwards. Within a layer, variables must pass before defines
// are looked at.
constexpr const char* kSource = "core/compile/type_checking/TypeChecker";

NodeMgr* nodes_of(TypeChecker* self) {
  return PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
}
OptsHandler* opts_of(TypeChecker* self) {
  return PellumEnv_get<OptsHandler>(self->environment(), ENV_OPTS_HANDLER);
}
StreamMgr* streams_of(TypeChecker* self) {
  return PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER);
}

// Also sets the disable count back to zero, so memoizing is on again after a clear, however many
// disables were pending. The memo_clean flag spares the table walk when nothing was stored since
// the last clear.
void clear_memo(TypeChecker* self) {
  if (!self->memo_clean) assoc_clear(self->memo);
  self->memo_disable = 0;
  self->memo_clean = true;
}

// The violations of declarations, reported by the checker itself.
bool type_checker_viol_handler(TypeChecker* self, int kind, Node* expr) {
  if (node_get_type(expr) == CONTEXT) expr = node_get_right(expr);
  bool prints = true;
  const bool is_error = type_checker_violation_is_error(self, kind, &prints);
  if (!prints) return false;
  StreamMgr* streams = streams_of(self);
  auto* printer = PellumEnv_get<MasterPrinter>(self->environment(), ENV_WFF_PRINTER);
  Node* name = node_get_left(expr);
  switch (kind) {
    case TC_VIOLATION_INCORRECT_WORD_WIDTH:
      type_checker_print_error_location(self, expr, is_error);
      StreamMgr_nprint_error(streams, printer, "in the declaration of '%N' the Word width is not a "
                             "positive number (from range [1..%d])\n", name, WordNumber_max_width());
      return is_error;
    case TC_VIOLATION_INCORRECT_WORDARRAY_DECL_WIDTH:
      type_checker_print_error_location(self, expr, is_error);
      StreamMgr_nprint_error(streams, printer, "in the declaration of '%N' either the address or the "
                             "value width are not in range [1..%d]\n", name, WordNumber_max_width());
      return is_error;
    case TC_VIOLATION_DUPLICATE_CONSTANTS:
      type_checker_print_error_location(self, expr, is_error);
      StreamMgr_nprint_error(streams, printer,
                             "duplicate constants in the enum type of variable '%N'\n", name);
      return is_error;
    default:
      // Control must not come back from here, since no return value follows.
      PELLUM_INVALID_CODE(kSource);
  }
}

// A fresh list node (name, payload) carrying a line, for declaration messages.
Node* declaration_node(TypeChecker* self, Node* name, Node* payload, int line) {
  return NodeMgr_new_lined_node(nodes_of(self), CONS, name, payload, line);
}

// The wrapper tells the walkers which kind of formula they are judging. It doubles as the memo
// key, so a repeated check is answered from the memo only if NodeMgr_find_node gives the same node
// for the same kind and expression.
bool check_wrapped(TypeChecker* self, int kind, Node* expr) {
  Node* wrapped = NodeMgr_find_node(nodes_of(self), kind, expr, nullptr);
  return TypeChecker_is_expression_wellformed_cached(self, wrapped);
}

bool check_constraint_tree(TypeChecker* self, int kind, Node* tree, int holder_line) {
  if (tree == nullptr) return true;
  const int t = node_get_type(tree);
  if (t == AND || t == CONS) {
    const bool left = check_constraint_tree(self, kind, node_get_left(tree), node_get_lineno(tree));
    // Computed before the results are combined, so the right side is checked and reported even
    // when the left has failed.
    const bool right = check_constraint_tree(self, kind, node_get_right(tree), node_get_lineno(tree));
    return left && right;
  }
  const int saved = pellum_yylineno;
  pellum_yylineno = holder_line;
  const bool ok = check_wrapped(self, kind, tree);
  pellum_yylineno = saved;
  return ok;
}

}  // namespace

TypeChecker::TypeChecker(PellumEnv* env, SymbTable* table)
    : MasterNodeWalker(env), table(table), memo(new_assoc()) {}

// Frees the table alone; the types in it are shared instances kept by the environment.
TypeChecker::~TypeChecker() { assoc_free(memo); }

TypeChecker* TypeChecker_create(SymbTable* table) {
  PellumEnv* env = SymbTable_get_environment(table);
  auto* self = new TypeChecker(env, table);
  // TypeChecker_check_with_walkers casts whatever walker it finds to CheckerBase, so anything
  // registered here must derive from it.
  self->register_walker(CheckerCore_create(env));
  self->register_walker(CheckerStatement_create(env));
  self->register_walker(CheckerPsl_create(env));
  // Passing self as the argument is how the invalidator finds the checker whose memo it must
  // clear.
  SymbTable_add_trigger(table, type_checker_cache_invalidator, ST_TRIGGER_SYMBOL_REDECLARE, self,
                        false);
  return self;
}

void TypeChecker_destroy(TypeChecker* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

SymbTable* TypeChecker_get_symb_table(const TypeChecker* self) { return self->table; }

// Which symbol changed is ignored: any memoised type may depend on it, so the whole memo goes.
void type_checker_cache_invalidator(SymbTable* /*table*/, Node* /*symbol*/, int /*action*/,
                                    void* arg) {
  auto* self = static_cast<TypeChecker*>(arg);
  if (opt_verbose_level_above(opts_of(self), 4)) {
    Logger_log(PellumEnv_get<Logger>(self->environment(), ENV_LOGGER),
               "TypeChecker: cache invalidator trigger invoked\n");
  }
  clear_memo(self);
}

// Without a context the expression is its own key, which is why
// TypeChecker_is_expression_wellformed_cached can look its argument up directly.
Node* TypeChecker_make_key(TypeChecker* self, Node* expr, Node* context) {
  if (context == nullptr) return expr;
  return NodeMgr_find_node(nodes_of(self), CONTEXT, context, expr);
}

// An error type is returned as it is and the memo is kept, unlike in the top-level checks, which
// clear it on failure. A miss stores nothing at this level.
SymbType* TypeChecker_get_expression_type(TypeChecker* self, Node* expr, Node* context) {
  SymbType* memoized = TypeChecker_lookup_memoized_type(self, TypeChecker_make_key(self, expr, context));
  if (memoized != nullptr) return memoized;
  return TypeChecker_check_with_walkers(self, expr, context);
}

// A null expression is handled like one that no walker covers. The message says "Warning", yet the
// error type returned makes a top-level check fail. The expression is printed twice, once by each
// printer.
SymbType* TypeChecker_check_with_walkers(TypeChecker* self, Node* expr, Node* context) {
  NodeWalker* walker = expr == nullptr ? nullptr : self->find_walker_for(expr);
  if (walker != nullptr) {
    return static_cast<CheckerBase*>(walker)->check_expression(expr, context);
  }
  StreamMgr* streams = streams_of(self);
  StreamMgr_print_error(streams, "Warning: no compatible checker found for expression:\n");
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(self->environment(), ENV_WFF_PRINTER),
                         "%N", expr);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(self->environment(), ENV_SEXP_PRINTER),
                         "%N", expr);
  return SymbTable_get_error_type(self->environment());
}

// Goes to the walkers without first looking the expression up. Any pending disable of the memo is
// dropped at the start, and a null expression counts as well formed.
bool TypeChecker_is_expression_wellformed(TypeChecker* self, Node* expr, Node* context) {
  self->memo_disable = 0;
  if (expr == nullptr) return true;
  SymbType* type = TypeChecker_check_with_walkers(self, expr, context);
  if (!SymbType_is_error(type)) return true;
  // Error types must not outlive the failed check: a later lookup would find them and answer
  // without walking the expression again.
  clear_memo(self);
  return false;
}

// Unlike TypeChecker_is_expression_wellformed, answers from the memo when it can, and then nothing
// is walked or printed. A remembered error type gives false and leaves the memo as it is.
bool TypeChecker_is_expression_wellformed_cached(TypeChecker* self, Node* expr) {
  self->memo_disable = 0;
  if (expr == nullptr) return true;
  SymbType* type = TypeChecker_lookup_memoized_type(self, expr);
  if (type != nullptr) return !SymbType_is_error(type);
  type = TypeChecker_check_with_walkers(self, expr, nullptr);
  if (!SymbType_is_error(type)) return true;
  clear_memo(self);
  return false;
}

// The name is used only for messages. Tags not listed reach the invalid-code branch, so callers
// must pass the type of a declared variable. A word of width 0 is reported and gives false,
// because width violations count as errors whatever the options say.
bool TypeChecker_is_type_wellformed(TypeChecker* self, SymbType* type, Node* name) {
  const int max_width = WordNumber_max_width();
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_ARRAY:
    case SYMB_TYPE_INTARRAY:
      return true;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const int width = SymbType_get_word_width(type);
      if (width >= 1 && width <= max_width) return true;
      // For word types the body is the width node itself, which supplies the line for the message.
      Node* width_node = static_cast<Node*>(type->body);
      Node* n = declaration_node(self, name, width_node, node_get_lineno(width_node));
      return !type_checker_viol_handler(self, TC_VIOLATION_INCORRECT_WORD_WIDTH, n);
    }
    case SYMB_TYPE_WORDARRAY: {
      const int awidth = SymbType_get_wordarray_awidth(type);
      if (awidth >= 1 && awidth <= max_width) return true;
      Node* body = static_cast<Node*>(type->body);
      Node* n = declaration_node(self, name, node_get_left(body), node_get_lineno(body));
      return !type_checker_viol_handler(self, TC_VIOLATION_INCORRECT_WORDARRAY_DECL_WIDTH, n);
    }
    case SYMB_TYPE_ENUM: {
      Node* values = SymbType_get_enum_type_values(type);
      OwnedNodeSeq seq(NodeSeq_create_from_list(values));
      bool ok = true;
      for (Node* it = values; it != nullptr; it = cdr(it)) {
        // For the values a, b, a the first a is counted twice and reported. As an error this ends
        // the walk and rejects the type; as a warning the type still passes.
        if (NodeSeq_count_elem(seq.get(), car(it)) <= 1) continue;
        Node* n = declaration_node(self, name, values, values != nullptr ? node_get_lineno(values) : 0);
        if (type_checker_viol_handler(self, TC_VIOLATION_DUPLICATE_CONSTANTS, n)) {
          ok = false;
          break;
        }
      }
      return ok;
    }
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// Neither loop stops at a failure, so every bad variable or define of the layer gets its report.
bool TypeChecker_check_layer(TypeChecker* self, SymbLayer* layer) {
  bool ok = true;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node* var = SymbLayer_iter_get_symbol(layer, &iter);
    if (!TypeChecker_is_type_wellformed(self, SymbTable_get_var_type(self->table, var), var)) {
      ok = false;
    }
  }
  // Define bodies may use the variables, so they are checked only once all variable types of the
  // layer are sound.
  if (!ok) return false;
  for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE | STT_ARRAY_DEFINE);
       !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    Node* define = SymbLayer_iter_get_symbol(layer, &iter);
    if (!check_wrapped(self, DEFINE, define)) ok = false;
  }
  return ok;
}

// Stops at the first failing layer; later layers are then not checked.
bool TypeChecker_check_all_layers(TypeChecker* self) {
  for (SymbLayer* layer : SymbTable_get_layers(self->table)) {
    if (!TypeChecker_check_layer(self, layer)) return false;
  }
  return true;
}

bool TypeChecker_check_constrains(TypeChecker* self, Node* init, Node* trans, Node* invar,
                                  Node* assign, Node* justice, Node* compassion) {
  const int line = pellum_yylineno;
  bool ok = check_constraint_tree(self, INIT, init, line);
  // The check stands to the left of "&& ok" so that it runs even after an earlier failure. With
  // the operands swapped, a bad init would hide the errors in trans and all that follows.
  ok = check_constraint_tree(self, TRANS, trans, line) && ok;
  ok = check_constraint_tree(self, INVAR, invar, line) && ok;
  ok = check_constraint_tree(self, ASSIGN, assign, line) && ok;
  ok = check_constraint_tree(self, JUSTICE, justice, line) && ok;
  ok = check_constraint_tree(self, COMPASSION, compassion, line) && ok;
  if (ok && opt_verbose_level_above(opts_of(self), 3)) {
    Logger_log(PellumEnv_get<Logger>(self->environment(), ENV_LOGGER),
               "Successful type-checking of the module constrains\n");
  }
  return ok;
}

// Each property type maps to one wrapper node type, and an unknown type is an invalid code. A null
// formula keeps the current line and is still wrapped and checked.
bool TypeChecker_check_formula_of_kind(TypeChecker* self, int prop_type, Node* formula) {
  int wrapper = 0;
  switch (prop_type) {
    case PROP_TYPE_CTL: wrapper = SPEC; break;
    case PROP_TYPE_LTL: wrapper = LTLSPEC; break;
    case PROP_TYPE_PSL: wrapper = PSLSPEC; break;
    case PROP_TYPE_INVAR: wrapper = INVARSPEC; break;
    case PROP_TYPE_COMPUTE: wrapper = COMPUTE; break;
    default: PELLUM_INVALID_CODE(kSource);
  }
  const int saved = pellum_yylineno;
  if (formula != nullptr) pellum_yylineno = node_get_lineno(formula);
  const bool ok = check_wrapped(self, wrapper, formula);
  pellum_yylineno = saved;
  if (ok && opt_verbose_level_above(opts_of(self), 3)) {
    Logger_log(PellumEnv_get<Logger>(self->environment(), ENV_LOGGER),
               "Successful type-checking of a property\n");
  }
  return ok;
}

bool TypeChecker_check_property(TypeChecker* self, Prop* property) {
  // The weak declaration gives a null address when no definition is linked in, so the address has
  // to be tested before the call below.
  if (Prop_get_expr == nullptr) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                            "TypeChecker_check_property: properties carry no formula yet");
  }
  return TypeChecker_check_formula_of_kind(self, Prop_get_type(property), Prop_get_expr(property));
}

// Null means either "not memoised" or "memo switched off"; callers treat both as a miss.
SymbType* TypeChecker_lookup_memoized_type(TypeChecker* self, Node* key) {
  if (self->memo_disable != 0) return nullptr;
  return static_cast<SymbType*>(assoc_find(self->memo, key));
}

SymbType* TypeChecker_memoize_type(TypeChecker* self, Node* key, SymbType* type) {
  if (self->memo_disable == 0) {
    assoc_insert(self->memo, key, type);
    // Without this, clear_memo would take the table for empty and leave outdated types in it.
    self->memo_clean = false;
  }
  return type;
}

// Looks at the table even while memoizing is disabled, so it can say true where
// TypeChecker_lookup_memoized_type returns null.
bool TypeChecker_is_type_memoized(TypeChecker* self, Node* expr, Node* context) {
  return assoc_find(self->memo, TypeChecker_make_key(self, expr, context)) != nullptr;
}

// Disables nest: after two disables, one enable leaves the count at 1 and the memo still off, and
// the second turns it on. An enable at zero is ignored.
void TypeChecker_set_memoizing(TypeChecker* self, bool enabled) {
  if (enabled) {
    if (self->memo_disable > 0) --self->memo_disable;
  } else {
    ++self->memo_disable;
  }
}

bool TypeChecker_is_memoizing_enabled(const TypeChecker* self) { return self->memo_disable == 0; }

// The return value decides failure and prints decides output. With backward compatibility on and
// type warnings off, duplicate constants give false for both, so they pass silently; with
// compatibility off they are a printed error.
bool type_checker_violation_is_error(TypeChecker* self, int kind, bool* prints) {
  OptsHandler* opts = opts_of(self);
  *prints = true;
  if (kind == TC_VIOLATION_TYPE_WARNING) {
    *prints = get_type_checking_warning_on(opts);
    return false;
  }
  if (kind == TC_VIOLATION_TYPE_BACK_COMP || kind == TC_VIOLATION_DUPLICATE_CONSTANTS) {
    if (!get_backward_compatibility(opts)) return true;
    *prints = get_type_checking_warning_on(opts);
    return false;
  }
  return true;
}

void type_checker_print_error_location(TypeChecker* self, Node* expr, bool is_error) {
  StreamMgr* streams = streams_of(self);
  StreamMgr_print_error(streams, is_error ? "\nTYPE ERROR " : "\nTYPE WARNING ");
  const char* file = get_input_file(opts_of(self));
  if (file != nullptr) {
    StreamMgr_print_error(streams, "file %s", file);
  } else {
    StreamMgr_print_error(streams, "file stdin");
  }
  const int line = expr != nullptr ? node_get_lineno(expr) : 0;
  if (line != 0) StreamMgr_print_error(streams, ": line %d", line);
  StreamMgr_print_error(streams, " : ");
}
