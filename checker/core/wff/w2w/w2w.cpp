// Rewriting of properties with inputs or next into monitor-based forms.
//
// The input rewriting walks the (flattened, defines expanded) formula
// bottom-up and classifies every subformula with a bit set: 1 it mentions
// neither inputs nor next, 2 it mentions inputs, 4 it mentions next, 8 it
// contains temporal operators. A subformula with bit 2 or 4 that appears
// directly below a temporal operator, or beside a temporal operand of a
// connective, is replaced by a fresh monitor variable; the monitors and the
// constraints that tie them to their subformulae are then declared in the
// caller's layer and hierarchy.
//
// The LTL-to-invariant conversion recognises G p, A -> G p and G A -> G p
// (and conjunctions of G formulae), turns the body into an invariant and
// moves the antecedent into the model: INIT A (or a monitor when A mentions
// inputs or next) for A -> G p, INVAR A (or TRANS A) for G A -> G p.
#include "checker/core/wff/w2w/w2w.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

namespace {

constexpr char kSource[] = "core/wff/w2w/w2w.cpp";
constexpr char kMonitorPrefix[] = "__WFF_MONITOR_";

// Classification bits of the input rewriting.
constexpr int kPlain = 1;
constexpr int kInput = 2;
constexpr int kNext = 4;
// rewrite_input returns 1, 8 or a non-empty union of 2 and 4; the temporal bit is never mixed with
// the others. Callers can therefore compare with kTemporal by equality, while inputs and next are
// tested through the mask.
constexpr int kTemporal = 8;
constexpr int kInputOrNext = kInput | kNext;

bool mentions_input_or_next(int code) { return (code & kInputOrNext) != 0; }

// Prints the message on the error stream and stops as unreachable code of
// the named function (status 4).
[[noreturn]] void invalid(PellumEnv* env, const char* message, const char* function, int line) {
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s\n", message);
  Utils_stop_invalid_code(kSource, line, function);
}

// State of one rewriting call. The walk only appends to substitutions, and
// fill_layer_and_hierarchy later turns each pair into a declaration and constraints. That function
// also overwrites spec_kind, because an LTL property may come out as an invariant.
struct Rewriting {
  PellumEnv* env;
  int method;
  SymbLayer* layer;
  FlatHierarchy* fh;
  SymbTable* st;
  NodeMgr* nodes;
  ExprMgr* em;
  int spec_kind;
  bool first;
  std::vector<std::pair<Node*, Node*>> substitutions;  // (monitor, subformula)
  // Subformulae already rewritten without creating a substitution: the
  // flattened formula is a DAG (an expanded define is shared by all its
  // uses), and a walk of it as a tree is exponential in the nesting of
  // shared defines.
  std::unordered_map<Node*, std::pair<Node*, int>> rewritten;
};

// Decides whether a formula can do without monitors. For an antecedent it also chooses the
// section: INIT and INVAR speak about a single state, so anything with inputs or next has to go to
// TRANS.
bool needs_rewriting(Rewriting& rw, Node* formula) {
  return Expr_depends_on_inputs_or_next(rw.em, rw.st, formula, nullptr);
}

// Copies only the root and shares both children, so an unchanged property comes back under a root
// of its own.
Node* fresh_copy(NodeMgr* nodes, Node* formula) {
  return NodeMgr_new_node(nodes, node_get_type(formula), car(formula), cdr(formula));
}

// The kind travels as an integer in a pointer slot of the pair; readers must cast it back and
// never dereference it.
Pair* make_result(Node* formula, int kind) {
  return Pair_create(formula, reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)));
}

// A new boolean state monitor declared in the layer.
Node* declare_monitor(Rewriting& rw, FlatHierarchy* fh, Node* name) {
  // The hierarchy is a parameter because ltl2invar collects its antecedent monitor in a separate
  // one, while the layer is the same in both uses.
  FlatHierarchy_add_var(fh, name);
  SymbLayer_declare_state_var(rw.layer, name, SymbType_create(rw.env, SYMB_TYPE_BOOLEAN, nullptr));
  return name;
}

// ---------------------------------------------------------------------------
// Substitutions and the input rewriting

