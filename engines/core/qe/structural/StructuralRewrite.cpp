// Rewriting steps of the structural engine: next() pushed down to the
// variables, predicates normalised at the leaves, the negation normal form
// (memoised in the environment), the simplification that inlines defining
// equalities inside `exists` nodes (dropping quantifiers that no longer
// bind anything), and inlining through the expression inliner.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/sexp/SexpInliner.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/structural/StructuralInt.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

constexpr char kNnfMemo[] = "___structural_NNF_hash___";

SymbTable* symbols_of(StructuralAbstraction* ctx) { return BaseEnc_get_symb_table(ctx->bdd_enc); }

bool is_numeric_constant(Node* e) {
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return true;
    default: return false;
  }
}

bool is_comparison(int type) {
  return type == EQDEF || type == EQUAL || type == NOTEQUAL || type == LT || type == GT || type == LE || type == GE;
}

// --- negation normal form ---

struct Nnf {
  PellumEnv* env;
  hash_ptr memo;
  NodeMgr* nm;

  Node* neg(Node* e) { return Wff_make_not(nm, e); }
  Node* mk_and(Node* a, Node* b) { return Wff_make_and(nm, a, b); }
  Node* mk_or(Node* a, Node* b) { return Wff_make_or(nm, a, b); }

  // (c AND t) OR ((NOT c) AND rest) over the branches of a case chain.
  Node* ite(Node* n) {
    Node* branch = node_get_left(n);
    Node* c = node_get_left(branch);
    Node* t = node_get_right(branch);
    Node* rest = node_get_right(n);
    if (node_get_type(c) == TRUEEXP) return t;
    if (node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE) {
      rest = ite(rest);
    } else if (node_get_type(rest) == FAILURE) {
      rest = failure_default(rest);
    }
    if (node_get_type(c) == FALSEEXP) return rest;
    return mk_or(mk_and(c, t), mk_and(neg(c), rest));
  }

  Node* failure_default(Node* failure) {
    ErrorMgr* errors = errors_of(env);
    switch (ErrorMgr_failure_get_kind(errors, failure)) {
      case 1: ErrorMgr_warning_case_not_exhaustive(errors, failure); break;
      case 2: ErrorMgr_warning_array_out_of_bounds(errors, failure); break;
      case 0: ErrorMgr_warning_division_by_zero(errors, failure); break;
      default: ErrorMgr_error_failure_node(errors, failure);
    }
    return ExprMgr_true(exprs_of(env));
  }

  Node* run(Node* e, bool pos) {
    if (e == nullptr) return nullptr;
    Node* key = NodeMgr_find_node(nm, CONS, e, reinterpret_cast<Node*>(static_cast<intptr_t>(pos ? 1 : 0)));
    if (Node* found = static_cast<Node*>(assoc_find(memo, key))) return found;
    Node* r = compute(e, pos);
    if (r != nullptr) assoc_insert(memo, key, r);
    return r;
  }

  Node* compute(Node* e, bool pos) {
    const int type = node_get_type(e);
    Node* a = node_get_left(e);
    Node* b = node_get_right(e);
    auto sign = [&](Node* x) { return pos ? x : neg(x); };
    switch (type) {
      case ATTIME: return sign(NodeMgr_find_node(nm, ATTIME, run(a, true), b));
      case NEXT: return sign(NodeMgr_find_node(nm, NEXT, run(a, true), nullptr));
      case QE_EXISTS: return sign(NodeMgr_find_node(nm, QE_EXISTS, a, run(b, true)));
      case ARRAY:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
      case DOT:
      case BIT: return sign(e);
      case FALSEEXP: return pos ? e : ExprMgr_true(exprs_of(env));
      case TRUEEXP: return pos ? e : ExprMgr_false(exprs_of(env));
      case CASE:
      case IFTHENELSE: return run(ite(e), pos);
      case IMPLIES: return pos ? mk_or(run(a, false), run(b, true)) : mk_and(run(a, true), run(b, false));
      case IFF:
      case XNOR:
        return pos ? mk_and(mk_or(run(a, false), run(b, true)), mk_or(run(a, true), run(b, false)))
                   : mk_or(mk_and(run(a, true), run(b, false)), mk_and(run(a, false), run(b, true)));
      case XOR:
        return pos ? mk_or(mk_and(run(a, true), run(b, false)), mk_and(run(a, false), run(b, true)))
                   : mk_and(mk_or(run(a, true), run(b, false)), mk_or(run(a, false), run(b, true)));
      case OR: return pos ? mk_or(run(a, true), run(b, true)) : mk_and(run(a, false), run(b, false));
      case AND: return pos ? mk_and(run(a, true), run(b, true)) : mk_or(run(a, false), run(b, false));
      case NOT: return run(a, !pos);
      case ATOM:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        ErrorMgr_internal_error(errors_of(env), "structural_mk_nnf: unexpected leaf %d\n", type);
      case MOD: ErrorMgr_internal_error(errors_of(env), "structural_mk_nnf: unexpected mod operator\n");
      default: ErrorMgr_internal_error(errors_of(env), "structural_mk_nnf: unexpected TOKEN %d\n", type);
    }
  }
};

