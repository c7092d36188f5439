// The synthesised FDIR as SMV modules of the hierarchy: the fault-detection
// module of the diagnoser, one recovery module per recoverer, the
// fault-recovery module that instantiates them, and the FDIR module over
// all of them. Module parameters stand for the model symbols the bodies
// read and are plain identifiers (SynthParamNames); expressions over the
// model are rewritten into expressions over those names, and each module
// passes down to its children the names they take.
//
// A recovery module waits in its initial location until its trigger holds
// together with the condition of the plan's first step; it then follows the
// plan, forcing the controllable inputs of each step, and returns to the
// initial location when the plan ends. It never blocks the plant: a step
// whose observation or successor lies outside what the plan foresaw (the
// recovery started in a state the plan was not made for) gives the
// recovery up and returns to the initial location. Its two recovery inputs
// say when a recovery starts and when it is over (ended or given up).
//
// The fault-detection module follows the observable steps of the plant;
// under asynchronous composition it keeps its location on a silent step.
#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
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

  Node* state() const { return atom("state"); }
  Node* at(SynthAutomatonLoc* l) const { return eq(state(), number(synth_loc_id(l))); }

  // VAR state : 1..N (1..2 with the warning for a single location).
  void state_var(HrcNode* n, SynthAutomaton* a, const char* warning) const {
    int count = synth_automaton_count(a);
    if (count <= 1) {
      StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s", warning);
      count = 2;
    }
    HrcNode_add_state_variable(n, pair(state(), range(1, count)));
  }

  HrcNode* module(const std::string& name, const std::string& instance) const {
    HrcNode* n = HrcNode_create(env);
    HrcNode_set_name(n, atom(name));
    HrcNode_set_instance_name(n, atom(instance));
    return n;
  }

  void attach(HrcNode* parent, HrcNode* child) const {
    HrcNode_set_parent(child, parent);
    HrcNode_add_child(parent, child);
  }
};

// One module under construction: its expressions over the model are
// rewritten into expressions over parameter names, and the symbols they
// read are recorded.
struct Scope {
  const Builder& b;
  SynthParamNames& names;
  SynthModuleParams params;

  Node* over_params(Node* expr) {
    if (expr == nullptr) return nullptr;
    if (names.is_symbol(expr)) {
      params.use(expr);
      return names.name_of(expr);
    }
    if (synth_is_leaf(expr)) return expr;
    Node* right = over_params(node_get_right(expr));
    Node* left = over_params(node_get_left(expr));
    return NodeMgr_find_node(b.nm, node_get_type(expr), left, right);
  }

  // The synthesis parameter rule: these symbols come first, in this order.
  void take(const std::vector<Node*>& symbols) {
    for (Node* s : symbols) params.use(s);
  }

  // Formal parameters for every symbol read; with actuals (an inner module)
  // the same names, which the enclosing scope then reads.
  void declare(HrcNode* n, Scope* outer) {
    for (Node* s : params.symbols) {
      Node* name = names.name_of(s);
      b.formal(n, name);
      if (outer != nullptr) {
        b.actual(n, name);
        outer->params.use(s);
      }
    }
  }
};

std::vector<Node*> unique(const std::deque<Node*>& in) {
  std::vector<Node*> out;
  for (Node* v : in) {
    bool seen = false;
    for (Node* o : out) seen = seen || o == v;
    if (!seen) out.push_back(v);
  }
  return out;
}

std::vector<Node*> observable_symbols(const SynthAccessibles* acc) {
  std::deque<Node*> all;
  if (acc != nullptr) {
    for (Node* v : acc->input_observables) all.push_back(v);
    for (Node* v : acc->state_observables) all.push_back(v);
  }
  return unique(all);
}

// The conditions of a label: current, input and next (under next()).
Node* label_cond(const Builder& b, SynthAutomatonLabel* label) {
  Node* c = b.t();
  if (label == nullptr) return c;
  if (Node* x = SynthAutomatonLabel_get_current_cond(label)) c = b.conj(c, x);
  if (Node* x = SynthAutomatonLabel_get_input_cond(label)) c = b.conj(c, x);
  if (Node* x = SynthAutomatonLabel_get_next_cond(label)) c = b.conj(c, b.next(x));
  return c;
}

bool label_is_empty(SynthAutomatonLabel* label) {
  return label == nullptr || (SynthAutomatonLabel_get_current_cond(label) == nullptr &&
                              SynthAutomatonLabel_get_input_cond(label) == nullptr &&
                              SynthAutomatonLabel_get_next_cond(label) == nullptr);
}

