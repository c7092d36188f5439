// The FDIR configuration and its SMV module "FDIRConf".
//
// Each alarm is raised when its detection annotation holds while its own
// enable flag and the global flag are set; each plan's trigger is a define
// over the configuration's parameters. The flags start enabled; a started
// recovery clears the global flag and a completed one sets it again.
#include "safety/core/synth/FDIRConf.h"

#include <functional>
#include <optional>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

Node* atom(PellumEnv* env, const std::string& s) { return Compile_make_atom(env, s.c_str()); }

// In text mode the stored text is the name; in node mode the text fields stay empty and the node
// is printed instead.
std::string name_text(FDIRConf* self, Node* name, const std::string& text) {
  return self->string_keys != 0 ? text : synth_sprint(self->env, name);
}

// Both public trigger adders end here. The planned mark decides whether
// FDIRConf_find_trigger_event can see the trigger later.
FDIRConfTrigger* add_trigger(FDIRConf* self, Node* name, Node* expr, Node* event, SynthPlanSpec* plan_spec,
                             bool planned) {
  auto* t = new FDIRConfTrigger();
  t->name = name;
  t->expr = expr;
  t->event = event;
  t->plan_spec = plan_spec;
  t->planned = planned;
  synth_push(self->triggers, t);
  return t;
}

}  // namespace

FDIRConf* FDIRConf_create(PellumEnv* env) {
  auto* c = new FDIRConf();
  c->env = env;
  return c;
}

// Deletes the alarm, trigger and variable records made by the adders. The nodes and plan
// specifications they point to are only referred to and are left alone.
void FDIRConf_destroy(FDIRConf* self) {
  if (self == nullptr) return;
  for (FDIRConfAlarm* a : self->alarms) delete a;
  for (FDIRConfTrigger* t : self->triggers) delete t;
  for (FDIRConfVariable* v : self->variables) delete v;
  delete self;
}

void FDIRConf_add_alarm(FDIRConf* self, Node* name, Node* expr) {
  auto* a = new FDIRConfAlarm();
  a->name = name;
  a->expr = expr;
  synth_push(self->alarms, a);
}

// Marks the alarm just added through front(), which works only because synth_push puts new entries
// at the head of the list.
void FDIRConf_add_monitored_alarm(FDIRConf* self, Node* name, Node* expr) {
  FDIRConf_add_alarm(self, name, expr);
  self->alarms.front()->monitored = true;
}

// The returned atom has the name FDIRConf_to_hrc gives the trigger's define, so callers can put it
// where the original expression stood. Both places must build the name alike: plan P1 gives
// P1_TRIGGER.
Node* FDIRConf_add_trigger(FDIRConf* self, Node* name, Node* expr, SynthPlanSpec* plan_spec) {
  FDIRConfTrigger* t = add_trigger(self, name, expr, nullptr, plan_spec, false);
  return atom(self->env, name_text(self, t->name, t->name_text) + "_TRIGGER");
}

Node* FDIRConf_add_planned_trigger(FDIRConf* self, Node* name, Node* expr, Node* event, SynthPlanSpec* plan_spec) {
  FDIRConfTrigger* t = add_trigger(self, name, expr, event, plan_spec, true);
  return atom(self->env, name_text(self, t->name, t->name_text) + "_TRIGGER");
}

void FDIRConf_add_variable(FDIRConf* self, const char* name, const char* type_name,
                           const SynthList<std::string>& values) {
  auto* v = new FDIRConfVariable();
  v->name = name;
  v->type_name = type_name;
  v->values = values;
  synth_push(self->variables, v);
}

// Names are compared as node pointers, so the caller must pass the same shared node, not merely an
// equal text. Alarms added without the monitored mark are passed over, and the newest match wins.
Node* FDIRConf_find_alarm_expr(FDIRConf* self, Node* name) {
  for (FDIRConfAlarm* a : self->alarms) {
    if (a->monitored && a->name == name) return a->expr;
  }
  return nullptr;
}

