// The searches of the BaPsl package (see BaPsl.h): decisions of concrete
// formulas on the product of the model with a tableau written by a
// normal-form translation, by BDD fair states or by incremental SAT-based
// bounded model checking with the completeness check, and the rounds over
// the prime implicants of the Boolean abstraction.
#include <climits>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/bapsl/BaPslInt.h"
#include "engines/core/sugar/SonfPrint.h"

namespace {

// The tableau is written into two symbol layers. This one takes the variables of the translated
// property, the next one what the boolean machine of the tableau adds when it is built. They are
// committed to the encodings at different moments, so one layer would not do.
constexpr char kTableauLayer[] = "__BAPSL_BA_TABLEAU_LAYER";
constexpr char kTableauDetLayer[] = "__BAPSL_BA_TABLEAU_DET_LAYER";
// Mask of the options forward Emerson-Lei needs.
constexpr unsigned kElFwdMask = 15;

StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// The LTL checker hands its translator the property in core form: the
// PSL formula each core form stands for, while a BDD decision runs.
std::unordered_map<Node*, Node*>& psl_of_core() {
  // The table is shared by the whole process and keyed by node address. decide_bdds fills it with
  // one entry before a check and clears it afterwards, so two BDD decisions must not overlap.
  static std::unordered_map<Node*, Node*> table;
  return table;
}

// A formula without an entry passes through unchanged. That is the case for the SAT decisions,
// which hand the translator the PSL body itself and leave the table empty.
Node* psl_form(Node* formula) {
  auto found = psl_of_core().find(formula);
  return found != psl_of_core().end() ? found->second : formula;
}

// The translation flags of a decision.
struct Flags {
  // Tested first by translator_of, and it picks the date07 printers. When it is set, separated and
  // ltl no longer influence the choice and only autlib still does.
  bool tacas07;
  bool separated;
  // Wins over separated in translator_of: with ltl set, the separated translation is taken even if
  // separated is false.
  bool ltl;
  bool autlib;
};

// A translator is a plain function pointer with no room for options, so each combination of flags
// has its own wrapper around bapsl_sugar_psl2smv. The tests run in the order tacas07, ltl,
// separated, and the monolithic form is what remains. For example, separated alone gives
// bapsl_sugar_psl2smv_not_nol.
Ltl2smv_translator translator_of(const Flags& f) {
  if (f.tacas07) return f.autlib ? bapsl_sugar_psl2smv_autlib_t_nol : bapsl_sugar_psl2smv_t_nol;
  if (f.ltl) return f.autlib ? bapsl_sugar_psl2smv_autlib_not_l : bapsl_sugar_psl2smv_not_l;
  if (f.separated) return f.autlib ? bapsl_sugar_psl2smv_autlib_not_nol : bapsl_sugar_psl2smv_not_nol;
  return f.autlib ? bapsl_sugar_psl2smv_autlib_monolithic : bapsl_sugar_psl2smv_monolithic;
}

// The code tells whether out may be read at all. A false BDD in out is a real answer, no fair
// path, while a null handle means that there is none.
struct Decision {
  int code = 0;   // 0 decided, 1 no verdict within the bound, 2 engine failure
  BddHandle out;  // held when decided
};

// The number of primes in the array, whose references it gives back.
int release_primes(DDMgr* dd, array_t* primes) {
  const int n = array_n(primes);
  for (int i = 0; i < n; ++i) BddHandle adopted(dd, array_fetch(bdd_ptr, primes, i));
  array_free(primes);
  return n;
}

// Whether some fair path of the model satisfies the formula (context and
// PSL body), by BDD fair states of the tableau product; out: the initial
// fair states over the model's variables.
Decision decide_bdds(BaPsl_Ba* self, Node* formula, const Flags& flags) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "bapsl_ba_compute_fair_states_pi_bdds", true);
  Decision d;
  BaPsl_mark(self);
  BaPsl_apply_construction_limit(self);
  Prop* p = Prop_create_with_type(env, formula, Prop_Psl);
  Ltl_StructCheckLtlSpec* check = nullptr;
  // The entry must exist before the check is built, since building calls the translator with the
  // core body. The keys and values are bodies without their CONTEXT node, hence the cdr on both
  // sides.
  psl_of_core()[cdr(Prop_get_expr_core(p))] = cdr(formula);
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    Prop_set_environment_fsms(env, p);
    check = Ltl_StructCheckLtlSpec_create(env, p);
    // The checker normally looks for a violation, a fair path of the negated property. Here the
    // question is whether a path satisfies the formula itself, so the negation is switched off.
    Ltl_StructCheckLtlSpec_set_negate_formula(check, false);
    // The translators take the property as written: its core form is
    // mapped back to the PSL formula above.
    Ltl_StructCheckLtlSpec_set_do_rewriting(check, false);
    Ltl_StructCheckLtlSpec_set_translator(check, translator_of(flags));
    Ltl_StructCheckLtlSpec_set_spec_translator(check, Ltl2smv_translate);
    Ltl_StructCheckLtlSpec_build(check);
    BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
    // The clock and the limit are set anew between construction and search, so the time spent on
    // the automaton does not count in the search figure logged below.
    BaPsl_mark(self);
    BaPsl_apply_search_limit(self);
    Ltl_StructCheckLtlSpec_check(check);
    Ltl_StructCheckLtlSpec_print_result(check);
    d.out = BddHandle(self->dd, Ltl_StructCheckLtlSpec_get_s0_for_prop(check));
  });
  // Cleared on failure as well, because the catch above brings control here either way. A leftover
  // entry would redirect a later translation of the same node to the wrong formula.
  psl_of_core().clear();
  if (check != nullptr) Ltl_StructCheckLtlSpec_destroy(check);
  Prop_destroy(p);
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
  BaPsl_release_limit(self);
  // An error can strike at any step inside the catch, so a missing result counts as a failure too,
  // and the handle is emptied to keep the rule that out is held only when decided.
  if (!ok || d.out.null()) {
    d.out = BddHandle();
    d.code = 2;
  }
  return d;
}

