// Requirements analysis (see Reqan.h): the questions are built as one
// property each and decided by the BDD checker, SAT-based bounded model
// checking, the SMT bounded checks, or IC3 over the model's SMT encoding.
#include "engines/core/reqan/Reqan.h"

#include <memory>
#include <vector>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/hasdel/Hasdel.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/param/Param.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/quorinOpt.h"

namespace {

// Check outcomes of the engines: the built property is false, true,
// undecided; or the engine failed.
constexpr int kFalse = 0;
// These numbers are visible outside: a consistency question returns them unchanged, and
// Reqan_print_consistency_result switches on 0, 1 and 2.
constexpr int kTrue = 1;
constexpr int kUndecided = 2;
// Negative, so it falls into the printer's error branch for consistency. For the other questions
// ask turns it into -2, because -1 there means undecided.
constexpr int kError = -1;

// To be read after an engine has run without failure; a status that is neither true nor false
// means the engine stopped without a verdict, as a bounded search does at its bound.
int outcome_of_status(Prop* prop) {
  switch (Prop_get_status(prop)) {
    case Prop_True: return kTrue;
    case Prop_False: return kFalse;
    default: return kUndecided;
  }
}

// Copies the members out of the set so callers can use a plain range loop; a null set gives an
// empty list, which lets the builders accept missing requirements.
std::vector<Prop*> members(Set* set) {
  std::vector<Prop*> result;
  if (set == nullptr) return result;
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    result.push_back(static_cast<Prop*>(static_cast<void*>(Set_get_member(set, it))));
  }
  return result;
}

Set* set_of(std::initializer_list<Prop*> props) {
  Set* s = Set_make_empty();
  // The set returned by each insertion replaces the old handle, which must not be used afterwards.
  // The caller releases the final set.
  for (Prop* p : props) s = Set_add_member(s, static_cast<Set_Element_t>(static_cast<void*>(p)));
  return s;
}

// A property destroyed (and a set released) on every exit.
struct PropDestroy {
  void operator()(Prop* prop) const { Prop_destroy(prop); }
};
using OwnedProp = std::unique_ptr<Prop, PropDestroy>;
struct SetRelease {
  void operator()(Set* set) const { Set_release(set); }
};
using OwnedSet = std::unique_ptr<Set, SetRelease>;

// ---------------------------------------------------------------------------
// Engine checks

int bdd_check(PellumEnv* /*env*/, Prop* prop) {
  Prop_verify(prop);
  const PropStatus s = Prop_get_status(prop);
  // A BDD check is expected to decide the property, so a status left open is reported as a failure
  // and not as undecided.
  return s == Prop_True ? kTrue : s == Prop_False ? kFalse : kError;
}

int sat_check(PellumEnv* env, Prop* prop) {
  // The same option bounds all engines here except BDD, so raising it deepens the search of each
  // of them.
  const int bound = OptsHandler_get_int_option_value(opts_of(env), "bmc_length");
  int loop = 0;
  int failed = 0;
  if (Prop_get_type(prop) == Prop_Ltl) {
    int outcome = 0;
    loop = Bmc_Utils_ConvertLoopFromString(OptsHandler_get_string_option_value(opts_of(env), "bmc_loopback"),
                                           &outcome);
    // LTL goes through the incremental bounded check with the configured loopback; invariants go
    // through the zigzag algorithm, which takes no loop.
    failed = Sbmc_GenSolveLtl(env, prop, bound, loop, true, true, 0, nullptr);
  } else if (Prop_get_type(prop) == Prop_Invar) {
    failed = Bmc_GenSolveInvarZigzag(env, prop, bound);
  } else {
    ErrorMgr_internal_error(errors_of(env), "Invalid property type");
  }
  // The engine's return value tells just whether it ran; the verdict is taken from the property's
  // status.
  return failed != 0 ? kError : outcome_of_status(prop);
}