// Considers planned triggers only. A null result can mean that no trigger matches or that the
// matching one was added with a null event.
Node* FDIRConf_find_trigger_event(FDIRConf* self, Node* name) {
  for (FDIRConfTrigger* t : self->triggers) {
    if (t->planned && t->name == name) return t->event;
  }
  return nullptr;
}

// Compares by text because the plan holds its alarm's name as a string, not as a node. A null plan
// or one without an alarm gives false, so callers need no check of their own.
bool fdirconf_has_alarm(FDIRConf* self, const SynthPlanSpec* plan) {
  if (plan == nullptr || !plan->has_alarm) return false;
  for (FDIRConfAlarm* a : self->alarms) {
    const std::string name = self->string_keys != 0 ? a->name_text : synth_sprint(self->env, a->name);
    if (name == plan->alarm_name) return true;
  }
  return false;
}

Node* FDIRConf_instance_name(FDIRConf* self) { return atom(self->env, "fdirconf"); }

FDIRConf* Synth_build_fdirconf(PellumEnv* env, SynthSpec* spec) {
  FDIRConf* c = FDIRConf_create(env);
  if (spec->alarms != nullptr) {
    for (SynthAlarmSpec* a : *spec->alarms) FDIRConf_add_alarm(c, atom(env, a->name), a->condition);
  }
  if (spec->plan_specs != nullptr) {
    // The old trigger expression is read as an argument before the field is overwritten: the
    // configuration keeps the expression and the plan is left with the atom. Run this once per
    // specification, since a second run would record that atom as the trigger's expression.
    for (SynthPlanSpec* p : *spec->plan_specs) p->trigger = FDIRConf_add_trigger(c, atom(env, p->name), p->trigger, p);
  }
  return c;
}

