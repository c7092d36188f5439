// The BDD fault-tree and prime-implicant engines.
//
// The failure-state set F (the failure configurations under which a
// reachable state satisfies the top-level event) is computed in one of
// three ways: plainly from the machine's reachable states, layer by layer
// from the initial states with the frontier pruned by what is already
// explained, or on the cone of influence of the event and the failure
// variables. F is then reduced to its minimal elements (cut sets) or to a
// prime cover (implicants), listed, and turned into a fault tree.
#include "safety/core/sa/saBddFt.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/exprSymb.h"
#include "dd/dd.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saEventOrder.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFaultTree.h"
#include "safety/core/sa/saModularFt.h"
#include "safety/core/sa/saPlainNodes.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/saTiedBits.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

void step(PellumEnv* env, const char* text) {
  StreamMgr_print_output(streams_of(env), "%s", text);
  StreamMgr_flush_streams(streams_of(env));
}
void done(PellumEnv* env) { StreamMgr_print_output(streams_of(env), "done!\n"); }

// The machines and the event the engines work on; a property whose event
// mentions inputs or next states is first rewritten into one that does not.
struct EngineInput {
  PellumEnv* env = nullptr;
  BddFsm* fsm = nullptr;
  SexpFsm* sexp = nullptr;
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
  Node* tle = nullptr;
  Prop_Rewriter* rewriter = nullptr;

  EngineInput(PellumEnv* e, Prop* prop, bool allow_rewrite) : env(e) {
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    fsm = Prop_get_bdd_fsm(prop) != nullptr ? Prop_get_bdd_fsm(prop) : PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
    sexp = Prop_get_scalar_sexp_fsm(prop) != nullptr ? Prop_get_scalar_sexp_fsm(prop)
                                                      : PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    enc = BddFsm_get_bdd_encoding(fsm);
    dd = BddEnc_get_dd_manager(enc);
    tle = Prop_get_flattened_expr(prop, st);
    if (allow_rewrite && expr_st::depends_on_inputs_or_next(st, tle, nullptr)) {
      rewriter = Prop_Rewriter_create(env, prop, 1, 0, 5, enc);
      Prop_Rewriter_set_model_class(rewriter);
      Prop_Rewriter_unset_first_flag(rewriter);  // monitors start FALSE
      Prop* rewritten = Prop_Rewriter_rewrite(rewriter);
      tle = Prop_get_flattened_expr(rewritten, st);
      if (Prop_get_bdd_fsm(rewritten) != nullptr) fsm = Prop_get_bdd_fsm(rewritten);
      if (Prop_get_scalar_sexp_fsm(rewritten) != nullptr) sexp = Prop_get_scalar_sexp_fsm(rewritten);
    }
  }
  ~EngineInput() {
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      Prop_Rewriter_destroy(rewriter);
    }
  }
  EngineInput(const EngineInput&) = delete;
  EngineInput& operator=(const EngineInput&) = delete;
};

std::string join_vars(PellumEnv* env, NodeSeq* vars) {
  std::string text;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    text += (text.empty() ? "" : ", ") + sa_sprint(env, NodeSeq_get_elem_at(vars, it));
  }
  return text;
}

bdd_ptr pruning_set(BddEnc* enc, NodeSeq* vars, bdd_ptr result, int pruning) {
  return pruning == SA_PRUNE_MONOTONE ? monotone_closure(enc, vars, result) : bdd2primes(enc, vars, result);
}

// f renamed by the permutation of its variables, node by node when the
// renaming keeps the order of f's levels: each node is then the manager's
// node of the new variable over the renamed children, made without an
// operation (the general renaming makes each by an if-then-else).
bdd_ptr rename_bdd(DDMgr* dd, bdd_ptr f, std::vector<int>& permutation) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  std::vector<unsigned> support = m.support_indices(f);
  std::sort(support.begin(), support.end(), [&](unsigned a, unsigned b) { return m.perm(a) < m.perm(b); });
  for (std::size_t i = 1; i < support.size(); ++i) {
    if (m.perm(static_cast<unsigned>(permutation[support[i - 1]])) >=
        m.perm(static_cast<unsigned>(permutation[support[i]])))
      return bdd_permute(dd, f, permutation.data());
  }
  dd::Manager::NoReorder hold(m);
  sa_plain::RefMap<dd::Ref> made(nullptr);  // regular node -> its renaming, referenced
  auto rename = [&](auto& self, dd::Ref g) -> dd::Ref {
    dd::Node* n = dd::regular(g);
    if (dd::is_leaf(n)) return g;
    dd::Ref r = made.find(n);
    if (r == nullptr) {
      const dd::Ref t = self(self, dd::Manager::then_of(n));
      const dd::Ref e = self(self, dd::Manager::else_of(n));
      r = m.ref_copy(m.unique(static_cast<unsigned>(permutation[dd::node_index(n)]), t, e));
      made.insert(n, r);
    }
    return dd::complement_if(r, dd::is_complement(g));
  };
  const dd::Ref result = m.ref_copy(rename(rename, f));
  made.for_each([&](dd::Ref r) { m.deref(r); });
  return result;
}