void reserve_alarm_names(std::vector<std::string>& out, SynthDiagnoser* d) {
  if (d == nullptr) return;
  out.push_back("__sink_state");
  if (d->alarms == nullptr) return;
  for (SynthAlarmSpec* a : *d->alarms) {
    out.push_back(a->name);
    for (SynthAnnotation* x : {a->annot_k, a->annot_kn, a->annot_u}) {
      if (x != nullptr) out.push_back(x->name);
    }
  }
}

// The names the FDIR modules declare themselves.
std::vector<std::string> module_names(SynthFdir* fdir) {
  std::vector<std::string> out = {"state",         "trigger",   "X_Recovery_started", "X_Recovery_completed",
                                  "myfd",          "myfr",      "__FD",               "__FR",
                                  "__FDIR",        "__myfdir"};
  reserve_alarm_names(out, fdir->diagnoser);
  FDIRConf* conf = fdir->spec != nullptr ? fdir->spec->fdir_conf : nullptr;
  if (conf != nullptr) {
    for (const std::string& n : FDIRConf_local_names(conf)) out.push_back(n);
  }
  return out;
}

HrcNode* diagnoser_module(const Builder& b, SynthParamNames& names, SynthDiagnoser* d, Scope* outer) {
  PellumEnv* env = b.env;
  Scope scope{b, names, {}};
  scope.take(observable_symbols(d->accessibles));
  HrcNode* n = b.module("__FD", "myfd");
  SynthAutomaton* a = d->automaton;
  b.state_var(n, a, "WARNING: The Diagnoser has only 1 state\n");
  // Under asynchronous composition a step without an observable event
  // leaves the belief state (a silent closure) unchanged; such a step may
  // change what a location's condition reads, so the condition is then
  // checked on entering the location instead of in every state.
  SynthObsFilter* filter = d->explorer != nullptr ? d->explorer->filter : nullptr;
  const bool silent_steps = filter != nullptr && filter->silent_cond != nullptr && filter->silent_cond != b.f();
  Node* trans = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      Node* step = scope.over_params(label_cond(b, label));
      Node* entry = SynthAutomatonLoc_get_expr(dest);
      if (silent_steps && entry != nullptr) step = b.conj(step, b.next(scope.over_params(entry)));
      trans = b.disj(trans, b.conj(b.conj(b.at(l), step), b.next(b.at(dest))));
    }
  }
  if (silent_steps) {
    trans = b.disj(trans, b.conj(scope.over_params(filter->silent_cond), b.eq(b.next(b.state()), b.state())));
  }
  HrcNode_add_trans_expr(n, trans);
  for (auto& [annotation, locs] : synth_annotation_locations(env, d)) {
    Node* body = b.f();
    for (SynthAutomatonLoc* l : locs) body = b.disj(body, b.at(l));
    b.define(n, b.atom(annotation->name), body);
  }
  if (SynthAutomatonLoc* sink = SynthAutomaton_get_sink(a)) b.define(n, b.atom("__sink_state"), b.at(sink));
  Node* init = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_initials(a)) init = b.disj(init, b.at(l));
  HrcNode_add_init_expr(n, init);
  std::unordered_set<SynthAutomatonLoc*> initials;
  for (SynthAutomatonLoc* l : synth_automaton_initials(a)) initials.insert(l);
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    if (Node* c = SynthAutomatonLoc_get_expr(l)) {
      Node* cond = b.implies(b.at(l), scope.over_params(c));
      if (!silent_steps) {
        HrcNode_add_invar_expr(n, cond);
      } else if (initials.count(l) != 0) {
        HrcNode_add_init_expr(n, cond);
      }
    }
  }
  scope.declare(n, outer);
  return n;
}

