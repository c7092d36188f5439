// Range computation over domains (see range.h). Word arithmetic works on
// interval bounds; a sum or difference whose exact interval covers the whole
// width is the full range, so bounds taken modulo the width never cut a
// value away. Multiplication, division, remainder and shifts enumerate up to
// 1000 value pairs. Expressions without a rule give the undefined domain,
// which holds every value.
#include "engines/core/simp/range_red/range.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/range_red/VarDomain.h"

namespace {

// Computes value domains for the variables of a state machine from the relations and assignments
// in INIT, INVAR and TRANS. range_compute_var_ranges drives the work: relations and types give
// input domains and a separate map of outer bounds for state variables, then assignments sorted by
// dependency seed the initial values and are evaluated again until no domain grows or the pass
// limit is met. Evaluator turns an expression into a domain by reading the map filled so far, so
// the order of evaluation matters. Domains grow from pass to pass, and variables that have not
// settled are widened to their outer bound.
constexpr __int128 kEnumLimit = 1000;

StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// A missing type counts as infinite, so such a variable is left out of both the relations and the
// assignments. Word types are finite here whatever their width.
bool is_infinite_type(SymbType* t) {
  return t == nullptr || SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t);
}

bool is_symbol_node(Node* e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// The caller owns the new domain, as with every domain an evaluation hands back.
VarDomain* undef_domain(PellumEnv* env) {
  VarDomain* d = VarDomain_create(env);
  VarDomain_set_undef(d);
  return d;
}

VarDomain* boolean_domain(PellumEnv* env) {
  VarDomain* d = VarDomain_create(env);
  VarDomain_add_expr(d, ExprMgr_false(exprs_of(env)));
  VarDomain_add_expr(d, ExprMgr_true(exprs_of(env)));
  return d;
}

// Valid for word constants only, whose left child is a WordNumber pointer. Callers rule out NUMBER
// nodes first, since their left child is no such pointer.
int word_width(Node* n) { return WordNumber_get_width(node_to_ptr<WordNumber>(node_get_left(n))); }

// Adds the exact interval [lo, hi] of values of the kind of `like`, taken
// modulo the width for words; a number outside 32 bits, or a word interval
// covering the whole width, makes the domain undefined.
void add_exact(PellumEnv* env, VarDomain* d, Node* like, __int128 lo, __int128 hi) {
  // Reversed bounds are answered with the widest domain instead of an empty one, which keeps the
  // result an over-approximation.
  if (lo > hi) {
    VarDomain_set_undef(d);
    return;
  }
  if (node_get_type(like) == NUMBER) {
    Node* l = rr_make_like(env, like, lo);
    Node* h = rr_make_like(env, like, hi);
    if (l == nullptr || h == nullptr) VarDomain_set_undef(d);
    else VarDomain_add_interval(d, l, h);
    return;
  }
  const int w = word_width(like);
  // The test on 64 runs first, so the shift sees at most 63. For 8 bits, [10, 265] has 256 values
  // and becomes undefined, while [10, 264] has 255 and is kept.
  if (w >= 64 || hi - lo + 1 >= (static_cast<__int128>(1) << w)) {
    VarDomain_set_undef(d);
    return;
  }
  // Both bounds are reduced separately, so the pair can wrap: for unsigned 8-bit words, [250, 260]
  // gives the low bound 250 and the high bound 4.
  Node* l = rr_make_like(env, like, lo);
  Node* h = rr_make_like(env, like, hi);
  VarDomain_add_interval(d, l, h);
}

// Evaluates expressions against the current domains without changing them. Each eval result is a
// fresh domain the caller destroys; variable domains are copied, so an assignment such as x := x +
// 1 can be evaluated while the domain of x is still in the map.
struct Evaluator {
  PellumEnv* env;
  SymbTable* st;
  const SimpDomainMap* ranges;

  // Works in three steps whose order counts: constants and wrappers by node type, then symbols,
  // then operators. A null expression has no values and gives the empty domain, not the undefined
  // one.
  VarDomain* eval(Node* e) {
    if (e == nullptr) return VarDomain_create(env);
    const int t = node_get_type(e);
    switch (t) {
      case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: {
        VarDomain* d = VarDomain_create(env);
        VarDomain_add_expr(d, e);
        return d;
      }
      // These constants are not bound kinds, so no interval can hold them.
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        return undef_domain(env);
      case TWODOTS: {
        VarDomain* d = VarDomain_create(env);
        VarDomain_add_expr(d, e);
        return d;
      }
      // The current and the next value of a variable share one domain, so the NEXT mark makes no
      // difference to the result.
      case NEXT: return eval(node_get_left(e));
      case CONTEXT: return eval(node_get_right(e));
      default: break;
    }
    if (is_symbol_node(e)) return eval_symbol(e);
    // A boolean operator: both truth values (folded when constant).
    TypeChecker* tc = SymbTable_get_type_checker(st);
    // The type is asked for before the operator switch, so boolean comparisons and connectives end
    // here. AND, OR, NOT and the like reach the switch below only when their type is not boolean,
    // as for bitwise word operations.
    SymbType* type = TypeChecker_get_expression_type(tc, e, nullptr);
    if (type != nullptr && SymbType_is_boolean(type)) {
      // Simplification can settle the truth value: a comparison such as 1 < 2 that folds to TRUE
      // gives a domain with TRUE alone, where the fallback would hold both.
      Node* folded = Expr_simplify(exprs_of(env), st, e);
      if (folded != nullptr && (node_get_type(folded) == TRUEEXP || node_get_type(folded) == FALSEEXP)) {
        VarDomain* d = VarDomain_create(env);
        VarDomain_add_expr(d, folded);
        return d;
      }
      return boolean_domain(env);
    }
    switch (t) {
      case UMINUS: return unary(e);
      case NOT: return undef_domain(env);
      case FLOOR: {
        StreamMgr_print_error(streams(env), "\nError in range_unary_op_on_range: unsupported expression :");
        StreamMgr_nprint_error(streams(env), printer_of(env), "%N\n", e);
        return undef_domain(env);
      }
      case PLUS: case MINUS: return additive(e);
      case TIMES: case DIVIDE: case MOD: case LSHIFT: case RSHIFT: return enumerate(e);
      case AND: case OR: case XOR: case XNOR: case IFF: case IMPLIES: return undef_domain(env);
      case BIT_SELECTION: case EXTEND: return undef_domain(env);
      default: break;
    }
    StreamMgr_print_error(streams(env), "range_compute_range: found unhandled case (TODO):\n");
    StreamMgr_nprint_error(streams(env), printer_of(env), "%N", e);
    StreamMgr_print_error(streams(env), "\n");
    return undef_domain(env);
  }

  // Parameters and defines are replaced by what they stand for and evaluated again, so only
  // variables and constants end the recursion. A variable with no domain in the map yet counts as
  // undefined, which is why callers fill the map in dependency order.
  VarDomain* eval_symbol(Node* e) {
    if (SymbTable_is_symbol_parameter(st, e)) return eval(SymbTable_get_actual_parameter(st, e));
    if (SymbTable_is_symbol_define(st, e)) return eval(SymbTable_get_define_expanded_body(st, e));
    if (SymbTable_is_symbol_var(st, e)) {
      VarDomain* d = range_get_var_domain(ranges, e);
      return d != nullptr ? VarDomain_copy(d) : undef_domain(env);
    }
    // A symbolic constant is its own value and joins the domain as a literal; arithmetic on it
    // later fails rr_value_of and ends undefined.
    if (SymbTable_is_symbol_constant(st, e)) {
      VarDomain* d = VarDomain_create(env);
      VarDomain_add_expr(d, e);
      return d;
    }
    return undef_domain(env);
  }

  // Negates interval by interval, swapping the ends: [2, 5] becomes [-5, -2]. Literals without a
  // numeric key and unsigned words make the whole result undefined. An empty operand leaves the
  // result empty.
  VarDomain* unary(Node* e) {
    VarDomain* a = eval(node_get_left(e));
    VarDomain* r = VarDomain_create(env);
    if (VarDomain_is_undef(a)) VarDomain_set_undef(r);
    for (const RRInterval& i : VarDomain_elements(a)) {
      if (VarDomain_is_undef(r)) break;
      __int128 lo = 0, hi = 0;
      if (!rr_value_of(i.low, &lo) || !rr_value_of(i.high, &hi)) {
        VarDomain_set_undef(r);
        break;
      }
      if (node_get_type(i.low) == NUMBER_UNSIGNED_WORD) {
        VarDomain_set_undef(r);
        break;
      }
      // For signed words the exact result may leave the range and wraps in add_exact: with 8 bits,
      // -128 is negated to 128, which is -128 again.
      add_exact(env, r, i.low, -hi, -lo);
    }
    VarDomain_destroy(a);
    return r;
  }

  // Combines each interval of the left operand with each one of the right, and the result is the
  // union. The right side is not evaluated when the left is already undefined; b is then null,
  // which the later steps test for. If either operand is empty and neither is undefined, the
  // result is empty.
  VarDomain* additive(Node* e) {
    VarDomain* a = eval(node_get_left(e));
    VarDomain* b = VarDomain_is_undef(a) ? nullptr : eval(node_get_right(e));
    VarDomain* r = VarDomain_create(env);
    if (b == nullptr || VarDomain_is_undef(b)) VarDomain_set_undef(r);
    const bool plus = node_get_type(e) == PLUS;
    if (b != nullptr) {
      for (const RRInterval& x : VarDomain_elements(a)) {
        for (const RRInterval& y : VarDomain_elements(b)) {
          if (VarDomain_is_undef(r)) break;
          __int128 l1, h1, l2, h2;
          // All four keys must exist and both operands must be of one kind, because keys of
          // different kinds cannot be added in a meaningful way.
          if (!rr_value_of(x.low, &l1) || !rr_value_of(x.high, &h1) || !rr_value_of(y.low, &l2) ||
              !rr_value_of(y.high, &h2) || node_get_type(x.low) != node_get_type(y.low)) {
            VarDomain_set_undef(r);
            break;
          }
          // The extremes come from the corners. [1, 3] + [10, 20] is [11, 23]; for the difference
          // the right ends cross over, so [1, 3] - [10, 20] is [1 - 20, 3 - 10] = [-19, -7].
          if (plus) add_exact(env, r, x.low, l1 + l2, h1 + h2);
          else add_exact(env, r, x.low, l1 - h2, h1 - l2);
        }
      }
      VarDomain_destroy(b);
    }
    VarDomain_destroy(a);
    return r;
  }

  // Applies the operator to every pair of values, because the extremes of these operators need not
  // lie at the interval ends and the results may have gaps.
  VarDomain* enumerate(Node* e) {
    VarDomain* a = eval(node_get_left(e));
    VarDomain* b = VarDomain_is_undef(a) ? nullptr : eval(node_get_right(e));
    VarDomain* r = VarDomain_create(env);
    const int t = node_get_type(e);
    if (b == nullptr || VarDomain_is_undef(b)) {
      VarDomain_set_undef(r);
    } else {
      const uint64_t na = VarDomain_count(a), nb = VarDomain_count(b);
      // This check must come before VarDomain_values, which lists every value. 40 by 25 values
      // make exactly 1000 pairs and are still enumerated; one pair more gives the undefined
      // domain.
      if (na == UINT64_MAX || nb == UINT64_MAX || static_cast<__int128>(na) * nb > kEnumLimit) {
        VarDomain_set_undef(r);
      } else {
        for (Node* x : VarDomain_values(a)) {
          for (Node* y : VarDomain_values(b)) {
            if (VarDomain_is_undef(r)) break;
            __int128 v = 0;
            // Division by zero has no result, so the pair adds nothing. If zero is the only
            // divisor, the result stays empty.
            if ((t == DIVIDE || t == MOD) && rr_value_of(y, &v) && v == 0) continue;
            Node* res = ExprMgr_apply_op(exprs_of(env), st, t, x, y);
            // A result that did not fold to a number or word constant cannot be stored as a bound,
            // and leaving it out would lose a value, so the domain gives up instead.
            if (res == nullptr || !RRInterval_is_bound(res)) VarDomain_set_undef(r);
            else VarDomain_add_expr(r, res);
          }
        }
      }
    }
    if (b != nullptr) VarDomain_destroy(b);
    VarDomain_destroy(a);
    return r;
  }
};

// Relational bounds of one variable, as keys of its kind.
struct Bounds {
  bool contradiction = false;
  // low and high carry meaning only while their flag is set. Both bounds are inclusive; strict
  // relations are turned into inclusive ones before they are stored.
  bool has_low = false, has_high = false;
  __int128 low = 0, high = 0;
  // The last constant accepted for the variable. It supplies the kind and width needed to turn the
  // keys back into nodes, and it is set before any bound is.
  Node* like = nullptr;
};

// Accepts input variables when inputs_only is true and only the other variables when it is false,
// so one call never mixes the two groups. Variables of infinite type are refused because they have
// no type bounds to fall back on.
bool relation_var(SymbTable* st, Node* e, bool inputs_only) {
  if (e == nullptr || !is_symbol_node(e) || !SymbTable_is_symbol_var(st, e)) return false;
  const bool input = SymbTable_is_symbol_input_var(st, e);
  if (input != inputs_only) return false;
  return !is_infinite_type(SymbTable_get_var_type(st, e));
}

void collect_relations(PellumEnv* env, SymbTable* st, Node* e, bool inputs_only,
                       std::vector<Node*>& order, std::unordered_map<Node*, Bounds>& table) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  // Only top-level conjuncts are followed. A relation below any other operator need not hold in
  // every state, so it must not narrow a domain.
  if (t == AND) {
    collect_relations(env, st, node_get_left(e), inputs_only, order, table);
    collect_relations(env, st, node_get_right(e), inputs_only, order, table);
    return;
  }
  if (t != EQUAL && t != LT && t != GT && t != LE && t != GE) return;
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  Node* var = nullptr;
  Node* c = nullptr;
  bool var_left = true;
  // The left side is tried as the variable first. If the other side does not simplify to a number
  // or word constant, the roles are swapped; a relation between two variables therefore gives no
  // bound.
  if (relation_var(st, l, inputs_only)) {
    Node* s = Expr_simplify(exprs_of(env), st, r);
    if (RRInterval_is_bound(s)) { var = l; c = s; }
  }
  if (var == nullptr && relation_var(st, r, inputs_only)) {
    Node* s = Expr_simplify(exprs_of(env), st, l);
    if (RRInterval_is_bound(s)) { var = r; c = s; var_left = false; }
  }
  if (var == nullptr) return;
  // The vector records the order of first appearance, since walking a table hashed on pointers
  // would give an order that can differ between runs. A variable whose relation is dropped later
  // still stays listed, and then takes its missing bounds from its type.
  if (table.count(var) == 0) order.push_back(var);
  Bounds& b = table[var];
  if (b.contradiction) return;
  __int128 v = 0;
  rr_value_of(c, &v);
  // Keys of different kinds are not comparable. The first kind seen wins and the relation is
  // ignored, which can only leave the domain wider.
  if (b.like != nullptr && node_get_type(b.like) != node_get_type(c)) return;
  b.like = c;
  // Normalised to lower and upper bounds of the variable.
  int op = t;
  // Puts the variable on the left: 5 > x is read as x < 5, and 3 <= x as x >= 3. Equality is the
  // same either way round.
  if (!var_left) op = t == LT ? GT : t == GT ? LT : t == LE ? GE : t == GE ? LE : t;
  __int128 lo = 0, hi = 0;
  bool set_lo = false, set_hi = false, unsat = false;
  // The smallest and largest key of the constant's kind. For 8 bits these are -128 and 127 when
  // signed, 0 and 255 when unsigned.
  const __int128 vmin = node_get_type(c) == NUMBER ? INT32_MIN
                        : node_get_type(c) == NUMBER_SIGNED_WORD ? -(static_cast<__int128>(1) << (word_width(c) - 1))
                                                                 : 0;
  const __int128 vmax = node_get_type(c) == NUMBER ? INT32_MAX
                        : node_get_type(c) == NUMBER_SIGNED_WORD ? (static_cast<__int128>(1) << (word_width(c) - 1)) - 1
                                                                 : (static_cast<__int128>(1) << word_width(c)) - 1;
  switch (op) {
    case EQUAL: lo = hi = v; set_lo = set_hi = true; break;
    // x < 5 becomes the inclusive bound 4. At the smallest value there is no v - 1 within the
    // kind, so x < 0 on an unsigned word is unsatisfiable; GT mirrors this at the largest value.
    case LT: if (v == vmin) unsat = true; else { hi = v - 1; set_hi = true; } break;
    case LE: hi = v; set_hi = true; break;
    case GT: if (v == vmax) unsat = true; else { lo = v + 1; set_lo = true; } break;
    case GE: lo = v; set_lo = true; break;
    default: break;
  }
  // A bound every value of the variable meets says nothing.
  const bool tautology = (op == LE && v == vmax) || (op == GE && v == vmin);
  if (tautology) {
    if (opt_verbose_level_above(env, 1)) {
      Logger_nlog(logger_of(env), printer_of(env),
                  "\nWarning : (useless) tautology is found in relation expression in INIT, INVAR or TRANS : %N\n", e);
    }
    return;
  }
  if (unsat) {
    StreamMgr_print_error(streams(env),
                          "\nWarning : unsatisfiable relation was found in INIT, INVAR or TRANS (i.e. the model cannot "
                          "do even a single step) : ");
    StreamMgr_nprint_error(streams(env), printer_of(env), "%N\n", e);
    b.contradiction = true;
    return;
  }
  // Conjuncts intersect, so only a tighter bound replaces the old one. For x = 1 and x = 2 the
  // first sets both bounds to 1, the second raises low to 2 and leaves high at 1; the crossing is
  // noticed later by _exptract_ranged_from_relations.
  if (set_lo && (!b.has_low || lo > b.low)) { b.low = lo; b.has_low = true; }
  if (set_hi && (!b.has_high || hi < b.high)) { b.high = hi; b.has_high = true; }
}