// Works on the caller's encoder when one is given and leaves it alive; otherwise it builds one for
// this check alone.
int smt_check(PellumEnv* env, Prop* prop, QsolEnc* given) {
  const int bound = OptsHandler_get_int_option_value(opts_of(env), "bmc_length");
  // An encoder made here goes with the check.
  const std::unique_ptr<QsolEnc, void (*)(QsolEnc*)> made(
      given != nullptr ? nullptr : QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), QsolEnc_destroy);
  QsolEnc* enc = given != nullptr ? given : made.get();
  int failed = 0;
  if (Prop_get_type(prop) == Prop_Ltl) {
    failed = Qsol_Sbmc_zigzag_incr(env, enc, prop, bound, true, false);
  } else if (Prop_get_type(prop) == Prop_Invar) {
    failed = Qsol_Bmc_check_invar(env, prop, enc, bound);
  } else {
    ErrorMgr_internal_error(errors_of(env), "Invalid property type");
  }
  return failed != 0 ? kError : outcome_of_status(prop);
}

// LTL questions go to K-liveness on the live signal of the property's
// tableau (with its lasso search for counterexamples), invariants to IC3.
// K is bounded by bmc_length, as the bounded engines are: on infinite-state
// models K-liveness may otherwise search forever.
int ic3_check(PellumEnv* env, Prop* prop) {
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  if (!ltl && Prop_get_type(prop) != Prop_Invar) ErrorMgr_internal_error(errors_of(env), "Invalid property type");
  // The options are initialised by a different function for each property kind, and the fields set
  // afterwards override those defaults, so the order matters.
  Ic3SmtRunOptions opts;
  if (ltl) {
    Ic3_smt_options_init_live(&opts, env);
    opts.klive_max_k = OptsHandler_get_int_option_value(opts_of(env), "bmc_length");
  } else {
    Ic3_smt_options_init(&opts, env);
    opts.liveness = false;
  }
  const int failed = ltl ? Ic3_smt_check_ltlspec_klive(env, prop, &opts, nullptr, nullptr)
                         : Ic3_smt_check_invar(env, prop, &opts, nullptr, nullptr);
  if (failed != 0) return kError;
  // The status is turned into an outcome last, once both the engine and the report of its result
  // have succeeded.
  if (Ic3_print_verification_result(env, prop) != 0) return kError;
  return outcome_of_status(prop);
}

// The time variable named by text, flattened and checked to be a state
// variable; null after a message.
Node* kzeno_time_var(PellumEnv* env, const char* text) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  StreamMgr* streams = streams_of(env);
  Node* tree = nullptr;
  // A null text, a parser failure and an empty tree are treated alike. The message prints an empty
  // string for null, since a null pointer must not reach %s.
  if (text == nullptr || Parser_read_simple_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(streams, "Parsing error: expected a simple expression: \"%s\"\n", text ? text : "");
    return nullptr;
  }
  // The parser may wrap the expression in a SIMPWFF root; flattening needs the expression below
  // it.
  if (node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
  Node* var = nullptr;
  // Flattening raises an error on an unknown name. Catching it here turns that into a message and
  // a null result, so the question ends with an error code and not by aborting the command.
  if (!ErrorMgr_catch(errors_of(env), [&] { var = Compile_flatten_expr(st, tree, nullptr); })) {
    StreamMgr_print_error(streams, "Error: time variable %s is not declared.\n", text);
    return nullptr;
  }
  return Hasdel_check_time_var(env, st, var) ? var : nullptr;
}

