// The polarity-aware CNF conversion: clauses only for the implication
// directions a vertex's uses need, and small gates folded into their users.
//
// Pass 1 counts, for every vertex, how often it is used positively and
// negatively (operands of equivalences and conditions of if-then-else count in
// both polarities, twice when the enclosing polarity is both). Pass 2 builds
// clause graphs bottom-up: a vertex used at most once per polarity is inlined
// into its parent's clauses, one used more often is named by its CNF variable
// with a one-directional definition, and a disjunction whose expansion would
// multiply clause counts (sizes at least 2 and 3) first names its larger
// operand with a fresh variable. The side graph of all definitions and the
// root's definition are finally extracted into clauses.
#include <algorithm>
#include <deque>
#include <vector>

#include "checker/core/rbc/ClauseGraph.h"
#include "checker/core/rbc/rbcCnfInt.h"
#include "checker/core/utils/LinkedStack.h"

namespace {

struct SheridanRecord {
  int neg = 0;
  int pos = 0;
  bool pending = true;
  clause_graph positive = nullptr;
  clause_graph negative = nullptr;
  clause_graph saved = nullptr;
};

constexpr int kMarker = 10;

struct SheridanData {
  RbcManager* mgr;
  int counter;
  clause_graph side;
  LinkedStack* vars;
  clause_graph curPos;
  clause_graph curNeg;
  int polarity;
  bool doubleCount;
  // The records of the vertices, made in one place and released at once.
  std::deque<SheridanRecord>* records;
};

SheridanRecord* record(Rbc* v) { return static_cast<SheridanRecord*>(rbc_vd(v)->data); }

int sign_of(int p) { return p > 0 ? 1 : (p < 0 ? -1 : 0); }

// ---------------------------------------------------------------------------
// Pass 1: occurrence counting

int count_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<SheridanData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  const int e = sign ? -d->polarity : d->polarity;
  const bool isIff = Rbc_is_iff(v);
  int answer;
  auto* rec = record(v);
  if (rec == nullptr) {
    rec = &d->records->emplace_back();
    vd->data = rec;
    vd->value = isIff ? 0 : e;
    answer = -1;
  } else if (isIff) {
    const bool covered = e > 0 ? rec->pos > 0 : (e < 0 ? rec->neg > 0 : (rec->pos > 0 && rec->neg > 0));
    answer = covered ? 1 : -1;
  } else if (e == 0) {
    answer = -1;
    if (rec->neg > 0 && rec->pos == 0)
      vd->value = 1;
    else if (rec->pos > 0 && rec->neg == 0)
      vd->value = -1;
    else if (rec->pos == 0 && rec->neg == 0)
      vd->value = 0;
    else
      answer = 1;
  } else if (e > 0) {
    answer = rec->pos == 0 ? -1 : 1;
    if (answer == -1) vd->value = 1;
  } else {
    answer = rec->neg == 0 ? -1 : 1;
    if (answer == -1) vd->value = -1;
  }

  if (d->doubleCount) {
    rec->pos += 2;
    rec->neg += 2;
  } else if (e > 0) {
    rec->pos += 1;
  } else if (e < 0) {
    rec->neg += 1;
  } else {
    rec->pos += 1;
    rec->neg += 1;
  }
  if ((isIff && d->polarity == 0) || Rbc_is_ite(v)) vd->value -= kMarker;
  return answer;
}

void count_first_back(Rbc* v, void* data, int) {
  auto* d = static_cast<SheridanData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  const int t = vd->value;
  if (t >= -1) {
    d->polarity = t;
    d->doubleCount = false;
    return;
  }
  if (Rbc_is_ite(v)) {
    vd->value = t + kMarker;
    d->polarity = 0;
    if (vd->value == 0) d->doubleCount = true;
    return;
  }
  d->polarity = 0;
  d->doubleCount = true;
}

// ---------------------------------------------------------------------------
// Pass 2: clause graphs

int fresh_aux(SheridanData* d) { return RbcManager_get_cnf_var(d->mgr, rbc_aux_request(), &d->counter); }