// The assumptions of a list pair: context.atom for a true value, its
// negation for a false one (a new stack).
LinkedStack* pair_assumptions(BaPsl_Ba* self, Node* pairs) {
  NodeMgr* nm = nodes_of(self->environment());
  LinkedStack* out = LinkedStack_create();
  for (Node* l = pairs; l != nullptr; l = cdr(l)) {
    Node* v = BaPsl_atom_var(self, car(car(l)));
    LinkedStack_push(out, node_get_type(cdr(car(l))) == TRUEEXP ? v : NodeMgr_find_node(nm, NOT, v, nullptr));
  }
  return out;
}

// The decision of a SAT-based run: no fair path (status True) gives false,
// or with a conflict the negation of its literals; a path gives true;
// anything else no verdict. Releases both stacks.
Decision sat_decision(BaPsl_Ba* self, bool failed, int status, LinkedStack* conflict, LinkedStack* assumptions) {
  DDMgr* dd = self->dd;
  Decision d;
  if (failed) {
    d.code = 2;
  } else if (status == Prop_True) {
    d.out = BddHandle::zero(dd);
    if (conflict != nullptr) {
      BddHandle c = BddHandle::one(dd);
      int size = 0;
      for (LinkedStackIter it = LinkedStack_first(conflict); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
        // The literals are translated with a null context, which fits since pair_assumptions
        // builds them from the variables of the atoms and not from names relative to a module.
        c = c &
            BddHandle(dd, BddEnc_expr_to_bdd(self->bdd_enc, static_cast<Node*>(LinkedStackIter_element(it)), nullptr));
        ++size;
      }
      d.out = !c;
      BaPsl_Log(self->environment(), 1, "\nThe conflict contains %d out of %d atoms.\n\n", size,
                assumptions != nullptr ? static_cast<int>(LinkedStack_get_size(assumptions)) : 0);
    }
  } else if (status == Prop_False) {
    // The solver reports that a path exists but not which states have one, so true stands for
    // "nothing excluded". In Rounds::run this makes feedback after a path remove nothing.
    d.out = BddHandle::one(dd);
  } else {
    // Reached, for instance, when the bound ran out and the property kept its unchecked status.
    d.code = 1;
  }
  if (conflict != nullptr) LinkedStack_destroy(conflict);
  if (assumptions != nullptr) LinkedStack_destroy(assumptions);
  return d;
}

// What a SAT-based decision creates, released in reverse order on every
// exit.
struct SatDecision {
  // The members start as null and are filled one by one inside the catch of decide_sat. The
  // destructor can thus tell how far the construction came before an error.
  BaPsl_Ba* self;
  SymbLayer* tableau = nullptr;
  SymbLayer* det = nullptr;
  Prop* concrete = nullptr;
  Prop* product_prop = nullptr;
  FlatHierarchy* hierarchy = nullptr;
  BoolSexpFsm* tableau_fsm = nullptr;
  BoolSexpFsm* product = nullptr;
  BeFsm* be = nullptr;
  Set_t vars = nullptr;

  // The det layer goes before the tableau layer it was derived from. Within a layer, the encodings
  // give it up in the order be, bdd, bool, the reverse of the commits, and only then does the
  // symbol table drop it.
  ~SatDecision() {
    PellumEnv* env = self->environment();
    SymbTable* st = self->symb_table;
    for (SymbLayer* layer : {det, tableau}) {
      if (layer == nullptr) continue;
      const char* name = SymbLayer_get_name(layer);
      // An error may fall between two commits, so each encoding is asked whether it knows the
      // layer before it is told to remove it.
      if (self->be_enc != nullptr && BaseEnc_layer_occurs(self->be_enc, name)) BaseEnc_remove_layer(self->be_enc, name);
      if (BaseEnc_layer_occurs(self->bdd_enc, name)) BaseEnc_remove_layer(self->bdd_enc, name);
      if (BaseEnc_layer_occurs(self->bool_enc, name)) BaseEnc_remove_layer(self->bool_enc, name);
      SymbTable_remove_layer(st, layer);
    }
    if (product_prop != nullptr) Prop_destroy(product_prop);
    if (concrete != nullptr) Prop_destroy(concrete);
    if (be != nullptr) BeFsm_destroy(be);
    if (product != nullptr) BoolSexpFsm_destroy(product);
    if (tableau_fsm != nullptr) BoolSexpFsm_destroy(tableau_fsm);
    if (vars != nullptr) Set_release(vars);
    if (hierarchy != nullptr) FlatHierarchy_destroy(hierarchy);
    (void)env;
  }
};

// The set is passed by address because Set_add_member returns the set to use from then on; the
// caller's old value must not be used after the call.
void add_layer_vars(SymbLayer* layer, Set_t* vars) {
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    *vars = Set_add_member(*vars, SymbLayer_iter_get_symbol(layer, &it));
  }
}

