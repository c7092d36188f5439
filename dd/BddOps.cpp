// The core BDD operations on complement-edge BDDs: conjunction, exclusive
// or, if-then-else, existential and universal abstraction and the
// relational product (conjunction and abstraction in one pass).  Each is the
// usual Shannon recursion on the top variable with terminal cases first,
// operand normalisation (so that equivalent calls share one computed-table
// entry) and memoisation in the computed table.
#include <algorithm>
#include <utility>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

using detail::cofactors;

namespace {
// Public calls check their arguments for null and then run a private recursion inside restartable,
// which may run it more than once. A recursion settles constant cases, normalises the operands,
// asks the computed table, and otherwise splits on the topmost level with cofactors and rebuilds
// the node through unique. ite_rec passes its two-operand cases to the and, or and xor recursions.
// and_abs_rec falls back to and_rec when the cube runs out and to exist_rec when one operand is
// left. Keys are the normalised operands, so a lookup must come after normalisation and must undo
// it on the result.
bool null_arg(Manager& m, const char* fn, const char* arg, Ref r) {
  if (r) return false;
  std::fprintf(m.err(), "dd::Manager::%s: argument %s is null\n", fn, arg);
  return true;
}
}  // namespace

Ref Manager::and_rec(Ref f, Ref g) {
  Ref zero = logic_zero();
  if (f == g) return f;
  if (f == complement(g)) return zero;
  if (f == one_) return g;
  if (g == one_) return f;
  if (f == zero || g == zero) return zero;
  // Conjunction commutes, so ordering the operands by pointer value lets f & g and g & f hit one
  // entry.
  if (f > g) std::swap(f, g);
  if (Ref r = cache_lookup(detail::kAnd, f, g, nullptr)) return r;
  // Both operands are non-constant here, so top is the level of a real variable and invperm_ can
  // be indexed with it.
  int top = std::min(level(f), level(g));
  unsigned index = invperm_[top];
  Ref ft, fe, gt, ge;
  cofactors(*this, f, top, ft, fe);
  cofactors(*this, g, top, gt, ge);
  Ref t = and_rec(ft, gt);
  Ref e = and_rec(fe, ge);
  // Neither t == e nor a complemented t is checked for here; both are left to unique.
  Ref r = unique(index, t, e);
  cache_insert(detail::kAnd, f, g, nullptr, r);
  return r;
}

Ref Manager::xor_rec(Ref f, Ref g) {
  Ref zero = logic_zero();
  if (f == g) return zero;
  if (f == complement(g)) return one_;
  if (f == zero) return g;
  if (g == zero) return f;
  if (f == one_) return complement(g);
  if (g == one_) return complement(f);
  // A complement on either operand only flips the result, so the table is keyed by regular
  // operands and c restores the parity. For !a ^ b, c is true and the entry for (a, b) is returned
  // complemented; for !a ^ !b, c is false.
  bool c = is_complement(f) != is_complement(g);
  f = regular(f);
  g = regular(g);
  if (f > g) std::swap(f, g);
  if (Ref r = cache_lookup(detail::kXor, f, g, nullptr)) return complement_if(r, c);
  int top = std::min(level(f), level(g));
  unsigned index = invperm_[top];
  Ref ft, fe, gt, ge;
  cofactors(*this, f, top, ft, fe);
  cofactors(*this, g, top, gt, ge);
  Ref t = xor_rec(ft, gt);
  Ref e = xor_rec(fe, ge);
  Ref r = unique(index, t, e);
  // Stores the value before c is applied, matching the complement_if on the lookup path.
  cache_insert(detail::kXor, f, g, nullptr, r);
  return complement_if(r, c);
}

