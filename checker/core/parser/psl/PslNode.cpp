// PSL nodes: the operator-code conversion table, constructors, accessors and
// type predicates.
//
// The conversion table pairs every grammar token with its PSL node type and,
// where one exists, its core node type; a lookup goes by token for the token
// directions and by node type for the others.
#include "checker/core/parser/psl/pslNode.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// One row ties a grammar token to its node types. The two type columns differ where several PSL
// operators share one core operator: PSL_NEXTBANG and PSL_NEXT both carry OP_NEXT, so a conversion
// to core cannot be undone from its result.
struct ConvEntry {
  int token;
  int psl;
  int core;  // -1: no core equivalent
};

constexpr int kNoCore = -1;

// Entries with the same PSL type: the first one wins for the node-type
// directions (so EQUAL converts back to 460).
constexpr ConvEntry kTable[] = {
    {262, NUMBER, NUMBER}, {263, NUMBER_REAL, NUMBER_REAL}, {266, TRUEEXP, TRUEEXP},
    {267, FALSEEXP, FALSEEXP}, {268, NUMBER_UNSIGNED_WORD, NUMBER_UNSIGNED_WORD},
    {269, NUMBER_SIGNED_WORD, NUMBER_SIGNED_WORD}, {278, CONS, CONS},
    {279, CONCATENATION, CONCATENATION}, {279, PSL_CONCATENATION, kNoCore}, {281, ARRAY, ARRAY},
    {282, CONTEXT, CONTEXT}, {283, ATOM, ATOM}, {284, FAILURE, FAILURE}, {357, BOOLEAN, BOOLEAN},
    {358, CASE, CASE}, {372, DOT, DOT}, {380, COMMA, COMMA}, {421, OP_GLOBAL, OP_GLOBAL},
    {424, OP_FUTURE, OP_FUTURE}, {425, UNTIL, UNTIL}, {427, EG, EG}, {428, EX, EX}, {429, EF, EF},
    {430, AG, AG}, {431, AX, AX}, {432, AF, AF}, {433, AU, AU}, {434, EU, EU},
    {435, SETIN, SETIN}, {436, UNION, UNION}, {438, COLON, COLON}, {442, IMPLIES, IMPLIES},
    {443, IFF, IFF}, {444, OR, OR}, {450, XOR, XOR}, {451, XNOR, XNOR}, {454, AND, AND},
    {460, EQUAL, EQUAL}, {456, EQUAL, EQUAL}, {457, NOTEQUAL, NOTEQUAL}, {461, GT, GT},
    {462, GE, GE}, {463, LT, LT}, {464, LE, LE}, {465, LSHIFT, LSHIFT}, {466, RSHIFT, RSHIFT},
    {470, PLUS, PLUS}, {471, MINUS, MINUS}, {472, TIMES, TIMES}, {473, DIVIDE, DIVIDE},
    {474, MOD, MOD}, {476, NOT, NOT}, {483, CAST_BOOL, CAST_BOOL}, {484, WRESIZE, WRESIZE},
    {485, WSIZEOF, WSIZEOF}, {486, CAST_TOINT, CAST_TOINT}, {487, UWCONST, UWCONST},
    {488, BIT_SELECTION, BIT_SELECTION}, {489, UMINUS, UMINUS}, {490, SWCONST, SWCONST},
    {491, CAST_WORD1, CAST_WORD1}, {492, CAST_SIGNED, CAST_SIGNED},
    {493, CAST_UNSIGNED, CAST_UNSIGNED}, {494, EXTEND, EXTEND}, {467, PSL_WSELECT, PSL_WSELECT},
    // PSL types with a core equivalent.
    {369, PSL_RANGE, TWODOTS}, {385, PSL_ALWAYS, OP_GLOBAL}, {387, PSL_EVENTUALLYBANG, OP_FUTURE},
    {406, PSL_NEXTBANG, OP_NEXT}, {407, PSL_NEXT, OP_NEXT}, {413, PSL_UNTILBANG, UNTIL},
    {414, PSL_UNTIL, UNTIL}, {422, PSL_XBANG, OP_NEXT}, {423, PSL_X, OP_NEXT},
    {446, PSL_OR, OR}, {449, PSL_CARET, XOR}, {477, PSL_TILDE, NOT},
    // PSL-only types.
    {273, PSL_SERE, kNoCore}, {274, PSL_SERECONCAT, kNoCore}, {275, PSL_SEREFUSION, kNoCore},
    {276, PSL_SERECOMPOUND, kNoCore}, {277, PSL_SEREREPEATED, kNoCore},
    {280, PSL_REPLPROP, kNoCore}, {285, PSL_ITE, kNoCore}, {339, PSL_INF, kNoCore},
    {351, PSL_FORALL, kNoCore}, {352, PSL_FORANY, kNoCore}, {370, PSL_PIPEMINUSGT, kNoCore},
    {371, PSL_PIPEEQGT, kNoCore}, {386, PSL_NEVER, kNoCore}, {388, PSL_WITHINBANG, kNoCore},
    {389, PSL_WITHIN, kNoCore}, {390, PSL_WITHINBANG_, kNoCore}, {391, PSL_WITHIN_, kNoCore},
    {392, PSL_WHILENOTBANG, kNoCore}, {393, PSL_WHILENOT, kNoCore},
    {394, PSL_WHILENOTBANG_, kNoCore}, {395, PSL_WHILENOT_, kNoCore},
    {396, PSL_NEXT_EVENT_ABANG, kNoCore}, {397, PSL_NEXT_EVENT_A, kNoCore},
    {398, PSL_NEXT_EVENT_EBANG, kNoCore}, {399, PSL_NEXT_EVENT_E, kNoCore},
    {400, PSL_NEXT_EVENTBANG, kNoCore}, {401, PSL_NEXT_EVENT, kNoCore},
    {402, PSL_NEXT_ABANG, kNoCore}, {403, PSL_NEXT_EBANG, kNoCore}, {404, PSL_NEXT_A, kNoCore},
    {405, PSL_NEXT_E, kNoCore}, {409, PSL_BEFOREBANG, kNoCore}, {410, PSL_BEFORE, kNoCore},
    {411, PSL_BEFOREBANG_, kNoCore}, {412, PSL_BEFORE_, kNoCore}, {415, PSL_UNTILBANG_, kNoCore},
    {416, PSL_UNTIL_, kNoCore}, {417, PSL_ABORT, kNoCore}, {426, PSL_W, kNoCore},
    {440, PSL_PIPEPIPE, kNoCore}, {441, PSL_AMPERSANDAMPERSAND, kNoCore},
    {478, PSL_LBSPLAT, kNoCore}, {479, PSL_LBEQ, kNoCore}, {480, PSL_LBMINUSGT, kNoCore},
    {481, PSL_LBPLUSRB, kNoCore},
};

