// Cone of influence. The direct dependencies of a variable are the
// variables read by its assignments (x, init(x), next(x)) and by the
// constraints filed under those keys in the flat hierarchy; the cone of a
// variable is the closure of {x} under direct dependencies, computed by a
// frontier iteration. Direct dependencies ("cc0h") are computed once per
// model when the cone is first asked for, cones ("ccch") lazily per
// variable; both tables hold frozen sets or the not-computed marker -12.
// The same file collects the constants that occur in a formula ("cccoh").
#include "checker/core/compile/compileCone.h"

#include <cstdint>
#include <string_view>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/compile/compileCone";
// Both Compile_get_expr_cone and the expansion steps collect with this one filter, so the start
// set and the steps see the same kinds of symbols.
constexpr int kDependencyFilter = VFT_CNIF | VFT_FUNCTION;  // 47

// A pointer that is neither null nor a real set, so a cone table entry has three states: null for
// a key never seeded, -12 for a variable still to be computed, and otherwise a frozen set.
void* not_computed() { return reinterpret_cast<void*>(static_cast<intptr_t>(-12)); }

bool is_marker(void* value) {
  const auto v = reinterpret_cast<intptr_t>(value);
  return v == -10 || v == -11 || v == -12;
}

// The tables own one reference to each stored set and drop it here. Markers are plain integers in
// pointer form and must never reach Set_release.
assoc_retval release_entry(void* /*key*/, void* value, void* /*arg*/) {
  if (value != nullptr && !is_marker(value)) Set_release(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

PellumEnv* env_of(SymbTable* st) { return SymbTable_get_environment(st); }
NodeMgr* nodes_of(SymbTable* st) { return PellumEnv_get<NodeMgr>(env_of(st), ENV_NODE_MGR); }

// Adds the dependencies of expr to deps.
Set_t add_dependencies(SymbTable* st, Set_t deps, Node* expr) {
  // deps is handed over and comes back as the result, so callers must go on with the returned set.
  // A null expression, such as a missing assignment, leaves it unchanged.
  if (expr == nullptr) return deps;
  Set_t found = Compile_get_expr_dependencies(st, expr, nullptr, kDependencyFilter, false);
  deps = Set_union(deps, found);
  Set_release(found);
  return deps;
}

// The direct dependencies of var (a new set); *non_assign tells whether a
// constraint mentions it.
Set_t compile_cone_var_direct_deps(SymbTable* st, FlatHierarchy* fh, Node* var, bool* non_assign, bool use_memo,
                                   hash_ptr memo) {
  // With use_memo, var must already be seeded: an absent key yields null, which differs from -12
  // and would be copied as if it were a set. initialize_cone seeds the marker first, and step
  // tests for null. A memo hit returns without writing *non_assign.
  if (use_memo) {
    void* entry = assoc_find(memo, var);
    if (entry != not_computed()) return Set_copy(static_cast<Set_t>(entry));
  }
  NodeMgr* nodes = nodes_of(st);
  bool constrained = false;
  Set_t deps = Set_make_empty();
  // Assignments and constraints are filed under three separate keys. For next(x) := y & z, only
  // the next(x) key finds the expression, and it contributes y and z to the dependencies of x.
  for (Node* key : {var, NodeMgr_find_node(nodes, SMALLINIT, var, nullptr), NodeMgr_find_node(nodes, NEXT, var, nullptr)}) {
    deps = add_dependencies(st, deps, FlatHierarchy_lookup_assign(fh, key));
    Node* constraints = FlatHierarchy_lookup_constraints(fh, key);
    if (constraints != nullptr) constrained = true;
    deps = add_dependencies(st, deps, constraints);
  }
  if (non_assign != nullptr) *non_assign = constrained;
  // The table keeps its own frozen copy, because the caller owns deps and will release it.
  if (use_memo) assoc_insert(memo, var, Set_freeze(Set_copy(deps)));
  return deps;
}

// Walks all variables of the symbol table, computing direct dependencies at once but only marking
// the cones, which Compile_get_vars_cone fills on demand.
void initialize_cone(SymbTable* st, FlatHierarchy* fh) {
  PellumEnv* env = env_of(st);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  const bool verbose = opt_verbose_level_above(env, 2);
  if (opt_verbose_level_above(env, 1)) Logger_log(logger, "Initializing Cone Of Influence...\n");
  if (verbose) Logger_log(logger, "*** INIT COI ***\n");
  hash_ptr direct = compile_cone_get_handled_hash(st, "cc0h");
  hash_ptr cones = compile_cone_get_handled_hash(st, "ccch");
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* var = SymbTable_iter_get_symbol(st, &iter);
    // The marker must be in place before the call below, which takes any other entry for a
    // finished set. It also makes the call compute afresh, so non_assign gets written.
    assoc_insert(direct, var, not_computed());
    bool non_assign = false;
    Set_t deps = compile_cone_var_direct_deps(st, fh, var, &non_assign, true, direct);
    // Besides meaning "not yet computed", this entry is what later identifies var as a variable
    // whose cone can be expanded.
    assoc_insert(cones, var, not_computed());
    if (verbose) {
      Logger_nlog(logger, printer, "Variable  %N\n", var);
      if (non_assign) Logger_log(logger, "  Has non-assign constraints\n");
      Logger_log(logger, "  Initial coi: ");
      Set_print(printer, Logger_get_stream(logger), deps, nullptr, nullptr);
      Logger_log(logger, "\n");
    }
    Set_release(deps);
  }
  // Set only after the whole loop. If an error unwinds earlier, the flag stays clear and the next
  // request seeds the tables again.
  CompileStatus_set_coi_init(env);
  if (opt_verbose_level_above(env, 1)) Logger_log(logger, "COI initialized.\n");
}

// One frontier step: the union of the direct dependencies of the frontier.
Set_t step(SymbTable* st, FlatHierarchy* fh, Set_t frontier, bool use_memo, hash_ptr memo) {
  Set_t next = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(frontier); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = static_cast<Node*>(Set_get_member(frontier, it));
    // A frontier member that was never seeded has no entry and contributes nothing. Without the
    // memo, each member's dependencies are computed again from the flat hierarchy.
    Set_t deps = use_memo && assoc_find(memo, var) == nullptr
                     ? Set_make_empty()
                     : compile_cone_var_direct_deps(st, fh, var, nullptr, use_memo, memo);
    next = Set_union(next, deps);
    Set_release(deps);
  }
  return next;
}

