// Quantifier elimination through the SMT library ("qsol" engine).
//
// Every call builds its own SMT encoding of the model layers (over the
// environment's BDD encoder, frozen variables at step 0) and destroys it
// before it returns. Three methods, chosen by "qe.qsol.engine":
// - "fm" and "lw": the library's own existential elimination (projection
//   of each model's linear constraints by Fourier-Motzkin elimination, or
//   by rational linear combinations), driven by three switches;
// - "allsmt": all-SMT enumeration: the problem is asserted, each model is
//   projected onto the boolean encoding of the variables to keep, and the
//   result is the disjunction of the model cubes. It needs variables to
//   keep of finite domain.
// A variable x stands for x at step 0, next(x) for x at step 1, and x at a
// time t for step t. A problem with a timed variable outside next() is
// decoded keeping its times; any other is decoded over x and next(x).
//
// Failures are errors of the running command (through the error manager):
// an enumeration that the library aborts, an elimination that the library
// cannot do, a variable to keep that has no finite encoding.
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"
#include "smt/api/quorin.h"

class OptsHandler;
class QsolEnc;
struct Node;

enum QeQsolEngine : int { QE_QSOL_FM = 0, QE_QSOL_LW = 1, QE_QSOL_ALLSMT = 2 };

struct QeQsolParams {
  int engine = QE_QSOL_ALLSMT;
  bool toplevel_propagation = false;
  bool boolean_simplifications = false;
  bool remove_redundant_constraints = false;
};

inline constexpr char QE_QSOL_CUBES_TIMER[] = "qe_qsol_mtimer_cubes";

void Qe_Qsol_register_options(OptsHandler* opts);
void Qe_Qsol_remove_options(OptsHandler* opts);
QeQsolParams Qe_Qsol_params_init();
QeQsolParams Qe_Qsol_params_from_options(OptsHandler* opts);

void Qe_Qsol_init_timers(PellumEnv* env);
void Qe_Qsol_quit_timers(PellumEnv* env);
// The report of "qe_qsol_benchmark": the cube timer's lines.
void Qe_Qsol_print_cube_timer(PellumEnv* env, std::FILE* file);

// The projection of the expression onto the variables to keep (every
// other variable existentially quantified), as a referenced BDD.
bdd_ptr Qe_Qsol_allsmt(QeQsolParams params, PellumEnv* env, Set_t keep, Node* expr);
// The quantifier-free equivalent of an `exists` node.
Node* Qe_Qsol_quantifier_elimination(QeQsolParams params, PellumEnv* env, Node* exists);

// The all-SMT projection of what the encoder asserts onto the variables,
// decoded untimed, respectively timed. The encoder is left as it was.
Node* Qe_Qsol_project_cubes(QsolEnc* enc, Set_t keep);
Node* Qe_Qsol_project_cubes_timed(QsolEnc* enc, Set_t keep);

// The library's elimination of the variables from the expression, decoded
// untimed, respectively timed; engine 0 "fm" or 1 "lw".
Node* Qe_Qsol_exist_elim_expr(QsolEnc* enc, Node* expr, Set_t vars, int engine, bool toplevel_propagation,
                              bool boolean_simplifications, bool remove_redundant_constraints);
Node* Qe_Qsol_exist_elim_timed_expr(QsolEnc* enc, Node* expr, Set_t vars, int engine, bool toplevel_propagation,
                                    bool boolean_simplifications, bool remove_redundant_constraints);

// True when the problem holds a variable at an absolute time outside next().
bool Qe_is_timed(PellumEnv* env, Node* expr);
