// And-inverter graph: structural hashing and two-level rewriting of AND
// requests (local rules over the two levels below a new node that never add
// nodes), cone import and text dumps.
#include "ic3lib/Aig.h"

#include <functional>
#include <iostream>

#include "ic3lib/WorkClock.h"

namespace zorlic3 {

// Adds nodes through one place, find_or_create, so that equal requests return equal edges.
// make_and folds trivial cases, lets rewrite decide the AND or shrink an operand, and creates a
// node when no rule is left; xor, equivalence and import_cone build on it. A right field of 0
// tells a leaf from an AND. The constructor takes entry 0 out of use first, so that the constant
// gets id 1, which true_lit and false_lit rely on.
AigManager::AigManager() {
  nodes_.push_back({0, 0, 0});
  find_or_create(0, 0);  // the constant node, id 1, label 0
}

AigEdge AigManager::find_or_create(uint32_t left, uint32_t right) {
  // A leaf's right field is 0, so its key stays below 2^32, while an AND's key lies above; the two
  // kinds cannot collide. The key depends on the order of the fields, hence the sort in make_and.
  uint64_t key = (static_cast<uint64_t>(right) << 32) | left;
  zorlic3_work.nodes++;
  uint32_t& slot = unique_[key];
  if (slot == 0) {  // new (id 0 is no node)
    slot = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({slot, left, right});
  }
  return slot << 1;
}

// A repeated label gives back the same leaf. Label 0 gives the constant, whose key the constructor
// has already entered.
AigEdge AigManager::make_input(uint32_t label) { return find_or_create(label, 0); }

namespace {
// The conjuncts behind an edge: both children of an AND, whatever the complement on the edge, or
// else the edge itself with its complement.
struct Parts {
  AigEdge p[2];
  int n;
  bool has(AigEdge x) const { return p[0] == x || (n == 2 && p[1] == x); }
};
}  // namespace

// The two-level rules: true with `result` set when one decides the AND; may
// replace an operand (substitution) and return false with `result` 0 to ask
// for another round.
bool AigManager::rewrite(AigEdge& a, AigEdge& b, AigEdge& result) const {
  auto parts = [&](AigEdge x) {
    Parts p{};  // both slots set, so no read of an unset one even when the optimiser evaluates ahead
    if (is_and(x)) {
      p.p[0] = left(x);
      p.p[1] = right(x);
      p.n = 2;
    } else {
      p.p[0] = x;
      p.n = 1;
    }
    return p;
  };
  bool apos = !aig_is_neg(a), bpos = !aig_is_neg(b);
  bool aand = is_and(a), band = is_and(b);
  Parts pa = parts(a), pb = parts(b);
  // True when the ANDs have opposite children, as x & y and !x & z do. They cannot both hold, so
  // each implies the other's complement, which is what R4, R5 and R7 use.
  auto cross_complement = [&]() {
    for (int i = 0; i < pa.n; i++)
      for (int j = 0; j < pb.n; j++)
        if (pa.p[i] == aig_not(pb.p[j])) return true;
    return false;
  };
  result = 0;
  if (apos && pa.has(aig_not(b))) return (result = false_lit), true;                        // R1
  if (bpos && pb.has(aig_not(a))) return (result = false_lit), true;                        // R2
  // Here b reads !(!a & z), that is a | !z, which a implies, so the result is a. R6 is the mirror
  // case.
  if (apos && !aand && !bpos && pb.has(aig_not(a))) return (result = a), true;              // R3
  if (apos && !bpos && aand && band && cross_complement()) return (result = a), true;       // R4
  if (apos && bpos && aand && band && cross_complement()) return (result = false_lit), true;  // R5
  if (!apos && bpos && !band && pa.has(aig_not(b))) return (result = b), true;              // R6
  if (!apos && bpos && aand && band && cross_complement()) return (result = b), true;       // R7
  if (apos && pa.has(b)) return (result = a), true;                                         // R8
  if (bpos && pb.has(a)) return (result = b), true;                                         // R9
  if (!apos && !bpos && aand && band) {
    AigEdge a1 = pa.p[0], a2 = pa.p[1], b1 = pb.p[0], b2 = pb.p[1];
    // !(x & y) & !(x & !y) is !x; the four tests cover the places where the shared child can
    // stand.
    if (b1 == a1 && b2 == aig_not(a2)) return (result = aig_not(a1)), true;  // R10
    if (b2 == a1 && b1 == aig_not(a2)) return (result = aig_not(a1)), true;  // R11
    if (b1 == a2 && b2 == aig_not(a1)) return (result = aig_not(a2)), true;  // R12
    if (b2 == a2 && b1 == aig_not(a1)) return (result = aig_not(a2)), true;  // R13
  }
  // Substitutions.
  if (!apos && aand) {
    // With b true, !(x & b) says no more than !x. Each substitution swaps an AND for a child with
    // a lower id, so the rounds in make_and come to an end.
    if (b == pa.p[1]) return (a = aig_not(pa.p[0])), false;  // S1
    if (b == pa.p[0]) return (a = aig_not(pa.p[1])), false;  // S2
  }
  if (!bpos && band) {
    if (a == pb.p[1]) return (b = aig_not(pb.p[0])), false;  // S3
    if (a == pb.p[0]) return (b = aig_not(pb.p[1])), false;  // S4
  }
  if (!apos && bpos && aand && band) {
    if (pb.has(pa.p[1])) return (a = aig_not(pa.p[0])), false;  // S5
    if (pb.has(pa.p[0])) return (a = aig_not(pa.p[1])), false;  // S5'
  }
  if (apos && !bpos && aand && band) {
    // N & !N for an AND node N gets here: b becomes the complement of N's first child, and R1
    // gives false in the next round.
    if (pa.has(pb.p[1])) return (b = aig_not(pb.p[0])), false;  // S6
    if (pa.has(pb.p[0])) return (b = aig_not(pb.p[1])), false;  // S6'
  }
  result = 1;  // no rule: make the node
  return false;
}

AigEdge AigManager::make_and(AigEdge a, AigEdge b) {
  while (true) {
    if (a == b) return b;
    if (a == false_lit || b == false_lit) return false_lit;
    if (a == true_lit) return b;
    if (b == true_lit) return a;
    AigEdge result;
    if (rewrite(a, b, result)) return result;
    // 1 is no real edge and marks "no rule applies". A 0 means an operand was replaced, so the
    // folds above run again on the new pair.
    if (result == 1) break;
  }
  // Puts the smaller id on the left, so that a & b and b & a share one node.
  if (aig_id(a) > aig_id(b)) std::swap(a, b);
  return find_or_create(a, b);
}

AigEdge AigManager::make_xor(AigEdge a, AigEdge b) {
  AigEdge p = make_and(aig_not(b), aig_not(a));
  AigEdge q = make_and(b, a);
  return make_and(aig_not(q), aig_not(p));
}

AigEdge AigManager::make_equiv(AigEdge a, AigEdge b) {
  AigEdge nn = make_and(aig_not(a), aig_not(b));
  AigEdge pp = make_and(a, b);
  return aig_not(make_and(aig_not(pp), aig_not(nn)));
}

void AigManager::const_to_bits(unsigned k, std::vector<AigEdge>& bits) const {
  // The size of `bits` sets the width: 5 into four bits gives true, false, true, false. The test
  // on i comes first because shifting a 32-bit value by 32 or more is undefined.
  for (size_t i = 0; i < bits.size(); i++) bits[i] = (i < 32 && ((k >> i) & 1u)) ? true_lit : false_lit;
}

// Walks the cone children first on an explicit stack, so deep graphs do not use up the call stack.
// An entry already in `map` stops the descent, so a caller can seed it to put another edge in
// place of a node.
AigEdge AigManager::import_cone(const AigManager& src, AigEdge l, std::unordered_map<uint32_t, AigEdge>& map) {
  std::vector<uint32_t> stack{aig_id(l)};
  auto image = [&](AigEdge e) { return map.at(aig_id(e)) ^ (e & 1u); };
  while (!stack.empty()) {
    uint32_t n = stack.back();
    // A node with two parents can be on the stack twice; the later visit drops it.
    if (map.count(n)) {
      stack.pop_back();
      continue;
    }
    const Node& nd = src.nodes_[n];
    if (nd.right == 0) {
      stack.pop_back();
      map[n] = make_input(nd.left);
      continue;
    }
    bool ready = true;
    if (!map.count(aig_id(nd.right))) {
      stack.push_back(aig_id(nd.right));
      ready = false;
    }
    if (!map.count(aig_id(nd.left))) {
      stack.push_back(aig_id(nd.left));
      ready = false;
    }
    if (!ready) continue;
    stack.pop_back();
    map[n] = make_and(image(nd.left), image(nd.right));
  }
  return image(l);
}

// Numbers nodes from 1, children first. For x & !y, with x on the left, y gets 1, x gets 2 and the
// AND 3, so the header is "aag 3 2 0 1 1" and the AND line "6 4 3".
void AigManager::dump_aiger(AigEdge l, std::ostream& out) const {
  std::unordered_map<uint32_t, uint32_t> num;
  std::vector<uint32_t> inputs, ands;
  uint32_t next = 1;
  std::vector<uint32_t> stack{aig_id(l)};
  while (!stack.empty()) {
    uint32_t n = stack.back();
    if (num.count(n)) {
      stack.pop_back();
      continue;
    }
    const Node& nd = nodes_[n];
    if (nd.right == 0) {
      stack.pop_back();
      inputs.push_back(n);
      num[n] = next++;
      continue;
    }
    bool ready = true;
    if (!num.count(aig_id(nd.left))) {
      stack.push_back(aig_id(nd.left));
      ready = false;
    }
    if (!num.count(aig_id(nd.right))) {
      stack.push_back(aig_id(nd.right));
      ready = false;
    }
    if (!ready) continue;
    stack.pop_back();
    ands.push_back(n);
    num[n] = next++;
  }
  auto lit = [&](AigEdge e) { return 2 * num[aig_id(e)] + (e & 1u); };
  out << "aag " << (next - 1) << " " << inputs.size() << " 0 1 " << ands.size() << "\n";
  for (uint32_t n : inputs) out << 2 * num[n] << "\n";
  out << lit(l) << "\n";
  for (uint32_t n : ands) out << 2 * num[n] << " " << lit(nodes_[n].left) << " " << lit(nodes_[n].right) << "\n";
}

void AigManager::print_aiger(AigEdge l) const { dump_aiger(l, std::cout); }

// Recursive, and a shared node is written out at each use, so it suits small cones. The constant
// prints as v0.
std::string AigManager::to_sexpr(AigEdge l) const {
  std::string s;
  if (aig_is_neg(l)) {
    s.append("(not ").append(to_sexpr(aig_regular(l))).append(")");
    return s;
  }
  const Node& nd = nodes_[aig_id(l)];
  if (nd.right == 0) return s.append("v").append(std::to_string(nd.left));
  s.append("(and ").append(to_sexpr(nd.left)).append(" ").append(to_sexpr(nd.right)).append(")");
  return s;
}

}  // namespace zorlic3
