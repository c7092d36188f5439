// Parameter synthesis with the parametric IC3 engines (see Param.h).
#include "engines/core/param/Param.h"

#include <cassert>
#include <string>
#include <utility>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/param/ParamBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "ic3lib/zorlic3.h"

namespace {

// What the hooks of one call read and write.
struct RegionRecord {
  PellumEnv* env;
  Olist* params;
  int algorithm;
  std::uint32_t flags;
  // Zero means no limit.
  int bound;
  // Null means that no region was obtained, which differs from the constant false, the answer that
  // no parameter value works.
  Node* region = nullptr;
  // Set by smt_before when the setup fails, and read by smt_after and param_region_ic3_smt so that
  // no region is reported for such a run.
  bool hook_failed = false;
  // Where set, the circuit engine's region is given as its clauses here
  // (region is then only a mark that one was obtained).
  ParamClauses* clauses = nullptr;
};

// The flags hold two separate bytes, and any non-zero bit in a byte switches it on. 0x0100 is
// monotonic but not as given; 0x0101 is both.
bool as_given(std::uint32_t flags) { return (flags & 0xff) != 0; }
bool monotonic(std::uint32_t flags) { return ((flags >> 8) & 0xff) != 0; }

// Runs before the engine starts and tells it which circuit variables are parameters, as a list
// separated by spaces.
int circuit_before(Smv2Aig* converter, zorlic3_handle** handle, int, void* data) {
  auto* r = static_cast<RegionRecord*>(data);
  std::string list;
  for (OlistIter it = Olist_first(r->params); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    // A literal is twice its variable index plus a sign bit, so the division drops the sign:
    // literals 6 and 7 both name variable 3.
    const unsigned lit = Smv2Aig_get_literal_of_expr(converter, static_cast<Node*>(OlistIter_element(it)));
    list += std::to_string(lit / 2) + " ";
  }
  zorlic3_set_option(*handle, "-paramic3-params-list", list.c_str());
  if (monotonic(r->flags)) {
    zorlic3_set_option(*handle, "-paramic3-monotonic", "1");
    // Without a limit on the false parameters one engine takes every layer
    // at once (its regions are minimal when recorded); a limit goes layer
    // by layer up to it. The bounded check decides the parameters first on
    // its own; the frame solvers branch as they like.
    zorlic3_set_option(*handle, "-paramic3-params-monotonic-preferred", "0");
    if (r->bound != 0) {
      zorlic3_set_option(*handle, "-paramic3-monotonic-layering", "1");
      zorlic3_set_option(*handle, "-paramic3-monotonic-atmost", std::to_string(r->bound).c_str());
    }
  }
  zorlic3_set_option(*handle, "-u", "1");
  return 0;
}

// Turns the engine's outcome into a region. Result 1 gives the constant false, result 0 reads the
// witness, and any other result leaves the region null.
int circuit_after(Smv2Aig* converter, zorlic3_handle** handle, int result, void* data) {
  auto* r = static_cast<RegionRecord*>(data);
  ExprMgr* em = exprs_of(r->env);
  if (result == 1) {
    // (no parameter value keeps the property: the empty clause)
    if (r->clauses != nullptr) r->clauses->assign(1, {});
    r->region = ExprMgr_false(em);
    return 0;
  }
  if (result != 0) return 0;
  // The witness has to be fetched while the handle still exists. It outlives the handle and is
  // released separately once decoded.
  int* w = zorlic3_get_witness(*handle);
  // The engine is done with: its memory goes back before the region is
  // built, which then takes it again rather than fresh pages.
  zorlic3_free(*handle);
  *handle = nullptr;
  if (w == nullptr) return 0;
  ParamClauses clauses;
  // Clauses end with a zero, and a further zero ends the list. For 6 9 0 4 0 0 the inner loop
  // stops at the first zero, the outer increment steps over it, and the last zero ends the outer
  // loop, giving two clauses. An array starting with zero gives no clauses, which is the region
  // true.
  for (size_t i = 0; w[i] != 0; ++i) {
    ParamClause& clause = clauses.emplace_back();
    for (; w[i] != 0; ++i) {
      const unsigned lit = static_cast<unsigned>(w[i]);
      Node* v = Smv2Aig_get_var_of_literal(converter, lit, false);
      // An odd literal is negated, so 9 is the negation of the variable of literal 8. A literal
      // without a variable adds nothing to its clause.
      if (v != nullptr) clause.emplace_back(v, (lit & 1u) != 0);
    }
  }
  zorlic3_free_memory(w);
  if (r->clauses != nullptr) {
    *r->clauses = std::move(clauses);
    // Any non-null node will do as the mark, since param_region_ic3_circuit_clauses only tests for
    // null.
    r->region = ExprMgr_true(em);
  } else {
    r->region = Param_region_of_clauses(r->env, clauses);
  }
  return 0;
}

// Registers the parameters, sets the options and initialises the engine, in that order. Success
// returns kIc3SmtHookInitialised rather than 0, because qsol_ic3_init has already been called
// here. Each failure sets hook_failed and returns -1.
int smt_before(qsol_ic3* handle, QsolEnc* enc, int, void* data) {
  auto* r = static_cast<RegionRecord*>(data);
  bool all_boolean = true;
  qsol_env qenv = QsolEnc_get_qsol_env(enc);
  for (OlistIter it = Olist_first(r->params); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    const qsol_term t = QsolEnc_expr_to_term(enc, static_cast<Node*>(OlistIter_element(it)));
    if (QSOL_ERROR_TERM(t) || qsol_ic3_add_param(*handle, t) != 0) return r->hook_failed = true, -1;
    // Stays true only while each parameter seen so far is Boolean; a single other type changes the
    // mode passed to qsol_ic3_init below.
    all_boolean = all_boolean && qsol_is_bool_type(qenv, qsol_term_get_type(t));
  }
  // The first option refused ends the chain, and the run is given up.
  if (qsol_ic3_set_option(*handle, "ic3param.param_blk_ptrace", "false") != 0 ||
      qsol_ic3_set_option(*handle, "ic3param.param_minreg", "false") != 0 ||
      qsol_ic3_set_option(*handle, "ic3param.param_monotonic", monotonic(r->flags) ? "true" : "false") != 0)
    return r->hook_failed = true, -1;
  if (r->bound != 0) {
    StreamMgr_print_error(streams_of(r->env), "Cardinality bound not yet supported\n");
    return r->hook_failed = true, -1;
  }
  if (opt_verbose_level_above(r->env, 1)) qsol_ic3_set_verbosity(*handle, 1);
  if (qsol_ic3_init(*handle, all_boolean ? 3 : 2) != 0) {
    StreamMgr_print_error(streams_of(r->env), "The parametric SMT IC3 engine cannot start: %s\n",
                          qsol_ic3_last_error(*handle));
    return r->hook_failed = true, -1;
  }
  return kIc3SmtHookInitialised;
}

int smt_after(qsol_ic3* handle, QsolEnc* enc, int result, void* data) {
  auto* r = static_cast<RegionRecord*>(data);
  // A run without its parameters says nothing about a region.
  if (r->hook_failed) return 1;
  if (result == 1) {
    r->region = ExprMgr_false(exprs_of(r->env));
    return 0;
  }
  if (result != 0) return result;
  qsol_term* w = qsol_ic3_get_witness(*handle);
  if (w == nullptr) return 1;
  // Only the first term of the witness is used. If it is an error term the region stays null, but
  // the array is still freed.
  if (!QSOL_ERROR_TERM(w[0])) r->region = QsolEnc_term_to_expr(enc, w[0]);
  qsol_free(w);
  return 0;
}

// The options of the circuit engine's region runs.
void ic3_region_options(Ic3Options* opts, PellumEnv* env) {
  // The defaults must come first, or they would overwrite the settings below.
  Ic3_options_init(opts, env);
  opts->build_cex = false;
  opts->preprocessing = 0;
  opts->generalization = false;
  opts->max_solvers = 1;
  opts->abstraction = false;
  opts->verbosity = opt_verbose_level_above(env, 1) ? 1 : 0;
  opts->algorithm = "paramic3";
}

// The region of the property as given, from the region of the property used.
Node* finish(PellumEnv* env, Prop* prop, Prop* used, Node* region, std::uint32_t flags) {
  // A property different from the given one was created for this run and is destroyed here,
  // whether or not a region was found. The region then belongs to the negated property, so it is
  // complemented: p becomes !p. A null region is passed on as null.
  if (used != prop) Prop_destroy(used);
  if (region == nullptr || as_given(flags)) return region;
  return ExprMgr_not(exprs_of(env), region);
}

}  // namespace

