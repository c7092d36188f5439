// Conversion of PSL properties to core LTL and CTL.
//
// Replicators are expanded first; a property of the LTL-convertible subset
// then has its SEREs rewritten away and is translated operator by operator
// (the extended next operators unrolled into nested X, the event operators
// into until formulas); a property of the OBE subset is copied into CTL.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Rewrites a PSL property tree into core temporal logic. PslNode_convert_psl_to_core expands the
// property, picks the linear or the branching route, and the recursive ltl or ctl then rebuilds
// the tree from its operands upwards. ltl passes the next operators to ltl_next, and both routes
// share ltl_ite. Conv travels through the recursion with the managers and the conversion kind, so
// the rewrite rules themselves hold no state. Input that cannot be converted is reported and
// leaves through an error stop, not as a partial tree.
struct Conv {
  PellumEnv* env;
  NodeMgr* nodes;
  PslOpConvType type;

  // Operators are translated here, including those the rewrite rules introduce themselves, such as
  // UNTIL. Rules can therefore name source operators whatever the conversion kind.
  PslNode mk(int op, PslNode l, PslNode r) const {
    return psl_new_node(nodes, psl_conv_op(env, type, static_cast<PslOp>(op)), l, r);
  }
  PslNode not_(PslNode a) const { return mk(NOT, a, nullptr); }
  PslNode and_(PslNode a, PslNode b) const { return mk(AND, a, b); }
  PslNode or_(PslNode a, PslNode b) const { return mk(OR, a, b); }
  PslNode u(PslNode a, PslNode b) const { return mk(UNTIL, a, b); }
  PslNode x(PslNode a) const { return mk(PSL_XBANG, a, nullptr); }
  PslNode g(PslNode a) const { return mk(PSL_ALWAYS, a, nullptr); }

