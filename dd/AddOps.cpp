// ADD operations.  ADD leaves hold client values (expression pointers or
// integers); 0-1 ADDs have the TRUE and FALSE leaves, and the client's
// FAILURE leaves, which the boolean operations let through.  The apply and
// abstraction take a leaf operator with a data pointer; the operator's
// address is their computed-table tag (plus one for the abstraction).  The
// conversions between BDDs and ADDs, the if-then with an undefined leaf, the
// first defined leaf, the leaf walk and the ADD cube difference live here
// too.  All recursions return nullptr on failure and propagate it.
#include <algorithm>
#include <unordered_set>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

using detail::cofactors;

namespace {
// ADD arguments must be present and never complemented.
bool null_arg(Manager& m, const char* fn, const char* arg, Ref r) {
  // Several recursions below read f->then_ and f->else_ straight from the handle, which works only
  // while the complement bit is clear.
  if (r && !is_complement(r)) return false;
  std::fprintf(m.err(), "dd::Manager::%s: argument %s is %s\n", fn, arg, r ? "a complemented (BDD) handle" : "null");
  return true;
}
bool null_bdd_arg(Manager& m, const char* fn, const char* arg, Ref r) {
  if (r) return false;
  std::fprintf(m.err(), "dd::Manager::%s: argument %s is null\n", fn, arg);
  return true;
}

// The apply scheme: split on the top variable of f and g, combine by rec.
template <class Rec>
Ref split2(Manager& m, Ref f, Ref g, Rec rec) {
  // The smaller level is nearer the root. An operand that does not branch there is its own
  // cofactor on both sides, so f and g may test different variables.
  int top = std::min(m.level(f), m.level(g));
  Ref ft, fe, gt, ge;
  cofactors(m, f, top, ft, fe);
  cofactors(m, g, top, gt, ge);
  Ref t = rec(ft, gt);
  if (!t) return nullptr;
  Ref e = rec(fe, ge);
  if (!e) return nullptr;
  return m.unique(static_cast<unsigned>(m.invperm(top)), t, e);
}

// Boolean operations on 0-1 ADDs.
enum class BoolOp { And, Or, Xor };

Ref bool_rec(Manager& m, BoolOp op, Ref f, Ref g) {
  Ref T = m.add_true(), F = m.add_false();
  auto failure = [&](Ref x) { return is_leaf(x) && x != T && x != F && m.is_failure_value(Manager::leaf_value(x)); };
  auto bad_leaf = [&](Ref x) { return is_leaf(x) && x != T && x != F && !failure(x); };
  switch (op) {
    case BoolOp::Or:
      // The dominating value is tested first, so TRUE wins even over a FAILURE or a non-boolean
      // leaf; FALSE does the same in the conjunction.
      if (g == T || f == T) return T;
      if (g == F || f == g) return f;
      if (f == F) return g;
      // A FAILURE passes on only against a leaf: where the other operand
      // still branches, its TRUE values decide the disjunction.
      if (failure(f) && is_leaf(g)) return f;
      if (failure(g) && is_leaf(f)) return g;
      if (bad_leaf(f)) return m.report_type_error(Manager::leaf_value(f)), nullptr;
      if (bad_leaf(g)) return m.report_type_error(Manager::leaf_value(g)), nullptr;
      break;
    case BoolOp::And:
      if (g == F || f == F) return F;
      if (g == T || f == g) return f;
      if (f == T) return g;
      // Example: FAILURE and (x ? TRUE : FALSE) is split on x; the then side gives FAILURE, the
      // else side FALSE, so the result is x ? FAILURE : FALSE.
      if (failure(f) && is_leaf(g)) return f;  // as in a disjunction
      if (failure(g) && is_leaf(f)) return g;
      if (bad_leaf(f)) return m.report_type_error(Manager::leaf_value(f)), nullptr;
      if (bad_leaf(g)) return m.report_type_error(Manager::leaf_value(g)), nullptr;
      break;
    case BoolOp::Xor:
      if (f == T && g == T) return F;
      if (f == F) return g;
      if (g == F) return f;
      if (f == g) return F;
      // No value of the other operand can decide an exclusive or, so a FAILURE is the result at
      // once, even where the other side still branches.
      if (failure(f)) return f;
      if (failure(g)) return g;
      if (is_leaf(f) && is_leaf(g)) {
        if (bad_leaf(f)) return m.report_type_error(Manager::leaf_value(f)), nullptr;
        if (bad_leaf(g)) return m.report_type_error(Manager::leaf_value(g)), nullptr;
      }
      break;
  }
  // All three operations are commutative, so a fixed operand order lets (f, g) and (g, f) share
  // one cache entry.
  if (f < g) std::swap(f, g);  // the larger address first
  uintptr_t tag = op == BoolOp::And ? detail::kAddAnd : op == BoolOp::Or ? detail::kAddOr : detail::kAddXor;
  if (Ref r = m.cache_lookup(tag, f, g, nullptr)) return r;
  Ref r = split2(m, f, g, [&](Ref a, Ref b) { return bool_rec(m, op, a, b); });
  if (r) m.cache_insert(tag, f, g, nullptr, r);
  return r;
}
}  // namespace

