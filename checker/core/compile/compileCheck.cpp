// Model consistency checks. Three walks over flat expressions:
//  - next usage: where next() may occur, memoised per symbol in "ccnh"
//    (1 no next inside, 2 next inside, 3 being checked, which also catches
//    defines that reach themselves) and per shared sub-expression within
//    one walk;
//  - no next inputs: input variables read under next(), memoised per symbol
//    and sub-expression in "ccih";
//  - assignments: per process, a first pass records every left side (and
//    refuses input, frozen and undeclared targets and double assignments),
//    a second pass follows right sides and define bodies depth first,
//    marking keys -1 while on the path and -2 when done, so that a key met
//    again while on the path is a circular definition.
#include "checker/core/compile/compileCheck.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Names this source file in the stops raised through PELLUM_INVALID_CODE.
constexpr const char* kSource = "core/compile/compileCheck";

// A constant or a range: nothing below it is a variable or a define.
bool is_constant_leaf(const Node* e) { return node_is_constant(e) || node_get_type(e) == TWODOTS; }

// Small integers are stored in the hashes as if they were node pointers. Such a value must never
// be dereferenced. Zero is not usable as a mark, because it equals the null that a failed lookup
// returns.
Node* marker(long value) { return reinterpret_cast<Node*>(static_cast<intptr_t>(value)); }
// Inverse of marker(); a symbol that is not in the hash gives 0.
long marker_value(const Node* n) { return static_cast<long>(reinterpret_cast<intptr_t>(n)); }

struct Env {
  // Must stay the first member: members are initialised in declaration order, and the managers
  // below are fetched from env.
  PellumEnv* env;
  SymbTable* st;
  NodeMgr* nodes;
  ErrorMgr* errmgr;
  StreamMgr* streams;
  MasterPrinter* printer;

  explicit Env(SymbTable* table)
      : env(SymbTable_get_environment(table)),
        st(table),
        nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
        errmgr(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        streams(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER)),
        printer(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)) {}
};

// True as soon as one member of the set is an input variable; an empty set gives false. The set
// stays owned by the caller.
bool contains_input_var(SymbTable* st, Set_t vars) {
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    if (SymbTable_is_symbol_input_var(st, static_cast<Node*>(Set_get_member(vars, it)))) return true;
  }
  return false;
}

// Conjunctions are split here, so that the dependencies of a long section
// are computed conjunct by conjunct instead of for every prefix of it.
bool expr_reads_inputs(SymbTable* st, Node* expr) {
  // Recursion goes only into the left operand while the right one is followed by the loop, so a
  // long right-nested conjunction does not deepen the stack. The walk ends at the first conjunct
  // that reads an input.
  while (expr != nullptr && node_get_type(expr) == AND) {
    if (expr_reads_inputs(st, car(expr))) return true;
    expr = cdr(expr);
  }
  if (expr == nullptr) return false;
  // The context is null because the callers pass flat expressions, whose names are already
  // complete. The set returned is released here once it has been searched.
  Set_t vars = Compile_get_expr_vars(st, expr, nullptr);
  const bool found = contains_input_var(st, vars);
  Set_release(vars);
  return found;
}

// ---------------------------------------------------------------------------
// Next usage

class NextCheck {
 public:
  // The memo is obtained from the symbol table by name and is not freed by this class, whereas
  // visited_ lives only as long as the object.
  NextCheck(SymbTable* st, bool next_allowed)
      : e_(st), allowed_(next_allowed), memo_(compile_check_get_handled_hash(st, "ccnh")) {}