// Scans in table order, so the first row also wins for a repeated token: 279 gives CONCATENATION,
// and the PSL_CONCATENATION row after it is reached only through find_by_type(). An unknown token
// gives null.
const ConvEntry* find_by_token(int token) {
  for (const ConvEntry& e : kTable) {
    if (e.token == token) return &e;
  }
  return nullptr;
}

// Compares the psl column only. A type that stands just in the core column, such as TWODOTS or
// OP_NEXT, is not found and gives null.
const ConvEntry* find_by_type(int type) {
  for (const ConvEntry& e : kTable) {
    if (e.psl == type) return &e;
  }
  return nullptr;
}

// Peels every PSL_SERE layer, so PSL_SERE(PSL_SERE(a)) gives a. A PSL_SERE with a null left child
// gives null, so the result can be null even when n is not.
PslNode strip_braces(PslNode n) {
  while (n != nullptr && node_get_type(n) == PSL_SERE) n = node_get_left(n);
  return n;
}

// A concatenation or fusion, also under one PSL_SERE wrapper.
PslNode unwrap_one(PslNode n, int type) {
  // Null means no match here. Only one wrapper is looked through, unlike in strip_braces(), so a
  // concatenation inside two PSL_SERE layers gives null as well.
  if (n == nullptr) return nullptr;
  if (node_get_type(n) == type) return n;
  if (node_get_type(n) == PSL_SERE && node_get_left(n) != nullptr &&
      node_get_type(node_get_left(n)) == type) {
    return node_get_left(n);
  }
  return nullptr;
}

// The null check lets the predicates built on this be applied directly to an optional child.
bool has_type(PslNode n, int type) { return n != nullptr && node_get_type(n) == type; }

// A repetition keeps its kind in the type of its left child: PSL_SEREREPEATED(PSL_LBSPLAT(r),
// count) is the star form.
bool is_repeated_of_kind(PslNode n, int kind) {
  return psl_node_is_repeated_sere(n) && node_get_left(n) != nullptr &&
         node_get_type(node_get_left(n)) == kind;
}

}  // namespace