// Topological order of the keys of an assignment table (dependencies
// first); a cycle stops the command.
std::vector<Node*> sort_by_dependency(PellumEnv* env, SymbTable* st, const std::vector<Node*>& keys,
                                      const std::unordered_map<Node*, std::vector<Node*>>& assigns,
                                      std::unordered_map<Node*, std::vector<Node*>>* deps_out) {
  std::unordered_map<Node*, std::vector<Node*>> deps;
  std::unordered_set<Node*> keyset(keys.begin(), keys.end());
  for (Node* k : keys) {
    std::vector<Node*>& d = deps[k];
    for (Node* rhs : assigns.at(k)) {
      // The dependencies of all right-hand sides of a key are merged without duplicates. The key
      // itself is skipped, so reading itself does not count as a loop.
      Set_t s = Compile_get_expr_dependencies(st, rhs, nullptr, VFT_CNIF, true);
      for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        Node* n = static_cast<Node*>(Set_get_member(s, it));
        if (n != k && std::find(d.begin(), d.end(), n) == d.end()) d.push_back(n);
      }
      Set_release(s);
    }
  }
  std::vector<Node*> out;
  std::unordered_set<Node*> done;
  bool progress = true;
  // Works in layers. done is updated only after a whole layer has been gathered, so keys of one
  // layer do not depend on each other. With a := 1, b := a and c := a + b the layers are a, then
  // b, then c. An empty layer leaves progress false and ends the loop.
  while (out.size() < keys.size() && progress) {
    progress = false;
    std::vector<Node*> layer;
    for (Node* k : keys) {
      if (done.count(k) != 0) continue;
      bool ready = true;
      // Names that are not keys of this table are not waited for, as nothing here is going to
      // compute them.
      for (Node* n : deps[k])
        if (keyset.count(n) != 0 && done.count(n) == 0) ready = false;
      if (ready) layer.push_back(k);
    }
    for (Node* k : layer) {
      done.insert(k);
      out.push_back(k);
      progress = true;
    }
  }
  // The keys left over are those on a cycle or depending on one; each is printed with the
  // dependencies that are still unresolved.
  if (out.size() < keys.size()) {
    StreamMgr_print_error(streams(env), "\nThe dependency graph containing loops:\n");
    for (Node* k : keys) {
      if (done.count(k) != 0) continue;
      StreamMgr_nprint_error(streams(env), printer_of(env), "%N ==> ", k);
      for (Node* n : deps[k])
        if (keyset.count(n) != 0 && done.count(n) == 0) StreamMgr_nprint_error(streams(env), printer_of(env), "%N ", n);
      StreamMgr_print_error(streams(env), "\n");
    }
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "Range Extractor: Loop detected in the FSM (are you sure there are only ASSIGNMENTS?)");
  }
  // The moved map also holds dependencies that are not keys, such as current-state variables,
  // which the widening step of range_compute_var_ranges relies on. It must not be read here after
  // the move.
  if (deps_out != nullptr) *deps_out = std::move(deps);
  return out;
}

