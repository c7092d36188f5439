// The SMT encoding of the model: an encoder in the family of the boolean, BDD
// and BE encoders, over the boolean encoding of an existing BDD or BE encoder
// (the base encoder). Committing a symbol layer declares its encodable
// variables in one solver environment owned by the encoder, once per time
// step (variable v at step t is the constant v__ATt), and its uninterpreted
// functions. On top of that the encoder turns model expressions into solver
// terms and terms back into expressions, asserts, solves, saves and restores
// backtrack points and reads model values.
//
// Times: t >= 0 is an absolute step; TIME_CURRENT (-2) is the untimed current
// state (step 0) and TIME_NEXT (-1) the untimed next state (step 1). After any
// commit every encodable variable exists at steps 0 and 1.
//
//     QsolEnc* enc = QsolEnc_create_default(bdd_enc, true);
//     BaseEnc_commit_layer(enc, "model");
//     QsolEnc_assert_expr(enc, init_expr);          // over steps 0 and 1
//     if (QsolEnc_solve(enc) == QSOL_SAT) { Node* v = qsol_model_var_value_at_time(enc, x, 0); }
//     QsolEnc_destroy(enc);
//
// Errors: an expression the encoding cannot express (a temporal operator, a
// word while the solver lacks bit-vectors, a failing term constructor) is an
// error of the running command: it is reported through the error manager and
// unwinds to the command's catch point; the encoder stays usable.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/enc/BaseEnc.h"
#include "smt/api/quorin.h"

struct Node;
class NodeMgr;
class NodeSeq;
class SymbLayer;
class SymbTable;
class SymbType;
class BoolEnc;

// One option pair of QsolEnc_create; a null key ends the list.
struct QsolOption {
  const char* key;
  const char* value;
};

class QsolEnc : public BoolEncClient {
 public:
  QsolEnc(BoolEncClient* base_enc, bool interpolation, bool frozen_at_zero, const QsolOption* options);
  void finalize(void* arg) override;
  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  struct PairHash {
    template <class A>
    size_t operator()(const std::pair<A, int>& k) const {
      return std::hash<A>()(k.first) * 31 + static_cast<size_t>(k.second);
    }
  };

  qsol_env env{nullptr};
  qsol_config config{nullptr};
  BoolEncClient* base_enc;           // not owned
  std::unordered_map<Node*, int> timed_var_index;  // var@time node -> index + 1
  std::unordered_map<int, int> term_index;         // term id -> index + 1
  std::vector<qsol_term> terms;
  std::vector<Node*> timed_vars;
  int max_time = -1;
  int backtrack_depth = 0;
  NodeSeq* state_vars;               // owned
  bool native_words = true;
  SymbLayer* det_layer = nullptr;
  std::vector<SymbLayer*> det_layers;
  std::unordered_map<std::pair<Node*, int>, qsol_term, PairHash> term_cache;  // (expr@time, flag)
  std::unordered_map<std::pair<int, int>, Node*, PairHash> expr_cache_timed;   // (term id, signed)
  std::unordered_map<std::pair<int, int>, Node*, PairHash> expr_cache_untimed;
  std::unordered_map<Node*, qsol_decl> functions;   // function name -> declaration
  std::unordered_map<Node*, bool> has_failure_memo;  // expressions holding a FAILURE node
  std::unordered_map<Node*, Node*> fn_norm_memo;      // function-argument normalisation outside applications
  std::unordered_set<Node*> warned_no_default;        // FAILURE rests already reported
  std::unordered_map<Node*, bool> set_value_memo;    // values holding a set of values
  bool frozen_at_zero;
  qsol_bool_search search = nullptr;  // the search variant's object, owned

 protected:
  ~QsolEnc() override;

 private:
  void declare_function(Node* name);
};

// Function applications over if-then-else arguments: every if-then-else or
// case inside an application's arguments is lifted above the application
// (f(a, case c : x; TRUE : y; esac) becomes case c : f(a, x); TRUE :
// f(a, y); esac), arguments predicate-normalised and function names
// flattened; results outside applications are memoised in fn_norm_memo.
Node* QsolEnc_normalize_function_args(QsolEnc* self, Node* expr);