  StreamMgr* streams() const { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
  ErrorMgr* errmgr() const { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
  MasterPrinter* printer() const { return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER); }

  [[noreturn]] void not_constant(PslNode p) const {
    StreamMgr_nprint_error(streams(), printer(), "In PSL expression '%N'\n", p);
    ErrorMgr_error_next_star_not_constant(errmgr());
  }

  [[noreturn]] void invalid(PslNode p, int value, const char* reason) const {
    StreamMgr_nprint_error(streams(), printer(), "Error in: %N\n", p);
    ErrorMgr_error_invalid_numeric_value(errmgr(), value, reason);
  }

  // NE(g): the strong or weak "next occurrence of the event".
  PslNode next_event(int op, PslNode g_, PslNode b) const {
    // If b first holds at step 3, this holds exactly when g_ holds at step 3 too; it fails when b
    // does not occur at all.
    PslNode strong = u(not_(b), and_(b, g_));
    const bool is_strong = op == PSL_NEXT_EVENTBANG || op == PSL_NEXT_EVENT_ABANG || op == PSL_NEXT_EVENT_EBANG;
    // The weak form adds the case where b never occurs.
    return is_strong ? strong : or_(strong, g(not_(b)));
  }
};

// A braced list {a, b} or {n {a, b}}: CONCATENATION over CONS cells.
bool is_braced_list(PslNode p) {
  return node_get_type(p) == CONCATENATION && node_get_left(p) != nullptr &&
         node_get_type(node_get_left(p)) == CONS;
}

// Lists have no core form: the property is refused and the error unwinds.
[[noreturn]] void reject_list(const Conv& c, PslNode p) {
  StreamMgr_nprint_error(c.streams(), c.printer(), "In PSL expression '%N'\n", p);
  StreamMgr_print_error(c.streams(), "Braced lists are not currently supported.\n");
  ErrorMgr_error_psl_not_implemented(c.errmgr());
}

bool is_copied_common(int t) {
  switch (t) {
    case CONTEXT: case ARRAY: case CASE: case COLON: case IMPLIES: case IFF: case OR: case XOR:
    case XNOR: case AND: case NOT: case DOT: case LSHIFT: case RSHIFT: case PSL_OR: case PSL_CARET:
    case PSL_TILDE: case PSL_EQEQ:
      return true;
    default:
      // These tests rely on the numeric order of the node type constants: a kind added between two
      // bounds is copied without being listed here.
      return (t >= EQUAL && t <= UMINUS) || (t >= BIT_SELECTION && t <= EXTEND) ||
             (t >= UWCONST && t <= CAST_TOINT);
  }
}

PslNode ltl(const Conv& c, PslNode p);

// Turns c ? a : b into CASE(COLON(c, a), CASE(COLON(true, b), failure)). The second condition is
// true, so the closing failure is not reached. rec is the caller's own recursion, which keeps the
// branches in the same logic.
PslNode ltl_ite(const Conv& c, PslNode p, PslNode (*rec)(const Conv&, PslNode)) {
  PslNode cond = rec(c, psl_node_get_ite_cond(p));
  PslNode then_e = rec(c, psl_node_get_ite_then(p));
  PslNode else_e = rec(c, psl_node_get_ite_else(p));
  PslNode fail = psl_new_failure(c.env, "Impossible failure", 3);
  PslNode inner = c.mk(CASE, c.mk(COLON, psl_new_true(c.nodes), else_e), fail);
  return c.mk(CASE, c.mk(COLON, cond, then_e), inner);
}

// Handles three families in turn: plain next with an optional count, next over a range, and
// next_event with a count or a range. The operand is converted once and the same node is reused in
// each unrolled copy.
PslNode ltl_next(const Conv& c, PslNode p) {
  const int t = node_get_type(p);
  PslNode e = ltl(c, psl_node_extended_next_get_expr(p));
  PslNode time = psl_node_extended_next_get_time(p);
  PslNode event = psl_node_extended_next_get_when(p);
  const int op = t;

  if (t == OP_NEXT || t == PSL_NEXTBANG || t == PSL_NEXT || t == PSL_XBANG || t == PSL_X) {
    // An operator without count or event has no bounds node at all, so a missing right child means
    // a single step.
    if (node_get_right(p) == nullptr) return c.mk(op, e, nullptr);
    if (!psl_node_is_number(time)) c.not_constant(p);
    PslNode r = e;
    // A count of 3 gives three nested next operators around e; a count of 0 gives e itself.
    for (int i = psl_node_number_get_value(time); i > 0; --i) r = c.mk(op, r, nullptr);
    return r;
  }

  if (t == PSL_NEXT_A || t == PSL_NEXT_ABANG || t == PSL_NEXT_E || t == PSL_NEXT_EBANG) {
    if (!psl_node_is_range(time) || !psl_node_is_number(psl_node_range_get_low(time)) ||
        !psl_node_is_number(psl_node_range_get_high(time))) {
      c.not_constant(p);
    }
    const int l = psl_node_number_get_value(psl_node_range_get_low(time));
    const int h = psl_node_number_get_value(psl_node_range_get_high(time));
    if (h < l) c.invalid(p, h, "Next operators expect ranges with high bound greater than low bound.");
    const bool conj = t == PSL_NEXT_A || t == PSL_NEXT_ABANG;
    PslNode r = e;
    // For the range 2..4 this loop runs twice and gives e & X(e & X e); the next loop adds two X
    // in front, so steps 2, 3 and 4 are covered. Equal bounds skip this loop and leave only the
    // leading X operators. The "e" variants use a disjunction instead.
    for (int i = 0; i < h - l; ++i) r = conj ? c.and_(e, c.x(r)) : c.or_(e, c.x(r));
    for (int i = 0; i < l; ++i) r = c.x(r);
    return r;
  }

  PslNode b = ltl(c, event);
  if (t == PSL_NEXT_EVENT || t == PSL_NEXT_EVENTBANG) {
    // Without a count the first occurrence of the event is meant.
    if (time == nullptr) return c.next_event(t, e, b);
    if (!psl_node_is_number(time)) c.not_constant(p);
    const int n = psl_node_number_get_value(time);
    if (n <= 0) c.invalid(p, n, "Next event operators expect a positive integer.");
    PslNode r = c.next_event(t, e, b);
    // Each round moves one occurrence further: n = 2 gives NE(X NE(e)). The X steps past the
    // occurrence just found; without it the inner formula would be satisfied by that same
    // occurrence.
    for (int i = 1; i < n; ++i) r = c.next_event(t, c.x(r), b);
    return r;
  }

  // next_event_a / next_event_e with a range.
  if (!psl_node_is_range(time) || !psl_node_is_number(psl_node_range_get_low(time)) ||
      !psl_node_is_number(psl_node_range_get_high(time))) {
    c.not_constant(p);
  }
  const int l = psl_node_number_get_value(psl_node_range_get_low(time));
  const int h = psl_node_number_get_value(psl_node_range_get_high(time));
  // The order of the tests decides the message: 1..0 is reported as a bound that is not positive,
  // 3..2 as a reversed range.
  if (l < 1) c.invalid(p, l, "Next event operators expect a positive range.");
  if (h < 1) c.invalid(p, h, "Next event operators expect a positive range.");
  if (h < l) c.invalid(p, h, "Next event operators expect ranges with high bound greater than low bound.");
  const bool conj = t == PSL_NEXT_EVENT_A || t == PSL_NEXT_EVENT_ABANG;
  PslNode r = c.next_event(t, e, b);
  for (int i = 1; i < l; ++i) r = c.next_event(t, c.x(r), b);
  PslNode occ = r;
  for (int k = l + 1; k <= h; ++k) {
    // occ describes the k-th occurrence alone, while r combines those seen so far. For 2..4, r
    // starts as occurrence 2 and then takes in 3 and 4.
    occ = c.next_event(t, c.x(occ), b);
    r = conj ? c.and_(r, occ) : c.or_(r, occ);
  }
  return r;
}

PslNode ltl(const Conv& c, PslNode p) {
  // Passing null through lets unary operators share the two-child paths; leaves are reused, not
  // rebuilt.
  if (p == nullptr || psl_node_is_leaf(p)) return p;
  // Tested before the operator type is used, because a word concatenation has the same node type
  // as a braced list.
  if (is_braced_list(p)) reject_list(c, p);
  const int t = node_get_type(p);
  if (is_copied_common(t) || t == UNTIL || t == OP_GLOBAL || t == OP_FUTURE || t == PSL_ALWAYS ||
      t == PSL_EVENTUALLYBANG) {
    return c.mk(t, ltl(c, node_get_left(p)), ltl(c, node_get_right(p)));
  }
  if (t == PSL_NEVER) return c.g(c.not_(ltl(c, node_get_left(p))));
  if (t == OP_NEXT || psl_node_is_extended_next(p)) return ltl_next(c, p);
  PslNode a = ltl(c, node_get_left(p));
  PslNode b = ltl(c, node_get_right(p));
  switch (t) {
    // The operand a must come strictly before b, hence the second not b. The forms ending in an
    // underscore drop it and let both hold at the same step; the weak forms also accept that b
    // never occurs.
    case PSL_BEFOREBANG: return c.u(c.not_(b), c.and_(a, c.not_(b)));
    case PSL_BEFORE: return c.or_(c.u(c.not_(b), c.and_(a, c.not_(b))), c.g(c.not_(b)));
    case PSL_BEFOREBANG_: return c.u(c.not_(b), a);
    case PSL_BEFORE_: return c.or_(c.u(c.not_(b), a), c.g(c.not_(b)));
    case PSL_UNTILBANG: return c.u(a, b);
    case PSL_UNTIL: case PSL_W: return c.or_(c.u(a, b), c.g(a));
    // The underscore form also requires a at the step where b arrives: with a at steps 0 and 1 and
    // b first at step 2, the plain until holds, but this one needs a at step 2 as well.
    case PSL_UNTILBANG_: return c.u(a, c.and_(a, b));
    case PSL_UNTIL_: return c.or_(c.u(a, c.and_(a, b)), c.g(a));
    case PSL_REPLPROP: return ltl(c, psl_node_expand_replicators(c.env, p));
    case PSL_ITE: return ltl_ite(c, p, ltl);
    case PSL_WSELECT: return c.mk(BIT_SELECTION, a, b);
    default: break;
  }
  StreamMgr_print_error(c.streams(), "psl_node_pslltl2ltl: operator type not supported \"%d\"\n", t);
  PELLUM_INVALID_CODE(__FILE__);
}

PslNode ctl(const Conv& c, PslNode p) {
  if (p == nullptr || psl_node_is_leaf(p)) return p;
  if (is_braced_list(p)) reject_list(c, p);
  const int t = node_get_type(p);
  // As in is_copied_common, the EX to AG test depends on the order of the constants.
  if (is_copied_common(t) || t == EU || t == AU || (t >= EX && t <= AG)) {
    return c.mk(t, ctl(c, node_get_left(p)), ctl(c, node_get_right(p)));
  }
  if (t == PSL_REPLPROP) return ctl(c, psl_node_expand_replicators(c.env, p));
  if (t == PSL_ITE) return ltl_ite(c, p, ctl);
  if (t == PSL_WSELECT) return c.mk(BIT_SELECTION, ctl(c, node_get_left(p)), ctl(c, node_get_right(p)));
  StreamMgr_print_error(c.streams(), "psl_node_pslobe2ctl: operator type not supported \"%d\"\n", t);
  PELLUM_INVALID_CODE(__FILE__);
}

Conv make_conv(PellumEnv* env, PslOpConvType type) {
  return Conv{env, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), type};
}

}  // namespace