// The LTL property on the time-divergent runs of the model (K-liveness with
// its lasso search, as check_ltlspec_kzeno runs it), the time variable given
// by the command; K is bounded by bmc_length as the bounded engines are.
int kzeno_check(PellumEnv* env, Prop* prop, const char* time_var) {
  // Invariants get a message of their own before the general type test, because they are valid for
  // the other engines and a user can easily pass them here.
  if (Prop_get_type(prop) == Prop_Invar) {
    ErrorMgr_internal_error(errors_of(env), "Invar property not supported by kzeno algorithm\n");
  }
  if (Prop_get_type(prop) != Prop_Ltl) ErrorMgr_internal_error(errors_of(env), "Invalid property type");
  HasdelOptions opts;
  HasdelOptions_init(&opts);
  // Filled just to obtain the counterexample setting that its initialiser returns; the structure
  // itself is not passed on.
  Ic3SmtRunOptions defaults;
  opts.build_cex = Ic3_smt_options_init_live(&defaults, env);
  opts.klive_bmc = true;
  opts.bound_l = OptsHandler_get_int_option_value(opts_of(env), "bmc_length");
  opts.time_var = kzeno_time_var(env, time_var);
  // The reason has already been printed, so the check stops before the engine starts.
  if (opts.time_var == nullptr) return kError;
  if (Hasdel_check_ltlspec_kzeno(env, prop, nullptr, &opts) != 0) return kError;
  if (Ic3_print_verification_result(env, prop) != 0) return kError;
  return outcome_of_status(prop);
}

// The three questions differ in polarity. Consistency and possibility are asked in negated form,
// so a counterexample to the built property is the run that was looked for; an assertion is asked
// directly, so its counterexample is a run that breaks it.
enum class Question { Consistency, Assertion, Possibility };

// The property returned is new and belongs to the caller. other is null for consistency, whose
// builder does not take it.
Prop* build(PellumEnv* env, Question q, Set* reqs, Prop* other) {
  switch (q) {
    case Question::Consistency: return Reqan_build_consistency_prop(env, reqs);
    case Question::Assertion: return Reqan_build_assertion_prop(env, reqs, other);
    case Question::Possibility: return Reqan_build_possibility_prop(env, reqs, other);
  }
  return nullptr;
}

// Builds the question's property, runs the engine and maps its outcome to
// the question's result code.
int ask(PellumEnv* env, Question q, int engine, Set* reqs, Prop* other, bool language_only, QsolEnc* enc,
        const char* time_var = nullptr) {
  OwnedProp built(build(env, q, reqs, other));
  Prop* prop = built.get();
  // The constraint-free FSM has to be attached before the engine runs, in the form that engine
  // reads: BDD, boolean expressions, or scalar expressions for the SMT-based ones.
  if (language_only) {
    if (engine == REQAN_ENGINE_BDD) Reqan_set_language_bdd_fsm(env, prop);
    else if (engine == REQAN_ENGINE_SAT) Reqan_set_language_be_fsm(env, prop);
    else Reqan_set_language_sexp_fsm(env, prop);
  }
  int outcome = kError;
  switch (engine) {
    case REQAN_ENGINE_BDD: outcome = bdd_check(env, prop); break;
    case REQAN_ENGINE_SAT: outcome = sat_check(env, prop); break;
    case REQAN_ENGINE_IC3: outcome = ic3_check(env, prop); break;
    case REQAN_ENGINE_SMT: outcome = smt_check(env, prop, enc); break;
    case REQAN_ENGINE_KZENO: outcome = kzeno_check(env, prop, time_var); break;
    default: ErrorMgr_internal_error(errors_of(env), "Invalid engine");
  }
  // The built property is the negated conjunction, so the plain outcome already is the answer:
  // false (0) means some behaviour meets all requirements, true (1) means none does.
  if (q == Question::Consistency) return outcome;
  switch (outcome) {
    // A true property has no counterexample: the assertion holds, or the possibility does not
    // exist. A false one returns the number of its trace, so trace 4 gives 4, leaving zero and
    // negative values free for the other answers.
    case kTrue: return 0;
    // A false property without a counterexample (counter_examples unset)
    // cannot name its trace: the answer is not claimed.
    case kFalse: return Prop_get_trace(prop) > 0 ? Prop_get_trace(prop) : -1;
    case kUndecided: return -1;
    default: return -2;
  }
}