// --- definitions inside `exists` nodes ---

struct Candidate {
  Node* var = nullptr;
  Node* value = nullptr;
  int kind = -1;
};

struct Simplifier {
  StructuralAbstraction* ctx;
  Set_t bound;

  bool bound_vars_in(Node* e) { return Set_intersects(structural_get_vars(ctx, e), bound); }
  bool occurs_in(Node* var, Node* e) { return Set_is_member(structural_get_vars(ctx, e), var); }

  void offer(Node* x, Node* e, int kind, Candidate* best) {
    if (best->var != nullptr || !structural_is_layer_var(ctx, x) || occurs_in(x, e)) return;
    if (!Set_is_member(bound, x) && bound_vars_in(e)) return;
    *best = Candidate{x, e, kind};
  }

  void find_definition(Node* p, bool pos, Candidate* best) {
    if (p == nullptr || best->var != nullptr) return;
    ExprMgr* em = exprs_of(ctx->env);
    const int type = node_get_type(p);
    if ((type == AND && pos) || (type == OR && !pos)) {
      find_definition(node_get_left(p), pos, best);
      find_definition(node_get_right(p), pos, best);
    } else if (type == NOT) {
      find_definition(node_get_left(p), !pos, best);
    } else if (type == EQUAL && pos) {
      offer(node_get_left(p), node_get_right(p), EQUAL, best);
      offer(node_get_right(p), node_get_left(p), EQUAL, best);
    } else if (type == IFF) {
      Node* l = node_get_left(p);
      Node* r = node_get_right(p);
      offer(l, pos ? r : ExprMgr_not(em, r), IFF, best);
      offer(r, pos ? l : ExprMgr_not(em, l), IFF, best);
    } else if (type != AND && type != OR && type != EQUAL) {
      offer(p, pos ? ExprMgr_true(em) : ExprMgr_false(em), IFF, best);
    }
  }

  Node* mark(Node* e) { return NodeMgr_find_node(nodes_of(ctx->env), QE_REWRITE_MARK, e, nullptr); }

  Node* mark_rewrite(Node* t, Node* v, std::unordered_map<Node*, Node*>* table) {
    if (table->count(t) != 0 || !bound_vars_in(t) || bound_vars_in(v)) return nullptr;
    (*table)[t] = v;
    if (structural_is_leaf(t)) return t;
    return NodeMgr_find_node(nodes_of(ctx->env), node_get_type(t), mark(node_get_left(t)), mark(node_get_right(t)));
  }

  Node* mark_rewrites(Node* p, bool pos, std::unordered_map<Node*, Node*>* table) {
    ExprMgr* em = exprs_of(ctx->env);
    NodeMgr* nm = nodes_of(ctx->env);
    const int type = node_get_type(p);
    if ((type == AND && pos) || (type == OR && !pos)) {
      Node* l = mark_rewrites(node_get_left(p), pos, table);
      Node* r = mark_rewrites(node_get_right(p), pos, table);
      if (l == nullptr && r == nullptr) return nullptr;
      return NodeMgr_find_node(nm, type, l != nullptr ? l : mark(node_get_left(p)),
                               r != nullptr ? r : mark(node_get_right(p)));
    }
    if (type == NOT) {
      Node* r = mark_rewrites(node_get_left(p), !pos, table);
      return r == nullptr ? nullptr : NodeMgr_find_node(nm, NOT, r, nullptr);
    }
    if ((type == EQUAL && pos) || type == IFF) {
      Node* l = node_get_left(p);
      Node* r = node_get_right(p);
      Node* vr = type == IFF && !pos ? ExprMgr_not(em, r) : r;
      if (Node* m = mark_rewrite(l, vr, table)) return NodeMgr_find_node(nm, type, m, mark(r));
      Node* vl = type == IFF && !pos ? ExprMgr_not(em, l) : l;
      if (Node* m = mark_rewrite(r, vl, table)) return NodeMgr_find_node(nm, type, mark(l), m);
      return nullptr;
    }
    if (type == AND || type == OR || type == EQUAL) return nullptr;
    return mark_rewrite(p, pos ? ExprMgr_true(em) : ExprMgr_false(em), table);
  }

