// Conversion of circuits to CNF: the CNF numbering kept in the manager, the
// entry point that picks the algorithm from the option rbc_rbc2cnf_algorithm,
// and the Tseitin translation (one CNF variable per vertex, both implication
// directions).
//
// Model variables 1..D keep their own index as CNF variable; every other
// vertex, the variable of index 0 and variables above D get numbers above the
// highest one handed out, so numbers are never reused by one manager.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/rbc/rbcCnfInt.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

// Turns a circuit into clauses over integer variables and keeps the numbering between conversions.
// Rbc_Convert2Cnf answers constants itself, settles which variables keep their index, cleans the
// visit marks and runs the chosen translation. The Tseitin visit works from the leaves up: an
// operand's literal travels through TseitinData::current into its parent's list, from which the
// parent's clauses are made. Numbers are stored in the vertex record and, for the way back, in
// cnfToNode, and both must agree. Clauses end in 0, so 0 also serves as the mark of an unnumbered
// vertex.
int* rbc_cnf_new_clause(const int* lits, int n) {
  auto* clause = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(n + 1)));
  if (clause == nullptr) Utils_stop_process(4);
  if (n > 0 && lits != nullptr) std::memcpy(clause, lits, sizeof(int) * static_cast<size_t>(n));
  clause[n] = 0;
  return clause;
}

// ---------------------------------------------------------------------------
// Numbering

namespace {

RbcVertexData* vertex_data(Node* n) { return static_cast<RbcVertexData*>(n->extra); }

int number_vertex(RbcManager* self, Node* n, int v) {
  vertex_data(n)->cnf = v;
  if (n->type == VAR) ++self->numberedVars;
  if (static_cast<size_t>(v) >= self->cnfToNode.size()) {
    // At least doubles, so handing out numbers one by one stays cheap: with 8 entries, number 10
    // gives max(11, 16) = 16. Numbers without a vertex stay null.
    self->cnfToNode.resize(std::max(static_cast<size_t>(v) + 1, 2 * self->cnfToNode.size()), nullptr);
  }
  self->cnfToNode[static_cast<size_t>(v)] = n;
  return v;
}

}  // namespace

// An auxiliary request takes a number that is recorded for no vertex. The counter must not be
// below maxDirect, or new numbers would collide with variables that keep their index. With both at
// 5, variable 3 gets 3, variable 0 gets 6 and a conjunction after it gets 7.
int RbcManager_get_cnf_var(RbcManager* self, Rbc* vertex, int* counter) {
  if (vertex == rbc_aux_request()) return ++*counter;
  Node* n = rbc_vertex(vertex);
  if (const int known = vertex_data(n)->cnf; known != 0) return known;
  if (n->type == VAR) {
    const int index = node_to_int(n->left);
    if (index > 0 && index <= self->maxDirect) return number_vertex(self, n, index);
  }
  return number_vertex(self, n, ++*counter);
}

// Returns 0 while the variable has no number, and makes the variable if it does not exist yet.
int RbcManager_var_index_to_cnf_var(RbcManager* self, int index) {
  // Variables created after the first conversion are numbered like other vertices.
  return vertex_data(rbc_vertex(RbcManager_get_var(self, index)))->cnf;
}

// Gives -1 for numbers out of range, auxiliary ones and those of vertices that are not variables.
int RbcManager_cnf_var_to_var_index(RbcManager* self, int cnfVar) {
  if (cnfVar <= 0 || static_cast<size_t>(cnfVar) >= self->cnfToNode.size()) return -1;
  const Node* n = self->cnfToNode[static_cast<size_t>(cnfVar)];
  if (n == nullptr || n->type != VAR) return -1;
  return node_to_int(n->left);
}

// maxCnf is left alone, so a vertex converted again gets a fresh number and not its old one.
void RbcManager_clear_cnf_cache(RbcManager* self) {
  for (size_t v = 1; v < self->cnfToNode.size(); ++v) {
    Node* n = self->cnfToNode[v];
    // Variables keep their number, also those numbered above D: a
    // variable given a new number would lose its tie to the clauses
    // already handed to an incremental solver.
    if (n == nullptr || n->type == VAR) continue;
    vertex_data(n)->cnf = 0;
    self->cnfToNode[v] = nullptr;
  }
}

