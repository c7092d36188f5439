// The synthesised FDIR as SMV modules of the hierarchy: the fault-detection
// module of the diagnoser, one recovery module per recoverer, the
// fault-recovery module that instantiates them, and the FDIR module over
// all of them. Module parameters stand for model variables and are named by
// the variables' quoted names; expressions over the model are rewritten
// into expressions over those names.
//
// A recovery module waits in its initial location until its trigger holds
// together with the condition of the plan's first step; it then follows the
// plan, choosing the controllable inputs, and returns to the initial
// location when the plan ends. Its two recovery inputs say when a recovery
// starts and when it completes.
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"

namespace {

struct Builder {
  PellumEnv* env;
  NodeMgr* nm;
  ExprMgr* em;

  explicit Builder(PellumEnv* e)
      : env(e), nm(PellumEnv_get<NodeMgr>(e, ENV_NODE_MGR)), em(PellumEnv_get<ExprMgr>(e, ENV_EXPR_MANAGER)) {}

  Node* atom(const std::string& s) const { return Compile_make_atom(env, s.c_str()); }
  Node* number(int n) const { return ExprMgr_number(em, n); }
  Node* eq(Node* a, Node* b) const { return NodeMgr_find_node(nm, EQUAL, a, b); }
  Node* next(Node* a) const { return NodeMgr_find_node(nm, NEXT, a, nullptr); }
  Node* dot(Node* a, Node* b) const { return NodeMgr_find_node(nm, DOT, a, b); }
  Node* conj(Node* a, Node* b) const { return ExprMgr_and(em, a, b); }
  Node* disj(Node* a, Node* b) const { return ExprMgr_or(em, a, b); }
  Node* neg(Node* a) const { return ExprMgr_not(em, a); }
  Node* implies(Node* a, Node* b) const { return NodeMgr_find_node(nm, IMPLIES, a, b); }
  Node* iff(Node* a, Node* b) const { return NodeMgr_find_node(nm, IFF, a, b); }
  Node* t() const { return ExprMgr_true(em); }
  Node* f() const { return ExprMgr_false(em); }
  Node* boolean() const { return NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr); }
  Node* range(int lo, int hi) const { return NodeMgr_find_node(nm, TWODOTS, number(lo), number(hi)); }

  Node* pair(Node* a, Node* b) const { return NodeMgr_new_node(nm, CONS, a, b); }
  void formal(HrcNode* n, Node* p) const { HrcNode_add_formal_parameter(n, pair(p, nullptr)); }
  void actual(HrcNode* n, Node* p) const { HrcNode_add_actual_parameter(n, pair(p, nullptr)); }
  void define(HrcNode* n, Node* name, Node* body) const { HrcNode_add_define(n, pair(name, body)); }

  Node* at(SynthAutomatonLoc* l) const { return eq(atom("state"), number(synth_loc_id(l))); }

  // The conditions of a label: current, input and next (under next()).
  Node* label_cond(SynthAutomatonLabel* label) const {
    Node* c = t();
    if (label == nullptr) return c;
    if (Node* x = SynthAutomatonLabel_get_current_cond(label)) c = conj(c, x);
    if (Node* x = SynthAutomatonLabel_get_input_cond(label)) c = conj(c, x);
    if (Node* x = SynthAutomatonLabel_get_next_cond(label)) c = conj(c, next(x));
    return c;
  }

  // VAR state : 1..N (1..2 with the warning for a single location).
  void state_var(HrcNode* n, SynthAutomaton* a, const char* warning) const {
    int count = synth_automaton_count(a);
    if (count <= 1) {
      StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s", warning);
      count = 2;
    }
    HrcNode_add_state_variable(n, pair(atom("state"), range(1, count)));
  }

  HrcNode* module(const char* name, const char* instance) const {
    HrcNode* n = HrcNode_create(env);
    HrcNode_set_name(n, atom(name));
    if (instance != nullptr) HrcNode_set_instance_name(n, atom(instance));
    return n;
  }

  void attach(HrcNode* parent, HrcNode* child) const {
    HrcNode_set_parent(child, parent);
    HrcNode_add_child(parent, child);
  }
};

bool label_is_empty(SynthAutomatonLabel* label) {
  return label == nullptr || (SynthAutomatonLabel_get_current_cond(label) == nullptr &&
                              SynthAutomatonLabel_get_input_cond(label) == nullptr &&
                              SynthAutomatonLabel_get_next_cond(label) == nullptr);
}

// The trigger of a recoverer as the FDIR module sees it.
Node* trigger_actual(const Builder& b, SynthFdir* fdir, SynthRecoverer* r,
                     const std::unordered_map<Node*, Node*>& params) {
  SynthPlanSpec* p = r->plan_spec;
  Node* trigger = p != nullptr && p->trigger != nullptr ? p->trigger : b.t();
  if (fdir->spec != nullptr && fdir->spec->fdir_conf != nullptr) {
    return b.dot(FDIRConf_instance_name(fdir->spec->fdir_conf), trigger);
  }
  return synth_rewrite_with_params(b.env, trigger, params);
}

}  // namespace