// The same by incremental SAT-based bounded model checking of the product
// up to bound k with the completeness check. With feedback, the pairs are
// assumed and the conflict of a refutation is returned negated.
Decision decide_sat(BaPsl_Ba* self, Node* formula, bool add_vars, Node* pairs, bool feedback, const Flags& flags,
                    int k) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "bapsl_ba_compute_fair_states_pi_sat", true);
  NodeMgr* nm = nodes_of(env);
  DDMgr* dd = self->dd;
  int method = 0;
  // The method in use is remembered here so that the same one can be switched on again once the
  // layers are committed. Variable reordering stays off while the tableau is built and encoded.
  const bool reordering = dd_reordering_status(dd, &method) != 0;
  if (reordering) dd_autodyn_disable(dd);
  // A path found for an implicant is no counterexample of the property.
  const bool traces = get_counter_examples(env);
  // The option belongs to the environment and outlives this call, so it is put back at the end,
  // and only if it was set on entry.
  if (traces) unset_counter_examples(env);
  int rc = 0;
  int status = Prop_Unchecked;
  LinkedStack* assumptions = nullptr;
  LinkedStack* conflict = nullptr;
  {
    // The block ends the life of the tableau, its layers and the product before the conflict is
    // turned into a BDD. Whatever is needed later, the status, the assumptions and the conflict,
    // is therefore kept in variables outside it.
    SatDecision s{self};
    const bool ok = ErrorMgr_catch(errors_of(env), [&] {
      s.tableau = SymbTable_create_layer(self->symb_table, kTableauLayer, SYMB_LAYER_POS_BOTTOM);
      s.det = SymbTable_create_layer(self->symb_table, kTableauDetLayer, SYMB_LAYER_POS_BOTTOM);
      s.concrete = Prop_create_with_type(env, formula, Prop_Psl);
      if (get_cone_of_influence(env)) Prop_apply_coi_for_bmc(env, s.concrete);
      // With cone of influence the property may already have a reduced model of its own. The
      // machines of the whole environment are set only when it has none.
      if (Prop_get_bool_sexp_fsm(s.concrete) == nullptr) Prop_set_environment_fsms(env, s.concrete);
      BoolSexpFsm* model = Prop_get_bool_sexp_fsm(s.concrete);
      if (model == nullptr) ErrorMgr_internal_error(errors_of(env), "bapsl: no boolean model");

      BaPsl_mark(self);
      BaPsl_apply_construction_limit(self);
      s.hierarchy = FlatHierarchy_create(self->symb_table);
      Ltl_spec_to_hierarchy(env, cdr(formula), car(formula), translator_of(flags), s.tableau, s.hierarchy);
      BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
      BaPsl_mark(self);
      BaPsl_apply_search_limit(self);

      // The formula checked: the conjunction of the tableau's specifications.
      Node* conj = NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr);
      for (Node* l = FlatHierarchy_get_ltlspec(s.hierarchy); l != nullptr; l = cdr(l)) {
        conj = NodeMgr_find_node(nm, AND, conj, Ltl_flat_spec_formula(self->symb_table, car(l)));
      }
      // The list is emptied only after the loop above has read it. From here on the hierarchy
      // describes just the machine of the tableau, and its specifications live on in conj.
      FlatHierarchy_set_ltlspec(s.hierarchy, nullptr);

      const char* tableau_name = SymbLayer_get_name(s.tableau);
      // The boolean encoding comes first because the BDD and BE encodings are built on top of it.
      // All three must know the tableau's variables before the boolean machine is created from the
      // hierarchy.
      BaseEnc_commit_layer(self->bool_enc, tableau_name);
      BaseEnc_commit_layer(self->bdd_enc, tableau_name);
      BaseEnc_commit_layer(self->be_enc, tableau_name);
      // A copy, because members are added below and the destructor of SatDecision releases the
      // set; the model's own set must stay as it is.
      s.vars = Set_copy(SexpFsm_get_vars(model));
      // The atoms of the implicant are variables outside the model's set. If the concrete formula
      // mentions them, the tableau's machine has to count them among its variables.
      if (add_vars) {
        for (Node* l = pairs; l != nullptr; l = cdr(l))
          s.vars = Set_add_member(s.vars, BaPsl_atom_var(self, car(car(l))));
      }
      add_layer_vars(s.tableau, &s.vars);
      for (Set_Iterator_t it = Set_first_iter(s.vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        FlatHierarchy_add_var(s.hierarchy, Set_get_member(s.vars, it));
      }
      // This call is what fills the det layer, so that layer can be committed only afterwards, and
      // it must be committed before the BE machine of the product is made.
      s.tableau_fsm = BoolSexpFsm_create(s.hierarchy, s.vars, self->bdd_enc, s.det);
      const char* det_name = SymbLayer_get_name(s.det);
      BaseEnc_commit_layer(self->bool_enc, det_name);
      BaseEnc_commit_layer(self->bdd_enc, det_name);
      BaseEnc_commit_layer(self->be_enc, det_name);
      if (reordering) dd_autodyn_enable(dd, method);

      // The product is formed in place in its first argument. Working on a copy leaves the model's
      // machine, which belongs to the concrete property, unchanged.
      s.product = BoolSexpFsm_copy(model);
      SexpFsm_apply_synchronous_product(s.product, s.tableau_fsm);
      s.be = BeFsm_create_from_sexp_fsm(self->be_enc, s.product);
      // The context is null because Ltl_flat_spec_formula has already resolved the names in conj.
      // Both machines are set by hand so that the check runs on the product and not on the
      // environment's model.
      s.product_prop = Prop_create_with_type(env, NodeMgr_find_node(nm, CONTEXT, nullptr, conj), Prop_Ltl);
      Prop_set_bool_sexp_fsm(s.product_prop, s.product);
      Prop_set_be_fsm(s.product_prop, s.be);
      // Without pairs there is nothing to assume and no conflict to gain, so the plain check is
      // used even when feedback is asked for.
      if (feedback && pairs != nullptr) {
        assumptions = pair_assumptions(self, pairs);
        rc = Sbmc_zigzag_incr_assume(env, s.product_prop, k, false, true, assumptions, &conflict);
      } else {
        rc = Sbmc_zigzag_incr(env, s.product_prop, k, false, true);
      }
      status = Prop_get_status(s.product_prop);
    });
    // The status may still be the initial one or stem from an interrupted run; rc = 2 makes
    // sat_decision ignore it.
    if (!ok) rc = 2;
  }
  // Reordering is still off here only if an error left the block before it was switched on again.
  if (reordering && dd_reordering_status(dd, &method) == 0) dd_autodyn_enable(dd, method);
  if (traces) set_counter_examples(env);
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
  BaPsl_release_limit(self);
  return sat_decision(self, rc != 0, status, conflict, assumptions);
}