Ref Manager::add_and(Ref f, Ref g) {
  if (null_arg(*this, "add_and", "f", f) || null_arg(*this, "add_and", "g", g)) return nullptr;
  return restartable([&] { return bool_rec(*this, BoolOp::And, f, g); });
}

Ref Manager::add_or(Ref f, Ref g) {
  if (null_arg(*this, "add_or", "f", f) || null_arg(*this, "add_or", "g", g)) return nullptr;
  return restartable([&] { return bool_rec(*this, BoolOp::Or, f, g); });
}

Ref Manager::add_xor(Ref f, Ref g) {
  if (null_arg(*this, "add_xor", "f", f) || null_arg(*this, "add_xor", "g", g)) return nullptr;
  return restartable([&] { return bool_rec(*this, BoolOp::Xor, f, g); });
}

Ref Manager::add_not(Ref f) {
  if (null_arg(*this, "add_not", "f", f)) return nullptr;
  return restartable([&] { return bool_rec(*this, BoolOp::Xor, one_, f); });
}

// ------------------------------------------------------------------ ite

Ref Manager::add_ite_rec(Ref f, Ref g, Ref h) {
  if (f == one_) return g;
  if (f == add_false_) return h;
  // Equal branches make the condition irrelevant, so this comes before the check of its leaf: a
  // non-boolean leaf f is reported only when g and h differ.
  if (g == h) return g;
  if (is_leaf(f)) {
    if (is_failure_value(leaf_value(f))) return f;
    report_type_error(leaf_value(f));
    return nullptr;
  }
  if (g == one_ && h == add_false_) return f;
  if (Ref r = cache_lookup(detail::kAddIte, f, g, h)) return r;
  int top = detail::min3(level(f), level(g), level(h));
  Ref ft, fe, gt, ge, ht, he;
  cofactors(*this, f, top, ft, fe);
  cofactors(*this, g, top, gt, ge);
  cofactors(*this, h, top, ht, he);
  Ref t = add_ite_rec(ft, gt, ht);
  if (!t) return nullptr;
  Ref e = add_ite_rec(fe, ge, he);
  if (!e) return nullptr;
  Ref r = unique(invperm_[top], t, e);
  cache_insert(detail::kAddIte, f, g, h, r);
  return r;
}

Ref Manager::add_ite(Ref f, Ref g, Ref h) {
  if (null_arg(*this, "add_ite", "f", f) || null_arg(*this, "add_ite", "g", g) ||
      null_arg(*this, "add_ite", "h", h))
    return nullptr;
  return restartable([&] { return add_ite_rec(f, g, h); });
}

// ---------------------------------------------------------- conversions

