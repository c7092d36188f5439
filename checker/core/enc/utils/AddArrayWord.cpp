// Word arithmetic on ADD arrays, bit by bit over 0-1 ADDs.
//
// Sums use a ripple-carry adder of full adders; a - b is a + not b + 1;
// comparisons keep only the final carry of an adder (a < b is the carry of
// not a + b, a <= b that of b + not a + 1), signed ones exchange the top
// bits first; the product adds shifted partial products modulo 2^n; the
// dividers are restoring dividers (the signed one truncates towards zero).
// Shifts and rotations pick each result bit with a chain of if-then-else
// over the possible amounts, the amount 0 outermost.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/enc/operators.h"
#include "checker/core/enc/utils/AddArray.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

PellumEnv* env_of(DDMgr* dd) { return DDMgr_get_environment(dd); }

// The leaf of a FAILURE with the line of the expression under evaluation.
add_ptr failure_leaf(DDMgr* dd, const char* message, int kind) {
  ErrorMgr* em = PellumEnv_get<ErrorMgr>(env_of(dd), ENV_ERROR_MANAGER);
  Node* context = ErrorMgr_get_context_expr(em);
  const int line = context != nullptr ? node_get_lineno(context) : 0;
  return add_leaf(dd, ErrorMgr_make_failure(em, message, kind, line));
}

add_ptr number_leaf(DDMgr* dd, int value) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_of(dd), ENV_NODE_MGR);
  return add_leaf(dd, NodeMgr_find_node(nodes, NUMBER, node_from_int(value), nullptr));
}

// The constant value of width bits.
AddArray* constant(DDMgr* dd, uint64_t value, int width) {
  // The caller owns the array. Callers here pass a value that fits in width bits: Amount caps what
  // it asks for with top() or compares with max_ first.
  auto* words = PellumEnv_get<WordNumberMgr>(env_of(dd), ENV_WORD_NUMBER_MGR);
  return AddArray_from_word_number(dd, WordNumberMgr_integer_to_word_number(words, value, width));
}

// The single ADD of a one-element result, the array freed.
add_ptr take_single(DDMgr* dd, AddArray* arr) {
  // The ADD gets its own reference before the array goes, because destroying the array releases
  // the one it holds.
  add_ptr r = add_dup(AddArray_get_add(arr));
  AddArray_destroy(dd, arr);
  return r;
}

// The integer of the constant NUMBER leaf of a one-element array.
Node* constant_leaf(DDMgr* dd, AddArray* arr) { return add_get_leaf(dd, AddArray_get_add(arr)); }

// Replaces element i of arr by fresh (taking its reference) and releases
// the element it held.
void replace_bit(DDMgr* dd, AddArray* arr, int i, add_ptr fresh) {
  // The handle adopts the old reference and drops it on return, after the new element is in place.
  // Callers compute fresh from the old element in the argument list, which is sound because
  // arguments are evaluated before this body runs.
  const AddHandle old(dd, AddArray_get_n(arr, i));
  AddArray_set_n(arr, i, fresh);
}

// Inputs are borrowed; the sum and *carry_out are new references the caller must release. The
// carry is (x and y) or ((x xor y) and c), so the xor is built once and serves both outputs. With
// x = 1, y = 0, c = 1 the sum is 0 and the carry 1.
add_ptr full_adder(DDMgr* dd, add_ptr x, add_ptr y, add_ptr c, add_ptr* carry_out) {
  AddHandle t(dd, add_xor(dd, x, y));
  AddHandle sum(dd, add_xor(dd, t.get(), c));
  AddHandle xy(dd, add_and(dd, x, y));
  AddHandle tc(dd, add_and(dd, t.get(), c));
  *carry_out = add_or(dd, xy.get(), tc.get());
  return sum.release();
}