  Node* substitute_marked(Node* p, std::unordered_map<Node*, Node*>* table) {
    if (p == nullptr || structural_is_leaf(p)) return p;
    if (node_get_type(p) == QE_REWRITE_MARK) return structural_substitute(ctx, node_get_left(p), table);
    return ExprMgr_apply_op(exprs_of(ctx->env), symbols_of(ctx), node_get_type(p),
                            substitute_marked(node_get_left(p), table), substitute_marked(node_get_right(p), table));
  }
};

}  // namespace

// --- next() pushed to the variables ---

Node* structural_push_next(StructuralAbstraction* ctx, Node* p, bool inside_next) {
  if (p == nullptr) return nullptr;
  SymbTable* st = symbols_of(ctx);
  switch (node_get_type(p)) {
    case FAILURE:
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return p;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT: {
      PredicateNormaliser* normaliser = PredicateNormaliser_create(st);
      Node* r = PredicateNormaliser_normalise_expr(normaliser, p);
      PredicateNormaliser_destroy(normaliser);
      if (inside_next && structural_is_layer_var(ctx, r)) r = ExprMgr_next(exprs_of(ctx->env), r, st);
      return r;
    }
    case NEXT: return structural_push_next(ctx, node_get_left(p), true);
    default: {
      Node* right = structural_push_next(ctx, node_get_right(p), inside_next);
      Node* left = structural_push_next(ctx, node_get_left(p), inside_next);
      return NodeMgr_find_node(nodes_of(ctx->env), node_get_type(p), left, right);
    }
  }
}

// --- predicates at the leaves ---

Node* structural_normalise_predicates(SymbTable* st, Node* p) {
  PellumEnv* env = SymbTable_get_environment(st);
  ExprMgr* em = exprs_of(env);
  PredicateNormaliser* normaliser = PredicateNormaliser_create(st);
  std::unordered_map<Node*, Node*> memo;
  std::function<Node*(Node*)> walk = [&](Node* e) -> Node* {
    if (e == nullptr) return nullptr;
    auto found = memo.find(e);
    if (found != memo.end()) return found->second;
    Node* r;
    if (structural_is_leaf(e)) {
      r = node_get_type(e) == QE_BDD_LEAF ? e : PredicateNormaliser_normalise_expr(normaliser, e);
    } else if (node_get_type(e) == QE_EXISTS) {
      r = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), QE_EXISTS, node_get_left(e),
                            walk(node_get_right(e)));
    } else {
      Node* left = walk(node_get_left(e));
      r = ExprMgr_apply_op(em, st, node_get_type(e), left, walk(node_get_right(e)));
    }
    memo[e] = r;
    return r;
  };
  ScopeExit destroy_normaliser([&] { PredicateNormaliser_destroy(normaliser); });
  return walk(p);
}

// --- negation normal form ---

Node* structural_nnf(PellumEnv* env, Node* e) {
  Nnf nnf{env, PellumEnv_get_memo_hash(env, kNnfMemo), nodes_of(env)};
  return nnf.run(e, true);
}

// --- substitution ---

Node* structural_substitute(StructuralAbstraction* ctx, Node* p, std::unordered_map<Node*, Node*>* table) {
  if (p == nullptr) return nullptr;
  auto found = table->find(p);
  if (found != table->end()) return found->second;
  Node* r = p;
  if (!structural_is_leaf(p)) {
    const int type = node_get_type(p);
    Node* left = structural_substitute(ctx, node_get_left(p), table);
    Node* right = structural_is_bounded_temporal(type) ? node_get_right(p) : structural_substitute(ctx, node_get_right(p), table);
    r = type == QE_EXISTS ? NodeMgr_find_node(nodes_of(ctx->env), type, node_get_left(p), right)
                          : ExprMgr_apply_op(exprs_of(ctx->env), symbols_of(ctx), type, left, right);
    if (is_comparison(node_get_type(r)) && is_numeric_constant(node_get_left(r)) &&
        is_numeric_constant(node_get_right(r))) {
      // Evaluated by the context's own encoder: it needs no global one.
      r = QsolEnc_term_to_untimed_expr(ctx->encoder, QsolEnc_expr_to_term(ctx->encoder, r));
    }
  }
  (*table)[p] = r;
  return r;
}