int RbcManager_get_max_cnf_var(const RbcManager* self) { return self->maxCnf; }
unsigned long long RbcManager_numbered_var_count(const RbcManager* self) { return self->numberedVars; }

namespace {

// Until a number above D has been handed out, D follows the highest variable
// index in use, so model variables keep their own index.
void rbc_cnf_settle_direct(RbcManager* self) {
  // The two are equal exactly while no number above D is out. With variables up to 5 both are 5,
  // and a new variable 9 lifts both to 9. Once a conjunction has taken 6, D stays 5 and variable 9
  // gets the next free number.
  if (self->maxDirect != self->maxCnf) return;
  int highest = 0;
  for (int i = static_cast<int>(self->varTable.size()) - 1; i >= 0; --i) {
    // The table can be longer than the variables made, so its size does not tell the highest index
    // in use.
    if (self->varTable[static_cast<size_t>(i)] != nullptr) {
      highest = i;
      break;
    }
  }
  if (self->maxDirect < highest) {
    self->maxDirect = highest;
    self->maxCnf = highest;
  }
}

}  // namespace

int RbcManager_number_var_for_cnf(RbcManager* self, int index) {
  rbc_cnf_settle_direct(self);
  return RbcManager_get_cnf_var(self, RbcManager_get_var(self, index), &self->maxCnf);
}

// Settling comes first so that the block starts above the variables already made. With maxCnf at
// 12 and count 3 it returns 13 and leaves maxCnf at 15.
int RbcManager_new_cnf_vars(RbcManager* self, int count) {
  rbc_cnf_settle_direct(self);
  const int first = self->maxCnf + 1;
  self->maxCnf += count;
  return first;
}

// ---------------------------------------------------------------------------
// Algorithm names

const char* RbcCnfAlgorithm_to_string(RbcCnfAlgorithm code) {
  switch (code) {
    case RBC_CNF_TSEITIN: return "tseitin";
    case RBC_CNF_SHERIDAN: return "sheridan";
    default: return "invalid";
  }
}

const char* RbcCnfAlgorithm_get_allowed_values() { return "tseitin, sheridan"; }

// The match is exact and case-sensitive; null and unknown names give RBC_CNF_INVALID.
RbcCnfAlgorithm RbcCnfAlgorithm_from_string(const char* name) {
  if (name == nullptr) return RBC_CNF_INVALID;
  if (std::strcmp(name, "tseitin") == 0) return RBC_CNF_TSEITIN;
  if (std::strcmp(name, "sheridan") == 0) return RBC_CNF_SHERIDAN;
  return RBC_CNF_INVALID;
}

// ---------------------------------------------------------------------------
// Entry point

int Rbc_Convert2Cnf(RbcManager* self, Rbc* f, int polarity, LinkedStack* clauses, LinkedStack* vars,
                    int* literal) {
  *literal = INT_MAX;
  // Constants leave *literal at INT_MAX and return 0. True needs no clause; false is expressed by
  // the empty clause, which no assignment satisfies.
  if (f == self->one) return 0;
  if (f == self->zero) {
    LinkedStack_push(clauses, rbc_cnf_new_clause(nullptr, 0));
    return 0;
  }
  rbc_cnf_settle_direct(self);
  // tseitin_set answers 0, which visits a vertex once per visit, so marks of an earlier visit must
  // be gone or its clauses would be skipped.
  RbcManager_dfs_clean(f, self);
  const int algorithm = get_rbc_rbc2cnf_algorithm(self->env);
  if (algorithm == RBC_CNF_TSEITIN) return rbc_cnf_tseitin(self, f, clauses, vars, literal);
  if (algorithm == RBC_CNF_SHERIDAN) return rbc_cnf_sheridan(self, f, polarity, clauses, vars, literal);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "%s: No RBC2CNF conversion algorithm has been enabled.\n", "Rbc_Convert2Cnf");
  Utils_stop_invalid_code("rbcCnf", __LINE__, "Rbc_Convert2Cnf");
}

// ---------------------------------------------------------------------------
// Tseitin