Ref Manager::ite_rec(Ref f, Ref g, Ref h) {
  Ref zero = logic_zero();
  if (f == one_) return g;
  if (f == zero) return h;
  // Replace g and h by constants where f decides them.
  if (g == f) g = one_;
  else if (g == complement(f)) g = zero;
  // h matters only where f is 0, so h == f can become zero. With g == f above, ite(f, f, h) turns
  // into ite(f, 1, h), which the tests below send to or_rec.
  if (h == f) h = zero;
  else if (h == complement(f)) h = one_;
  if (g == h) return g;
  if (g == one_ && h == zero) return f;
  if (g == zero && h == one_) return complement(f);
  if (g == one_) return or_rec(f, h);
  if (h == zero) return and_rec(f, g);
  if (g == zero) return and_rec(complement(f), h);
  // ite(f, g, 1) is !f | g, which is !(f & !g).
  if (h == one_) return complement(and_rec(f, complement(g)));
  // With h equal to !g the result is g where f holds and !g elsewhere, the complement of f ^ g.
  if (g == complement(h)) return complement(xor_rec(f, g));
  // Normal form: f and g regular.
  if (is_complement(f)) {
    // ite(!f, g, h) equals ite(f, h, g). This must precede the test on g, since the swap can bring
    // a complemented h into that place.
    f = complement(f);
    std::swap(g, h);
  }
  bool c = false;
  // Complementing both branches complements the result. For ite(!a, b, !d) the swap gives ite(a,
  // !d, b), and this step gives ite(a, d, !b) with c set.
  if (is_complement(g)) {
    g = complement(g);
    h = complement(h);
    c = true;
  }
  if (Ref r = cache_lookup(detail::kIte, f, g, h)) return complement_if(r, c);
  int top = detail::min3(level(f), level(g), level(h));
  unsigned index = invperm_[top];
  Ref ft, fe, gt, ge, ht, he;
  cofactors(*this, f, top, ft, fe);
  cofactors(*this, g, top, gt, ge);
  cofactors(*this, h, top, ht, he);
  Ref t = ite_rec(ft, gt, ht);
  Ref e = ite_rec(fe, ge, he);
  Ref r = unique(index, t, e);
  cache_insert(detail::kIte, f, g, h, r);
  return complement_if(r, c);
}

Ref Manager::exist_rec(Ref f, Ref cube) {
  if (is_leaf(f) || cube == one_) return f;
  int lf = level(f);
  // Cube variables above f's top do not occur in f, so dropping them changes nothing and lets more
  // calls share an entry. With f at level 3 and a cube over levels 1, 3 and 5, the key keeps 3 and
  // 5.
  while (level(cube) < lf) {
    cube = cube->then_;
    if (cube == one_) return f;
  }
  // f keeps its complement bit in the key, because abstraction does not commute with negation.
  if (Ref r = cache_lookup(detail::kExist, f, cube, nullptr)) return r;
  Ref ft, fe;
  cofactors(*this, f, lf, ft, fe);
  Ref r;
  if (level(cube) == lf) {
    Ref rest = cube->then_;
    Ref t = exist_rec(ft, rest);
    // The disjunction is already 1, so the else half need not be computed.
    if (t == one_) {
      r = one_;
    } else {
      Ref e = exist_rec(fe, rest);
      r = or_rec(t, e);
    }
  } else {
    Ref t = exist_rec(ft, cube);
    Ref e = exist_rec(fe, cube);
    // The top variable is not abstracted, so its node is rebuilt over the abstracted children.
    r = unique(regular(f)->index, t, e);
  }
  cache_insert(detail::kExist, f, cube, nullptr, r);
  return r;
}

