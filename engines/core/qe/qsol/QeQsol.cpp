// Quantifier elimination through the SMT library: options, the cube timer,
// the two entry points, the all-SMT cube projection and the library's
// existential elimination over a fresh SMT encoding of the model.
#include "engines/core/qe/qsol/QeQsol.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/utils/MTimer.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"

namespace {

// Eliminates existential quantifiers, or projects a problem onto variables to keep, with an SMT
// solver. Each entry point builds its own encoder over the environment's BDD encoder, then takes
// one of two paths. The all-SMT path asserts the problem, enumerates its models over the boolean
// encoding of the kept variables and joins the cubes into a disjunction. The other path turns the
// variables to remove into solver terms, calls the library's elimination and checks the decoded
// answer. Timed problems use the same paths but other enumeration and decoding calls. The cube
// timer must be created before an enumeration starts.
constexpr char kEngine[] = "qe.qsol.engine";
constexpr char kPropagation[] = "qe.qsol.toplevel_propagation_enabled";
constexpr char kSimplifications[] = "qe.qsol.boolean_simplifications_enabled";
constexpr char kRedundant[] = "qe.qsol.remove_redundant_constraints_enabled";

// Reports an engine number that a caller's branches do not handle as an internal error, not as a
// mistake of the user. In exist_elim this includes QE_QSOL_ALLSMT, which takes the cube path
// instead.
[[noreturn]] void bad_engine(PellumEnv* env, const char* function, int engine) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s: unknown engine %d\n", function,
                          engine);
}

BddEnc* encoder_or_error(PellumEnv* env) {
  // Qe_error does not return, so the lookup below is reached only with an encoder present.
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    Qe_error(env, "The variables must be encoded before. Use the \"encode_variables\" command.\n");
  }
  return PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
}

// The SMT encoder of one call, over the environment's BDD encoder with the
// elimination's layers committed; destroyed also when an error unwinds.
struct CallEncoder {
  explicit CallEncoder(PellumEnv* env) : enc(QsolEnc_create_default(encoder_or_error(env), true)) {
    Qe_commit_layers(env, enc);
  }
  ~CallEncoder() { QsolEnc_destroy(enc); }
  // A copy would hold the same encoder and destroy it a second time.
  CallEncoder(const CallEncoder&) = delete;
  CallEncoder& operator=(const CallEncoder&) = delete;
  QsolEnc* enc;
};

// A variable leaf as its base variable and time step (x: 0, next(x): 1).
Node* base_and_time(ExprMgr* em, Node* v, int* time) {
  if (node_get_type(v) == NEXT) {
    *time = 1;
    return node_get_left(v);
  }
  if (node_get_type(v) == ATTIME) {
    *time = ExprMgr_attime_get_time(em, v);
    // For x at step 3 this gives x and the time 3.
    return ExprMgr_attime_get_untimed(em, v);
  }
  *time = 0;
  return v;
}

// The variables through which the encoder represents a base variable.
NodeSeq* encoded_vars(QsolEnc* enc, Node* var) {
  const OwnedNodeSeq owned_one(NodeSeq_create());
  NodeSeq* one = owned_one.get();
  NodeSeq_append(one, var);
  NodeSeq* out = QsolEnc_expand_vars(enc, one);
  return out;
}

// The variable at a step as an expression over the encoder's variables.
Node* at_time(PellumEnv* env, Node* var, int time, bool was_next) {
  ExprMgr* em = exprs_of(env);
  // This test comes before the one on time because base_and_time gives next(x) the time 1: without
  // it, next(x) would turn into x at step 1, a different expression.
  if (was_next) return ExprMgr_next(em, var, symbols_of(env));
  if (time == 0) return var;
  return ExprMgr_attime(em, var, time, symbols_of(env));
}

