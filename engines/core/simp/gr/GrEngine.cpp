// The guided-reachability engine: the strategy tree, the disjuncts (the
// model with a leaf conjoined to its transition relation, each built once
// per run), the application of the strategy over reached set and frontier,
// the completion by plain reachability, the invariant checks on the states
// reached, and counterexamples walked back through the graph of frontiers.
// Simplified machines (the whole model's or a disjunct's) keep their
// removed variables constrained by the facts that define them, so every
// machine of a run ranges over the model's own variables and encoding.
#include "engines/core/simp/gr/Gr.h"
#include "engines/core/simp/gr/GrDag.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/ModelSimplifierExpr.h"

namespace {

// Runs a strategy over BDD state sets, to compute reachable states or to check invariants. Both
// entry points settle which machine to analyse, make a GRContext, and have support_structure turn
// the parsed strategy into a GRNode tree with its disjuncts cached. apply walks that tree,
// updating frontier and reached by reference, and complete carries on with the whole relation
// until nothing new appears. Given a trace root, the same steps record GRDagNodes, which
// build_trace follows from a violating state back to an initial one. The context borrows machines
// and invariant records, so it must go before their owners.
StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

void gr_out(PellumEnv* env, const char* text) {
  StreamMgr_print_output(streams(env), "[GR] ");
  StreamMgr_print_output(streams(env), "%s", text);
}
void gr_err(PellumEnv* env, const char* text) {
  StreamMgr_print_error(streams(env), "[GR] ");
  StreamMgr_print_error(streams(env), "%s", text);
}

// Scaling by 1000 before the cast keeps the milliseconds: 1500000 ticks at 1000000 per second give
// 1500.
long cpu_ms() { return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC); }

using gr::Bdd;
using gr::GRDagNode;

// Owners of the machines built here (the model's own are only borrowed).
using BddFsmOwner = std::unique_ptr<BddFsm, void (*)(BddFsm*)>;

// ---------------------------------------------------------------------------
// Strategy tree

enum GrType { kDisjunct = 1, kSequence = 2, kChoice = 3, kStar = 4 };

// One leaf or operator of the strategy. A disjunct uses expr, sequence and choice use both
// children, and a star keeps its body in left and its limit in bound.
struct GRNode {
  int type = kDisjunct;
  std::unique_ptr<GRNode> left, right;
  Node* expr = nullptr;  // the leaf (core, flattened)
  // Zero means no limit: the star then runs until its body adds no state.
  int bound = 0;
};

// The machines made for one leaf. Members are destroyed in reverse order, so both BDD machines go
// before the expression FSM they came from. Without leaf_ifc, ifc stays null and the two variable
// lists stay empty, and apply takes its images through bdd.
struct GRDisjunct {
  Node* expr = nullptr;
  SexpFsmOwner sexp;
  BddFsmOwner bdd{nullptr, BddFsm_destroy};
  BddFsmOwner ifc{nullptr, BddFsm_destroy};  // the implicit-frame-condition machine (leaf_ifc)
  std::vector<Node*> stuttering, changing;
};

// One invariant as state sets to compare with the reached states. A null bad marks a plain
// invariant, violated once reached leaves good; otherwise bad holds the states that break it and
// fsm the machine it was computed with. Both prop and fsm are borrowed.
struct GRInvariant {
  Prop* prop = nullptr;
  Bdd good;
  Bdd bad;  // for invariants over inputs or next values
  BddFsm* fsm = nullptr;
};

// The state shared by one run. sexp, bdd and the invariants are borrowed, while dag and disjuncts
// are owned here, so the raw node pointers in dag_set and in the graph's links stay valid as long
// as the context lives.
struct GRContext {
  PellumEnv* env = nullptr;
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
  SexpFsm* sexp = nullptr;
  BddFsm* bdd = nullptr;  // complete reachability and generalized invariants
  std::vector<GRInvariant*> invariants;
  std::vector<std::unique_ptr<GRDagNode>> dag;
  std::vector<GRDagNode*> dag_set;  // nodes with states, in creation order
  std::unordered_map<Node*, std::unique_ptr<GRDisjunct>> disjuncts;
  bool complete_reachability = true;
  bool continue_after_false = true;
  bool profile_mode = false;
  bool seq_is_union = false;
  bool leaf_simplification = false;
  bool leaf_ifc = false;
  Bdd removed_state_cube;
  Bdd removed_input_cube;
};

// k.dag owns the new node, and the unique_ptr keeps its address fixed when the vector grows. The
// node has no links yet: the caller adds them and, for a leaf with states, also enters it in
// dag_set.
GRDagNode* dag_node(GRContext& k, const Bdd& states, Node* expr, bool leaf) {
  k.dag.push_back(std::make_unique<GRDagNode>());
  GRDagNode* n = k.dag.back().get();
  n->states = states;
  n->expr = expr;
  n->leaf = leaf;
  return n;
}

void add_inbound(GRDagNode* n, GRDagNode* p) { gr::GRDagNode_add_inbound(n, p); }

// Machines built here share k.enc, so state sets from one can be combined directly with sets from
// another.
BddFsm* build_bdd_fsm(GRContext& k, SexpFsm* fsm) {
  return FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(k.env, ENV_FSM_BUILDER), k.enc, fsm,
                                   get_partition_method(k.env));
}

// The cube is over the current-state copies; a caller that needs the next-state copies converts
// the result.
Bdd cube_of(GRContext& k, const std::vector<Node*>& vars) {
  Set_t set = Set_make_empty();
  for (Node* v : vars) set = Set_add_member(set, v);
  Bdd cube(k.dd, BddEnc_get_vars_cube(k.enc, set, VFT_CURRENT));
  Set_release(set);
  return cube;
}

// The disjunct's machine with a relation over the variables it may change
// only: the next-state copies of the variables it never changes are
// quantified out of its relation, and images quantify the changing
// variables and the inputs, so the others keep their values untouched.
// (Quantifying the inputs at image time, not out of the relation, keeps the
// image exact under input constraints.)
BddFsm* build_ifc_fsm(GRContext& k, GRDisjunct* d) {
  DDMgr* dd = k.dd;
  Bdd trans(dd, BddFsm_get_monolithic_trans(d->bdd.get()));
  // cube_of gives current-state variables, but the relation has to lose the next-state copies,
  // hence the shift.
  Bdd stuttering(dd, BddEnc_state_var_to_next_state_var(k.enc, cube_of(k, d->stuttering).get()));
  // With x' = x + 1 and y' = y, where y is stuttering, the relation shrinks to x' = x + 1. An
  // image of x=0, y=3 then quantifies x but not y and gives x=1, y=3.
  Bdd relation(dd, bdd_forsome(dd, trans.get(), stuttering.get()));
  Bdd changing = cube_of(k, d->changing);
  Bdd changing_next(dd, BddEnc_state_var_to_next_state_var(k.enc, changing.get()));
  Bdd inputs(dd, BddEnc_get_input_vars_cube(k.enc));
  ClusterList* clusters = ClusterList_create(dd);
  Cluster* cluster = Cluster_create(dd);
  Cluster_set_trans(cluster, dd, relation.get());
  ClusterList_append_cluster(clusters, cluster);
  ClusterOptions* options = ClusterOptions_create(PellumEnv_get<OptsHandler>(k.env, ENV_OPTS_HANDLER));
  // The state cubes cover the changing variables alone. Quantifying a stuttering variable as well
  // would lose its value in the image, since the relation no longer says what it becomes.
  BddTrans* bt =
      BddTrans_create(dd, clusters, changing.get(), inputs.get(), changing_next.get(), TRANS_TYPE_MONOLITHIC, options);
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);
  Bdd init(dd, BddFsm_get_init(d->bdd.get()));
  Bdd invar(dd, BddFsm_get_state_constraints(d->bdd.get()));
  Bdd input_constraints(dd, BddFsm_get_input_constraints(d->bdd.get()));
  // Initial states, constraints and fairness carry over from the disjunct's machine; what differs
  // is the transition relation and its cubes.
  return BddFsm_create(k.enc, init.get(), invar.get(), input_constraints.get(), bt,
                       FairnessList_copy(BddFsm_get_justice(d->bdd.get())),
                       FairnessList_copy(BddFsm_get_compassion(d->bdd.get())));
}