// A scalar FSM over the model's variables with no constraint, and its
// hierarchy; the caller destroys both.
struct LanguageFsm {
  // The hierarchy and the FSM are created for this structure, while vars is taken from the model's
  // own hierarchy and is therefore not released with them.
  FlatHierarchy* hierarchy;
  Set_t vars;
  SexpFsm* fsm;
};

LanguageFsm language_fsm(PellumEnv* env) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* model = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  LanguageFsm l;
  l.hierarchy = FlatHierarchy_create(st);
  l.vars = FlatHierarchy_get_vars(model);
  // Just the variables are carried over. Initial conditions, invariants and transitions stay
  // behind, so every sequence of assignments is a run and the requirements are judged by
  // themselves.
  for (Set_Iterator_t it = Set_first_iter(l.vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    FlatHierarchy_add_var(l.hierarchy, Set_get_member(l.vars, it));
  }
  l.fsm = SexpFsm_create(l.hierarchy, l.vars);
  return l;
}

// Call this after the FSM has been handed to the property and after all FSMs derived from it have
// been built.
void release(LanguageFsm& l) {
  SexpFsm_destroy(l.fsm);
  FlatHierarchy_destroy(l.hierarchy);
}

// Uses the same type rules as a whole set, so a lone PSL property is reported as LTL and one that
// cannot be converted is rejected.
PropType type_of_one(PellumEnv* env, Prop* p) {
  Set* s = set_of({p});
  OwnedSet guard(s);
  return Reqan_get_props_type(env, s);
}

}  // namespace

// Names are matched exactly, including case; null or an unknown name gives 0, which callers must
// treat as no engine.
int Reqan_parse_engine(const char* name) {
  if (name == nullptr) return 0;
  const std::string n(name);
  if (n == "bdd") return REQAN_ENGINE_BDD;
  if (n == "sat") return REQAN_ENGINE_SAT;
  if (n == "ic3") return REQAN_ENGINE_IC3;
  if (n == "qsol") return REQAN_ENGINE_SMT;
  if (n == "kzeno") return REQAN_ENGINE_KZENO;
  return 0;
}

// Finds the one logic in which all the properties can be expressed. INVAR gives way to either
// temporal logic: INVAR with LTL gives LTL, INVAR with CTL gives CTL, and INVAR alone stays INVAR.
// CTL together with LTL or PSL is an error in whichever order they come. An empty or null set
// gives Prop_NoType.
PropType Reqan_get_props_type(PellumEnv* env, Set* props) {
  PropType type = Prop_NoType;
  for (Prop* p : members(props)) {
    switch (Prop_get_type(p)) {
      case Prop_Ctl:
        if (type == Prop_Ltl) {
          ErrorMgr_report_error(errors_of(env), "CTL can occur only with other CTL or INVAR properties");
        }
        type = Prop_Ctl;
        break;
      case Prop_Psl:
      case Prop_Ltl:
        // PSL is handled as LTL from here on, so it must have an LTL equivalent; the test comes
        // before the mix test so that the more specific message wins.
        if (Prop_get_type(p) == Prop_Psl && !Prop_is_psl_ltl(p)) {
          ErrorMgr_report_error(errors_of(env), "Only PSL convertible to LTL are supported");
        }
        if (type == Prop_Ctl) {
          ErrorMgr_report_error(errors_of(env), "LTL/PSL can occur only with other LTL/PSL/INVAR properties");
        }
        type = Prop_Ltl;
        break;
      case Prop_Invar:
        // Applies while no type has been found yet, so an invariant met after an LTL or CTL
        // property does not pull the type back.
        if (type == Prop_NoType) type = Prop_Invar;
        break;
      default: ErrorMgr_internal_error(errors_of(env), "Invalid property type");
    }
  }
  return type;
}