// Names the target graph with a fresh variable y when the disjunction of the
// pair would multiply clause counts: y -> target goes to the side graph.
void reduce_into(SheridanData* d, clause_graph* target, int smaller, int larger, bool inverted) {
  if (!(smaller >= 2 && larger >= 3)) return;
  const int y = fresh_aux(d);
  if (!inverted) {
    d->side = Clg_MakeConjunction(d->side, Clg_MakeDisjunction(Clg_MakeLiteral(-y), *target));
    *target = Clg_MakeLiteral(y);
  } else {
    d->side = Clg_MakeConjunction(d->side, Clg_MakeDisjunction(Clg_MakeLiteral(y), *target));
    *target = Clg_MakeLiteral(-y);
  }
}

void reduce(SheridanData* d, clause_graph* p, clause_graph* q, bool inverted) {
  const int sp = Clg_GetSize(*p);
  const int sq = Clg_GetSize(*q);
  clause_graph* target = sq > sp ? q : p;
  reduce_into(d, target, sp < sq ? sp : sq, sp < sq ? sq : sp, inverted);
}

// Like reduce, with the slot to replace chosen by the caller.
void reduce_on(SheridanData* d, clause_graph* target, clause_graph* other, bool inverted) {
  const int st = Clg_GetSize(*target);
  const int so = Clg_GetSize(*other);
  reduce_into(d, target, st < so ? st : so, st < so ? so : st, inverted);
}

int graphs_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<SheridanData*>(data);
  SheridanRecord* rec = record(v);
  if (rec->pending) return -1;
  d->curPos = sign ? rec->negative : rec->positive;
  d->curNeg = sign ? rec->positive : rec->negative;
  return 1;
}

void graphs_back(Rbc* v, void* data, int) {
  if (Rbc_is_var(v)) return;
  auto* d = static_cast<SheridanData*>(data);
  SheridanRecord* r = record(v);
  if (r->positive == nullptr && r->negative == nullptr) {
    r->positive = d->curPos;
    r->negative = d->curNeg;
    return;
  }
  if (!Rbc_is_ite(v) || r->saved != nullptr) return;
  clause_graph iPos = r->positive;
  clause_graph iNeg = r->negative;
  clause_graph tPos = d->curPos;
  clause_graph tNeg = d->curNeg;
  r->saved = iPos;
  if (r->pos > 0) {
    reduce(d, &iNeg, &tPos, false);
    r->positive = Clg_MakeDisjunction(iNeg, tPos);
  } else {
    r->positive = nullptr;
  }
  if (r->neg > 0) {
    reduce(d, &iNeg, &tNeg, false);
    r->negative = Clg_MakeDisjunction(iNeg, tNeg);
  } else {
    r->negative = nullptr;
  }
}

