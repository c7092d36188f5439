// Clause graphs and their extraction.
//
// Extraction enumerates the clauses depth first without materialising the
// set: a work stack of (vertex, pending graphs, prefix length) entries shares
// one literal buffer, since every entry only writes at or beyond the prefix it
// remembers. A disjunction descends its smaller operand first and defers the
// other in a pending list whose cell is released by a marker entry pushed
// beneath. Tautologies are dropped and repeated literals written once: the
// literals of the buffer's prefix are marked by variable, unmarked as the
// walk returns to a shorter prefix, so a leaf is checked in constant time.
#include "checker/core/rbc/ClauseGraph.h"

#include <algorithm>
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

// The variable of a literal as written into the buffer by the kind.
int clg_var_of(int written, int kind) {
  if (kind == CLG_CODES) return written / 2;
  return written > 0 ? written : -written;
}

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
  // By variable: the sign of its literal in buffer[0, marked), 0 when absent.
  std::vector<signed char> sign;
  int marked = 0;
  auto unmark_to = [&](int length) {
    for (; marked > length; --marked)
      sign[static_cast<size_t>(clg_var_of(buffer[static_cast<size_t>(marked - 1)], kind))] = 0;
  };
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
      if (kind == CLG_CODES) h = l > 0 ? 2 * l : -2 * l + 1;
      int n = e.length;
      unmark_to(n);
      const auto var = static_cast<size_t>(l > 0 ? l : -l);
      if (var >= sign.size()) sign.resize(std::max(var + 1, 2 * sign.size()), 0);
      const signed char s = l > 0 ? 1 : -1;
      if (sign[var] == -s) continue;  // a tautology
      if (sign[var] == 0) {
        if (static_cast<size_t>(n + 1) >= buffer.size()) buffer.resize(buffer.size() * 2);
        buffer[static_cast<size_t>(n)] = h;
        ++n;
        sign[var] = s;
        marked = n;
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