// Returns the leaf's cached disjunct or builds it: a small FSM with the leaf as its transition
// relation, the product of that with the analysed FSM, the BDD machine and, under leaf_ifc, the
// reduced machine. The cache is keyed by node address, so a leaf met again as the same node costs
// a lookup. The entry is stored last, once its machines are complete.
GRDisjunct* disjunct_of(GRContext& k, Node* expr) {
  auto it = k.disjuncts.find(expr);
  if (it != k.disjuncts.end()) return it->second.get();
  PellumEnv* env = k.env;
  if (opt_verbose_level_at_least(env, 1)) {
    StreamMgr_print_output(streams(env), "\n");
    gr_out(env, "");
    StreamMgr_nprint_output(streams(env), printer_of(env), "Computing GRDisjunct for BExpr %N ...\n", expr);
  }
  const long t_all = cpu_ms();
  auto d = std::make_unique<GRDisjunct>();
  d->expr = expr;
  SymbTable* st = SexpFsm_get_symb_table(k.sexp);
  FlatHierarchy* fh = FlatHierarchy_create(st);
  FlatHierarchy_set_trans(fh, expr);
  // The leaf's variables must be declared in the hierarchy, because SexpFsm_create takes its
  // variable set from there. The model's other variables arrive with the product below.
  Set_t vars = Compile_get_expr_vars(st, expr, nullptr);
  for (Set_Iterator_t i = Set_first_iter(vars); !Set_is_end_iter(i); i = Set_next_iter(i))
    FlatHierarchy_add_var(fh, static_cast<Node*>(Set_get_member(vars, i)));
  Set_release(vars);
  SexpFsm* fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  // The result goes into fsm: the model's machine with the leaf conjoined to its relation. k.sexp
  // serves again as the second operand for the next leaf.
  SexpFsm_apply_synchronous_product(fsm, k.sexp);
  if (k.leaf_simplification) {
    // Simplification yields a separate FSM, so the unsimplified one is destroyed before the
    // pointer is replaced.
    SexpFsm* simplified = ModelSimplifier_simplify_sexp_fsm_over_source(fsm);
    SexpFsm_destroy(fsm);
    fsm = simplified;
  }
  d->sexp.reset(fsm);
  const long t_sexp = cpu_ms() - t_all;
  const long t_bdd0 = cpu_ms();
  d->bdd.reset(build_bdd_fsm(k, fsm));
  const long t_bdd = cpu_ms() - t_bdd0;
  if (k.leaf_ifc) {
    // The variables the disjunct never changes (its transitions imply
    // v' = v); images through the disjunct keep them as they are.
    const long t_ifc0 = cpu_ms();
    const Bdd trans(k.dd, BddFsm_get_monolithic_trans(d->bdd.get()));
    const long t_mono = cpu_ms() - t_ifc0;
    const long t_entail0 = cpu_ms();
    ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    SymbTableIter si;
    for (SymbTable_gen_iter(st, &si, STT_STATE_FROZEN_VAR); !SymbTable_iter_is_end(st, &si); SymbTable_iter_next(st, &si)) {
      Node* v = SymbTable_iter_get_symbol(st, &si);
      // BIT symbols are passed over, so a variable is judged as a whole and not bit by bit.
      if (node_get_type(v) == BIT) continue;
      // eq says that v keeps its value. If the relation implies it, no transition of this disjunct
      // changes v: a relation x' = x & y' = !y puts x into stuttering and y into changing.
      const Bdd eq(k.dd, BddEnc_expr_to_bdd(k.enc, ExprMgr_equal(em, v, ExprMgr_next(em, v, st), st), nullptr));
      (trans.leq(eq) ? d->stuttering : d->changing).push_back(v);
    }
    const long t_entail = cpu_ms() - t_entail0;
    if (opt_verbose_level_at_least(env, 2)) {
      gr_out(env, "");
      StreamMgr_print_output(streams(env), "GRLeaf_Stuttering_Getting_Time: Get_mono: %ld; Entailments: %ld\n", t_mono,
                             t_entail);
    }
    const long t_split = cpu_ms() - t_ifc0;
    if (opt_verbose_level_at_least(env, 3)) {
      StreamMgr_print_output(streams(env), "There are %d not stuttering variables:\n", static_cast<int>(d->changing.size()));
      for (Node* v : d->changing) StreamMgr_nprint_output(streams(env), printer_of(env), "%N\n", v);
      StreamMgr_print_output(streams(env), "There are %d stuttering variables:\n", static_cast<int>(d->stuttering.size()));
      for (Node* v : d->stuttering) StreamMgr_nprint_output(streams(env), printer_of(env), "%N\n", v);
    }
    const long t_fsm0 = cpu_ms();
    // This has to follow the split, since build_ifc_fsm reads both variable lists and the bdd
    // machine from d.
    d->ifc.reset(build_ifc_fsm(k, d.get()));
    const long t_fsm = cpu_ms() - t_fsm0;
    if (opt_verbose_level_at_least(env, 2)) {
      StreamMgr_print_output(streams(env),
                             "GRLeaf_GRNode_Building_Ifc_Time: All: %ld; Split_Stuttering: %ld; Bdd_Fsm_Ifc: %ld; \n",
                             cpu_ms() - t_ifc0, t_split, t_fsm);
    }
  }
  if (opt_verbose_level_at_least(env, 2)) {
    gr_out(env, "");
    StreamMgr_print_output(streams(env),
                           "GRLeaf_GRNode_Building_Time: All: %ld; Sexp_Fsm_Efc: %ld; Bdd_Fsm_Efc: %ld; \n",
                           cpu_ms() - t_all, t_sexp, t_bdd);
  }
  if (opt_verbose_level_at_least(env, 1)) {
    gr_out(env, "");
    StreamMgr_nprint_output(streams(env), printer_of(env), "Computing GRDisjunct for BExpr %N: done\n", expr);
  }
  // The plain pointer is taken before the move, which leaves d empty.
  GRDisjunct* r = d.get();
  k.disjuncts[expr] = std::move(d);
  return r;
}

// ---------------------------------------------------------------------------
// Invariants and traces

void print_prop(GRContext& k, Prop* p) {
  Prop_print(p, StreamMgr_get_output_ostream(streams(k.env)), get_prop_print_method(k.env));
  StreamMgr_print_output(streams(k.env), " ");
}

