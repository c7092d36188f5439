// Variable domains as merged interval sets. Bounds compare by value in the
// order of their kind (numbers and signed words signed, unsigned words
// unsigned), held as 128-bit keys so that the sums and counts of 64-bit
// words never overflow; words wider than 64 bits have no key and make a
// domain undefined, which always contains the values.
#include "engines/core/simp/range_red/VarDomain.h"

#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

// Valid only for word constants, whose left child stores the WordNumber pointer.
WordNumber* wn(Node* n) { return node_to_ptr<WordNumber>(node_get_left(n)); }

bool is_word(Node* n) {
  return n != nullptr && (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// Largest value of the kind and width of the given constant: 127 for a signed word of 8 bits, 255
// for an unsigned one. The shift is done in 128 bits so that a width of 64 stays defined.
__int128 max_of(Node* like) {
  if (node_get_type(like) == NUMBER) return INT32_MAX;
  const int w = WordNumber_get_width(wn(like));
  if (node_get_type(like) == NUMBER_SIGNED_WORD) return (static_cast<__int128>(1) << (w - 1)) - 1;
  return (static_cast<__int128>(1) << w) - 1;
}

__int128 min_of(Node* like) {
  if (node_get_type(like) == NUMBER) return INT32_MIN;
  const int w = WordNumber_get_width(wn(like));
  if (node_get_type(like) == NUMBER_SIGNED_WORD) return -(static_cast<__int128>(1) << (w - 1));
  return 0;
}

void log_add(VarDomain* d, const char* what, Node* n) {
  if (!opt_verbose_level_above(d->env(), 10)) return;
  Logger_nlog(PellumEnv_get<Logger>(d->env(), ENV_LOGGER), PellumEnv_get<MasterPrinter>(d->env(), ENV_WFF_PRINTER),
              what, n);
}

bool add_literal(VarDomain* d, Node* v) {
  // Literals are compared by node address and kept in insertion order. Returning false for a
  // duplicate tells the caller that the domain did not change.
  if (std::find(d->literals.begin(), d->literals.end(), v) != d->literals.end()) return false;
  log_add(d, "VarDomain: adding literal '%N'\n", v);
  d->literals.push_back(v);
  return true;
}

// Inserts [lo, hi] (keys) merging with overlapping and adjacent intervals.
bool insert_merged(VarDomain* d, Node* low, Node* high, __int128 lo, __int128 hi) {
  auto& m = d->intervals;
  // An interval that already covers the new one.
  auto g = m.upper_bound(lo);
  if (g != m.begin()) {
    auto prev = std::prev(g);
    __int128 phi = 0;
    rr_value_of(prev->second.high, &phi);
    // The predecessor has the greatest low bound not above lo, so it alone can cover the new
    // interval. False reports an unchanged domain.
    if (hi <= phi) return false;
  }
  Node* new_low = low;
  Node* new_high = high;
  __int128 nlo = lo, nhi = hi;
  // Absorb the predecessor when it overlaps or touches.
  if (g != m.begin()) {
    auto prev = std::prev(g);
    __int128 phi = 0;
    rr_value_of(prev->second.high, &phi);
    // The + 1 also joins intervals that merely touch: 0..3 and 4..6 become 0..6.
    // VarDomain_contains relies on this, as it looks for a single enclosing interval.
    if (phi + 1 >= lo) {
      new_low = prev->second.low;
      nlo = prev->first;
      m.erase(prev);
    }
  }
  // Absorb every following interval that starts within or right after.
  for (auto it = m.lower_bound(nlo); it != m.end() && it->first <= nhi + 1;) {
    __int128 ihi = 0;
    rr_value_of(it->second.high, &ihi);
    // The upper end can grow while the loop runs, and its condition then uses the new end.
    // Inserting 3..6 into {1..2, 5..9} first takes 1 from the predecessor, then absorbs 5..9 and
    // stores 1..9.
    if (ihi > nhi) {
      nhi = ihi;
      new_high = it->second.high;
    }
    it = m.erase(it);
  }
  if (opt_verbose_level_above(d->env(), 10)) {
    auto* nodes = PellumEnv_get<NodeMgr>(d->env(), ENV_NODE_MGR);
    log_add(d, "VarDomain: adding interval '%N'\n", NodeMgr_find_node(nodes, TWODOTS, new_low, new_high));
  }
  m[nlo] = RRInterval{new_low, new_high};
  return true;
}

}  // namespace

// On failure *v is left untouched, so callers that ignore the result set it to 0 beforehand.
bool rr_value_of(Node* n, __int128* v) {
  if (n == nullptr) return false;
  switch (node_get_type(n)) {
    case NUMBER:
      *v = node_get_int(n);
      return true;
    case NUMBER_UNSIGNED_WORD:
      if (WordNumber_get_width(wn(n)) > 64) return false;
      *v = static_cast<__int128>(WordNumber_get_unsigned_value(wn(n)));
      return true;
    case NUMBER_SIGNED_WORD:
      if (WordNumber_get_width(wn(n)) > 64) return false;
      *v = static_cast<__int128>(WordNumber_get_signed_value(wn(n)));
      return true;
    default:
      return false;
  }
}

bool RRInterval_is_bound(Node* n) {
  __int128 v;
  return rr_value_of(n, &v);
}

// Builds a constant of the same kind and width as the given one. A number outside the 32-bit range
// gives nullptr, so callers must be ready for it; a word is instead reduced to its low bits.
Node* rr_make_like(PellumEnv* env, Node* like, __int128 v) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (node_get_type(like) == NUMBER) {
    if (v < INT32_MIN || v > INT32_MAX) return nullptr;
    return NodeMgr_find_node(nodes, NUMBER, node_from_int(static_cast<int>(v)), nullptr);
  }
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  const int w = WordNumber_get_width(wn(like));
  const uint64_t bits = static_cast<uint64_t>(v);
  // The mask keeps the low w bits: -1 at width 8 becomes the pattern 255. Width 64 is handled
  // apart because shifting a 64-bit value by 64 is undefined.
  WordNumber* n = WordNumberMgr_integer_to_word_number(
      words, w >= 64 ? bits : (bits & ((static_cast<uint64_t>(1) << w) - 1)), w);
  return NodeMgr_find_node(nodes, node_get_type(like), node_from_ptr(n), nullptr);
}