// Creation and destruction.
QsolEnc* QsolEnc_create(BoolEncClient* base_enc, bool interpolation, bool frozen_at_zero,
                        const QsolOption* options);
QsolEnc* QsolEnc_create_default(BoolEncClient* base_enc, bool frozen_at_zero);
// An encoder (frozen variables at step 0, no native words) with an
// incremental Boolean search object over its environment; the flag has no
// effect.
QsolEnc* QsolEnc_create_with_search(BoolEncClient* base_enc, bool flag);
qsol_bool_search QsolEnc_get_search(const QsolEnc* self);
void QsolEnc_destroy(QsolEnc* self);
// The encoder under "+<_qsol_enc", or null.
QsolEnc* QsolEnc_get_global(PellumEnv* env);
// Creates the global encoder over "+:_bdd_enc" unless one exists.
void QsolEnc_init_global(PellumEnv* env);
void QsolEnc_init_global_with_proofs(PellumEnv* env);
void QsolEnc_destroy_global(PellumEnv* env);
void QsolEnc_reset_det_layer_num(PellumEnv* env);

// Accessors.
BoolEncClient* QsolEnc_get_base_enc(const QsolEnc* self);
qsol_env QsolEnc_get_qsol_env(const QsolEnc* self);
int QsolEnc_get_max_time(const QsolEnc* self);
int QsolEnc_get_backtrack_depth(const QsolEnc* self);
bool QsolEnc_is_frozen_at_zero(const QsolEnc* self);
bool QsolEnc_has_native_word_support(const QsolEnc* self);
void QsolEnc_set_native_word_support(QsolEnc* self, bool native);
PellumEnv* QsolEnc_get_environment(const QsolEnc* self);

// Layers and variables.
void QsolEnc_commit_layer(QsolEnc* self, const char* layer_name);
void QsolEnc_remove_layer(QsolEnc* self, const char* layer_name);
// The encodable variables for a list of variables (a new list): words whole
// under native word support and as bits otherwise, bit-encoded scalars as
// their bits, everything else whole.
NodeSeq* QsolEnc_expand_vars(QsolEnc* self, const NodeSeq* vars);
Node* QsolEnc_make_timed_node(QsolEnc* self, Node* var, int time);
qsol_term QsolEnc_declare_var_at_time(QsolEnc* self, Node* var, int time);
void QsolEnc_declare_vars_up_to_time(QsolEnc* self, int time);
// The declared term, or the error handle.
qsol_term QsolEnc_find_var_term_at_time(QsolEnc* self, Node* var, int time);
// For a declared timed-variable term its variable and time; else null and -1.
void QsolEnc_term_to_var_time(QsolEnc* self, qsol_term term, Node** var, int* time);
// The terms of the variable at steps 0..max_time (an entry per step, the
// error term where it has none); empty while nothing is declared.
std::vector<qsol_term> QsolEnc_get_var_terms_by_time(QsolEnc* self, Node* var);
// The expression conjoined with the range masks of the variables it
// depends on (v@t's mask at t, next(v)'s under next).
Node* QsolEnc_add_var_masks(QsolEnc* self, Node* expr);
// The solver type of a symbol type (refused for types the solver lacks).
qsol_type QsolEnc_type_to_solver_type(QsolEnc* self, SymbType* type);
// Fresh heap text of the solver name of v at time t (free with free()):
// v printed, its double quotes turned into colons, "__AT" and t appended
// for t >= 0, the whole between double quotes when it holds a character
// other than a letter, a digit, '_', '.' or ':'; next(v) for t = -1, the
// bare name for any other negative t.
char* qsol_enc_get_var_name_at_time(QsolEnc* self, Node* var, int time);
std::string qsol_enc_timed_name(PellumEnv* env, Node* var, int time);