// Goes back through the graph from n to a leaf that can have supplied a state of p. At each level
// it prefers the shallowest inbound whose states meet p, which favours short traces, and it passes
// through structural nodes because they stand for unions and not for steps of the model. n needs
// at least one inbound.
GRDagNode* find_predecessor(GRContext& k, GRDagNode* n, bdd_ptr p) {
  for (;;) {
    std::vector<GRDagNode*> in = n->inbounds;
    // A copy is sorted, so the node keeps its own link order; the stable sort preserves that order
    // among inbounds of equal depth.
    std::stable_sort(in.begin(), in.end(), [](GRDagNode* a, GRDagNode* b) { return a->depth < b->depth; });
    GRDagNode* chosen = in.size() == 1 ? in.front() : nullptr;
    for (GRDagNode* m : in) {
      if (chosen != nullptr) break;
      if (!m->states.is_false() && bdd_intersected(k.dd, m->states.get(), p)) chosen = m;
    }
    if (chosen == nullptr) chosen = in.front();
    if (chosen->leaf) return chosen;
    n = chosen;
  }
}

Bdd pick_state(GRContext& k, bdd_ptr b) { return Bdd(k.dd, BddEnc_pick_one_state(k.enc, b)); }

// Builds a counterexample that ends in a violation of v at a state of n. It picks one bad state,
// then repeatedly takes the preimage through the machine that produced the current node, picks a
// predecessor in the node chosen by find_predecessor, and records an input joining the two. The
// walk stops at a node without inbounds, which is the root holding the initial states.
Trace* build_trace(GRContext& k, GRDagNode* n, GRInvariant* v) {
  DDMgr* dd = k.dd;
  // A plain invariant has no stored bad set, so the complement of good takes its place.
  Bdd bad = v->bad.get() != nullptr ? v->bad : Bdd(dd, bdd_not(dd, v->good.get()));
  Bdd b(dd, bdd_and(dd, n->states.get(), bad.get()));
  Bdd s = pick_state(k, b.get());
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(k.env, ENV_NODE_MGR);
  // The trace's steps, last first; the list handed to the trace builder
  // borrows their references.
  std::vector<Bdd> steps;
  auto push_front = [&](const Bdd& x) { steps.push_back(x); };
  if (v->bad.get() != nullptr) {
    // The violating transition: an input and a successor.
    Bdd img(dd, BddFsm_get_forward_image(v->fsm, s.get()));
    Bdd notgood(dd, bdd_not(dd, v->good.get()));
    Bdd x(dd, bdd_and(dd, img.get(), notgood.get()));
    Bdd nx(dd, BddEnc_next_state_var_to_state_var(k.enc, x.get()));
    Bdd t = pick_state(k, nx.is_false() ? img.get() : nx.get());
    Bdd inputs(dd, BddFsm_states_to_states_get_inputs(v->fsm, s.get(), t.get()));
    Bdd i(dd, BddEnc_pick_one_input(k.enc, inputs.get()));
    // steps is filled from the end of the trace, so the successor goes in before the input that
    // leads to it, and s follows both.
    push_front(t);
    push_front(i);
  }
  push_front(s);
  // The preimage must use the relation that produced the node. A leaf with an expression other
  // than TRUE came from its disjunct, which the cache returns; with d null the loop uses the
  // complete machine.
  GRDisjunct* d = n->expr != nullptr && n->leaf && !ExprMgr_is_true(PellumEnv_get<ExprMgr>(k.env, ENV_EXPR_MANAGER), n->expr)
                      ? disjunct_of(k, n->expr)
                      : nullptr;
  while (!n->inbounds.empty()) {
    BddFsm* fsm = d != nullptr ? d->bdd.get() : k.bdd;
    Bdd pre(dd, BddFsm_get_backward_image(fsm, s.get()));
    GRDagNode* m = find_predecessor(k, n, pre.get());
    // Both sets are needed: pre alone could yield a predecessor outside the frontier the run came
    // through, and m's states alone could yield one with no transition to s.
    Bdd p(dd, bdd_and(dd, pre.get(), m->states.get()));
    Bdd pick = pick_state(k, p.get());
    Bdd inputs(dd, BddFsm_states_to_states_get_inputs(fsm, pick.get(), s.get()));
    Bdd i(dd, BddEnc_pick_one_input(k.enc, inputs.get()));
    push_front(i);
    push_front(pick);
    // The walk is now one step earlier. d has to be worked out again from the new n, as the next
    // preimage goes through that node's machine.
    s = pick;
    n = m;
    d = n->leaf && n->expr != nullptr && !ExprMgr_is_true(PellumEnv_get<ExprMgr>(k.env, ENV_EXPR_MANAGER), n->expr)
            ? disjunct_of(k, n->expr)
            : nullptr;
  }
  // The trace's symbols come from the property's own FSM, or from the environment's when the
  // property has none.
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(v->prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(k.env, ENV_SEXP_FSM);
  // States with the input between each two: an odd count, a state first.
  assert(steps.size() % 2 == 1 && "build_trace: the trace alternates states and inputs");
  Node* path = nullptr;
  // Consing from the last step to the first puts the initial state at the front: steps s2, i1, s1,
  // i0, s0 become the list s0, i0, s1, i1, s2.
  for (const Bdd& x : steps) path = NodeMgr_cons(nodes, node_from_ptr(x.get()), path);
  // The list cells are freed on leaving, after the trace has been made from them. cdr is read
  // before its cell goes, and the diagrams stay held by steps until then.
  ScopeExit free_cells([&] {
    for (Node* c = path; c != nullptr;) {
      Node* next = cdr(c);
      NodeMgr_free_node(nodes, c);
      c = next;
    }
  });
  return Mc_create_trace_from_bdd_list(k.enc, SexpFsm_get_symbols_list(fsm), "Guided Reachability",
                                       TRACE_TYPE_CNTEXAMPLE, path);
}

// false: stop the run.
bool check_invariants(GRContext& k, bdd_ptr reached, GRDagNode* node, bool final) {
  PellumEnv* env = k.env;
  // Properties already settled are skipped, so a result is reported once. A violation is settled
  // at once, but a property becomes true just with final set, because a later step could still
  // reach a violating state. The function returns false when it finds a violation while
  // continue_after_false is off.
  for (GRInvariant* v : k.invariants) {
    if (Prop_get_status(v->prop) != Prop_Unchecked) continue;
    // With reached {1,2}, a bad set {3} leaves the invariant holding, while a good set {1} makes
    // it fail because of state 2.
    const bool holds = v->bad.get() != nullptr ? !bdd_intersected(k.dd, reached, v->bad.get())
                                               : bdd_entailed(k.dd, reached, v->good.get());
    if (holds) {
      if (final) {
        gr_out(env, "-- invariant ");
        print_prop(k, v->prop);
        StreamMgr_print_output(streams(env), "is true\n");
        Prop_set_status(v->prop, Prop_True);
      } else if (opt_verbose_level_at_least(env, 3)) {
        gr_out(env, "-- invariant ");
        print_prop(k, v->prop);
        StreamMgr_print_output(streams(env), "still holds\n");
      }
      continue;
    }
    gr_out(env, "-- invariant ");
    print_prop(k, v->prop);
    StreamMgr_print_output(streams(env), "is false\n");
    Prop_set_status(v->prop, Prop_False);
    // node serves as a flag here: null means that the run keeps no trace graph. The node to
    // explain is searched for below.
    if (node != nullptr) {
      // The newest trace node whose states violate it.
      GRDagNode* at = nullptr;
      Bdd bad = v->bad.get() != nullptr ? v->bad : Bdd(k.dd, bdd_not(k.dd, v->good.get()));
      // The search goes from the newest entry backwards. Invariants are checked after each leaf
      // image, so a fresh violation is normally found in the latest frontier.
      for (auto it = k.dag_set.rbegin(); it != k.dag_set.rend() && at == nullptr; ++it)
        if ((*it)->leaf && bdd_intersected(k.dd, (*it)->states.get(), bad.get())) at = *it;
      if (at != nullptr) {
        Trace* trace = build_trace(k, at, v);
        gr_out(env, "-- as demonstrated by the following execution sequence\n");
        auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
        const int index = TraceMgr_register_trace(traces, trace);
        TraceMgr_execute_plugin(traces, nullptr, -1, index);
        // The property stores the registration index plus one, so index 0 is recorded as 1.
        Prop_set_trace(v->prop, index + 1);
      }
    }
    // Returning here leaves the invariants later in the list as they were, possibly unchecked.
    if (!k.continue_after_false) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Strategy application

// The states of a set of the machine's state and frozen variables.
double count_states(GRContext& k, bdd_ptr states) {
  Bdd mask(k.dd, BddEnc_get_state_frozen_vars_mask(k.enc));
  Bdd masked(k.dd, bdd_and(k.dd, states, mask.get()));
  return BddEnc_count_states_of_bdd(k.enc, masked.get());
}

// The "states: ...; states_size: ...; frontier: ...; frontier_size: ...; "
// fields of the profiling lines.
void print_sizes(GRContext& k, const Bdd& reached, const Bdd& frontier) {
  StreamMgr_print_output(streams(k.env), "states: %.0f; states_size: %d; frontier: %.0f; frontier_size: %d; ",
                         count_states(k, reached.get()), bdd_size(k.dd, reached.get()), count_states(k, frontier.get()),
                         bdd_size(k.dd, frontier.get()));
}

// Applies one node of the strategy tree. On entry frontier holds the states to go on from and
// reached those seen so far; on return frontier holds what the next operator goes on from, and
// reached has grown. cont turns false when the run must stop, and the operators above then start
// no further child. The result is the trace node that stands for the new frontier, or null when
// trace is null.
GRDagNode* apply(GRContext& k, GRNode* node, Bdd& frontier, Bdd& reached, bool& cont, GRDagNode* trace) {
  if (!cont) return trace;
  PellumEnv* env = k.env;
  DDMgr* dd = k.dd;
  switch (node->type) {
    case kDisjunct: {
      GRDisjunct* d = disjunct_of(k, node->expr);
      const bool profile = opt_verbose_level_at_least(env, 3);
      if (profile) {
        gr_out(env, "");
        StreamMgr_print_output(streams(env), "leaf_img_in: ");
        print_sizes(k, reached, frontier);
        StreamMgr_nprint_output(streams(env), printer_of(env), "sere: %N\n", node->expr);
      }
      const long t_all = cpu_ms();
      // The reduced machine is used when leaf_ifc built one. The image starts from the frontier
      // and not from the whole of reached.
      Bdd image(dd, BddFsm_get_forward_image(d->ifc != nullptr ? d->ifc.get() : d->bdd.get(), frontier.get()));
      const long t_img = cpu_ms() - t_all;
      const long t_frontier0 = cpu_ms();
      // The complement has to be taken before reached absorbs the image; taken later, it would
      // leave the new frontier empty.
      Bdd fresh(dd, bdd_not(dd, reached.get()));
      reached = reached | image;
      // Cut down to the states not seen before, either set gives the same frontier, so the smaller
      // diagram is used. With reached {1,2} and image {2,3}, both {2,3} and {1,2,3} leave {3}.
      const Bdd& base = bdd_size(dd, image.get()) <= bdd_size(dd, reached.get()) ? image : reached;
      frontier.reset(bdd_and(dd, base.get(), fresh.get()));
      const long t_frontier = cpu_ms() - t_frontier0;
      const long t_dag0 = cpu_ms();
      GRDagNode* result = trace;
      if (trace != nullptr) {
        // An empty frontier gets a node too, so that the next step has something to link to. It
        // stays out of dag_set, which lists nodes that have states.
        result = dag_node(k, frontier, node->expr, true);
        add_inbound(result, trace);
        if (!frontier.is_false()) k.dag_set.push_back(result);
      }
      const long t_dag = cpu_ms() - t_dag0;
      const long t_check0 = cpu_ms();
      // final is false because a leaf explores just part of the relation, so an invariant that
      // still holds cannot be called true yet.
      if (!k.invariants.empty()) cont = check_invariants(k, reached.get(), result, false);
      const long t_check = cpu_ms() - t_check0;
      if (profile) {
        gr_out(env, "");
        StreamMgr_print_output(streams(env), "leaf_img_out: image: %.0f; image_size: %d; ",
                               count_states(k, image.get()), bdd_size(dd, image.get()));
        print_sizes(k, reached, frontier);
        StreamMgr_nprint_output(streams(env), printer_of(env), "sere: %N\n", node->expr);
      }
      if (opt_verbose_level_at_least(env, 2)) {
        gr_out(env, "");
        // The image time appears under img_ifc or img_efc, according to the machine used, and the
        // other field prints zero.
        StreamMgr_print_output(
            streams(env),
            "leaf_img_time: all: %ld; img_efc: %ld; img_ifc: %ld; frontier: %ld; dag: %ld; checking: %ld; ",
            cpu_ms() - t_all, d->ifc != nullptr ? 0L : t_img, d->ifc != nullptr ? t_img : 0L, t_frontier, t_dag,
            t_check);
        StreamMgr_nprint_output(streams(env), printer_of(env), "sere: %N\n", node->expr);
      }
      return result;
    }
    case kSequence: {
      Bdd g = frontier;
      if (opt_verbose_level_at_least(env, 3)) gr_out(env, "Descending on left child of a sequence node\n");
      // The left child gets a copy of the frontier but the shared reached set, so the states it
      // finds are no longer new to the right child.
      GRDagNode* l = apply(k, node->left.get(), g, reached, cont, trace);
      if (!cont) return l;
      if (opt_verbose_level_at_least(env, 3)) gr_out(env, "Descending on right child of a sequence node\n");
      if (!k.seq_is_union) {
        // The right child goes on from the left child's frontier. For a;b with reached {0}, where
        // a leads from 0 to 1 and b from 1 to 2, copy is {1} and then {2}, and {2} becomes the
        // frontier.
        Bdd copy = g;
        GRDagNode* r = apply(k, node->right.get(), copy, reached, cont, l);
        frontier = copy;
        return r;
      }
      // Under seq_is_union the right child starts from the whole reached set. In the same example
      // b is applied to {0,1}, and the resulting frontier is the union of {1} and {2}.
      Bdd from = reached;
      GRDagNode* start = trace;
      if (trace != nullptr) {
        // This node stands for the whole reached set, so it is linked to the nodes that have
        // states; through these links a trace can find the step that first produced a given state.
        start = dag_node(k, from, nullptr, false);
        for (GRDagNode* m : std::vector<GRDagNode*>(k.dag_set)) add_inbound(start, m);
      }
      GRDagNode* r = apply(k, node->right.get(), from, reached, cont, start);
      frontier.reset(bdd_or(dd, g.get(), from.get()));
      if (trace == nullptr) return r;
      GRDagNode* joint = dag_node(k, frontier, nullptr, false);
      add_inbound(joint, l);
      add_inbound(joint, r);
      return joint;
    }
    case kChoice: {
      // Both branches start from the same frontier but share reached. From {0}, if the left gives
      // {1,2} and the right's image is {2,3}, the right's frontier is {3} and the union is
      // {1,2,3}.
      Bdd l = frontier, g = frontier;
      if (opt_verbose_level_at_least(env, 3)) gr_out(env, "Descending on left child of an OR node\n");
      GRDagNode* lt = apply(k, node->left.get(), l, reached, cont, trace);
      if (!cont) return lt;
      if (opt_verbose_level_at_least(env, 3)) gr_out(env, "Descending on right child of an OR node\n");
      GRDagNode* rt = apply(k, node->right.get(), g, reached, cont, trace);
      frontier.reset(bdd_or(dd, l.get(), g.get()));
      if (trace == nullptr) return rt;
      // The joint gives later steps a single node to link to, and find_predecessor goes through it
      // to the branch that had the state.
      GRDagNode* joint = dag_node(k, frontier, nullptr, false);
      add_inbound(joint, lt);
      add_inbound(joint, rt);
      return joint;
    }
    case kStar: {
      // g is the growing set, p its value before the latest round, and l the frontier handed from
      // round to round. reached keeps its entry value until the end, where the difference is
      // taken.
      Bdd g = reached;
      Bdd p(dd, bdd_false(dd));
      Bdd l = frontier;
      int counter = node->bound;
      std::vector<GRDagNode*> collected;
      GRDagNode* last = trace;
      if (opt_verbose_level_at_least(env, 3)) gr_out(env, "Applying fixpoint on a STAR node\n");
      bool changed_last = false;
      // Diagrams are canonical within one manager, so comparing pointers compares sets. With bound
      // 2 and g going from {0} to {0,1} to {0,1,2}, the counter ends the loop after two rounds
      // even if a third would add states. With bound 0 the loop waits for a round that leaves g
      // unchanged.
      while (p.get() != g.get() && (node->bound == 0 || counter > 0)) {
        p = g;
        // g is passed as the reached set, so checks inside the body see new states as they are
        // found. Passing last chains the rounds together in the trace graph.
        last = apply(k, node->left.get(), l, g, cont, last);
        if (trace != nullptr && last != nullptr) collected.push_back(last);
        --counter;
        // This tells apart the two ways a bounded loop ends: with bound 3, a third round that adds
        // nothing is reported as a fixpoint, while one that adds states is reported as the limit.
        changed_last = p.get() != g.get();
        if (!cont) break;
      }
      Bdd nr(dd, bdd_not(dd, reached.get()));
      // The star hands on what its rounds added together, not just the last round's frontier: in
      // the example above, {0,1,2} without {0} gives {1,2}. reached may take the value of g once
      // this is done.
      frontier.reset(bdd_and(dd, g.get(), nr.get()));
      reached = g;
      if (opt_verbose_level_at_least(env, 3)) {
        if (node->bound != 0 && changed_last) {
          StreamMgr_print_output(streams(env), "[GR] ");
          StreamMgr_print_output(streams(env), "Reached fixpoint limit %d\n", node->bound);
        } else {
          gr_out(env, "Fixpoint done\n");
        }
      }
      if (trace == nullptr) return last;
      GRDagNode* joint = dag_node(k, frontier, nullptr, false);
      // The frontier unites the states of several rounds, so the joint is linked to the node of
      // each round.
      for (GRDagNode* m : collected) add_inbound(joint, m);
      // With an empty reached set the loop does not run. Linking to trace still gives the joint an
      // inbound, which find_predecessor needs when it passes through.
      if (collected.empty()) add_inbound(joint, trace);
      return joint;
    }
    default:
      break;
  }
  StreamMgr_print_error(streams(env), "%s: Unexpected type (%d)\n", "gr_node_apply_strategy_recur", node->type);
  ErrorMgr_internal_error(errors_of(env), "gr_node_apply_strategy_recur");
}

// Explores breadth first with the machine in k.bdd, which must be set. It starts from the whole of
// reached, since the strategy's leaves may have left out some successors of any state found so
// far. done comes back false when check_invariants stopped the run, and otherwise reached is
// closed under the relation.
GRDagNode* complete(GRContext& k, Bdd& reached, bool& done, GRDagNode* trace) {
  PellumEnv* env = k.env;
  DDMgr* dd = k.dd;
  GRDagNode* current = trace;
  if (trace != nullptr) {
    if (bdd_is_false(dd, reached.get())) {
      StreamMgr_print_error(streams(env), "%s: Here the reachable states should be different from the empty set.\n",
                            "gr_node_complete_reachability_analysis");
      Utils_stop_invalid_code("GRNode", __LINE__, "gr_node_complete_reachability_analysis");
    }
    // This union node links the earlier frontiers, so a trace from a completion step can lead back
    // into whichever part of the strategy found its predecessor.
    current = dag_node(k, reached, nullptr, false);
    for (GRDagNode* m : std::vector<GRDagNode*>(k.dag_set)) add_inbound(current, m);
    if (current->inbounds.empty()) add_inbound(current, trace);
  }
  if (opt_verbose_level_at_least(env, 1)) gr_out(env, "Completing reachability analysis...\n");
  Bdd frontier = reached;
  int steps = 0;
  done = true;
  const bool profile = opt_verbose_level_at_least(env, 3);
  while (!frontier.is_false()) {
    if (profile) {
      gr_out(env, "completion_img_in: ");
      print_sizes(k, reached, frontier);
      StreamMgr_print_output(streams(env), "step: %d\n", steps);
    }
    const long t_all = cpu_ms();
    Bdd old = reached;
    Bdd image(dd, BddFsm_get_forward_image(k.bdd, frontier.get()));
    const long t_img = cpu_ms() - t_all;
    const long t_frontier0 = cpu_ms();
    reached = reached | image;
    Bdd nold(dd, bdd_not(dd, old.get()));
    // New states are those of the image outside old. reached already contains the image at this
    // point, so it cannot serve for the difference.
    frontier.reset(bdd_and(dd, image.get(), nold.get()));
    const long t_frontier = cpu_ms() - t_frontier0;
    const long t_dag0 = cpu_ms();
    if (trace != nullptr && !frontier.is_false()) {
      // TRUE as the expression marks a step of the whole relation, which makes build_trace use
      // k.bdd for it. An empty frontier gets no node here, unlike in apply.
      GRDagNode* n = dag_node(k, frontier, ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)), true);
      add_inbound(n, current);
      k.dag_set.push_back(n);
      current = n;
    }
    const long t_dag = cpu_ms() - t_dag0;
    const long t_check0 = cpu_ms();
    // An empty frontier shows that the image added nothing, so this check is final and can mark
    // the remaining invariants as true.
    if (!k.invariants.empty()) done = check_invariants(k, reached.get(), current, frontier.is_false());
    const long t_check = cpu_ms() - t_check0;
    if (profile) {
      gr_out(env, "");
      StreamMgr_print_output(streams(env), "completion_img_out: img: %.0f; img_size: %d; ",
                             count_states(k, image.get()), bdd_size(dd, image.get()));
      print_sizes(k, reached, frontier);
      StreamMgr_print_output(streams(env), "step: %d\n", steps);
    }
    if (opt_verbose_level_at_least(env, 2)) {
      gr_out(env, "");
      StreamMgr_print_output(
          streams(env), "completion_img_time: all: %ld; img: %ld; frontier: %ld; dag: %ld; checking: %ld; step: %d\n",
          cpu_ms() - t_all, t_img, t_frontier, t_dag, t_check, steps);
    }
    ++steps;
    if (!done) break;
  }
  // This matters when reached was empty and the loop did not run. After a normal end the
  // properties are already settled, and the check skips them.
  if (frontier.is_false() && !k.invariants.empty() && done) done = check_invariants(k, reached.get(), current, true);
  if (opt_verbose_level_at_least(env, 1)) gr_out(env, "Completing reachability analysis: done\n");
  if (k.profile_mode) {
    StreamMgr_print_output(streams(env), "[GR] ");
    StreamMgr_print_output(streams(env), "Completing reachability analysis took %d iterations\n", steps);
  }
  return current;
}

Bdd initial_states(GRContext& k) {
  DDMgr* dd = k.dd;
  // k.bdd can be null when invariants are checked without completion. A machine is then built for
  // this call and freed on return.
  BddFsmOwner built(k.bdd != nullptr ? nullptr : build_bdd_fsm(k, k.sexp), BddFsm_destroy);
  BddFsm* fsm = k.bdd != nullptr ? k.bdd : built.get();
  Bdd init(dd, BddFsm_get_init(fsm));
  Bdd invar(dd, BddFsm_get_state_constraints(fsm));
  // An initial state must also meet the state constraints, so the two sets are intersected.
  return Bdd(dd, bdd_and(dd, init.get(), invar.get()));
}

// ---------------------------------------------------------------------------
// Strategy checking and the tree

// A strategy leaf's disjunct made ready, with its logs.
void make_leaf(GRContext& k, Node* leaf) {
  PellumEnv* env = k.env;
  if (opt_verbose_level_above(env, 0)) {
    StreamMgr_print_output(streams(env), "\n");
    gr_out(env, "");
    StreamMgr_nprint_output(streams(env), printer_of(env), "computing leaf for sere %N ...\n", leaf);
  }
  const long t0 = cpu_ms();
  // The call is made for its effect on the cache: apply later finds the disjunct there.
  disjunct_of(k, leaf);
  if (opt_verbose_level_above(env, 0)) {
    gr_out(env, "");
    StreamMgr_nprint_output(streams(env), printer_of(env), "computing leaf for sere %N: done\n", leaf);
  }
  if (opt_verbose_level_at_least(env, 2)) {
    StreamMgr_print_output(streams(env), "\n");
    gr_out(env, "");
    StreamMgr_print_output(streams(env), "leaf_building_time: all: %ld; \n", cpu_ms() - t0);
  }
}

// Separates the sequence operators from plain expressions, which build takes as leaves. A null
// node counts as not being one.
bool is_sere(Node* n) {
  return n != nullptr && (psl_node_is_sere(n) || psl_node_is_sere_braces(n) || psl_node_is_repeated_sere(n) ||
                          psl_node_is_sere_compound(n) || psl_node_is_sere_concat(n) || psl_node_is_sere_fusion(n));
}

// The strategy tree. With a context, each leaf's disjunct is made ready as
// the leaf is met (and logged); without one the strategy is only checked.
std::unique_ptr<GRNode> build(PellumEnv* env, Node* n, std::vector<Node*>* leaves, GRContext* k) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ErrorMgr* err = errors_of(env);
  // What is not a SERE is a leaf: it is converted to core, flattened and required to be boolean,
  // because it is later used as a transition relation.
  if (!is_sere(n)) {
    Node* core = PslNode_convert_psl_to_core(env, n);
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    Node* flat = Compile_flatten_expr(st, core, nullptr);
    SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), flat, nullptr);
    if (type == nullptr || !SymbType_is_boolean(type)) {
      gr_err(env, "");
      StreamMgr_nprint_error(streams(env), printer_of(env), "Not boolean expression : %N\n", flat);
      ErrorMgr_report_error(err, "Pellum sub-expression of PSL operators have to be boolean.");
    }
    auto g = std::make_unique<GRNode>();
    g->type = kDisjunct;
    g->expr = flat;
    // A leaf that occurs twice is listed once. The comparison is by node address, as in the
    // disjunct cache.
    if (std::find(leaves->begin(), leaves->end(), flat) == leaves->end()) leaves->push_back(flat);
    if (k != nullptr) make_leaf(*k, flat);
    return g;
  }
  // Braces just group their content, so they add no node to the tree.
  if (psl_node_is_sere_braces(n)) return build(env, psl_node_get_left(n), leaves, k);
  if (psl_node_is_sere_concat(n)) {
    auto g = std::make_unique<GRNode>();
    g->type = kSequence;
    g->left = build(env, psl_node_sere_concat_get_left(n), leaves, k);
    g->right = build(env, psl_node_sere_concat_get_right(n), leaves, k);
    return g;
  }
  if (psl_node_is_sere_compound(n)) {
    Node* inner = psl_node_get_left(n);
    // The operator is compared in its core form, and a compound other than a choice is refused.
    const int core = psl_conv_op(env, PSL2CORE, psl_node_get_op(inner));
    if (core != OR) {
      ErrorMgr_report_error(err, "%s: Unexpected type (%d)\nOnly the '|' operator allowed in the PSL part of the expression\n",
                            "GRNode_create", static_cast<int>(psl_node_get_op(inner)));
    }
    auto g = std::make_unique<GRNode>();
    g->type = kChoice;
    g->left = build(env, psl_node_sere_compound_get_left(n), leaves, k);
    g->right = build(env, psl_node_sere_compound_get_right(n), leaves, k);
    return g;
  }
  if (psl_node_is_repeated_sere(n)) {
    if (!psl_node_is_repeated_sere_star(n))
      ErrorMgr_report_error(err, "PSL Repeated-operator [] is only allowed to contain '*' or '*N'");
    Node* operand = psl_node_sere_repeated_get_expr(n);
    if (operand == nullptr || psl_node_is_repeated_sere_star_without_operand(n))
      ErrorMgr_report_error(err, "PSL Repeated-operator [*] has to have SERE on the left");
    Node* count = psl_node_repeated_sere_get_count(n);
    // A plain [*] leaves the bound at zero, which apply reads as no limit; [*3] allows at most
    // three rounds.
    int bound = 0;
    if (count != nullptr) {
      if (node_get_type(count) != NUMBER) ErrorMgr_report_error(err, "PSL Repeated-operator [] is only allowed to contain '*' or '*N'");
      bound = node_get_int(count);
      if (bound < 0) ErrorMgr_report_error(err, "Given fixpoint is invalid\n");
    }
    auto g = std::make_unique<GRNode>();
    g->type = kStar;
    g->bound = bound;
    g->left = build(env, operand, leaves, k);
    return g;
  }
  // A SERE that no branch above took, such as a fusion, ends here with an error.
  StreamMgr_print_error(streams(env), "Unsupported PSL expression : ");
  StreamMgr_nprint_error(streams(env), printer_of(env), "%N\n", n);
  (void)nodes;
  ErrorMgr_report_error(err, "gr_normalizeexpr: unsupported psl expression");
}