namespace {
// The two leaves are not part of the cache key, so each leaf pair needs a tag of its own, as the
// two callers give it.
Ref to_add_rec(Manager& m, Ref f, Ref t_leaf, Ref f_leaf, uintptr_t tag) {
  if (f == m.one()) return t_leaf;
  if (f == m.logic_zero()) return f_leaf;
  if (Ref r = m.cache_lookup(tag, f, nullptr, nullptr)) return r;
  Node* n = regular(f);
  bool c = is_complement(f);
  // The complement bit moves down to the children and is used up at the constants, since ADD nodes
  // carry none. For f = !x the stored node x has children one and zero; flipped, they give f_leaf
  // on the then side and t_leaf on the else side.
  Ref t = to_add_rec(m, complement_if(n->then_, c), t_leaf, f_leaf, tag);
  Ref e = to_add_rec(m, complement_if(n->else_, c), t_leaf, f_leaf, tag);
  Ref r = m.unique(n->index, t, e);
  m.cache_insert(tag, f, nullptr, nullptr, r);
  return r;
}

Ref to_bdd_rec(Manager& m, Ref f) {
  if (f == m.add_true()) return m.one();
  if (f == m.add_false()) return m.logic_zero();
  if (is_leaf(f)) {
    std::fprintf(m.err(), "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.\n");
    return nullptr;
  }
  if (Ref r = m.cache_lookup(detail::kAddToBdd, f, nullptr, nullptr)) return r;
  Ref t = to_bdd_rec(m, f->then_);
  if (!t) return nullptr;
  Ref e = to_bdd_rec(m, f->else_);
  if (!e) return nullptr;
  Ref r = m.unique(f->index, t, e);
  m.cache_insert(detail::kAddToBdd, f, nullptr, nullptr, r);
  return r;
}
}  // namespace

Ref Manager::bdd_to_add(Ref f) {
  if (null_bdd_arg(*this, "bdd_to_add", "f", f)) return nullptr;
  return restartable([&] { return to_add_rec(*this, f, one_, add_false_, detail::kBddToAdd); });
}

Ref Manager::bdd_to_01_add(Ref f) {
  if (null_bdd_arg(*this, "bdd_to_01_add", "f", f)) return nullptr;
  return restartable([&] { return to_add_rec(*this, f, number_one_, number_zero_, detail::kBddTo01); });
}

Ref Manager::add_to_bdd(Ref f) {
  if (null_arg(*this, "add_to_bdd", "f", f)) return nullptr;
  return restartable([&] { return to_bdd_rec(*this, f); });
}

// ---------------------------------------------------- apply, abstraction

Ref Manager::apply_rec(LeafOp op, Ref f, Ref g, void* data) {
  // op sees only pairs of leaves, and a null value from it means failure. Nothing is known about
  // op, so there are no shortcuts for equal or constant operands.
  if (is_leaf(f) && is_leaf(g)) {
    Value v = op(leaf_value(f), leaf_value(g), data);
    return v ? leaf_inter(v) : nullptr;
  }
  // The key holds op, f and g but not data, so an operator must return the same value for the same
  // leaves whatever data it is given. The operands keep their order, as op need not be
  // commutative.
  uintptr_t tag = reinterpret_cast<uintptr_t>(op);
  if (Ref r = cache_lookup(tag, f, g, nullptr)) return r;
  Ref r = split2(*this, f, g, [&](Ref a, Ref b) { return apply_rec(op, a, b, data); });
  if (r) cache_insert(tag, f, g, nullptr, r);
  return r;
}

Ref Manager::add_apply(LeafOp op, Ref f, Ref g, void* data) {
  if (!op) {
    std::fprintf(err(), "dd::Manager::add_apply: argument op is null\n");
    return nullptr;
  }
  if (null_arg(*this, "add_apply", "f", f) || null_arg(*this, "add_apply", "g", g)) return nullptr;
  return restartable([&] { return apply_rec(op, f, g, data); });
}