// Gathers the assignments of a conjunction from left to right and skips every other kind of
// conjunct.
void collect_assigns(Node* e, std::vector<Node*>& out) {
  if (e == nullptr) return;
  if (node_get_type(e) == AND) {
    collect_assigns(node_get_left(e), out);
    collect_assigns(node_get_right(e), out);
  } else if (node_get_type(e) == EQDEF) {
    out.push_back(e);
  }
}

// A key is in keys exactly when it is in rhs, and keys holds it once, in order of first use.
// sort_by_dependency depends on this when it looks up each key with at(). Several assignments to
// one key are kept side by side and their values are united.
struct Table {
  std::vector<Node*> keys;
  std::unordered_map<Node*, std::vector<Node*>> rhs;
  void add(Node* key, Node* value) {
    if (rhs.count(key) == 0) keys.push_back(key);
    rhs[key].push_back(value);
  }
};

Node* key_var(Node* key) { return node_get_type(key) == NEXT ? node_get_left(key) : key; }

// Adds the values of the key's assignments to its variable's domain.
bool extract_from_assigns(PellumEnv* env, SymbTable* st, Node* key, const std::vector<Node*>& rhs,
                          SimpDomainMap* ranges, const SimpDomainMap& inv) {
  Node* var = key_var(key);
  // The domain is only ever added to, and the return value tells whether it grew; the fixpoint
  // loop depends on both. An undefined domain already holds every value, so there is nothing to
  // add.
  VarDomain* d = ranges->find(var);
  const bool had = d != nullptr;
  if (d == nullptr) d = VarDomain_create(env);
  if (VarDomain_is_undef(d)) return false;
  bool changed = false;
  for (Node* e : rhs) {
    if (VarDomain_is_undef(d)) break;
    Evaluator ev{env, st, ranges};
    VarDomain* r = ev.eval(e);
    if (opt_verbose_level_above(env, 6)) {
      Logger_log(logger_of(env), "Range obtained from evaluation is: ");
      VarDomain_print(r, Logger_get_stream(logger_of(env)));
      Logger_log(logger_of(env), "\n");
    }
    // Cuts new values back to what INVAR and the type allow, which can let a counter settle. With
    // next(x) := x + 1, x starting at 0 and a bound of 0..7, the domain grows to [0, 7]; the value
    // 8 is then cut away and nothing changes any more.
    if (VarDomain* bound = inv.find(var)) VarDomain_intersection(r, bound);
    // The union stands first so that it runs even when changed is already true.
    changed = VarDomain_union(d, r) || changed;
    VarDomain_destroy(r);
  }
  if (VarDomain_is_empty(d) && !had) {
    StreamMgr_print_error(streams(env), "\nWarning : contradiction was detected during assignments evaluation for variable : ");
    StreamMgr_nprint_error(streams(env), printer_of(env), "%N\n", key);
  }
  // A new domain is stored only after its right-hand sides were evaluated, and from here on the
  // map owns it. An empty one is stored too, after the warning.
  if (!had) ranges->put(var, d);
  if (opt_verbose_level_above(env, 3)) {
    Logger_nlog(logger_of(env), printer_of(env), "Variable '%N' has ", key);
    Logger_log(logger_of(env), "%schanged domain: ", changed ? "" : "not ");
    VarDomain_print(d, Logger_get_stream(logger_of(env)));
    Logger_log(logger_of(env), "\n");
  }
  return changed;
}