Node* create_substitution(Rewriting& rw, Node* subformula) {
  if (rw.method != WFF_REWRITE_METHOD_STANDARD && rw.method != WFF_REWRITE_METHOD_DEADLOCK_FREE) {
    Utils_stop_invalid_code(kSource, __LINE__, "_wff_rewrite_create_substitution");
  }
  Node* monitor = SymbTable_get_fresh_symbol(rw.st, kMonitorPrefix);
  if (opt_verbose_level_above(rw.env, 2)) {
    Logger_nlog(PellumEnv_get<Logger>(rw.env, ENV_LOGGER),
                PellumEnv_get<MasterPrinter>(rw.env, ENV_WFF_PRINTER), "%s: Associating %N to %N\n",
                "_wff_rewrite_create_substitution", monitor, subformula);
  }
  // Only recorded here; the declaration follows after the walk. Each call draws a new monitor,
  // even for a subformula that already has one.
  rw.substitutions.emplace_back(monitor, subformula);
  // Under the standard method a monitor has its subformula's value at the same step and can
  // replace it directly. The other method constrains next(monitor), so the value of step i is
  // found at step i+1 and is read through OP_NEXT. An invariant body cannot hold OP_NEXT, so it
  // takes the bare monitor, one step late, with the initial value filling step 0.
  if (rw.method == WFF_REWRITE_METHOD_STANDARD || rw.spec_kind == INVARSPEC) return monitor;
  return NodeMgr_new_node(rw.nodes, OP_NEXT, monitor, nullptr);
}

// Nodes of these types are returned as they are, classed as plain, and their children are not
// visited.
bool is_constant_leaf(int type) {
  switch (type) {
    case FAILURE: case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST:
    case SWCONST: case WSIZEOF: case CAST_TOINT:
      return true;
    default:
      return false;
  }
}

// The two range tests depend on the numeric order of the node types: a type inserted between EQUAL
// and DIVIDE, or between BIT_SELECTION and EXTEND, becomes a plain binary operator without any
// change here.
bool is_plain_binary(int type) {
  if (type >= EQUAL && type <= DIVIDE) return true;
  if (type >= BIT_SELECTION && type <= EXTEND) return true;
  switch (type) {
    case CONS: case CASE: case COLON: case IFTHENELSE: case BIT: case LSHIFT: case RSHIFT:
    case WAREAD: case WAWRITE:
      return true;
    default:
      return false;
  }
}

int rewrite_input(Rewriting& rw, Node** place);

// Expects defines to be expanded already. A name that is not an input, state or frozen variable or
// a constant is reported and ends the program with status 1.
int rewrite_identifier(Rewriting& rw, Node* name) {
  if (SymbTable_is_symbol_input_var(rw.st, name)) return kInput;
  if (SymbTable_is_symbol_state_var(rw.st, name) || SymbTable_is_symbol_constant(rw.st, name) ||
      SymbTable_is_symbol_frozen_var(rw.st, name)) {
    return kPlain;
  }
  auto* logger = PellumEnv_get<Logger>(rw.env, ENV_LOGGER);
  Logger_log(logger, "%s: ", "_wff_rewrite_input");
  Logger_nlog(logger, PellumEnv_get<MasterPrinter>(rw.env, ENV_WFF_PRINTER),
              "Internal error: Unknown identifier %N is met during PROP REWRITE\n", name);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(rw.env, ENV_ERROR_MANAGER), 1);
}

// Places a monitor only where an operand with inputs or next stands beside a temporal one: i & G p
// becomes m & G p. For i & s, with s a state variable, no monitor is made and the code goes up to
// the parent, so one monitor can later cover the whole conjunction.
int rewrite_connective(Rewriting& rw, Node** place) {
  Node* expr = *place;
  Node* left = car(expr);
  Node* right = cdr(expr);
  const int l = rewrite_input(rw, &left);
  const int r = rewrite_input(rw, &right);
  if (mentions_input_or_next(l) && r == kTemporal) {
    left = create_substitution(rw, left);
    *place = NodeMgr_new_node(rw.nodes, node_get_type(expr), left, right);
    return kTemporal;
  }
  if (mentions_input_or_next(r) && l == kTemporal) {
    right = create_substitution(rw, right);
    *place = NodeMgr_new_node(rw.nodes, node_get_type(expr), left, right);
    return kTemporal;
  }
  *place = NodeMgr_new_node(rw.nodes, node_get_type(expr), left, right);
  if (l == r) return l;
  if (l == kTemporal || r == kTemporal) return kTemporal;
  // Plain with input gives 1 | 2 = 3, masked to 2; input with next gives 6. Two plain operands
  // have already left through l == r, so zero cannot come from valid codes.
  const int code = (l | r) & kInputOrNext;
  if (code == 0) Utils_stop_invalid_code(kSource, __LINE__, "_wff_rewrite_input");
  return code;
}