namespace {
Ref abstract_rec(Manager& m, LeafOp op, Ref f, Ref cube, void* data) {
  // FALSE is returned without calling op, even while cube variables remain; a leaf cube means
  // nothing is left to abstract.
  if (f == m.add_false() || is_leaf(cube)) return f;
  // f does not test the top cube variable, so both its cofactors equal f and op combines the
  // result with itself. Summing the leaf 3 over two variables thus gives 6 and then 12.
  if (m.level(f) > m.level(cube)) {
    Ref b = abstract_rec(m, op, f, cube->then_, data);
    if (!b) return nullptr;
    return m.apply_rec(op, b, b, data);
  }
  uintptr_t tag = reinterpret_cast<uintptr_t>(op) + 1;
  if (Ref r = m.cache_lookup(tag, f, cube, nullptr)) return r;
  Ref r;
  // The cube variable disappears here: with addition, x ? 2 : 5 abstracted over x becomes 7.
  if (f->index == cube->index) {
    Ref t = abstract_rec(m, op, f->then_, cube->then_, data);
    if (!t) return nullptr;
    Ref e = abstract_rec(m, op, f->else_, cube->then_, data);
    if (!e) return nullptr;
    r = m.apply_rec(op, t, e, data);
  } else {
    Ref t = abstract_rec(m, op, f->then_, cube, data);
    if (!t) return nullptr;
    Ref e = abstract_rec(m, op, f->else_, cube, data);
    if (!e) return nullptr;
    r = m.unique(f->index, t, e);
  }
  if (r) m.cache_insert(tag, f, cube, nullptr, r);
  return r;
}
}  // namespace

Ref Manager::add_abstract(LeafOp op, Ref f, Ref cube, void* data) {
  if (!op) {
    std::fprintf(err(), "dd::Manager::add_abstract: argument op is null\n");
    return nullptr;
  }
  if (null_arg(*this, "add_abstract", "f", f) || null_arg(*this, "add_abstract", "cube", cube)) return nullptr;
  // The recursion follows only then_ of the cube, which reaches every variable only if the
  // argument really is a cube.
  if (!is_add_cube(cube)) {
    std::fprintf(err(), "Error: Can only abstract cubes");
    return nullptr;
  }
  return restartable([&] { return abstract_rec(*this, op, f, cube, data); });
}

// ------------------------------------------- if-then, leaves, cube diff

namespace {
Ref if_then_rec(Manager& m, Ref f, Ref g, Ref undefined) {
  if (f == m.add_false()) return undefined;
  if (f == m.add_true()) return g;
  if (is_leaf(f) && m.is_failure_value(Manager::leaf_value(f))) return f;
  // A FAILURE leaf g is returned as soon as it is met, also while f still branches, so it then
  // covers the assignments where f is FALSE as well. An f already down to FALSE comes before it.
  if (is_leaf(g) && m.is_failure_value(Manager::leaf_value(g))) return g;
  if (is_leaf(f)) {
    m.report_type_error(Manager::leaf_value(f));
    return nullptr;
  }
  if (Ref r = m.cache_lookup(detail::kAddIfThen, f, g, nullptr)) return r;
  Ref r = split2(m, f, g, [&](Ref a, Ref b) { return if_then_rec(m, a, b, undefined); });
  if (r) m.cache_insert(detail::kAddIfThen, f, g, nullptr, r);
  return r;
}
}  // namespace

Ref Manager::add_if_then(Ref f, Ref g) {
  if (null_arg(*this, "add_if_then", "f", f) || null_arg(*this, "add_if_then", "g", g)) return nullptr;
  Scope s(*this);
  Ref undefined = leaf_inter(undefined_value());
  return s.ret(if_then_rec(*this, f, g, undefined));
}

Value Manager::add_first_defined_leaf(Ref f) {
  if (!f) return undefined_value();
  // The else side is searched first and the then side by the loop, so x ? 3 : 4 yields 4, and 3
  // comes out only if the else side is undefined throughout. Without a memo, a shared subdiagram
  // may be walked more than once.
  while (!is_leaf(f)) {
    Value v = add_first_defined_leaf(regular(f)->else_);
    if (v != undefined_value()) return v;
    f = regular(f)->then_;
  }
  return leaf_value(f);
}