// Builds a conjunction of disjunctions: {{a, not b}, {c}} gives (a | !b) & c. An empty list gives
// true, and a list with an empty clause gives false, which is how circuit_after encodes that no
// value works.
Node* Param_region_of_clauses(PellumEnv* env, const ParamClauses& clauses) {
  ExprMgr* em = exprs_of(env);
  Node* region = ExprMgr_true(em);
  for (const ParamClause& c : clauses) {
    Node* clause = ExprMgr_false(em);
    for (const auto& [v, negated] : c) clause = ExprMgr_or(em, clause, negated ? ExprMgr_not(em, v) : v);
    region = ExprMgr_and(em, region, clause);
  }
  return region;
}

bool param_region_ic3_circuit_clauses(PellumEnv* env, Prop* prop, Olist* params, std::uint32_t flags, int bound,
                                      ParamClauses* out) {
  // Complementing a region would destroy its clause form, so this entry has no path for the
  // negated property.
  assert(as_given(flags) && "the clauses are those of the property as given");
  Ic3Options opts;
  ic3_region_options(&opts, env);
  RegionRecord r{env, params, 0, flags, bound};
  r.clauses = out;
  out->clear();
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Ic3_check_invar_with_hooks(env, prop, &opts, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), circuit_before, &r,
                               circuit_after, &r);
  });
  // Tells a run that gave no region from one whose region is true. In both cases the output list
  // is empty.
  return r.region != nullptr;
}

