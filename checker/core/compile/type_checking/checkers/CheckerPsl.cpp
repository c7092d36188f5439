// PSL type rules. Operands are typed in the same context; a replicated
// property declares its identifier as a define of each value in turn in a
// temporary layer, types the property, and removes the layer again;
// memoising is off from the second value on, since the same nodes then
// stand for other values.
#include "checker/core/compile/type_checking/checkers/CheckerPsl.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/type_checking/checkers/checkerInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

constexpr const char* kSource = "core/compile/type_checking/checkers/CheckerPsl";

bool is_error(const SymbType* t) { return t == nullptr || SymbType_is_error(t); }
bool is_bool(const SymbType* t) { return t != nullptr && SymbType_is_boolean(t); }

const char* psl_operator_text(int op) {
  switch (op) {
    case PSL_SERECONCAT: return ";";
    case PSL_SEREFUSION: return ":";
    case PSL_REPLPROP: return "forall";
    case PSL_PIPEMINUSGT: return "|->";
    case PSL_PIPEEQGT: return "|=>";
    case PSL_ALWAYS: return "always";
    case PSL_NEVER: return "never";
    case PSL_EVENTUALLYBANG: return "eventually!";
    case PSL_WITHINBANG: return "within!";
    case PSL_WITHIN: return "within";
    case PSL_WITHINBANG_: return "within!_";
    case PSL_WITHIN_: return "within_";
    case PSL_WHILENOTBANG: return "whilenot!";
    case PSL_WHILENOT: return "whilenot";
    case PSL_WHILENOTBANG_: return "whilenot!_";
    case PSL_WHILENOT_: return "whilenot_";
    case PSL_NEXT_EVENT_ABANG: return "next_event_a!";
    case PSL_NEXT_EVENT_A: return "next_event_a";
    case PSL_NEXT_EVENT_EBANG: return "next_event_e!";
    case PSL_NEXT_EVENT_E: return "next_event_e";
    case PSL_NEXT_EVENTBANG: return "next_event!";
    case PSL_NEXT_EVENT: return "next_event";
    case PSL_NEXT_ABANG: return "next_a!";
    case PSL_NEXT_EBANG: return "next_e!";
    case PSL_NEXT_A: return "next_a";
    case PSL_NEXT_E: return "next_e";
    case PSL_NEXTBANG: return "next!";
    case PSL_NEXT: return "next";
    case PSL_BEFOREBANG: return "before!";
    case PSL_BEFORE: return "before";
    case PSL_BEFOREBANG_: return "before!_";
    case PSL_BEFORE_: return "before_";
    case PSL_UNTILBANG: return "until!";
    case PSL_UNTIL: return "until";
    case PSL_UNTILBANG_: return "until!_";
    case PSL_UNTIL_: return "until_";
    case PSL_ABORT: return "abort";
    case PSL_XBANG: return "X!";
    case PSL_X: return "X";
    case PSL_W: return "W";
    case PSL_PIPEPIPE: return "||";
    case PSL_AMPERSANDAMPERSAND: return "&&";
    case PSL_OR: return "or";
    case PSL_CARET: return "^";
    case PSL_LBSPLAT: return "[*";
    case PSL_LBEQ: return "[=";
    case PSL_LBMINUSGT: return "[->";
    case PSL_LBPLUSRB: return "[+";
    case PSL_TILDE: return "~";
    case PSL_EQEQ: return "==";
    case PSL_ITE: return "ITE";
    case OR: return "|";
    case AND: return "&";
    default: return nullptr;
  }
}

bool is_two_operand_boolean(int op) {
  return (op >= PSL_WHILENOTBANG && op <= PSL_WHILENOT_) || (op >= PSL_BEFOREBANG && op <= PSL_ABORT) ||
         (op >= PSL_W && op <= PSL_CARET) || op == PSL_TILDE || op == PSL_EQEQ;
}

bool is_next_family(int op) {
  return (op >= PSL_NEXT_EVENT_ABANG && op <= PSL_NEXT) || op == PSL_XBANG || op == PSL_X;
}

}  // namespace