// --- simplification inside `exists` nodes ---

Node* structural_simplify(StructuralAbstraction* ctx, Node* p) {
  if (p == nullptr || structural_is_leaf(p)) return p;
  ExprMgr* em = exprs_of(ctx->env);
  SymbTable* st = symbols_of(ctx);
  const int type = node_get_type(p);
  if (type != QE_EXISTS) {
    Node* right = structural_is_bounded_temporal(type) ? node_get_right(p) : structural_simplify(ctx, node_get_right(p));
    return ExprMgr_apply_op(em, st, type, structural_simplify(ctx, node_get_left(p)), right);
  }
  Node* v = node_get_left(p);
  Node* b = node_get_right(p);
  Simplifier s{ctx, structural_get_vars(ctx, v)};
  Node* side = ExprMgr_true(em);
  while (ctx->params.inlining) {
    Candidate def;
    s.find_definition(b, true, &def);
    if (def.var != nullptr) {
      std::unordered_map<Node*, Node*> table{{def.var, def.value}};
      b = structural_substitute(ctx, b, &table);
      if (!Set_is_member(s.bound, def.var)) {
        side = ExprMgr_and(em, side,
                           def.kind == IFF ? ExprMgr_iff(em, def.var, def.value) : ExprMgr_equal(em, def.var, def.value, st));
      }
      continue;
    }
    std::unordered_map<Node*, Node*> table;
    Node* marked = s.mark_rewrites(b, true, &table);
    if (marked == nullptr) break;
    Node* next = s.substitute_marked(marked, &table);
    if (next == b) break;
    b = next;
  }
  if (Set_intersects(structural_get_vars(ctx, b), s.bound)) {
    return ExprMgr_and(em, side, NodeMgr_find_node(nodes_of(ctx->env), QE_EXISTS, v, b));
  }
  return ExprMgr_and(em, side, b);
}

// --- inlining ---

Node* structural_inline(StructuralAbstraction* ctx, Node* e) {
  if (e == nullptr) return nullptr;
  ExprMgr* em = exprs_of(ctx->env);
  SymbTable* st = BaseEnc_get_symb_table(ctx->encoder);
  const int type = node_get_type(e);
  if (type == OR) return ExprMgr_or(em, structural_inline(ctx, node_get_left(e)), structural_inline(ctx, node_get_right(e)));
  if (type != AND && type != QE_EXISTS) return e;
  Node* body = type == QE_EXISTS ? node_get_right(e) : e;
  // The inliner knows the model's expressions only.
  if (!structural_is_quantifier_free(body)) return e;
  SexpInliner* inliner = SexpInliner_create(st, ctx->params.inlining_value);
  SexpInlinerResult* res = SexpInliner_inline(inliner, body, nullptr);
  Node* result;
  if (type == AND) {
    result = SexpInlinerResult_get_result(res);
  } else {
    Set_t bound = structural_get_vars(ctx, node_get_left(e));
    std::unordered_map<Node*, Node*> defining;  // variable -> its equality
    std::vector<Node*> work;
    Set_t eqs = SexpInlinerResult_get_equivalences(res);
    for (Set_Iterator_t it = Set_first_iter(eqs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* m = Expr_simplify(em, st, Set_get_member(eqs, it));
      Node* var = node_get_left(m);
      defining[var] = m;
      if (!Set_is_member(bound, var)) work.push_back(var);
    }
    Node* inv = ExprMgr_true(em);
    Set_t invs = SexpInlinerResult_get_invariants(res);
    for (Set_Iterator_t it = Set_first_iter(invs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      inv = ExprMgr_and(em, inv, Set_get_member(invs, it));
    }
    Node* f = ExprMgr_true(em);
    std::unordered_map<Node*, bool> handled;
    while (!work.empty()) {
      Node* y = work.back();
      work.pop_back();
      if (!handled.emplace(y, true).second) continue;
      auto found = defining.find(y);
      if (found == defining.end()) continue;
      f = ExprMgr_and(em, f, found->second);
      Set_t deps = Compile_get_expr_dependencies(st, found->second, nullptr, VFT_CNIF, true);
      for (Set_Iterator_t it = Set_first_iter(deps); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        if (handled.count(Set_get_member(deps, it)) == 0) work.push_back(Set_get_member(deps, it));
      }
      Set_release(deps);
    }
    result = NodeMgr_find_node(nodes_of(ctx->env), QE_EXISTS, node_get_left(e),
                               ExprMgr_and(em, SexpInlinerResult_get_inlined_expr(res), ExprMgr_and(em, inv, f)));
  }
  SexpInlinerResult_destroy(res);
  SexpInliner_destroy(inliner);
  return result;
}

// --- conversions ---

Node* boolean_constant_term_to_node(PellumEnv* env, qsol_env lib, qsol_term term) {
  ExprMgr* em = exprs_of(env);
  if (qsol_term_is_false(lib, term)) return ExprMgr_false(em);
  if (qsol_term_is_true(lib, term)) return ExprMgr_true(em);
  ErrorMgr_report_error(errors_of(env), "boolean_constant_term_to_node() called with a not boolean-constant term");
}

qsol_term structural_real_constant_to_term(PellumEnv* env, qsol_env lib, Node* constant) {
  switch (node_get_type(constant)) {
    case NUMBER_FRAC: {
      // "f'n/d" is the fraction n/d.
      const char* text = UString_get_text(reinterpret_cast<UString*>(node_get_left(constant)));
      return qsol_make_number(lib, text + 2);
    }
    case NUMBER_EXP: {
      // The library reads decimals and fractions: m.d e k as a fraction.
      const std::string text = UString_get_text(reinterpret_cast<UString*>(node_get_left(constant)));
      const size_t e = text.find_first_of("eE");
      std::string mantissa = text.substr(0, e);
      long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
      const size_t dot = mantissa.find('.');
      if (dot != std::string::npos) {
        exponent -= static_cast<long>(mantissa.size() - dot - 1);
        mantissa.erase(dot, 1);
      }
      if (exponent > 4096 || exponent < -4096) {
        ErrorMgr_report_error(errors_of(env), "Real constant out of range: %s", text.c_str());
      }
      const std::string zeros(static_cast<size_t>(exponent < 0 ? -exponent : exponent), '0');
      const std::string exact = exponent >= 0 ? mantissa + zeros : mantissa + "/1" + zeros;
      return qsol_make_number(lib, exact.c_str());
    }
    case NUMBER_REAL: {
      const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), constant));
      qsol_term t = qsol_make_number(lib, text != nullptr ? text.get() : "");
      return t;
    }
    default: ErrorMgr_report_error(errors_of(env), "Unknown real constant found, this is a bug!");
  }
}