int rewrite_input_once(Rewriting& rw, Node** place);

// Memoizing front of rewrite_input_once. On return, place holds the rewritten formula and the
// result is its classification; a null child counts as plain.
int rewrite_input(Rewriting& rw, Node** place) {
  Node* expr = *place;
  if (expr == nullptr) return kPlain;
  if (auto hit = rw.rewritten.find(expr); hit != rw.rewritten.end()) {
    *place = hit->second.first;
    return hit->second.second;
  }
  const size_t substitutions = rw.substitutions.size();
  const int code = rewrite_input_once(rw, place);
  // An unchanged count means that no monitor was created anywhere below, so the result can be
  // shared. Otherwise nothing is stored, and another occurrence of the node is walked again and
  // receives its own monitors. The key is the node as it was before rewriting.
  if (rw.substitutions.size() == substitutions) rw.rewritten.emplace(expr, std::make_pair(*place, code));
  return code;
}

// Operators are rebuilt as new nodes instead of being edited, because the old node may be shared
// by other parts of the formula.
int rewrite_input_once(Rewriting& rw, Node** place) {
  Node* expr = *place;
  const int type = node_get_type(expr);
  if (is_constant_leaf(type)) return kPlain;
  switch (type) {
    case ATOM: case DOT: case ARRAY:
      return rewrite_identifier(rw, expr);
    // The operand is not walked: the whole NEXT expression counts as next, and an input inside it
    // does not add the input bit.
    case NEXT:
      *place = NodeMgr_new_node(rw.nodes, NEXT, car(expr), cdr(expr));
      return kNext;
    case CONTEXT: case NFUNCTION: {
      // Only the right child is a formula to rewrite; the left one is carried over.
      Node* right = cdr(expr);
      const int code = rewrite_input(rw, &right);
      *place = NodeMgr_new_node(rw.nodes, type, car(expr), right);
      return code;
    }
    // The operand's code passes through unchanged, so the monitor is left to an operator further
    // up: for G !i it stands for !i, not for i.
    case NOT: case UMINUS: case FLOOR: case WRESIZE: {
      Node* left = car(expr);
      const int code = rewrite_input(rw, &left);
      *place = NodeMgr_new_node(rw.nodes, type, left, cdr(expr));
      return code;
    }
    case TWODOTS: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      return rewrite_connective(rw, place);
    case SINCE: case UNTIL: case TRIGGERED: case RELEASES: {
      Node* left = car(expr);
      Node* right = cdr(expr);
      const int l = rewrite_input(rw, &left);
      const int r = rewrite_input(rw, &right);
      // Each operand is judged alone. In i U s only i is replaced, and when both mention inputs
      // they get two monitors.
      if (mentions_input_or_next(l)) left = create_substitution(rw, left);
      if (mentions_input_or_next(r)) right = create_substitution(rw, right);
      *place = NodeMgr_new_node(rw.nodes, type, left, right);
      return kTemporal;
    }
    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE: {
      Node* child = car(expr);
      const int code = rewrite_input(rw, &child);
      // This is where a collected propositional operand gets its monitor: G (i & s) becomes G m
      // with m standing for i & s.
      if (mentions_input_or_next(code)) child = create_substitution(rw, child);
      *place = NodeMgr_new_node(rw.nodes, type, child, cdr(expr));
      return kTemporal;
    }
    default:
      break;
  }
  if (is_plain_binary(type)) {
    Node* left = car(expr);
    Node* right = cdr(expr);
    const int l = rewrite_input(rw, &left);
    const int r = rewrite_input(rw, &right);
    *place = NodeMgr_new_node(rw.nodes, type, left, right);
    // The operands of these operators never get monitors here; a comparison such as i = 3 yields 2
    // and is replaced as a whole further up.
    const int code = (l | r) & kInputOrNext;
    return code == 0 ? kPlain : code;
  }
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(rw.env, ENV_STREAM_MANAGER),
                        "Error: %s:%d:%s: unexpected operator of type %d\n", kSource, __LINE__,
                        "_wff_rewrite_input", type);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(rw.env, ENV_ERROR_MANAGER), 1);
}