HrcNode* recoverer_module(const Builder& b, SynthParamNames& names, SynthRecoverer* r, const std::string& id,
                          Scope* outer, Node* trigger_actual) {
  Scope scope{b, names, {}};
  scope.take(unique(synth_param_vars(r->accessibles)));
  HrcNode* n = b.module("Recovery_" + id, "_" + id);
  Node* trigger = b.atom("trigger");
  SynthAutomaton* a = r->automaton;
  b.state_var(n, a, "WARNING: The automaton has only 1 state\n");
  Node* started = b.atom("X_Recovery_started");
  Node* completed = b.atom("X_Recovery_completed");
  HrcNode_add_input_variable(n, b.pair(started, b.boolean()));
  HrcNode_add_input_variable(n, b.pair(completed, b.boolean()));

  std::vector<SynthAutomatonLoc*> initials = synth_automaton_initials(a);
  SynthAutomatonLoc* root = initials.empty() ? nullptr : initials.front();
  auto expr_of = [&](SynthAutomatonLoc* l) {
    Node* c = SynthAutomatonLoc_get_expr(l);
    return c != nullptr ? scope.over_params(c) : b.t();
  };
  // The recovery starts when its trigger holds in a state of the plan's
  // first step.
  Node* go = root != nullptr ? b.conj(trigger, expr_of(root)) : trigger;
  Node* ends = b.f();
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    Node* action = nullptr;
    for (auto& [loc, act] : r->actions) {
      if (loc == l) action = scope.over_params(act);
    }
    // The steps the plan foresees: the label, and the successor inside
    // the belief of the target location.
    Node* steps = b.f();
    Node* foreseen = b.f();
    bool ending = false;
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      Node* step = scope.over_params(label_cond(b, label));
      if (dest != root) step = b.conj(step, b.next(expr_of(dest)));
      steps = b.disj(steps, b.conj(step, b.next(b.at(dest))));
      foreseen = b.disj(foreseen, step);
      ending = ending || (dest == root && label_is_empty(label));
    }
    Node* body = steps;
    Node* gives_up = b.f();
    if (foreseen != b.t() && foreseen != (action != nullptr ? action : b.t()) && root != nullptr) {
      gives_up = b.neg(foreseen);
      body = b.disj(steps, b.conj(gives_up, b.next(b.at(root))));
    }
    if (action != nullptr) body = b.conj(action, body);
    Node* here = b.at(l);
    Node* over = b.disj(ending ? b.t() : b.f(), gives_up);
    if (l == root) {
      body = b.disj(b.conj(go, body), b.conj(b.neg(go), b.next(here)));
      ends = b.disj(ends, b.conj(here, b.conj(go, over)));
    } else {
      ends = b.disj(ends, b.conj(here, over));
    }
    HrcNode_add_trans_expr(n, b.implies(here, body));
  }
  if (root != nullptr) {
    HrcNode_add_trans_expr(n, b.iff(started, b.conj(b.at(root), go)));
    HrcNode_add_init_expr(n, b.at(root));
  }
  HrcNode_add_trans_expr(n, b.iff(completed, ends));
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    Node* c = SynthAutomatonLoc_get_expr(l);
    if (c != nullptr && l != root) HrcNode_add_invar_expr(n, b.implies(b.at(l), scope.over_params(c)));
  }
  scope.declare(n, outer);
  b.formal(n, trigger);
  if (outer != nullptr) b.actual(n, trigger_actual != nullptr ? trigger_actual : b.t());
  return n;
}

}  // namespace

SynthParamNames::SynthParamNames(PellumEnv* env, std::vector<std::string> reserved) : env_(env) {
  for (const std::string& r : reserved) taken_[r] = true;
}

bool SynthParamNames::is_symbol(Node* n) const {
  if (n == nullptr) return false;
  const int type = node_get_type(n);
  if (type != DOT && type != ARRAY) return false;
  auto* st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
  return SymbTable_is_symbol_declared(st, n) && !SymbTable_is_symbol_constant(st, n);
}

std::string SynthParamNames::fresh(const std::string& text) {
  std::string base;
  for (char c : text) base.push_back(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ? c : '_');
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base.front())) != 0) base = "_" + base;
  auto* st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
  auto usable = [&](const std::string& s) {
    return taken_.count(s) == 0 && !SymbTable_is_symbol_constant(st, Compile_make_atom(env_, s.c_str()));
  };
  std::string name = base;
  for (int i = 1; !usable(name); ++i) name = base + "_" + std::to_string(i);
  taken_[name] = true;
  return name;
}

Node* SynthParamNames::name_of(Node* symbol) {
  auto found = names_.find(symbol);
  if (found != names_.end()) return found->second;
  Node* name = Compile_make_atom(env_, fresh(synth_sprint(env_, symbol)).c_str());
  names_.emplace(symbol, name);
  return name;
}

void SynthModuleParams::use(Node* s) {
  for (Node* o : symbols) {
    if (o == s) return;
  }
  symbols.push_back(s);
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
  std::vector<std::string> reserved = {"state"};
  reserve_alarm_names(reserved, d);
  SynthParamNames names(env, reserved);
  return diagnoser_module(b, names, d, nullptr);
}