PslNode psl_node_convert_pslltl_to_ltl(PellumEnv* env, PslNode property, PslOpConvType type) {
  return ltl(make_conv(env, type), property);
}

PslNode psl_node_convert_pslobe_to_ctl(PellumEnv* env, PslNode property, PslOpConvType type) {
  return ctl(make_conv(env, type), property);
}

PslNode PslNode_convert_psl_to_core(PellumEnv* env, PslNode property) {
  // Expansion comes first because the tests below classify the expanded tree. A property that
  // passes both tests takes the linear route.
  PslNode r = psl_node_expand_replicators(env, property);
  if (psl_node_is_ltl_convertible(env, r)) {
    // ltl has no rule for SERE operators and would stop on them, so they must be gone before the
    // conversion.
    if (!psl_node_is_sere_free_ltl(r)) r = psl_node_remove_sere(env, r);
    return psl_node_convert_pslltl_to_ltl(env, r, PSL2CORE);
  }
  if (psl_node_is_obe(r)) return psl_node_convert_pslobe_to_ctl(env, r, PSL2CORE);
  ErrorMgr_error_psl_not_implemented(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER));
}

PslNode PslNode_convert_id(PellumEnv* env, PslNode id, PslOpConvType type) {
  if (id == nullptr) return nullptr;
  int kind = node_get_type(id);
  // The switch below is written in PSL node types, so a grammar token is mapped to its PSL type
  // for the choice of case, while out follows the requested conversion.
  if (type == TOK2PSL || type == TOK2CORE) kind = psl_conv_op(env, TOK2PSL, static_cast<PslOp>(kind));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const PslOp out = psl_conv_op(env, type, static_cast<PslOp>(node_get_type(id)));
  switch (kind) {
    case ARRAY: case DOT:
      // A missing child comes back as null, so a DOT without a context keeps its empty left side.
      return psl_new_node(nodes, out, PslNode_convert_id(env, node_get_left(id), type),
                          PslNode_convert_id(env, node_get_right(id), type));
    case ATOM: case NUMBER:
      // The children of a leaf are its payload, a string or an integer, not nodes to convert, so
      // they are carried over as they are.
      return psl_new_node(nodes, out, node_get_left(id), node_get_right(id));
    default:
      break;
  }
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                        "PslNode_convert_id: operator type not supported \"%d\"\n", node_get_type(id));
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Invalid op");
}