// The default SAT decision: the negated formula by SAT-based bounded model
// checking of the model itself, whose own tableau encoding of the property
// keeps the completeness check short (the observers of a written
// translation add state bits that lengthen the simple paths it must rule
// out, by orders of magnitude on SERE properties).
Decision decide_sat_direct(BaPsl_Ba* self, Node* formula, Node* pairs, bool feedback, int k) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "bapsl_ba_compute_fair_states_pi_sat", true);
  NodeMgr* nm = nodes_of(env);
  BaPsl_mark(self);
  BaPsl_apply_construction_limit(self);
  // The negation holds on all paths exactly when no path satisfies the formula. A status of True
  // thus means unsatisfiable and False means that a path was found, the reading sat_decision
  // expects.
  Node* negated = NodeMgr_find_node(nm, CONTEXT, car(formula), NodeMgr_find_node(nm, NOT, cdr(formula), nullptr));
  Prop* p = Prop_create_with_type(env, negated, Prop_Psl);
  BaPsl_Log(env, 1, "Automaton construction completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
  BaPsl_mark(self);
  BaPsl_apply_search_limit(self);
  LinkedStack* conflict = nullptr;
  LinkedStack* assumptions = nullptr;
  int rc = 0;
  const bool traces = get_counter_examples(env);
  if (traces) unset_counter_examples(env);
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    Prop_set_environment_fsms(env, p);
    if (feedback && pairs != nullptr) {
      assumptions = pair_assumptions(self, pairs);
      rc = Sbmc_zigzag_incr_assume(env, p, k, false, true, assumptions, &conflict);
    } else {
      rc = Sbmc_zigzag_incr(env, p, k, false, true);
    }
  });
  if (traces) set_counter_examples(env);
  BaPsl_Log(env, 1, "Search completed in %.2f secs.\n\n\n", BaPsl_elapsed(self));
  BaPsl_release_limit(self);
  // Read before the property is destroyed. After an error the value does not matter, since the
  // failed argument below takes precedence.
  const int status = Prop_get_status(p);
  Prop_destroy(p);
  return sat_decision(self, !ok || rc != 0, status, conflict, assumptions);
}

// The translation flags other than the default (separated, the LTL part as
// one specification, no automata library).
bool chosen_translation(const Flags& f) { return f.tacas07 || !f.separated || f.ltl || f.autlib; }

// The one entrance to the three engines. The BDD engine takes no bound and no pairs, and its
// result is a set of states; the SAT engines return true, false or a negated conflict. Callers
// must therefore treat out as a set and not compare it with true.
Decision decide(BaPsl_Ba* self, Node* formula, bool use_bdds, bool add_vars, Node* pairs, bool feedback,
                const Flags& flags, int k) {
  if (use_bdds) return decide_bdds(self, formula, flags);
  if (!chosen_translation(flags)) return decide_sat_direct(self, formula, pairs, feedback, k);
  return decide_sat(self, formula, add_vars, pairs, feedback, flags, k);
}

// Forward Emerson-Lei with its options, when the BDD decisions use it.
struct ElFwdOptions {
  PellumEnv* env;
  char* saved = nullptr;
  // Options are changed only if the model has no compassion constraints and the selected emptiness
  // algorithm is the matching one. Otherwise saved stays null, which tells the destructor that
  // there is nothing to restore. The object must live as long as the decisions that depend on it.
  ElFwdOptions(PellumEnv* e, bool use_bdds) : env(e) {
    FlatHierarchy* model = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    if (use_bdds && FlatHierarchy_get_compassion(model) == nullptr &&
        get_oreg_justice_emptiness_bdd_algorithm(env) == 1) {
      saved = BddFsm_EL_fwd_set_options(env, kElFwdMask);
    }
  }
  ~ElFwdOptions() {
    if (saved != nullptr) BddFsm_EL_fwd_restore_options(env, kElFwdMask, saved);
  }
};