  // Returns whether e contains a next operator, directly or through defines and parameters, with
  // names resolved in context c. Misuse does not come back as a result: it raises an error through
  // the error manager. inside_next tells whether the walk is already below a next.
  bool check(Node* e, Node* c, bool inside_next) {
    if (e == nullptr || is_constant_leaf(e)) return false;
    switch (node_get_type(e)) {
      case CONTEXT:
        // A CONTEXT node carries its own context, which replaces c for the expression under it.
        return check(cdr(e), car(e), inside_next);
      case ATOM:
      case DOT:
      case BIT:
        return check_name(e, c, inside_next);
      case ARRAY:
        // An element declared by a name of its own (a define "a[0]", as
        // the boolean model writer writes the elements of an array
        // variable) is a name; otherwise the array and the subscript are
        // checked apart.
        if (SymbTable_is_symbol_declared(e_.st, SymbLookup_get_resolved_name(SymbTable_resolve_symbol(e_.st, e, c))))
          return check_name(e, c, inside_next);
        // Falls through to the generic walk below the switch, which visits the array and the
        // subscript as two operands.
        break;
      case NEXT:
        if (inside_next) fail("Nested next operator.\n");
        if (!allowed_) fail("Unexpected next operator.\n");
        // The result is true whatever the operand holds; the operand is walked only to find a
        // nested next. For next(x + next(y)) the inner operator is met with inside_next set and is
        // refused.
        check(car(e), c, true);
        return true;
      default:
        break;
    }
    // A formula may share sub-expressions (an expanded bounded operator
    // reaches its operand once per step): each is walked once per context
    // and position under next().
    const Visit key{e, c, inside_next};
    auto seen = visited_.find(key);
    if (seen != visited_.end()) return seen->second;
    // Both operands are walked before the results are combined. A short-circuit here would leave a
    // misplaced next in the right operand unreported when the left one already contains a next.
    const bool left = check(car(e), c, inside_next);
    const bool right = check(cdr(e), c, inside_next);
    visited_.emplace(key, left || right);
    return left || right;
  }

 private:
  [[noreturn]] void fail(const char* message) {
    // The memo outlives this walk, so the marks of symbols still being checked (3) must go before
    // the error is raised; otherwise a later walk would take those symbols for recursive
    // definitions.
    assoc_clear(memo_);
    ErrorMgr_report_error(e_.errmgr, "%s", message);
  }

  // Resolves the name, answers from the memo if it can, and otherwise follows the body of a define
  // or array define, or the actual of a parameter, in the context that belongs to it. Variables
  // and functions have nothing to follow and count as free of next.
  bool check_name(Node* e, Node* c, bool inside_next) {
    SymbLookup* lookup = SymbTable_resolve_symbol(e_.st, e, c);
    Node* name = SymbLookup_get_resolved_name(lookup);
    switch (marker_value(static_cast<Node*>(assoc_find(memo_, name)))) {
      // The stored answer says that a next is inside, not that this use of the name is legal. With
      // d defined as next(x), a plain d may pass and store 2, yet a later next(d) must still be
      // refused, so both rules are tested again without walking the body.
      case 2:
        if (inside_next) fail("Nested next operator.\n");
        if (!allowed_) fail("Unexpected next operator.\n");
        return true;
      case 3:
        // Meeting a 3 means the walk came back to a symbol whose body it is still in. With a := b
        // and b := a, checking a marks a, then b, and then finds a marked.
        assoc_clear(memo_);
        pellum_yylineno = node_get_lineno(e);
        ErrorMgr_error_recursively_defined(e_.errmgr, e);
      case 1:
        return false;
      default:
        break;
    }
    if (SymbLookup_is_ambiguous(lookup)) {
      assoc_clear(memo_);
      ErrorMgr_error_ambiguous(e_.errmgr, name);
    }
    if (SymbLookup_is_error(lookup)) {
      // An undeclared name (in a specification, say) is the user's error,
      // not an unsupported kind of symbol.
      assoc_clear(memo_);
      // Moves the reported line to the place where the name is used.
      pellum_yylineno = node_get_lineno(e);
      SymbLookup_throw_error(lookup, e_.env);
    }
    if (SymbLookup_is_constant(lookup)) return false;
    // The mark must be set before the body is followed, since it is what stops the recursion on a
    // circular define.
    assoc_insert(memo_, name, marker(3));
    bool has_next = false;
    if (SymbLookup_is_define(lookup)) {
      has_next = check(SymbTable_get_define_body(e_.st, name), SymbTable_get_define_context(e_.st, name), inside_next);
    } else if (SymbLookup_is_parameter(lookup)) {
      has_next = check(SymbTable_get_actual_parameter(e_.st, name),
                       SymbTable_get_actual_parameter_context(e_.st, name), inside_next);
    } else if (SymbLookup_is_array_define(lookup)) {
      has_next = check(SymbTable_get_array_define_body(e_.st, name), SymbTable_get_array_define_context(e_.st, name),
                       inside_next);
    } else if (!(SymbLookup_is_var(lookup) || SymbLookup_is_function(lookup) ||
                 SymbLookup_is_variable_array(lookup))) {
      StreamMgr_print_error(e_.streams, "Compile_check_next: Unsupported symbol found.");
      PELLUM_INVALID_CODE(kSource);
    }
    // Replaces the mark 3 by the final answer; reached only when the body raised no error.
    assoc_insert(memo_, name, marker(has_next ? 2 : 1));
    return has_next;
  }

