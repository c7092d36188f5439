// The weights of the effort clock.
#include "ic3lib/WorkClock.h"

namespace zorlic3 {

namespace {
// Nanoseconds per unit of each count at the reference pace, fitted to the
// CPU time of IC3 and bounded checks of a hundred competition circuits
// (most checks within a third of their CPU time; the clock runs up to twice
// as fast on large circuits whose queries are mostly easy propagation, and
// up to twice as slow on the widest unrollings). Decisions are counted but
// weigh nothing: their cost shows in the propagations they cause.
constexpr double kQueryNs = 1000;
constexpr double kPropagationNs = 44;
constexpr double kConflictNs = 4400;
constexpr double kLiteralNs = 140;
constexpr double kNodeNs = 60;
constexpr double kGateNs = 9;
constexpr double kCopiedNs = 50;
constexpr double kEncodedNs = 13;
}  // namespace

double zorlic3_work_clock() {
  const WorkCounts& w = zorlic3_work;
  double ns = kQueryNs * static_cast<double>(w.queries) + kPropagationNs * static_cast<double>(w.propagations) +
              kConflictNs * static_cast<double>(w.conflicts) + kLiteralNs * static_cast<double>(w.literals) +
              kNodeNs * static_cast<double>(w.nodes) + kGateNs * static_cast<double>(w.gates) +
              kCopiedNs * static_cast<double>(w.copied) + kEncodedNs * static_cast<double>(w.encoded);
  return ns * 1e-9;
}

}  // namespace zorlic3
