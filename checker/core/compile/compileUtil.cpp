// Compile utilities on names and temporal formulas.
//
// The two formula rewritings walk the tree bottom-up and rebuild every
// visited node hash-consed, so a formula they leave alone comes back as the
// same node. Bounded operators G [l, h] p and the like become chains of X
// (future) or Y (past) steps; the simplifier removes repeated box or diamond
// operators, merges G a & G b and F a | F b, and absorbs inner operators of
// the same kind under a box over a conjunction or a diamond over a
// disjunction.
#include "checker/core/compile/compileUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

const char kSource[] = "core/compile/compileUtil";

Node* find(PellumEnv* env, int type, Node* left, Node* right) {
  return NodeMgr_find_node(nodes_of(env), type, left, right);
}

// Leaves of the rewritings: returned unchanged.
bool is_rewrite_leaf(const Node* n) {
  switch (node_get_type(n)) {
    case FAILURE:
    case BOOLEAN:
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
      return true;
    default:
      return false;
  }
}

bool is_bounded_temporal(const Node* n) {
  switch (node_get_type(n)) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
      break;
    default:
      return false;
  }
  const Node* range = node_get_right(n);
  return range != nullptr && node_get_type(range) == TWODOTS && node_get_left(range) != nullptr &&
         node_get_right(range) != nullptr && node_get_type(node_get_left(range)) == NUMBER &&
         node_get_type(node_get_right(range)) == NUMBER;
}

// The node over the given children: n itself when they are its own, so that
// a part the rewriting leaves alone keeps the node the parser made (and the
// line an error about it names).
Node* rebuilt(PellumEnv* env, Node* n, Node* left, Node* right) {
  if (left == node_get_left(n) && right == node_get_right(n)) return n;
  return find(env, node_get_type(n), left, right);
}

// A rewriting of one formula that remembers the result of every node it
// visits: the formulas it meets share their parts (an expanded bounded
// operator is a graph whose tree is exponentially larger).
class MemoRewriting {
 public:
  explicit MemoRewriting(PellumEnv* env) : env_(env) {}
  virtual ~MemoRewriting() = default;

 protected:
  Node* visit(Node* n) {
    if (n == nullptr || is_rewrite_leaf(n)) return n;
    auto found = memo_.find(n);
    if (found != memo_.end()) return found->second;
    Node* result = rewrite_node(n);
    memo_.emplace(n, result);
    return result;
  }
  virtual Node* rewrite_node(Node* n) = 0;

  PellumEnv* env_;

 private:
  std::unordered_map<Node*, Node*> memo_;
};

// The expansion of one formula. Results are remembered per node: the
// expansion shares the operand of a bounded operator between its steps, so
// a nested bounded operator is expanded once however often it is reached.
class BoundedExpansion : public MemoRewriting {
 public:
  explicit BoundedExpansion(PellumEnv* env) : MemoRewriting(env) {}

  Node* expand(Node* n) { return visit(n); }

 private:
  Node* rewrite_node(Node* n) override {
    const int type = node_get_type(n);
    if (type == CONTEXT) return rebuilt(env_, n, node_get_left(n), expand(node_get_right(n)));
    if (!is_bounded_temporal(n)) return rebuilt(env_, n, expand(node_get_left(n)), expand(node_get_right(n)));
    Node* p = expand(node_get_left(n));
    const Node* range = node_get_right(n);
    const int low = node_get_int(node_get_left(range));
    const int high = node_get_int(node_get_right(range));
    const long long span = high > low ? static_cast<long long>(high) - low : 0;
    const long long lead = low > 0 ? low : 0;
    count_steps(n, span + lead);
    const bool future = type == OP_GLOBAL || type == OP_FUTURE;
    const int step = future ? OP_NEXT : OP_PREC;
    const int conn = (type == OP_GLOBAL || type == OP_HISTORICAL) ? AND : OR;
    Node* r = p;
    for (long long i = 0; i < span; ++i) r = find(env_, conn, p, find(env_, step, r, nullptr));
    for (long long i = 0; i < lead; ++i) r = find(env_, step, r, nullptr);
    return r;
  }

  // Stops with a user error before a formula grows past the limit.
  void count_steps(Node* n, long long steps) {
    steps_ += steps;
    if (steps_ <= COMPILE_MAX_BOUNDED_STEPS) return;
    pellum_yylineno = node_get_lineno(n);
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER),
                          "The bounded temporal operators of the formula expand to more than %d steps\n",
                          COMPILE_MAX_BOUNDED_STEPS);
  }

  long long steps_ = 0;
};

bool is_box(int type) { return type == AG || type == OP_GLOBAL || type == OP_HISTORICAL; }
bool is_diamond(int type) { return type == EF || type == OP_FUTURE || type == OP_ONCE; }

// A box or diamond operator without a bound.
bool is_plain_modal(const Node* n) {
  if (n == nullptr || is_rewrite_leaf(n)) return false;
  const int type = node_get_type(n);
  return (is_box(type) || is_diamond(type)) && node_get_right(n) == nullptr;
}

bool has_op(const Node* n, int type) {
  return n != nullptr && !is_rewrite_leaf(n) && node_get_type(n) == type && node_get_right(n) == nullptr;
}

// The simplification of one formula, with the result of every node visited
// remembered: an expanded bounded operator is a graph whose tree is
// exponentially larger, and a merge or an absorption simplifies the node it
// builds again, which then meets only children already simplified.
class TemporalSimplifier : public MemoRewriting {
 public:
  explicit TemporalSimplifier(PellumEnv* env) : MemoRewriting(env) {}

  Node* simplify(Node* n) { return visit(n); }

