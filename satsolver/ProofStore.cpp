// Resolution proof store: node life, the final proof built from the trail,
// relocation across compaction, and the checker and printer of a proof.
#include "satsolver/ProofStore.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "satsolver/Solver.h"

namespace Lumisat {

namespace {

// Bucket counts in ascending order, each about twice the one before, so the cost of rehashing is
// spread over many inserts. rehash relies on the order to find the next larger size.
const uint32_t kPrimes[] = {73,      151,      313,      643,      1291,     2593,      5233,      10501,
                            21013,   42073,    84181,    168451,   337219,   674701,    1349473,   2699299,
                            5398891, 10798093, 21596719, 43193641, 86387383, 172775299, 345550609, 691101253};

// Returns raw memory: the caller must set word0 and count and, for a chain, the arrays behind
// them. Nodes come from malloc and so must go back through std::free, not delete.
ProofNode* allocNode(size_t bytes) {
  void* p = std::malloc(bytes);
  if (p == nullptr) throw OutOfMemoryException();
  return static_cast<ProofNode*>(p);
}

}  // namespace

// ------------------------------------------------------------------ table

ProofNode* ProofTable::find(ClauseRef key) const {
  // A new table has no buckets, and the modulo below would divide by zero.
  if (buckets_.size() == 0) return nullptr;
  const Vector<Entry>& b = buckets_[static_cast<int>(key % static_cast<uint32_t>(buckets_.size()))];
  for (int i = 0; i < b.size(); i++)
    if (b[i].key == key) return b[i].node;
  return nullptr;
}

// Moves the entries to a larger bucket array: 0 buckets become 31, 31 become 73, 73 become 151.
// Each entry is placed anew because its bucket depends on the bucket count. The nodes and their
// reference counts are not touched.
void ProofTable::rehash() {
  int old = buckets_.size();
  uint32_t next = 31;
  if (old >= 31) {
    next = kPrimes[sizeof kPrimes / sizeof kPrimes[0] - 1];
    for (uint32_t p : kPrimes)
      if (p > static_cast<uint32_t>(old)) {
        next = p;
        break;
      }
  }
  Vector<Vector<Entry>> fresh;
  fresh.growTo(static_cast<int>(next));
  for (int b = 0; b < old; b++)
    for (int i = 0; i < buckets_[b].size(); i++) {
      const Entry& e = buckets_[b][i];
      fresh[static_cast<int>(e.key % next)].push(e);
    }
  fresh.moveTo(buckets_);
}

void ProofTable::insert(ClauseRef key, ProofNode* node) {
  // Grows before the bucket is chosen, as the index depends on the size. The first insert creates
  // 31 buckets and the 32nd moves to 73. An equal key is not looked for, so the caller must not
  // insert one that is present.
  if (count_ + 1 > buckets_.size()) rehash();
  buckets_[static_cast<int>(key % static_cast<uint32_t>(buckets_.size()))].push(Entry{key, node});
  count_++;
}

ProofNode* ProofTable::remove(ClauseRef key) {
  if (buckets_.size() == 0) return nullptr;
  Vector<Entry>& b = buckets_[static_cast<int>(key % static_cast<uint32_t>(buckets_.size()))];
  for (int i = 0; i < b.size(); i++)
    if (b[i].key == key) {
      ProofNode* node = b[i].node;
      // Fills the gap with the bucket's last entry, which avoids shifting but changes the order
      // inside the bucket. The node goes to the caller together with the reference the table held.
      b[i] = b.last();
      b.pop();
      count_--;
      return node;
    }
  return nullptr;
}

// ------------------------------------------------------------------ store

ProofStore::ProofStore(Solver& solver) : solver_(solver) {}

ProofStore::~ProofStore() {
  // Chains go before leaves: release asks each antecedent whether it is a leaf, so leaf memory
  // must still be valid then. Leaves are not counted and are freed from leaves_ at the end.
  clearRoot();
  // Each table entry holds one reference; releasing them frees every chain.
  Vector<ProofNode*> held;
  table_.forEach([&](const ProofTable::Entry& e) { held.push(e.node); });
  for (int i = 0; i < held.size(); i++) release(held[i]);
  for (int i = 0; i < leaves_.size(); i++) std::free(leaves_[i]);
  delete relocation_;
}

ProofNode* ProofStore::mkLeaf(ClauseRef cr) {
  // Room is made before the node is allocated, so a failure to grow cannot leak it and the
  // unchecked push has space.
  leaves_.reserve(leaves_.size() + 1);
  ProofNode* n = allocNode(sizeof(ProofNode));
  // In a leaf word0 holds the clause reference; in a chain it holds the reference count.
  n->word0 = cr;
  n->count = 0;
  leaves_.pushUnchecked(n);
  return n;
}

// Takes over the caller's references to the antecedents without raising their counts; release
// gives them back when the chain dies. The new chain starts with one reference, which belongs to
// the caller.
ProofNode* ProofStore::mkChain(const Vector<SatVar>& pivots, const Vector<ProofNode*>& antecedents) {
  assert(antecedents.size() == pivots.size() + 1 && "a chain has one antecedent more than pivots");
  int n = antecedents.size();
  // One block holds the header, n antecedent pointers and n - 1 pivots. Three antecedents need
  // space for three pointers and two variables.
  ProofNode* node = allocNode(sizeof(ProofNode) + n * sizeof(ProofNode*) + (n - 1) * sizeof(SatVar));
  node->word0 = 1;
  node->count = n;
  for (int i = 0; i < n; i++) node->antecedents()[i] = antecedents[i];
  for (int i = 0; i < n - 1; i++) node->pivots()[i] = pivots[i];
  return node;
}

ProofNode* ProofStore::ref(ProofNode* node) {
  if (!node->isLeaf()) node->word0++;
  return node;
}

// The result carries a new reference, which the caller must release or hand to mkChain.
ProofNode* ProofStore::nodeOf(ClauseRef cr) {
  ProofNode* node = table_.find(cr);
  assert(node != nullptr && "every clause of a proof solver has a proof node");
  return ref(node);
}

void ProofStore::release(ProofNode* node) {
  if (node == nullptr || node->isLeaf()) return;
  if (node->word0 > 1) {
    node->word0--;
    return;
  }
  // This was the last reference. An explicit stack replaces recursion, so a deep proof cannot
  // exhaust the call stack. The count, still 1 here, drops to 0 in the loop, and each antecedent
  // slot then gives up one reference.
  Vector<ProofNode*> work;
  work.push(node);
  while (work.size() > 0) {
    ProofNode* n = work.last();
    work.pop();
    if (n->isLeaf()) continue;
    if (--n->word0 != 0) continue;
    for (int i = 0; i < n->count; i++) work.push(n->antecedents()[i]);
    std::free(n);
  }
}

bool ProofStore::removeClause(ClauseRef cr) {
  ProofNode* node = table_.find(cr);
  // A leaf stays in the table and the result is false. For a chain just the table's reference
  // goes, so the node lives on while another proof uses it.
  if (node == nullptr || node->isLeaf()) return false;
  table_.remove(cr);
  release(node);
  return true;
}

void ProofStore::clearRoot() {
  if (root == nullptr) return;
  release(root);
  root = nullptr;
}

// Resolves the conflicting clause with the reasons of its literals, latest assignment first. Take
// trail ~c (no reason), ~a from (~a c), ~b from (~b a), and conflict (a b). The walk pivots on b,
// leaving (a), then on a, leaving (c); c has no reason and remains in the result.
void ProofStore::buildFinalProof(ClauseRef conflicting) {
  clearRoot();
  Vector<char> marked;
  marked.growTo(solver_.nextVariable, 0);
  Vector<SatVar> pivots;
  Vector<ProofNode*> ants;
  ants.push(nodeOf(conflicting));
  const Clause& c = solver_.arena[conflicting];
  for (int i = 0; i < c.size(); i++) marked[litVar(c[i])] = 1;
  for (int t = solver_.trail.size() - 1; t >= 0; t--) {
    SatVar v = litVar(solver_.trail[t]);
    if (!marked[v]) continue;
    marked[v] = 0;
    ClauseRef r = solver_.reasonOf(v);
    // Without a reason there is nothing to resolve with, so the literal stays in the derived
    // clause.
    if (r == ClauseRef_Undef) continue;
    pivots.push(v);
    ants.push(nodeOf(r));
    const Clause& rc = solver_.arena[r];
    // Literal 0 of a reason is the one it implied, the pivot itself. The others were assigned
    // earlier, so the backward walk still comes to them.
    for (int i = 1; i < rc.size(); i++) marked[litVar(rc[i])] = 1;
  }
  // The references taken by nodeOf pass to the chain, and the chain's own first reference passes
  // to root.
  root = mkChain(pivots, ants);
}

void ProofStore::beginRelocation() {
  delete relocation_;
  relocation_ = new ProofTable();
}

void ProofStore::relocate(ClauseRef newRef, ClauseRef oldRef) {
  assert(relocation_ != nullptr && "relocate outside a relocation");
  // The entry changes tables with its reference, so no count changes. What is left in table_ at
  // the end is what was not moved.
  ProofNode* node = table_.remove(oldRef);
  assert(node != nullptr && "relocated clause has a proof node");
  // A leaf shared by a learnt copy of its clause keeps naming the original.
  if (node->isLeaf() && node->word0 == oldRef) node->word0 = newRef;
  relocation_->insert(newRef, node);
}

void ProofStore::endRelocation() {
  assert(relocation_ != nullptr && "endRelocation without beginRelocation");
  // Entries not moved belong to dropped clauses: release their references.
  Vector<ProofNode*> dropped;
  table_.forEach([&](const ProofTable::Entry& e) { dropped.push(e.node); });
  table_ = std::move(*relocation_);
  delete relocation_;
  relocation_ = nullptr;
  // Runs after the tables are switched. A dropped chain that another proof uses survives this; for
  // leaves release does nothing, and they stay in leaves_.
  for (int i = 0; i < dropped.size(); i++) release(dropped[i]);
}

const Clause* ProofStore::clauseOf(const ProofNode* node) const {
  if (!node->isLeaf()) return nullptr;
  return &solver_.arena[node->word0];
}

// Returns a borrowed pointer with no reference added. The index is not checked and must be below
// count.
ProofNode* ProofStore::antecedent(ProofNode* node, int i) {
  if (node->isLeaf()) return nullptr;
  return node->antecedents()[i];
}

// Pivot i joins the result so far with antecedent i + 1, so i must be below count - 1. A leaf has
// no pivots and gives -1.
SatVar ProofStore::pivot(ProofNode* node, int i) {
  if (node->isLeaf()) return -1;
  return node->pivots()[i];
}

bool ProofStore::isNeeded(ClauseRef cr) const {
  ProofNode* node = table_.find(cr);
  if (node == nullptr) return false;
  // The table itself holds one reference, so a chain count above 1 means someone else uses the
  // node, such as another chain or root.
  return node->isLeaf() || node->word0 > 1;
}

// When true, buildFinalProof meets no trail variable without a reason, so it leaves none of them
// unresolved. An empty trail also gives true.
bool ProofStore::trailFullyImplied() const {
  for (int i = 0; i < solver_.trail.size(); i++)
    if (solver_.reasonOf(litVar(solver_.trail[i])) == ClauseRef_Undef) return false;
  return true;
}

namespace {

void sortUnique(std::vector<SatLit>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Recomputes the clause of every node reachable from the given one, antecedents first, and
// compares the result with the expected clause. Results are kept per node, so a shared node is
// worked out once.
bool ProofStore::check(ProofNode* node, const Vector<SatLit>& clause) const {
  std::unordered_map<ProofNode*, std::vector<SatLit>> computed;
  std::vector<ProofNode*> work{node};
  while (!work.empty()) {
    ProofNode* n = work.back();
    // A node can be pushed by several parents before it is computed; later copies are dropped
    // here.
    if (computed.count(n) != 0) {
      work.pop_back();
      continue;
    }
    if (n->isLeaf()) {
      const Clause* c = clauseOf(n);
      std::vector<SatLit> lits(c->lits(), c->lits() + c->size());
      sortUnique(lits);
      computed.emplace(n, std::move(lits));
      work.pop_back();
      continue;
    }
    bool ready = true;
    for (int i = 0; i < n->count; i++)
      if (computed.count(n->antecedents()[i]) == 0) {
        work.push_back(n->antecedents()[i]);
        ready = false;
      }
    // The node stays on the stack below its missing antecedents and is looked at again once they
    // are done.
    if (!ready) continue;
    work.pop_back();
    std::vector<SatLit> running = computed.at(n->antecedents()[0]);
    for (int i = 1; i < n->count; i++) {
      SatVar p = n->pivots()[i - 1];
      const std::vector<SatLit>& other = computed.at(n->antecedents()[i]);
      int positive = 0;
      int negative = 0;
      std::vector<SatLit> next;
      for (const std::vector<SatLit>* side : {static_cast<const std::vector<SatLit>*>(&running), &other})
        for (SatLit l : *side) {
          if (litVar(l) != p) {
            next.push_back(l);
            continue;
          }
          if (litSign(l))
            negative++;
          else
            positive++;
        }
      // Both sides are free of duplicates, so a valid step sees the pivot once in each sign.
      // Resolving (a b) with (~b a) on b counts one of each and leaves a twice, which sortUnique
      // merges to (a).
      if (positive != 1 || negative != 1) return false;
      sortUnique(next);
      running = std::move(next);
    }
    computed.emplace(n, std::move(running));
  }
  std::vector<SatLit> want(clause.begin(), clause.end());
  sortUnique(want);
  // Compares as sets: order and repeated literals do not matter, but a missing or extra literal
  // fails.
  return computed.at(node) == want;
}

// Writes one line per node and numbers a node after its antecedents, so a chain refers to smaller
// numbers. Returns 0 and writes nothing when there is no root.
int ProofStore::print(FILE* out) const {
  if (root == nullptr) return 0;
  std::unordered_map<ProofNode*, int> number;
  std::vector<ProofNode*> work{root};
  int next = 1;
  while (!work.empty()) {
    ProofNode* n = work.back();
    if (number.count(n) != 0) {
      work.pop_back();
      continue;
    }
    if (n->isLeaf()) {
      work.pop_back();
      number[n] = next;
      std::fprintf(out, "%d", next++);
      const Clause* c = clauseOf(n);
      for (int i = 0; i < c->size(); i++) {
        SatLit l = (*c)[i];
        // Variables are printed from 1, since 0 ends a list and cannot carry a sign. Leaf 3 with
        // variable 0 positive and variable 1 negated gives "3 1 -2 0 0".
        std::fprintf(out, " %d", litSign(l) ? -(litVar(l) + 1) : litVar(l) + 1);
      }
      std::fprintf(out, " 0 0\n");
      continue;
    }
    bool ready = true;
    for (int i = 0; i < n->count; i++)
      if (number.count(n->antecedents()[i]) == 0) {
        work.push_back(n->antecedents()[i]);
        ready = false;
      }
    if (!ready) continue;
    work.pop_back();
    number[n] = next;
    std::fprintf(out, "%d *", next++);
    // The antecedents keep their chain order, and the pivots are not printed. A chain numbered 4
    // over nodes 1, 2 and 3 gives "4 * 1 2 3 0".
    for (int i = 0; i < n->count; i++) std::fprintf(out, " %d", number[n->antecedents()[i]]);
    std::fprintf(out, " 0\n");
  }
  return 1;
}

}  // namespace Lumisat