CheckerPsl::CheckerPsl(PellumEnv* env) : CheckerBase(env, "PSL Type Checker", 1000, 62) {}

CheckerPsl* CheckerPsl_create(PellumEnv* env) { return new CheckerPsl(env); }

SymbType* CheckerPsl::check_expression(Node* expr, Node* context) {
  return memoized_check(expr, context);
}

SymbType* CheckerPsl::check_node(Node* expr, Node* context, Node* /*key*/) {
  PellumEnv* env = environment();
  SymbTable* st = TypeChecker_get_symb_table(type_checker());
  SymbType* const error = SymbTable_get_error_type(env);
  SymbType* const boolean = SymbTable_get_boolean_type(env);
  const int op = node_get_type(expr);
  Node* left = node_get_left(expr);
  Node* right = node_get_right(expr);
  auto operand = [&](Node* e) { return check_operand(e, context); };
  auto viol = [&](int kind, SymbType* warning_result) {
    return violation(kind, expr, context) ? error : warning_result;
  };

  if (op == PSL_SERE || op == PSL_SERECOMPOUND) {
    SymbType* x = operand(left);
    if (is_error(x)) return error;
    if (is_bool(x)) return x;
    return viol(checker_back_comp_kind(x), x);
  }
  if (op == PSL_SERECONCAT || op == PSL_SEREFUSION || op == PSL_PIPEMINUSGT || op == PSL_PIPEEQGT ||
      is_two_operand_boolean(op)) {
    // A suffix implication keeps premise and consequence under a COLON on
    // its left; its right child only marks the strong form.
    const bool suffix = op == PSL_PIPEMINUSGT || op == PSL_PIPEEQGT;
    SymbType* x = operand(suffix ? psl_node_get_suffix_implication_premise(expr) : left);
    SymbType* y = operand(suffix ? psl_node_get_suffix_implication_consequence(expr) : right);
    if (is_error(x) || is_error(y)) return error;
    if (is_bool(x) && is_bool(y)) return boolean;
    return viol(checker_back_comp_kind(x, y), boolean);
  }
  if (op == PSL_ALWAYS || op == PSL_NEVER || op == PSL_EVENTUALLYBANG) {
    SymbType* x = operand(left);
    if (is_error(x)) return error;
    if (is_bool(x)) return boolean;
    return viol(checker_back_comp_kind(x), boolean);
  }
  if (op >= PSL_WITHINBANG && op <= PSL_WITHIN_) {
    SymbType* a = operand(node_get_left(left));
    SymbType* b = operand(node_get_right(left));
    SymbType* c = operand(right);
    if (is_error(a) || is_error(b) || is_error(c)) return error;
    if (is_bool(a) && is_bool(b) && is_bool(c)) return boolean;
    return viol(checker_back_comp_kind(a, b, c), boolean);
  }
  if (op == PSL_SEREREPEATED) {
    if (right != nullptr) {
      SymbType* count = operand(right);
      if (is_error(count)) return error;
      if (count != SymbTable_get_integer_type(env) && count != boolean) {
        return viol(TC_VIOLATION_TYPE_MANDATORY, boolean);
      }
    }
    Node* repeated = psl_node_sere_repeated_get_expr(expr);
    if (repeated != nullptr && is_error(operand(repeated))) return error;
    return boolean;
  }
  if (op == PSL_CONCATENATION) {
    if (right != nullptr) {
      SymbType* r = operand(right);
      if (is_error(r)) return error;
      if (!is_bool(r) && violation(checker_back_comp_kind(r), expr, context)) return error;
    }
    for (Node* it = left; it != nullptr; it = node_get_right(it)) {
      SymbType* t = operand(node_get_left(it));
      if (is_error(t)) return error;
      if (!is_bool(t) && violation(checker_back_comp_kind(t), expr, context)) return error;
    }
    return boolean;
  }
  if (op == PSL_REPLPROP) return check_replicated(expr, context);
  if (op == PSL_INF || op == PSL_RANGE) return SymbTable_get_integer_set_type(env);
  if (op == PSL_ITE) {
    SymbType* c = operand(psl_node_get_ite_cond(expr));
    SymbType* t = operand(psl_node_get_ite_then(expr));
    SymbType* e = operand(psl_node_get_ite_else(expr));
    if (is_error(c) || is_error(t) || is_error(e)) return error;
    if (!is_bool(c) && violation(checker_back_comp_kind(c), expr, context)) return error;
    SymbType* tt = SymbType_is_set(e) ? SymbType_make_set_type(t) : t;
    SymbType* ee = tt != nullptr && SymbType_is_set(tt) ? SymbType_make_set_type(e) : e;
    SymbType* common = tt != nullptr && ee != nullptr ? SymbType_get_common_type(tt, ee) : nullptr;
    if (common != nullptr) return common;
    return viol(checker_back_comp_kind(t, e), t);
  }
  if (op == PSL_WSELECT) {
    SymbType* x = operand(left);
    if (is_error(x)) return error;
    SymbType* uw1 = SymbTable_get_unsigned_word_type(env, 1);
    Node* high = checker_eval_to_constant(st, node_get_left(right), context);
    Node* low = checker_eval_to_constant(st, node_get_right(right), context);
    if (high == nullptr || low == nullptr) return viol(TC_VIOLATION_CONSTANT_EXPECTED, uw1);
    if (!SymbType_is_word(x)) return viol(TC_VIOLATION_TYPE_MANDATORY, uw1);
    const int h = node_get_int(high);
    const int l = node_get_int(low);
    if (l < 0 || h < l || h >= SymbType_get_word_width(x)) return viol(TC_VIOLATION_OUT_OF_WORD_WIDTH, uw1);
    return SymbTable_get_unsigned_word_type(env, h - l + 1);
  }
  if (is_next_family(op)) return check_next_family(expr, context);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "checker_psl_check_expr: not supported type");
}