// The run's context over the FSM to analyse.
std::unique_ptr<GRContext> make_context(PellumEnv* env, SexpFsm* sexp, BddFsm* bdd, const GrOptions& o) {
  auto k = std::make_unique<GRContext>();
  k->env = env;
  k->enc = Enc_get_bdd_encoding(env);
  k->dd = BddEnc_get_dd_manager(k->enc);
  k->sexp = sexp;
  // Both commands pass null and set the machine afterwards, because building one through
  // build_bdd_fsm needs a context that already holds the encoding.
  k->bdd = bdd;
  k->complete_reachability = o.complete_reachability;
  k->continue_after_false = !o.stop_on_first;
  k->profile_mode = o.profile_mode;
  k->seq_is_union = o.seq_is_union;
  k->leaf_simplification = o.leaf_simplification;
  k->leaf_ifc = o.leaf_ifc;
  return k;
}

// The strategy tree, with its support-structure logs.
std::unique_ptr<GRNode> support_structure(GRContext& k, Node* strategy) {
  PellumEnv* env = k.env;
  if (opt_verbose_level_above(env, 0)) {
    StreamMgr_print_output(streams(env), "\n");
    gr_out(env, "Computing the GR Support Structure...\n");
  }
  const long t0 = cpu_ms();
  std::vector<Node*> leaves;
  // Passing the context makes build prepare the disjuncts as it meets the leaves, so an error in a
  // leaf shows before the analysis starts.
  std::unique_ptr<GRNode> root = build(env, strategy, &leaves, &k);
  if (opt_verbose_level_above(env, 0)) {
    StreamMgr_print_output(streams(env), "\n");
    gr_out(env, "Computing the GR Support Structure: done\n");
  }
  if (opt_verbose_level_at_least(env, 2)) {
    StreamMgr_print_output(streams(env), "[GR] ");
    StreamMgr_print_output(streams(env), "Support_Structure_Building_Time: %ld\n", cpu_ms() - t0);
  }
  return root;
}