void print_table(PellumEnv* env, const char* title, const SimpDomainMap& m) {
  std::FILE* out = Logger_get_stream(logger_of(env));
  Logger_log(logger_of(env), "%s", title);
  range_print_ranges(env, out, &m);
}

}  // namespace

// Returns the map's own domain, not a copy, or null when the variable has none. Callers that want
// to change it or keep it beyond the map must copy it.
VarDomain* range_get_var_domain(const SimpDomainMap* ranges, Node* var) {
  if (var != nullptr && node_get_type(var) == NEXT) var = node_get_left(var);
  return ranges->find(var);
}

VarDomain* range_compute_range(PellumEnv* env, SymbTable* st, const SimpDomainMap* ranges, Node* expr) {
  Evaluator ev{env, st, ranges};
  return ev.eval(expr);
}

// Destroys the domains before the map that holds them, and accepts null. The map itself must come
// from new.
void range_free_ranges(SimpDomainMap* ranges) {
  if (ranges == nullptr) return;
  for (auto& entry : ranges->domains) VarDomain_destroy(entry.second);
  delete ranges;
}

void range_print_ranges(PellumEnv* env, std::FILE* out, const SimpDomainMap* ranges) {
  auto* p = printer_of(env);
  for (Node* v : ranges->order) {
    std::fprintf(out, "Range of '");
    MasterPrinter_node_to_file(p, out, v);
    std::fprintf(out, "': ");
    VarDomain_print(ranges->find(v), out);
    std::fprintf(out, "\n");
  }
}

