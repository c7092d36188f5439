// The library's clock of search effort: counts of the work its searches do
// (solver queries, propagations, conflicts and decisions, clause literals
// added, graph nodes looked up, gates simulated, nodes copied into time
// frames or encoded into clauses), each weighted by its
// typical cost, read as seconds at a reference pace. Turns between searches
// measured by it do not depend on the machine's load: two runs of a check
// give the same turns, and so the same course and answer. The counts are per
// thread (each check runs in its caller's thread to its end).
#pragma once

#include <cstdint>

namespace zorlic3 {

struct WorkCounts {
  uint64_t queries = 0;       // solver calls
  uint64_t propagations = 0;  // literals propagated by the solvers
  uint64_t conflicts = 0;
  uint64_t decisions = 0;
  uint64_t literals = 0;  // literals of clauses added to solvers
  uint64_t nodes = 0;     // graph nodes looked up or made
  uint64_t gates = 0;     // gates evaluated by ternary simulation
  uint64_t copied = 0;    // nodes copied into time frames
  uint64_t encoded = 0;   // nodes visited by the clause encoding
};

inline thread_local WorkCounts zorlic3_work;

// The counts weighted into seconds (never goes backwards).
double zorlic3_work_clock();

}  // namespace zorlic3