// Token 407 gives PSL_NEXT with TOK2PSL and OP_NEXT with TOK2CORE, and PSL_NEXT gives 407 with
// PSL2TOK. An op without a row is an internal error in every direction, even in PSL2PSL, which
// otherwise returns op unchanged.
PslOp psl_conv_op(PellumEnv* env, PslOpConvType type, PslOp op) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool by_token = type == TOK2PSL || type == TOK2CORE;
  const ConvEntry* e = by_token ? find_by_token(op) : find_by_type(op);
  if (e == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "psl_conv_op: operator type not supported \"%d\"\n", op);
    // The switch below dereferences e, so this relies on ErrorMgr_internal_error not returning.
    ErrorMgr_internal_error(errmgr, "Invalid operator.");
  }
  switch (type) {
    case TOK2PSL:
      return static_cast<PslOp>(e->psl);
    case TOK2CORE:
      // A PSL-only token ends here, for example 386 for PSL_NEVER, so the -1 marker is not handed
      // out as a node type.
      if (e->core == kNoCore) ErrorMgr_internal_error(errmgr, "PSL_OP_CONV: unknown token.\n");
      return static_cast<PslOp>(e->core);
    case PSL2CORE:
      // For a PSL-only type this passes on the -1 marker, cast to PslOp, without an error; a
      // caller can test for it to learn that there is no core form.
      return static_cast<PslOp>(e->core);
    case PSL2PSL:
      return op;
    case PSL2TOK:
      return static_cast<PslOp>(e->token);
  }
  ErrorMgr_internal_error(errmgr, "PSL_OP_CONV: invalid conversion type.\n");
}

// ---------------------------------------------------------------------------
// Constructors

PslNode psl_new_node(NodeMgr* nodes, PslOp op, PslNode left, PslNode right) {
  return NodeMgr_find_node(nodes, op, left, right);
}

PslNode psl_new_true(NodeMgr* nodes) { return psl_new_node(nodes, TRUEEXP, nullptr, nullptr); }

PslNode psl_new_false(NodeMgr* nodes) { return psl_new_node(nodes, FALSEEXP, nullptr, nullptr); }

// The value sits in the left child slot as an integer, not as a node, so code that walks a tree
// has to stop at a NUMBER.
PslNode psl_new_number(NodeMgr* nodes, int value) {
  return psl_new_node(nodes, NUMBER, node_from_int(value), nullptr);
}

PslNode psl_new_cons(NodeMgr* nodes, PslNode head, PslNode tail) {
  return psl_new_node(nodes, CONS, head, tail);
}

// Asks for a new node, where psl_new_cons() goes through NodeMgr_find_node. Replicator value sets
// are built from these cells, and their consumer frees them one at a time.
PslNode psl_node_cons(NodeMgr* nodes, PslNode head, PslNode tail) {
  return NodeMgr_new_node(nodes, CONS, head, tail);
}

PslNode psl_new_context(NodeMgr* nodes, PslNode context, PslNode expr) {
  return psl_new_node(nodes, CONTEXT, context, expr);
}

// Builds FAILURE(COLON(text, kind), null). Both children of the COLON are raw data, a string
// handle and an integer; psl_node_is_leaf() counts FAILURE as a leaf, which keeps tree walks away
// from them.
PslNode psl_new_failure(PellumEnv* env, const char* message, int kind) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  Node* text = node_from_ptr(UStringMgr_find_string(strings, message));
  return psl_new_node(nodes, FAILURE, psl_new_node(nodes, COLON, text, node_from_int(kind)), nullptr);
}

// One branch is CASE(COLON(cond, value), rest). Further branches hang off the right child, where
// psl_node_case_get_next() finds them.
PslNode psl_new_case(NodeMgr* nodes, PslNode cond, PslNode value, PslNode rest) {
  return psl_new_node(nodes, CASE, psl_new_node(nodes, COLON, cond, value), rest);
}

// Packs three operands into a binary node as op(a, COLON(b, c)). The extended-next accessors read
// this shape, with a as the expression, b as the time and c as the "when" part.
PslNode psl_new_node_with_pair(NodeMgr* nodes, PslOp op, PslNode a, PslNode b, PslNode c) {
  return psl_new_node(nodes, op, a, psl_new_node(nodes, COLON, b, c));
}

