// BDD encoder: the BDD of a plain boolean assignment, made without the
// evaluator's ADDs.
//
// A model's relation is a chain of one assignment per variable, and most
// assignments of a boolean variable read only boolean variables through
// case expressions and value sets:
//   next(x) := case x : TRUE; TRUE : {TRUE, FALSE}; esac;   init(x) := FALSE;
// The evaluator makes each of them through its memo, its use counts and an
// ADD of value sets, several microseconds an assignment. Here an
// expression of that shape is read as two BDDs, where it may be TRUE and
// where it may be FALSE, and the assignment x := e is the function
//   (x & e may be TRUE) | (!x & e may be FALSE),
// the one the evaluator's membership test gives: with complement edges the
// same function is the same diagram, whichever road made it.
//
// The shapes read: TRUE, FALSE, a boolean variable of the encoding (its
// flat name), next() of an encoded state variable, unions of such values,
// case and if-then-else chains whose conditions are single boolean values
// (a constant condition takes one branch only, as the evaluator does), and
// assignments (init, next or invariant) of a boolean variable. Anything
// else, an expression of more than a few hundred nodes, a case that can
// reach its failure, and every evaluation whose side effects differ from
// none (a verbose log, dynamic reordering, a care condition, a constant
// required) leaves it to the evaluator. So do negations: the evaluator
// keeps the last one it met as the context of its error messages.
#include <optional>

#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/utils/BddEncCache.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/RangeCheck.h"

namespace {

constexpr int kMostNodes = 256;

// The values an expression may take: TRUE where `may_true`, FALSE where
// `may_false`, or, when that is null, where `may_true` is not (one value
// everywhere); `set` when it is a set of values (read only where a set may
// stand: a case's values and an assignment's right side).
struct PlainValue {
  BddHandle may_true;
  BddHandle may_false;
  bool set = false;
};

class PlainWalk {
 public:
  explicit PlainWalk(BddEnc* enc)
      : enc_(enc), dd_(BddEnc_get_dd_manager(enc)), m_(*DDMgr_get_dd_manager(dd_)), st_(BaseEnc_get_symb_table(enc)) {}

  std::optional<PlainValue> of(Node* e) {
    if (e == nullptr || ++visited_ > kMostNodes) return std::nullopt;
    switch (node_get_type(e)) {
      case TRUEEXP: return PlainValue{BddHandle::one(dd_), BddHandle(), false};
      case FALSEEXP: return PlainValue{BddHandle::zero(dd_), BddHandle(), false};
      case ATOM:
      case DOT: return variable(e);
      case NEXT: return next(e);
      case UNION: {
        std::optional<PlainValue> a = of(car(e));
        if (!a) return std::nullopt;
        std::optional<PlainValue> b = of(cdr(e));
        if (!b) return std::nullopt;
        std::optional<BddHandle> t = made(m_.bdd_or(a->may_true.get(), b->may_true.get()));
        if (!t) return std::nullopt;
        const BddHandle af = may_false(*a), bf = may_false(*b);
        std::optional<BddHandle> f = made(m_.bdd_or(af.get(), bf.get()));
        if (!f) return std::nullopt;
        return PlainValue{std::move(*t), std::move(*f), true};
      }
      case CASE:
      case IFTHENELSE: return chain(e);
      case EQDEF: return assignment(e);
      default: return std::nullopt;
    }
  }

 private:
  // A result of the manager (referenced), or none when it gave none.
  std::optional<BddHandle> made(bdd_ptr r) {
    if (r == nullptr) return std::nullopt;
    return BddHandle(dd_, r);
  }
  BddHandle may_false(const PlainValue& v) const { return v.may_false.null() ? !v.may_true : v.may_false; }

  // The BDD of an encoded bit whose ADD is the projection of its index.
  std::optional<PlainValue> projection(add_ptr var) {
    if (var == nullptr) return std::nullopt;
    const AddHandle held(dd_, var);
    if (add_is_leaf(dd_, var) || !add_is_true(dd_, add_then(dd_, var)) || !add_is_false(dd_, add_else(dd_, var)))
      return std::nullopt;
    std::optional<BddHandle> v = made(m_.ithvar(dd::node_index(var)));
    if (!v) return std::nullopt;
    return PlainValue{std::move(*v), BddHandle(), false};
  }