Ref Manager::and_abs_rec(Ref f, Ref g, Ref cube) {
  Ref zero = logic_zero();
  if (f == zero || g == zero || f == complement(g)) return zero;
  if (f == one_ && g == one_) return one_;
  // These shortcuts need the zero tests above to have run first; with nothing left to abstract,
  // only the conjunction remains.
  if (cube == one_) return and_rec(f, g);
  if (f == one_ || f == g) return exist_rec(g, cube);
  if (g == one_) return exist_rec(f, cube);
  if (f > g) std::swap(f, g);
  int top = std::min(level(f), level(g));
  while (level(cube) < top) {
    cube = cube->then_;
    if (cube == one_) return and_rec(f, g);
  }
  if (Ref r = cache_lookup(detail::kAndAbs, f, g, cube)) return r;
  unsigned index = invperm_[top];
  Ref ft, fe, gt, ge;
  cofactors(*this, f, top, ft, fe);
  cofactors(*this, g, top, gt, ge);
  Ref r;
  if (level(cube) == top) {
    Ref rest = cube->then_;
    Ref t = and_abs_rec(ft, gt, rest);
    // Stopping here skips the whole else half, conjunction included.
    if (t == one_) {
      r = one_;
    } else {
      Ref e = and_abs_rec(fe, ge, rest);
      r = or_rec(t, e);
    }
  } else {
    Ref t = and_abs_rec(ft, gt, cube);
    Ref e = and_abs_rec(fe, ge, cube);
    r = unique(index, t, e);
  }
  cache_insert(detail::kAndAbs, f, g, cube, r);
  return r;
}

// ------------------------------------------------------------ public

Ref Manager::bdd_not(Ref f) {
  if (null_arg(*this, "bdd_not", "f", f)) return nullptr;
  // Negation only flips the edge's complement mark, so there is no recursion to restart and the
  // reference is taken directly.
  Ref r = complement(f);
  ref(r);
  return r;
}

Ref Manager::bdd_and(Ref f, Ref g) {
  if (null_arg(*this, "bdd_and", "f", f) || null_arg(*this, "bdd_and", "g", g)) return nullptr;
  // and_rec swaps its own copies, so a repeated attempt starts from the caller's f and g again.
  return restartable([&] { return and_rec(f, g); });
}

Ref Manager::bdd_or(Ref f, Ref g) {
  if (null_arg(*this, "bdd_or", "f", f) || null_arg(*this, "bdd_or", "g", g)) return nullptr;
  return restartable([&] { return or_rec(f, g); });
}

Ref Manager::bdd_xor(Ref f, Ref g) {
  if (null_arg(*this, "bdd_xor", "f", f) || null_arg(*this, "bdd_xor", "g", g)) return nullptr;
  return restartable([&] { return xor_rec(f, g); });
}

Ref Manager::bdd_ite(Ref f, Ref g, Ref h) {
  if (null_arg(*this, "bdd_ite", "f", f) || null_arg(*this, "bdd_ite", "g", g) ||
      null_arg(*this, "bdd_ite", "h", h))
    return nullptr;
  return restartable([&] { return ite_rec(f, g, h); });
}

Ref Manager::bdd_exist(Ref f, Ref cube) {
  if (null_arg(*this, "bdd_exist", "f", f) || null_arg(*this, "bdd_exist", "cube", cube)) return nullptr;
  // exist_rec finds the rest of the cube by following then_ alone, so each variable must occur as
  // a positive literal.
  if (!is_positive_cube(cube)) {
    std::fprintf(err(), "Error: Can only abstract positive cubes\n");
    return nullptr;
  }
  return restartable([&] { return exist_rec(f, cube); });
}

Ref Manager::bdd_forall(Ref f, Ref cube) {
  if (null_arg(*this, "bdd_forall", "f", f) || null_arg(*this, "bdd_forall", "cube", cube)) return nullptr;
  if (!is_positive_cube(cube)) {
    std::fprintf(err(), "Error: Can only abstract positive cubes\n");
    return nullptr;
  }
  // Universal abstraction is the dual of existential. For f = a | x over x, !f is !a & !x,
  // abstraction leaves !a, and the outer complement gives a.
  return restartable([&] { return complement(exist_rec(complement(f), cube)); });
}

Ref Manager::bdd_and_abstract(Ref f, Ref g, Ref cube) {
  if (null_arg(*this, "bdd_and_abstract", "f", f) || null_arg(*this, "bdd_and_abstract", "g", g) ||
      null_arg(*this, "bdd_and_abstract", "cube", cube))
    return nullptr;
  if (!is_positive_cube(cube)) {
    std::fprintf(err(), "Error: Can only abstract positive cubes\n");
    return nullptr;
  }
  return restartable([&] { return and_abs_rec(f, g, cube); });
}

}  // namespace dd