namespace {

struct TseitinData {
  RbcManager* mgr;
  LinkedStack* clauses;
  LinkedStack* vars;
  int current;
};

void push_clause(LinkedStack* clauses, std::initializer_list<int> lits) {
  LinkedStack_push(clauses, rbc_cnf_new_clause(lits.begin(), static_cast<int>(lits.size())));
}

// Runs for each edge, also one to a vertex already done, where the visit goes no deeper and
// `current` must come from the stored number. On the first arrival the value is stale, but
// tseitin_last overwrites `current` before the parent reads it.
int tseitin_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<TseitinData*>(data);
  const int value = rbc_vd(v)->value;
  d->current = sign ? -value : value;
  return 0;
}

void tseitin_first(Rbc* v, void*, int) {
  // Variables get no list, yet tseitin_last deletes `data` for them too, so the field has to be
  // null between visits.
  if (!Rbc_is_var(v)) rbc_vd(v)->data = new std::vector<int>();
}

void tseitin_back(Rbc* v, void* data, int) {
  auto* d = static_cast<TseitinData*>(data);
  // The lists hold negated operand literals, so in the clauses m stands for "operand false" and -m
  // for "operand true".
  static_cast<std::vector<int>*>(rbc_vd(v)->data)->push_back(-d->current);
}

void tseitin_last(Rbc* v, void* data, int sign) {
  auto* d = static_cast<TseitinData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  // A vertex numbered by an earlier conversion keeps its number, but its clauses are pushed again,
  // so each clause list is complete in itself.
  const int x = RbcManager_get_cnf_var(d->mgr, v, &d->mgr->maxCnf);
  vd->value = x;
  auto* list = static_cast<std::vector<int>*>(vd->data);
  switch (rbc_type(v)) {
    case VAR:
      LinkedStack_push(d->vars, rbc_int_to_ptr(x));
      break;
    // x implies each operand, and all operands together imply x. For operands 1 and -2 with x = 7
    // the list is {-1, 2} and the clauses are (-7 1), (-7 -2) and (-1 2 7).
    case AND: {
      std::vector<int> big;
      for (int m : *list) {
        push_clause(d->clauses, {-x, -m});
        big.push_back(m);
      }
      big.push_back(x);
      LinkedStack_push(d->clauses, rbc_cnf_new_clause(big.data(), static_cast<int>(big.size())));
      break;
    }
    // The first two clauses make the operands equal when x holds; the last two rule out both false
    // and both true when it does not.
    case IFF: {
      const int m1 = (*list)[0];
      const int m2 = (*list)[1];
      push_clause(d->clauses, {-x, -m1, m2});
      push_clause(d->clauses, {-x, m1, -m2});
      push_clause(d->clauses, {-m1, -m2, x});
      push_clause(d->clauses, {m1, m2, x});
      break;
    }
    // Expects condition, then and else in that order. For operands 1, 2, 3 and x = 4 the clauses
    // are (-4 -1 2), (-4 1 3), (4 -1 -2) and (4 1 -3): the condition picks the branch that x must
    // equal.
    case CASE: {
      if (list->size() != 3) Utils_stop_invalid_code("rbcCnfSimple", __LINE__, "CnfLast");
      const int ni = (*list)[0];
      const int nt = (*list)[1];
      const int ne = (*list)[2];
      push_clause(d->clauses, {-x, ni, -nt});
      push_clause(d->clauses, {-x, -ni, -ne});
      push_clause(d->clauses, {x, ni, nt});
      push_clause(d->clauses, {x, -ni, ne});
      break;
    }
    default:
      // Freed here because rbc_internal_error does not return.
      delete list;
      vd->data = nullptr;
      rbc_internal_error(d->mgr, "CnfLast: unkown RBC symbol");
  }
  delete list;
  vd->data = nullptr;
  d->current = sign ? -x : x;
}

}  // namespace

// The clauses only define the numbers: no unit clause is added for the root, so asserting f is
// left to the user of *literal, which carries the root's sign. The return value is the highest
// number handed out so far, not a count for this formula.
int rbc_cnf_tseitin(RbcManager* mgr, Rbc* f, LinkedStack* clauses, LinkedStack* vars, int* literal) {
  TseitinData data{mgr, clauses, vars, 0};
  RbcDfsFunctions fns{tseitin_set, tseitin_first, tseitin_back, tseitin_last};
  RbcManager_dfs(f, &fns, &data, mgr);
  *literal = data.current;
  return mgr->maxCnf;
}
