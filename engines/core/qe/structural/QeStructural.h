// Structural quantifier elimination: the problem is taken apart along its
// boolean structure before a solver is involved. It is rewritten (next()
// pushed to the variables, predicates normalised, negation normal form,
// defining equalities inlined), quantifiers are pushed below disjunctions
// and split over independent clusters of conjuncts, and only the small
// pieces that remain go to a core engine (the SMT engine of QeQsol.h).
//
// Two paths: the default one ("qe.structural.low_level_enabled") miniscopes
// the whole problem and eliminates recursively; the other walks the
// negation normal form and eliminates each `exists` node cluster by
// cluster. Intermediate results may hold BDD leaves (genbdds), which own
// one BDD reference per occurrence and are converted before a result
// leaves the engine.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"
#include "engines/core/qe/qsol/QeQsol.h"

class OptsHandler;
struct Node;

enum QeStructuralCore : int { QE_STRUCTURAL_CORE_HYBRID = 0, QE_STRUCTURAL_CORE_QSOL = 1 };

// The parameters of the hybrid core engine (its options belong to the
// engine that reads them).
struct QeHybridParams {
  bool partitioning = false;
  bool dagostino = false;
  bool threshold_enabled = false;
  int threshold = 300;
  bool backjumping = false;
};

struct QeStructuralParams {
  int core_engine = QE_STRUCTURAL_CORE_QSOL;
  QeHybridParams hybrid;
  QeQsolParams qsol;
  bool low_level = true;
  bool analyze_conjuncts = false;
  bool preassert_conjuncts = false;
  bool incrementality = false;
  bool inlining = false;
  int inlining_value = 0;
  bool genbdds = false;
  bool varsampling = false;
  bool dnf = false;
  bool dagostino = false;
  bool assert_conjuncts = false;
};

void Qe_Structural_register_options(OptsHandler* opts);
void Qe_Structural_remove_options(OptsHandler* opts);
QeStructuralParams Qe_Structural_params_init();
QeStructuralParams Qe_Structural_params_from_options(OptsHandler* opts);
// Sets the switches named by letters of the text (A analyze, P preassert,
// I incrementality, L inlining, B genbdds, D dnf, G dagostino, C assert
// conjuncts, H hybrid core, E qsol "lw" with propagation and
// simplifications, T and J hybrid threshold and backjumping).
void Qe_Structural_params_from_letters(QeStructuralParams* params, const char* text);

// The projection of the expression onto the variables to keep (referenced
// BDD) and the quantifier-free equivalent of a problem with `exists` nodes.
bdd_ptr Qe_Structural_allsmt(QeStructuralParams params, PellumEnv* env, Set_t keep, Node* expr);
Node* Qe_Structural_quantifier_elimination(QeStructuralParams params, PellumEnv* env, Node* expr);