// Expresses a property in the logic chosen by Reqan_get_props_type. An invariant p becomes G p for
// LTL and AG p for CTL, since a bare p in those logics would speak of the first state alone. CTL
// and LTL expressions pass unchanged and cannot be moved to another type.
Node* reqan_get_converted_prop_expr(PellumEnv* env, Prop* prop, PropType result_type) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* expr = Prop_get_flattened_expr(prop, st);
  Node* result = nullptr;
  switch (Prop_get_type(prop)) {
    case Prop_Ctl:
      if (result_type != Prop_Ctl) ErrorMgr_internal_error(errors_of(env), "Invalid result property type");
      result = expr;
      break;
    case Prop_Psl:
    case Prop_Ltl:
      if (result_type != Prop_Ltl) ErrorMgr_internal_error(errors_of(env), "Invalid result property type");
      result = expr;
      break;
    case Prop_Invar:
      if (result_type == Prop_Invar) result = expr;
      else if (result_type == Prop_Ltl) result = NodeMgr_find_node(nm, OP_GLOBAL, expr, nullptr);
      else if (result_type == Prop_Ctl) result = NodeMgr_find_node(nm, AG, expr, nullptr);
      else ErrorMgr_internal_error(errors_of(env), "Invalid result property type");
      break;
    default: ErrorMgr_internal_error(errors_of(env), "Invalid property type");
  }
  if (opt_verbose_level_above(env, 2)) {
    Logger* log = PellumEnv_get<Logger>(env, ENV_LOGGER);
    MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    const char* fn = "reqan_get_converted_prop_expr";
    Logger_log(log, "%s: Prop Res type: %d\n", fn, result_type);
    Logger_log(log, "%s: Prop type %d\n", fn, Prop_get_type(prop));
    Logger_nlog(log, wff, "%s: Input:\n%N\n", fn, expr);
    Logger_nlog(log, wff, "%s: Output:\n%N\n", fn, result);
  }
  return result;
}

// The common type is worked out first because the conversion of each member depends on it. With
// INVAR p and LTL F q the result is G p & F q, or !(G p & F q) when negated: the negation covers
// the whole conjunction, not the single members. An empty set gives TRUE with type Prop_NoType.
// The caller owns the new property.
Prop* Reqan_build_conjunction(PellumEnv* env, Set* props, bool negate) {
  const PropType type = Reqan_get_props_type(env, props);
  ExprMgr* em = exprs_of(env);
  Node* conj = ExprMgr_true(em);
  for (Prop* p : members(props)) conj = ExprMgr_and(em, conj, reqan_get_converted_prop_expr(env, p, type));
  if (negate) conj = ExprMgr_not(em, conj);
  return Prop_create_with_type(env, conj, type);
}

// A behaviour that violates this property satisfies all requirements at once, which is what shows
// them consistent.
Prop* Reqan_build_consistency_prop(PellumEnv* env, Set* reqs) { return Reqan_build_conjunction(env, reqs, true); }

// Builds requirements -> assertion, so behaviours that break a requirement cannot refute the
// assertion.
Prop* Reqan_build_assertion_prop(PellumEnv* env, Set* reqs, Prop* assertion) {
  // Without requirements the left side would be TRUE, so the assertion is used alone in its own
  // type.
  if (reqs == nullptr || Set_is_empty(reqs)) {
    const PropType t = type_of_one(env, assertion);
    return Prop_create_with_type(env, reqan_get_converted_prop_expr(env, assertion, t), t);
  }
  OwnedProp conj(Reqan_build_conjunction(env, reqs, false));
  Set* both = set_of({assertion, conj.get()});
  OwnedSet guard(both);
  // The type is worked out again over both sides, since the assertion may raise it. Requirements
  // of type INVAR p with an LTL assertion F q give G p -> F q, whereas INVAR p with INVAR a stays
  // the invariant p -> a.
  const PropType t = Reqan_get_props_type(env, both);
  Node* expr = ExprMgr_implies(exprs_of(env), reqan_get_converted_prop_expr(env, conj.get(), t),
                               reqan_get_converted_prop_expr(env, assertion, t));
  return Prop_create_with_type(env, expr, t);
}