// The boolean encoding variables of the variables to keep, each at the
// step of its leaf. A variable without a finite encoding cannot be
// enumerated: that is an error.
std::vector<Node*> important_exprs(QsolEnc* enc, Set_t keep) {
  // If x is encoded by two boolean variables, keeping next(x) adds next() of both of them. The
  // solver then enumerates over these booleans and not over x itself.
  PellumEnv* env = QsolEnc_get_environment(enc);
  ExprMgr* em = exprs_of(env);
  SymbTable* st = symbols_of(env);
  std::vector<Node*> out;
  for (Set_Iterator_t it = Set_first_iter(keep); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* leaf = Set_get_member(keep, it);
    int time = 0;
    Node* var = base_and_time(em, leaf, &time);
    const OwnedNodeSeq owned_bits(encoded_vars(enc, var));
    NodeSeq* bits = owned_bits.get();
    for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b); b = NodeSeqIter_get_next(b)) {
      Node* bit = NodeSeq_get_elem_at(bits, b);
      // The type is looked up only for a declared variable. A null type and a type other than
      // boolean end in the same error.
      SymbType* type = SymbTable_is_symbol_var(st, bit) ? SymbTable_get_var_type(st, bit) : nullptr;
      if (type == nullptr || !SymbType_is_boolean(type)) {
        // Qe_error formats with vfprintf, which cannot print a node, so the message goes through
        // the node printer here and the exit follows separately.
        StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                               PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                               "The all-SMT projection needs variables to keep of finite domain: %N is not.\n",
                               leaf);
        ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
      }
      out.push_back(at_time(env, bit, time, node_get_type(leaf) == NEXT));
    }
  }
  return out;
}

// The state handed through the library's untyped callback pointer. The disjunction starts as false
// and gains one cube per call.
struct CubeData {
  PellumEnv* env;
  Node* disjunction;
};

// One model cube: the conjunction of its literals, added to the disjunction.
int qe_qsol_cube_found(NodeSeq* literals, void* data) {
  auto* d = static_cast<CubeData*>(data);
  // The lap is marked on entry, before the cube is built, so each cube found gets its own timing.
  MTimer_lap_restart(d->env, QE_QSOL_CUBES_TIMER);
  ExprMgr* em = exprs_of(d->env);
  Node* cube = nullptr;
  for (NodeSeqIter it = NodeSeq_get_first_iter(literals); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* lit = NodeSeq_get_elem_at(literals, it);
    // Starting from the first literal instead of true keeps a needless conjunct out of the cube:
    // literals a and !b give a & !b.
    cube = cube == nullptr ? lit : ExprMgr_and(em, cube, lit);
  }
  // A cube without literals is an empty conjunction and counts as true, which makes the whole
  // disjunction true.
  d->disjunction = ExprMgr_or(em, d->disjunction, cube == nullptr ? ExprMgr_true(em) : cube);
  return 1;
}

// Works on what the encoder already has asserted: the problem and its range constraints must be in
// place before the call.
Node* project_cubes(QsolEnc* enc, Set_t keep, bool timed) {
  PellumEnv* env = QsolEnc_get_environment(enc);
  ExprMgr* em = exprs_of(env);
  // With no variable to keep, the projection can only be a constant, so one satisfiability check
  // replaces the enumeration.
  if (Set_is_empty(keep)) {
    return QsolEnc_solve(enc) == QSOL_SAT ? ExprMgr_true(em) : ExprMgr_false(em);
  }
  // This can end in an error, so it runs before the backtrack point is opened and the timer
  // started.
  const std::vector<Node*> important = important_exprs(enc, keep);
  // False is the neutral start of a disjunction and stays the answer when the enumeration finds no
  // cube.
  CubeData data{env, ExprMgr_false(em)};
  QsolEnc_push_backtrack_point(enc);
  MTimer_start(env, QE_QSOL_CUBES_TIMER);
  const int result = timed ? qsol_all_sat_timed_exprs(enc, important, qe_qsol_cube_found, &data)
                           : qsol_all_sat_exprs(enc, important, qe_qsol_cube_found, &data);
  MTimer_lap(env, QE_QSOL_CUBES_TIMER);
  // Dropping back to the point pushed above removes what the enumeration added, so a caller's
  // encoder keeps its own assertions. It happens before the result is examined, so the failure
  // path leaves the encoder restored too.
  QsolEnc_pop_backtrack_point(enc);
  // This code is negative as well but stands for a projection that is true, so it has to be tested
  // before the general failure check.
  if (result == -2) return ExprMgr_true(em);
  if (result < 0) {
    // The cubes found so far are only part of the projection.
    const char* why = qsol_last_error_message(QsolEnc_get_qsol_env(enc));
    Qe_error(env, "The enumeration of the models failed: %s\n", why != nullptr && *why != '\0' ? why : "unknown error");
  }
  return data.disjunction;
}