PslNode psl_new_sere_braces(NodeMgr* nodes, PslNode r) {
  return psl_new_node(nodes, PSL_SERE, r, nullptr);
}

PslNode psl_new_sere_concat(NodeMgr* nodes, PslNode l, PslNode r) {
  return psl_new_node(nodes, PSL_SERECONCAT, l, r);
}

// The operator sits one level down, as PSL_SERECOMPOUND(op(l, r), null), so the compound accessors
// and psl_node_sere_compound_is_and() go through the left child first.
PslNode psl_new_sere_compound(NodeMgr* nodes, PslNode l, PslOp op, PslNode r) {
  return psl_new_node(nodes, PSL_SERECOMPOUND, psl_new_node(nodes, op, l, r), nullptr);
}

PslNode psl_new_sere_and_and(NodeMgr* nodes, PslNode l, PslNode r) {
  return psl_new_sere_compound(nodes, l, PSL_AMPERSANDAMPERSAND, r);
}

// The null right child of the outer node means that no count is given. A null r yields the star
// without operand.
PslNode psl_new_repeated_sere_star(NodeMgr* nodes, PslNode r) {
  return psl_new_node(nodes, PSL_SEREREPEATED, psl_new_node(nodes, PSL_LBSPLAT, r, nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Accessors

PslOp psl_node_get_op(PslNode n) { return static_cast<PslOp>(node_get_type(n)); }
// This and the other one-line accessors hand n straight to the node layer without a null or type
// check, so the matching predicate has to hold first.
PslNode psl_node_get_left(PslNode n) { return node_get_left(n); }
PslNode psl_node_get_right(PslNode n) { return node_get_right(n); }
void psl_node_set_left(PslNode n, PslNode left) { node_set_left(n, left); }
void psl_node_set_right(PslNode n, PslNode right) { node_set_right(n, right); }
PslNode psl_node_get_replicator(PslNode n) { return node_get_left(n); }
PslNode psl_node_get_replicated_property(PslNode n) { return node_get_right(n); }
// A replicator has the shape PSL_FORALL(id, SETIN(range, value set)), or the same with PSL_FORANY.
// Range and value set are both read through the right child.
PslNode psl_node_get_replicator_id(PslNode r) { return node_get_left(r); }
PslNode psl_node_get_replicator_range(PslNode r) { return node_get_left(node_get_right(r)); }
PslNode psl_node_get_replicator_value_set(PslNode r) { return node_get_right(node_get_right(r)); }
PslNode psl_node_range_get_low(PslNode n) { return node_get_left(n); }
PslNode psl_node_range_get_high(PslNode n) { return node_get_right(n); }
PslNode psl_node_case_get_cond(PslNode n) { return node_get_left(node_get_left(n)); }
PslNode psl_node_case_get_then(PslNode n) { return node_get_right(node_get_left(n)); }
PslNode psl_node_case_get_next(PslNode n) { return node_get_right(n); }
PslNode psl_node_get_ite_cond(PslNode n) { return node_get_left(node_get_left(n)); }
PslNode psl_node_get_ite_then(PslNode n) { return node_get_right(node_get_left(n)); }
PslNode psl_node_get_ite_else(PslNode n) { return node_get_right(n); }
PslNode psl_node_list_get_elem(PslNode n) { return node_get_left(n); }
PslNode psl_node_list_get_next(PslNode n) { return node_get_right(n); }
int psl_node_number_get_value(PslNode n) { return node_get_int(n); }
// Premise and consequence form a pair under the left child. The right child is no operand but the
// strength mark that psl_node_is_suffix_implication_strong() tests.
PslNode psl_node_get_suffix_implication_premise(PslNode n) { return node_get_left(node_get_left(n)); }
PslNode psl_node_get_suffix_implication_consequence(PslNode n) {
  return node_get_right(node_get_left(n));
}
PslNode psl_node_extended_next_get_expr(PslNode n) { return node_get_left(n); }
PslNode psl_node_extended_next_get_bounds(PslNode n) { return node_get_right(n); }
// The bounds child may be absent, so null stands both for no bounds and for bounds without a time.
PslNode psl_node_extended_next_get_time(PslNode n) {
  PslNode bounds = node_get_right(n);
  return bounds != nullptr ? node_get_left(bounds) : nullptr;
}
PslNode psl_node_extended_next_get_when(PslNode n) {
  PslNode bounds = node_get_right(n);
  return bounds != nullptr ? node_get_right(bounds) : nullptr;
}
PslNode psl_node_repeated_sere_get_count(PslNode n) { return node_get_right(n); }
PslOp psl_node_repeated_sere_get_op(PslNode n) {
  return static_cast<PslOp>(node_get_type(node_get_left(n)));
}
// Passes the repetition node and its kind node, then drops braces:
// PSL_SEREREPEATED(PSL_LBSPLAT(PSL_SERE(a)), count) gives a. Without an operand the result is
// null.
PslNode psl_node_sere_repeated_get_expr(PslNode n) {
  return strip_braces(node_get_left(node_get_left(n)));
}
PslNode psl_node_get_left_unbraced(PslNode n) { return strip_braces(node_get_left(n)); }
PslNode psl_node_sere_compound_get_left(PslNode n) { return node_get_left(node_get_left(n)); }
PslNode psl_node_sere_compound_get_right(PslNode n) { return node_get_right(node_get_left(n)); }
// Accepts a concatenation that is bare or in one pair of braces. Null can mean either no
// concatenation or a null left child; psl_node_is_sere_concat() tells the two apart.
PslNode psl_node_sere_concat_get_left(PslNode n) {
  PslNode c = unwrap_one(n, PSL_SERECONCAT);
  return c != nullptr ? node_get_left(c) : nullptr;
}
PslNode psl_node_sere_concat_get_right(PslNode n) {
  PslNode c = unwrap_one(n, PSL_SERECONCAT);
  return c != nullptr ? node_get_right(c) : nullptr;
}
PslNode psl_node_sere_fusion_get_left(PslNode n) {
  PslNode c = unwrap_one(n, PSL_SEREFUSION);
  return c != nullptr ? node_get_left(c) : nullptr;
}
PslNode psl_node_sere_fusion_get_right(PslNode n) {
  PslNode c = unwrap_one(n, PSL_SEREFUSION);
  return c != nullptr ? node_get_right(c) : nullptr;
}
// Follows left children through nested concatenations, so ((a ; b) ; c) gives a. Braces are not
// looked through: a braced concatenation comes back whole.
PslNode psl_node_sere_concat_get_first(PslNode n) {
  while (has_type(n, PSL_SERECONCAT)) n = node_get_left(n);
  return n;
}
PslNode psl_node_sere_concat_get_last(PslNode n) {
  while (has_type(n, PSL_SERECONCAT)) n = node_get_right(n);
  return n;
}

// ---------------------------------------------------------------------------
// Type predicates

bool psl_node_is_true(PslNode n) { return has_type(n, TRUEEXP); }
bool psl_node_is_false(PslNode n) { return has_type(n, FALSEEXP); }
bool psl_node_is_number(PslNode n) { return has_type(n, NUMBER); }
bool psl_node_is_cons(PslNode n) { return has_type(n, CONS); }
bool psl_node_is_range(PslNode n) { return has_type(n, PSL_RANGE); }
bool psl_node_is_inf(PslNode n) { return has_type(n, PSL_INF); }
bool psl_node_is_boolean_type(PslNode n) { return has_type(n, BOOLEAN); }
bool psl_node_is_replicated_property(PslNode n) { return has_type(n, PSL_REPLPROP); }
bool psl_node_is_word_number(PslNode n) {
  return has_type(n, NUMBER_UNSIGNED_WORD) || has_type(n, NUMBER_SIGNED_WORD);
}
bool psl_node_is_id(PslNode n) { return has_type(n, ATOM) || has_type(n, DOT) || has_type(n, ARRAY); }

// Null counts as a leaf, so recursive walks can end on it. A type that keeps raw data in its child
// slots, as NUMBER does, has to be listed here, or walkers would treat that data as nodes.
bool psl_node_is_leaf(PslNode n) {
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
    case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case FAILURE:
      return true;
    default:
      return false;
  }
}

// A range test on type codes: it depends on PSL_SERE to PSL_SEREREPEATED staying together in the
// enumeration, with no foreign type between them.
bool psl_node_is_sere(PslNode n) {
  return n != nullptr && node_get_type(n) >= PSL_SERE && node_get_type(n) <= PSL_SEREREPEATED;
}
bool psl_node_is_sere_braces(PslNode n) { return has_type(n, PSL_SERE); }
bool psl_node_is_repeated_sere(PslNode n) { return has_type(n, PSL_SEREREPEATED); }
bool psl_node_is_sere_compound(PslNode n) { return has_type(n, PSL_SERECOMPOUND); }
bool psl_node_is_sere_concat(PslNode n) { return unwrap_one(n, PSL_SERECONCAT) != nullptr; }
bool psl_node_is_sere_fusion(PslNode n) { return unwrap_one(n, PSL_SEREFUSION) != nullptr; }
bool psl_node_sere_compound_is_and(PslNode n) {
  return psl_node_is_sere_compound(n) && has_type(node_get_left(n), PSL_AMPERSANDAMPERSAND);
}
bool psl_node_is_suffix_implication(PslNode n) {
  return has_type(n, PSL_PIPEMINUSGT) || has_type(n, PSL_PIPEEQGT);
}
// A NOT node as right child marks the strong form and null the weak one. With any other right
// child both tests are false.
bool psl_node_is_suffix_implication_strong(PslNode n) {
  return psl_node_is_suffix_implication(n) && has_type(node_get_right(n), NOT);
}
bool psl_node_is_suffix_implication_weak(PslNode n) {
  return psl_node_is_suffix_implication(n) && node_get_right(n) == nullptr;
}
bool psl_node_is_extended_next(PslNode n) {
  if (n == nullptr) return false;
  // The range from PSL_NEXT_EVENT_ABANG to PSL_NEXT depends on the order of the type codes;
  // PSL_XBANG and PSL_X are tested separately.
  const int t = node_get_type(n);
  return (t >= PSL_NEXT_EVENT_ABANG && t <= PSL_NEXT) || t == PSL_XBANG || t == PSL_X;
}
// The SETIN test ensures that the right child exists before the range and value set accessors read
// through it.
bool psl_node_is_replicator(PslNode n) {
  return (has_type(n, PSL_FORALL) || has_type(n, PSL_FORANY)) && has_type(node_get_right(n), SETIN);
}
// The COLON test matters because the condition and value accessors read two levels down.
bool psl_node_is_case(PslNode n) { return has_type(n, CASE) && has_type(node_get_left(n), COLON); }
bool psl_node_is_ite(PslNode n) { return has_type(n, PSL_ITE) && has_type(node_get_left(n), COLON); }
bool psl_node_is_repeated_sere_star(PslNode n) { return is_repeated_of_kind(n, PSL_LBSPLAT); }
bool psl_node_is_repeated_sere_plus(PslNode n) { return is_repeated_of_kind(n, PSL_LBPLUSRB); }
bool psl_node_is_repeated_sere_equal(PslNode n) { return is_repeated_of_kind(n, PSL_LBEQ); }
bool psl_node_is_repeated_sere_goto(PslNode n) { return is_repeated_of_kind(n, PSL_LBMINUSGT); }
bool psl_node_is_repeated_sere_star_with_count(PslNode n) {
  return psl_node_is_repeated_sere_star(n) && node_get_right(n) != nullptr;
}
// Matches a literal zero only. A range such as 0 to 3 is not a NUMBER, so it fails before
// node_get_int would read it. An absent count fails too.
bool psl_node_is_repeated_sere_star_zero(PslNode n) {
  return psl_node_is_repeated_sere_star(n) && has_type(node_get_right(n), NUMBER) &&
         node_get_int(node_get_right(n)) == 0;
}
bool psl_node_is_repeated_sere_star_without_operand(PslNode n) {
  return psl_node_is_repeated_sere_star(n) && node_get_left(node_get_left(n)) == nullptr;
}
bool psl_node_is_repeated_sere_plus_without_operand(PslNode n) {
  return psl_node_is_repeated_sere_plus(n) && node_get_left(node_get_left(n)) == nullptr;
}
// Needs at least one layer of braces: PSL_SERE(p) can qualify, a bare p cannot. Empty braces give
// false.
bool psl_node_is_propositional_sere(PslNode n) {
  if (!has_type(n, PSL_SERE)) return false;
  PslNode content = strip_braces(n);
  return content != nullptr && psl_node_is_propositional(content);
}
// Braces are dropped around the star and around its operand, so {{p}[*]} qualifies when p is
// propositional. The count plays no part, and a star without operand is refused.
bool psl_node_is_propositional_star(PslNode n) {
  PslNode s = strip_braces(n);
  if (!psl_node_is_repeated_sere_star(s)) return false;
  PslNode operand = node_get_left(node_get_left(s));
  return operand != nullptr && psl_node_is_propositional(strip_braces(operand));
}

PslNode psl_node_list_reverse(PslNode list) { return node_list_reverse(list); }