HrcNode* synth_recoverer_to_hrc(PellumEnv* env, SynthRecoverer* r) {
  Builder b(env);
  SynthParamNames names(env, {"state", "trigger", "X_Recovery_started", "X_Recovery_completed"});
  return recoverer_module(b, names, r, names.fresh(r->name), nullptr, nullptr);
}

HrcNode* synth_fdir_to_hrc(PellumEnv* env, SynthFdir* fdir) {
  Builder b(env);
  SynthParamNames names(env, module_names(fdir));
  Scope top{b, names, {}};
  SynthAccessibles* acc = fdir->accessibles;
  top.take(unique(synth_param_vars(acc)));
  HrcNode* n = b.module("__FDIR", "__myfdir");
  FDIRConf* conf = fdir->spec != nullptr ? fdir->spec->fdir_conf : nullptr;
  if (fdir->diagnoser != nullptr) b.attach(n, diagnoser_module(b, names, fdir->diagnoser, &top));
  if (fdir->recoverers != nullptr) {
    // The recovery modules, their instances and the fault-recovery
    // module's trigger parameters are named by the plans, each name once.
    std::vector<std::pair<SynthRecoverer*, std::string>> ids;
    for (SynthRecoverer* r : *fdir->recoverers) ids.emplace_back(r, names.fresh(r->name));
    for (auto& [r, id] : ids) {
      names.fresh("_" + id);
      names.fresh("Recovery_" + id);
    }
    Scope fr_scope{b, names, {}};
    fr_scope.take(unique(synth_param_vars(acc)));
    HrcNode* fr = b.module("__FR", "myfr");
    Node* started = b.f();
    Node* completed = b.f();
    std::vector<std::pair<Node*, Node*>> triggers;  // formal of __FR, actual in __FDIR
    for (auto& [r, id] : ids) {
      Node* formal = b.atom(id);
      HrcNode* child = recoverer_module(b, names, r, id, &fr_scope, formal);
      b.attach(fr, child);
      SynthPlanSpec* p = r->plan_spec;
      Node* trigger = p != nullptr && p->trigger != nullptr ? p->trigger : b.t();
      Node* actual = conf != nullptr ? b.dot(FDIRConf_instance_name(conf), trigger) : top.over_params(trigger);
      triggers.emplace_back(formal, actual);
      Node* inst = b.atom("_" + id);
      started = b.disj(started, b.dot(inst, b.atom("X_Recovery_started")));
      completed = b.disj(completed, b.dot(inst, b.atom("X_Recovery_completed")));
    }
    b.define(fr, b.atom("X_Recovery_started"), started);
    b.define(fr, b.atom("X_Recovery_completed"), completed);
    fr_scope.declare(fr, &top);
    for (auto& [formal, actual] : triggers) {
      b.formal(fr, formal);
      b.actual(fr, actual);
    }
    b.attach(n, fr);
  }
  if (conf != nullptr) {
    std::unordered_set<std::string> detected;
    if (fdir->diagnoser != nullptr && fdir->diagnoser->alarms != nullptr) {
      for (SynthAlarmSpec* a : *fdir->diagnoser->alarms) {
        if (a->annot_k != nullptr) detected.insert(a->annot_k->name);
      }
    }
    b.attach(n, FDIRConf_to_hrc(conf, &names, &top.params, &detected));
  } else if (fdir->diagnoser != nullptr && fdir->recoverers != nullptr && fdir->diagnoser->alarms != nullptr) {
    for (SynthAlarmSpec* a : *fdir->diagnoser->alarms) {
      if (a->annot_k != nullptr) b.define(n, b.atom(a->name), b.dot(b.atom("myfd"), b.atom(a->annot_k->name)));
    }
  }
  // The FDIR module is instantiated at the top of the model: its actual
  // parameters are the model's symbols themselves.
  for (Node* s : top.params.symbols) {
    b.formal(n, names.name_of(s));
    b.actual(n, s);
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

int synth_dump_recoverer_hrc(PellumEnv* env, SynthRecoverer* r, const char* file) {
  HrcNode* n = synth_recoverer_to_hrc(env, r);
  const int result = synth_dump_hrc(env, n, file);
  HrcNode_destroy_recur(n);
  return result;
}

void Synth_automaton_to_hrc(PellumEnv* env) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Deprecated");
  SYNTH_INVALID();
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
