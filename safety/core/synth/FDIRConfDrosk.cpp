// The FDIR configuration as the Drosk component "FDIRConf": one boolean
// memory per alarm and one for the global flag, each alarm's output guarded
// by its flag and the global one, and each plan's trigger guarded by the
// flag of its alarm and the global one, as the SMV module guards them.
#include "checker/core/cinit/PellumEnv.h"
#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"

namespace {

std::string text_of(FDIRConf* self, Node* node, const std::string& text) {
  return self->string_keys != 0 ? text : synth_sprint(self->env, node);
}

}  // namespace

DroskComponentImp* FDIRConf_to_drosk(FDIRConf* self) {
  PellumEnv* env = self->env;
  DroskDataType* boolean = drosk_datatype_get_bool(env);
  DroskComponentType* type = drosk_component_type_create("FDIRConf", "system", true);
  DroskComponentImp* imp = drosk_component_imp_create(type, "Imp");
  // The only mode. The trigger transitions below start and end in it, so firing one leaves the
  // component's mode unchanged.
  drosk_component_imp_add_initial_mode(imp, "base");
  auto port = [&](const std::string& name, int kind, DroskDataType* t, const char* def, bool alarm) {
    drosk_component_type_add_feature(type, drosk_feature_create(name.c_str(), kind, t, def, alarm));
  };
  // A boolean memory with its enable and disable events and its output.
  auto memory = [&](const std::string& sub, const std::string& dis, const std::string& en, const std::string& out) {
    // A null component name in a connection means this component's own port: the two events run
    // inwards to the memory and its enabled value runs out. The output's default "true" agrees
    // with flags that start enabled.
    drosk_component_imp_add_subcomponent(imp, sub.c_str(), drosk_get_bool_memory(env));
    port(dis, DROSK_IN_EVENT, nullptr, nullptr, false);
    port(en, DROSK_IN_EVENT, nullptr, nullptr, false);
    port(out, DROSK_OUT_DATA, boolean, "true", false);
    drosk_component_imp_add_connection(imp, 1, nullptr, dis.c_str(), sub.c_str(), "disable_event", false);
    drosk_component_imp_add_connection(imp, 1, nullptr, en.c_str(), sub.c_str(), "enable_event", false);
    drosk_component_imp_add_connection(imp, 0, sub.c_str(), "enabled", nullptr, out.c_str(), false);
  };
  // The guards name this subcomponent in their text as global_monitor.enabled, so the name must
  // match fdirconf_monitor_guard.
  memory("global_monitor", "disable_global", "enable_global", "global_enabled");

  for (auto it = self->variables.rbegin(); it != self->variables.rend(); ++it) {
    FDIRConfVariable* v = *it;
    // Any type name other than "bool" is taken as an enumeration over the variable's listed
    // values, and its port gets no default.
    if (v->type_name == "bool") {
      port(v->name, DROSK_IN_DATA, boolean, "false", false);
    } else {
      port(v->name, DROSK_IN_DATA, drosk_datatype_create_enum(v->values), nullptr, false);
    }
  }
  for (auto it = self->alarms.rbegin(); it != self->alarms.rend(); ++it) {
    const std::string q = text_of(self, (*it)->name, (*it)->name_text);
    memory(q + "_monitor", "disable_" + q, "enable_" + q, q + "_enabled");
    // The guard call turns dots into underscores in its argument, so it works on a copy and runs
    // before the port is made. The port then has the very name the flow reads, while q keeps its
    // dots.
    std::string in = q;
    const std::string guard = fdirconf_monitor_guard(in, q, true);
    port(in, DROSK_IN_DATA, boolean, "false", false);
    port(q + "_out", DROSK_OUT_DATA, boolean, "false", true);
    // For alarm A1 the flow is A1_out := A1 and A1_monitor.enabled and global_monitor.enabled.
    drosk_component_imp_add_flow(imp, (q + "_out").c_str(), guard, nullptr);
  }
  for (auto it = self->triggers.rbegin(); it != self->triggers.rend(); ++it) {
    FDIRConfTrigger* t = *it;
    const std::string name = text_of(self, t->name, t->name_text);
    std::string cond = self->string_keys != 0 ? t->expr_text : drosk_sprint_expr(env, t->expr);
    // A null plan fails this test, so plan_spec is read only when it exists. A plan whose alarm is
    // not configured gets the global guard alone, and a trigger without a plan gets none.
    if (fdirconf_has_alarm(self, t->plan_spec)) {
      cond = fdirconf_monitor_guard(cond, t->plan_spec->alarm_name, true);
    } else if (t->plan_spec != nullptr) {
      cond += " and global_monitor.enabled";
    }
    port(name + "_TRIGGER", DROSK_OUT_DATA, boolean, "false", false);
    drosk_component_imp_add_flow(imp, (name + "_TRIGGER").c_str(), cond, nullptr);
    // Each trigger is offered twice: as a boolean that follows the condition, and as an event sent
    // by a transition guarded by that boolean.
    port(name + "_trigger_ev", DROSK_OUT_EVENT, nullptr, nullptr, false);
    drosk_component_imp_add_transition(imp, drosk_transition_create("base", (name + "_trigger_ev").c_str(),
                                                                     (name + "_TRIGGER").c_str(), nullptr, "base"));
  }
  if (PellumEnv_has_value(env, "ENV_PLENIX_DROSK_ACCESSIBLES")) {
    auto* ports = static_cast<SynthList<DroskFeature*>*>(PellumEnv_get_value(env, "ENV_PLENIX_DROSK_ACCESSIBLES"));
    if (ports != nullptr) {
      for (DroskFeature* f : *ports) {
        // Ports left in the environment under this key are added as they are, the same objects and
        // not copies, except for outgoing events.
        if (f->kind != DROSK_OUT_EVENT) drosk_component_type_add_feature(type, f);
      }
    }
  }
  return imp;
}