// If x reads y, and y reads x and z, the frontier goes {x}, {y}, {z}, {} and the cone grows to {x,
// y, z}. The loop ends even on circular dependencies, because only members not yet in the cone
// enter the next frontier.
Set_t variable_cone(SymbTable* st, FlatHierarchy* fh, Node* var, hash_ptr direct) {
  Set_t cone = Set_make_singleton(var);
  Set_t frontier = Set_make_singleton(var);
  while (!Set_is_empty(frontier)) {
    Set_t fresh = step(st, fh, frontier, true, direct);
    Set_release(frontier);
    // Set_difference takes over its first argument, hence the copy: fresh is still needed for the
    // union. The difference must come first, since after the union nothing would be new and the
    // loop would stop after one step.
    frontier = Set_difference(Set_copy(fresh), cone);
    cone = Set_union(cone, fresh);
    Set_release(fresh);
  }
  Set_release(frontier);
  return cone;
}

// ---------------------------------------------------------------------------
// Constants of a formula

class ConstantsWalk {
 public:
  explicit ConstantsWalk(SymbTable* st) : st_(st), memo_(compile_cone_get_handled_hash(st, "cccoh")) {}

  Set_t run(Node* e, Node* c) {
    if (e == nullptr) return Set_make_empty();
    // The key pairs the expression with its context, because the same name may resolve differently
    // in another module instance.
    Node* key = NodeMgr_find_node(nodes_of(st_), CONTEXT, c, e);
    void* stored = assoc_find(memo_, key);
    if (stored != nullptr && !is_marker(stored)) return Set_copy(static_cast<Set_t>(stored));
    Set_t result = compute(e, c);
    // Empty results are not stored, so a formula without constants is walked again each time it is
    // met.
    if (!Set_is_empty(result)) assoc_insert(memo_, key, Set_freeze(Set_copy(result)));
    return result;
  }