// The machine to analyse: the model's, or simplified (removed variables
// kept constrained, so the model's encoding serves).
// A simplified machine is made here and given to owner.
SexpFsm* analysed_fsm(PellumEnv* env, SexpFsm* base, bool simplify, SexpFsmOwner* owner) {
  // The borrowed base comes back and owner stays null, so the callers test their owner to learn
  // whether the FSM was simplified.
  if (!simplify) return base;
  if (opt_verbose_level_above(env, 0)) gr_out(env, "Applying model simplification... ");
  SexpFsm* s = ModelSimplifier_simplify_sexp_fsm_over_source(base);
  if (opt_verbose_level_above(env, 0)) StreamMgr_print_output(streams(env), "done.\n");
  owner->reset(s);
  return s;
}

// Both commands call this before make_context, which takes the diagram manager from the encoding.
void require_bdd_encoding(PellumEnv* env) {
  if (Enc_get_bdd_encoding(env) == nullptr)
    ErrorMgr_report_error(errors_of(env), "The variables must be encoded first (use \"encode_variables\").\n");
}

}  // namespace

// Puts the command word in front of the text, so the parser reads a complete grsequence command. A
// raised error, a nonzero code and a missing tree are treated alike: one message, a return value
// of 1, and out left null.
int gr_utils_parse_strategy_string(PellumEnv* env, const char* text, Node** out) {
  *out = nullptr;
  std::string line = std::string("grsequence ") + text;
  const char* argv[] = {line.c_str()};
  Node* tree = nullptr;
  int rc = 1;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] { rc = Parser_read_psl_from_strings(env, 1, argv, &tree); });
  if (!ok || rc != 0 || tree == nullptr) {
    StreamMgr_print_error(streams(env), "[GR] ");
    StreamMgr_print_error(streams(env), "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(Prop_Psl));
    return 1;
  }
  *out = tree;
  return 0;
}