Node* structural_number_term_to_node(PellumEnv* env, qsol_term term) {
  char* text = qsol_term_repr(term);
  std::string digits = text != nullptr ? text : "";
  qsol_free(text);
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  // Fraction constants are written n/d.
  if (digits.find('/') == std::string::npos) digits.append("/1");
  NodeMgr* nm = nodes_of(env);
  UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), ("f'" + digits).c_str());
  Node* constant = NodeMgr_find_node(nm, NUMBER_FRAC, node_from_ptr(s), nullptr);
  return negative ? NodeMgr_find_node(nm, UMINUS, constant, nullptr) : constant;
}

bool structural_is_boolean(SymbTable* st, Node* e) {
  SymbType* t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
  return t != nullptr && SymbType_is_boolean(t);
}

bool structural_is_real(SymbTable* st, Node* e) {
  SymbType* t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
  return t != nullptr && SymbType_is_real(t);
}

bool structural_is_real_constant(Node* e) {
  const int type = node_get_type(e);
  return type == NUMBER_FRAC || type == NUMBER_REAL || type == NUMBER_EXP;
}

void structural_print_cluster_list(StructuralAbstraction* ctx, Node* e) {
  DDMgr* dd = BddEnc_get_dd_manager(ctx->bdd_enc);
  std::vector<Node*> conjuncts;
  std::function<void(Node*)> split = [&](Node* c) {
    if (node_get_type(c) == AND) {
      split(node_get_left(c));
      split(node_get_right(c));
    } else {
      conjuncts.push_back(c);
    }
  };
  split(e);
  std::vector<BddHandle> clusters;
  for (Node* c : conjuncts) {
    BddHandle b(dd, BddEnc_expr_to_bdd(ctx->bdd_enc, c, nullptr));
    if (!b.is_true()) clusters.push_back(std::move(b));
  }
  if (clusters.empty()) clusters.push_back(BddHandle::one(dd));
  StreamMgr* streams = PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER);
  int k = 0;
  for (const BddHandle& b : clusters)
    StreamMgr_print_output(streams, "cluster %d\t:\tsize %d\n", k++, bdd_size(dd, b.get()));
}