// A negative looked_at means that no implicants were counted, as in BaPsl_Ba_check_noba, and leads
// to the plain verdict at any verbosity. An undecided result is reported first, whatever the
// counts say.
void report(PellumEnv* env, int verdict, int looked_at, int all) {
  if (verdict < 0) {
    BaPsl_Log(env, 0, "The formula could not be decided.\n\n\n");
  } else if (get_verbose_level(env) >= 3 && looked_at >= 0) {
    BaPsl_Log(env, 3,
              verdict == 1 ? "The formula is satisfiable after looking at %d out of originally %d prime implicants.\n\n\n"
                           : "The formula is unsatisfiable after looking at %d out of originally %d prime implicants.\n\n\n",
              looked_at, all);
  } else if (get_verbose_level(env) >= 1 && looked_at >= 0) {
    BaPsl_Log(env, 1,
              verdict == 1 ? "The formula is satisfiable after looking at %d prime implicants.\n\n\n"
                           : "The formula is unsatisfiable after looking at %d prime implicants.\n\n\n",
              looked_at);
  } else {
    BaPsl_Log(env, 0, "%s", verdict == 1 ? "The formula is satisfiable.\n\n\n" : "The formula is unsatisfiable.\n\n\n");
  }
  StreamMgr_flush_streams(streams(env));
}

// The rounds over the implicants of t (after the essentials).
class Rounds {
 public:
  // t is a borrowed pointer, so the caller's handle must outlive this object and must not be
  // reassigned meanwhile. remaining is written through as well, for the caller's closing
  // statistics.
  Rounds(BaPsl_Ba* self, bdd_ptr t, Node* essentials, bool use_bdds, bool feedback, const Flags& flags, double* remaining)
      : self_(self),
        env_(self->environment()),
        dd_(self->dd),
        t_(t),
        essentials_(essentials),
        use_bdds_(use_bdds),
        feedback_(feedback),
        flags_(flags),
        remaining_(remaining),
        nvars_(static_cast<int>(self->sat_atoms.size() + self->theory_atoms.size())) {}

  // 1 satisfiable, 0 unsatisfiable, -1 undecided; looked_at as said.
  int run(int* looked_at);

 private:
  // Counted over the atoms of the abstraction only, so with 3 atoms the function a covers 4
  // minterms.
  double minterms(bdd_ptr f) const { return bdd_count_minterm(dd_, f, nvars_); }

  // E is what no round has refuted so far, F what the current round still has to visit. With lower
  // set, the caller's remaining count follows E downwards; nothing happens below verbosity 2, not
  // even that update.
  void log_minterms(const char* which, bool all_rounds, bdd_ptr E, bdd_ptr F, bool lower) {
    if (get_verbose_level(env_) < 2) return;
    const double e = minterms(E);
    const double f = minterms(F);
    if (all_rounds) {
      BaPsl_Log(env_, 2, "The number of remaining minterms in all rounds %s is %f.\n\n", which, e);
    }
    BaPsl_Log(env_, 2, "The number of remaining minterms in the current round %s is %f.\n\n", which, f);
    if (lower && e < *remaining_) *remaining_ = e;
  }

  // The primes are those of t_, chosen to cover the part of t_ that lies in F. They are computed
  // just to be counted, and release_primes gives them back.
  int count_primes_within(bdd_ptr F) {
    BddHandle within(dd_, bdd_and(dd_, t_, F));
    return release_primes(dd_, bdd_compute_primes_covering(dd_, t_, within.get()));
  }

  BaPsl_Ba* self_;
  PellumEnv* env_;
  DDMgr* dd_;
  bdd_ptr t_;
  Node* essentials_;
  bool use_bdds_;
  bool feedback_;
  Flags flags_;
  double* remaining_;
  int nvars_;
};

