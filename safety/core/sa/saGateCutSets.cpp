// Minimal cut sets of monotone gate graphs (see saGateCutSets.h).
#include "safety/core/sa/saGateCutSets.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dd/dd.h"

namespace {

using dd::Ref;

// The minimal cut sets of the gates of a simplified graph as families
// over the manager's levels of their failure bits, each gate's made once
// (a module's family is made once and joined into its readers').
//
// With `negative` non-zero an event whose bit carries that flag is the
// negation of the failure bit: the families are then over literals, the
// bit at level 2l and its negation at 2l + 1 (l the bit's level), and a
// join drops the sets that hold both literals of a bit (a product of them
// never holds, nor does any set above one).
class CutSetRoad {
 public:
  CutSetRoad(const SaGateGraph& g, dd::Manager& m, SaCutFamilies& f, unsigned negative = 0)
      : g_(g), m_(m), f_(f), negative_(negative), made_(g.size(), kUnknown) {}

  // The literal families' answer for `top`: its consistent minimal sets
  // with the negations left out, minimised, over the bits' own levels.
  SaCutFamilies::Id failed_bits_of(int top) {
    assert(negative_ != 0 && "failed_bits_of: literal families only");
    const SaCutFamilies::Id literal = of(top);
    std::unordered_map<SaCutFamilies::Id, SaCutFamilies::Id> memo;
    auto positive = [&](auto& self, SaCutFamilies::Id z) -> SaCutFamilies::Id {
      if (z == SaCutFamilies::kEmpty || z == SaCutFamilies::kBase) return z;
      if (auto it = memo.find(z); it != memo.end()) return it->second;
      const SaCutFamilies::Id hi = self(self, f_.hi(z)), lo = self(self, f_.lo(z));
      const int level = f_.level(z);
      const SaCutFamilies::Id r = level % 2 != 0 ? f_.unite(hi, lo) : f_.make(level / 2, hi, lo);
      memo.emplace(z, r);
      return r;
    };
    return f_.minimal(positive(positive, literal));
  }

  SaCutFamilies::Id of(int id) {
    SaCutFamilies::Id& r = made_[static_cast<std::size_t>(id)];
    if (r != kUnknown) return r;
    const SaGate& gate = g_[id];
    switch (gate.kind) {
      case SaGateKind::kFalse: r = SaCutFamilies::kEmpty; break;
      case SaGateKind::kTrue: r = SaCutFamilies::kBase; break;
      case SaGateKind::kEvent: r = f_.single(level_of(gate.bit)); break;
      case SaGateKind::kAnd: {
        SaCutFamilies::Id acc = SaCutFamilies::kBase;
        for (int in : gate.inputs) acc = f_.minimal(consistent(f_.join(acc, of(in))));
        r = acc;
        break;
      }
      case SaGateKind::kOr: {
        SaCutFamilies::Id acc = SaCutFamilies::kEmpty;
        for (int in : gate.inputs) acc = f_.unite(acc, of(in));
        r = f_.minimal(acc);
        break;
      }
      case SaGateKind::kAtLeast: {
        std::vector<SaCutFamilies::Id> at_least(static_cast<std::size_t>(gate.k) + 1, SaCutFamilies::kEmpty);
        at_least[0] = SaCutFamilies::kBase;
        for (int in : gate.inputs) {
          const SaCutFamilies::Id x = of(in);
          for (std::size_t j = at_least.size() - 1; j >= 1; --j)
            at_least[j] = f_.minimal(f_.unite(at_least[j], consistent(f_.join(x, at_least[j - 1]))));
        }
        r = at_least.back();
        break;
      }
    }
    return r;
  }

 private:
  int level_of(unsigned bit) const {
    if (negative_ == 0) return m_.perm(bit);
    return 2 * m_.perm(bit & ~negative_) + ((bit & negative_) != 0 ? 1 : 0);
  }

  // z without its sets that hold a bit and its negation: below a bit's
  // node its negation can only be the first level of the sets with the bit.
  SaCutFamilies::Id consistent(SaCutFamilies::Id z) {
    if (negative_ == 0 || z == SaCutFamilies::kEmpty || z == SaCutFamilies::kBase) return z;
    if (auto it = consistent_.find(z); it != consistent_.end()) return it->second;
    const int level = f_.level(z);
    SaCutFamilies::Id hi = f_.hi(z);
    if (level % 2 == 0 && hi != SaCutFamilies::kBase && f_.level(hi) == level + 1) hi = f_.lo(hi);
    const SaCutFamilies::Id r = f_.make(level, consistent(hi), consistent(f_.lo(z)));
    consistent_.emplace(z, r);
    return r;
  }

  static constexpr SaCutFamilies::Id kUnknown = 0xFFFFFFFFu;
  const SaGateGraph& g_;
  dd::Manager& m_;
  SaCutFamilies& f_;
  const unsigned negative_;
  std::vector<SaCutFamilies::Id> made_;
  std::unordered_map<SaCutFamilies::Id, SaCutFamilies::Id> consistent_;
};

// The manager's diagram of a family over the failure bits (their indices
// in level order): a bit outside a set is 0. Every diagram made is held
// by its handle until the end (also when an interrupt unwinds the walk).
BddHandle family_diagram_of(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id z,
                            const std::vector<unsigned>& bits) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  // (family, position) -> the diagram made, by its number in `made`.
  SaIdTable made_at;
  std::vector<BddHandle> made;
  auto build = [&](auto& self, SaCutFamilies::Id f, std::size_t i) -> Ref {
    if (f == SaCutFamilies::kEmpty) return m.logic_zero();
    if (i == bits.size()) {
      assert(f == SaCutFamilies::kBase && "family_diagram: every level is a failure bit's");
      return m.one();
    }
    // f is no empty family: the key is not zero.
    const std::uint64_t key = (static_cast<std::uint64_t>(f) << 32) | static_cast<std::uint64_t>(i);
    if (std::uint32_t at = 0; made_at.find(key, &at)) return made[at].get();
    const unsigned bit = bits[i];
    Ref r;
    if (f == SaCutFamilies::kBase || families.level(f) > m.perm(bit)) {
      r = m.unique(bit, m.logic_zero(), self(self, f, i + 1));
    } else {
      assert(families.level(f) == m.perm(bit) && "family_diagram: every level is a failure bit's");
      const Ref t = self(self, families.hi(f), i + 1);
      const Ref e = self(self, families.lo(f), i + 1);
      r = m.unique(bit, t, e);
    }
    made_at.emplace(key, static_cast<std::uint32_t>(made.size()));
    made.emplace_back(dd, m.ref_copy(r));
    return r;
  };
  dd::Manager::NoReorder hold(m);
  return BddHandle(dd, m.ref_copy(build(build, z, 0)));
}

}  // namespace

SaCutFamilies::Id sa_gate_cut_sets(DDMgr* dd, const SaGateGraph& g, int top, SaCutFamilies* families) {
  return CutSetRoad(g, *DDMgr_get_dd_manager(dd), *families).of(top);
}

SaCutFamilies::Id sa_literal_cut_sets(DDMgr* dd, const SaGateGraph& g, int top, unsigned negative,
                                      SaCutFamilies* families) {
  return CutSetRoad(g, *DDMgr_get_dd_manager(dd), *families, negative).failed_bits_of(top);
}

BddHandle sa_family_diagram(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id z,
                            const std::vector<unsigned>& bits) {
  return family_diagram_of(dd, families, z, bits);
}