qsol_term exist_elim(QsolEnc* enc, Node* expr, Set_t vars, int engine, bool toplevel_propagation,
                     bool boolean_simplifications, bool remove_redundant_constraints) {
  PellumEnv* env = QsolEnc_get_environment(enc);
  ExprMgr* em = exprs_of(env);
  // The two vectors run in parallel: term_vars[i] is the model variable behind terms[i]. One
  // variable may fill several places, one for each of its encoding variables, and the error report
  // below relies on the matching index.
  std::vector<qsol_term> terms;
  std::vector<Node*> term_vars;  // the quantified variable of each term
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    int time = 0;
    Node* var = base_and_time(em, Set_get_member(vars, it), &time);
    const OwnedNodeSeq owned_encoded(encoded_vars(enc, var));
    NodeSeq* encoded = owned_encoded.get();
    for (NodeSeqIter e = NodeSeq_get_first_iter(encoded); !NodeSeqIter_is_end(e); e = NodeSeqIter_get_next(e)) {
      // The variables of a step must be declared before a term can be looked up at that step.
      QsolEnc_declare_vars_up_to_time(enc, time);
      qsol_term term = QsolEnc_find_var_term_at_time(enc, NodeSeq_get_elem_at(encoded, e), time);
      // An encoding variable without a term at this step is left out of both vectors, which keeps
      // their indices aligned.
      if (!QSOL_ERROR_TERM(term)) {
        terms.push_back(term);
        term_vars.push_back(Set_get_member(vars, it));
      }
    }
  }
  if (engine != QE_QSOL_FM && engine != QE_QSOL_LW) bad_engine(env, "exist_elim", engine);
  // The ranges of the bit-encoded variables belong to the problem.
  qsol_term formula = QsolEnc_expr_to_term(enc, QsolEnc_add_var_masks(enc, expr));
  qsol_term result = qsol_exist_elim(QsolEnc_get_qsol_env(enc), formula, terms.data(), terms.size(), engine,
                                     toplevel_propagation, boolean_simplifications, remove_redundant_constraints);
  // The reports below run from the most specific to the most general, and each one leaves the
  // function. A null message skips the first two.
  if (QSOL_ERROR_TERM(result)) {
    const char* why = qsol_last_error_message(QsolEnc_get_qsol_env(enc));
    // The projections are rational: over the integers the library refuses
    // an elimination it cannot prove exact, naming the variable's term.
    for (size_t i = 0; why != nullptr && i < terms.size(); ++i) {
      const CString name(qsol_decl_get_name(qsol_term_get_decl(terms[i])));
      // The comparison takes the whole message, so a term named x1 does not match a message about
      // x10. It depends on the library's exact wording; if that changes, the report falls through
      // to the general one that quotes the message.
      const bool named =
          name != nullptr &&
          std::string(why) ==
              std::string("over the integers the elimination of ").append(name.get()).append(" is not exact");
      if (!named) continue;
      // The message shows the variable as the model writes it, not the solver's name for one of
      // its encoding variables.
      const CString text(
          MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), term_vars[i]));
      const std::string var_text = text != nullptr ? text.get() : "";
      Qe_error(env, "The variable %s cannot be eliminated exactly over the integers (engine \"%s\").\n",
               var_text.c_str(), engine == QE_QSOL_FM ? "fm" : "lw");
    }
    if (why != nullptr && *why != '\0') {
      Qe_error(env, "The SMT library could not eliminate the quantified variables (engine \"%s\"): %s.\n",
               engine == QE_QSOL_FM ? "fm" : "lw", why);
    }
    Qe_error(env, "The SMT library could not eliminate the quantified variables (engine \"%s\").\n",
         engine == QE_QSOL_FM ? "fm" : "lw");
  }
  return result;
}