// a + b + carry_in over the width of a; the final carry goes to *carry_out
// (released when carry_out is null).
AddArray* adder(DDMgr* dd, AddArray* a, AddArray* b, add_ptr carry_in, add_ptr* carry_out) {
  // The width comes from a alone, so b needs at least as many elements. At width 0 the loop is
  // skipped and the final carry is carry_in itself.
  const int n = AddArray_get_size(a);
  AddArray* r = AddArray_create(n);
  // carry_in is only borrowed, so the handle takes its own reference; each reset in the loop then
  // releases the previous carry without touching the caller's.
  AddHandle carry = AddHandle::share(dd, carry_in);
  for (int i = 0; i < n; ++i) {
    add_ptr next = nullptr;
    add_ptr s = full_adder(dd, AddArray_get_n(a, i), AddArray_get_n(b, i), carry.get(), &next);
    carry.reset(next);
    AddArray_set_n(r, i, s);
  }
  if (carry_out != nullptr) *carry_out = carry.release();
  return r;
}

// The final carry of a + b + carry_in (carry_in true when with_one).
add_ptr adder_carry(DDMgr* dd, AddArray* a, AddArray* b, bool with_one) {
  AddHandle cin(dd, with_one ? add_true(dd) : add_false(dd));
  add_ptr carry = nullptr;
  // The sum bits are built only to be thrown away; the carry has its own reference and outlives
  // the array.
  AddArray_destroy(dd, adder(dd, a, b, cin.get(), &carry));
  return carry;
}

AddArray* negation(DDMgr* dd, AddArray* a) { return AddArray_word_apply_unary(dd, a, add_not); }

// Exchanges the top bits of a and b (for signed comparisons; done twice it
// restores them).
void swap_top_bits(AddArray* a, AddArray* b) {
  // The two references change places without any count changing, so each array still owns what it
  // holds. The operands are modified in place and must be swapped back before the caller sees them
  // again.
  const int ia = AddArray_get_size(a) - 1;
  const int ib = AddArray_get_size(b) - 1;
  add_ptr ta = AddArray_get_n(a, ia);
  add_ptr tb = AddArray_get_n(b, ib);
  AddArray_set_n(a, ia, tb);
  AddArray_set_n(b, ib, ta);
}

AddArray* signed_compare(DDMgr* dd, AddArray* a, AddArray* b,
                         AddArray* (*unsigned_cmp)(DDMgr*, AddArray*, AddArray*)) {
  // An array compared with itself needs no exchange, since both top bits are the same element.
  if (a == b) return unsigned_cmp(dd, a, b);
  // Once the sign bits are exchanged, unsigned order agrees with signed order. For -1 < 1 on 4
  // bits, 1111 and 0001 become 0111 and 1001, and 7 < 9 holds. With equal signs the exchange
  // changes nothing.
  swap_top_bits(a, b);
  AddArray* r = unsigned_cmp(dd, a, b);
  swap_top_bits(a, b);
  return r;
}

// Each element of a replaced by ite(z, element, failure), then the array
// is returned.
void guard_division(DDMgr* dd, AddArray* arr, add_ptr z, add_ptr failure) {
  for (int i = 0; i < AddArray_get_size(arr); ++i) {
    replace_bit(dd, arr, i, add_ifthenelse(dd, z, AddArray_get_n(arr, i), failure));
  }
}

void apply_division_by_zero(DDMgr* dd, AddArray* b, AddArray* q, AddArray* r) {
  // z is true where some bit of b is set, that is where the divisor is not zero. Quotient and
  // remainder both become the failure elsewhere, so the loops of the dividers may compute any
  // value for b = 0.
  AddHandle z(dd, AddArray_make_disjunction(dd, b));
  AddHandle failure(dd, failure_leaf(dd, "Division by zero", 0));
  guard_division(dd, q, z.get(), failure.get());
  guard_division(dd, r, z.get(), failure.get());
}