SymbType* CheckerPsl::check_next_family(Node* expr, Node* context) {
  PellumEnv* env = environment();
  SymbType* const error = SymbTable_get_error_type(env);
  SymbType* const boolean = SymbTable_get_boolean_type(env);
  const int op = node_get_type(expr);
  Node* right = node_get_right(expr);
  Node* count = right != nullptr ? node_get_left(right) : nullptr;
  Node* cond = right != nullptr ? node_get_right(right) : nullptr;
  SymbType* x = check_operand(node_get_left(expr), context);
  SymbType* c = count != nullptr ? check_operand(count, context) : nullptr;
  SymbType* w = cond != nullptr ? check_operand(cond, context) : nullptr;
  if (is_error(x) || (count != nullptr && is_error(c)) || (cond != nullptr && is_error(w))) return error;
  bool ok = is_bool(x) && (cond == nullptr || is_bool(w));
  if (ok && count != nullptr) {
    const bool range_count = op <= PSL_NEXT_EVENT_E || (op >= PSL_NEXT_ABANG && op <= PSL_NEXT_E);
    const int min = op >= PSL_NEXT_EVENT_ABANG && op <= PSL_NEXT_EVENT ? 1 : 0;
    if (range_count) {
      ok = c == SymbTable_get_integer_set_type(env) && node_get_type(count) == PSL_RANGE;
      if (ok) {
        Node* low = psl_node_range_get_low(count);
        Node* high = psl_node_range_get_high(count);
        ok = !psl_node_is_inf(high) && low != nullptr && high != nullptr &&
             node_get_type(low) == NUMBER && node_get_type(high) == NUMBER &&
             node_get_int(low) >= min && node_get_int(low) <= node_get_int(high);
      }
    } else {
      ok = SymbType_is_integer(c) || SymbType_is_pure_int_enum(c) || SymbType_is_boolean(c);
      Node* value = ok ? checker_eval_to_constant(TypeChecker_get_symb_table(type_checker()), count, context)
                       : nullptr;
      ok = ok && value != nullptr && node_get_int(value) >= min;
    }
  }
  if (ok) return boolean;
  const int kind = checker_back_comp_kind(x, c, w);
  return violation(kind, expr, context) ? error : boolean;
}