// The decoded result must be free of the eliminated variables: the
// library leaves terms it cannot project (non-linear ones) in place.
Node* checked(QsolEnc* enc, Node* result, Set_t vars, int engine) {
  PellumEnv* env = QsolEnc_get_environment(enc);
  // The intersection takes over the fresh set of free variables, so one release is enough. The
  // emptiness test has to be done before that release.
  Set_t left = Set_intersection(Qe_get_free_vars(env, result), vars);
  const bool clean = Set_is_empty(left);
  Set_release(left);
  if (!clean) {
    Qe_error(env, "The SMT library could not eliminate the quantified variables (engine \"%s\").\n",
         engine == QE_QSOL_FM ? "fm" : "lw");
  }
  return result;
}

Node* eliminate(QsolEnc* enc, Node* expr, Set_t vars, const QeQsolParams& p, bool timed) {
  qsol_term t = exist_elim(enc, expr, vars, p.engine, p.toplevel_propagation, p.boolean_simplifications,
                           p.remove_redundant_constraints);
  // The timed decoder keeps the time steps of the variables in the expression; the untimed one
  // serves problems over x and next(x).
  return checked(enc, timed ? QsolEnc_term_to_timed_expr(enc, t) : QsolEnc_term_to_untimed_expr(enc, t), vars,
                 p.engine);
}

Node* project(QsolEnc* enc, Node* expr, Set_t keep, bool timed) {
  // The masks shut out bit patterns that are no value: a range 0..2 on two bits leaves one pattern
  // over, and without the mask a cube could describe it. The assertion stays in the encoder, which
  // suits the single-use encoders of the entry points.
  QsolEnc_assert_expr(enc, QsolEnc_add_var_masks(enc, expr));
  return project_cubes(enc, keep, timed);
}

}  // namespace

// --- options and parameters ---

void Qe_Qsol_register_options(OptsHandler* opts) {
  static const Opts_EnumRec engines[] = {{"fm", QE_QSOL_FM}, {"lw", QE_QSOL_LW}, {"allsmt", QE_QSOL_ALLSMT}};
  // Registration stops at the first option the handler refuses. The default is the cube
  // enumeration.
  if (!OptsHandler_register_enum_option(opts, kEngine, "allsmt", engines, 3, true)) return;
  if (!OptsHandler_register_bool_option(opts, kPropagation, false, true)) return;
  if (!OptsHandler_register_bool_option(opts, kSimplifications, false, true)) return;
  OptsHandler_register_bool_option(opts, kRedundant, false, true);
}

void Qe_Qsol_remove_options(OptsHandler* opts) {
  for (const char* name : {kEngine, kPropagation, kSimplifications, kRedundant}) {
    OptsHandler_remove_option(opts, name);
  }
}

QeQsolParams Qe_Qsol_params_init() { return QeQsolParams{}; }

// The parameters are a copy of the option values, so an option changed later does not affect a
// call that has already read them.
QeQsolParams Qe_Qsol_params_from_options(OptsHandler* opts) {
  QeQsolParams p;
  p.engine = OptsHandler_get_enum_option_value(opts, kEngine);
  p.toplevel_propagation = OptsHandler_get_bool_option_value(opts, kPropagation);
  p.boolean_simplifications = OptsHandler_get_bool_option_value(opts, kSimplifications);
  p.remove_redundant_constraints = OptsHandler_get_bool_option_value(opts, kRedundant);
  return p;
}

// --- timers ---

void Qe_Qsol_init_timers(PellumEnv* env) { MTimer_create(env, QE_QSOL_CUBES_TIMER); }
void Qe_Qsol_quit_timers(PellumEnv* env) { MTimer_destroy(env, QE_QSOL_CUBES_TIMER); }
void Qe_Qsol_print_cube_timer(PellumEnv* env, std::FILE* file) { MTimer_print(env, QE_QSOL_CUBES_TIMER, file); }