// The plain failure-state set: exists non-failure . (event & reachable &
// constraints [& valid encodings]). When the machine ties every
// non-failure bit the event reads to a failure bit, the event may read
// that failure bit instead, and the set is the event renamed onto the
// failure bits and the machine's own failure configurations:
//   exists nf . (E & M) = E[v := h] & exists nf . M
// one pass over the event's diagram instead of a conjunction with the
// machine and an abstraction.
// The reachable states with their constraints [and valid encodings].
BddHandle reachable_machine(EngineInput& in, bool mask) {
  BddHandle machine(in.dd, BddFsm_get_reachable_states(in.fsm));
  machine = machine & BddHandle(in.dd, BddFsm_get_state_constraints(in.fsm));
  if (mask) machine = machine & BddHandle(in.dd, BddEnc_get_state_frozen_input_vars_mask(in.enc));
  return machine;
}

bdd_ptr plain_failure_states(EngineInput& in, bdd_ptr failure_cube, bdd_ptr non_failure_cube, bool mask) {
  step(in.env, "\nEvaluating specification ... ");
  BddHandle event(in.dd, BddEnc_expr_to_bdd(in.enc, in.tle, nullptr));
  BddHandle machine = reachable_machine(in, mask);
  done(in.env);
  step(in.env, "\nAbstracting non-failure variables ... ");
  const std::optional<std::vector<std::pair<int, int>>> ties =
      sa_tied_failure_bits(in.dd, event.get(), machine.get(), failure_cube);
  bdd_ptr f = nullptr;
  if (ties) {
    std::vector<int> permutation(static_cast<std::size_t>(dd_get_size(in.dd)));
    for (std::size_t i = 0; i < permutation.size(); ++i) permutation[i] = static_cast<int>(i);
    for (const auto& [v, h] : *ties) {
      permutation[static_cast<std::size_t>(v)] = h;
      permutation[static_cast<std::size_t>(h)] = v;
    }
    const BddHandle renamed(in.dd, rename_bdd(in.dd, event.get(), permutation));
    const BddHandle configs(in.dd, bdd_forsome(in.dd, machine.get(), non_failure_cube));
    f = (renamed & configs).release();
  } else {
    f = bdd_and_abstract(in.dd, event.get(), machine.get(), non_failure_cube);
  }
  done(in.env);
  return f;
}

// Every failure variable is boolean (the structure road's cut sets are sets
// of failure bits, read at 0 for a variable whose nominal value is TRUE).
bool boolean_failures(EngineInput& in, NodeSeq* vars) {
  SymbTable* st = PellumEnv_get<SymbTable>(in.env, ENV_SYMB_TABLE);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
    if (!SymbTable_is_var_bool(st, NodeSeq_get_elem_at(vars, it))) return false;
  return true;
}

// The structure road (saModularFt.h) where it applies: the plain road's
// messages, then its answer.
std::optional<SaModularAnswer> modular_failure_states(EngineInput& in, bdd_ptr failure_cube, bdd_ptr non_failure_cube,
                                                      const SaModularOptions& options = {}) {
  const BddHandle machine = reachable_machine(in, true);
  std::optional<SaModularAnswer> answer = sa_modular_fault_tree(in.env, in.enc, in.tle, machine.get(), failure_cube,
                                                                non_failure_cube, Sa_get_task(in.env), options);
  if (answer && !answer->too_large) {
    step(in.env, "\nEvaluating specification ... ");
    done(in.env);
    step(in.env, "\nAbstracting non-failure variables ... ");
    done(in.env);
  }
  return answer;
}