SymbType* CheckerPsl::check_replicated(Node* expr, Node* context) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  SymbTable* st = TypeChecker_get_symb_table(tc);
  SymbType* const error = SymbTable_get_error_type(env);
  SymbType* const boolean = SymbTable_get_boolean_type(env);
  Node* replicator = psl_node_get_replicator(expr);
  Node* property = psl_node_get_replicated_property(expr);
  Node* id = psl_node_get_replicator_id(replicator);
  Node* values = psl_node_get_replicator_normalized_value_set(env, replicator);
  // The normalised value set is made of fresh list cells.
  ScopeExit free_values([&, nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)] { NodeMgr_free_list(nodes, values); });
  Node* name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, id, context));
  if (!psl_node_is_boolean_type(psl_node_get_replicator_value_set(replicator))) {
    SymbType* enum_type = SymbType_create(env, SYMB_TYPE_ENUM, values);
    const bool ok = TypeChecker_is_type_wellformed(tc, enum_type, name);
    SymbType_destroy(enum_type);
    if (!ok) return error;
  }
  bool first = true;
  for (Node* it = values; it != nullptr; it = node_get_right(it)) {
    SymbLayer* layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
    if (!SymbLayer_can_declare_define(layer, name)) {
      SymbTable_remove_layer(st, layer);
      violation(TC_VIOLATION_AMBIGUOUS_IDENTIFIER, id, context);
      return error;
    }
    SymbLayer_declare_define(layer, name, context, node_get_left(it));
    SymbType* t = check_operand(property, context);
    bool failed = is_error(t);
    if (!failed && !is_bool(t)) failed = violation(checker_back_comp_kind(t), expr, context);
    SymbTable_remove_layer(st, layer);
    if (failed) return error;
    if (first) {
      TypeChecker_set_memoizing(tc, false);
      first = false;
    }
  }
  if (!first) TypeChecker_set_memoizing(tc, true);
  return boolean;
}

void CheckerPsl::print_operator(std::FILE* out, Node* expr) {
  const char* text = psl_operator_text(node_get_type(expr));
  if (text != nullptr) {
    std::fputs(text, out);
    return;
  }
  // An operator without a text of its own: the expression itself.
  const CString whole(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(environment(), ENV_WFF_PRINTER), expr));
  std::fputs(whole != nullptr ? whole.get() : "", out);
}