// Expressions and terms (QsolEncExpr.cpp, QsolEncDecode.cpp).
qsol_term QsolEnc_expr_to_term(QsolEnc* self, Node* expr);
Node* QsolEnc_term_to_expr(QsolEnc* self, qsol_term term);
Node* QsolEnc_term_to_timed_expr(QsolEnc* self, qsol_term term);
Node* QsolEnc_term_to_untimed_expr(QsolEnc* self, qsol_term term);
Node* QsolEnc_eval_expr(QsolEnc* self, Node* expr);
Node* QsolEnc_get_dpll_clauses_as_exprs(QsolEnc* self);
// The formula of an SMT-LIB 2 script (or SMT-LIB 1 benchmark) read by the
// library, decoded untimed relative to its earliest step; null on failure.
Node* QsolEnc_parse_smtlib_file(QsolEnc* self, std::FILE* in, bool smtlib2);
Node* QsolEnc_untime_expr(QsolEnc* self, Node* expr);
Node* QsolEnc_untime_expr_at(QsolEnc* self, Node* expr, int time);

// Sets of values (QsolSetValues.cpp). A set on the right of an assignment,
// an equality or a membership means "one of these values"; the solver has
// no set terms, so membership is spelled out as a disjunction of equalities
// (bounds for a range lo..hi), distributed over the branches of cases. The
// encoder does it itself for sets it cannot booleanize; a null symbol table
// leaves defines unexpanded.
// Whether the value (unions, ranges, through cases, operands and defines)
// holds a set of values, over the encoder's symbol table.
bool QsolEnc_value_has_set(QsolEnc* self, NodeMgr* nm, Node* value);
// The condition that x takes one of the values of value.
Node* QsolEnc_set_membership(NodeMgr* nm, SymbTable* st, Node* x, Node* value);
// The expression with its memberships and set-valued equalities spelled
// out; only boolean connectives and cases are descended.
Node* QsolEnc_without_set_values(NodeMgr* nm, SymbTable* st, Node* expr);

// Solver.
int QsolEnc_assert_expr(QsolEnc* self, Node* expr);
// QSOL_SAT or QSOL_UNSAT; any other answer is an error of the running command.
qsol_result QsolEnc_solve(QsolEnc* self);
// The same under assumptions: Boolean literals (a constant or its negation)
// of the solver, held for this search only.
qsol_result QsolEnc_solve_under(QsolEnc* self, std::vector<qsol_term>& assumptions);
int QsolEnc_push_backtrack_point(QsolEnc* self);
// Refused (an error of the running command, depth unchanged) without a point.
void QsolEnc_pop_backtrack_point(QsolEnc* self);
void QsolEnc_reset(QsolEnc* self);

// Model values (after a satisfiable answer).
qsol_term QsolEnc_get_model_value(QsolEnc* self, Node* expr);
qsol_term QsolEnc_get_var_value_at_time(QsolEnc* self, Node* var, int time);
Node* QsolEnc_get_var_value_as_expr(QsolEnc* self, Node* var, int time);
// The same for a Boolean term of the solver (a variable's at a frame, say):
// TRUE or FALSE, read without encoding anything.
Node* QsolEnc_get_term_value_as_expr(QsolEnc* self, qsol_term term);

// SMT-LIB output.
int QsolEnc_write_smtlib2_named(QsolEnc* self, int count, Node** exprs, char** names, std::FILE* out);
int QsolEnc_write_smtlib1(QsolEnc* self, Node* expr, std::FILE* out);
int QsolEnc_write_smtlib1_commented(QsolEnc* self, Node* expr, const char* comment, std::FILE* out);

// Whether the solver decides bit-vector terms (words under native word
// support). Until it does, words are refused.
bool Qsol_solver_decides_words();
// Whether the solver decides the array theory (word and integer arrays).
bool Qsol_solver_decides_arrays();
// Reports, as an error of the running command, that the construct is not
// supported by the SMT solver yet. Does not return.
[[noreturn]] void QsolEnc_refuse(QsolEnc* self, const char* what, Node* expr);