// The cone-of-influence machine of the event and the failure variables.
BddFsm* cone_fsm(PellumEnv* env, SexpFsm* sexp, Node* target, NodeSeq* failure_vars) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  FlatHierarchy* fh = SexpFsm_get_hierarchy(sexp);
  Set_t target_vars = Compile_get_expr_vars(st, target, nullptr);
  Set_t roots = Set_copy(target_vars);
  Set_release(target_vars);
  for (NodeSeqIter it = NodeSeq_get_first_iter(failure_vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    roots = Set_add_member(roots, NodeSeq_get_elem_at(failure_vars, it));
  }
  Set_t cone = Compile_get_vars_cone(st, fh, roots);
  FsmBuilder* builder = PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER);
  FlatHierarchy* cone_hierarchy = FlatHierarchy_copy(fh);
  SexpFsm* cone_sexp = FsmBuilder_create_scalar_sexp_fsm(builder, cone_hierarchy, cone);
  BddFsm* result = FsmBuilder_create_bdd_fsm(builder, enc, cone_sexp, get_partition_method(env));
  SexpFsm_destroy(cone_sexp);
  FlatHierarchy_destroy(cone_hierarchy);
  Set_release(cone);
  Set_release(roots);
  return result;
}

// The failure-state set on the cone of influence, plainly or layered.
bdd_ptr cone_failure_states(PellumEnv* env, SexpFsm* sexp, Node* target, bool layered, bool mask,
                            int pruning) {
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeSeq* vars = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  get_failure_variables(enc, is_failure_var, &vars, &fcube_ptr, &nfcube_ptr);
  BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  BddFsm* fsm = cone_fsm(env, sexp, target, vars);
  bdd_ptr result = nullptr;
  if (layered) {
    result = bdd_false(dd);
    layered_reachability(env, fsm, target, vars, nfcube.get(), &result, mask, pruning);
  } else {
    BddHandle s(dd, fsm_expr_states(fsm, target));
    if (mask) s = s & BddHandle(dd, vars_mask_bdd(enc, vars));
    result = bdd_forsome(dd, s.get(), nfcube.get());
  }
  BddFsm_destroy(fsm);
  NodeSeq_destroy(vars);
  return result;
}

}  // namespace

namespace {

// The failure-state set F of the engines: the cut-set engine masks the
// valid encodings and prunes by the upward closure, the prime-implicant
// engine does neither and prunes by the primes.
bdd_ptr failure_state_set(EngineInput& in, NodeSeq* vars, bdd_ptr failure_cube, bdd_ptr non_failure_cube, bool dcoi,
                          bool layering, bool cut_sets) {
  PellumEnv* env = in.env;
  const int pruning = cut_sets ? SA_PRUNE_MONOTONE : SA_PRUNE_PRIMES;
  bdd_ptr f = nullptr;
  if (dcoi) {
    if (layering) {
      step(env, "\nEvaluating specification using DCOI and layering ... ");
      f = bdd_false(in.dd);
      dcoi_layered_reachability(env, in.sexp, in.tle, &f, cut_sets, pruning);
    } else {
      step(env, "\nEvaluating specification using DCOI ... ");
      dcoi_reachability(env, in.sexp, in.tle, &f, cut_sets);
    }
    done(env);
  } else if (layering && !BddFsm_reachable_states_computed(in.fsm)) {
    step(env, "\nEvaluating specification using layering ... ");
    f = bdd_false(in.dd);
    layered_reachability(env, in.fsm, in.tle, vars, non_failure_cube, &f, cut_sets, pruning);
    done(env);
  } else {
    f = plain_failure_states(in, failure_cube, non_failure_cube, cut_sets);
  }
  return f;
}

}  // namespace

bool sa_check_boolean_event(PellumEnv* env, Node* tle) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  SymbType* type = TypeChecker_is_expression_wellformed(tc, tle, nullptr)
                       ? TypeChecker_get_expression_type(tc, tle, nullptr)
                       : nullptr;
  if (type != nullptr && !SymbType_is_error(type) && SymbType_is_boolean(type)) return true;
  StreamMgr_print_error(streams_of(env), "Error: the top level event \"%s\" is not a boolean expression\n",
                        sa_sprint(env, tle).c_str());
  return false;
}

