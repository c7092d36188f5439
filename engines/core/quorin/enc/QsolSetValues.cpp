// Sets of values as the SMT encoding takes them.
//
// A set on the right of an assignment or an equality ("next(x) := {x, x + 1}",
// "init(a) := {FALSE, TRUE}", "x in 1..3", a set in a branch of a case) means
// "one of these values". The solver has no set terms, so membership is
// spelled out: x in (c ? A : B) is c ? x in A : x in B, x in A union B is
// x in A | x in B, x in lo..hi is lo <= x & x <= hi, and a set inside an
// operand (x + {0, 1}) is split at its first union: x in f({a, b}) is
// x in f(a) | x in f(b). What remains is a plain equality.
#include <unordered_map>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

class SetValues {
 public:
  SetValues(NodeMgr* nm, SymbTable* st, std::unordered_map<Node*, bool>* memo = nullptr)
      : nm_(nm), st_(st), memo_(memo != nullptr ? *memo : own_memo_) {}

  // Whether v, in a value position, holds a set of values.
  bool has_set(Node* v) {
    if (v == nullptr) return false;
    auto found = memo_.find(v);
    if (found != memo_.end()) return found->second;
    bool result = false;
    switch (node_get_type(v)) {
      case UNION: case TWODOTS: result = true; break;
      case CASE: case IFTHENELSE:
        result = node_get_type(car(v)) == COLON && (has_set(cdr(car(v))) || has_set(cdr(v)));
        break;
      case ATOM: case DOT: case ARRAY: {
        Node* body = define_body(v);
        result = body != nullptr && has_set(body);
        break;
      }
      case PLUS: case MINUS: case TIMES: case DIVIDE: case MOD: case UMINUS: case NOT: case AND: case OR:
      case XOR: case XNOR: case IMPLIES: case IFF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
      case LSHIFT: case RSHIFT: case CONCATENATION: case CAST_BOOL: case CAST_WORD1: case CAST_TOINT:
      case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND: case WRESIZE: case FLOOR:
        result = has_set(car(v)) || has_set(cdr(v));
        break;
      default: break;
    }
    memo_[v] = result;
    return result;
  }

  // The condition that x takes one of the values of v.
  Node* membership(Node* x, Node* v) {
    switch (node_get_type(v)) {
      case UNION: return find(OR, membership(x, car(v)), membership(x, cdr(v)));
      case TWODOTS: return find(AND, find(LE, car(v), x), find(LE, x, cdr(v)));
      case CASE: case IFTHENELSE: {
        Node* branch = car(v);
        if (node_get_type(branch) != COLON) break;
        return find(node_get_type(v), find(COLON, car(branch), membership(x, cdr(branch))), membership(x, cdr(v)));
      }
      case FAILURE: return v;
      default: break;
    }
    if (!has_set(v)) return find(EQUAL, x, v);
    Node* body = define_body(v);
    if (body != nullptr) return membership(x, body);
    Node* first = nullptr;
    Node* second = nullptr;
    if (!split(v, &first, &second)) return find(EQUAL, x, v);
    return find(OR, membership(x, first), membership(x, second));
  }

  // The expression with its memberships and set-valued equalities spelled
  // out; only boolean connectives and cases are descended.
  Node* rewrite(Node* e) {
    if (e == nullptr) return e;
    switch (node_get_type(e)) {
      case SETIN: return membership(strip_init(car(e)), cdr(e));
      case EQDEF: case EQUAL:
        return has_set(cdr(e)) ? membership(strip_init(car(e)), cdr(e)) : e;
      case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR: case CASE: case IFTHENELSE: case COLON:
        return find(node_get_type(e), rewrite(car(e)), rewrite(cdr(e)));
      default: return e;
    }
  }

 private:
  Node* find(int type, Node* l, Node* r) { return NodeMgr_find_node(nm_, type, l, r); }

  static Node* strip_init(Node* x) { return node_get_type(x) == SMALLINIT ? car(x) : x; }

  Node* define_body(Node* v) {
    if (st_ == nullptr || !SymbTable_is_symbol_define(st_, v)) return nullptr;
    return SymbTable_get_define_expanded_body(st_, v);
  }

  // v with its first set of values replaced by the set's left part (first)
  // and by its right part (second); false when v holds no union.
  bool split(Node* v, Node** first, Node** second) {
    if (v == nullptr || !has_set(v)) return false;
    const int type = node_get_type(v);
    if (type == UNION) {
      *first = car(v);
      *second = cdr(v);
      return true;
    }
    if (type == TWODOTS) {
      // a range of constants inside an operand: its first value, and the rest
      Node* lo = car(v);
      Node* hi = cdr(v);
      if (lo == nullptr || hi == nullptr || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER) return false;
      const int low = node_get_int(lo);
      const int high = node_get_int(hi);
      if (low > high) return false;
      *first = lo;
      if (low == high) {
        *second = lo;
        return true;
      }
      Node* next = NodeMgr_find_node(nm_, NUMBER, node_from_int(low + 1), nullptr);
      *second = low + 1 == high ? next : find(TWODOTS, next, hi);
      return true;
    }
    if (type == ATOM || type == DOT || type == ARRAY) {
      Node* body = define_body(v);
      return body != nullptr && split(body, first, second);
    }
    if (type == CASE || type == IFTHENELSE) {
      Node* branch = car(v);
      Node* a = nullptr;
      Node* b = nullptr;
      if (split(cdr(branch), &a, &b)) {
        *first = find(type, find(COLON, car(branch), a), cdr(v));
        *second = find(type, find(COLON, car(branch), b), cdr(v));
        return true;
      }
      if (!split(cdr(v), &a, &b)) return false;
      *first = find(type, branch, a);
      *second = find(type, branch, b);
      return true;
    }
    Node* a = nullptr;
    Node* b = nullptr;
    if (split(car(v), &a, &b)) {
      *first = find(type, a, cdr(v));
      *second = find(type, b, cdr(v));
      return true;
    }
    if (!split(cdr(v), &a, &b)) return false;
    *first = find(type, car(v), a);
    *second = find(type, car(v), b);
    return true;
  }

  NodeMgr* nm_;
  SymbTable* st_;
  std::unordered_map<Node*, bool> own_memo_;
  std::unordered_map<Node*, bool>& memo_;  // values known to hold a set, or not
};

}  // namespace

bool QsolEnc_value_has_set(QsolEnc* self, NodeMgr* nm, Node* value) {
  return SetValues(nm, self->symb_table(), &self->set_value_memo).has_set(value);
}

Node* QsolEnc_set_membership(NodeMgr* nm, SymbTable* st, Node* x, Node* value) {
  return SetValues(nm, st).membership(x, value);
}

Node* QsolEnc_without_set_values(NodeMgr* nm, SymbTable* st, Node* expr) {
  return SetValues(nm, st).rewrite(expr);
}