// ---------------------------------------------------------------------------
// Filling the layer and the hierarchy

Pair* fill_layer_and_hierarchy(Rewriting& rw, Node* formula, int spec_kind) {
  if (rw.method != WFF_REWRITE_METHOD_STANDARD && rw.method != WFF_REWRITE_METHOD_DEADLOCK_FREE) {
    Utils_stop_invalid_code(kSource, __LINE__, "_wff_rewrite_fill_layer_and_hierarchy");
  }
  // Must be set before the walk, since create_substitution reads it to choose between the monitor
  // and its OP_NEXT form.
  rw.spec_kind = spec_kind;
  rw.substitutions.clear();
  rw.rewritten.clear();
  // The walk needs this expansion, because rewrite_identifier ends the program on a name that is
  // still a define.
  Node* flat = Compile_flatten_expr_expanding_defines(rw.st, formula, nullptr);
  if (spec_kind == INVARSPEC) {
    // The invariant body is a state formula under G.
    Node* globally = NodeMgr_new_node(rw.nodes, OP_GLOBAL, flat, nullptr);
    // With G on top, a body that mentions inputs or next lies directly below a temporal operator
    // and is replaced by the ordinary rule: body i gives G m, and car then takes m.
    Node* rewritten = globally;
    rewrite_input(rw, &rewritten);
    flat = car(rewritten);
    // Both G nodes are only scaffolding; the body taken from under them stays in use.
    if (rewritten != globally) NodeMgr_free_node(rw.nodes, rewritten);
    NodeMgr_free_node(rw.nodes, globally);
  } else {
    const int code = rewrite_input(rw, &flat);
    // A property with no temporal operator above its inputs or next has not been replaced during
    // the walk, so it gets one monitor as a whole.
    if (mentions_input_or_next(code)) flat = create_substitution(rw, flat);
  }

  // Standard method: TRANS m <-> f, so m and f agree on the same step. Deadlock-free method: an
  // initial value for m and TRANS next(m) <-> f, so m repeats f one step later. With m initially
  // true, an invariant m cannot fail at step 0 before f has been evaluated once.
  for (const auto& [monitor, subformula] : rw.substitutions) {
    declare_monitor(rw, rw.fh, monitor);
    if (rw.method == WFF_REWRITE_METHOD_STANDARD) {
      FlatHierarchy_add_to_trans(rw.fh, ExprMgr_iff(rw.em, monitor, subformula));
    } else {
      FlatHierarchy_add_to_init(rw.fh, rw.first ? monitor : ExprMgr_not(rw.em, monitor));
      FlatHierarchy_add_to_trans(rw.fh,
                                 ExprMgr_iff(rw.em, ExprMgr_next(rw.em, monitor, rw.st), subformula));
    }
  }
  rw.substitutions.clear();
  // In the invariant case the memo may still hold the freed G nodes, so it must not outlive this
  // call.
  rw.rewritten.clear();
  return make_result(flat, spec_kind);
}

// ---------------------------------------------------------------------------
// LTL shapes that are invariants

enum Position { kTop, kUnderG };

// The implication read from an OR with a NOT operand; false otherwise.
bool or_as_implication(Node* expr, Node** antecedent, Node** consequent) {
  // The left operand is tried first: !a | b gives a and b, and a | !b gives b and a. With two
  // negations, !a | !b is read as a -> !b.
  if (node_get_type(car(expr)) == NOT) {
    *antecedent = car(car(expr));
    *consequent = cdr(expr);
    return true;
  }
  if (node_get_type(cdr(expr)) == NOT) {
    *antecedent = car(cdr(expr));
    *consequent = car(expr);
    return true;
  }
  return false;
}