// Nodes without a key compare as 0. Two literals therefore come out equal, which is why an element
// built from one literal passes as a singleton.
int RRInterval_compare(Node* a, Node* b) {
  __int128 x = 0, y = 0;
  rr_value_of(a, &x);
  rr_value_of(b, &y);
  return x < y ? -1 : x > y ? 1 : 0;
}

bool RRInterval_is_singleton(const RRInterval& i) { return RRInterval_compare(i.low, i.high) == 0; }

__int128 rr_count(const RRInterval& i) {
  __int128 lo = 0, hi = 0;
  rr_value_of(i.low, &lo);
  rr_value_of(i.high, &hi);
  return hi - lo + 1;
}

// Returns the number of values in the interval, as a constant of the bounds' kind, not a bit
// width. Words are widened where the count may not fit.
Node* RRInterval_compute_width(PellumEnv* env, const RRInterval& i) {
  const __int128 count = rr_count(i);
  Node* like = i.low;
  if (node_get_type(like) == NUMBER) return rr_make_like(env, like, count);
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const int w = WordNumber_get_width(wn(like));
  const bool is_signed = node_get_type(like) == NUMBER_SIGNED_WORD;
  int width = w;
  // The signed word range -128..127 has 256 values; 9 signed bits reach only 255, so two extra
  // bits are needed. For unsigned words one is enough: 0..255 has 256 values, which fits in 9
  // bits.
  if (is_signed && count > 1) width = w + 2;
  else if (!is_signed && count > max_of(like)) width = w + 1;
  WordNumber* n = WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(count), width);
  return NodeMgr_find_node(nodes, node_get_type(like), node_from_ptr(n), nullptr);
}

// The caller owns the domain returned here or by VarDomain_copy and releases it with
// VarDomain_destroy.
VarDomain* VarDomain_create(PellumEnv* env) { return new VarDomain(env); }
void VarDomain_destroy(VarDomain* self) { delete self; }
VarDomain* VarDomain_copy(const VarDomain* self) { return new VarDomain(*self); }
bool VarDomain_is_undef(const VarDomain* self) { return self->undef; }

// Undefined stands for "any value". Additions and unions never leave this state; only an
// intersection with a defined domain does. The contents are cleared, so an undefined domain lists
// no elements and callers must test for it before reading an empty list as "no values".
bool VarDomain_set_undef(VarDomain* self) {
  if (self->undef) return false;
  self->intervals.clear();
  self->literals.clear();
  self->undef = true;
  return true;
}