// Only boolean and enumerated types are listed value by value. Words get the undefined domain
// although their range is finite, so intersecting with it sets no limit for them.
VarDomain* range_create_type_range(PellumEnv* env, SymbType* type) {
  VarDomain* d = VarDomain_create(env);
  if (type != nullptr && SymbType_is_boolean(type)) {
    VarDomain_add_expr(d, ExprMgr_false(exprs_of(env)));
    VarDomain_add_expr(d, ExprMgr_true(exprs_of(env)));
  } else if (type != nullptr && SymbType_is_enum(type)) {
    for (Node* l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) VarDomain_add_expr(d, car(l));
  } else {
    VarDomain_set_undef(d);
  }
  return d;
}

// Supplies the missing lower bound of a one-sided relation. For an enumeration it is the smallest
// 32-bit number and not a member of the type; intersecting with the type range later removes the
// excess. FALSE is no bound kind, so a boolean variable ends up with an undefined domain.
Node* _get_min_value_of_type(PellumEnv* env, SymbType* type) {
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (SymbType_is_signed_word(type))
    return NodeMgr_find_node(nodes, NUMBER_SIGNED_WORD,
                             node_from_ptr(WordNumberMgr_signed_min_value(words, SymbType_get_word_width(type))), nullptr);
  if (SymbType_is_unsigned_word(type))
    return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                             node_from_ptr(WordNumberMgr_integer_to_word_number(words, 0, SymbType_get_word_width(type))),
                             nullptr);
  if (SymbType_is_boolean(type)) return ExprMgr_false(exprs_of(env));
  if (SymbType_is_enum(type)) return ExprMgr_number(exprs_of(env), INT32_MIN);
  StreamMgr_print_error(streams(env), "\nNot supported type in _get_min_value_of_type: \"");
  SymbType_print(type, printer_of(env), StreamMgr_get_error_stream(streams(env)));
  StreamMgr_print_error(streams(env), "\"\n");
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Error");
}