void layered_reachability(PellumEnv* env, BddFsm* fsm, Node* target, NodeSeq* failure_vars,
                          bdd_ptr non_failure_cube, bdd_ptr* result, bool state_mask, int pruning) {
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const bool chatty = opt_verbose_level_above(env, 1);
  BddHandle tgt(dd, BddEnc_expr_to_bdd(enc, target, nullptr));
  BddHandle init(dd, BddFsm_get_init(fsm));
  BddHandle reached = init & BddHandle(dd, BddFsm_get_state_constraints(fsm));
  BddHandle frontier = init;
  BddHandle mask(dd, state_mask ? BddEnc_get_state_frozen_input_vars_mask(enc) : bdd_true(dd));
  if (chatty) Logger_log(logger, "\ncomputing reachable state space\n");
  for (int k = 0; !frontier.is_false(); ++k) {
    BddHandle hits = tgt & reached & mask;
    step(env, "\nAbstracting non-failure variables ... ");
    BddHandle configs(dd, bdd_forsome(dd, hits.get(), non_failure_cube));
    bdd_or_accumulate(dd, result, configs.get());
    done(env);
    if (chatty) {
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n", k,
                 bdd_size(dd, reached.get()), bdd_size(dd, frontier.get()),
                 BddEnc_count_states_of_bdd(enc, reached.get()));
    }
    BddHandle old = reached;
    reached = reached | BddHandle(dd, BddFsm_get_forward_image(fsm, frontier.get()));
    if (chatty) Logger_log(logger, "  forward step done, size = %d\n", bdd_size(dd, reached.get()));
    BddHandle prune(dd, pruning_set(enc, failure_vars, *result, pruning));
    frontier = reached & !old & !prune;
    if (chatty) Logger_log(logger, "  new frontier computed, size = %d\n", bdd_size(dd, frontier.get()));
  }
  if (chatty) Logger_log(logger, "done\n");
}

void dcoi_reachability(PellumEnv* env, SexpFsm* fsm, Node* target, bdd_ptr* out, bool final_restriction) {
  *out = cone_failure_states(env, fsm, target, false, final_restriction, SA_PRUNE_MONOTONE);
}

void dcoi_layered_reachability(PellumEnv* env, SexpFsm* fsm, Node* target, bdd_ptr* result,
                               bool state_mask, int pruning) {
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  if (opt_verbose_level_above(env, 1)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "evaluating specification by layered dcoi...\n");
  }
  BddHandle found(dd, cone_failure_states(env, fsm, target, true, state_mask, pruning));
  bdd_or_accumulate(dd, result, found.get());
}

