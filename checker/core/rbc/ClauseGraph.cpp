// Clause graphs and their extraction.
//
// Extraction enumerates the clauses depth first without materialising the
// set: a work stack of (vertex, pending graphs, prefix length) entries shares
// one literal buffer, since every entry only writes at or beyond the prefix it
// remembers. A disjunction descends its smaller operand first and defers the
// other in a pending list whose cell is released by a marker entry pushed
// beneath. Tautologies are dropped and repeated literals written once.
#include "checker/core/rbc/ClauseGraph.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"

struct ClgVertex {
  int label;
  int size;
  ClgVertex* left;
  ClgVertex* right;
};

namespace {

// The process-wide registry of vertices made since the last Clg_FreeAll.
std::deque<ClgVertex>& clg_registry() {
  static std::deque<ClgVertex> registry;
  return registry;
}

ClgVertex* clg_new(int label, int size, ClgVertex* l, ClgVertex* r) {
  clg_registry().push_back({label, size, l, r});
  return &clg_registry().back();
}

bool clg_is_leaf(const ClgVertex* g) { return g->left == nullptr && g->right == nullptr; }

int saturating_add(int a, int b) {
  long long s = static_cast<long long>(a) + b;
  return s > INT_MAX ? INT_MAX : static_cast<int>(s);
}

int saturating_mul(int a, int b) {
  long long p = static_cast<long long>(a) * b;
  return p > INT_MAX ? INT_MAX : static_cast<int>(p);
}

// Pending lists: immutable cells shared by the entries below a disjunction.
struct PendingCell {
  ClgVertex* graph;
  PendingCell* next;
};

struct Entry {
  ClgVertex* graph;  // null: release marker of pending's first cell
  PendingCell* pending;
  int length;
};

[[noreturn]] void clg_fail(PellumEnv* env, const char* text) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", text);
}

}  // namespace

clause_graph Clg_MakeLiteral(int literal) { return clg_new(literal, 1, nullptr, nullptr); }

clause_graph Clg_MakeConjunction(clause_graph a, clause_graph b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return clg_new(CLG_LABEL_AND, saturating_add(a->size, b->size), a, b);
}

clause_graph Clg_MakeDisjunction(clause_graph a, clause_graph b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return clg_new(CLG_LABEL_OR, saturating_mul(a->size, b->size), a, b);
}

int Clg_GetSize(clause_graph g) { return g == nullptr ? 0 : g->size; }

void Clg_FreeAll() { std::deque<ClgVertex>().swap(clg_registry()); }

void Clg_Extract(PellumEnv* env, clause_graph g, int kind, Clg_Commit emit, void* data) {
  if (kind != CLG_SIGNED && kind != CLG_CODES && kind != CLG_CNF_LITERALS)
    clg_fail(env, "Clg_Extract: Bad extract type\n");
  if (g == nullptr) return;
  std::vector<int> buffer(256);
  std::deque<PendingCell> cells;
  std::vector<PendingCell*> freeCells;
  auto newCell = [&](ClgVertex* graph, PendingCell* next) {
    PendingCell* c;
    if (!freeCells.empty()) {
      c = freeCells.back();
      freeCells.pop_back();
    } else {
      cells.push_back({});
      c = &cells.back();
    }
    *c = {graph, next};
    return c;
  };

  std::vector<Entry> stack;
  stack.push_back({g, nullptr, 0});
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    if (e.graph == nullptr) {
      freeCells.push_back(e.pending);
      continue;
    }
    if (clg_is_leaf(e.graph)) {
      const int l = e.graph->label;
      int h = l;
      int c = -l;
      if (kind == CLG_CODES) {
        h = l > 0 ? 2 * l : -2 * l + 1;
        c = l > 0 ? 2 * l + 1 : -2 * l;
      }
      int n = e.length;
      bool duplicate = false;
      bool tautology = false;
      for (int i = 0; i < n; ++i) {
        if (buffer[static_cast<size_t>(i)] == h) duplicate = true;
        if (buffer[static_cast<size_t>(i)] == c) tautology = true;
      }
      if (tautology) continue;
      if (!duplicate) {
        if (static_cast<size_t>(n + 1) >= buffer.size()) buffer.resize(buffer.size() * 2);
        buffer[static_cast<size_t>(n)] = h;
        ++n;
      }
      if (e.pending == nullptr)
        emit(data, buffer.data(), n);
      else
        stack.push_back({e.pending->graph, e.pending->next, n});
      continue;
    }
    if (e.graph->label == CLG_LABEL_AND) {
      stack.push_back({e.graph->right, e.pending, e.length});
      stack.push_back({e.graph->left, e.pending, e.length});
      continue;
    }
    if (e.graph->label != CLG_LABEL_OR) clg_fail(env, "Clg_Extract: Nonsense clause graph vertex\n");
    ClgVertex* first = e.graph->right;
    ClgVertex* deferred = e.graph->left;
    if (e.graph->right->size > e.graph->left->size) std::swap(first, deferred);
    PendingCell* cell = newCell(deferred, e.pending);
    stack.push_back({nullptr, cell, e.length});
    stack.push_back({first, cell, e.length});
  }
}