Node* _get_max_value_of_type(PellumEnv* env, SymbType* type) {
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (SymbType_is_signed_word(type))
    return NodeMgr_find_node(nodes, NUMBER_SIGNED_WORD,
                             node_from_ptr(WordNumberMgr_signed_max_value(words, SymbType_get_word_width(type))), nullptr);
  if (SymbType_is_unsigned_word(type))
    return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                             node_from_ptr(WordNumberMgr_unsigned_max_value(words, SymbType_get_word_width(type))), nullptr);
  if (SymbType_is_boolean(type)) return ExprMgr_true(exprs_of(env));
  if (SymbType_is_enum(type)) return ExprMgr_number(exprs_of(env), INT32_MAX);
  StreamMgr_print_error(streams(env), "\nNot supported type in _get_max_value_of_type: \"");
  SymbType_print(type, printer_of(env), StreamMgr_get_error_stream(streams(env)));
  StreamMgr_print_error(streams(env), "\"\n");
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Error");
}

void _exptract_ranged_from_relations(PellumEnv* env, SymbTable* st, Node* expr, SimpDomainMap* ranges,
                                     bool inputs_only) {
  // First gathers the bounds of all variables, then builds one domain for each. An entry already
  // in the map is replaced, not intersected, so this has to run before
  // range_intersect_with_type_ranges.
  std::vector<Node*> order;
  std::unordered_map<Node*, Bounds> table;
  collect_relations(env, st, expr, inputs_only, order, table);
  if (opt_verbose_level_above(env, 5)) {
    Logger* log = logger_of(env);
    const char* kind = inputs_only ? "input" : "state";
    Logger_log(log, "------------------------------------\nPredicates over %s vars:\n", inputs_only ? "input" : "output");
    for (Node* var : order) {
      const Bounds& b = table[var];
      Logger_nlog(log, printer_of(env), "* Extracted predicates for %s var '%N': ", kind, var);
      if (b.contradiction) {
        Logger_log(log, "contradiction was found");
      } else {
        Logger_log(log, "{");
        if (b.has_low) Logger_nlog(log, printer_of(env), "%N <= %N", rr_make_like(env, b.like, b.low), var);
        if (b.has_low && b.has_high) Logger_log(log, ", ");
        if (b.has_high) Logger_nlog(log, printer_of(env), "%N <= %N", var, rr_make_like(env, b.like, b.high));
        Logger_log(log, "}");
      }
      Logger_log(log, "\n");
    }
    Logger_log(log, "------------------------------------\n");
  }
  for (Node* var : order) {
    Bounds& b = table[var];
    SymbType* type = SymbTable_get_var_type(st, var);
    // Each bound was tightened on its own, so x >= 5 together with x <= 3 shows up only here, as
    // low 5 above high 3.
    if (!b.contradiction && b.has_low && b.has_high && b.low > b.high) {
      StreamMgr_print_error(streams(env), "\nWarning : relational constraints for variable \"");
      StreamMgr_nprint_error(streams(env), printer_of(env), "%N", var);
      StreamMgr_print_error(streams(env), "\" are inconsistent\n");
      b.contradiction = true;
    }
    VarDomain* d = VarDomain_create(env);
    if (b.contradiction) {
      // No state satisfies the constraints: any single value is a bound.
      if (SymbType_is_enum(type) && SymbType_get_enum_type_values(type) != nullptr)
        VarDomain_add_expr(d, car(SymbType_get_enum_type_values(type)));
      else if (SymbType_is_word(type))
        VarDomain_add_expr(d, _get_min_value_of_type(env, type) == nullptr ? nullptr
                                  : rr_make_like(env, _get_min_value_of_type(env, type), 0));
      else
        VarDomain_set_undef(d);
    } else {
      // A side without a relation takes the limit of the type: x <= 9 on an unsigned word gives
      // [0, 9].
      Node* lo = b.has_low ? rr_make_like(env, b.like, b.low) : _get_min_value_of_type(env, type);
      Node* hi = b.has_high ? rr_make_like(env, b.like, b.high) : _get_max_value_of_type(env, type);
      if (lo == nullptr || hi == nullptr || !RRInterval_is_bound(lo) || !RRInterval_is_bound(hi) ||
          node_get_type(lo) != node_get_type(hi))
        VarDomain_set_undef(d);
      else
        VarDomain_add_interval(d, lo, hi);
    }
    if (VarDomain* old = ranges->find(var)) {
      // The old domain is destroyed before its pointer is overwritten, or it would leak.
      VarDomain_destroy(old);
    }
    ranges->put(var, d);
  }
}