int compute_fault_tree_bdd(PellumEnv* env, Prop* prop, bool use_dcoi, bool use_layering, bool build_tree,
                           bool order_tree, bool traces, bool ordering, int /*ignored*/, std::FILE* out,
                           const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd, bdd_ptr* out_cut_union,
                           double* out_probability) {
  if (out_cut_union != nullptr) *out_cut_union = nullptr;
  if (out_probability != nullptr) *out_probability = -1;
  EngineInput in(env, prop, true);
  if (!sa_check_boolean_event(env, in.tle)) return 1;
  sa_order_variables_by_event(in.enc, in.tle);
  DDMgr* dd = in.dd;
  StreamMgr* streams = streams_of(env);
  NodeSeq* vars = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  const int nvars = get_failure_variables(in.enc, is_failure_var, &vars, &fcube_ptr, &nfcube_ptr);
  BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  if (nvars == 0) StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  StreamMgr_print_output(streams, "calculated failure variables: %s\n", join_vars(env, vars).c_str());

  // Monotone events of plainly reachable failures take the structure road
  // (no failure-state set is made; the orderings and traces keep the
  // plain road).
  std::optional<SaModularAnswer> modular;
  if (!use_dcoi && !use_layering && !ordering && !traces && nvars > 0 && boolean_failures(in, vars))
    modular = modular_failure_states(in, fcube.get(), nfcube.get());
  if (modular && modular->too_large) {
    StreamMgr_print_error(streams,
                          "Error: the decision diagrams for the probability of the top level event grow past %zu "
                          "nodes or the memory available\n",
                          SaModularOptions{}.most_diagram_nodes);
    NodeSeq_destroy(vars);
    return 1;
  }
  BddHandle f(dd,
              modular ? nullptr : failure_state_set(in, vars, fcube.get(), nfcube.get(), use_dcoi, use_layering, true));
  nfcube.reset(nullptr);
  if (out_bdd != nullptr) *out_bdd = f.null() ? nullptr : f.dup();

  const std::vector<unsigned> bits = sa_cube_indices(dd, fcube.get());
  const double n_configs =
      modular ? modular->configurations : bdd_count_minterm(dd, f.get(), static_cast<int>(bits.size()));
  SaLiteralTable table;
  SaStatistics stats(kSaMaxOrder + 3, 0);
  int result = 0;
  // The listing of every failure configuration reads the failure-state
  // set, which the structure road does not make: it answers only above.
  assert((!modular || n_configs >= 10000) && "compute_fault_tree_bdd: the structure road lists no configuration");
  if (n_configs < 10000) {
    table.resize(static_cast<std::size_t>(n_configs) + 1);
    if (n_configs > 1000) {
      StreamMgr_print_output(streams, "\nSkipping intermediate print of minterms\n\n");
    } else {
      result = show_failure_states(env, {.prop = prop,
                                         .prop_expr = in.tle,
                                         .cutsets = f.get(),
                                         .bits = &bits,
                                         .vars = vars,
                                         .title = "\n***************  CUT SETS  *************\n",
                                         .out = out,
                                         .prefix = prefix});
    }
  }
  BddHandle mcs(dd, nullptr);
  // The disjunction of the cut sets, for the probability of a tree made of
  // them: the upward closure of the failure-state set.
  BddHandle closure(dd, nullptr);
  // The number of minimal cut sets, counted once for the listing and the tree.
  double mcs_count = -1;
  const bool want_closure = out_cut_union != nullptr && build_tree && !ordering;
  if (result == 0) {
    step(env, "\nRunning minimization algorithm ... ");
    bdd_ptr mcs_ptr = nullptr, closure_ptr = nullptr;
    if (modular) {
      mcs_ptr = modular->cut_sets.release();
    } else if (nvars > 0 && want_closure) {
      minimal_failure_configs_and_closure(in.enc, f.get(), vars, fcube.get(), &mcs_ptr, &closure_ptr);
    } else if (nvars > 0) {
      minimal_failure_configs(in.enc, f.get(), vars, fcube.get(), &mcs_ptr);
    } else {
      mcs_ptr = f.dup();
    }
    mcs.reset(mcs_ptr);
    closure.reset(closure_ptr);
    done(env);
    // The structure road's count is exact as long as doubles count one by
    // one, as the diagram's is.
    mcs_count = modular && modular->cut_set_count >= 0 && modular->cut_set_count < 0x1p53
                    ? modular->cut_set_count
                    : bdd_count_minterm(dd, mcs.get(), static_cast<int>(bits.size()));
    result = show_failure_states(env, {.prop = prop,
                                       .prop_expr = in.tle,
                                       .cutsets = mcs.get(),
                                       .bits = &bits,
                                       .vars = vars,
                                       .title = "\n***************  MINIMAL CUT SETS  *************\n",
                                       .out = out,
                                       .trace = traces ? SaTraceKind::kBddCheck : SaTraceKind::kNone,
                                       .prefix = prefix,
                                       .collect = ordering,
                                       .table = table.empty() ? nullptr : &table,
                                       .stats = &stats,
                                       .count = mcs_count});
  }
  fcube.reset(nullptr);
  f.reset(nullptr);
  if (result == 0) {
    print_statistics(env, out, stats);
    const int m = static_cast<int>(mcs_count);
    if (build_tree) {
      FaultTree* tree = nullptr;
      bool plain_events = false;
      ArrayOfStates2FaultTree(Sa_get_task(env), in.enc, mcs.get(), bits, vars, &tree, in.tle, &plain_events);
      if (!closure.null() && plain_events) *out_cut_union = closure.release();
      // The structure road's probability is the event's, that of the union
      // of its minimal cut sets.
      if (modular && want_closure && plain_events && out_probability != nullptr)
        *out_probability = modular->probability;
      if (ordering && !ft_is_true_tree(tree) && !ft_is_false_tree(tree)) {
        int cfg = 0, gates = 0;
        std::vector<FaultTree*> slots(static_cast<std::size_t>(m) + 1, nullptr);
        std::vector<SaLiteralList*> lists;
        for (const auto& l : table) lists.push_back(l.get());
        result =
            compute_orderings(env, in.fsm, in.tle, table.empty() ? nullptr : &lists, m, tree, &slots, &cfg, &gates);
        if (result == 0) {
          FtList* kids = ft_list_create();
          for (int i = 0; i < m; ++i) ft_list_append(slots[static_cast<std::size_t>(i)], kids);
          ft_set_children(tree, kids);
        }
      }
      if (result == 0 && order_tree && Sa_opt_is_tressel_mode(opt_handler(env))) {
        if (opt_verbose_level_above(env, 1)) {
          Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nOrdering fault tree ...");
        }
        ft_order(tree);
        if (opt_verbose_level_above(env, 1)) done(env);
      }
      if (out_tree != nullptr) *out_tree = tree;
    }
  }
  NodeSeq_destroy(vars);
  return result;
}