HrcNode* FDIRConf_to_hrc(FDIRConf* self, SynthParamNames* names, SynthModuleParams* params,
                         const std::unordered_set<std::string>* detected) {
  PellumEnv* env = self->env;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto pair = [&](Node* a, Node* b) { return NodeMgr_new_node(nm, CONS, a, b); };
  auto node = [&](int type, Node* a, Node* b) { return NodeMgr_find_node(nm, type, a, b); };
  auto next = [&](Node* a) { return node(NEXT, a, nullptr); };
  Node* boolean = node(BOOLEAN, nullptr, nullptr);
  HrcNode* n = HrcNode_create(env);
  HrcNode_set_name(n, atom(env, "FDIRConf"));
  HrcNode_set_instance_name(n, FDIRConf_instance_name(self));
  // A flag set by en, cleared by dis, kept otherwise; enabled at the start.
  auto flag = [&](Node* var, Node* en, Node* dis) {
    // A change shows one step later, because en and dis constrain next(var) while the defines read
    // the current value. They must not hold together: the two implications would then demand
    // opposite next values and leave no transition.
    HrcNode_add_state_variable(n, pair(var, boolean));
    HrcNode_add_init_expr(n, var);
    HrcNode_add_trans_expr(n, node(IMPLIES, dis, node(NOT, next(var), nullptr)));
    HrcNode_add_trans_expr(n, node(IMPLIES, en, next(var)));
    HrcNode_add_trans_expr(n, node(OR, node(OR, dis, en), node(EQUAL, var, next(var))));
  };
  // The model symbols the module and its actual parameters read become
  // parameters (of the module, resp. of the enclosing one).
  std::optional<SynthParamNames> own;
  // The fallback table lives in the optional, so it lasts as long as the lambdas that use it. It
  // is given the module's own names when it is built.
  if (names == nullptr) names = &own.emplace(env, FDIRConf_local_names(self));
  SynthModuleParams outer;
  SynthModuleParams used;
  std::function<Node*(Node*, SynthModuleParams&)> over_params = [&](Node* e, SynthModuleParams& into) -> Node* {
    if (e == nullptr) return nullptr;
    // Symbols are tested before the walk goes down, so a symbol that is itself a tree, such as a
    // dotted name, is replaced whole and not taken apart.
    if (names->is_symbol(e)) {
      into.use(e);
      return names->name_of(e);
    }
    if (synth_is_leaf(e)) return e;
    // The right side is visited first, which fixes the order of recording: for a & b, b is
    // recorded before a.
    Node* right = over_params(node_get_right(e), into);
    Node* left = over_params(node_get_left(e), into);
    return node(node_get_type(e), left, right);
  };
  // An alarm is raised by the detection annotation of the fault-detection
  // module; one the diagnoser does not annotate (a predefined alarm) by its
  // own condition over the model, FALSE when it has none.
  auto detection_of = [&](FDIRConfAlarm* a, Node* k) -> Node* {
    // The set holds printed annotation names, K included: alarm A1 is looked up as KA1 and, when
    // found, wired to myfd.KA1.
    if (detected == nullptr || detected->count(synth_sprint(env, k)) != 0) return node(DOT, atom(env, "myfd"), k);
    Node* cond = a->expr;
    // A condition that is a single atom may carry a whole expression as its text, so it is read
    // again into a tree before it is type-checked.
    if (cond != nullptr && node_get_type(cond) == ATOM) {
      cond = synth_read_flat_expr(env, synth_sprint(env, cond).c_str());
    }
    auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    TypeChecker* tc = st != nullptr ? SymbTable_get_type_checker(st) : nullptr;
    // The order of the tests matters: the type is asked for only once the condition and the
    // checker exist and the expression is well-formed.
    const bool usable = cond != nullptr && tc != nullptr && TypeChecker_is_expression_wellformed(tc, cond, nullptr) &&
                        SymbType_is_boolean(TypeChecker_get_expression_type(tc, cond, nullptr));
    if (!usable) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                            "Warning: the condition of alarm %s is not a boolean expression of the model: the "
                            "written alarm is never raised.\n",
                            synth_sprint(env, a->name).c_str());
      return ExprMgr_false(em);
    }
    // The condition becomes an actual parameter, evaluated in the enclosing module. Its symbols
    // therefore go to outer and add no formal parameters here.
    return over_params(cond, outer);
  };
  Node* global = atom(env, "global_enabled");
  Node* en_global = atom(env, "enable_global");
  Node* dis_global = atom(env, "disable_global");
  flag(global, en_global, dis_global);
  // The list is newest first, so walking it backwards gives the order in which the alarms were
  // added.
  for (auto it = self->alarms.rbegin(); it != self->alarms.rend(); ++it) {
    const std::string q = synth_sprint(env, (*it)->name);
    Node* enabled = atom(env, q + "_enabled");
    Node* en = atom(env, "enable_" + q);
    Node* dis = atom(env, "disable_" + q);
    Node* k = atom(env, "K" + q);
    flag(enabled, en, dis);
    // Alarm A1 becomes A1 := (KA1 & A1_enabled) & global_enabled, so clearing either flag masks it
    // while KA1 still holds.
    HrcNode_add_define(n, pair(atom(env, q), node(AND, node(AND, k, enabled), global)));
    for (Node* p : {en, dis, k}) HrcNode_add_formal_parameter(n, pair(p, nullptr));
    // Actual parameters follow the order of the formals en, dis, k. With enable and disable both
    // FALSE, the flag starts TRUE and the third transition constraint keeps it so.
    HrcNode_add_actual_parameter(n, pair(ExprMgr_false(em), nullptr));
    HrcNode_add_actual_parameter(n, pair(ExprMgr_false(em), nullptr));
    HrcNode_add_actual_parameter(n, pair(detection_of(*it, k), nullptr));
  }
  std::vector<Node*> defines;
  for (auto it = self->triggers.rbegin(); it != self->triggers.rend(); ++it) {
    // All trigger expressions are converted before any define is added, since the parameters below
    // need the complete set of used symbols. A trigger without an expression counts as TRUE.
    defines.push_back(over_params((*it)->expr != nullptr ? (*it)->expr : ExprMgr_true(em), used));
  }
  for (Node* s : used.symbols) {
    // Formal and actual share one name, as the enclosing module knows the symbol under the table's
    // name too. Recording it in outer makes that module provide it.
    HrcNode_add_formal_parameter(n, pair(names->name_of(s), nullptr));
    HrcNode_add_actual_parameter(n, pair(names->name_of(s), nullptr));
    outer.use(s);
  }
  // The caller receives the symbols of the alarm conditions and of the triggers together.
  if (params != nullptr) {
    for (Node* s : outer.symbols) params->use(s);
  }
  // A plan's trigger is active only while its alarm's flag and the global
  // flag are set, as in the Drosk component.
  std::size_t index = 0;
  // This must walk the triggers in the same direction as the loop that filled defines, because
  // index pairs the two.
  for (auto it = self->triggers.rbegin(); it != self->triggers.rend(); ++it, ++index) {
    FDIRConfTrigger* t = *it;
    const std::string name = synth_sprint(env, t->name);
    Node* e = defines[index];
    // Plan P1 over x with alarm A1 gives P1_TRIGGER := (x & A1_enabled) & global_enabled. If the
    // configuration lacks the alarm, only the global flag guards it; a trigger without a plan
    // stays unguarded.
    if (t->plan_spec != nullptr) {
      if (fdirconf_has_alarm(self, t->plan_spec)) e = node(AND, e, atom(env, t->plan_spec->alarm_name + "_enabled"));
      e = node(AND, e, global);
    }
    HrcNode_add_define(n, pair(atom(env, name + "_TRIGGER"), e));
  }
  HrcNode_add_formal_parameter(n, pair(en_global, nullptr));
  HrcNode_add_formal_parameter(n, pair(dis_global, nullptr));
  // Completion is bound to enable_global and start to disable_global, in the order of the two
  // formals above. Swapping them would invert the masking.
  HrcNode_add_actual_parameter(n, pair(node(DOT, atom(env, "myfr"), atom(env, "X_Recovery_completed")), nullptr));
  HrcNode_add_actual_parameter(n, pair(node(DOT, atom(env, "myfr"), atom(env, "X_Recovery_started")), nullptr));
  return n;
}

