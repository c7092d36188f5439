// The Yorl specification side: the system-to-TFPG translation (system
// observables in, TFPG discrepancies and the system mode out), the
// synthesis specification (alarms over failure-mode activations, recovery
// plans over the mission's phases and modes) and the timed TFPG diagnoser
// as the Drosk component "FD" behind the translation.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/synthInt.h"
#include "safety/core/yorl/yorl.h"

namespace {

// Swaps one character for another throughout a copy; the caller's string is untouched. Used here
// to turn dotted system names into names with underscores, so "a.b" becomes "a_b".
std::string replaced(std::string s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
  return s;
}

// An association with no kind counts as a non-mode one, because the missing value is read as the
// empty string.
bool is_mode(const SpecTfpgAssoc& a) { return a.kind.value_or("") == "TfpgMode"; }

const std::vector<SpecTfpgAssoc>& assocs_of(const YorlSpecification* spec) {
  // The empty list is static because the function returns a reference: a local one would be gone
  // by the time the caller loops over it.
  static const std::vector<SpecTfpgAssoc> kNone;
  return spec->tfpg_assoc != nullptr ? spec->tfpg_assoc->assocs : kNone;
}

// Whether a task observable stands for a TFPG discrepancy (not the timed
// variable, not the system mode).
bool is_discrepancy(const YorlSpecification* spec, const std::string& obs) {
  return obs != "system_mode" && !(spec->timed_var.has_value() && obs == *spec->timed_var);
}

// The TFPG modes in file order, each once.
std::vector<std::string> mode_ids(const YorlSpecification* spec) {
  // Duplicates are judged after the dots are replaced, so "m.a" and "m_a" give a single entry. The
  // position of the first occurrence is kept.
  std::vector<std::string> ids;
  for (const SpecTfpgAssoc& a : assocs_of(spec)) {
    if (!is_mode(a)) continue;
    const std::string id = replaced(a.id.value_or(""), '.', '_');
    bool seen = false;
    for (const std::string& i : ids) seen = seen || i == id;
    if (!seen) ids.push_back(id);
  }
  return ids;
}

DroskDataType* enum_of(const std::vector<std::string>& values) {
  SynthList<std::string> list(values.begin(), values.end());
  return drosk_datatype_create_enum(list);
}

// A null subcomponent name stands for a port of the enclosing component itself; otherwise the name
// must be that of a subcomponent added to imp.
void connect(DroskComponentImp* imp, int kind, const char* from_sub, const std::string& from, const char* to_sub,
             const std::string& to) {
  drosk_component_imp_add_connection(imp, kind, from_sub, from.c_str(), to_sub, to.c_str(), false);
}

// The features of a type, oldest first.
std::vector<DroskFeature*> features_of(DroskComponentType* t) { return {t->features.rbegin(), t->features.rend()}; }

// A condition text as an expression: an atom holding the text, or (in
// recovery-only mode) the text read over state variables; null when it
// does not read.
Node* condition_of(PellumEnv* env, const std::string& text, bool recovery_only) {
  if (!recovery_only) return Compile_make_atom(env, text.c_str());
  Node* e = nullptr;
  if (synth_parse_expr_state(env, text.c_str(), &e) == 0) return e;
  StreamMgr_print_error(streams_of(env), "Warning: the condition \"%s\" is not an expression over state variables: ignored.\n",
                        text.c_str());
  return nullptr;
}

// Uses find rather than operator[], which would insert a null entry for an unknown key and make
// later count() tests on the map succeed wrongly. Null therefore means that no condition is
// recorded under the key.
template <class Map> Node* lookup(const Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

// Cuts a name down to the part between "node_" and the activation suffix: "sc.node_n1.is_active"
// gives "n1", and with underscore set so does "sc_node_n1_is_active". Without "node_" the result
// starts at the beginning, and without the suffix it runs to the end. Both spellings must yield
// the same name, because the bridge's output ports are named from the dotted form and later
// connected using the underscored one.
std::string yorl_strip_activation_name(const std::string& name, bool underscore) {
  const std::size_t node = name.find("node_");
  // 5 is the length of "node_". The suffix is searched from this point on, so an earlier
  // occurrence of it cannot produce an end before the start.
  const std::size_t from = node == std::string::npos ? 0 : node + 5;
  const std::size_t to = name.find(underscore ? "_is_active" : ".is_active", from);
  return name.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string yorl_strip_enum_prefix(const std::string& text) {
  std::string s = text;
  // The search resumes where the prefix was erased, and each pass shortens the text by five
  // characters, so the loop ends. "mode = enum:safe" becomes "mode = safe".
  for (std::size_t at = s.find("enum:"); at != std::string::npos; at = s.find("enum:", at)) s.erase(at, 5);
  return s;
}

// Collects the translation as plain text: inputs from the system observables, outputs from the
// task observables that are discrepancies, and the mode names as one comma-separated string.
// Missing sections of the specification just leave their part empty; yorl_sys2tfpg_check is what
// reports them.
std::unique_ptr<YorlSys2TFPG> yorl_sys2tfpg_create(PellumEnv* /*env*/, const YorlSpecification* spec) {
  auto r = std::make_unique<YorlSys2TFPG>();
  if (spec->sys_obs != nullptr) {
    for (const SpecSysObservable& o : spec->sys_obs->observables) {
      r->inputs.push_back({replaced(o.name.value_or(""), '.', '_'), o.type.value_or(""), o.values});
    }
  }
  if (spec->task != nullptr) {
    for (const SpecText& obs : spec->task->observables) {
      if (!is_discrepancy(spec, obs.value_or(""))) continue;
      // The expression starts empty and stays so when no association has this id. The id is
      // compared as written in the file, before any dots are replaced.
      YorlSys2TFPGOutput out{yorl_strip_activation_name(obs.value_or(""), false), ""};
      for (const SpecTfpgAssoc& a : assocs_of(spec)) {
        if (a.id.value_or("") != out.name) continue;
        out.expr = yorl_strip_enum_prefix(replaced(a.expr.value_or(""), '.', '_'));
        // The first association with a matching id wins; later ones for the same discrepancy are
        // not looked at.
        break;
      }
      r->outputs.push_back(out);
    }
  }
  for (const SpecTfpgAssoc& a : assocs_of(spec)) {
    // Every name is followed by a comma, so two modes give "nominal,safe,". The reader in
    // yorl_build_sys2tfpg_component tolerates the trailing comma.
    if (is_mode(a)) r->mode_type += a.id.value_or("") + ",";
  }
  r->mode_type = replaced(r->mode_type, '.', '_');
  return r;
}

// Compares a translation with the specification it should come from, stopping at the first
// mismatch with one message and false. It needs both the task and the associations, whereas
// yorl_sys2tfpg_create runs without them.
bool yorl_sys2tfpg_check(PellumEnv* env, const YorlSpecification* spec, const YorlSys2TFPG* r) {
  StreamMgr* s = streams_of(env);
  if (spec->task == nullptr || spec->tfpg_assoc == nullptr) {
    StreamMgr_print_error(s, "Error: the task file and the tfpg-drosk assoc file are not loaded.\n");
    return false;
  }
  for (const YorlSys2TFPGInput& in : r->inputs) {
    bool found = false;
    // With no system observables loaded, any input port is reported as unknown; a translation
    // without inputs still passes this loop.
    if (spec->sys_obs != nullptr) {
      for (const SpecSysObservable& o : spec->sys_obs->observables) {
        // Both the name and the type must agree, and the observable's name gets the same dot
        // replacement that was used when the port was created.
        found = found || (replaced(o.name.value_or(""), '.', '_') == in.name && o.type.value_or("") == in.type);
      }
    }
    if (!found) {
      StreamMgr_print_error(s, "Error: the input port %s is not contained in the system observables.\n", in.name.c_str());
      return false;
    }
  }
  for (const YorlSys2TFPGOutput& out : r->outputs) {
    // An enum prefix still present here means the expression was not put through
    // yorl_strip_enum_prefix.
    if (out.expr.find("enum:") != std::string::npos) {
      StreamMgr_print_error(s, "Error: The output port '%s' is associated to a not-valid expression.", out.name.c_str());
      return false;
    }
    bool found = false;
    for (const SpecTfpgAssoc& a : assocs_of(spec)) {
      found = found || (a.id.value_or("") == out.name && replaced(a.expr.value_or(""), '.', '_') == out.expr &&
                        !is_mode(a));
    }
    if (!found) {
      StreamMgr_print_error(s, "Error: the output port %s is not contained in the tfpg-drosk associations.\n",
                            out.name.c_str());
      return false;
    }
  }
  if (r->mode_type.find("enum:") != std::string::npos) {
    StreamMgr_print_error(s, "Error: the 'system mode' has not been properly built.\n");
    return false;
  }
  return true;
}

// Turns the textual translation into a component whose ports are driven only by flows: one boolean
// output per discrepancy and one enumeration output for the system mode. The inputs, outputs and
// mode list come from r, but the mode conditions are read again from spec, so both arguments must
// describe the same specification.
DroskComponentImp* yorl_build_sys2tfpg_component(PellumEnv* env, const YorlSys2TFPG* r,
                                                 const YorlSpecification* spec) {
  DroskComponentType* type = drosk_component_type_create("Sys2TFPG", "system", true);
  DroskComponentImp* imp = drosk_component_imp_create(type, "Imp");
  drosk_component_imp_add_initial_mode(imp, "base");
  DroskDataType* boolean = drosk_datatype_get_bool(env);
  for (const YorlSys2TFPGInput& in : r->inputs) {
    const bool is_bool = in.type == "bool";
    // Any type other than "bool" is treated as an enumeration over the observable's listed values,
    // and such a port gets no default value, while a boolean one starts at "false".
    drosk_component_type_add_feature(type, drosk_feature_create(in.name.c_str(), DROSK_IN_DATA,
                                                                is_bool ? boolean : enum_of(in.values),
                                                                is_bool ? "false" : nullptr, false));
  }
  for (const YorlSys2TFPGOutput& out : r->outputs) {
    drosk_component_type_add_feature(type, drosk_feature_create(out.name.c_str(), DROSK_OUT_DATA, boolean, "false", false));
  }
  std::vector<std::string> modes;
  for (std::size_t at = 0; at < r->mode_type.size();) {
    // When no comma is left, the end of the string closes the last name. Empty pieces are dropped:
    // "nominal,safe," gives exactly two modes, and the step past the comma ends the loop.
    std::size_t comma = r->mode_type.find(',', at);
    if (comma == std::string::npos) comma = r->mode_type.size();
    if (comma > at) modes.push_back(r->mode_type.substr(at, comma - at));
    at = comma + 1;
  }
  drosk_component_type_add_feature(type, drosk_feature_create(r->mode_port.c_str(), DROSK_OUT_DATA, enum_of(modes),
                                                              nullptr, false));
  for (const YorlSys2TFPGOutput& out : r->outputs) {
    drosk_component_imp_add_flow(imp, out.name.c_str(), out.expr, nullptr);
  }
  // Each mode's condition (the conditions of one mode joined by "or"), and
  // the modes newest first.
  std::vector<std::pair<std::string, std::string>> conditions;
  // Conditions stay in file order while this list holds each mode id once, with the latest new id
  // in front; it fixes the order of the case branches below.
  std::vector<std::string> order;
  for (const SpecTfpgAssoc& a : assocs_of(spec)) {
    if (!is_mode(a)) continue;
    const std::string id = a.id.value_or("");
    const std::string c = yorl_strip_enum_prefix(a.expr.value_or(""));
    bool found = false;
    for (auto& [k, d] : conditions) {
      if (k != id) continue;
      found = true;
      // A mode listed twice with conditions "x" and "y" ends up with "x or y". An empty condition
      // collected so far is replaced rather than joined, which avoids a text starting with " or ".
      d = d.empty() ? c : d + " or " + c;
    }
    if (!found) {
      conditions.emplace_back(id, c);
      order.insert(order.begin(), id);
    }
  }
  // Without mode associations no flow is written for the mode port; order.front() below also
  // relies on the list not being empty.
  if (!order.empty()) {
    // For nominal with "p = 0" followed by safe with "p = 1", the text becomes "case p = 1: safe;
    // p = 0: nominal otherwise safe end". The mode first seen last in the file is both the first
    // branch and the fallback.
    std::string text = "case ";
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::string cond;
      for (const auto& [k, d] : conditions) {
        if (k == order[i]) cond = d;
      }
      text += (i > 0 ? "; " : "") + replaced(cond, '.', '_') + ": " + order[i];
    }
    text += " otherwise " + order.front() + " end";
    drosk_component_imp_add_flow(imp, r->mode_port.c_str(), text, nullptr);
  }
  return imp;
}

// Builds the specification in dependency order: accessibles first, then the named conditions for
// combinations, modes, phases and targets, then alarms, and last the plans, which look all of
// these up. With recovery_only set no alarms are built, and conditions are parsed over state
// variables instead of being wrapped in atoms. The result keeps the spec pointer in source_spec,
// so spec must outlive any use of it.
SynthSpec* yorl_build_fd_spec(PellumEnv* env, YorlSpecification* spec, bool recovery_only) {
  StreamMgr* s = streams_of(env);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SynthSpec* synth = SynthSpec_create();
  synth->origin = SYNTH_ORIGIN_YORL;
  synth->source_spec = spec;
  synth->asynchronous = 1;
  synth->observation = SYNTH_OBS_CURRENT;
  synth->split_initial = false;
  // The state machine and the hierarchy are attached only if the environment already holds them;
  // otherwise the fields keep what SynthSpec_create gave them.
  if (PellumEnv_has_value(env, ENV_BDD_FSM)) synth->fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  if (PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) synth->hierarchy = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  SynthAccessibles* acc = SynthAccessibles_create();
  synth->accessibles = acc;
  if (recovery_only) {
    if (spec->fdirspec != nullptr) {
      // In recovery-only mode the controllables come from the recovery specification and no
      // observables are registered.
      for (const std::string& c : spec->fdirspec->fdir_controllables) synth_add_controllable(env, acc, c.c_str());
    }
  } else if (spec->task != nullptr) {
    for (const SpecText& obs : spec->task->observables) {
      // A refused observable is reported and skipped, so one bad name in the task does not stop
      // the build.
      const int r = synth_add_observable(env, acc, obs.value_or("").c_str());
      if (r != 0) {
        StreamMgr_print_output(s, "obs->name: %s is not a valid observable (%d) - Skipped\n", obs.value_or("").c_str(), r);
      }
    }
    for (const SpecEvent& ev : spec->task->events) {
      // Direction 0 makes an event controllable only and direction 1 observable only; any other
      // value passes both tests and registers the event in both roles.
      if (ev.direction != 0 && synth_add_observable(env, acc, ev.name.value_or("").c_str()) != 0) {
        StreamMgr_print_output(s, "ev->name: %s is not a valid observable - Skipped\n", ev.name.value_or("").c_str());
      }
    }
    for (const SpecEvent& ev : spec->task->events) {
      if (ev.direction != 1 && synth_add_controllable(env, acc, ev.name.value_or("").c_str()) != 0) {
        StreamMgr_print_output(s, "ev->name: %s is not valid - Skipped\n", ev.name.value_or("").c_str());
      }
    }
  }
  std::map<std::string, Node*> combinations, modes, phases, targets;
  if (spec->mission != nullptr) {
    for (const SpecPhaseOpModeCombination& c : spec->mission->combinations) {
      std::string def = yorl_strip_enum_prefix(c.definition.value_or(""));
      if (!recovery_only) def = replaced(def, '.', '_');
      Node* e = condition_of(env, def, recovery_only);
      // The key joins phase and mode with three underscores, and the plan section must build its
      // keys the same way to find these entries. A later combination for the same pair replaces
      // the earlier one.
      const std::string key = c.phase.value_or("") + "___" + c.op_mode.value_or("");
      if (e != nullptr) combinations[key] = e;
    }
    for (const SpecConfiguration& conf : spec->mission->configurations) {
      Node* c = condition_of(env, conf.spacecraft.value_or(""), recovery_only);
      if (c == nullptr) continue;
      for (const std::string& mode : conf.op_modes) {
        Node* old = lookup(modes, mode);
        // A mode named by several configurations holds in any of them: configurations c1 and c2
        // that both list "safe" give safe = c1 | c2.
        modes[mode] = old == nullptr ? c : ExprMgr_or(em, old, c);
      }
    }
    for (const std::string& mode : spec->mission->op_modes) {
      // A declared mode that got no condition from the configurations is unconstrained. This must
      // come after the configuration loop, or true would be or-ed into every mode condition and
      // swallow it.
      if (modes.count(mode) == 0) modes[mode] = ExprMgr_true(em);
    }
    for (const SpecPhaseOpModeCombination& c : spec->mission->combinations) {
      const std::string phase = c.phase.value_or("");
      Node* m = lookup(modes, c.op_mode.value_or(""));
      // A phase is the disjunction of the modes it is combined with, starting from false:
      // combinations with nominal and safe give false | nominal | safe. A mode without an entry
      // adds nothing, and the modes map must be complete by now.
      Node* old = phases.count(phase) != 0 ? phases[phase] : ExprMgr_false(em);
      phases[phase] = m != nullptr ? ExprMgr_or(em, old, m) : old;
    }
  }
  if (spec->fdirspec != nullptr) {
    for (const SpecTarget& t : spec->fdirspec->targets) {
      Node* c = condition_of(env, t.spacecraft.value_or(""), recovery_only);
      if (c != nullptr) targets[t.id.value_or("")] = c;
    }
  }
  if (!recovery_only) {
    auto* alarms = new SynthList<SynthAlarmSpec*>();
    if (spec->fdirspec != nullptr) {
      for (const SpecFdTableAlarm& a : spec->fdirspec->fd_table) {
        // Disabled rows and rows naming a predefined alarm are left out.
        if (a.enabled == 0 || (a.predefined_alarm.has_value() && !a.predefined_alarm->empty())) continue;
        const std::string name = a.name.value_or("");
        std::string t = "failuremode_" + a.observable.value_or("") + ".is_active";
        // Monitor conditions belong to the other front end: the alarm is
        // left out, and the others are built.
        if (!a.conditions.empty()) {
          StreamMgr_print_error(s, "In YORL we do not handle predefined conditions! The alarm %s is skipped.\n",
                                name.c_str());
          continue;
        }
        // Several rows may share an alarm name, and they merge into one alarm. Rows for f1 and
        // then f2 give "(failuremode_f2.is_active) | (...)", where the second part is the printed
        // condition from f1. The old condition is printed before its alarm is removed, and the
        // removal comes before the new alarm is added under the same name.
        if (SynthAlarmSpec* old = synth_find_alarm_by_name(*alarms, name.c_str())) {
          t = "(" + t + ") | (" + synth_sprint(env, old->condition) + ")";
          synth_remove_alarm(env, alarms, name.c_str(), nullptr, 0, 0);
        }
        synth_add_alarm(env, alarms, name.c_str(), t.c_str(), SYNTH_ALARM_O, 0);
      }
    }
    synth->alarms = alarms;
  }
  auto* plans = new SynthList<SynthPlanSpec*>();
  if (spec->fdirspec != nullptr) {
    for (const SpecFrTableAlarm& a : spec->fdirspec->fr_table) {
      if (a.enabled == 0) continue;
      const std::string alarm = a.name.value_or("");
      for (const SpecRecoveryTarget& t : a.targets) {
        if (t.predefined_recovery.has_value() && !t.predefined_recovery->empty()) continue;
        const std::string phase = t.phase.value_or("");
        const std::string mode = t.op_mode.value_or("");
        const std::string target_mode = t.target_mode.value_or("");
        const std::string name = spec_plan_name(alarm, t);
        // Null when the mission has no usable definition for this phase and mode, so the
        // conjunctions below can receive a null operand.
        Node* comb = lookup(combinations, phase + "___" + mode);
        Node* trigger = ExprMgr_and_nil(em, Compile_make_atom(env, alarm.c_str()), comb);
        Node* mode_cond = lookup(modes, mode);
        // An unknown starting mode makes the initial condition false, unlike an unknown target
        // mode, which is passed on as null in the goal.
        Node* init = ExprMgr_and_nil(em, comb, mode_cond != nullptr ? mode_cond : ExprMgr_false(em));
        Node* goal = ExprMgr_and_nil(em, lookup(combinations, phase + "___" + target_mode), lookup(modes, target_mode));
        goal = ExprMgr_and_nil(em, goal, lookup(targets, t.target_configuration.value_or("")));
        // Plans without their own action list all point to the one accessibles object that the
        // specification holds, so a change to it affects every one of them.
        SynthAccessibles* pacc = acc;
        if (!t.actions.empty()) {
          // A recovery with listed actions gets its own object: it takes over the common
          // observables, but its controllables are only those actions.
          pacc = SynthAccessibles_create();
          pacc->input_observables = acc->input_observables;
          pacc->state_observables = acc->state_observables;
          for (const std::string& action : t.actions) synth_add_controllable(env, pacc, action.c_str());
        }
        synth_push(*plans, SynthPlanSpec_create(env, name.c_str(), trigger, init, goal, lookup(phases, phase),
                                                alarm.c_str(), pacc));
      }
    }
  }
  synth->plan_specs = plans;
  return synth;
}

// Wraps the diagnoser automaton as subcomponent "tfpg_fd", puts the translation in front of it as
// "sys2tfpg", and wires both into the outer "FD" component. System observables enter FD, pass
// through the bridge as discrepancies and the system mode, drive the automaton, and leave as one
// output per alarm. Returns null after an error message if a needed input is absent.
DroskComponentImp* yorl_build_fd_component(PellumEnv* env, SynthFdir* fdir, const YorlSpecification* spec) {
  StreamMgr* s = streams_of(env);
  // The order matters: fdir->spec is tested before its alarms are read. Alarms are null for a
  // specification built in recovery-only mode, unless SynthSpec_create sets them.
  if (fdir->diagnoser == nullptr || fdir->spec == nullptr || fdir->spec->alarms == nullptr || spec->task == nullptr ||
      spec->tfpg_assoc == nullptr) {
    StreamMgr_print_error(s, "Error: the fault detection needs the diagnoser (synth_FD), its alarms, the task and "
                             "the tfpg-drosk assoc files (yorl_parse_xml without -r).\n");
    return nullptr;
  }
  DroskComponentImp* fd = drosk_component_imp_create(drosk_component_type_create("FD", "system", true), "Imp");
  DroskComponentImp* tfpg = drosk_component_imp_create(drosk_component_type_create("TFPG_FD", "system", true), "Imp");
  DroskComponentType* ttype = tfpg->type;
  SynthAutomaton* a = fdir->diagnoser->automaton;
  // Modes, transitions and invariants are taken from the automaton before the clock is added,
  // since the loops below rewrite the invariants and guards already present.
  drosk_add_modes_from_automaton(env, tfpg, a);
  drosk_add_transitions_from_automaton(env, tfpg, a);
  drosk_add_mode_invariants_from_automaton(env, tfpg, a);
  DroskDataType* boolean = drosk_datatype_get_bool(env);
  const auto table = synth_annotation_locations(env, fdir->diagnoser);
  // An annotation absent from the table yields an empty list, which later means that no flow is
  // written for it.
  auto locations_of = [&](SynthAnnotation* n) {
    for (const auto& [annotation, locs] : table) {
      if (annotation == n) return locs;
    }
    return std::vector<SynthAutomatonLoc*>();
  };
  auto modes_of = [&](const std::vector<SynthAutomatonLoc*>& locs) {
    SynthList<std::string> names;
    for (SynthAutomatonLoc* l : locs) names.push_back(drosk_mode_name(env, synth_loc_id(l)));
    return names;
  };
  for (const auto& [n, locs] : table) {
    // The U annotations get no port of their own; their locations serve below as places where the
    // other outputs are false.
    if (n->kind == SYNTH_ANNOT_U) continue;
    drosk_component_type_add_feature(ttype, drosk_feature_create(n->name.c_str(), DROSK_OUT_DATA, boolean, "false", true));
    const SynthList<std::string> yes = modes_of(locs);
    if (!yes.empty()) drosk_component_imp_add_flow(tfpg, n->name.c_str(), "true", &yes);
    // An output must be false wherever its annotation does not hold. For a K annotation that is
    // the KN and U locations of the same alarm; for the other kind it is K and U.
    std::vector<SynthAutomatonLoc*> no = locations_of(n->kind == SYNTH_ANNOT_K ? n->alarm->annot_kn : n->alarm->annot_k);
    const std::vector<SynthAutomatonLoc*> u = locations_of(n->alarm->annot_u);
    no.insert(no.end(), u.begin(), u.end());
    const SynthList<std::string> nos = modes_of(no);
    // A flow is added only for a non-empty mode list, as with the true case above.
    if (!nos.empty()) drosk_component_imp_add_flow(tfpg, n->name.c_str(), "false", &nos);
  }
  for (const SpecText& obs : spec->task->observables) {
    if (!is_discrepancy(spec, obs.value_or(""))) continue;
    const std::string port = replaced(obs.value_or(""), '.', '_');
    drosk_component_type_add_feature(ttype, drosk_feature_create(port.c_str(), DROSK_IN_DATA, boolean, "false", false));
  }
  // The values are the distinct mode ids with dots replaced, and the port name must match the one
  // used in the final connection.
  drosk_component_type_add_feature(ttype, drosk_feature_create("system_mode", DROSK_IN_DATA, enum_of(mode_ids(spec)),
                                                               nullptr, false));
  const std::string rate = spec->sampling_rate.value_or("");
  drosk_component_imp_add_data_subcomponent(tfpg, "delay", drosk_datatype_get_clock(env));
  for (DroskMode* m : tfpg->modes) {
    // Bounds the stay in every mode by the sampling rate. With a rate of 10, "x" becomes "delay <=
    // 10 and (x)"; the parentheses keep an "or" inside the old invariant from escaping the bound.
    m->invariant = m->has_invariant ? "delay <= " + rate + " and (" + m->invariant + ")\n" : "delay <= " + rate;
    m->has_invariant = true;
  }
  if (spec->timed_var.has_value()) {
    for (DroskTransition* t : tfpg->transitions) {
      // Only transitions on the timed variable are tied to the clock. With a rate of 10 the guard
      // needs delay >= 10 while the invariant allows at most 10, so they fire at exactly 10.
      if (t->event != *spec->timed_var) continue;
      t->guard = t->guard.empty() ? "delay >= " + rate : "delay >= " + rate + " and (" + t->guard + ")";
      // The reset comes first, followed by any effect the transition already had; without it the
      // clock would stay at its bound and no further time could pass.
      t->effect = t->effect.empty() ? "delay := 0" : "delay := 0 ; " + t->effect;
      // The event is dropped once the clock drives the transition, so it no longer waits for an
      // outside signal. The comparison with the timed variable has to happen before this.
      t->event.clear();
    }
  }
  yorl_get_stats(env)->fd_size = drosk_component_imp_get_modes_count(tfpg);
  drosk_component_imp_add_subcomponent(fd, "tfpg_fd", tfpg);
  // The temporary translation lives until this call returns, which suffices because the builder
  // only reads it.
  DroskComponentImp* bridge = yorl_build_sys2tfpg_component(env, yorl_sys2tfpg_create(env, spec).get(), spec);
  drosk_component_imp_add_subcomponent(fd, "sys2tfpg", bridge);
  drosk_component_imp_add_bus(env, fd);
  // Each input of the bridge is repeated on FD with the same name and type and passed straight
  // through.
  for (DroskFeature* q : features_of(bridge->type)) {
    if (q->kind != DROSK_IN_DATA) continue;
    drosk_component_type_add_feature(fd->type, drosk_feature_create(q->name.c_str(), DROSK_IN_DATA, q->type, nullptr, false));
    connect(fd, 0, nullptr, q->name, "sys2tfpg", q->name);
  }
  // Walks the alarms from the back of the list, so the output ports are added in the reverse of
  // list order.
  for (auto it = fdir->spec->alarms->rbegin(); it != fdir->spec->alarms->rend(); ++it) {
    SynthAlarmSpec* alarm = *it;
    drosk_component_type_add_feature(fd->type,
                                     drosk_feature_create(alarm->name.c_str(), DROSK_OUT_DATA, boolean, nullptr, true));
    // Relies on the K annotation's port being named "K" plus the alarm name, so alarm "A1" is fed
    // from "KA1".
    connect(fd, 0, "tfpg_fd", "K" + alarm->name, nullptr, alarm->name);
  }
  for (DroskFeature* q : features_of(ttype)) {
    // The type test leaves out the enumeration port system_mode, which has no discrepancy name to
    // strip and is connected separately after the loop.
    if (q->kind != DROSK_IN_DATA || q->type != boolean) continue;
    // An automaton port "sc_node_n1_is_active" is fed by the bridge output "n1", hence the
    // underscored form of the stripping.
    connect(fd, 0, "sys2tfpg", yorl_strip_activation_name(q->name, true), "tfpg_fd", q->name);
  }
  connect(fd, 0, "sys2tfpg", "system_mode", "tfpg_fd", "system_mode");
  return fd;
}