std::unordered_map<Node*, Node*> synth_obs_param_map(PellumEnv* env, const SynthAccessibles* acc) {
  std::unordered_map<Node*, Node*> table;
  if (acc == nullptr) return table;
  for (const SynthList<Node*>* list : {&acc->input_observables, &acc->state_observables, &acc->extra_vars,
                                       &acc->controllables}) {
    for (Node* v : *list) table.emplace(v, synth_quoted_name(env, v));
  }
  return table;
}

Node* synth_rewrite_with_params(PellumEnv* env, Node* expr, const std::unordered_map<Node*, Node*>& table) {
  auto found = table.find(expr);
  if (found != table.end()) return found->second;
  if (synth_is_leaf(expr)) return expr;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* right = synth_rewrite_with_params(env, node_get_right(expr), table);
  Node* left = synth_rewrite_with_params(env, node_get_left(expr), table);
  return NodeMgr_find_node(nm, node_get_type(expr), left, right);
}

HrcNode* synth_diagnoser_to_hrc(PellumEnv* env, SynthDiagnoser* d) {
  Builder b(env);
  HrcNode* n = b.module("__FD", "myfd");
  auto params = synth_obs_param_map(env, d->accessibles);
  if (d->accessibles != nullptr) {
    for (const SynthList<Node*>* list : {&d->accessibles->input_observables, &d->accessibles->state_observables}) {
      for (Node* v : *list) {
        b.formal(n, synth_quoted_name(env, v));
        b.actual(n, synth_quoted_name(env, v));
      }
    }
  }
  SynthAutomaton* a = d->automaton;
  b.state_var(n, a, "WARNING: The Diagnoser has only 1 state\n");
  Node* trans = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      trans = b.disj(trans, b.conj(b.conj(b.at(l), b.label_cond(label)), b.next(b.at(dest))));
    }
  }
  HrcNode_add_trans_expr(n, synth_rewrite_with_params(env, trans, params));
  for (auto& [annotation, locs] : synth_annotation_locations(env, d)) {
    Node* body = b.f();
    for (SynthAutomatonLoc* l : locs) body = b.disj(body, b.at(l));
    b.define(n, b.atom(annotation->name), body);
  }
  if (SynthAutomatonLoc* sink = SynthAutomaton_get_sink(a)) b.define(n, b.atom("__sink_state"), b.at(sink));
  Node* init = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_initials(a)) init = b.disj(init, b.at(l));
  HrcNode_add_init_expr(n, synth_rewrite_with_params(env, init, params));
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    if (Node* c = SynthAutomatonLoc_get_expr(l)) {
      HrcNode_add_invar_expr(n, synth_rewrite_with_params(env, b.implies(b.at(l), c), params));
    }
  }
  return n;
}

HrcNode* synth_recoverer_to_hrc(PellumEnv* env, SynthRecoverer* r) {
  Builder b(env);
  HrcNode* n = b.module(("Recovery_" + r->name).c_str(), ("_" + r->name).c_str());
  auto params = synth_obs_param_map(env, r->accessibles);
  synth_declare_params(env, n, r->accessibles, false);
  Node* trigger = b.atom("trigger");
  b.formal(n, trigger);
  b.actual(n, b.atom(r->name));
  SynthAutomaton* a = r->automaton;
  b.state_var(n, a, "WARNING: The automaton has only 1 state\n");
  Node* started = b.atom("X_Recovery_started");
  Node* completed = b.atom("X_Recovery_completed");
  HrcNode_add_input_variable(n, b.pair(started, b.boolean()));
  HrcNode_add_input_variable(n, b.pair(completed, b.boolean()));

  std::vector<SynthAutomatonLoc*> initials = synth_automaton_initials(a);
  SynthAutomatonLoc* root = initials.empty() ? nullptr : initials.front();
  // The recovery starts when its trigger holds in a state of the plan's
  // first step.
  Node* go = trigger;
  if (root != nullptr && SynthAutomatonLoc_get_expr(root) != nullptr) go = b.conj(go, SynthAutomatonLoc_get_expr(root));
  Node* ends = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    Node* body = b.f();
    bool ending = false;
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      body = b.disj(body, b.conj(b.label_cond(label), b.next(b.at(dest))));
      ending = ending || (dest == root && label_is_empty(label));
    }
    Node* here = b.at(l);
    if (l == root) {
      body = b.disj(b.conj(go, body), b.conj(b.neg(go), b.next(here)));
      if (ending) ends = b.disj(ends, b.conj(here, go));
    } else if (ending) {
      ends = b.disj(ends, here);
    }
    HrcNode_add_trans_expr(n, synth_rewrite_with_params(env, b.implies(here, body), params));
  }
  if (root != nullptr) {
    HrcNode_add_trans_expr(n, synth_rewrite_with_params(env, b.iff(started, b.conj(b.at(root), go)), params));
    HrcNode_add_init_expr(n, b.at(root));
  }
  HrcNode_add_trans_expr(n, synth_rewrite_with_params(env, b.iff(completed, ends), params));
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    Node* c = SynthAutomatonLoc_get_expr(l);
    if (c != nullptr && l != root) HrcNode_add_invar_expr(n, synth_rewrite_with_params(env, b.implies(b.at(l), c), params));
  }
  return n;
}