int compute_prime_implicants_bdd(PellumEnv* env, Prop* prop, bool use_dcoi, bool use_layering, bool build_tree,
                                 bool traces, int /*ignored*/, std::FILE* out, const char* prefix, FaultTree** out_tree,
                                 double* out_probability) {
  if (out_probability != nullptr) *out_probability = -1;
  EngineInput in(env, prop, false);
  if (!sa_check_boolean_event(env, in.tle)) return 1;
  DDMgr* dd = in.dd;
  NodeSeq* vars = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  get_failure_variables(in.enc, is_failure_var, &vars, &fcube_ptr, &nfcube_ptr);
  BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  // A monotone event (no failure bit read negated) of plainly reachable
  // failures: its failure-state set is the upward closure of the minimal
  // cut sets of the structure road, without the event's diagram (the
  // primes of a monotone function are its minimal configurations). Else,
  // or where that road gives no answer, the plain road.
  std::optional<SaModularAnswer> modular;
  if (!use_dcoi && !use_layering && !NodeSeq_is_empty(vars) && boolean_failures(in, vars)) {
    modular = modular_failure_states(in, fcube.get(), nfcube.get(), {.negations = false});
    if (modular && modular->too_large) modular.reset();
  }
  BddHandle f(
      dd, modular ? nullptr : failure_state_set(in, vars, fcube.get(), nfcube.get(), use_dcoi, use_layering, false));
  fcube.reset(nullptr);
  nfcube.reset(nullptr);
  StreamMgr* streams = streams_of(env);
  step(env, "\nConverting final specification into add ... ");
  done(env);
  step(env, "\nComputing prime implicants ... ");
  SaCubeSet cubes;
  try {
    cubes = modular ? sa_prime_cubes_of_minimal(in.enc, modular->cut_sets.get(), vars)
                    : bdd2prime_cubes(in.enc, f.get(), vars);
  } catch (const SaTooManyPrimes& too_many) {
    sa_print_too_many_primes(env, too_many);
    NodeSeq_destroy(vars);
    return 1;
  }
  const double road_probability = modular ? modular->probability : -1;
  modular.reset();
  StreamMgr_print_output(streams, "done! [#%d add cubes]\n", static_cast<int>(cubes.size()));
  step(env, "\nBuilding primes set ... ");
  BddHandle one = BddHandle::one(dd);
  SaImplicantSet primes = cubes2primes_set(in.enc, &cubes, vars, one.get(), one.get());
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", static_cast<int>(primes.size()));
  step(env, "\nCalling simplification procedure ... ");
  SaImplicantSet simplified = simplify_primes_set(primes);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", static_cast<int>(simplified.size()));
  f.reset(nullptr);
  SaStatistics stats(kSaMaxOrder + 3, 0);
  std::vector<SaLiteralList> literals;
  int result = print_prime_implicants(env, in.tle, simplified, vars, out, traces ? 1 : 0, prefix, &literals, &stats);
  if (result == 0) {
    print_statistics(env, out, stats);
    if (build_tree) {
      FaultTree* tree = nullptr;
      PrimesSet2FaultTree(Sa_get_task(env), in.enc, simplified, vars, &tree, in.tle);
      if (out_probability != nullptr) *out_probability = road_probability;
      if (out_tree != nullptr) *out_tree = tree;
    }
  }
  NodeSeq_destroy(vars);
  return result;
}