// Keep this in step with FDIRConf_to_hrc: a name newly declared there belongs here too, or the
// parameter table will not know that it is taken. Alarm A1 contributes A1, A1_enabled, enable_A1,
// disable_A1 and KA1.
std::vector<std::string> FDIRConf_local_names(FDIRConf* self) {
  std::vector<std::string> out = {"FDIRConf", "fdirconf", "global_enabled", "enable_global", "disable_global"};
  for (FDIRConfAlarm* a : self->alarms) {
    const std::string q = name_text(self, a->name, a->name_text);
    for (const std::string& n : {q, q + "_enabled", "enable_" + q, "disable_" + q, "K" + q}) out.push_back(n);
  }
  for (FDIRConfTrigger* t : self->triggers) out.push_back(name_text(self, t->name, t->name_text) + "_TRIGGER");
  return out;
}

// Prints the name and expression nodes, newest first, which is the reverse of the order in the
// generated module.
void FDIRConf_print(FDIRConf* self) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER);
  StreamMgr_print_output(s, "FDIRConf:\n-------\n");
  StreamMgr_print_output(s, "Alarms: \n");
  for (FDIRConfAlarm* a : self->alarms) {
    StreamMgr_print_output(s, "%s:=%s\n", synth_sprint(self->env, a->name).c_str(),
                           synth_sprint(self->env, a->expr).c_str());
  }
  StreamMgr_print_output(s, "Triggers: \n");
  for (FDIRConfTrigger* t : self->triggers) {
    StreamMgr_print_output(s, "%s:=%s\n", synth_sprint(self->env, t->name).c_str(),
                           synth_sprint(self->env, t->expr).c_str());
  }
}

// With underscore set, the caller's condition is changed in place, and FDIRConf_to_drosk relies on
// this for its port name. The alarm name is used as given: "x.y" with A1 returns "x_y and
// A1_monitor.enabled and global_monitor.enabled".
std::string fdirconf_monitor_guard(std::string& condition, const std::string& alarm, bool underscore) {
  if (underscore) {
    for (char& c : condition) {
      if (c == '.') c = '_';
    }
  }
  return condition + " and " + alarm + "_monitor.enabled and global_monitor.enabled";
}
