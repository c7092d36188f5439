// Minimal cut sets of monotone gate graphs (see saGateCutSets.h).
#include "safety/core/sa/saGateCutSets.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "dd/dd.h"

namespace {

using dd::Ref;

// The minimal cut sets of the gates of a simplified graph as families
// over the manager's levels of their failure bits, each gate's made once
// (a module's family is made once and joined into its readers').
class CutSetRoad {
 public:
  CutSetRoad(const SaGateGraph& g, dd::Manager& m, SaCutFamilies& f) : g_(g), m_(m), f_(f), made_(g.size(), kUnknown) {}

  SaCutFamilies::Id of(int id) {
    SaCutFamilies::Id& r = made_[static_cast<std::size_t>(id)];
    if (r != kUnknown) return r;
    const SaGate& gate = g_[id];
    switch (gate.kind) {
      case SaGateKind::kFalse: r = SaCutFamilies::kEmpty; break;
      case SaGateKind::kTrue: r = SaCutFamilies::kBase; break;
      case SaGateKind::kEvent: r = f_.single(m_.perm(gate.bit)); break;
      case SaGateKind::kAnd: {
        SaCutFamilies::Id acc = SaCutFamilies::kBase;
        for (int in : gate.inputs) acc = f_.minimal(f_.join(acc, of(in)));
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
            at_least[j] = f_.minimal(f_.unite(at_least[j], f_.join(x, at_least[j - 1])));
        }
        r = at_least.back();
        break;
      }
    }
    return r;
  }

 private:
  static constexpr SaCutFamilies::Id kUnknown = 0xFFFFFFFFu;
  const SaGateGraph& g_;
  dd::Manager& m_;
  SaCutFamilies& f_;
  std::vector<SaCutFamilies::Id> made_;
};

// The manager's diagram of a family over the failure bits (their indices
// in level order): a bit outside a set is 0. Every diagram made is held
// by its handle until the end (also when an interrupt unwinds the walk).
BddHandle family_diagram_of(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id z,
                            const std::vector<unsigned>& bits) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  struct KeyHash {
    std::size_t operator()(const std::pair<SaCutFamilies::Id, std::size_t>& k) const {
      return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(k.first) << 20) ^ k.second);
    }
  };
  std::unordered_map<std::pair<SaCutFamilies::Id, std::size_t>, BddHandle, KeyHash> made;
  auto build = [&](auto& self, SaCutFamilies::Id f, std::size_t i) -> Ref {
    if (f == SaCutFamilies::kEmpty) return m.logic_zero();
    if (i == bits.size()) {
      assert(f == SaCutFamilies::kBase && "family_diagram: every level is a failure bit's");
      return m.one();
    }
    const auto key = std::make_pair(f, i);
    if (auto it = made.find(key); it != made.end()) return it->second.get();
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
    made.emplace(key, BddHandle(dd, m.ref_copy(r)));
    return r;
  };
  dd::Manager::NoReorder hold(m);
  return BddHandle(dd, m.ref_copy(build(build, z, 0)));
}

}  // namespace

SaCutFamilies::Id sa_gate_cut_sets(DDMgr* dd, const SaGateGraph& g, int top, SaCutFamilies* families) {
  return CutSetRoad(g, *DDMgr_get_dd_manager(dd), *families).of(top);
}

BddHandle sa_family_diagram(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id z,
                            const std::vector<unsigned>& bits) {
  return family_diagram_of(dd, families, z, bits);
}
