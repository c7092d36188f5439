// BDD operations of the DD manager: connectives, quantification, renaming,
// simplification, cubes, minterm picking and enumeration, prime implicants,
// counting, dumps and minterm printing.
//
// Each wrapper calls the package and turns a null result into the
// operation's error report; composite operations reference their
// intermediates while in use and release them before returning.
#include <cmath>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/array.h"

using namespace ddint;

namespace {

// Holds dynamic reordering off for its lifetime and restores it with the
// method read on entry.
class ReorderingOff {
 public:
  // If reordering is already off on entry, on_ stays false and the destructor leaves it off. An
  // inner holder inside an outer one therefore does not switch reordering back on too early.
  explicit ReorderingOff(DDMgr* dd) : dd_(dd) {
    on_ = dd_reordering_status(dd, &method_) != 0;
    if (on_) dd_autodyn_disable(dd);
  }
  ~ReorderingOff() {
    if (on_) dd_autodyn_enable(dd_, method_);
  }
  // A copy would carry the same on_ and method_, so the first of the two to be destroyed would
  // enable reordering while the other still relies on it being off.
  ReorderingOff(const ReorderingOff&) = delete;
  ReorderingOff& operator=(const ReorderingOff&) = delete;

 private:
  DDMgr* dd_;
  int method_ = 0;
  bool on_ = false;
};

// Views the caller's array without copying it or taking references, so the array must outlive the
// call. A zero or negative n gives an empty span; casting -1 straight to size_t would give a huge
// length.
std::span<const dd::Ref> refs(bdd_ptr* v, int n) {
  return std::span<const dd::Ref>(v, n > 0 ? static_cast<size_t>(n) : 0);
}

// A null array gives an empty list, while a null entry inside an array still takes up a place, so
// later names keep their positions: {"a", null, "c"} with n = 3 yields three strings, "c" still at
// position 2.
std::vector<std::string> names(const char** names, int n) {
  std::vector<std::string> out;
  if (names == nullptr) return out;
  for (int i = 0; i < n; ++i) out.emplace_back(names[i] != nullptr ? names[i] : "");
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Connectives

bdd_ptr bdd_not(DDMgr* dd, bdd_ptr f) { return check(dd, pkg(dd).bdd_not(f), "bdd_not: result == NULL"); }
bdd_ptr bdd_and(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  return check(dd, pkg(dd).bdd_and(f, g), "bdd_and: result = NULL");
}
bdd_ptr bdd_or(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  return check(dd, pkg(dd).bdd_or(f, g), "bdd_or: result = NULL");
}
bdd_ptr bdd_xor(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  return check(dd, pkg(dd).bdd_xor(f, g), "bdd_xor: result = NULL");
}

// Equivalence is the complement of exclusive or. The intermediate x is released before r is
// checked, so a failing negation does not unwind past a held reference.
bdd_ptr bdd_iff(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  dd::Manager& m = pkg(dd);
  dd::Ref x = check(dd, m.bdd_xor(f, g), "bdd_iff: bdd_xor(a,b) = NULL");
  dd::Ref r = m.bdd_not(x);
  m.deref(x);
  return check(dd, r, "bdd_iff: result = NULL");
}

// Built as (not f) or g, so it is false just where f holds and g does not.
bdd_ptr bdd_imply(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  dd::Manager& m = pkg(dd);
  dd::Ref n = check(dd, m.bdd_not(f), "bdd_imply: not(a) = NULL");
  dd::Ref r = m.bdd_or(n, g);
  m.deref(n);
  return check(dd, r, "bdd_imply: result = NULL");
}

bdd_ptr bdd_ite(DDMgr* dd, bdd_ptr f, bdd_ptr g, bdd_ptr h) {
  return check(dd, pkg(dd).bdd_ite(f, g, h), "bdd_ite: result = NULL");
}

// Replaces *a with its conjunction with b. The old diagram is released only after the new one has
// passed the check, so on failure *a still holds its old reference. The returned pointer is the
// same single reference now stored in *a; a caller must not free both.
bdd_ptr bdd_and_accumulate(DDMgr* dd, bdd_ptr* a, bdd_ptr b) {
  assert(a != nullptr && "bdd_and_accumulate: a is null");
  dd::Ref r = check(dd, pkg(dd).bdd_and(*a, b), "bdd_and_accumulate: result = NULL");
  pkg(dd).deref(*a);
  *a = r;
  return r;
}

// Follows the ownership rules of bdd_and_accumulate, with disjunction: *a gives up its old
// reference, and the return value is no extra one.
bdd_ptr bdd_or_accumulate(DDMgr* dd, bdd_ptr* a, bdd_ptr b) {
  assert(a != nullptr && "bdd_or_accumulate: a is null");
  dd::Ref r = check(dd, pkg(dd).bdd_or(*a, b), "bdd_or_accumulate: result = NULL");
  pkg(dd).deref(*a);
  *a = r;
  return r;
}

// ---------------------------------------------------------------------------
// Quantification, renaming, simplification

bdd_ptr bdd_forsome(DDMgr* dd, bdd_ptr f, bdd_ptr cube) {
  return check(dd, pkg(dd).bdd_exist(f, cube), "bdd_forsome: result = NULL");
}
bdd_ptr bdd_forall(DDMgr* dd, bdd_ptr f, bdd_ptr cube) {
  return check(dd, pkg(dd).bdd_forall(f, cube), "bdd_forall: result = NULL");
}
// Gives the same function as bdd_and followed by bdd_forsome over cube, but in one package call,
// without the full conjunction as a separate result.
bdd_ptr bdd_and_abstract(DDMgr* dd, bdd_ptr f, bdd_ptr g, bdd_ptr cube) {
  return check(dd, pkg(dd).bdd_and_abstract(f, g, cube), "bdd_and_abstract: result = NULL");
}

// The array must have an entry for each of the manager's m.size() variables, since the span takes
// its length from the manager. A null array becomes a null result and so ends in the error report.
bdd_ptr bdd_permute(DDMgr* dd, bdd_ptr f, int* permutation) {
  dd::Manager& m = pkg(dd);
  dd::Ref r = permutation != nullptr
                  ? m.bdd_permute(f, std::span<const int>(permutation, m.size()))
                  : nullptr;
  return check(dd, r, "bdd_permute: result = NULL");
}

// Unlike bdd_permute there is no null test here: the caller must pass an array of m.size()
// entries.
bdd_ptr bdd_rename_within(DDMgr* dd, bdd_ptr f, const int* permutation) {
  dd::Manager& m = pkg(dd);
  dd::Ref r = m.bdd_rename_within(f, std::span<const int>(permutation, m.size()));
  return check(dd, r, "bdd_rename_within: result = NULL");
}

bdd_ptr bdd_swap_variables(DDMgr* dd, bdd_ptr f, bdd_ptr* x, bdd_ptr* y, int n) {
  dd::Ref r = pkg(dd).bdd_swap_variables(f, refs(x, n), refs(y, n));
  return check(dd, r, "bdd_swap_variables: result == NULL");
}

bdd_ptr bdd_compose(DDMgr* dd, bdd_ptr f, bdd_ptr g, int index) {
  // A negative index is turned into a null result before the cast, as -1 would otherwise reach the
  // package as a very large variable index.
  dd::Ref r = index >= 0 ? pkg(dd).bdd_compose(f, g, static_cast<unsigned>(index)) : nullptr;
  return check(dd, r, "bdd_compose: result == NULL");
}

bdd_ptr bdd_negate_variables(DDMgr* dd, bdd_ptr f, const unsigned* indices, size_t n) {
  dd::Ref r = pkg(dd).bdd_negate_variables(f, std::span<const unsigned>(indices, n));
  return check(dd, r, "bdd_negate_variables: result == NULL");
}

bdd_ptr bdd_cofactor(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  return check(dd, pkg(dd).bdd_cofactor(f, g), "bdd_cofactor: result = NULL");
}
bdd_ptr bdd_minimize(DDMgr* dd, bdd_ptr f, bdd_ptr c) {
  return check(dd, pkg(dd).bdd_restrict(f, c), "bdd_minimize: result = NULL");
}
// Runs the same package operation as bdd_minimize; only the error text differs.
bdd_ptr bdd_simplify_assuming(DDMgr* dd, bdd_ptr f, bdd_ptr c) {
  return check(dd, pkg(dd).bdd_restrict(f, c), "bdd_simplify_assuming: result = NULL");
}
bdd_ptr bdd_support(DDMgr* dd, bdd_ptr f) {
  return check(dd, pkg(dd).support(f), "bdd_support: result = NULL");
}
bdd_ptr bdd_compute_essentials(DDMgr* dd, bdd_ptr f) {
  return check(dd, pkg(dd).bdd_essentials(f), "bdd_compute_essentials: result = NULL");
}

bdd_ptr bdd_largest_cube(DDMgr* dd, bdd_ptr f, int* length) {
  int len = 0;
  dd::Ref r = check(dd, pkg(dd).bdd_largest_cube(f, &len), "bdd_largest_cube: result = NULL");
  // Written only after the check has passed, so a failed call leaves the caller's length
  // untouched. Null is accepted, as bdd_prime_of_largest_cube does when it needs just the cube.
  if (length != nullptr) *length = len;
  return r;
}

bdd_ptr bdd_make_prime(DDMgr* dd, bdd_ptr cube, bdd_ptr f) {
  return check(dd, pkg(dd).bdd_make_prime(cube, f), "bdd_make_prime: result = NULL");
}

int bdd_entailed(DDMgr* dd, bdd_ptr f, bdd_ptr g) { return pkg(dd).bdd_leq(f, g) ? 1 : 0; }

// f and g share an element exactly when f does not imply not g, so no conjunction has to be built.
// With f = a and g = a and b, the assignment a = b = 1 breaks the implication and the result is 1.
int bdd_intersected(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  dd::Manager& m = pkg(dd);
  if (f == m.logic_zero() || g == m.logic_zero()) return 0;
  return m.bdd_leq(f, dd::complement(g)) ? 0 : 1;
}

// Follows one path to the leaf, reading values by variable index, not by position in the order, so
// the array must cover the index of each variable met. Parity counts the complement marks passed:
// an even number gives 1, an odd number 0. For a complemented f whose node has a plain leaf as
// then child and a complemented leaf as else child, value 1 meets one mark and returns 0, value 0
// meets two and returns 1.
int bdd_evaluate(bdd_ptr f, const int* values) {
  assert(f != nullptr && values != nullptr && "bdd_evaluate: null argument");
  bool parity = dd::is_complement(f);
  dd::Ref p = dd::regular(f);
  while (!dd::is_leaf(p)) {
    dd::Ref child = values[dd::node_index(p)] != 0 ? dd::Manager::then_of(p) : dd::Manager::else_of(p);
    parity ^= dd::is_complement(child);
    p = dd::regular(child);
  }
  return parity ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Cubes, minterms and prime implicants

bdd_ptr bdd_cube_diff(DDMgr* dd, bdd_ptr a, bdd_ptr b) {
  return check(dd, pkg(dd).bdd_cube_diff(a, b), "bdd_cube_diff: result = NULL");
}

// A set of variables is held as the conjunction of its literals, so conjunction joins the sets:
// {x, y} and {y, z} give x and y and z.
bdd_ptr bdd_cube_union(DDMgr* dd, bdd_ptr a, bdd_ptr b) { return bdd_and(dd, a, b); }

// Computed as a minus (a minus b). For a = {x, y, z} and b = {y, z, w}, t is {x} and the result
// {y, z}.
bdd_ptr bdd_cube_intersection(DDMgr* dd, bdd_ptr a, bdd_ptr b) {
  bdd_ptr t = bdd_cube_diff(dd, a, b);
  dd::Ref r = pkg(dd).bdd_cube_diff(a, t);
  pkg(dd).deref(t);
  return check(dd, r, "bdd_cube_diff: result = NULL");
}

bdd_ptr bdd_pick_one_minterm(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n) {
  dd::Manager& m = pkg(dd);
  // False has no minterm to pick, so it is handed back with a new reference, which the caller
  // frees like any other result.
  if (f == m.logic_zero()) return m.ref_copy(f);
  return check(dd, m.bdd_pick_one_minterm_det(f, refs(vars, n)),
               "bdd_pick_one_minterm: result = NULL");
}

bdd_ptr bdd_pick_one_minterm_rand(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n) {
  dd::Manager& m = pkg(dd);
  if (f == m.logic_zero()) return m.ref_copy(f);
  return check(dd, m.bdd_pick_one_minterm(f, refs(vars, n)),
               "bdd_pick_one_minterm_rand: result = NULL");
}

namespace {
// Enumerates the minterms of f over vars into result from index first;
// false on failure (what was written is released).
bool pick_all_into(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n, bdd_ptr* result, int first,
                   int size) {
  dd::Manager& m = pkg(dd);
  std::vector<dd::Ref> out;
  if (!m.bdd_pick_all_terms(f, refs(vars, n), out)) return false;
  // size is the end position in result, not the room left from first: with first = 4 and size = 8,
  // four terms fit. The test comes before the first write, so a set that is too large leaves
  // result as it was.
  if (first + static_cast<long>(out.size()) > size) {
    for (dd::Ref r : out) m.deref(r);
    return false;
  }
  // The references move from out to result without a new one being taken; the caller now has to
  // free them.
  for (size_t i = 0; i < out.size(); ++i) result[first + i] = out[i];
  return true;
}
}  // namespace

// Returns 0 on success and 1 on failure, the reverse of the dump functions below. The failures
// tested here are printed to the error stream and returned to the caller, not raised through
// check.
int bdd_pick_all_terms(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n, bdd_ptr* result, int size) {
  dd::Manager& m = pkg(dd);
  StreamMgr* s = streams(dd);
  if (result == nullptr || vars == nullptr) {
    StreamMgr_print_error(s, "Error from PickAllTerms.\n");
    return 1;
  }
  ReorderingOff hold(dd);
  if (f == m.one() && n > 0) {
    // Over true, the package enumeration needs a function that mentions the
    // first variable: both of its halves go to the two halves of the array.
    dd::Ref v = vars[0];
    dd::Ref nv = m.bdd_not(v);
    // With n = 2 and size = 4, the two minterms with the first variable true go to positions 0 and
    // 1, and the two with it false to 2 and 3. The second half is skipped if the first fails.
    const bool ok = pick_all_into(dd, v, vars, n, result, 0, size / 2) &&
                    pick_all_into(dd, nv, vars, n, result, size / 2, size);
    // Released before ok is tested, so both outcomes give it back. v is borrowed from vars and is
    // not released.
    m.deref(nv);
    if (!ok) {
      StreamMgr_print_error(s, "Error from PickAllTerms.\n");
      return 1;
    }
    return 0;
  }
  if (!pick_all_into(dd, f, vars, n, result, 0, size)) {
    StreamMgr_print_error(s, "Error from PickAllTerms.\n");
    return 1;
  }
  return 0;
}

// Builds a cube that implies f by walking down one path and collecting its literals. For (not a)
// and b with a on top, the then branch of a is false, so not a is taken; at b the then branch is
// true, so b ends the walk. Constants come back as a new reference.
bdd_ptr bdd_get_path_cube(DDMgr* dd, bdd_ptr f) {
  ReorderingOff hold(dd);
  dd::Manager& m = pkg(dd);
  if (f == m.one() || f == m.logic_zero()) return m.ref_copy(f);
  dd::Ref zero = m.logic_zero();
  dd::Ref acc = bdd_true(dd);
  dd::Ref p = f;
  for (;;) {
    // A mark on p negates the whole function below it, so it is pushed onto both children before
    // they are compared with the constants. p, t and e are bare pointers into f, which the caller
    // must keep referenced throughout.
    const bool c = dd::is_complement(p);
    dd::Ref t = dd::complement_if(dd::Manager::then_of(p), c);
    dd::Ref e = dd::complement_if(dd::Manager::else_of(p), c);
    dd::Ref v = bdd_new_var_with_index(dd, static_cast<int>(dd::node_index(p)));
    // nv is v with its mark flipped and has no reference of its own, so v must be held until the
    // literal has been used.
    dd::Ref nv = dd::complement(v);
    dd::Ref literal = nullptr;
    dd::Ref next = nullptr;
    bool stop = true;
    // The tests for true come first so that the walk stops as soon as a branch is satisfied. After
    // them, next is never a constant: if t is false, e can be neither true (tested) nor false (the
    // node would be redundant), and otherwise t is neither. The next round can therefore read the
    // children of p.
    if (t == m.one()) {
      literal = v;
    } else if (e == m.one()) {
      literal = nv;
    } else if (t == zero) {
      literal = nv;
      next = e;
      stop = false;
    } else {
      literal = v;
      next = t;
      stop = false;
    }
    // With zero as the else argument this is the conjunction of acc and the literal.
    dd::Ref r = bdd_ite(dd, acc, literal, zero);
    m.deref(acc);
    m.deref(v);
    acc = r;
    if (stop) return acc;
    p = next;
  }
}

// Takes a largest cube of g and widens it to a prime implicant of f. g should lie inside f, so
// that the cube is an implicant of f to begin with.
bdd_ptr bdd_prime_of_largest_cube(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  bdd_ptr cube = bdd_largest_cube(dd, g, nullptr);
  dd::Ref r = pkg(dd).bdd_make_prime(cube, f);
  pkg(dd).deref(cube);
  return check(dd, r, "bdd_make_prime: result = NULL");
}

// Each round adds a prime of f and removes what it covers from rest, which begins as g and ends
// false. For f = g = a or b, if a is picked first, rest becomes (not a) and b, whose cube widens
// to b, and the result is {a, b}. The caller owns the array and the references in it; a false g
// gives an empty array.
array_t* bdd_compute_primes_covering(DDMgr* dd, bdd_ptr f, bdd_ptr g) {
  dd::Manager& m = pkg(dd);
  array_t* primes = array_alloc(bdd_ptr, 0);
  dd::Ref rest = m.ref_copy(g);
  while (rest != m.logic_zero()) {
    bdd_ptr p = bdd_prime_of_largest_cube(dd, f, rest);
    array_insert_last(bdd_ptr, primes, p);
    // The complement shares the reference now held by the array, so it is not released here.
    dd::Ref np = dd::complement(p);
    bdd_and_accumulate(dd, &rest, np);
  }
  m.deref(rest);
  return primes;
}

// The result covers f but need not list every prime: the loop stops once nothing is left
// uncovered.
array_t* bdd_compute_primes(DDMgr* dd, bdd_ptr f) { return bdd_compute_primes_covering(dd, f, f); }

// ---------------------------------------------------------------------------
// Counting

double bdd_count_minterm(DDMgr* dd, bdd_ptr f, int n) {
  // The package counts in double; floor drops any fraction, so 2.5 would become 2.
  // add_count_minterm returns the count unrounded.
  return std::floor(pkg(dd).count_minterm(f, n));
}
double add_count_minterm(DDMgr* dd, add_ptr f, int n) { return pkg(dd).count_minterm(f, n); }
int bdd_size(DDMgr* dd, bdd_ptr f) { return pkg(dd).dag_size(f); }
int add_size(DDMgr* dd, add_ptr f) { return pkg(dd).dag_size(f); }

// ---------------------------------------------------------------------------
// Dumps and printing

int dd_dump_dot(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                FILE* fp) {
  dd::Manager& m = pkg(dd);
  // inames is read for one entry per manager variable and onames for one per root; either may be
  // null. A failed dump returns 0 without an error report.
  return m.dump_dot(refs(roots, n), names(inames, static_cast<int>(m.size())), names(onames, n), fp)
             ? 1
             : 0;
}

int dd_dump_davinci(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                    FILE* fp) {
  dd::Manager& m = pkg(dd);
  return m.dump_davinci(refs(roots, n), names(inames, static_cast<int>(m.size())),
                        names(onames, n), fp)
             ? 1
             : 0;
}

int dd_dump_blif(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                 const char* model, FILE* fp) {
  dd::Manager& m = pkg(dd);
  return m.dump_blif(refs(roots, n), names(inames, static_cast<int>(m.size())), names(onames, n),
                     model, fp, false)
             ? 1
             : 0;
}

// Uses the same package call as dd_dump_blif, but passes no model name and sets the last flag to
// true.
int dd_dump_blif_body(DDMgr* dd, int n, dd_ptr* roots, const char** inames,
                      const char** onames, FILE* fp) {
  dd::Manager& m = pkg(dd);
  return m.dump_blif(refs(roots, n), names(inames, static_cast<int>(m.size())), names(onames, n),
                     nullptr, fp, true)
             ? 1
             : 0;
}

int dd_print_minterms(DDMgr* dd, dd_ptr f) {
  dd::Manager& m = pkg(dd);
  // Prints to the manager's own output file, which pkg has just set from the stream manager, so a
  // redirected command also redirects this output.
  return m.print_minterms(f, m.out()) ? 1 : 0;
}