// Returns 0 for a propositional formula, 1 for one equivalent to a single G p, 2 for A -> G p, 3
// for G A -> G p and 4 for everything else. The context changes only at CONTEXT nodes; pos tells
// whether a G has been passed on the way down.
int classify(Rewriting& rw, Node* expr, Node* context, Position pos) {
  if (Wff_is_propositional(rw.st, expr, context, true)) return 0;
  switch (node_get_type(expr)) {
    case CONTEXT:
      return classify(rw, cdr(expr), car(expr), pos);
    case OP_GLOBAL:
      // Nested G collapses, so G G p is 1 like G p; an implication with temporal parts under G is
      // not.
      return classify(rw, car(expr), context, kUnderG) <= 1 ? 1 : 4;
    case AND: {
      const int left = classify(rw, car(expr), context, pos);
      if (left >= 2) return 4;
      const int right = classify(rw, cdr(expr), context, pos);
      // Under G, a propositional conjunct may stand beside a G one, since G (p & G q) equals G (p
      // & q). At the top, p & G q constrains p in the first state only, so both sides have to be G
      // formulae.
      if (pos == kUnderG) return right <= 1 ? 1 : 4;
      return left == 1 && right == 1 ? 1 : 4;
    }
    case IMPLIES: case OR: {
      // Below a G the antecedent would be tested at every step, which a single initial condition
      // cannot express.
      if (pos != kTop) return 4;
      Node* antecedent = car(expr);
      Node* consequent = cdr(expr);
      if (node_get_type(expr) == OR && !or_as_implication(expr, &antecedent, &consequent)) return 4;
      const int a = classify(rw, antecedent, context, kTop);
      if (a > 1) return 4;
      const int b = classify(rw, consequent, context, kTop);
      if (a == 0 && b == 0) return 0;
      if (a == 0 && b == 1) return 2;
      if (a == 1 && b == 1) return 3;
      // What remains is a G antecedent with a propositional consequent, such as G a -> p, or a
      // consequent that is itself an implication.
      return 4;
    }
    default:
      return 4;
  }
}

// (antecedent, body) of a recognised shape.
std::pair<Node*, Node*> invariant_members(Rewriting& rw, Node* expr) {
  // Follows the shapes accepted by classify on the flattened formula, so no context is needed. A
  // propositional formula is its own body, and the antecedent is null unless the shape is an
  // implication.
  if (Wff_is_propositional(rw.st, expr, nullptr, true)) return {nullptr, expr};
  switch (node_get_type(expr)) {
    case OP_GLOBAL:
      return invariant_members(rw, car(expr));
    case IMPLIES:
      // Taking second on both sides strips the G from each: G a -> G p gives (a, p), while a -> G
      // p gives the same pair. The caller tells them apart by the code from classify.
      return {invariant_members(rw, car(expr)).second, invariant_members(rw, cdr(expr)).second};
    case OR: {
      Node* antecedent = nullptr;
      Node* consequent = nullptr;
      if (or_as_implication(expr, &antecedent, &consequent)) {
        return {invariant_members(rw, antecedent).second, invariant_members(rw, consequent).second};
      }
      break;
    }
    case AND:
      // G p & G q becomes the single body p & q.
      return {nullptr, NodeMgr_new_node(rw.nodes, AND, invariant_members(rw, car(expr)).second,
                                        invariant_members(rw, cdr(expr)).second)};
    case CONTEXT:
      invalid(rw.env, "Expression expected to be already flattened", "_wff_invariant_get_members",
              __LINE__);
    default:
      break;
  }
  invalid(rw.env, "Unexpected expression structure", "_wff_invariant_get_members", __LINE__);
}

Pair* invariant_result(Rewriting& rw, Node* body) {
  // Without inputs or next the body is returned directly, with no monitor added.
  if (needs_rewriting(rw, body)) return fill_layer_and_hierarchy(rw, body, INVARSPEC);
  return make_result(body, INVARSPEC);
}

