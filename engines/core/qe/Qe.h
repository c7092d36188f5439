// The quantifier-elimination package: its node types, the variables of a
// problem, the layers its encoders see, and the front door that dispatches
// a problem to an engine by the option "qe.engine".
//
// A problem is a model expression. Existential quantifiers are `exists`
// nodes (left child: a CONS list of bound variables, right child: the
// body); a variable of a problem is a declared variable x, next(x) or x at
// a time step (an ATTIME node). Elimination returns a hash-consed
// quantifier-free expression; projection onto variables to keep returns a
// referenced BDD of the environment's BDD encoder, which the caller frees.
#pragma once

#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"

class BaseEnc;
struct Node;

// Node types of quantifier elimination (3500 opens the range, unused).
enum QeNodeType : int {
  QE_NODE_FIRST = 3500,
  QE_EXISTS = 3501,        // left: CONS list of bound variables, right: body
  QE_REWRITE_MARK = 3502,  // left: the marked subformula
  QE_BDD_LEAF = 3503,      // left: a bdd_ptr of the BDD encoder's manager
  QE_NODE_COUNT = 4
};

// The layer class of layers that quantifier elimination declares besides
// the model (the variables of an aprob problem).
inline constexpr char QE_LAYER_CLASS[] = "qe_lclass";

// The layers an elimination encodes: the default class's layers (the
// model), then those of "qe_lclass".
std::vector<std::string> Qe_get_layer_names(PellumEnv* env);
// Commits every layer of Qe_get_layer_names to the encoder.
void Qe_commit_layers(PellumEnv* env, BaseEnc* enc, const std::vector<std::string>& names);
void Qe_commit_layers(PellumEnv* env, BaseEnc* enc);

// A new set of the variable leaves of the expression (x, next(x), x at a
// time, array elements and bits that are variables); bound variables of
// `exists` nodes are included.
Set_t Qe_get_free_vars(PellumEnv* env, Node* expr);
// A new set of the free variables of an expression with `exists` nodes:
// each node's listed variables are not free in its body.
Set_t extract_free_variables(PellumEnv* env, Node* expr);

// The engines of the front door ("qe.engine").
enum QeEngine : int { QE_ENGINE_QSOL = 1, QE_ENGINE_STRUCTURAL = 2 };

void Qe_register_options(PellumEnv* env);
void Qe_remove_options(PellumEnv* env);

// The front door: the engine chosen by "qe.engine", with its parameters
// read from the options. A problem that is not well typed is an error.
bdd_ptr Qe_allsmt(PellumEnv* env, Set_t keep, Node* expr);
Node* Qe_quantifier_elimination(PellumEnv* env, Node* expr);

// Prints the formatted message on the error stream and fails the running
// command (through the error manager).
[[noreturn]] void Qe_error(PellumEnv* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The directory named by "qe.output_dir", or null when unset: problems of
// the front door are written there as aprob files.
const char* Qe_get_output_dir(PellumEnv* env);