 private:
  Set_t both(Node* a, Node* b, Node* c) {
    Set_t result = run(a, c);
    Set_t other = run(b, c);
    result = Set_union(result, other);
    Set_release(other);
    return result;
  }
  Set_t three(Node* a, Node* b, Node* d, Node* c) {
    Set_t result = both(a, b, c);
    Set_t other = run(d, c);
    result = Set_union(result, other);
    Set_release(other);
    return result;
  }

  // A symbolic constant yields the node e as written. Parameters and defines are followed into
  // their actual expression or body, read in the context stored with it and not in c. Other
  // symbols, variables among them, hold no constants.
  Set_t name(Node* e, Node* c) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st_, e, c);
    if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, env_of(st_));
    Node* resolved = SymbLookup_get_resolved_name(lookup);
    if (SymbLookup_is_constant(lookup)) return Set_make_singleton(e);
    if (SymbLookup_is_parameter(lookup)) {
      return run(SymbTable_get_actual_parameter(st_, resolved), SymbTable_get_actual_parameter_context(st_, resolved));
    }
    if (SymbLookup_is_define(lookup)) {
      return run(SymbTable_get_define_body(st_, resolved), SymbTable_get_define_context(st_, resolved));
    }
    return Set_make_empty();
  }

  Set_t compute(Node* e, Node* c) {
    const int t = node_get_type(e);
    switch (t) {
      case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
      case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
        return Set_make_singleton(e);
      case ATOM: case DOT: case ARRAY:
        return name(e, c);
      // These nodes end the walk without a result, so the bounds of a range such as 1..5 are not
      // collected.
      case FAILURE: case TWODOTS: case BIT: case UNSIGNED_WORD: case SIGNED_WORD:
        return Set_make_empty();
      // A context inside the formula replaces the current one for everything below it.
      case CONTEXT:
        return run(cdr(e), car(e));
      case ATTIME: case EBU: case ABU: case UMINUS: case NEXT: case SMALLINIT: case WSIZEOF: case CAST_TOINT:
      case FLOOR:
        return run(car(e), c);
      // The left child pairs condition and value, and the right child holds the remaining
      // branches. A branch a = 1 : 2 gives 1 and 2 when a is a variable, then the walk goes on
      // through cdr(e).
      case CASE: case IFTHENELSE:
        return three(car(car(e)), cdr(car(e)), cdr(e), c);
      case BIT_SELECTION: case WAWRITE:
        return three(car(e), car(cdr(e)), cdr(cdr(e)), c);
      case WAREAD:
        return both(car(e), cdr(e), c);
      // Only the arguments are walked; the function name on the left is not looked up.
      case NFUNCTION:
        return run(cdr(e), c);
      case COUNT: {
        Set_t result = Set_make_empty();
        for (Node* l = car(e); l != nullptr; l = cdr(l)) {
          Set_t part = run(car(l), c);
          result = Set_union(result, part);
          Set_release(part);
        }
        return result;
      }
      default:
        break;
    }
    // These range tests rely on the numeric order of the node types. A type inserted between two
    // bounds silently joins that group, unless the switch above handles it first.
    if ((t >= NOT && t <= AG) || (t >= EBF && t <= OP_ONCE) || (t >= CAST_BOOL && t <= CAST_UNSIGNED)) {
      return run(car(e), c);
    }
    if (t == EU || t == AU || t == MINU || t == MAXU || t == CONS || t == EQDEF || t == COLON ||
        (t >= IMPLIES && t <= AND) || (t >= SINCE && t <= RELEASES) || (t >= EQUAL && t <= DIVIDE) ||
        (t >= LSHIFT && t <= RROTATE) || t == CONCATENATION || t == EXTEND || t == WRESIZE) {
      return both(car(e), cdr(e), c);
    }
    if (t >= 1000) return psl(e, c);
    undefined_connective(t);
  }

  // Operators from 1000 up are grouped by where their operands sit. Type 1018 keeps its first two
  // as a pair in the left child, while 1030 keeps its last two in the right child; a wrong group
  // would walk the wrong nodes.
  Set_t psl(Node* e, Node* c) {
    const int t = node_get_type(e);
    if (t == 1001 || t == 1004 || (t >= 1014 && t <= 1016)) return run(car(e), c);
    if (t == 1002 || t == 1003 || t == 1006 || (t >= 1021 && t <= 1024) || (t >= 1037 && t <= 1045) ||
        (t >= 1048 && t <= 1052) || t == 1057 || t == 1058) {
      return both(car(e), cdr(e), c);
    }
    if (t == 1005 || t == 1007) return run(car(e), c);
    if (t == 1008 || t == 1059) return Set_make_empty();
    if (t >= 1011 && t <= 1013) return both(car(e), cdr(e), c);
    if (t >= 1017 && t <= 1020) return three(car(car(e)), cdr(car(e)), cdr(e), c);
    if ((t >= 1025 && t <= 1036) || t == 1046 || t == 1047 || t == 1061) {
      return three(car(e), car(cdr(e)), cdr(cdr(e)), c);
    }
    if (t == 1060) return three(car(e), car(cdr(e)), cdr(cdr(e)), c);
    undefined_connective(t);
  }

  // Being [[noreturn]], this lets compute and psl end without returning a set, so ErrorMgr_exit
  // must not come back.
  [[noreturn]] void undefined_connective(int t) {
    PellumEnv* env = env_of(st_);
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", t);
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }

  SymbTable* st_;
  hash_ptr memo_;
};

}  // namespace