HrcNode* synth_fdir_to_hrc(PellumEnv* env, SynthFdir* fdir) {
  Builder b(env);
  HrcNode* n = b.module("__FDIR", "__myfdir");
  SynthAccessibles* acc = fdir->accessibles;
  auto params = synth_obs_param_map(env, acc);
  synth_declare_params(env, n, acc, true);
  for (Node* v : synth_param_vars(acc)) b.actual(n, v);
  FDIRConf* conf = fdir->spec != nullptr ? fdir->spec->fdir_conf : nullptr;
  if (fdir->diagnoser != nullptr) b.attach(n, synth_diagnoser_to_hrc(env, fdir->diagnoser));
  if (fdir->recoverers != nullptr) {
    HrcNode* fr = b.module("__FR", "myfr");
    synth_declare_params(env, fr, acc, false);
    Node* started = b.f();
    Node* completed = b.f();
    // Children in list order.
    for (SynthRecoverer* r : *fdir->recoverers) {
      HrcNode* child = synth_recoverer_to_hrc(env, r);
      b.attach(fr, child);
      b.formal(fr, b.atom(r->name));
      b.actual(fr, trigger_actual(b, fdir, r, params));
      Node* inst = b.atom("_" + r->name);
      started = b.disj(started, b.dot(inst, b.atom("X_Recovery_started")));
      completed = b.disj(completed, b.dot(inst, b.atom("X_Recovery_completed")));
    }
    b.define(fr, b.atom("X_Recovery_started"), started);
    b.define(fr, b.atom("X_Recovery_completed"), completed);
    b.attach(n, fr);
  }
  if (conf != nullptr) {
    HrcNode* c = FDIRConf_to_hrc(conf);
    b.attach(n, c);
  } else if (fdir->diagnoser != nullptr && fdir->recoverers != nullptr && fdir->diagnoser->alarms != nullptr) {
    for (SynthAlarmSpec* a : *fdir->diagnoser->alarms) {
      if (a->annot_k != nullptr) b.define(n, b.atom(a->name), b.dot(b.atom("myfd"), b.atom(a->annot_k->name)));
    }
  }
  return n;
}

int synth_dump_hrc(PellumEnv* env, HrcNode* node, const char* file) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* out = StreamMgr_get_output_stream(s);
  if (file != nullptr) {
    out = std::fopen(file, "w");
    if (out == nullptr) {
      StreamMgr_print_error(s, "Error: cannot open file \"%s\" for writing.\n", file);
      return 1;
    }
  }
  HrcDumper* dumper = HrcDumperSmv_create(env, out);
  const bool done = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { Hrc_dump_hierarchy(node, dumper); });
  // The stream is closed here, not by the dumper.
  std::fflush(out);
  dumper->out = nullptr;
  HrcDumper_destroy(dumper);
  if (!done) {
    if (file != nullptr) std::fclose(out);
    return 1;
  }
  if (file != nullptr) {
    if (std::fclose(out) != 0) {
      StreamMgr_print_error(s, "Error: cannot write file \"%s\".\n", file);
      return 1;
    }
  } else {
    std::fflush(out);
  }
  return 0;
}

int synth_dump_diagnoser_hrc(PellumEnv* env, SynthDiagnoser* d, const char* file) {
  HrcNode* n = synth_diagnoser_to_hrc(env, d);
  const int r = synth_dump_hrc(env, n, file);
  HrcNode_destroy_recur(n);
  return r;
}

int synth_dump_fdir_hrc(PellumEnv* env, SynthFdir* fdir, const char* file) {
  HrcNode* n = synth_fdir_to_hrc(env, fdir);
  const int r = synth_dump_hrc(env, n, file);
  HrcNode_destroy_recur(n);
  return r;
}

int synth_add_validation_axioms(PellumEnv* env, HrcNode* root, SynthFdir* fdir, const char* file) {
  Builder b(env);
  HrcNode* copy = HrcNode_copy_recur(root);
  HrcNode* fdir_node = synth_fdir_to_hrc(env, fdir);
  b.attach(copy, fdir_node);
  for (Node* p : synth_build_alarm_validation_axioms(env, fdir, b.atom("__myfdir"))) {
    switch (node_get_type(p)) {
      case LTLSPEC: HrcNode_add_ltl_spec(copy, p); break;
      case INVARSPEC: HrcNode_add_invar_spec(copy, p); break;
      case SPEC: HrcNode_add_ctl_spec(copy, p); break;
      default: SYNTH_INVALID();
    }
  }
  const int r = synth_dump_hrc(env, copy, file);
  HrcNode_destroy_recur(copy);
  return r;
}