// R shifted up by one bit with bit entering at position 0 (reference taken
// over).
void shift_in(DDMgr* dd, AddArray* r, add_ptr bit) {
  const int n = AddArray_get_size(r);
  // The top element is taken out first, since the loop overwrites its slot. The others move up
  // with their references, going from the top down so that no element is overwritten before it has
  // been copied.
  const AddHandle dropped(dd, AddArray_get_n(r, n - 1));
  for (int i = n - 1; i >= 1; --i) AddArray_set_n(r, i, AddArray_get_n(r, i - 1));
  AddArray_set_n(r, 0, bit);
}

// R holds the remainder of the bits of a read so far. For 7 / 2 on 3 bits, R goes 1 (quotient bit
// 0), 3 (bit 1, leaves 1), 3 (bit 1, leaves 1), giving quotient 011 and remainder 1.
void unsigned_divide(DDMgr* dd, AddArray* a, AddArray* b, AddArray** q_out, AddArray** r_out) {
  const int n = AddArray_get_size(a);
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i) AddArray_set_n(r, i, add_false(dd));
  AddArray* q = AddArray_create(n);
  for (int i = 0; i < n; ++i) AddArray_set_n(q, i, nullptr);
  for (int j = n - 1; j >= 0; --j) {
    // R is at most the prefix of a read so far, which has at most n - 1 bits before this shift, so
    // the bit dropped at the top is false and nothing is lost.
    shift_in(dd, r, add_dup(AddArray_get_n(a, j)));
    add_ptr qbit = take_single(dd, AddArray_word_unsigned_greater_equal(dd, r, b));
    // q takes over the reference; qbit stays usable below as a borrowed pointer because q lives to
    // the end of the function.
    AddArray_set_n(q, j, qbit);
    AddArray* m = AddArray_create(n);
    // m is b where the quotient bit is set and 0 elsewhere, so a single subtraction covers both
    // cases and no separate restoring step is needed.
    for (int i = 0; i < n; ++i) AddArray_set_n(m, i, add_and(dd, AddArray_get_n(b, i), qbit));
    AddArray* diff = AddArray_word_minus(dd, r, m);
    AddArray_destroy(dd, m);
    AddArray_destroy(dd, r);
    r = diff;
  }
  apply_division_by_zero(dd, b, q, r);
  *q_out = q;
  *r_out = r;
}

// Works on the signed operands directly: R starts as copies of the sign of a and moves towards
// zero by adding or subtracting b. For -7 / 2 on 4 bits the quotient bits are 0011 and R ends at
// -1; the signs differ, so the quotient becomes -3, and -3 * 2 - 1 = -7. The remainder thus has
// the sign of a, or is zero.
void signed_divide(DDMgr* dd, AddArray* a, AddArray* b, AddArray** q_out, AddArray** r_out) {
  const int n = AddArray_get_size(a);
  add_ptr a_sign = AddArray_get_n(a, n - 1);
  add_ptr b_sign = AddArray_get_n(b, n - 1);
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i) AddArray_set_n(r, i, add_dup(a_sign));
  AddArray* q = AddArray_create(n);
  for (int i = 0; i < n; ++i) AddArray_set_n(q, i, nullptr);
  for (int j = n - 1; j >= 0; --j) {
    shift_in(dd, r, add_dup(AddArray_get_n(a, j)));
    AddArray* sum = AddArray_word_plus(dd, r, b);
    AddArray* dif = AddArray_word_minus(dd, r, b);
    AddArray* trial = AddArray_create(n);
    {
      // Where R and b have the same sign, subtracting b brings R nearer to zero; where they
      // differ, adding b does.
      const AddHandle same(dd, add_iff(dd, AddArray_get_n(r, n - 1), b_sign));
      for (int i = 0; i < n; ++i)
        AddArray_set_n(trial, i, add_ifthenelse(dd, same.get(), AddArray_get_n(dif, i), AddArray_get_n(sum, i)));
    }
    AddArray_destroy(dd, sum);
    AddArray_destroy(dd, dif);
    // The trial is kept when it has the sign of R, or when it is an exact
    // zero with nothing left to shift in.
    AddHandle qbit(dd, add_iff(dd, AddArray_get_n(trial, n - 1), AddArray_get_n(r, n - 1)));
    {
      AddHandle z(dd, AddArray_make_disjunction(dd, trial));
      // z becomes true if the trial or any bit of a still to be read is nonzero. In the last step
      // of -6 / 2, R = -2 and the trial is 0: its sign differs from that of R, yet it must be
      // kept, or the result would be -2 with remainder -2 instead of -3 with remainder 0.
      for (int k = j - 1; k >= 0; --k) z.reset(add_or(dd, z.get(), AddArray_get_n(a, k)));
      qbit.reset(add_or(dd, qbit.get(), AddHandle(dd, add_not(dd, z.get())).get()));
    }
    const add_ptr qb = qbit.release();
    AddArray_set_n(q, j, qb);
    for (int i = 0; i < n; ++i) {
      // R is restored where the quotient bit is false, so the next step starts from the value
      // before the trial.
      replace_bit(dd, r, i, add_ifthenelse(dd, qb, AddArray_get_n(trial, i), AddArray_get_n(r, i)));
    }
    AddArray_destroy(dd, trial);
  }
  // The loop yields the magnitude of the quotient, so the negated copy is chosen where the signs
  // of a and b differ. It must be complete before q is changed bit by bit, as it depends on the
  // whole of q.
  AddArray* neg = AddArray_word_unary_minus(dd, q);
  {
    const AddHandle e(dd, add_iff(dd, b_sign, a_sign));
    for (int i = 0; i < n; ++i) {
      replace_bit(dd, q, i, add_ifthenelse(dd, e.get(), AddArray_get_n(q, i), AddArray_get_n(neg, i)));
    }
  }
  AddArray_destroy(dd, neg);
  apply_division_by_zero(dd, b, q, r);
  *q_out = q;
  *r_out = r;
}