// Builds the negation of requirements & possibility. A counterexample is then a behaviour that
// meets the requirements and shows the possibility, and it serves as the witness.
Prop* Reqan_build_possibility_prop(PellumEnv* env, Set* reqs, Prop* possibility) {
  if (reqs == nullptr || Set_is_empty(reqs)) {
    const PropType t = type_of_one(env, possibility);
    // Same negated form as below, with no requirements to conjoin.
    return Prop_create_with_type(env, ExprMgr_not(exprs_of(env), reqan_get_converted_prop_expr(env, possibility, t)),
                                 t);
  }
  OwnedProp conj(Reqan_build_conjunction(env, reqs, false));
  Set* both = set_of({possibility, conj.get()});
  // Declared after conj, so the set is released before the property it points to is destroyed.
  OwnedSet guard(both);
  return Reqan_build_conjunction(env, both, true);
}

void Reqan_set_language_sexp_fsm(PellumEnv* env, Prop* prop) {
  LanguageFsm l = language_fsm(env);
  Prop_set_scalar_sexp_fsm(prop, l.fsm);
  release(l);
}

void Reqan_set_language_be_fsm(PellumEnv* env, Prop* prop) {
  LanguageFsm l = language_fsm(env);
  auto* builder = PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER);
  // The forms are derived in a chain: the boolean FSM from the language hierarchy, then the BE FSM
  // from the boolean one. All three are attached so that no form the engine asks for still carries
  // the model's constraints.
  BoolSexpFsm* boolean = FsmBuilder_create_bool_sexp_fsm(builder, l.hierarchy, l.vars,
                                                         PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), nullptr);
  BeFsm* be = BeFsm_create_from_sexp_fsm(PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER), boolean);
  Prop_set_scalar_sexp_fsm(prop, l.fsm);
  Prop_set_bool_sexp_fsm(prop, boolean);
  Prop_set_be_fsm(prop, be);
  // Derived FSMs are destroyed before the ones they were built from.
  BeFsm_destroy(be);
  BoolSexpFsm_destroy(boolean);
  release(l);
}

void Reqan_set_language_bdd_fsm(PellumEnv* env, Prop* prop) {
  LanguageFsm l = language_fsm(env);
  auto* builder = PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER);
  // Built from the constraint-free scalar FSM, with the partition method the user has configured
  // for the model.
  BddFsm* bdd = FsmBuilder_create_bdd_fsm(builder, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), l.fsm,
                                          get_partition_method(env));
  Prop_set_scalar_sexp_fsm(prop, l.fsm);
  Prop_set_bdd_fsm(prop, bdd);
  BddFsm_destroy(bdd);
  release(l);
}