int Rounds::run(int* looked_at) {
  NodeMgr* nm = nodes_of(env_);
  const std::vector<const char*> layers{kBaPslLayer};
  // E takes a reference of its own on t_, so shrinking it leaves t_ intact. The primes below are
  // still taken from the full t_.
  BddHandle E = BddHandle::share(dd_, t_);
  // The bound is doubled on entry to a round, so the first one runs with 2 * 5 + 1 = 11, then come
  // 23, 47 and so on.
  int k = 5;
  int round = 0;
  int verdict = -1;
  SymbLayer* model = SymbTable_get_layer(self_->symb_table, "model");
  // Quantifying over this cube removes the model's variables from a result and leaves a condition
  // on the atoms. Without a model layer the cube is true and nothing is removed.
  BddHandle model_cube(dd_, model == nullptr ? bdd_true(dd_) : BddEnc_get_layer_vars_cube(self_->bdd_enc, model, 15));
  const int all_vars = SymbTable_get_vars_num(self_->symb_table) - nvars_;
  for (;;) {
    // All minterms of the abstraction have been refuted, so no implicant is left that could have a
    // path. The test stands before the bound test, so a refutation completed in the last round
    // still counts.
    if (E.is_false()) {
      verdict = 0;
      break;
    }
    if (k == INT_MAX) break;  // the largest bound was used: undecided
    ++round;
    // The test comes before the doubling to keep it within int. The largest k that is still
    // doubled is 1073741823, which gives exactly INT_MAX; anything above is set to INT_MAX
    // directly.
    k = k > (INT_MAX - 1) / 2 ? INT_MAX : 2 * k + 1;
    BaPsl_Log(env_, 2, "\n\nEntering round %d with maximum k=%d.\n\n", round, k);
    // A round starts with everything not yet refuted, including the implicants that earlier rounds
    // left undecided. F stays within E, since whatever is taken from E is taken from F too.
    BddHandle F = E;
    int j = 0;
    bool satisfiable = false;
    // F loses the current implicant after an undecided or unsatisfiable answer, and a satisfiable
    // one leaves the loop. This is what ends a round.
    while (!F.is_false()) {
      ++j;
      BddHandle w(dd_, bdd_prime_of_largest_cube(dd_, t_, F.get()));
      Node* pairs = bapsl_ba_convert_pi_to_listpairs(self_, layers, w.get());
      Node* concrete = bapsl_ba_convert_pi_listpairs_to_pslnode(self_, pairs, feedback_);
      // The essential literals were quantified out of t_ before the rounds, so w no longer
      // mentions them. They are joined to the formula again here, otherwise a path could be
      // accepted that violates them.
      if (essentials_ != nullptr) {
        BaPslTrace trace(env_, "bapsl_add_essentials", true);
        concrete = NodeMgr_find_node(nm, CONTEXT, car(concrete), NodeMgr_find_node(nm, AND, cdr(essentials_), cdr(concrete)));
      }
      // The two lists grow together, so equal positions belong to the same implicant. One that is
      // visited again in a later round is entered again.
      self_->ba_prime_implicants.push_back(pairs);
      self_->psl_prime_implicants.push_back(concrete);
      int bound = k;
      BddHandle nw = !w;
      if (!use_bdds_) {
        BaPslTrace trace(env_, "bapsl_dd_has_at_least_k_pis_low", true);
        // If w covers all of E, there is no other implicant to try first, so stopping at a small
        // bound would only repeat the work in the next round. The BDD engine has no bound and
        // skips the test.
        if ((E & nw).is_false()) {
          bound = INT_MAX;
          BaPsl_Log(env_, 2, "\n\nOnly one prime implicant left. Setting maximum k=%d.\n\n", bound);
        }
      }
      if (get_verbose_level(env_) >= 2) {
        BaPsl_Log(env_, 2,
                  "Computing the set of fair states for abstract prime implicant %d in round %d with maximum k=%d:\n\n",
                  j, round, bound);
        for (Node* l = pairs; l != nullptr; l = cdr(l)) {
          StreamMgr_print_error(streams(env_), "%s%s, ", node_get_type(cdr(car(l))) == TRUEEXP ? "" : "-",
                                BaPsl_printed(env_, car(car(l))).c_str());
        }
        BaPsl_Log(env_, 2, "\n\n");
        BaPsl_Log(env_, 2, "corresponding to concrete prime implicant:\n\n");
        BaPsl_Log(env_, 2, "%s\n\n", BaPsl_printed(env_, concrete).c_str());
        Set_t vars = bapsl_ba_get_vars_pi(self_, concrete);
        BaPsl_Log(env_, 2, "The number of model variables in the prime implicant is %d out of %d.\n\n",
                  Set_get_size(vars), all_vars);
        Set_release(vars);
      }
      Decision d = decide(self_, concrete, use_bdds_, true, pairs, feedback_, flags_, bound);
      StreamMgr_flush_streams(streams(env_));
      if (d.code != 0) {
        BaPsl_Log(env_, 2, "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", j, round, bound);
        log_minterms("before removing the current pi", false, E.get(), F.get(), false);
        // Undecided says nothing about w, so it leaves F but stays in E. The next round meets it
        // again with a larger bound, and E cannot become false while it is there.
        F = F & nw;
        log_minterms("after removing the current pi", false, E.get(), F.get(), false);
      } else {
        // With feedback, out may allow assignments other than w, so it must also meet w. Take w =
        // a & !b and the conflict a: out is !a, which does not meet w, so w is unsatisfiable
        // although out is not false. After a path, out is true and the test reduces to w itself.
        const bool sat = feedback_ ? !(d.out.exists(model_cube) & w).is_false() : !d.out.is_false();
        BaPsl_Log(env_, 2,
                  sat ? "The prime implicant %d is satisfiable in round %d with maximum k=%d.\n\n\n"
                      : "The prime implicant %d is unsatisfiable in round %d with maximum k=%d.\n\n\n",
                  j, round, bound);
        log_minterms("before removing the current pi", true, E.get(), F.get(), false);
        if (sat && get_verbose_level(env_) >= 2) {
          // Removed only to print the figures.
          log_minterms("after removing the current pi", true, (E & nw).get(), (F & nw).get(), true);
        }
        if (!sat) {
          F = F & nw;
          E = E & nw;
          log_minterms("after removing the current pi", true, E.get(), F.get(), true);
          // Done here as well because log_minterms returns early at low verbosity.
          const double left = minterms(E.get());
          if (left < *remaining_) *remaining_ = left;
        }
        satisfiable = sat;
        // After a path the loop is about to end, so the feedback is then worked out just for the
        // printed figures. The verdict does not depend on it.
        if (feedback_ && !E.is_false() && (!sat || get_verbose_level(env_) >= 2)) {
          BddHandle keep = d.out.exists(model_cube);
          log_minterms("before feedback", true, E.get(), F.get(), false);
          if (get_verbose_level(env_) >= 3) {
            BaPsl_Log(env_, 3, "The number of remaining prime implicants before feedback is %d.\n\n",
                      count_primes_within(F.get()));
          }
          // Feedback can refute more than the current implicant. With keep = !a from the conflict
          // a, all minterms with a true leave both sets, so another prime such as a & c needs no
          // check of its own.
          F = F & keep;
          E = E & keep;
          log_minterms("after feedback", true, E.get(), F.get(), true);
          if (get_verbose_level(env_) >= 3) {
            BaPsl_Log(env_, 3, "The number of remaining prime implicants after feedback is %d.\n\n",
                      count_primes_within(F.get()));
          }
        }
      }
      if (satisfiable) break;
    }
    // Set by the first round that ends and left alone by later ones. If the first round looks at 7
    // implicants and the second at 2, the reported number is 7.
    if (*looked_at < 0) *looked_at = j;
    BaPsl_Log(env_, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round, j);
    if (satisfiable) {
      verdict = 1;
      break;
    }
  }
  return verdict;
}

}  // namespace