// ---- shift and rotation amounts ----

bool has_number_leaf(DDMgr* dd, add_ptr f) {
  // The walk callback takes no user argument and the lambda captures nothing, so the result passes
  // through a static, one per thread and cleared on each call.
  static thread_local bool found = false;
  found = false;
  add_walk_leaves(dd, [](DDMgr*, Node* leaf) {
    // The undefined leaf is ruled out before its type is read.
    if (leaf != add_undefined_value() && node_get_type(leaf) == NUMBER) found = true;
  }, f);
  return found;
}

// The amount of a shift or rotation: a word (of width m) or an integer ADD.
class Amount {
 public:
  // The array is kept by pointer, not copied, so it must outlive this object.
  Amount(DDMgr* dd, AddArray* k) : dd_(dd), k_(k) {
    const int size = AddArray_get_size(k);
    // A one-bit amount is a word unless its ADD has NUMBER leaves.
    is_word_ = size > 1 || (size == 1 && !has_number_leaf(dd, AddArray_get_add(k)));
    width_ = size;
    // Largest value of a word of this width, 7 for 3 bits. Shifting a 64-bit one by 64 or more is
    // undefined in C++, hence the separate case. For an integer amount the value is not consulted
    // by top() or guard().
    max_ = width_ >= 64 ? UINT64_MAX : (uint64_t{1} << width_) - 1;
  }
  Amount(const Amount&) = delete;
  Amount& operator=(const Amount&) = delete;