// --- entry points ---

bool Qe_is_timed(PellumEnv* env, Node* expr) { return ExprMgr_is_timed(exprs_of(env), expr, nullptr); }

bdd_ptr Qe_Qsol_allsmt(QeQsolParams params, PellumEnv* env, Set_t keep, Node* expr) {
  const bool timed = Qe_is_timed(env, expr);
  Node* result = nullptr;
  {
    CallEncoder call(env);
    switch (params.engine) {
      case QE_QSOL_ALLSMT: result = project(call.enc, expr, keep, timed); break;
      case QE_QSOL_FM:
      case QE_QSOL_LW: {
        // The library is told what to remove, not what to keep: for a problem over a, b and c with
        // keep {a}, this set is {b, c}. The difference takes over its first argument, and the
        // owner below releases the result even if the elimination ends in an error.
        Set_t vars = Set_difference(Qe_get_free_vars(env, expr), keep);
        std::unique_ptr<Set, void (*)(Set*)> owned(vars, Set_release);
        result = eliminate(call.enc, expr, vars, params, timed);
        break;
      }
      default: bad_engine(env, "Qe_Qsol_allsmt", params.engine);
    }
  }
  return BddEnc_expr_to_bdd(encoder_or_error(env), result, nullptr);
}

// Expects an exists node whose body holds no further quantifier, and takes it apart without
// checking its type.
Node* Qe_Qsol_quantifier_elimination(QeQsolParams params, PellumEnv* env, Node* q) {
  const bool timed = Qe_is_timed(env, q);
  CallEncoder call(env);
  Node* body = node_get_right(q);
  switch (params.engine) {
    case QE_QSOL_ALLSMT: {
      // The cube path needs the variables that stay: for exists a : a & b these are {b}, and
      // enumerating the body over b gives b.
      std::unique_ptr<Set, void (*)(Set*)> keep(extract_free_variables(env, q), Set_release);
      return project(call.enc, body, keep.get(), timed);
    }
    case QE_QSOL_FM:
    case QE_QSOL_LW: {
      // Turning the list into a set drops a variable that merged quantifiers bind twice.
      std::unique_ptr<Set, void (*)(Set*)> vars(Set_make_from_list(node_get_left(q)), Set_release);
      return eliminate(call.enc, body, vars.get(), params, timed);
    }
    default: bad_engine(env, "Qe_Qsol_quantifier_elimination", params.engine);
  }
}

// Both cube functions leave the encoder to the caller, who must have asserted the problem along
// with its range masks; nothing is asserted on the way.
Node* Qe_Qsol_project_cubes(QsolEnc* enc, Set_t keep) { return project_cubes(enc, keep, false); }
Node* Qe_Qsol_project_cubes_timed(QsolEnc* enc, Set_t keep) { return project_cubes(enc, keep, true); }

// Unlike the cube functions, this one takes the problem as an argument and adds the range masks
// itself. The engine must be QE_QSOL_FM or QE_QSOL_LW; another number is an internal error.
Node* Qe_Qsol_exist_elim_expr(QsolEnc* enc, Node* expr, Set_t vars, int engine, bool toplevel_propagation,
                              bool boolean_simplifications, bool remove_redundant_constraints) {
  return checked(enc,
                 QsolEnc_term_to_untimed_expr(enc, exist_elim(enc, expr, vars, engine, toplevel_propagation,
                                                              boolean_simplifications, remove_redundant_constraints)),
                 vars, engine);
}

// The same elimination for problems over time steps: only the decoding differs, so the answer
// names variables at their steps.
Node* Qe_Qsol_exist_elim_timed_expr(QsolEnc* enc, Node* expr, Set_t vars, int engine, bool toplevel_propagation,
                                    bool boolean_simplifications, bool remove_redundant_constraints) {
  return checked(enc,
                 QsolEnc_term_to_timed_expr(enc, exist_elim(enc, expr, vars, engine, toplevel_propagation,
                                                            boolean_simplifications, remove_redundant_constraints)),
                 vars, engine);
}