// Builds the tree without a context, so types and operators are checked but no machine is made,
// and then drops the tree. On success the node passed in is returned; an error raised by build is
// caught and gives null.
Node* gr_utils_check_strategy(PellumEnv* env, Node* strategy) {
  Node* result = nullptr;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    std::vector<Node*> leaves;
    build(env, strategy, &leaves, nullptr);
    if (opt_verbose_level_above(env, 0)) {
      StreamMgr_print_output(streams(env), "\n");
      gr_out(env, "The GR strategy is : ");
      StreamMgr_nprint_output(streams(env), printer_of(env), "%N\n", strategy);
      for (Node* l : leaves) {
        gr_out(env, "");
        StreamMgr_nprint_output(streams(env), printer_of(env), "A Boolean Pellum term : %N\n", l);
      }
    }
    result = strategy;
  });
  return ok ? result : nullptr;
}

// Computes states along the strategy and, if asked, completes them with the whole relation. It
// passes null as the trace, so no graph is recorded. The result is stored as the machine's
// reachable states after a completion alone, since a partial set stored there would pass for the
// full one.
int Gr_compute_reachable(PellumEnv* env, Node* strategy, const GrOptions& o) {
  require_bdd_encoding(env);
  auto* env_sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  SexpFsmOwner own_sexp;
  SexpFsm* sexp = analysed_fsm(env, env_sexp, o.top_simplification, &own_sexp);
  BddFsm* env_bdd = Compile_check_model_built(env, nullptr, false) == 0 ? PellumEnv_get<BddFsm>(env, ENV_BDD_FSM) : nullptr;
  BddFsmOwner own_bdd(nullptr, BddFsm_destroy);
  std::unique_ptr<GRContext> k = make_context(env, sexp, nullptr, o);
  BddFsm* bdd = env_bdd;
  // A new machine is needed when the environment has none or when the completion is to run on a
  // simplified FSM. Without completion the environment's machine is enough, as it then supplies
  // just the initial states.
  if ((o.complete_reachability && own_sexp != nullptr) || bdd == nullptr) {
    own_bdd.reset(build_bdd_fsm(*k, sexp));
    bdd = own_bdd.get();
  }
  k->bdd = bdd;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    std::unique_ptr<GRNode> root = support_structure(*k, strategy);
    const long t0 = cpu_ms();
    Bdd reached = initial_states(*k);
    // At the start the initial states are both reached and new, so the first leaf expands all of
    // them.
    Bdd frontier = reached;
    StreamMgr_print_error(streams(env), "\n");
    gr_err(env, "The GR analysis has been started...\n");
    bool cont = true;
    apply(*k, root.get(), frontier, reached, cont, nullptr);
    const long strategy_ms = cpu_ms() - t0;
    if (k->complete_reachability) {
      bool done = true;
      complete(*k, reached, done, nullptr);
    }
    gr_err(env, "The GR analysis has been completed.\n");
    if (opt_verbose_level_at_least(env, 1)) {
      const double n = BddEnc_count_states_of_bdd(k->enc, reached.get());
      StreamMgr_print_error(streams(env), "[GR] ");
      // The count is shown with its power of two, so 1024 states print as 1024 (2^10). Zero is
      // kept away from log2, which has no finite value there.
      StreamMgr_print_error(streams(env), "GR reachable states: %g (2^%g)\n", n, n > 0 ? std::log2(n) : 0.0);
    }
    if (k->profile_mode) {
      StreamMgr_print_error(streams(env), "[GR] ");
      StreamMgr_print_error(streams(env), "GR analysis took %ld ms (%ld ms for strategy)\n", cpu_ms() - t0, strategy_ms);
    }
    if (k->complete_reachability) {
      // The machine analysed is the model's (or an equivalent simplified
      // one over the same variables): its states are the model's.
      if (env_bdd != nullptr) BddFsm_set_reachable_states(env_bdd, reached.get());
      if (bdd != env_bdd) BddFsm_set_reachable_states(bdd, reached.get());
    } else {
      gr_err(env, "WARNING: The set of computed states might be incomplete.\n");
      gr_err(env, "WARNING: Re-enable complete reachability analysis in order to compute all states.\n");
    }
  });
  // The context goes first, as it borrows the machine and the FSM, and the machine goes before the
  // FSM it was built from. This precedes ErrorMgr_exit, so success and failure release the same
  // objects.
  k.reset();
  own_bdd.reset();
  own_sexp.reset();
  if (!ok) ErrorMgr_exit(errors_of(env), 1);
  return 0;
}