  bool is_word() const { return is_word_; }
  uint64_t max() const { return max_; }
  // Largest considered amount when the natural bound is `bound`.
  int top(int bound) const {
    // Capping keeps equals() from being asked for a value the word cannot hold: a 2-bit amount
    // with bound 7 is tried only up to 3.
    return is_word_ ? static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(bound), max_))
                    : bound;
  }

  // "k = v", borrowed (computed once per value).
  add_ptr equals(int v) {
    // v must not be negative, since it indexes the table. The result belongs to the table, so
    // callers must not release it; sharing it matters because every result bit asks for the same
    // amounts again.
    if (static_cast<size_t>(v) >= equal_.size()) equal_.resize(v + 1);
    if (!equal_[v].null()) return equal_[v].get();
    if (is_word_) {
      AddArray* c = constant(dd_, static_cast<uint64_t>(v), width_);
      equal_[v] = AddHandle(dd_, take_single(dd_, AddArray_word_equal(dd_, k_, c)));
      AddArray_destroy(dd_, c);
    } else {
      const AddHandle leaf(dd_, number_leaf(dd_, v));
      equal_[v] = AddHandle(dd_, add_apply(dd_, node_equal, AddArray_get_add(k_), leaf.get()));
    }
    return equal_[v].get();
  }

  // fill where the amount is at most n (and, for an integer, not negative),
  // the FAILURE of the message elsewhere.
  add_ptr guard(int n, add_ptr fill, const char* message) {
    // A word that cannot exceed n needs no test, for example a 3-bit amount (at most 7) on an
    // 8-bit operand, and no failure leaf is made. The amount n itself is legal and yields only
    // fill.
    if (is_word_ && max_ <= static_cast<uint64_t>(n)) return add_dup(fill);
    const AddHandle failure(dd_, failure_leaf(dd_, message, 3));
    AddHandle cond;
    if (is_word_) {
      AddArray* c = constant(dd_, static_cast<uint64_t>(n), width_);
      cond = AddHandle(dd_, take_single(dd_, AddArray_word_unsigned_less_equal(dd_, k_, c)));
      AddArray_destroy(dd_, c);
    } else {
      const AddHandle zero(dd_, number_leaf(dd_, 0));
      const AddHandle top(dd_, number_leaf(dd_, n));
      const AddHandle ge(dd_, add_apply(dd_, node_ge, AddArray_get_add(k_), zero.get()));
      const AddHandle le(dd_, add_apply(dd_, node_le, AddArray_get_add(k_), top.get()));
      cond = AddHandle(dd_, add_and(dd_, ge.get(), le.get()));
    }
    return add_ifthenelse(dd_, cond.get(), fill, failure.get());
  }

 private:
  DDMgr* dd_;
  AddArray* k_;
  bool is_word_ = false;
  int width_ = 0;
  uint64_t max_ = 0;
  std::vector<AddHandle> equal_;  // "k = v" by v, made when first asked
};

// The chain ite(k = 0, w[pick(0)], ite(k = 1, ..., default)) over v from
// top down to 0; takes over the reference of deflt.
template <class Pick>
add_ptr select_chain(DDMgr* dd, Amount& k, AddArray* w, int top, add_ptr deflt, Pick pick) {
  // Going from top down to 0 wraps the test for 0 around the rest. Each new diagram is built while
  // r still holds the previous one, which reset then releases.
  AddHandle r(dd, deflt);
  for (int v = top; v >= 0; --v) r.reset(add_ifthenelse(dd, k.equals(v), AddArray_get_n(w, pick(v)), r.get()));
  return r.release();
}

AddArray* right_shift(DDMgr* dd, AddArray* w, AddArray* amount, bool is_signed) {
  const int n = AddArray_get_size(w);
  Amount k(dd, amount);
  const AddHandle fill(dd, is_signed ? add_dup(AddArray_get_n(w, n - 1)) : add_false(dd));
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i) {
    // A new default for each bit, because select_chain consumes its reference. For bit 5 of 8,
    // amounts 0 to 2 pick bits 5 to 7, 3 to 8 give the fill, and larger ones the failure.
    add_ptr deflt = k.guard(n, fill.get(), "Right operand of right-shift is out of range");
    AddArray_set_n(r, i, select_chain(dd, k, w, k.top(n - 1 - i), deflt,
                                      [i](int v) { return i + v; }));
  }
  return r;
}