// To be called before a question is asked: it prints a message and returns 1 when the engine
// cannot handle the model or the requirements, and 0 otherwise. It sees just the requirements; the
// type of an assertion or possibility comes to light later, when the property is built and
// checked.
int Reqan_check_engine(PellumEnv* env, int engine, Set* reqs) {
  StreamMgr* streams = streams_of(env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  // BDD and SAT need finite domains, so a single variable of infinite precision rules them out.
  // This comes before the setup tests so that the user is not told to build a model these engines
  // cannot take.
  if (engine == REQAN_ENGINE_BDD || engine == REQAN_ENGINE_SAT) {
    auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    Set* vars = FlatHierarchy_get_vars(PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY));
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      SymbType* type = SymbTable_get_var_type(st, Set_get_member(vars, it));
      if (type != nullptr && SymbType_is_infinite_precision(type)) {
        StreamMgr_print_error(streams, "Infinite domain cannot be dealt by sat or bdd engine.\n");
        return 1;
      }
    }
  }
  // Each engine family needs a different preparation: the built BDD model, the bounded model
  // checking setup, or the SMT encoding, which IC3, SMT and kzeno share.
  switch (engine) {
    case REQAN_ENGINE_BDD:
      if (Compile_check_model_built(env, err, false) != 0) return 1;
      break;
    case REQAN_ENGINE_SAT:
      if (Shell_check_bmc_setup(env, err, false) != 0) return 1;
      break;
    case REQAN_ENGINE_IC3: case REQAN_ENGINE_SMT: case REQAN_ENGINE_KZENO:
      if (Qsol_check_model_built(env, err) != 0) return 1;
      break;
    default: ErrorMgr_internal_error(errors_of(env), "Invalid engine");
  }
  // One CTL member is enough to refuse, because the type of the whole set would then be CTL.
  if (engine != REQAN_ENGINE_BDD) {
    for (Prop* p : members(reqs)) {
      if (Prop_get_type(p) == Prop_Ctl) {
        StreamMgr_print_error(streams, "CTL properties can be checked only with BDD engine\n");
        return 1;
      }
    }
  }
  // An empty set has type Prop_NoType, which the tests below would refuse, so it is let through.
  if (reqs != nullptr && !Set_is_empty(reqs)) {
    const PropType type = Reqan_get_props_type(env, reqs);
    if (engine == REQAN_ENGINE_IC3 && type != Prop_Ltl && type != Prop_Invar) {
      StreamMgr_print_error(streams, "ic3 engine only support invar and ltl properties\n");
      return 1;
    }
    // Requirements made up of invariants alone have type INVAR and are refused here, although an
    // invariant next to an LTL property is accepted because the set then counts as LTL.
    if (engine == REQAN_ENGINE_KZENO && type != Prop_Ltl) {
      StreamMgr_print_error(streams, "kzeno engine only support ltl properties\n");
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The question-by-engine entry points

int Reqan_check_consistency_bdd(PellumEnv* env, Set* reqs, bool language_only) {
  // The consistency functions return the raw outcome: 0 consistent, 1 not consistent, 2 undecided,
  // -1 failure.
  return ask(env, Question::Consistency, REQAN_ENGINE_BDD, reqs, nullptr, language_only, nullptr);
}
int Reqan_check_consistency_sat(PellumEnv* env, Set* reqs, bool language_only) {
  return ask(env, Question::Consistency, REQAN_ENGINE_SAT, reqs, nullptr, language_only, nullptr);
}
int Reqan_check_consistency_ic3(PellumEnv* env, Set* reqs, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Consistency, REQAN_ENGINE_IC3, reqs, nullptr, language_only, enc);
}
int Reqan_check_consistency_smt(PellumEnv* env, Set* reqs, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Consistency, REQAN_ENGINE_SMT, reqs, nullptr, language_only, enc);
}
int Reqan_check_consistency_kzeno(PellumEnv* env, Set* reqs, bool language_only, const char* time_var) {
  // There is no encoder for this engine; the name of the time variable is needed instead and is
  // resolved when the check starts.
  return ask(env, Question::Consistency, REQAN_ENGINE_KZENO, reqs, nullptr, language_only, nullptr, time_var);
}
int Reqan_check_assertion_bdd(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only) {
  // The assertion functions return 0 when it holds, the positive number of a counterexample trace
  // when it does not, -1 when undecided and -2 on failure.
  return ask(env, Question::Assertion, REQAN_ENGINE_BDD, reqs, assertion, language_only, nullptr);
}
int Reqan_check_assertion_sat(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only) {
  return ask(env, Question::Assertion, REQAN_ENGINE_SAT, reqs, assertion, language_only, nullptr);
}
int Reqan_check_assertion_ic3(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Assertion, REQAN_ENGINE_IC3, reqs, assertion, language_only, enc);
}
int Reqan_check_assertion_smt(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Assertion, REQAN_ENGINE_SMT, reqs, assertion, language_only, enc);
}
int Reqan_check_assertion_kzeno(PellumEnv* env, Set* reqs, Prop* assertion, bool language_only,
                                const char* time_var) {
  return ask(env, Question::Assertion, REQAN_ENGINE_KZENO, reqs, assertion, language_only, nullptr, time_var);
}
int Reqan_check_possibility_bdd(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only) {
  // The possibility functions use the same codes with the opposite reading: a positive number is
  // the trace that shows the possibility, and 0 means there is none.
  return ask(env, Question::Possibility, REQAN_ENGINE_BDD, reqs, possibility, language_only, nullptr);
}
int Reqan_check_possibility_sat(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only) {
  return ask(env, Question::Possibility, REQAN_ENGINE_SAT, reqs, possibility, language_only, nullptr);
}
int Reqan_check_possibility_ic3(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Possibility, REQAN_ENGINE_IC3, reqs, possibility, language_only, enc);
}
int Reqan_check_possibility_smt(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only, QsolEnc* enc) {
  return ask(env, Question::Possibility, REQAN_ENGINE_SMT, reqs, possibility, language_only, enc);
}
int Reqan_check_possibility_kzeno(PellumEnv* env, Set* reqs, Prop* possibility, bool language_only,
                                  const char* time_var) {
  return ask(env, Question::Possibility, REQAN_ENGINE_KZENO, reqs, possibility, language_only, nullptr, time_var);
}