// Classifies the property, splits it into antecedent and body, and moves the antecedent into the
// model. Shapes that are not recognised keep their specification kind.
Pair* ltl2invar(Rewriting& rw, Node* spec, int spec_kind, bool negate) {
  const int code = classify(rw, spec, nullptr, kTop);
  // A purely propositional property is kept too: it speaks about the first state only, so turning
  // it into an invariant would strengthen it.
  if (code == 0 || code == 4) return make_result(fresh_copy(rw.nodes, spec), spec_kind);
  Node* flat = Compile_flatten_expr_expanding_defines(rw.st, spec, nullptr);
  auto [antecedent, body] = invariant_members(rw, flat);
  // Only the body is negated; the antecedent still restricts the model in its positive form.
  if (negate) body = ExprMgr_not(rw.em, body);
  switch (code) {
    case 1:
      return fill_layer_and_hierarchy(rw, body, INVARSPEC);
    case 2: case 3: {
      FlatHierarchy* extra = FlatHierarchy_create(rw.st);
      if (code == 2) {
        if (needs_rewriting(rw, antecedent)) {
          // INIT cannot hold inputs or next, so the monitor marks the first step: it starts true,
          // every transition makes it false afterwards, and monitor -> antecedent therefore binds
          // the first transition only.
          Node* monitor = declare_monitor(rw, extra, SymbTable_get_fresh_symbol(rw.st, kMonitorPrefix));
          FlatHierarchy_add_to_init(extra, monitor);
          FlatHierarchy_add_to_trans(
              extra, ExprMgr_and(rw.em, ExprMgr_not(rw.em, ExprMgr_next(rw.em, monitor, rw.st)),
                                 ExprMgr_implies(rw.em, monitor, antecedent)));
        } else {
          FlatHierarchy_add_to_init(extra, antecedent);
        }
      } else if (needs_rewriting(rw, antecedent)) {
        // G A must hold at each step, so the antecedent is placed unguarded on every transition,
        // or in INVAR when it reads the state alone.
        FlatHierarchy_add_to_trans(extra, antecedent);
      } else {
        FlatHierarchy_add_to_invar(extra, antecedent);
      }
      Pair* result = invariant_result(rw, body);
      // The antecedent's constraints reach the output only through this merge, so it has to come
      // before the destroy. The body's monitors were written to rw.fh directly.
      FlatHierarchy_merge(rw.fh, extra);
      FlatHierarchy_destroy(extra);
      return result;
    }
    default:
      break;
  }
  invalid(rw.env, "Unexpected expression kind", "_wff_rewrite_ltl2invar", __LINE__);
}

}  // namespace

Pair* Wff_Rewrite_rewrite_formula_generic(PellumEnv* env, int method, int kind, SymbLayer* layer,
                                          FlatHierarchy* outfh, Node* spec, int spec_kind,
                                          bool initialize_monitor_to_true,
                                          bool ltl2invar_negate_property) {
  // The range test relies on SPEC and COMPUTE being the first and last specification kinds in
  // numeric order.
  if (spec_kind < SPEC || spec_kind > COMPUTE) {
    invalid(env, "Unrecognized specification type", "Wff_Rewrite_rewrite_formula_generic", __LINE__);
  }
  if (kind != WFF_REWRITER_REWRITE_INPUT_NEXT && kind != WFF_REWRITER_LTL_2_INVAR) {
    invalid(env, "Unrecognized rewriting of expected input property",
            "_wff_rewrite_is_rewriting_needed", __LINE__);
  }
  // Arguments are validated first, so a wrong kind stops the run even when there is no property;
  // callers must expect a null result here.
  if (spec == nullptr) return nullptr;

  // Positional initialisation: the values must follow the order of the fields in Rewriting.
  Rewriting rw{env,
               method,
               layer,
               outfh,
               FlatHierarchy_get_symb_table(outfh),
               PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
               PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
               spec_kind,
               initialize_monitor_to_true,
               {},
               {}};

  if (kind == WFF_REWRITER_REWRITE_INPUT_NEXT) {
    if (needs_rewriting(rw, spec)) return fill_layer_and_hierarchy(rw, spec, spec_kind);
    return make_result(fresh_copy(rw.nodes, spec), spec_kind);
  }
  // An invariant has no LTL shape to recognise, so it goes straight to the input rewriting and the
  // negate flag has no effect on it.
  if (spec_kind == INVARSPEC) return fill_layer_and_hierarchy(rw, spec, INVARSPEC);
  return ltl2invar(rw, spec, spec_kind, ltl2invar_negate_property);
}

// Uses the generic entry with monitors initially true and the property not negated.
Pair* Wff_Rewrite_rewrite_formula(PellumEnv* env, int method, int kind, SymbLayer* layer,
                                  FlatHierarchy* outfh, Node* spec, int spec_kind) {
  return Wff_Rewrite_rewrite_formula_generic(env, method, kind, layer, outfh, spec, spec_kind, true,
                                             false);
}