  // The context is part of the key because the same expression may resolve to other symbols
  // elsewhere. The position is part of it because an expression accepted outside next may be
  // illegal under it.
  struct Visit {
    Node* expr;
    Node* context;
    bool inside_next;
    bool operator==(const Visit& o) const {
      return expr == o.expr && context == o.context && inside_next == o.inside_next;
    }
  };
  struct VisitHash {
    std::size_t operator()(const Visit& v) const {
      const std::size_t h = std::hash<Node*>()(v.expr) * 31 + std::hash<Node*>()(v.context);
      // Doubling leaves the lowest bit for the position, so the two positions of one expression in
      // one context get different hash values.
      return h * 2 + (v.inside_next ? 1 : 0);
    }
  };

  Env e_;
  bool allowed_;
  hash_ptr memo_;
  std::unordered_map<Visit, bool, VisitHash> visited_;
};

// ---------------------------------------------------------------------------
// No next inputs

class NoNextInputs {
 public:
  explicit NoNextInputs(SymbTable* st) : e_(st), memo_(compile_check_get_handled_hash(st, "ccih")) {}

  // Walks e until it meets a next and there tests the variables of the whole operand at once, so
  // nothing below a next is walked. Inputs read outside next are accepted.
  void check(Node* e, Node* c) {
    if (e == nullptr || is_constant_leaf(e)) return;
    switch (node_get_type(e)) {
      case CONTEXT:
        check(cdr(e), car(e));
        record(e);
        return;
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
        check_name(e, c);
        return;
      case NEXT: {
        // The memo key pairs the expression with its context, because the same expression may name
        // other variables in another context.
        Node* key = NodeMgr_find_node(e_.nodes, CONTEXT, c, e);
        if (recorded(key)) return;
        // Collects the variables on which the next expression depends. With i an input, next(x &
        // i) yields a set containing i and is refused.
        Set_t vars = Compile_get_expr_vars(e_.st, e, c);
        const bool inputs = contains_input_var(e_.st, vars);
        Set_release(vars);
        if (inputs) {
          pellum_yylineno = node_get_lineno(e);
          ErrorMgr_error_next_input_vars(e_.errmgr, e);
        }
        record(key);
        return;
      }
      default: {
        Node* key = NodeMgr_find_node(e_.nodes, CONTEXT, c, e);
        if (recorded(key)) return;
        check(car(e), c);
        check(cdr(e), c);
        // Recorded only after both operands have passed, so an expression that raised an error is
        // not remembered as checked.
        record(key);
        return;
      }
    }
  }

 private:
  bool recorded(Node* key) { return assoc_find(memo_, key) != nullptr; }
  void record(Node* key) { assoc_insert(memo_, key, marker(1)); }