// ---------------------------------------------------------------------------
// Printers

int Reqan_print_assertion_result(PellumEnv* env, int result) {
  StreamMgr* s = streams_of(env);
  // Expects a code from an assertion question. A consistency code must not be passed here, since
  // its 1 would be read as trace 1.
  if (result == -1) StreamMgr_print_output(s, "ReqAn: cannot say if assertion holds\n");
  else if (result == 0) StreamMgr_print_output(s, "ReqAn: assertion holds\n");
  else if (result > 0) StreamMgr_print_output(s, "ReqAn: assertion does not hold, and trace %d is a ctx\n", result);
  StreamMgr_flush_streams(s);
  return 0;
}

int Reqan_print_possibility_result(PellumEnv* env, int result) {
  StreamMgr* s = streams_of(env);
  if (result == -1) StreamMgr_print_output(s, "ReqAn: cannot say if possibility exists\n");
  else if (result == 0) StreamMgr_print_output(s, "ReqAn: possibility does not exist\n");
  else if (result > 0) StreamMgr_print_output(s, "ReqAn: possibility exists, and trace %d is a witness\n", result);
  StreamMgr_flush_streams(s);
  return 0;
}

// Unlike the other two printers, its return value depends on the result: 1 for a value outside 0
// to 2, so that the command can report failure.
int Reqan_print_consistency_result(PellumEnv* env, int result) {
  StreamMgr* s = streams_of(env);
  int r = 0;
  switch (result) {
    case 0: StreamMgr_print_output(s, "ReqAn: given requisites are consistent\n"); break;
    case 1: StreamMgr_print_output(s, "ReqAn: given requisites are NOT consistent\n"); break;
    case 2: StreamMgr_print_output(s, "ReqAn: could not find if requisites are consistent or not\n"); break;
    default:
      StreamMgr_print_output(s, "ReqAn: an error occurred\n");
      r = 1;
      break;
  }
  StreamMgr_flush_streams(s);
  return r;
}

// ---------------------------------------------------------------------------
// Parameter regions

Node* Reqan_param_region(PellumEnv* env, Set* reqs, Olist* params, bool language_only) {
  // The conjunction is not negated here: the region is asked for the requirements themselves. The
  // temporary property lives until the computation has returned.
  OwnedProp conj(Reqan_build_conjunction(env, reqs, false));
  if (language_only) Reqan_set_language_sexp_fsm(env, conj.get());
  return Param_compute_region(env, conj.get(), params, 2, 0x10101, 0, 0);
}

// Prepares the property exactly as Reqan_param_region does; the difference lies in the fourth
// argument of the computation, which is 2 there and 5 or 3 here depending on flag.
Node* Reqan_param_region_alt(PellumEnv* env, Set* reqs, Olist* params, bool language_only, bool flag) {
  OwnedProp conj(Reqan_build_conjunction(env, reqs, false));
  if (language_only) Reqan_set_language_sexp_fsm(env, conj.get());
  return Param_compute_region(env, conj.get(), params, flag ? 5 : 3, 0x10101, 0, 0);
}