bool VarDomain_add_interval(VarDomain* self, Node* low, Node* high) {
  if (self->undef) return false;
  __int128 lo = 0, hi = 0;
  const bool lb = rr_value_of(low, &lo);
  const bool hb = rr_value_of(high, &hi);
  // Something that is neither a number nor a word is stored as a literal, and high is then
  // ignored. A word too wide for a key falls through to the next test and makes the domain
  // undefined.
  if (!lb && !is_word(low)) return add_literal(self, low);
  // The key tests come first, so the node types are read only once both bounds are known to be
  // non-null.
  if (!lb || !hb || node_get_type(low) != node_get_type(high)) return VarDomain_set_undef(self);
  // Every interval of one domain has one kind and width.
  if (!self->intervals.empty()) {
    // Checking the first interval is enough, since every earlier insertion passed the same test. A
    // mismatch widens the domain to undefined rather than dropping values. Literals are not
    // checked and may stand beside intervals.
    Node* like = self->intervals.begin()->second.low;
    if (node_get_type(like) != node_get_type(low) ||
        (is_word(low) && WordNumber_get_width(wn(like)) != WordNumber_get_width(wn(low))))
      return VarDomain_set_undef(self);
  }
  if (lo > hi) {
    // A reversed number range is empty and adds nothing. For words it wraps: 250..3 at 8 bits
    // becomes 250..255 and 0..3.
    if (!is_word(low)) return false;
    // A word interval that wraps around.
    const bool a = insert_merged(self, low, rr_make_like(self->env(), low, max_of(low)), lo, max_of(low));
    const bool b = insert_merged(self, rr_make_like(self->env(), low, min_of(low)), high, min_of(low), hi);
    // Both halves are inserted before the results are combined; putting the calls into one ||
    // would skip the second half whenever the first changed something.
    return a || b;
  }
  return insert_merged(self, low, high, lo, hi);
}

bool VarDomain_add_expr(VarDomain* self, Node* expr) {
  if (expr != nullptr && node_get_type(expr) == TWODOTS)
    return VarDomain_add_interval(self, node_get_left(expr), node_get_right(expr));
  return VarDomain_add_interval(self, expr, expr);
}

bool VarDomain_union(VarDomain* self, const VarDomain* other) {
  if (self == other) return false;
  if (other->undef) return VarDomain_set_undef(self);
  bool changed = false;
  // The call stands left of || so that it runs for each element, even after a change was seen.
  for (const RRInterval& i : VarDomain_elements(other)) changed = VarDomain_add_interval(self, i.low, i.high) || changed;
  return changed;
}

void VarDomain_intersection(VarDomain* self, const VarDomain* other) {
  // An undefined operand holds every value, so it narrows nothing; if self is the undefined one,
  // the result is simply the other domain.
  if (other->undef) return;
  if (self->undef) {
    *self = *other;
    return;
  }
  std::vector<Node*> lits;
  for (Node* v : self->literals)
    if (std::find(other->literals.begin(), other->literals.end(), v) != other->literals.end()) lits.push_back(v);
  std::map<__int128, RRInterval> out;
  for (const auto& [plo, p] : self->intervals) {
    __int128 phi = 0;
    rr_value_of(p.high, &phi);
    for (const auto& [slo, s] : other->intervals) {
      __int128 shi = 0;
      rr_value_of(s.high, &shi);
      if (node_get_type(s.low) != node_get_type(p.low)) continue;
      // Each pair of intervals gives at most one overlap: {0..5, 8..9} with {4..8} leaves 4..5 and
      // 8..8. Intervals within one domain are disjoint, so no two overlaps share a key in the
      // result.
      const __int128 lo = std::max(plo, slo);
      const __int128 hi = std::min(phi, shi);
      if (lo > hi) continue;
      out[lo] = RRInterval{plo >= slo ? p.low : s.low, phi <= shi ? p.high : s.high};
    }
  }
  self->intervals = std::move(out);
  self->literals = std::move(lits);
}