AddArray* rotate(DDMgr* dd, AddArray* w, AddArray* amount, bool to_right) {
  const int n = AddArray_get_size(w);
  Amount k(dd, amount);
  // The amount n is accepted and acts like 0, because the index is taken modulo n. If the amount's
  // word is too narrow to exceed n, the chain covers its whole range and the failure is never
  // selected.
  const int top = k.top(n);
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i) {
    add_ptr deflt = failure_leaf(dd, "Right operand of rotate operation is out of range", 3);
    AddArray_set_n(r, i, select_chain(dd, k, w, top, deflt, [i, n, to_right](int v) {
                     // In C++ the remainder of a negative number is not positive, so n is added
                     // before the second modulo: for i = 0, v = 3, n = 8 it goes -3, then 5.
                     return to_right ? (i + v) % n : ((i - v) % n + n) % n;
                   }));
  }
  return r;
}

// Element 0 is the lowest bit, so the fill goes after the copied bits. fill is only borrowed, and
// k = 0 gives a plain copy.
AddArray* extend(DDMgr* dd, AddArray* w, int k, add_ptr fill) {
  const int n = AddArray_get_size(w);
  AddArray* r = AddArray_create(n + k);
  for (int i = 0; i < n; ++i) AddArray_set_n(r, i, add_dup(dd, AddArray_get_n(w, i)));
  for (int i = 0; i < k; ++i) AddArray_set_n(r, n + i, add_dup(dd, fill));
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sums and products

AddArray* AddArray_word_plus(DDMgr* dd, AddArray* a, AddArray* b) {
  const AddHandle cin(dd, add_false(dd));
  // Passing no place for the final carry drops it, so the sum wraps modulo 2^n.
  AddArray* r = adder(dd, a, b, cin.get(), nullptr);
  return r;
}

AddArray* AddArray_word_minus(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray* nb = negation(dd, b);
  const AddHandle cin(dd, add_true(dd));
  // On 4 bits, 5 - 3 is 0101 + 1100 + 1 = 1 0010; the carry out is dropped and 2 remains.
  AddArray* r = adder(dd, a, nb, cin.get(), nullptr);
  AddArray_destroy(dd, nb);
  return r;
}

AddArray* AddArray_word_unary_minus(DDMgr* dd, AddArray* a) {
  AddArray* zero = constant(dd, 0, AddArray_get_size(a));
  // The most negative value maps to itself: on 4 bits, 0 - 1000 is 0111 + 1 = 1000.
  AddArray* r = AddArray_word_minus(dd, zero, a);
  AddArray_destroy(dd, zero);
  return r;
}

AddArray* AddArray_word_times(DDMgr* dd, AddArray* a, AddArray* b) {
  const int n = AddArray_get_size(a);
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i)
    AddArray_set_n(r, i, add_and(dd, AddArray_get_n(a, 0), AddArray_get_n(b, i)));
  for (int k = 1; k < n; ++k) {
    AddHandle carry(dd, add_false(dd));
    // Row k adds b, masked by bit k of a, from position k upwards; columns beyond n and the last
    // carry of the row are left out. On 3 bits 3 * 3 starts as 011, row 1 turns it into 001, and 9
    // modulo 8 is 1.
    for (int i = 0; i + k < n; ++i) {
      const AddHandle p(dd, add_and(dd, AddArray_get_n(a, k), AddArray_get_n(b, i)));
      add_ptr next = nullptr;
      replace_bit(dd, r, i + k, full_adder(dd, AddArray_get_n(r, i + k), p.get(), carry.get(), &next));
      carry.reset(next);
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Division

AddArray* AddArray_word_unsigned_divide(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray *q = nullptr, *r = nullptr;
  unsigned_divide(dd, a, b, &q, &r);
  AddArray_destroy(dd, r);
  return q;
}

AddArray* AddArray_word_unsigned_mod(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray *q = nullptr, *r = nullptr;
  unsigned_divide(dd, a, b, &q, &r);
  AddArray_destroy(dd, q);
  return r;
}

AddArray* AddArray_word_signed_divide(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray *q = nullptr, *r = nullptr;
  signed_divide(dd, a, b, &q, &r);
  AddArray_destroy(dd, r);
  return q;
}

AddArray* AddArray_word_signed_mod(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray *q = nullptr, *r = nullptr;
  signed_divide(dd, a, b, &q, &r);
  AddArray_destroy(dd, q);
  return r;
}

// ---------------------------------------------------------------------------
// Comparisons

AddArray* AddArray_word_equal(DDMgr* dd, AddArray* a, AddArray* b) {
  AddHandle acc(dd, add_true(dd));
  for (int i = 0; i < AddArray_get_size(a); ++i) {
    const AddHandle x(dd, add_iff(dd, AddArray_get_n(a, i), AddArray_get_n(b, i)));
    acc.reset(add_and(dd, acc.get(), x.get()));
    // A constant false cannot change under further conjunctions, so the remaining bits are
    // skipped.
    if (add_is_false(dd, acc.get())) break;
  }
  return AddArray_create_from_add(acc.release());
}

AddArray* AddArray_word_notequal(DDMgr* dd, AddArray* a, AddArray* b) {
  AddHandle acc(dd, add_false(dd));
  for (int i = 0; i < AddArray_get_size(a); ++i) {
    const AddHandle x(dd, add_xor(dd, AddArray_get_n(a, i), AddArray_get_n(b, i)));
    acc.reset(add_or(dd, acc.get(), x.get()));
  }
  return AddArray_create_from_add(acc.release());
}

AddArray* AddArray_word_unsigned_less(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray* na = negation(dd, a);
  // not a is 2^n - 1 - a, so adding b reaches 2^n exactly when b > a. On 3 bits with a = 2 and b =
  // 5, 5 + 5 = 10 carries; with b = 2, 5 + 2 = 7 does not.
  add_ptr carry = adder_carry(dd, na, b, false);
  AddArray_destroy(dd, na);
  return AddArray_create_from_add(carry);
}

AddArray* AddArray_word_unsigned_less_equal(DDMgr* dd, AddArray* a, AddArray* b) {
  AddArray* na = negation(dd, a);
  // The extra one admits equality: on 3 bits with a = b = 2, 2 + 5 + 1 = 8 carries.
  add_ptr carry = adder_carry(dd, b, na, true);
  AddArray_destroy(dd, na);
  return AddArray_create_from_add(carry);
}

AddArray* AddArray_word_unsigned_greater(DDMgr* dd, AddArray* a, AddArray* b) {
  return AddArray_word_unsigned_less(dd, b, a);
}

AddArray* AddArray_word_unsigned_greater_equal(DDMgr* dd, AddArray* a, AddArray* b) {
  return AddArray_word_unsigned_less_equal(dd, b, a);
}

AddArray* AddArray_word_signed_less(DDMgr* dd, AddArray* a, AddArray* b) {
  return signed_compare(dd, a, b, AddArray_word_unsigned_less);
}

AddArray* AddArray_word_signed_less_equal(DDMgr* dd, AddArray* a, AddArray* b) {
  return signed_compare(dd, a, b, AddArray_word_unsigned_less_equal);
}

AddArray* AddArray_word_signed_greater(DDMgr* dd, AddArray* a, AddArray* b) {
  return signed_compare(dd, b, a, AddArray_word_unsigned_less);
}

AddArray* AddArray_word_signed_greater_equal(DDMgr* dd, AddArray* a, AddArray* b) {
  return signed_compare(dd, b, a, AddArray_word_unsigned_less_equal);
}

// ---------------------------------------------------------------------------
// Shifts and rotations

AddArray* AddArray_word_left_shift(DDMgr* dd, AddArray* w, AddArray* amount) {
  const int n = AddArray_get_size(w);
  Amount k(dd, amount);
  const AddHandle fill(dd, add_false(dd));
  AddArray* r = AddArray_create(n);
  for (int i = 0; i < n; ++i) {
    add_ptr deflt = k.guard(n, fill.get(), "Right operand of left-shift is out of range");
    // Bit i can only come from positions i down to 0, so the chain stops at amount i and larger
    // legal amounts give false.
    AddArray_set_n(r, i, select_chain(dd, k, w, k.top(i), deflt, [i](int v) { return i - v; }));
  }
  return r;
}

AddArray* AddArray_word_unsigned_right_shift(DDMgr* dd, AddArray* w, AddArray* amount) {
  return right_shift(dd, w, amount, false);
}

AddArray* AddArray_word_signed_right_shift(DDMgr* dd, AddArray* w, AddArray* amount) {
  return right_shift(dd, w, amount, true);
}

AddArray* AddArray_word_left_rotate(DDMgr* dd, AddArray* w, AddArray* amount) {
  return rotate(dd, w, amount, false);
}

AddArray* AddArray_word_right_rotate(DDMgr* dd, AddArray* w, AddArray* amount) {
  return rotate(dd, w, amount, true);
}

// ---------------------------------------------------------------------------
// Extension, resize, selection, concatenation

AddArray* AddArray_word_unsigned_extend(DDMgr* dd, AddArray* w, AddArray* amount) {
  const AddHandle fill(dd, add_false(dd));
  // The amount must be a constant diagram, since the width of the result has to be known here.
  return extend(dd, w, node_get_int(constant_leaf(dd, amount)), fill.get());
}

AddArray* AddArray_word_signed_extend(DDMgr* dd, AddArray* w, AddArray* amount) {
  add_ptr sign = AddArray_get_n(w, AddArray_get_size(w) - 1);
  return extend(dd, w, node_get_int(constant_leaf(dd, amount)), sign);
}

AddArray* AddArray_word_unsigned_resize(DDMgr* dd, AddArray* w, AddArray* width) {
  const int n = AddArray_get_size(w);
  const int m = node_get_int(constant_leaf(dd, width));
  if (m >= n) {
    const AddHandle fill(dd, add_false(dd));
    return extend(dd, w, m - n, fill.get());
  }
  AddArray* r = AddArray_create(m);
  for (int i = 0; i < m; ++i) AddArray_set_n(r, i, add_dup(AddArray_get_n(w, i)));
  return r;
}

AddArray* AddArray_word_signed_resize(DDMgr* dd, AddArray* w, AddArray* width) {
  const int n = AddArray_get_size(w);
  const int m = node_get_int(constant_leaf(dd, width));
  add_ptr sign = AddArray_get_n(w, n - 1);
  if (m >= n) return extend(dd, w, m - n, sign);
  AddArray* r = AddArray_create(m);
  // Narrowing keeps the low m - 1 bits and puts the original sign on top, unlike the unsigned
  // version, which keeps the low m bits. From 8 to 4 bits, 10000101 becomes 1101.
  for (int i = 0; i + 1 < m; ++i) AddArray_set_n(r, i, add_dup(AddArray_get_n(w, i)));
  if (m > 0) AddArray_set_n(r, m - 1, add_dup(sign));
  return r;
}

AddArray* AddArray_word_bit_selection(DDMgr* dd, AddArray* w, AddArray* range) {
  Node* bounds = constant_leaf(dd, range);
  const int high = node_get_int(node_get_left(bounds));
  const int low = node_get_int(node_get_right(bounds));
  // Both bounds are inclusive: high 5 and low 2 give four bits, with bit 2 of w at position 0.
  AddArray* r = AddArray_create(high - low + 1);
  for (int i = 0; i <= high - low; ++i) AddArray_set_n(r, i, add_dup(AddArray_get_n(w, low + i)));
  return r;
}

AddArray* AddArray_word_concatenation(DDMgr* dd, AddArray* left, AddArray* right) {
  (void)dd;
  const int l = AddArray_get_size(left);
  const int rw = AddArray_get_size(right);
  AddArray* r = AddArray_create(l + rw);
  // The right operand fills the low positions, so 10 joined with 011 gives 10011.
  for (int i = 0; i < rw; ++i) AddArray_set_n(r, i, add_dup(AddArray_get_n(right, i)));
  for (int i = 0; i < l; ++i) AddArray_set_n(r, rw + i, add_dup(AddArray_get_n(left, i)));
  return r;
}