void graphs_last(Rbc* v, void* data, int sign) {
  auto* d = static_cast<SheridanData*>(data);
  SheridanRecord* r = record(v);
  const int P = r->pos;
  const int N = r->neg;
  int x = 0;
  if (P > 1 || N > 1 || Rbc_is_var(v)) x = RbcManager_get_cnf_var(d->mgr, v, &d->counter);
  clause_graph aPos = r->positive;
  clause_graph aNeg = r->negative;
  clause_graph bPos = d->curPos;
  clause_graph bNeg = d->curNeg;
  clause_graph pos = nullptr;
  clause_graph neg = nullptr;
  switch (rbc_type(v)) {
    case VAR:
      LinkedStack_push(d->vars, rbc_int_to_ptr(x));
      pos = Clg_MakeLiteral(x);
      neg = Clg_MakeLiteral(-x);
      break;
    case AND:
      if (P > 0) pos = Clg_MakeConjunction(aPos, bPos);
      if (N > 0) {
        reduce(d, &aNeg, &bNeg, false);
        neg = Clg_MakeDisjunction(aNeg, bNeg);
      }
      break;
    case IFF: {
      auto sideIsA = [&] {
        return Clg_GetSize(aPos) + Clg_GetSize(aNeg) >= Clg_GetSize(bPos) + Clg_GetSize(bNeg);
      };
      if (P > 0) {
        if (sideIsA()) {
          reduce_on(d, &aNeg, &bPos, false);
          reduce_on(d, &aPos, &bNeg, true);
        } else {
          reduce_on(d, &bPos, &aNeg, false);
          reduce_on(d, &bNeg, &aPos, true);
        }
        pos = Clg_MakeConjunction(Clg_MakeDisjunction(aNeg, bPos), Clg_MakeDisjunction(aPos, bNeg));
      }
      if (N > 0) {
        if (sideIsA()) {
          reduce_on(d, &aPos, &bPos, false);
          reduce_on(d, &aNeg, &bNeg, true);
        } else {
          reduce_on(d, &bPos, &aPos, false);
          reduce_on(d, &bNeg, &aNeg, true);
        }
        neg = Clg_MakeConjunction(Clg_MakeDisjunction(aPos, bPos), Clg_MakeDisjunction(aNeg, bNeg));
      }
      break;
    }
    case CASE: {
      clause_graph iPos = r->saved;
      if (P > 0) {
        reduce(d, &iPos, &bPos, false);
        pos = Clg_MakeConjunction(r->positive, Clg_MakeDisjunction(iPos, bPos));
      }
      if (N > 0) {
        reduce(d, &iPos, &bNeg, false);
        neg = Clg_MakeConjunction(r->negative, Clg_MakeDisjunction(iPos, bNeg));
      }
      break;
    }
    default:
      rbc_internal_error(d->mgr, "rbcCnf: unexpected node %d\n", rbc_type(v));
  }
  if (P > 1) {
    d->side = Clg_MakeConjunction(d->side, Clg_MakeDisjunction(Clg_MakeLiteral(-x), pos));
    pos = Clg_MakeLiteral(x);
  }
  if (N > 1) {
    d->side = Clg_MakeConjunction(d->side, Clg_MakeDisjunction(Clg_MakeLiteral(x), neg));
    neg = Clg_MakeLiteral(-x);
  }
  r->pending = false;
  r->positive = pos;
  r->negative = neg;
  d->curPos = sign ? neg : pos;
  d->curNeg = sign ? pos : neg;
}

// ---------------------------------------------------------------------------
// Output and clean-up

struct EmitData {
  LinkedStack* clauses;
};

// The clause in the reverse order of the extraction.
void emit_clause(void* data, int* lits, int length) {
  auto* e = static_cast<EmitData*>(data);
  int* clause = rbc_cnf_new_clause(nullptr, length);
  std::reverse_copy(lits, lits + length, clause);
  LinkedStack_push(e->clauses, clause);
}

int release_set(Rbc*, void*, int) { return 0; }

// The records themselves are released with their store.
void release_first(Rbc* v, void*, int) {
  RbcVertexData* vd = rbc_vd(v);
  vd->data = nullptr;
  vd->value = 0;
}

}  // namespace

int rbc_cnf_sheridan(RbcManager* mgr, Rbc* f, int polarity, LinkedStack* clauses, LinkedStack* vars,
                     int* literal) {
  std::deque<SheridanRecord> records;
  SheridanData d{mgr, mgr->maxCnf, nullptr, vars, nullptr, nullptr, sign_of(polarity), false, &records};

  RbcDfsFunctions count{count_set, count_first_back, count_first_back, nullptr};
  RbcManager_dfs(f, &count, &d, mgr);

  RbcDfsFunctions graphs{graphs_set, nullptr, graphs_back, graphs_last};
  RbcManager_dfs(f, &graphs, &d, mgr);

  const int y = fresh_aux(&d);
  const int p = sign_of(polarity);
  if (p >= 0) d.side = Clg_MakeConjunction(d.side, Clg_MakeDisjunction(Clg_MakeLiteral(-y), d.curPos));
  if (p <= 0) d.side = Clg_MakeConjunction(d.side, Clg_MakeDisjunction(Clg_MakeLiteral(y), d.curNeg));
  *literal = y;

  EmitData emit{clauses};
  if (d.side != nullptr) Clg_Extract(mgr->env, d.side, CLG_CNF_LITERALS, emit_clause, &emit);
  Clg_FreeAll();

  RbcDfsFunctions release{release_set, release_first, nullptr, nullptr};
  RbcManager_dfs(f, &release, nullptr, mgr);

  mgr->maxCnf = d.counter;
  return d.counter;
}
