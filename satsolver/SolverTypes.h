// Value types shared by every part of the Lumisat solver: variables, literal
// codes (2 * variable + sign, sign 1 for the negated literal), three-valued
// truth values, clause references into the clause arena and the one exception
// the solver throws.
#pragma once

#include <cstdint>

namespace Lumisat {

using SatVar = int32_t;
using SatLit = int32_t;
using TruthValue = uint8_t;
using ClauseRef = uint32_t;

constexpr TruthValue kTrue = 0;
constexpr TruthValue kFalse = 1;
constexpr TruthValue kUndef = 2;

// "No literal": returned by the decision heuristic when every variable is set.
constexpr SatLit kNoLit = -2;
constexpr ClauseRef ClauseRef_Undef = 0xFFFFFFFFu;

inline SatLit makeLit(SatVar v, bool negated = false) { return 2 * v + (negated ? 1 : 0); }
inline SatVar litVar(SatLit l) { return l >> 1; }
inline bool litSign(SatLit l) { return (l & 1) != 0; }
inline SatLit litNeg(SatLit l) { return l ^ 1; }

// Any value with bit 1 set counts as undefined.
inline bool isUndefined(TruthValue t) { return (t & 2) != 0; }

// Thrown by every container and by the arena when memory cannot be obtained
// or a capacity would leave its integer range. Nothing in the solver catches it.
class OutOfMemoryException {};

}  // namespace Lumisat