void Manager::add_walk_leaves(Ref f, LeafVisitor visit, void* data) {
  if (!f || !visit) return;
  std::unordered_set<Node*> seen;
  auto rec = [&](auto& self, Ref g) -> void {
    Node* n = regular(g);
    // Marking nodes as seen makes the visitor run once per distinct leaf, not once per path; the
    // complement bit is stripped first, so BDD handles work as well.
    if (!seen.insert(n).second) return;
    if (n->index == kLeafIndex) {
      visit(data, n->value);
      return;
    }
    self(self, n->then_);
    self(self, n->else_);
  };
  rec(rec, f);
}

Ref Manager::add_cube_diff(Ref a, Ref b) {
  if (null_arg(*this, "add_cube_diff", "a", a) || null_arg(*this, "add_cube_diff", "b", b)) return nullptr;
  Scope s(*this);
  Ref T = one_, F = add_false_;
  // Walks both cubes in level order: a variable only in a is kept, one in both is dropped, and one
  // only in b is skipped. For a = x & y & z and b = y & w the result is x & z.
  auto rec = [&](auto& self, Ref f, Ref g) -> Ref {
    if (f == F || g == F) {
      report_fatal("cudd_addCubeDiff: f == FALSE || g == FALSE");
      return nullptr;
    }
    if (f == T) return T;
    int lf = level(f), lg = level(g);
    if (lf < lg) {
      Ref d = self(self, f->then_, g);
      if (!d) return nullptr;
      return d == F ? F : unique(f->index, d, F);
    }
    if (lf == lg) return self(self, f->then_, g->then_);
    return self(self, f, g->then_);
  };
  return s.ret(rec(rec, a, b));
}

// ------------------------------------------------------------- restrict

namespace {
Ref add_restrict_rec(Manager& m, Ref f, Ref c) {
  Ref T = m.add_true(), F = m.add_false();
  // The result has to agree with f only where c is TRUE. A care set that is FALSE everywhere gives
  // f back unchanged, just as a TRUE one does.
  if (c == T || c == F || is_leaf(f)) return f;
  if (Ref r = m.cache_lookup(detail::kAddRestrict, f, c, nullptr)) return r;
  int lf = m.level(f), lc = m.level(c);
  Ref r;
  // c tests a variable above f's top. Joining its two sides removes that variable, so it does not
  // enter the result. With x above y, f = y ? 3 : 5 and care x & y, c2 becomes y and the result is
  // the leaf 3.
  if (lc < lf) {
    Ref c2 = bool_rec(m, BoolOp::Or, c->then_, c->else_);
    if (!c2) return nullptr;
    r = add_restrict_rec(m, f, c2);
  } else {
    Ref ct, ce;
    cofactors(m, c, lf, ct, ce);
    // No assignment on the else side matters, so the node itself is dropped: x ? 3 : 5 with care x
    // becomes 3.
    if (ce == F) {
      r = add_restrict_rec(m, f->then_, ct);
    } else if (ct == F) {
      r = add_restrict_rec(m, f->else_, ce);
    } else {
      Ref t = add_restrict_rec(m, f->then_, ct);
      if (!t) return nullptr;
      Ref e = add_restrict_rec(m, f->else_, ce);
      if (!e) return nullptr;
      r = m.unique(f->index, t, e);
    }
  }
  if (r) m.cache_insert(detail::kAddRestrict, f, c, nullptr, r);
  return r;
}
}  // namespace

Ref Manager::add_restrict(Ref f, Ref care) {
  if (null_arg(*this, "add_restrict", "f", f) || null_arg(*this, "add_restrict", "care", care)) return nullptr;
  Scope s(*this);
  return s.ret(add_restrict_rec(*this, f, care));
}

}  // namespace dd