// ---------------------------------------------------------------------------
// Translations

Node* bapsl_sugar_psl2smv(PellumEnv* env, unsigned spec_number, Node* formula, bool tacas07, bool separated,
                          bool ltl2smv4psl, bool automata_library) {
  BaPslTrace trace(env, "bapsl_sugar_psl2smv", true);
  StreamMgr* s = streams(env);
  // The LTL checker passes the core form, which is replaced by the PSL formula here, before
  // anything is printed.
  formula = psl_form(formula);
  char* made = nullptr;
  std::FILE* file = Utils_open_temp_file_in_dir(nullptr, "psl2smvXXXXXX", &made);
  // The handle takes over the name before the test for failure, so the string is released on that
  // way out too.
  const CString name(made);
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: standard temporary directory is not writeable.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  // The file goes however the translation ends.
  ScopeExit remove_file([&] {
    if (file != nullptr) std::fclose(file);
    std::remove(name.get());
  });
  std::fprintf(file, "MODULE ltl_spec_%u\n", spec_number);
  std::fflush(file);
  // The printers write to the environment's output stream, so that stream is exchanged for the
  // file. It is put back after the catch, and thus also when a printer raises an error.
  FILE* kept = StreamMgr_release_output_stream(s);
  StreamMgr_set_output_stream(s, file);
  int rc = 1;
  const bool printed = ErrorMgr_catch(errors_of(env), [&] {
    if (tacas07) {
      rc = automata_library ? PSL_PrintSONFSMV_date07_addon(env, formula, 0, 0, 0, 0)
                            : PSL_PrintSONFSMV_date07(env, formula, 0, 0, 0, 0);
    } else if (!separated) {
      // The monolithic form has a single printer, so automata_library makes no difference here.
      rc = PSL_PrintSONFSMV_fmcad(env, formula, 0, 0, 0, 1, 0, ltl2smv4psl ? 1 : 0);
    } else {
      rc = automata_library ? PSL_PrintSONFSMV_fmcad_addon(env, formula, 0, 0, 0, 0, 1, ltl2smv4psl ? 1 : 0)
                            : PSL_PrintSONFSMV_fmcad(env, formula, 0, 0, 0, 0, 1, ltl2smv4psl ? 1 : 0);
    }
  });
  std::fflush(file);
  StreamMgr_release_output_stream(s);
  StreamMgr_set_output_stream(s, kept);
  std::fclose(file);
  // Tells the scope exit above that the file is closed, so it will not close it a second time. The
  // file had to be closed before reading so that the parser sees its full content.
  file = nullptr;
  if (!printed || rc != 0) {
    StreamMgr_print_error(s, "bapsl_sugar_psl2smv: the formula could not be translated.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  // The module is read back as a model file; the model's own parse tree is
  // kept.
  Node* saved = parsed_tree;
  // The parser leaves its result in this global. With null set beforehand, a tree found afterwards
  // can only come from this parse. The saved tree is restored before the outcome is examined, so
  // an error exit does not lose the model.
  parsed_tree = nullptr;
  int parse = 1;
  const bool read = ErrorMgr_catch(errors_of(env), [&] { parse = Parser_parse_model_file(env, name.get()); });
  Node* tree = parsed_tree;
  parsed_tree = saved;
  if (!read || parse != 0 || tree == nullptr) {
    StreamMgr_print_error(s, "bapsl_sugar_psl2smv: the translation could not be read back.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  // The head of the tree is the module written above.
  return car(tree);
}

Node* bapsl_sugar_psl2smv_t_nol(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, true, true, false, false);
}
Node* bapsl_sugar_psl2smv_autlib_t_nol(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, true, true, false, true);
}
Node* bapsl_sugar_psl2smv_not_l(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, true, true, false);
}
Node* bapsl_sugar_psl2smv_autlib_not_l(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, true, true, true);
}
Node* bapsl_sugar_psl2smv_not_nol(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, true, false, false);
}
Node* bapsl_sugar_psl2smv_autlib_not_nol(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, true, false, true);
}
Node* bapsl_sugar_psl2smv_monolithic(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, false, false, false);
}
Node* bapsl_sugar_psl2smv_autlib_monolithic(PellumEnv* env, unsigned n, Node* f) {
  return bapsl_sugar_psl2smv(env, n, f, false, false, false, true);
}

// ---------------------------------------------------------------------------
// The searches