  void check_name(Node* e, Node* c) {
    SymbLookup* lookup = SymbTable_resolve_symbol(e_.st, e, c);
    if (!SymbLookup_is_defined(lookup)) {
      if (node_get_type(e) == ARRAY && SymbLookup_is_undefined(lookup)) {
        check(cdr(e), c);
        record(e);
        return;
      }
      // Covers undeclared and ambiguous names alike; only an undeclared array element is handled
      // apart above.
      SymbLookup_throw_error(lookup, e_.env);
    }
    Node* name = SymbLookup_get_resolved_name(lookup);
    // These symbols have no body to search. An input variable is accepted here because this point
    // is reached only outside next.
    if (SymbLookup_is_constant(lookup) || SymbLookup_is_var(lookup) || SymbLookup_is_function(lookup) ||
        SymbLookup_is_variable_array(lookup)) {
      return;
    }
    // From here on the memo is keyed by the resolved name alone, so a define used in many places
    // is searched once.
    if (recorded(name)) return;
    if (SymbLookup_is_define(lookup)) {
      // The expanded body is walked with a null context, while the actual of a parameter below is
      // still written in terms of its own context and needs it.
      check(SymbTable_get_define_expanded_body(e_.st, name), nullptr);
    } else if (SymbLookup_is_array_define(lookup)) {
      check(SymbTable_get_array_define_expanded_body(e_.st, name), nullptr);
    } else if (SymbLookup_is_parameter(lookup)) {
      check(SymbTable_get_actual_parameter(e_.st, name), SymbTable_get_actual_parameter_context(e_.st, name));
    } else {
      ErrorMgr_internal_error(e_.errmgr, "impossible code in function compileCheckNoNextInputs");
    }
    record(name);
  }

  Env e_;
  hash_ptr memo_;
};

// ---------------------------------------------------------------------------
// Input variables in assignments

void check_assign_for_inputs(Env& e, FlatHierarchy* fh, Node* n) {
  // Applies the rules for inputs to each assignment of the flat list: the right side of next(x)
  // may read inputs but not under next, while those of init(x) and x may not read them at all.
  // Lists are followed by recursion on the head and by the loop on the tail.
  for (; n != nullptr;) {
    const int t = node_get_type(n);
    if (t == CONS || t == AND) {
      check_assign_for_inputs(e, fh, car(n));
      n = cdr(n);
      continue;
    }
    if (t == DOT || t == ARRAY || t == ATOM) return;  // a process name
    if (t != EQDEF) {
      StreamMgr_print_error(e.streams, "compileCheckAssignForInputVars: unknown token (%d)\n", t);
      ErrorMgr_internal_error(e.errmgr, "compileCheckAssignForInputVars: unknown token (%d)\n", t);
    }
    // Ties errors raised below to the line of this assignment.
    CompileLineScope line(n);
    Node* lhs = car(n);
    switch (node_get_type(lhs)) {
      case NEXT: {
        // The right side is taken from the hierarchy, not from the list node. The key is rebuilt
        // with a null second operand because the assignments are stored under nodes of that shape.
        // A missing right side is null, which the check accepts.
        Node* rhs = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(e.nodes, NEXT, car(lhs), nullptr));
        Compile_check_no_next_inputs(e.st, rhs, nullptr);
        break;
      }
      case SMALLINIT:
      case DOT:
      case ARRAY: {
        // init(x) is looked up under a rebuilt SMALLINIT node, while a plain assignment has the
        // variable itself as its key.
        Node* key = node_get_type(lhs) == SMALLINIT ? NodeMgr_find_node(e.nodes, SMALLINIT, car(lhs), nullptr) : lhs;
        Node* rhs = FlatHierarchy_lookup_assign(fh, key);
        if (rhs != nullptr && expr_reads_inputs(e.st, rhs)) ErrorMgr_error_assign_input_vars(e.errmgr, lhs);
        break;
      }
      default:
        StreamMgr_print_error(e.streams, "compileCheckAssignForInputVars: unrecognised token (%d)\n",
                              node_get_type(lhs));
        ErrorMgr_internal_error(e.errmgr, "compileCheckAssignForInputVars: unrecognised token (%d)\n",
                                node_get_type(lhs));
    }
    // An EQDEF ends its branch of the list, so there is no tail left to follow.
    return;
  }
}

