// Hash-consing and association-table throughput.
//
// NodeFindHit: lookups of nodes that already exist (the common case: every
// rebuilt expression finds its nodes); they must not allocate. NodeFindMiss:
// creation of fresh shared nodes, including table growth. AssocFind and
// AssocInsert: the pointer-keyed tables every memo cache uses.
// NodeSeqMakeFree: node sequences of the sizes dependency sets have (a few
// variables up to a few dozen), made with their occurrence counts, asked
// for membership and freed, as a memo of dependencies is when a layer of
// symbols goes away.
#include <benchmark/benchmark.h>

#include <vector>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/assoc.h"

namespace {

// Makes count distinct NUMBER nodes for 0 to count - 1, so leaves[i] stands for i. The vector
// holds plain pointers to nodes of mgr, so it must not be used after the manager is destroyed.
std::vector<Node*> build_numbers(NodeMgr* mgr, int count) {
  std::vector<Node*> leaves(count);
  for (int i = 0; i < count; ++i) leaves[i] = NodeMgr_find_node(mgr, NUMBER, node_from_int(i), nullptr);
  return leaves;
}

// Needs count of at least 2, because each lookup pairs leaves[i] with leaves[i + 1].
void NodeFindHit(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  NodeMgr* mgr = NodeMgr_create(nullptr);
  std::vector<Node*> leaves = build_numbers(mgr, count);
  for (int i = 0; i + 1 < count; ++i) NodeMgr_find_node(mgr, AND, leaves[i], leaves[i + 1]);
  // Taken once all count - 1 pairs exist, so any later rise means that a timed lookup created a
  // node.
  const unsigned long allocated = NodeMgr_get_allocated_count(mgr);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NodeMgr_find_node(mgr, AND, leaves[i], leaves[i + 1]));
    // Wraps one step before the last leaf, as leaves[i + 1] must stay in range: with count 1024, i
    // runs from 0 to 1022.
    if (++i + 1 == count) i = 0;
  }
  if (NodeMgr_get_allocated_count(mgr) != allocated) state.SkipWithError("a hit allocated a node");
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  NodeMgr_destroy(mgr);
}
BENCHMARK(NodeFindHit)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void NodeFindMiss(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A new manager for each iteration keeps the lookups misses; with a shared one, the second
    // iteration would find the nodes of the first. Its creation is timed, its destruction is not.
    NodeMgr* mgr = NodeMgr_create(nullptr);
    Node* prev = nullptr;
    for (int i = 0; i < count; ++i) {
      // Each PLUS node takes the previous one as its right child, so the nodes form one chain and
      // no two are equal.
      prev = NodeMgr_find_node(mgr, PLUS, NodeMgr_find_node(mgr, NUMBER, node_from_int(i), nullptr),
                               prev);
    }
    benchmark::DoNotOptimize(prev);
    state.PauseTiming();
    NodeMgr_destroy(mgr);
    state.ResumeTiming();
  }
  // Each step asks for a NUMBER and a PLUS node, hence the factor 2: a count of 65536 gives 131072
  // nodes per iteration.
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * count * 2,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(NodeFindMiss)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void AssocFind(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  NodeMgr* mgr = NodeMgr_create(nullptr);
  std::vector<Node*> keys = build_numbers(mgr, count);
  hash_ptr table = new_assoc();
  for (Node* k : keys) assoc_insert(table, k, k);
  int i = 0;
  for (auto _ : state) {
    // Every key was inserted above, so only successful lookups are measured, in insertion order.
    benchmark::DoNotOptimize(assoc_find(table, keys[i]));
    if (++i == count) i = 0;
  }
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
  assoc_free(table);
  NodeMgr_destroy(mgr);
}
BENCHMARK(AssocFind)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void AssocInsert(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  NodeMgr* mgr = NodeMgr_create(nullptr);
  std::vector<Node*> keys = build_numbers(mgr, count);
  for (auto _ : state) {
    // The table starts empty in each iteration, so the keys are new to it and its growth is part
    // of the measured time.
    hash_ptr table = new_assoc();
    for (Node* k : keys) assoc_insert(table, k, k);
    benchmark::DoNotOptimize(table);
    state.PauseTiming();
    assoc_free(table);
    state.ResumeTiming();
  }
  state.counters["inserts/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate);
  NodeMgr_destroy(mgr);
}
BENCHMARK(AssocInsert)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

void NodeSeqMakeFree(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  constexpr int kSequences = 256;
  NodeMgr* mgr = NodeMgr_create(nullptr);
  // The highest index used is 255 + 3 * (length - 1) when appending and 255 + length when
  // searching, both below the pool size: for length 30 that is 342 and 285 out of 376.
  std::vector<Node*> leaves = build_numbers(mgr, 4 * length + kSequences);
  std::vector<NodeSeq*> seqs(kSequences);
  long found = 0;
  for (auto _ : state) {
    for (int k = 0; k < kSequences; ++k) {
      NodeSeq* s = NodeSeq_create();
      // Sequence k takes every third leaf from k on, so its elements are distinct while
      // neighbouring sequences share many leaves.
      for (int i = 0; i < length; ++i) NodeSeq_append(s, leaves[k + 3 * i]);
      seqs[k] = s;
    }
    // The leaf asked for is in the sequence only if length is a multiple of 3. Length 2 holds k
    // and k + 3 and misses k + 2; lengths 6 and 30 hit at positions 2 and 10.
    for (int k = 0; k < kSequences; ++k) found += NodeSeq_belongs_to(seqs[k], leaves[k + length]) ? 1 : 0;
    for (NodeSeq* s : seqs) NodeSeq_destroy(s);
  }
  benchmark::DoNotOptimize(found);
  // Counts appended elements only, though the time also covers the membership tests and the frees.
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSequences * length,
                                                    benchmark::Counter::kIsRate);
  NodeMgr_destroy(mgr);
}
BENCHMARK(NodeSeqMakeFree)->Arg(2)->Arg(6)->Arg(30);

BENCHMARK_MAIN();