bool BaPsl_Ba_check_noba(BaPsl_Ba* self, bool use_bdds, bool tacas07, bool separated, bool ltl2smv4psl,
                         bool automata_library) {
  // Decides the whole formula in one step, without abstraction or implicants, so the largest bound
  // is used from the start. The return value is false both for an unsatisfiable formula and for no
  // verdict; only the report tells them apart.
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "BaPsl_Ba_check_noba", false);
  ElFwdOptions el(env, use_bdds);
  const Flags flags{tacas07, separated, ltl2smv4psl, automata_library};
  Decision d = decide(self, self->formula, use_bdds, false, nullptr, false, flags, INT_MAX);
  int verdict = -1;
  if (d.code == 0) verdict = d.out.is_false() ? 0 : 1;
  report(env, verdict, -1, -1);
  return verdict == 1;
}

bool BaPsl_Ba_check(BaPsl_Ba* self, bool use_bdds, bool feedback, bool tacas07, bool separated, bool ltl2smv4psl,
                    bool automata_library) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "BaPsl_Ba_check", false);
  ElFwdOptions el(env, use_bdds);
  const Flags flags{tacas07, separated, ltl2smv4psl, automata_library};
  DDMgr* dd = self->dd;
  NodeMgr* nm = nodes_of(env);
  const std::vector<const char*> layers{kBaPslLayer};
  Node* context = car(self->formula);
  // The body of the abstraction as a function of the atoms. Its prime implicants are the
  // combinations of literals that the rounds test against the model.
  BddHandle t(dd, BddEnc_expr_to_bdd(self->bdd_enc, cdr(self->ba_formula), context));
  const int nvars = static_cast<int>(self->sat_atoms.size() + self->theory_atoms.size());
  // Stays -1 below verbosity 3, where the primes are not enumerated. The number is needed for the
  // messages alone, and computing all primes can be costly.
  int all_pis = -1;
  double total = 0;
  if (get_verbose_level(env) >= 1) {
    if (get_verbose_level(env) >= 3) {
      all_pis = release_primes(dd, bdd_compute_primes(dd, t.get()));
      BaPsl_Log(env, 3, "The Boolean abstraction is covered by %d prime implicant(s).\n\n", all_pis);
    }
    total = bdd_count_minterm(dd, t.get(), nvars);
    BaPsl_Log(env, 1, "The Boolean abstraction is covered by %f minterm(s).\n\n", total);
  }
  double remaining = total;
  int looked_at = -1;
  int verdict = -1;
  // A constant abstraction settles the question without any search, and 0 implicants are reported.
  if (t.is_true()) {
    BaPsl_Log(env, 1, "The formula is equivalent to TRUE.\n\n\n");
    looked_at = 0;
    verdict = 1;
  } else if (t.is_false()) {
    BaPsl_Log(env, 1, "The formula is equivalent to FALSE.\n\n\n");
    looked_at = 0;
    verdict = 0;
  }
  Node* essentials = nullptr;
  bool failed = false;
  if (verdict < 0) {
    // The essentials are the literals shared by all prime implicants, so t implies their
    // conjunction. If that conjunction has no path, neither has any implicant, and one decision
    // ends the check.
    BddHandle s(dd, bdd_compute_essentials(dd, t.get()));
    if (!s.is_true()) {
      Node* pairs = bapsl_ba_convert_pi_to_listpairs(self, layers, s.get());
      Node* formula = bapsl_ba_convert_pi_listpairs_to_pslnode(self, pairs, false);
      // Feedback is off, and the largest bound is used because there are no rounds here that could
      // come back to the question later.
      Decision d = decide(self, formula, use_bdds, true, pairs, false, flags, INT_MAX);
      const bool unsat = d.code == 0 && d.out.is_false();
      if (d.code != 0) {
        // No verdict for the essentials: the check ends undecided.
        BaPsl_Log(env, 0, "The check of the essentials gave no verdict.\n\n\n");
        failed = true;
      } else if (unsat) {
        BaPsl_Log(env, 2, "The essentials are unsatisfiable.\n\n\n");
        looked_at = 0;
        verdict = 0;
      } else {
        BaPsl_Log(env, 2, "The essentials are satisfiable.\n\n\n");
        // For t = a & (b | c) the essential is a, and quantifying it out leaves b | c. The rounds
        // then test b and c, each joined with the formula for a kept in essentials. If t is a
        // single cube such as a & !b, it becomes true and the rounds still run.
        t = t.exists(BddHandle(dd, bdd_support(dd, s.get())));
        essentials = formula;
      }
    }
  }
  // Skipped when the essentials gave no verdict. The result then stays -1, which is reported as
  // undecided and returned as false.
  if (verdict < 0 && !failed) {
    Rounds rounds(self, t.get(), essentials, use_bdds, feedback, flags, &remaining);
    verdict = rounds.run(&looked_at);
  }
  (void)nm;
  // total is computed only at verbosity 1 and above; the second test also keeps the percentage
  // from dividing by zero.
  if (get_verbose_level(env) >= 1 && total > 0) {
    BaPsl_Log(env, 1, "The search stopped with %f remaining minterm(s).\n", remaining);
    BaPsl_Log(env, 1, "The search covered %f minterm(s).\n", total - remaining);
    BaPsl_Log(env, 1, "The search covered %f %% of all minterm(s).\n\n", (total - remaining) * 100 / total);
  }
  report(env, verdict, looked_at, all_pis);
  return verdict == 1;
}