// ---------------------------------------------------------------------------
// Multiple and circular assignments

class AssignCheck {
 public:
  explicit AssignCheck(SymbTable* st) : e_(st), rhs_(new_assoc()) {}
  ~AssignCheck() {
    assoc_free(rhs_);
  }
  // The object owns rhs_ and frees it in the destructor, so a copy would free the same hash twice.
  AssignCheck(const AssignCheck&) = delete;
  AssignCheck& operator=(const AssignCheck&) = delete;

  // Checks one process in two passes over the same body. The first must finish before the second
  // starts, since following dependencies needs the right sides of all assignments of the process,
  // including those written later.
  void process(Node* name, Node* body) {
    Logger* logger = PellumEnv_get<Logger>(e_.env, ENV_LOGGER);
    const bool verbose = opt_verbose_level_above(e_.env, 1);
    if (verbose) Logger_nlog(logger, e_.printer, "checking for multiple assignments in process %N...\n", name);
    walk(body, nullptr, 0);
    if (verbose) Logger_log(logger, "Done\n");
    if (verbose) Logger_nlog(logger, e_.printer, "checking for circular assignments in process %N...\n", name);
    walk(body, nullptr, 1);
    if (verbose) Logger_log(logger, "Done\n");
    // By now the hash holds marks instead of right sides. Clearing it gives the next process a
    // fresh start and lets another process assign the same variable; lines_ is kept on purpose.
    assoc_clear(rhs_);
  }

  // A variable may not be assigned both with x := and with init(x) or next(x).
  void check_mixed_assignments() {
    SymbTableIter iter;
    // State and frozen variables are enough, as record_assignment refuses every other kind of
    // target.
    for (SymbTable_gen_iter(e_.st, &iter, STT_STATE_FROZEN_VAR); !SymbTable_iter_is_end(e_.st, &iter);
         SymbTable_iter_next(e_.st, &iter)) {
      Node* v = SymbTable_iter_get_symbol(e_.st, &iter);
      auto plain = lines_.find(v);
      if (plain == lines_.end()) continue;
      for (int kind : {NEXT, SMALLINIT}) {
        // Works on lines_ because rhs_ is cleared after each process. With x := 1 and next(x) :=
        // 2, both x and NEXT(x) have a line, and the error names the two, even when they come from
        // different processes.
        Node* key = NodeMgr_find_node(e_.nodes, kind, v, nullptr);
        auto other = lines_.find(key);
        if (other != lines_.end()) ErrorMgr_error_assigned_at_lines(e_.errmgr, v, key, plain->second, other->second);
      }
    }
  }