// Returns the same pointer for a property as given, and otherwise a new property that the caller
// owns. The finish function tells the two apart by comparing pointers.
Prop* param_property_for_region(PellumEnv* env, Prop* prop, bool given) {
  if (given) return prop;
  return Prop_create_with_type(env, ExprMgr_not(exprs_of(env), Prop_get_expr(prop)), Prop_get_type(prop));
}

Node* param_region_ic3_circuit(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                               int bound, char) {
  Ic3Options opts;
  ic3_region_options(&opts, env);
  RegionRecord r{env, params, algorithm, flags, bound};
  Prop* used = param_property_for_region(env, prop, as_given(flags));
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Ic3_check_invar_with_hooks(env, used, &opts, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), circuit_before, &r,
                               circuit_after, &r);
  });
  // Stands outside the guarded call, so the negated property is also released when the run ends in
  // a caught error.
  return finish(env, prop, used, r.region, flags);
}

Node* param_region_ic3_smt(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                           int bound, char) {
  Ic3SmtRunOptions opts;
  Ic3_smt_options_init(&opts, env);
  opts.build_cex = false;
  RegionRecord r{env, params, algorithm, flags, bound};
  Prop* used = param_property_for_region(env, prop, as_given(flags));
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Ic3_smt_check_invar_with_hooks(env, used, &opts, smt_before, &r, smt_after, &r);
  });
  // Drops whatever region a run with a failed setup may have left, before finish could complement
  // it.
  if (r.hook_failed) r.region = nullptr;
  return finish(env, prop, used, r.region, flags);
}

Node* Param_compute_region(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                           int bound, char ignored) {
  switch (algorithm) {
    case 0: return param_region_ic3_circuit(env, prop, params, algorithm, flags, bound, ignored);
    case 1: return param_region_ic3_smt(env, prop, params, algorithm, flags, bound, ignored);
    case 2: case 3: case 4: case 5:
      if (Prop_get_type(prop) != Prop_Invar && Prop_get_type(prop) != Prop_Ltl) {
        StreamMgr_print_error(streams_of(env),
                              "Parameter synthesis by bounded enumeration takes invariants and LTL properties only.\n");
        return nullptr;
      }
      // Algorithms 2 to 5 encode two independent switches: 3 and 5 turn on the first, 4 and 5 the
      // second, and 2 neither.
      return param_compute_region_bmc_int(env, prop, params, algorithm, flags, bound, ignored,
                                          Bmc_opt_get_length(opt_handler(env)), algorithm == 3 || algorithm == 5, 0,
                                          algorithm >= 4);
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                              __FILE__, __LINE__, __func__);
  }
}

void Param_Pkg_init(PellumEnv* env) {
  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Initializing the param package... \n");
}

void Param_Pkg_quit(PellumEnv* env) {
  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Quitting the param addon... \n");
}

// Both calls only write log messages, so a reset changes no state of the package.
void Param_Pkg_reset(PellumEnv* env) {
  Param_Pkg_quit(env);
  Param_Pkg_init(env);
}