// Checks the invariants while the strategy runs. It picks the FSM, cut to the properties' cone and
// simplified as the options ask, then the BDD machine, and turns the properties into state sets.
// The initial states are checked first, then those found by apply and complete. An invariant is
// marked true in the completion; without it, one that still holds stays unchecked.
int Gr_check_invariants(PellumEnv* env, Node* strategy, const GrOptions& o, const std::vector<Prop*>& props) {
  if (props.empty()) return 0;
  require_bdd_encoding(env);
  auto* env_sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  const bool want_bdd = o.complete_reachability || o.force_bdd_fsm_building;
  const bool coi = get_cone_of_influence(env);
  SexpFsm* base = env_sexp;
  SexpFsmOwner own_base;
  if (coi) {
    auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    Set_t cone = Set_make_empty();
    for (Prop* p : props) {
      Set_t c = Prop_compute_cone(p, fh, st);
      // One FSM has to serve the whole list, so the cones are united: {a,b} and {b,c} give
      // {a,b,c}.
      cone = Set_union(cone, c);
      Set_release(c);
    }
    own_base.reset(FsmBuilder_create_scalar_sexp_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), fh, cone));
    base = own_base.get();
    Set_release(cone);
  }
  SexpFsmOwner own_sexp;
  SexpFsm* sexp = analysed_fsm(env, base, o.top_simplification, &own_sexp);
  BddFsm* env_bdd = Compile_check_model_built(env, nullptr, false) == 0 ? PellumEnv_get<BddFsm>(env, ENV_BDD_FSM) : nullptr;
  BddFsmOwner own_bdd(nullptr, BddFsm_destroy);
  std::unique_ptr<GRContext> k = make_context(env, sexp, nullptr, o);
  BddFsm* bdd = nullptr;
  // A reduced or simplified FSM differs from the environment's, so a wanted machine is built from
  // it. If no machine is wanted and the environment has none, bdd stays null and generalized
  // invariants are passed over below.
  if (want_bdd && (coi || own_sexp != nullptr)) {
    own_bdd.reset(build_bdd_fsm(*k, sexp));
    bdd = own_bdd.get();
  } else if (env_bdd != nullptr) {
    bdd = env_bdd;
  } else if (want_bdd) {
    own_bdd.reset(build_bdd_fsm(*k, sexp));
    bdd = own_bdd.get();
  }
  k->bdd = bdd;
  std::vector<std::unique_ptr<GRInvariant>> records;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    for (Prop* p : props) {
      // The property is tied to the whole model's FSM even when a reduced one is analysed, and
      // build_trace takes the trace's symbols from it.
      Prop_set_scalar_sexp_fsm(p, env_sexp);
      if (opt_verbose_level_above(env, 0)) {
        StreamMgr_print_output(streams(env), "[GR] ");
        StreamMgr_print_output(streams(env), "Computing denotation for property %d \n", Prop_get_index(p));
      }
      Node* core = Compile_flatten_expr_expanding_defines(st, Prop_get_expr_core(p), nullptr);
      auto r = std::make_unique<GRInvariant>();
      r->prop = p;
      r->good = Bdd(k->dd, BddEnc_expr_to_bdd(k->enc, core, nullptr));
      if (Prop_needs_rewriting(st, p)) {
        if (bdd == nullptr) {
          StreamMgr_print_error(streams(env), "A BDD FSM is needed in order to check generalized invariants.\n");
          StreamMgr_print_error(streams(env), "Property \"");
          Prop_print(p, StreamMgr_get_error_ostream(streams(env)), get_prop_print_method(env));
          StreamMgr_print_error(streams(env),
                                "\" will not be verified unless a BDD FSM is provided  either specifying the -f option "
                                "or removing the -d option.\n");
          // The record is dropped before it joins the context's list, so this property stays
          // unchecked while the others go on.
          continue;
        }
        Bdd notgood(k->dd, bdd_not(k->dd, r->good.get()));
        // Such an invariant speaks of transitions, so it is turned into a state set: bad holds the
        // states that have some transition breaking it. It can then be tested against reached like
        // a plain one.
        r->bad = Bdd(k->dd, BddTrans_get_backward_state_image(BddFsm_get_trans(bdd), notgood.get()));
        r->fsm = bdd;
      }
      // The context borrows the record. records owns it through a unique_ptr, so the pointer stays
      // good when the vector grows.
      k->invariants.push_back(r.get());
      records.push_back(std::move(r));
    }
    // This leaves the lambda and not the function, so the releases below still run.
    if (k->invariants.empty()) return;
    std::unique_ptr<GRNode> root = support_structure(*k, strategy);
    if (opt_verbose_level_above(env, 0)) gr_out(env, "Performing Guided Reachability checking invariants...\n");
    Bdd reached = initial_states(*k);
    Bdd frontier = reached;
    GRDagNode* trace_root = nullptr;
    if (get_counter_examples(env)) {
      // The root holds the initial states and gets no inbounds, which is what ends the walk in
      // build_trace. Its place in dag_set lets a violation in an initial state be explained by a
      // one-state trace.
      trace_root = dag_node(*k, frontier, ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)), true);
      k->dag_set.push_back(trace_root);
    }
    gr_err(env, "The GR invariant checking has been started...\n");
    // An initial state can already violate an invariant, while apply checks just after an image.
    bool cont = check_invariants(*k, reached.get(), trace_root, false);
    GRDagNode* last = trace_root;
    if (cont) last = apply(*k, root.get(), frontier, reached, cont, trace_root);
    if (cont && k->complete_reachability && bdd != nullptr) complete(*k, reached, cont, last);
    gr_err(env, "The GR invariant checking has been completed.\n");
    // cont is still true unless a violation stopped the run, so here the completion ran to its end
    // and reached is closed under the analysed relation.
    if (cont && k->complete_reachability && bdd != nullptr) {
      // A cone-reduced machine ranges over fewer variables: its states are
      // not the whole model's reachable states.
      if (!coi && env_bdd != nullptr) BddFsm_set_reachable_states(env_bdd, reached.get());
      if (bdd != env_bdd) BddFsm_set_reachable_states(bdd, reached.get());
    } else {
      gr_err(env, "WARNING: The set of computed states might be incomplete \n         because either complete "
                  "reachability is disabled or \n         an invariant violation is found when the option \n"
                  "         stop_on_first_false is specified.\n");
      gr_err(env, "WARNING: If no log message is reported for some property, \n         it might be TRUE, but we "
                  "cannot be sure about it. \n");
      gr_err(env, "WARNING: Re-enable complete reachability analysis and \n         disable stop_on_first_false "
                  "option in order to compute \n         all states with guided invariant checking command.\n");
    }
    if (o.stop_on_first) {
      if (!cont)
        StreamMgr_print_output(streams(env), "Guided Reachability found that at least a property does not hold\n");
      else if (!o.complete_reachability)
        StreamMgr_print_output(streams(env),
                               "Guided Reachability was not able to find any bug. \nHowever, it might be the guidance is "
                               "not complete to guarantee\nthe whole set of reachable states has been computed.\n");
    }
    if (opt_verbose_level_above(env, 0)) gr_out(env, "Performing Guided Reachability checking invariants: done\n");
  });
  // The context borrows the records, the machine and the FSMs, so it goes first. The records
  // follow, as they may point to the machine, and then the machine, the simplified FSM and the FSM
  // that one was made from.
  k.reset();
  records.clear();
  own_bdd.reset();
  own_sexp.reset();
  own_base.reset();
  if (!ok) ErrorMgr_exit(errors_of(env), 1);
  return 0;
}
