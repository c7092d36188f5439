// Lumisat::SimpSolver: the Solver with problem simplification at level 0
// before the search (clause-database simplification by elimination): backward
// subsumption and self-subsuming strengthening driven by a clause queue,
// optional asymmetric branching, bounded variable elimination by clause
// distribution (cheapest variable first by the product of its occurrence
// counts), and substitution of a variable by a literal. Clauses removed by
// elimination are kept in a store from which models are completed.
//
// A simplifying solver never records proofs. Callers freeze every variable
// they will still read or assume (freezeVariable); eliminated variables must
// not appear in later clauses.
#pragma once

#include <cstdint>

#include "satsolver/Solver.h"

namespace Lumisat {

class SimpSolver : public Solver {
 public:
  // Copies the "SIMP" and "CORE" values of the options (the defaults when
  // none given).
  explicit SimpSolver(const SolverOptions& options = SolverOptions());
  ~SimpSolver() override;

  SatVar newVariable(TruthValue userPol = kUndef, bool decision = true);
  void releaseVariable(SatLit l);
  bool addProblemClause(Vector<SatLit>& lits);
  void deleteClause(ClauseRef cr);
  void freezeVariable(SatVar v, bool frozenFlag);
  bool preprocess(bool turnOff);
  TruthValue solveSimplified(bool doSimplify, bool turnOffSimplification);
  bool substituteVariable(SatVar v, SatLit x);
  void completeModel();
  void collectGarbage() override;
  void relocateReferences(ClauseArena& to);

  bool isEliminated(SatVar v) const { return eliminated[v] != 0; }
  bool isFrozen(SatVar v) const { return frozen[v] != 0; }

  // Answers of subsumptionTest besides a literal of c.
  static constexpr SatLit kNoRelation = -1;
  static constexpr SatLit kSubsumes = -2;
  SatLit subsumptionTest(const Clause& c, const Clause& d) const;

  int32_t grow;
  int32_t clauseLimit;
  int32_t subsumptionLimit;
  double simpGarbageFraction;
  bool useAsymm;
  bool useRcheck;
  bool useElim;
  bool extendModel = true;
  int32_t resolventCount = 0;
  int32_t asymmLiterals = 0;
  int32_t eliminatedVariables = 0;
  bool useSimplification = true;
  int32_t maxSimpVariable = 0;
  Vector<uint32_t> eliminatedClauses;

 private:
  struct ClauseDeleted {
    const ClauseArena* arena;
    bool operator()(ClauseRef cr) const { return (*arena)[cr].mark() == 1; }
  };
  struct CostLess {
    const IndexMap<int32_t>* counts;
    bool operator()(int x, int y) const {
      uint64_t cx = static_cast<uint64_t>(static_cast<uint32_t>((*counts)[2 * x])) *
                    static_cast<uint32_t>((*counts)[2 * x + 1]);
      uint64_t cy = static_cast<uint64_t>(static_cast<uint32_t>((*counts)[2 * y])) *
                    static_cast<uint32_t>((*counts)[2 * y + 1]);
      return cx < cy;
    }
  };

  void updateEliminationHeap(SatVar v);
  bool isImplied(const Vector<SatLit>& lits);
  bool removeLiteral(ClauseRef cr, SatLit l);
  void queueTouchedClauses();
  bool subsumeBackward(bool verbose);
  bool branchAsymmetrically(SatVar v, ClauseRef cr);
  bool branchAsymmetricallyOn(SatVar v);
  bool resolventSize(ClauseRef a, ClauseRef b, SatVar v, int& size);
  bool resolve(ClauseRef a, ClauseRef b, SatVar v, Vector<SatLit>& out);
  void storeEliminatedClause(SatVar v, const Clause& c);
  void storeEliminatedUnit(SatLit x);
  bool eliminateVariable(SatVar v);

  IndexMap<char> touched;
  OccurrenceLists<ClauseRef, ClauseDeleted> occurrences;
  IndexMap<int32_t> occurrenceCount;
  MinHeap<CostLess> eliminationHeap;
  RingQueue<ClauseRef> subsumptionQueue;
  IndexMap<char> frozen;
  IndexMap<char> eliminated;
  int32_t subsumedTrailPrefix = 0;
  int32_t touchedCount = 0;
  ClauseRef unitScratch;
};

}  // namespace Lumisat