bool VarDomain_contains(const VarDomain* self, const VarDomain* other) {
  // This test precedes the one on other, so an undefined domain contains another undefined one.
  if (self == other || self->undef) return true;
  if (other->undef) return false;
  for (Node* v : other->literals)
    if (std::find(self->literals.begin(), self->literals.end(), v) == self->literals.end()) return false;
  for (const auto& [slo, s] : other->intervals) {
    __int128 shi = 0;
    rr_value_of(s.high, &shi);
    // Steps back from the first interval starting above slo to the one that could hold it. Since
    // touching intervals are merged, a range not covered by this single interval is not covered at
    // all.
    auto g = self->intervals.upper_bound(slo);
    if (g == self->intervals.begin()) return false;
    --g;
    __int128 phi = 0;
    rr_value_of(g->second.high, &phi);
    if (shi > phi) return false;
  }
  return true;
}

bool VarDomain_is_empty(const VarDomain* self) {
  return !self->undef && self->literals.empty() && self->intervals.empty();
}

// True for exactly one value in total: a single interval of one value, or one literal with no
// interval beside it.
bool VarDomain_is_singleton(const VarDomain* self) {
  if (self->undef) return false;
  if (self->literals.empty())
    return self->intervals.size() == 1 && RRInterval_is_singleton(self->intervals.begin()->second);
  return self->literals.size() == 1 && self->intervals.empty();
}

uint64_t VarDomain_count(const VarDomain* self) {
  if (self->undef) return UINT64_MAX;
  __int128 total = static_cast<__int128>(self->literals.size());
  for (const auto& entry : self->intervals) total += rr_count(entry.second);
  // The count saturates: a full 64-bit word range has 2^64 values and yields UINT64_MAX, the same
  // answer as an undefined domain.
  return total >= static_cast<__int128>(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(total);
}

// Bits needed to number the values: -1 if undefined, 0 if empty, otherwise at least 1. This is not
// a pure query, since a saturated count turns the domain undefined.
int VarDomain_get_width(VarDomain* self) {
  if (self->undef) return -1;
  if (VarDomain_is_empty(self)) return 0;
  const uint64_t total = VarDomain_count(self);
  if (total == UINT64_MAX) {
    VarDomain_set_undef(self);
    return -1;
  }
  int bits = 0;
  // The highest index decides: 5 values use indices 0 to 4, hence 3 bits, while 4 values need 2.
  // The empty case returned earlier, so total - 1 cannot wrap.
  for (uint64_t v = total - 1; v != 0; v >>= 1) ++bits;
  return bits < 1 ? 1 : bits;
}

// Returns copies, intervals first in ascending order and then literals in insertion order, each as
// a pair with equal ends.
std::vector<RRInterval> VarDomain_elements(const VarDomain* self) {
  std::vector<RRInterval> out;
  for (const auto& entry : self->intervals) out.push_back(entry.second);
  for (Node* v : self->literals) out.push_back(RRInterval{v, v});
  return out;
}

std::vector<Node*> VarDomain_values(const VarDomain* self) {
  std::vector<Node*> out;
  for (const auto& [lo, i] : self->intervals) {
    __int128 hi = 0;
    rr_value_of(i.high, &hi);
    // The 128-bit counter can step past the top of any 64-bit range, so the loop ends. One node is
    // listed per value, so time and memory grow with the size of the domain; the end values reuse
    // the stored nodes.
    for (__int128 v = lo; v <= hi; ++v) out.push_back(v == lo ? i.low : v == hi ? i.high : rr_make_like(self->env(), i.low, v));
  }
  for (Node* v : self->literals) out.push_back(v);
  return out;
}

void VarDomain_print(VarDomain* self, std::FILE* out) {
  auto* printer = PellumEnv_get<MasterPrinter>(self->env(), ENV_WFF_PRINTER);
  // The width is computed in its own statement because it may turn the domain undefined; the flag
  // and the elements printed next then reflect that.
  std::fprintf(out, "VarDomain (width:%i", VarDomain_get_width(self));
  std::fprintf(out, "%s): { ", self->undef ? ", UNDEF" : "");
  bool first = true;
  for (const RRInterval& i : VarDomain_elements(self)) {
    if (!first) std::fprintf(out, ", ");
    first = false;
    MasterPrinter_node_to_file(printer, out, i.low);
    if (!RRInterval_is_singleton(i) && i.low != i.high) {
      std::fprintf(out, "..");
      MasterPrinter_node_to_file(printer, out, i.high);
    }
  }
  std::fprintf(out, " }");
}