bool CheckerPsl::viol_handler(int kind, Node* expr) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  Node* context = nullptr;
  if (node_get_type(expr) == CONTEXT) {
    context = node_get_left(expr);
    expr = node_get_right(expr);
  }
  bool prints = true;
  const bool is_err = type_checker_violation_is_error(tc, kind, &prints);
  if (!prints) return false;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  auto type_of = [&](Node* e) { check_base_print_type(this, err, e, context); };
  auto op_text = [&]() { print_operator(err, expr); };
  const int op = node_get_type(expr);
  Node* left = node_get_left(expr);
  Node* right = node_get_right(expr);
  type_checker_print_error_location(tc, expr, is_err);
  switch (kind) {
    case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
      StreamMgr_nprint_error(streams, wff, "identifier '%N' is ambiguous\n", expr);
      return is_err;
    case TC_VIOLATION_CONSTANT_EXPECTED:
      StreamMgr_nprint_error(streams, wff, "Expected constant expression in '%N'\n", expr);
      return is_err;
    case TC_VIOLATION_OUT_OF_WORD_WIDTH:
      StreamMgr_print_error(streams, "out of Word's width index or first index smaller than the second one ('");
      StreamMgr_print_error(streams, "[ : ]' operator)\n");
      return is_err;
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING:
      break;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
  StreamMgr_print_error(streams, is_err ? "illegal " : "potentially incorrect ");
  if (op == PSL_SERE || op == PSL_SERECOMPOUND) {
    StreamMgr_print_error(streams, "sere type of {");
    StreamMgr_nprint_error(streams, wff, "%N", left);
    StreamMgr_print_error(streams, "} : ");
    type_of(left);
  } else if (op == PSL_SERECONCAT || op == PSL_SEREFUSION) {
    StreamMgr_print_error(streams, op == PSL_SERECONCAT ? "operand types of sere concatenation: "
                                                        : "operand types of sere fusion: ");
    type_of(left);
    StreamMgr_print_error(streams, " ");
    op_text();
    StreamMgr_print_error(streams, " ");
    type_of(right);
  } else if (op == PSL_SEREREPEATED) {
    StreamMgr_print_error(streams, "operand types of sere repeated: ");
    Node* repeated = psl_node_sere_repeated_get_expr(expr);
    if (repeated != nullptr) type_of(repeated);
    if (left != nullptr) print_operator(err, left);
    StreamMgr_print_error(streams, " ");
    if (right != nullptr) type_of(right);
    StreamMgr_print_error(streams, " ]");
  } else if (op == PSL_REPLPROP) {
    StreamMgr_print_error(streams, "operand type of ");
    op_text();
    StreamMgr_print_error(streams, " property: ");
    type_of(psl_node_get_replicated_property(expr));
  } else if (op == PSL_PIPEMINUSGT || op == PSL_PIPEEQGT) {
    StreamMgr_print_error(streams, "operand types of suffix implication: ");
    type_of(psl_node_get_suffix_implication_premise(expr));
    StreamMgr_print_error(streams, " ");
    op_text();
    StreamMgr_print_error(streams, " ");
    type_of(psl_node_get_suffix_implication_consequence(expr));
  } else if (op == PSL_ALWAYS || op == PSL_NEVER || op == PSL_EVENTUALLYBANG) {
    StreamMgr_print_error(streams, "operand types of \"");
    op_text();
    StreamMgr_print_error(streams, "\" : ");
    type_of(left);
  } else if (op >= PSL_WITHINBANG && op <= PSL_WITHIN_) {
    StreamMgr_print_error(streams, "operand types of \"");
    op_text();
    StreamMgr_print_error(streams, "\" : (");
    type_of(node_get_left(left));
    StreamMgr_print_error(streams, ", ");
    type_of(node_get_right(left));
    StreamMgr_print_error(streams, ") ");
    type_of(right);
  } else if (is_two_operand_boolean(op)) {
    StreamMgr_print_error(streams, "operand types of \"");
    op_text();
    StreamMgr_print_error(streams, "\" : ");
    type_of(left);
    StreamMgr_print_error(streams, " and ");
    type_of(right);
  } else if (is_next_family(op)) {
    StreamMgr_print_error(streams, "operand types of \"");
    op_text();
    StreamMgr_print_error(streams, "\" : ");
    Node* count = right != nullptr ? node_get_left(right) : nullptr;
    Node* cond = right != nullptr ? node_get_right(right) : nullptr;
    if (cond != nullptr) {
      StreamMgr_print_error(streams, " (");
      type_of(cond);
      StreamMgr_print_error(streams, ")");
    }
    if (count != nullptr) {
      StreamMgr_print_error(streams, " [");
      type_of(count);
      StreamMgr_print_error(streams, "]");
    }
    StreamMgr_print_error(streams, " (");
    type_of(left);
    StreamMgr_print_error(streams, ")");
  } else if (op == PSL_ITE) {
    StreamMgr_print_error(streams, "operand types of \"");
    op_text();
    StreamMgr_print_error(streams, "\" : ");
    type_of(psl_node_get_ite_cond(expr));
    StreamMgr_print_error(streams, " ? ");
    type_of(psl_node_get_ite_then(expr));
    StreamMgr_print_error(streams, " : ");
    type_of(psl_node_get_ite_else(expr));
  } else if (op == PSL_CONCATENATION) {
    StreamMgr_print_error(streams, "operand types of list: elements must be boolean");
  } else if (op == PSL_WSELECT) {
    StreamMgr_print_error(streams, "operand types of \"[ : ]\" : ");
    type_of(left);
  } else {
    PELLUM_INVALID_CODE(kSource);
  }
  StreamMgr_print_error(streams, "\n");
  return is_err;
}
