// The statistics printer: the modifiable parameters under the labels the
// shell's set_bdd_parameters command accepts, then the counters of the
// store, the computed table, garbage collection and reordering.
#include <cinttypes>

#include "dd/dd.h"

namespace dd {

namespace {
const char* yes_no(bool b) { return b ? "yes" : "no"; }
}  // namespace

// Only reads members and opens no Scope, so printing triggers neither a collection nor a
// reordering and the figures describe the store as it stands. Output goes to fp, not to the
// manager's own out() stream. Each conversion must match its field's type: %zu for size_t, PRIu64
// for uint64_t.
void Manager::print_info(FILE* fp) const {
  const Parameters& p = params_;
  std::fprintf(fp, "**** %s %s modifiable parameters ****\n", kPackageName, kPackageVersion);
  // Counted in cache entries, not bytes; the default 8u << 20 prints as 8388608.
  std::fprintf(fp, "Hard limit for cache size: %zu\n", p.max_cache_hard);
  std::fprintf(fp, "Cache hit threshold for resizing: %u%%\n", p.min_hit);
  std::fprintf(fp, "Garbage collection enabled: %s\n", yes_no(p.gc_enabled));
  std::fprintf(fp, "Limit for fast unique table growth: %zu\n", p.loose_up_to);
  std::fprintf(fp, "Maximum number of variables sifted per reordering: %d\n", p.sift_max_var);
  std::fprintf(fp, "Maximum number of variable swaps per reordering: %d\n", p.sift_max_swap);
  std::fprintf(fp, "Maximum growth while sifting a variable: %g\n", p.max_growth);
  // The switch and the method for BDDs are members of the manager itself, while their ZDD
  // counterparts below come from Parameters.
  std::fprintf(fp, "Dynamic reordering of BDDs enabled: %s\n", yes_no(autodyn_));
  // A scoped enum does not convert to int by itself, hence the cast; the initial method, Sift,
  // prints as 4.
  std::fprintf(fp, "Default BDD reordering method: %d\n", static_cast<int>(method_));
  std::fprintf(fp, "Dynamic reordering of ZDDs enabled: %s\n", yes_no(p.zdd_autodyn));
  std::fprintf(fp, "Default ZDD reordering method: %d\n", p.zdd_method);
  std::fprintf(fp, "Realignment of ZDDs to BDDs enabled: %s\n", yes_no(p.realign_zdd));
  std::fprintf(fp, "Realignment of BDDs to ZDDs enabled: %s\n", yes_no(p.realign_bdd));
  std::fprintf(fp, "Dead nodes counted in triggering reordering: %s\n", yes_no(p.count_dead));
  std::fprintf(fp, "Group checking criterion: %d\n", p.group_check);
  std::fprintf(fp, "Recombination threshold: %d\n", p.recomb);
  std::fprintf(fp, "Symmetry violation threshold: %d\n", p.symm_violation);
  std::fprintf(fp, "Arc violation threshold: %d\n", p.arc_violation);
  std::fprintf(fp, "GA population size: %d\n", p.population_size);
  std::fprintf(fp, "Number of crossovers for GA: %d\n", p.number_xovers);
  std::fprintf(fp, "Next reordering threshold: %zu\n", next_reorder_);

  const Statistics& s = stats_;
  // Buckets of the leaf table plus those of every level, so the total covers the same tables as
  // keys_, printed below.
  size_t slots = constants_.buckets.size();
  for (const SubTable& st : subtables_) slots += st.buckets.size();
  std::fprintf(fp, "**** %s %s non-modifiable parameters ****\n", kPackageName, kPackageVersion);
  // Bytes computed from element counts: nodes, bucket arrays and both computed tables. Smaller
  // structures such as the permutations and the group tree are left out. With 8-byte pointers,
  // 1000 nodes and 512 slots contribute 32000 + 4096 bytes before the cache entries.
  std::fprintf(fp, "Memory in use: %zu\n",
               allocated_ * sizeof(Node) + slots * sizeof(Ref) + cache2_.size() * sizeof(CacheEntry2) +
                   cache3_.size() * sizeof(CacheEntry3));
  std::fprintf(fp, "Peak number of nodes: %zu\n", s.peak_nodes);
  std::fprintf(fp, "Peak number of live nodes: %zu\n", s.peak_live);
  std::fprintf(fp, "Number of BDD variables: %u\n", size());
  // A constant, since the manager keeps no ZDD variables.
  std::fprintf(fp, "Number of ZDD variables: 0\n");
  std::fprintf(fp, "Number of cache entries: %zu\n", cache_slots());
  std::fprintf(fp, "Number of cache look-ups: %" PRIu64 "\n", s.cache_lookups);
  std::fprintf(fp, "Number of cache hits: %" PRIu64 "\n", s.cache_hits);
  std::fprintf(fp, "Number of cache insertions: %" PRIu64 "\n", s.cache_inserts);
  std::fprintf(fp, "Number of slots in the unique tables: %zu\n", slots);
  // Includes the dead nodes of the next line, which stay in the tables until a collection; live
  // nodes are the difference, as in live_count().
  std::fprintf(fp, "Number of nodes in the unique tables: %zu\n", keys_);
  std::fprintf(fp, "Number of dead nodes: %zu\n", dead_);
  std::fprintf(fp, "Total number of nodes allocated: %zu\n", allocated_);
  std::fprintf(fp, "Garbage collections so far: %" PRIu64 "\n", s.gc_runs);
  // Times are kept in milliseconds: 1234 ms prints as 1.23 sec.
  std::fprintf(fp, "Time for garbage collection: %.2f sec\n", s.gc_time_ms / 1000.0);
  std::fprintf(fp, "Nodes freed: %" PRIu64 "\n", s.nodes_freed);
  std::fprintf(fp, "Number of reorderings: %d\n", reorderings_);
  std::fprintf(fp, "Time for reordering: %.2f sec\n", s.reorder_time_ms / 1000.0);
  std::fprintf(fp, "Number of swaps: %" PRIu64 "\n", s.swaps);
}

}  // namespace dd