 private:
  Node* rewrite_node(Node* n) override {
    const int type = node_get_type(n);
    if (type == CONTEXT) return rebuilt(env_, n, node_get_left(n), simplify(node_get_right(n)));
    if (is_plain_modal(n)) return simplify_modal(n);
    if (type == AND || type == OR) return simplify_connective(n);
    return rebuilt(env_, n, simplify(node_get_left(n)), simplify(node_get_right(n)));
  }

  Node* simplify_modal(Node* n) {
    const int op = node_get_type(n);
    Node* body = node_get_left(n);
    if (has_op(body, op)) return simplify(body);
    const int connective = is_box(op) ? AND : OR;
    if (body != nullptr && !is_rewrite_leaf(body) && node_get_type(body) == connective) {
      Node* l = simplify(node_get_left(body));
      Node* r = simplify(node_get_right(body));
      const bool strip_l = has_op(l, op);
      const bool strip_r = has_op(r, op);
      if (strip_l || strip_r) {
        Node* inner = find(env_, connective, strip_l ? node_get_left(l) : l, strip_r ? node_get_left(r) : r);
        return simplify(find(env_, op, inner, nullptr));
      }
      return rebuilt(env_, n, rebuilt(env_, body, l, r), nullptr);
    }
    Node* simplified = simplify(body);
    if (has_op(simplified, op)) return simplified;
    return rebuilt(env_, n, simplified, nullptr);
  }

  Node* simplify_connective(Node* n) {
    const int type = node_get_type(n);
    Node* l = simplify(node_get_left(n));
    Node* r = simplify(node_get_right(n));
    const bool mergeable = is_plain_modal(l) && is_plain_modal(r) && node_get_type(l) == node_get_type(r) &&
                           (type == AND ? is_box(node_get_type(l)) : is_diamond(node_get_type(l)));
    if (mergeable) {
      const int op = node_get_type(l);
      return simplify(find(env_, op, find(env_, type, node_get_left(l), node_get_left(r)), nullptr));
    }
    return rebuilt(env_, n, l, r);
  }
};

void log_result(PellumEnv* env, Node* input, Node* output, const char* unchanged, const char* changed) {
  if (!opt_verbose_level_above(env, 6)) return;
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (output == input) {
    Logger_log(logger, "%s", unchanged);
  } else {
    Logger_nlog(logger, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), changed, output);
  }
}

std::string printed(PellumEnv* env, Node* expr) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), expr));
  return text != nullptr ? text.get() : "";
}

Node* symbol_from_expr(PellumEnv* env, Node* expr, const char* prefix, const char* suffix, bool may_requote) {
  std::string text = printed(env, expr);
  const bool has_affix = (prefix != nullptr && prefix[0] != '\0') || (suffix != nullptr && suffix[0] != '\0');
  const bool unquoted = has_affix && !text.empty() && text[0] == '"';
  if (unquoted) text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
  const char* pre = prefix != nullptr ? prefix : "";
  const char* suf = suffix != nullptr ? suffix : "";
  const std::size_t size = std::strlen(pre) + text.size() + std::strlen(suf) + 1;
  std::string buffer(size, '\0');
  const int written = std::snprintf(buffer.data(), size, "%s%s%s", pre, text.c_str(), suf);
  PELLUM_CHECK_SNPRINTF(written, size, kSource);
  Node* atom = Compile_make_atom(env, buffer.c_str());
  if (unquoted && may_requote) return symbol_from_expr(env, atom, "\"", "\"", false);
  return atom;
}

}  // namespace

Node* Compile_make_atom(PellumEnv* env, const char* text) {
  if (env == nullptr || text == nullptr) PELLUM_INVALID_CODE("Compile_make_atom");
  UString* interned = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text);
  return Compile_make_atom_from_ustring(env, interned);
}

Node* Compile_make_atom_from_ustring(PellumEnv* env, UString* text) {
  if (env == nullptr || text == nullptr) PELLUM_INVALID_CODE("Compile_make_atom_from_ustring");
  return find(env, ATOM, node_from_ptr(text), nullptr);
}

bool sym_names_are_equal(PellumEnv* env, Node* a, Node* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM: {
      const auto* sa = node_to_ptr<UString>(node_get_left(a));
      const auto* sb = node_to_ptr<UString>(node_get_left(b));
      return sa == sb || std::strcmp(UString_get_text(sa), UString_get_text(sb)) == 0;
    }
    case DOT:
      return sym_names_are_equal(env, node_get_left(a), node_get_left(b)) &&
             sym_names_are_equal(env, node_get_right(a), node_get_right(b));
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Invalid case %d in sym_names_are_equal",
                              node_get_type(a));
  }
}

Node* Compile_Util_symbol_from_expr(PellumEnv* env, Node* expr, const char* prefix, const char* suffix) {
  if (env == nullptr) PELLUM_INVALID_CODE("Compile_Util_symbol_from_expr");
  return symbol_from_expr(env, expr, prefix, suffix, true);
}

Node* Compile_expand_bounded_temporal_operators(PellumEnv* env, Node* formula) {
  if (env == nullptr) PELLUM_INVALID_CODE("Compile_expand_bounded_temporal_operators");
  Node* result = BoundedExpansion(env).expand(formula);
  log_result(env, formula, result, "-- No bounded operators have been rewritten\n",
             "-- The rewritten formula is: \"%N\"\n");
  return result;
}

Node* Compile_simplify_temporal_formula(PellumEnv* env, Node* formula) {
  if (env == nullptr) PELLUM_INVALID_CODE("Compile_simplify_temporal_formula");
  Node* result = TemporalSimplifier(env).simplify(formula);
  log_result(env, formula, result, "-- No simplification occured\n", "-- The simplified formula is: \"%N\"\n");
  return result;
}