 private:
  Node* resolved(Node* name, Node* context) {
    return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(e_.st, name, context));
  }

  // Visits the assignments of a process body; mode 0 records them and any other mode looks for
  // circular ones. Null bodies are accepted.
  void walk(Node* a, Node* c, int mode) {
    while (a != nullptr) {
      // Opened anew for each node of the loop, so the current line follows the list and
      // record_assignment can store it.
      CompileLineScope line(a);
      switch (node_get_type(a)) {
        case AND:
        case CONS:
          walk(car(a), c, mode);
          a = cdr(a);
          continue;
        case CONTEXT:
          // The new context holds for the rest of this branch only; the caller's c is unchanged
          // because it was passed by value.
          c = car(a);
          a = cdr(a);
          continue;
        case EQDEF:
          if (mode == 0) {
            record_assignment(a, c);
          } else {
            check_circular_assignment(a, c);
          }
          return;
        default:
          ErrorMgr_internal_error(e_.errmgr, "check_assign: type = %d", node_get_type(a));
      }
    }
  }

  // Gives the key of an assignment and, through var, the resolved variable. For init(x) and
  // next(x) the key is a SMALLINIT or NEXT node over the resolved name; for a plain x it is the
  // name itself. Keys are compared by address, so the code relies on NodeMgr_find_node giving the
  // same node for the same operands.
  Node* key_of(Node* lhs, Node* c, Node** var) {
    const int t = node_get_type(lhs);
    if (t == SMALLINIT || t == NEXT) {
      *var = resolved(car(lhs), c);
      return NodeMgr_find_node(e_.nodes, t, *var, nullptr);
    }
    *var = resolved(lhs, c);
    return *var;
  }

  void record_assignment(Node* a, Node* c) {
    Node* lhs = car(a);
    Node* n = nullptr;
    Node* key = key_of(lhs, c, &n);
    if (!SymbTable_is_symbol_declared(e_.st, n)) ErrorMgr_error_undefined(e_.errmgr, n);
    if (SymbTable_is_symbol_input_var(e_.st, n)) ErrorMgr_error_assign_input_var(e_.errmgr, key);
    // A frozen variable may be given an initial value, but neither x := nor next(x) := is accepted
    // for it.
    if (SymbTable_is_symbol_frozen_var(e_.st, n) && node_get_type(lhs) != SMALLINIT) {
      ErrorMgr_error_assign_frozen_var(e_.errmgr, key);
    }
    if (!SymbTable_is_symbol_state_frozen_var(e_.st, n)) ErrorMgr_error_multiple_declaration(e_.errmgr, n);
    // The three keys of a variable are distinct, so init(x) together with next(x) passes, while a
    // second init(x) in the same process is refused.
    if (assoc_find(rhs_, key) != nullptr) ErrorMgr_error_multiply_assigned(e_.errmgr, key);
    // The right side is packed with its context, so the entry is non-null even for an empty right
    // side, and circular can later resolve its names correctly.
    assoc_insert(rhs_, key, NodeMgr_find_node(e_.nodes, CONTEXT, c, cdr(a)));
    lines_[key] = pellum_yylineno;
  }

  void check_circular_assignment(Node* a, Node* c) {
    Node* lhs = car(a);
    Node* n = nullptr;
    Node* key = key_of(lhs, c, &n);
    if (node_get_type(lhs) == NEXT) {
      // Passes the bare variable with next_time set, from which circular builds the NEXT key
      // itself. Only these assignments may have next on their right side.
      circular(n, c, true, true);
    } else {
      // For init(x) the key is the SMALLINIT node, which circular finds directly in rhs_.
      circular(key, c, false, false);
    }
  }

  [[noreturn]] void report(const char* text, Node* node) {
    ErrorMgr_print_location(e_.errmgr);
    StreamMgr_nprint_error(e_.streams, e_.printer, "%s%N\n", text, node);
    // Prints the path from the innermost definition outwards and empties the stack while doing so.
    // For a := b and b := a the message names a, followed by the definitions of b and then a.
    // Defines have no entry in lines_, so they are shown without a line.
    while (!ErrorMgr_io_atom_is_empty(e_.errmgr)) {
      Node* top = ErrorMgr_io_atom_pop(e_.errmgr);
      StreamMgr_nprint_error(e_.streams, e_.printer, "in definition of %N", top);
      auto line = lines_.find(top);
      if (line != lines_.end()) StreamMgr_print_error(e_.streams, " at line %d", line->second);
      StreamMgr_print_error(e_.streams, "\n");
    }
    assoc_clear(rhs_);
    ErrorMgr_finish_error(e_.errmgr);
  }

  // Follows what the value of s depends on, depth first. next_time selects the value in the next
  // state, which is tracked under its own key: next(x) := x + 1 is fine because x and NEXT(x)
  // differ, while next(x) := next(x) comes back to a marked key and is reported.
  void circular(Node* s, Node* c, bool next_time, bool next_allowed) {
    if (node_get_type(s) == NUMBER) return;
    Node* key = s;
    Node* entry;
    if (next_time) {
      key = NodeMgr_find_node(e_.nodes, NEXT, s, nullptr);
      entry = static_cast<Node*>(assoc_find(rhs_, key));
    } else {
      entry = static_cast<Node*>(assoc_find(rhs_, s));
      // A current value may also be fixed by init(x). For init(x) := x + 1 the key SMALLINIT(x) is
      // already on the path; reading x has no entry of its own, falls back to that key and finds
      // the mark.
      if (entry == nullptr) entry = static_cast<Node*>(assoc_find(rhs_, NodeMgr_find_node(e_.nodes, SMALLINIT, s, nullptr)));
    }
    // The marks must be ruled out before the entry is used as a node, since car and cdr below
    // would otherwise dereference them.
    if (entry == marker(-2)) return;
    if (entry == marker(-1)) report("recursively defined: ", s);

    Node* expr = entry;
    Node* context = nullptr;
    bool inside_next = false;
    if (entry == nullptr) {
      // A symbol that is neither assigned nor a define depends on nothing further.
      if (!SymbTable_is_symbol_define(e_.st, s)) return;
      expr = SymbTable_get_define_body(e_.st, s);
      if (expr == nullptr) {
        if (SymbTable_is_symbol_constant(e_.st, s)) return;
        ErrorMgr_error_undefined(e_.errmgr, s);
      }
      context = SymbTable_get_define_context(e_.st, s);
      // A define stands for its body, so its position under next carries over: with d defined as
      // next(x), next(d) is reported as nested. A right side found in rhs_ starts outside next, as
      // the key already accounts for the step.
      inside_next = next_time;
    } else {
      context = car(entry);
      expr = cdr(entry);
    }
    (void)c;
    // Overwrites the stored right side, so expr and context had to be taken out first. The mark
    // covers exactly the time the key is on the path, as does its place on the stack used by
    // report.
    assoc_insert(rhs_, key, marker(-1));
    ErrorMgr_io_atom_push(e_.errmgr, key);
    circular_expr(expr, context, inside_next, next_allowed);
    ErrorMgr_io_atom_pop(e_.errmgr);
    // Marks the key as done, so that it is not followed again when other assignments read it.
    assoc_insert(rhs_, key, marker(-2));
  }

  // Walks an expression and hands each name to circular. The last operand is followed by the loop
  // instead of a call, which keeps the recursion shallow on long right-nested expressions.
  void circular_expr(Node* e, Node* c, bool inside_next, bool next_allowed) {
    while (e != nullptr && !is_constant_leaf(e)) {
      switch (node_get_type(e)) {
        case CONTEXT:
          c = car(e);
          e = cdr(e);
          continue;
        case ATOM:
        case DOT:
        case BIT:
        case ARRAY: {
          SymbLookup* lookup = SymbTable_resolve_symbol(e_.st, e, c);
          if (!SymbLookup_is_defined(lookup)) {
            if (node_get_type(e) == ARRAY && SymbLookup_is_undefined(lookup)) {
              // An element that is not declared under its own name depends on both the array and
              // the subscript, so each is followed.
              circular_expr(car(e), c, inside_next, next_allowed);
              e = cdr(e);
              continue;
            }
            SymbLookup_throw_error(lookup, e_.env);
          }
          Node* name = SymbLookup_get_resolved_name(lookup);
          if (SymbLookup_is_parameter(lookup)) {
            // A formal parameter is replaced by its actual, which must be read in the context of
            // the actual and not in the current one.
            c = SymbTable_get_actual_parameter_context(e_.st, name);
            e = SymbTable_get_actual_parameter(e_.st, name);
            continue;
          }
          if (SymbLookup_is_constant(lookup)) return;
          circular(name, c, inside_next, next_allowed);
          return;
        }
        case TYPEOF:
          // only the operand's declared type is read, never its value
          // (init(m) := CONSTARRAY(typeof(m), ...) is no circular definition)
          return;
        case NEXT:
          if (inside_next) report("nested NEXT operators: ", e);
          if (!next_allowed) report("found unexpected next operator: ", e);
          // Stays set for the rest of this operand, so names found in it are looked up by their
          // next-state keys.
          inside_next = true;
          e = car(e);
          continue;
        default:
          circular_expr(car(e), c, inside_next, next_allowed);
          e = cdr(e);
          continue;
      }
    }
  }

  Env e_;
  std::unordered_map<Node*, int> lines_;  // kept over all processes
  hash_ptr rhs_;
};

}  // namespace