// All three tables release their sets through release_entry; only "cccoh" is also registered with
// SymbTable_clear_handled_hash.
hash_ptr compile_cone_get_handled_hash(SymbTable* st, const char* name) {
  const std::string_view key(name);
  if (key == "ccch" || key == "cc0h") {
    return SymbTable_get_handled_hash(st, name, nullptr, nullptr, release_entry, nullptr, nullptr, nullptr);
  }
  if (key == "cccoh") {
    return SymbTable_get_handled_hash(st, name, nullptr, nullptr, release_entry, nullptr, SymbTable_clear_handled_hash,
                                      nullptr);
  }
  PELLUM_INVALID_CODE(kSource);
}

// The result starts as a copy of vars, so a member without a cone entry stays in it but is not
// expanded.
Set_t Compile_get_vars_cone(SymbTable* st, FlatHierarchy* fh, Set_t vars) {
  if (CompileStatus_get_coi_init(env_of(st)) == 0) initialize_cone(st, fh);
  hash_ptr cones = compile_cone_get_handled_hash(st, "ccch");
  hash_ptr direct = compile_cone_get_handled_hash(st, "cc0h");
  Set_t result = Set_copy(vars);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = static_cast<Node*>(Set_get_member(vars, it));
    void* entry = assoc_find(cones, var);
    if (entry == nullptr) continue;
    if (entry == not_computed()) {
      // The table takes over this reference, so the set is not released here and later calls reuse
      // it.
      entry = Set_freeze(variable_cone(st, fh, var, direct));
      assoc_insert(cones, var, entry);
    }
    result = Set_union(result, static_cast<Set_t>(entry));
  }
  return result;
}

// Take x reading y, y reading z, and z reading nothing. From an expression over x, depth 1 gives
// {x, y} and depth 2 gives {x, y, z}, both with *reached_fixpoint false, because only a third step
// finds nothing new. Depth 0 returns the plain dependencies.
Set_t Compile_get_expr_cone(SymbTable* st, FlatHierarchy* fh, Node* expr, int depth, bool* reached_fixpoint) {
  Set_t deps = Compile_get_expr_dependencies(st, expr, nullptr, kDependencyFilter, false);
  if (depth == -1) {
    Set_t cone = Compile_get_vars_cone(st, fh, deps);
    Set_release(deps);
    return cone;
  }
  // result takes over deps without a copy, while the frontier needs its own set because the loop
  // releases it.
  Set_t result = deps;
  Set_t frontier = Set_copy(deps);
  for (int i = 0; i < depth && !Set_is_empty(frontier); ++i) {
    // The bounded walk bypasses the memo, so it neither needs nor triggers initialize_cone.
    Set_t fresh = step(st, fh, frontier, false, nullptr);
    Set_release(frontier);
    frontier = Set_difference(Set_copy(fresh), result);
    result = Set_union(result, fresh);
    Set_release(fresh);
  }
  if (reached_fixpoint != nullptr) *reached_fixpoint = Set_is_empty(frontier);
  Set_release(frontier);
  return result;
}

Set_t Compile_get_expr_constants(SymbTable* st, Node* expr, Node* context) {
  ConstantsWalk walk(st);
  return walk.run(expr, context);
}
