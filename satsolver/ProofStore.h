// The resolution proof store of a proof-recording Solver. Every clause the
// solver keeps has a node: an input clause a leaf (naming the clause's current
// arena reference), a learnt clause a reference-counted resolution chain
// (antecedent 0, pivot 0, antecedent 1, ... : resolve left to right). After an
// unsatisfiable search the root is the chain that derives the empty clause.
// Nodes are released, checked and printed with explicit work stacks, so proofs
// of any depth are handled without recursion.
#pragma once

#include <cstdint>
#include <cstdio>

#include "satsolver/ClauseArena.h"
#include "satsolver/SolverTypes.h"
#include "satsolver/Vector.h"

namespace Lumisat {

class Solver;

// Leaf: word0 is the clause reference, count 0. Chain: word0 is the reference
// count, count n >= 1; the allocation then holds n antecedent pointers followed
// by n - 1 pivot variables.
struct ProofNode {
  uint32_t word0;
  int32_t count;

  bool isLeaf() const { return count == 0; }
  ProofNode** antecedents() { return reinterpret_cast<ProofNode**>(this + 1); }
  SatVar* pivots() { return reinterpret_cast<SatVar*>(antecedents() + count); }
};

// Hash map from clause reference to node: separate chaining, the bucket count
// follows a fixed prime list so the entries never exceed the buckets.
class ProofTable {
 public:
  struct Entry {
    ClauseRef key;
    ProofNode* node;
  };
  ProofNode* find(ClauseRef key) const;
  void insert(ClauseRef key, ProofNode* node);
  ProofNode* remove(ClauseRef key);  // null when absent
  int entries() const { return count_; }
  int bucketCount() const { return buckets_.size(); }
  template <class F>
  void forEach(F f) const {
    for (int b = 0; b < buckets_.size(); b++)
      for (int i = 0; i < buckets_[b].size(); i++) f(buckets_[b][i]);
  }

 private:
  void rehash();
  Vector<Vector<Entry>> buckets_;
  int count_ = 0;
};

class ProofStore {
 public:
  explicit ProofStore(Solver& solver);
  ~ProofStore();
  ProofStore(const ProofStore&) = delete;
  ProofStore& operator=(const ProofStore&) = delete;

  ProofNode* mkLeaf(ClauseRef cr);
  ProofNode* mkChain(const Vector<SatVar>& pivots, const Vector<ProofNode*>& antecedents);
  void insert(ClauseRef cr, ProofNode* node) { table_.insert(cr, node); }
  ProofNode* ref(ProofNode* node);
  ProofNode* nodeOf(ClauseRef cr);
  void release(ProofNode* node);
  bool removeClause(ClauseRef cr);
  void clearRoot();
  void buildFinalProof(ClauseRef conflicting);
  void beginRelocation();
  void relocate(ClauseRef newRef, ClauseRef oldRef);
  void endRelocation();
  bool hasEntry(ClauseRef cr) const { return table_.find(cr) != nullptr; }

  // Queries
  static bool isLeaf(const ProofNode* node) { return node->count == 0; }
  const Clause* clauseOf(const ProofNode* node) const;
  static int chainLength(const ProofNode* node) { return node->count; }
  static ProofNode* antecedent(ProofNode* node, int i);
  static SatVar pivot(ProofNode* node, int i);
  static int32_t refCount(const ProofNode* node) { return node->isLeaf() ? 0 : static_cast<int32_t>(node->word0); }
  bool isNeeded(ClauseRef cr) const;
  bool trailFullyImplied() const;
  bool check(ProofNode* node, const Vector<SatLit>& clause) const;
  int print(FILE* out) const;

  ProofNode* root = nullptr;
  int tableEntries() const { return table_.entries(); }

 private:
  Solver& solver_;
  ProofTable table_;
  ProofTable* relocation_ = nullptr;
  Vector<ProofNode*> leaves_;  // every leaf ever made; leaves are freed with the store
};

}  // namespace Lumisat