hash_ptr compile_check_get_handled_hash(SymbTable* st, const char* name) {
  const std::string_view key(name);
  // Only the two memo hashes of this file may be requested; another name is a programming error.
  if (key != "ccih" && key != "ccnh") PELLUM_INVALID_CODE(kSource);
  return SymbTable_get_handled_hash(st, name, nullptr, nullptr, nullptr, nullptr, SymbTable_clear_handled_hash,
                                    nullptr);
}

// Returns whether expr contains a next operator; an illegal use raises an error instead of
// returning. A null expr gives false.
bool Compile_check_next_usage(SymbTable* st, Node* expr, Node* context, bool next_allowed) {
  CompileLineScope line(expr);
  NextCheck check(st, next_allowed);
  return check.check(expr, context, false);
}

void Compile_check_no_next_inputs(SymbTable* st, Node* expr, Node* context) {
  Env e(st);
  NoNextInputs check(st);
  // A failure in the walk is caught and then reported again without a new message, so the caller
  // still sees an error and not a normal return.
  if (!ErrorMgr_catch(e.errmgr, [&] { check.check(expr, context); })) ErrorMgr_report_error(e.errmgr, nullptr);
}

void Compile_check_input_vars(SymbTable* st, FlatHierarchy* fh) {
  Env e(st);
  Logger* logger = PellumEnv_get<Logger>(e.env, ENV_LOGGER);
  const bool verbose = opt_verbose_level_above(e.env, 2);
  // Without input variables none of the rules below can be broken, so the walks are skipped.
  if (SymbTable_get_input_vars_num(st) == 0) {
    if (verbose) Logger_log(logger, "No check for input vars\n");
    return;
  }
  if (verbose) Logger_log(logger, "Check for input vars\n");
  Node* init = FlatHierarchy_get_init(fh);
  // Neither the initial states nor the invariants may read inputs, so both need only a dependency
  // test. The transition relation may read them outside next and therefore needs the finer walk.
  if (expr_reads_inputs(st, init)) ErrorMgr_error_init_input_vars(e.errmgr, init);
  Node* invar = FlatHierarchy_get_invar(fh);
  if (expr_reads_inputs(st, invar)) ErrorMgr_error_invar_input_vars(e.errmgr, invar);
  Node* trans = FlatHierarchy_get_trans(fh);
  if (trans != nullptr) Compile_check_no_next_inputs(st, trans, nullptr);
  check_assign_for_inputs(e, fh, FlatHierarchy_get_assign(fh));
}

// Each element of the list pairs a process name with its body; null elements are skipped. The
// first violation raises an error, so a normal return means the list passed.
void Compile_check_assigns(SymbTable* st, Node* assign_list) {
  AssignCheck check(st);
  for (Node* l = assign_list; l != nullptr; l = cdr(l)) {
    Node* pair = car(l);
    if (pair == nullptr) continue;
    check.process(car(pair), cdr(pair));
  }
  // Must run after all processes, because it compares lines gathered over the whole list.
  check.check_mixed_assignments();
}