  std::optional<PlainValue> variable(Node* e) {
    Node* s = boolean_variable(e);
    if (s == nullptr) return std::nullopt;
    return projection(bdd_enc_get_symbol_add(enc_, s, BDD_ENC_VARIABLE));
  }

  std::optional<PlainValue> next(Node* e) {
    BddEncCache* cache = enc_->cache;
    if (!BddEncCache_is_var_encoded(cache, e)) return std::nullopt;
    return projection(BddEncCache_lookup_var(cache, e));
  }

  // The declared boolean variable a name resolves to, or null.
  Node* boolean_variable(Node* name) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st_, name, nullptr);
    if (SymbLookup_is_error(lookup) || SymbLookup_is_undefined(lookup) || !SymbLookup_is_var(lookup)) return nullptr;
    Node* s = SymbLookup_get_resolved_name(lookup);
    if (s == nullptr || !SymbTable_is_symbol_declared(st_, s) || !SymbTable_is_symbol_var(st_, s) ||
        !SymbTable_is_var_bool(st_, s))
      return nullptr;
    return s;
  }

  std::optional<PlainValue> condition(Node* c) {
    std::optional<PlainValue> k = of(c);
    if (!k || k->set) return std::nullopt;
    return k;
  }

  std::optional<PlainValue> chain(Node* e) {
    if (car(e) == nullptr || node_get_type(car(e)) != COLON) return std::nullopt;
    std::optional<PlainValue> k = condition(car(car(e)));
    if (!k) return std::nullopt;
    if (k->may_true.is_true()) return of(cdr(car(e)));
    if (k->may_true.is_false()) return of(cdr(e));
    std::optional<PlainValue> then_v = of(cdr(car(e)));
    if (!then_v) return std::nullopt;
    std::optional<PlainValue> else_v = of(cdr(e));
    if (!else_v) return std::nullopt;
    const bdd_ptr c = k->may_true.get();
    std::optional<BddHandle> t = made(m_.bdd_ite(c, then_v->may_true.get(), else_v->may_true.get()));
    if (!t) return std::nullopt;
    if (!then_v->set && !else_v->set) return PlainValue{std::move(*t), BddHandle(), false};
    const BddHandle tf = may_false(*then_v), ef = may_false(*else_v);
    std::optional<BddHandle> f = made(m_.bdd_ite(c, tf.get(), ef.get()));
    if (!f) return std::nullopt;
    return PlainValue{std::move(*t), std::move(*f), true};
  }

  // x := v is (x & v may be TRUE) | (!x & v may be FALSE).
  std::optional<PlainValue> assignment(Node* e) {
    Node* lhs = car(e);
    if (lhs == nullptr) return std::nullopt;
    const int kind = node_get_type(lhs);
    Node* var = kind == NEXT || kind == SMALLINIT ? car(lhs) : lhs;
    if (var == nullptr || (node_get_type(var) != ATOM && node_get_type(var) != DOT)) return std::nullopt;
    Node* name = boolean_variable(var);
    if (name == nullptr || SymbType_get_tag(SymbTable_get_var_type(st_, name)) != SYMB_TYPE_BOOLEAN)
      return std::nullopt;
    std::optional<PlainValue> assigned = condition(kind == SMALLINIT ? var : lhs);
    if (!assigned) return std::nullopt;
    std::optional<PlainValue> value = of(cdr(e));
    if (!value) return std::nullopt;
    const BddHandle value_false = may_false(*value);
    std::optional<BddHandle> r = made(m_.bdd_ite(assigned->may_true.get(), value->may_true.get(), value_false.get()));
    if (!r) return std::nullopt;
    return PlainValue{std::move(*r), BddHandle(), false};
  }

  BddEnc* enc_;
  DDMgr* dd_;
  dd::Manager& m_;
  SymbTable* st_;
  int visited_ = 0;
};

}  // namespace

bdd_ptr bdd_enc_plain_boolean(BddEnc* self, Node* expr) {
  int method = 0;
  if (self->constant_required || bdd_enc_verbose_above(self, 4) || dd_reordering_status(self->dd, &method) != 0 ||
      Utils_range_check_get_care(self->environment()) != nullptr)
    return nullptr;
  std::optional<PlainValue> v = PlainWalk(self).of(expr);
  if (!v || v->set) return nullptr;
  return v->may_true.release();
}