// Afterwards every visited symbol that is not a BIT node has a domain: the intersection if
// relations gave one, otherwise the plain type range.
void range_intersect_with_type_ranges(SymbTable* st, SimpDomainMap* ranges, bool inputs_only) {
  PellumEnv* env = SymbTable_get_environment(st);
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, inputs_only ? STT_INPUT_VAR : STT_STATE_FROZEN_VAR); !SymbTable_iter_is_end(st, &it);
       SymbTable_iter_next(st, &it)) {
    Node* v = SymbTable_iter_get_symbol(st, &it);
    if (node_get_type(v) == BIT) continue;
    VarDomain* t = range_create_type_range(env, SymbTable_get_var_type(st, v));
    if (VarDomain* d = ranges->find(v)) {
      VarDomain_intersection(d, t);
      VarDomain_destroy(t);
    } else {
      // The map takes over t here, which is why only the other branch destroys it.
      ranges->put(v, t);
    }
  }
}

// The caller owns the returned map and releases it with range_free_ranges. A bound of zero runs
// passes until nothing changes, a positive one limits them, and a negative one skips them and
// widens instead.
SimpDomainMap* range_compute_var_ranges(PellumEnv* env, SexpFsm* fsm, int bound) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  auto* ranges = new SimpDomainMap();
  SimpDomainMap inv;
  // Input domains go straight into the result, since no assignment pass starts them from scratch.
  // State domains go into inv, which serves only as an outer limit, because the result must first
  // hold just the initial values.
  _exptract_ranged_from_relations(env, st, SexpFsm_get_trans(fsm), ranges, true);
  range_intersect_with_type_ranges(st, ranges, true);
  _exptract_ranged_from_relations(env, st, SexpFsm_get_invar(fsm), &inv, false);
  range_intersect_with_type_ranges(st, &inv, false);
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(logger_of(env), "------------------------------------\nRanges of vars after INVAR:\n");
    range_print_ranges(env, Logger_get_stream(logger_of(env)), ranges);
    range_print_ranges(env, Logger_get_stream(logger_of(env)), &inv);
    Logger_log(logger_of(env), "------------------------------------\n");
  }
  auto usable = [&](Node* var) {
    return SymbTable_is_symbol_var(st, var) && !is_infinite_type(SymbTable_get_var_type(st, var));
  };
  std::vector<Node*> init_assigns, invar_assigns, trans_assigns;
  collect_assigns(SexpFsm_get_init(fsm), init_assigns);
  collect_assigns(SexpFsm_get_invar(fsm), invar_assigns);
  collect_assigns(SexpFsm_get_trans(fsm), trans_assigns);
  Table init_table, next_table;
  // INVAR holds in the initial state as well, so its assignments join those of INIT. init(x) and x
  // are stored under the same key x.
  for (const std::vector<Node*>* list : {&init_assigns, &invar_assigns}) {
    for (Node* a : *list) {
      Node* lhs = node_get_left(a);
      if (node_get_type(lhs) == NEXT) continue;
      Node* var = node_get_type(lhs) == SMALLINIT ? node_get_left(lhs) : lhs;
      if (usable(var)) init_table.add(var, node_get_right(a));
    }
  }
  std::vector<Node*> sorted = sort_by_dependency(env, st, init_table.keys, init_table.rhs, nullptr);
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(logger_of(env),
               "\n------------------------------------\nVars having INIT/INVAR assignments and sorted by dependency: ");
    for (Node* k : sorted) Logger_nlog(logger_of(env), printer_of(env), "%N ", k);
    Logger_log(logger_of(env), "\n");
  }
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_STATE_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* v = SymbTable_iter_get_symbol(st, &it);
    // Variables without an initial assignment may start anywhere within their outer bound. They
    // are filled in before the assigned ones, whose right-hand sides may read them and would
    // otherwise see an undefined domain.
    if (node_get_type(v) == BIT || init_table.rhs.count(v) != 0) continue;
    VarDomain* d = inv.find(v);
    if (opt_verbose_level_above(env, 2))
      Logger_nlog(logger_of(env), printer_of(env),
                  "Range set to undef (i.e. invar/type range) as no init/invar assignments found for state var : %N\n",
                  v);
    if (VarDomain* old = ranges->find(v)) VarDomain_destroy(old);
    ranges->put(v, d != nullptr ? VarDomain_copy(d) : undef_domain(env));
  }
  for (Node* k : sorted) extract_from_assigns(env, st, k, init_table.rhs[k], ranges, inv);
  if (opt_verbose_level_above(env, 2)) {
    print_table(env, "------------------------------------\nRanges of vars after init-assignment:\n", *ranges);
    Logger_log(logger_of(env), "------------------------------------\n");
  }
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (Node* a : trans_assigns) {
    Node* lhs = node_get_left(a);
    if (node_get_type(lhs) == NEXT && usable(node_get_left(lhs))) next_table.add(lhs, node_get_right(a));
  }
  for (Node* a : invar_assigns) {
    Node* lhs = node_get_left(a);
    if (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT || !usable(lhs)) continue;
    // An INVAR assignment also holds after each step, so x := e is added as next(x) := next(e).
    // The node manager returns the same node for the same key, so it joins any TRANS assignment to
    // next(x).
    next_table.add(NodeMgr_find_node(nodes, NEXT, lhs, nullptr), ExprMgr_next(exprs_of(env), node_get_right(a), st));
  }
  std::unordered_map<Node*, std::vector<Node*>> deps;
  // Keys are NEXT nodes here, so reading a current value sets no order. next(x) := y with next(y)
  // := x is therefore no loop, while next(x) := next(y) with next(y) := next(x) is one.
  std::vector<Node*> next_sorted = sort_by_dependency(env, st, next_table.keys, next_table.rhs, &deps);
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(
        logger_of(env),
        "\n------------------------------------\nVars having TRANS/INVAR assignments and sorted by dependency: ");
    for (Node* k : next_sorted) Logger_nlog(logger_of(env), printer_of(env), "%N ", k);
    Logger_log(logger_of(env), "\n");
  }
  // A state variable without a next assignment can take any allowed value after a step, so its
  // initial domain is united with its outer bound. Frozen variables are not visited and keep the
  // domain of the initial state.
  for (SymbTable_gen_iter(st, &it, STT_STATE_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* v = SymbTable_iter_get_symbol(st, &it);
    if (node_get_type(v) == BIT || next_table.rhs.count(NodeMgr_find_node(nodes, NEXT, v, nullptr)) != 0) continue;
    if (opt_verbose_level_above(env, 2))
      Logger_nlog(logger_of(env), printer_of(env),
                  "Range set to undef (i.e. invar/type) range as no trans/invar assignments found for state var : %N\n",
                  v);
    VarDomain* d = ranges->find(v);
    VarDomain* bound_d = inv.find(v);
    if (d == nullptr) ranges->put(v, bound_d != nullptr ? VarDomain_copy(bound_d) : undef_domain(env));
    else if (bound_d != nullptr) VarDomain_union(d, bound_d);
    else VarDomain_set_undef(d);
  }
  // Variables whose domain may still be too small once the passes end.
  std::vector<Node*> missed;
  if (bound < 0) {
    // Without passes the domains hold the initial values only: every
    // variable that a transition changes is widened, so that the ranges
    // stay invariants.
    for (Node* k : next_sorted)
      if (std::find(missed.begin(), missed.end(), key_var(k)) == missed.end()) missed.push_back(key_var(k));
  } else {
    for (int pass = 0;; ++pass) {
      bool changed = false;
      // Passes are numbered from 0, so a bound of 2 runs at most three. The one numbered 2 shows
      // which variables are still growing.
      const bool last = bound > 0 && pass == bound;
      for (Node* k : next_sorted) {
        // The call stands on a line of its own so that it runs for every key, also after an
        // earlier one has changed. Later keys of the same pass already see the domains updated by
        // earlier ones.
        const bool c = extract_from_assigns(env, st, k, next_table.rhs[k], ranges, inv);
        changed = changed || c;
        if (last && c && std::find(missed.begin(), missed.end(), key_var(k)) == missed.end())
          missed.push_back(key_var(k));
      }
      if (!changed) {
        if (opt_verbose_level_above(env, 1)) Logger_log(logger_of(env), "Range Computation Fixpoint reached!\n");
        break;
      }
      if (last) break;
    }
  }
  // Widening: a missed variable and everything its next values feed.
  while (!missed.empty()) {
    Node* x = missed.back();
    missed.pop_back();
    VarDomain* d = ranges->find(x);
    VarDomain* bound_d = inv.find(x);
    if (d != nullptr) {
      if (bound_d != nullptr) VarDomain_union(d, bound_d);
      else VarDomain_set_undef(d);
    }
    if (opt_verbose_level_above(env, 2))
      Logger_nlog(logger_of(env), printer_of(env), "Var range is made to max range due to missed fixpoint : %N\n", x);
    Node* next_x = NodeMgr_find_node(nodes, NEXT, x, nullptr);
    for (Node* k : next_sorted) {
      const std::vector<Node*>& dk = deps[k];
      // A right-hand side can read the current or the next value of x, so both nodes are looked
      // up.
      if (std::find(dk.begin(), dk.end(), x) == dk.end() && std::find(dk.begin(), dk.end(), next_x) == dk.end()) continue;
      Node* y = key_var(k);
      if (std::find(missed.begin(), missed.end(), y) != missed.end()) continue;
      VarDomain* dy = ranges->find(y);
      VarDomain* by = inv.find(y);
      // A domain that already covers its outer bound, or is undefined without one, cannot grow
      // further. Skipping it also makes the loop end, because a widened variable is not queued
      // again.
      if (dy != nullptr && (by != nullptr ? VarDomain_contains(dy, by) : VarDomain_is_undef(dy))) continue;
      missed.push_back(y);
    }
  }
  // inv lives on the stack, so only its domains are destroyed here. The result holds copies of
  // them, never the same pointers.
  for (auto& entry : inv.domains) VarDomain_destroy(entry.second);
  if (opt_verbose_level_above(env, 1)) {
    print_table(env, "------------------------------------\nFinal Ranges of all vars:\n", *ranges);
    Logger_log(logger_of(env), "------------------------------------\n");
  }
  return ranges;
}
