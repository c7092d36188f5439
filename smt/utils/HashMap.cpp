// The bucket counts of HashMap.
#include "smt/utils/HashMap.h"

namespace qsol {

// Supplies the bucket counts a hash table steps through as it grows. The entries must stay
// ascending because growth finds its next size by binary search; the last entry is the ceiling.
const std::size_t hash_primes[28] = {31ul,        73ul,        151ul,       313ul,       643ul,       1291ul,
                                     2593ul,      5233ul,      10501ul,     21013ul,     42073ul,     84181ul,
                                     168451ul,    337219ul,    674701ul,    1349473ul,   2699299ul,   5398891ul,
                                     10798093ul,  21596719ul,  43193641ul,  86387383ul,  172775299ul, 345550609ul,
                                     691101253ul, 1382202559ul, 2764405229ul, 4294867387ul};

} // namespace qsol
