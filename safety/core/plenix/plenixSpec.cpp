// The Plenix synthesis specification: the model cleaning that turns boolean
// expressions named as task observables and events into variables of their
// own, and the build of the synthesis specification (observables,
// controllables, alarms from the FD table's monitor conditions, recovery
// plans from the FR table's targets over the mission's phases and modes,
// and the FDIR configuration with the predefined alarms and recoveries).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/plenix/plenix.h"
#include "safety/core/synth/FDIRConf.h"

namespace {

// An expression of the model and what the cleaning needs to know of it.
struct ExprFacts {
  Node* expr = nullptr;
  bool all_state = true;
  bool any_input = false;
  bool no_vars = true;
  bool is_bool_var = false;
  bool is_bool = false;
};

// The facts of a task name read as an expression of the model; false (the
// reader's message printed, and one naming the task entry) when it does not
// read: a broken model or a name it lacks makes the cleaning fail.
bool facts_of(PellumEnv* env, const std::string& text, const char* what, ExprFacts* out) {
  ExprFacts& f = *out;
  f.expr = synth_read_flat_expr(env, text.c_str());
  if (f.expr == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: the task %s \"%s\" is not an expression of the model.\n", what,
                          text.c_str());
    return false;
  }
  SymbTable* st = symbols_of(env);
  Set_t vars = nullptr;
  SymbType* type = nullptr;
  // Caught so that a failing type check merely leaves type null, which makes both boolean facts
  // false; the variables are collected first and still count.
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    vars = Compile_get_expr_vars(st, f.expr, nullptr);
    type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), f.expr, nullptr);
  });
  const std::unique_ptr<Set, void (*)(Set*)> owned_vars(vars, Set_release);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* v = static_cast<Node*>(Set_get_member(vars, it));
    f.no_vars = false;
    if (!SymbTable_is_symbol_state_var(st, v)) f.all_state = false;
    if (SymbTable_is_symbol_input_var(st, v)) f.any_input = true;
  }
  f.is_bool = type != nullptr && SymbType_is_boolean(type);
  f.is_bool_var = SymbTable_is_symbol_var(st, f.expr) && f.is_bool;
  return true;
}

// The quotes are part of the name and hold the text together: the expression a & b gives "a &
// b_synth" with its quotes, one name in spite of the spaces.
std::string synth_name_of(const std::string& name) { return "\"" + name + "_synth\""; }

// Writes the hierarchy as SMV to path; false after a message.
bool dump_hierarchy(PellumEnv* env, HrcNode* root, const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: cannot open file \"%s\" for writing.\n", path);
    return false;
  }
  HrcDumper* dumper = HrcDumperSmv_create(env, out);
  const bool done =
      ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { Hrc_dump_hierarchy(root, dumper); });
  std::fflush(out);
  // The dumper gives up the stream before it is destroyed: this function closes it and counts a
  // failed close as a failed write.
  dumper->out = nullptr;
  HrcDumper_destroy(dumper);
  const bool closed = std::fclose(out) == 0;
  if (!done || !closed) StreamMgr_print_error(streams_of(env), "Error: cannot write file \"%s\".\n", path);
  return done && closed;
}

// A mission text as an expression over state variables, or null after a
// warning.
Node* mission_expr(PellumEnv* env, const SpecText& text, const char* what) {
  Node* e = nullptr;
  if (synth_parse_expr_state(env, text.value_or("").c_str(), &e) == 0) return e;
  StreamMgr_print_error(streams_of(env),
                        "Warning: the %s \"%s\" is not an expression over state variables: ignored.\n", what,
                        text.value_or("").c_str());
  return nullptr;
}

template <class Map, class Key> Node* lookup(const Map& map, const Key& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// The plan specification of one recovery target (the steps shared by the
// synthesised and the predefined recoveries).
SynthPlanSpec* plan_spec_of(PellumEnv* env, const PlenixMissionConds& conds, SynthSpec* synth,
                            const SpecFrTableAlarm& alarm, const SpecRecoveryTarget& t) {
  ExprMgr* em = exprs_of(env);
  const std::string phase = t.phase.value_or("");
  const std::string mode = t.op_mode.value_or("");
  const std::string target_mode = t.target_mode.value_or("");
  const std::string alarm_name = alarm.name.value_or("");
  Node* combination = lookup(conds.combinations, std::make_pair(phase, mode));
  // For a target in phase P that leads from mode A to mode B, the trigger is the alarm together
  // with the definition of (P, A), and init joins that definition with A's own condition. The goal
  // joins the definition of (P, B), B's condition and the target configuration, and the phase
  // condition of P is handed on as invar.
  Node* trigger = ExprMgr_and_nil(em, Compile_make_atom(env, alarm_name.c_str()), combination);
  Node* init = ExprMgr_and_nil(em, combination, lookup(conds.op_modes, mode));
  Node* goal = ExprMgr_and_nil(em, lookup(conds.combinations, std::make_pair(phase, target_mode)),
                               lookup(conds.op_modes, target_mode));
  goal = ExprMgr_and_nil(em, goal, lookup(conds.targets, t.target_configuration.value_or("")));
  Node* invar = lookup(conds.phases, phase);
  SynthAccessibles* acc = synth->accessibles;
  // A target that lists actions may use only those: it gets accessibles of its own, with the same
  // observables and just these controllables. Otherwise it shares those of the whole
  // specification, which must therefore be set in synth before this is called.
  if (!t.actions.empty()) {
    acc = SynthAccessibles_create();
    acc->input_observables = synth->accessibles->input_observables;
    acc->state_observables = synth->accessibles->state_observables;
    for (const std::string& action : t.actions) synth_add_controllable(env, acc, action.c_str());
  }
  return SynthPlanSpec_create(env, spec_plan_name(alarm_name, t).c_str(), trigger, init, goal, invar, alarm_name.c_str(),
                              acc);
}

}  // namespace

// Works on a copy of the hierarchy: an expression that needs it is given a new boolean variable,
// defined to be equal to it, and the task entry is renamed to that variable. The copy is written
// next to the input file with the ending .clean, the system is reset, and "go" builds the model
// again from that file. The synthesis can then observe or control the expression as a plain
// variable.
bool plenix_clean_model(PellumEnv* env) {
  SpecHolder* holder = spec_holder(env, SpecPackage::kPlenix);
  StreamMgr* s = streams_of(env);
  if (holder->task == nullptr || !PellumEnv_has_value(env, ENV_HRC_HIERARCHY) ||
      CompileStatus_get_flatten_hierarchy(env) == 0) {
    StreamMgr_print_error(s, "Error: no task and model to clean.\n");
    return false;
  }
  // A copy: every parse below sets the input file aside and back.
  const char* input_text = get_input_file(env);
  // Not counted as a failure: the path of the cleaned file is derived from the input file, so
  // without one the model is used as it is.
  if (input_text == nullptr) {
    StreamMgr_print_error(s, "Error: the model was not read from a file: it is not cleaned.\n");
    return true;
  }
  const std::string input = input_text;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ExprMgr* em = exprs_of(env);
  std::unique_ptr<HrcNode, void (*)(HrcNode*)> owned_copy(
      HrcNode_copy_recur(PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY)), HrcNode_destroy_recur);
  HrcNode* copy = owned_copy.get();
  Node* boolean = NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr);
  std::set<std::string> added;  // the variables made so far
  for (SpecText& obs : holder->task->observables) {
    const std::string name = obs.value_or("");
    ExprFacts f;
    if (!facts_of(env, name, "observable", &f)) return false;
    // An observable such as s & t over state variables is replaced; a boolean variable, a
    // non-boolean expression and one that reads an input are left as they are. A boolean constant
    // passes the test too, since no variable speaks against all_state.
    if (!(f.all_state && !f.is_bool_var && f.is_bool)) continue;
    const std::string fresh = synth_name_of(name);
    obs = fresh;
    if (!added.insert(fresh).second) continue;  // listed twice: one variable
    Node* var = Compile_make_atom(env, fresh.c_str());
    HrcNode_add_state_variable(copy, NodeMgr_new_node(nm, CONS, var, boolean));
    // As an invariant this makes the variable equal to the expression in every state, which is
    // possible because the expression has no input variables.
    HrcNode_add_invar_expr(copy, ExprMgr_iff(em, f.expr, var));
  }
  for (SpecEvent& ev : holder->task->events) {
    const std::string name = ev.name.value_or("");
    ExprFacts f;
    if (!facts_of(env, name, "event", &f)) return false;
    // To be replaced, an event needs at least one input variable or no variables at all. One over
    // state variables alone keeps its name and gets this message, as does a plain boolean
    // variable.
    if (!((f.any_input || f.no_vars) && !f.is_bool_var && f.is_bool)) {
      StreamMgr_print_output(s, "Not cleaning: ev->name = %s\n", name.c_str());
      continue;
    }
    const std::string fresh = synth_name_of(name);
    // Recovery actions refer to events by their text, so those with exactly this text are renamed
    // too; otherwise they would still name the expression instead of the new variable.
    if (holder->fdirspec != nullptr) {
      for (SpecFrTableAlarm& a : holder->fdirspec->fr_table) {
        for (SpecRecoveryTarget& t : a.targets) {
          for (std::string& action : t.actions) {
            if (action == name) action = fresh;
          }
        }
      }
    }
    ev.name = fresh;
    if (!added.insert(fresh).second) continue;
    Node* var = Compile_make_atom(env, fresh.c_str());
    HrcNode_add_input_variable(copy, NodeMgr_new_node(nm, CONS, var, boolean));
    // Inputs belong to a transition and may not appear in an invariant, so this definition goes
    // into the transition relation.
    HrcNode_add_trans_expr(copy, ExprMgr_iff(em, f.expr, var));
  }
  const std::string cleaned = input + ".clean";
  set_input_file(env, cleaned.c_str());
  if (!dump_hierarchy(env, copy, cleaned.c_str())) return true;
  // The copy is made of this model's nodes: it goes before the reset.
  owned_copy.reset();
  // The flag only makes Plenix_Pkg_quit report that the specification is kept. Whether the loaded
  // files are freed is decided there by PellumCore_is_final_quit.
  PellumEnv_set_flag(env, "PLENIX_KEEP_SPEC", true);
  PellumCore_reset(env);
  PellumEnv_remove_flag(env, "PLENIX_KEEP_SPEC");
  if (Cmd_execute_line_guarded(env, "go") != 0) {
    StreamMgr_print_error(s, "Error in CommandExecute: compilation error\n");
  }
  return true;
}

// The order of the steps counts: the default for modes relies on the configurations read before
// it, and the phases are built from the finished mode conditions. For combinations, modes and
// targets, a later readable entry with the same key replaces the earlier one.
PlenixMissionConds plenix_build_mission_conds(PellumEnv* env, const PlenixSpecification* spec) {
  PlenixMissionConds c;
  ExprMgr* em = exprs_of(env);
  if (spec->mission != nullptr) {
    const SpecMission& m = *spec->mission;
    for (const SpecPhaseOpModeCombination& comb : m.combinations) {
      Node* e = mission_expr(env, comb.definition, "combination definition");
      if (e != nullptr) c.combinations[{comb.phase.value_or(""), comb.op_mode.value_or("")}] = e;
    }
    for (const SpecConfiguration& conf : m.configurations) {
      Node* e = mission_expr(env, conf.spacecraft, "configuration");
      for (const std::string& mode : conf.op_modes) {
        if (e != nullptr) c.op_modes[mode] = e;
      }
    }
    // A mode without a readable configuration asks nothing of the spacecraft, so its condition is
    // TRUE.
    for (const std::string& mode : m.op_modes) {
      if (c.op_modes.count(mode) == 0) c.op_modes[mode] = ExprMgr_true(em);
    }
    for (const SpecPhaseOpModeCombination& comb : m.combinations) {
      const std::string phase = comb.phase.value_or("");
      // A phase allows each of its modes: with the combinations (P, A) and (P, B), the condition
      // of P grows from FALSE to A's and then to A's or B's. A combination with an unreadable
      // definition counts here as well, because this loop reads the mission and not the map. A
      // mode without a condition adds nothing.
      Node* so_far = c.phases.count(phase) != 0 ? c.phases[phase] : ExprMgr_false(em);
      Node* mode = lookup(c.op_modes, comb.op_mode.value_or(""));
      c.phases[phase] = mode != nullptr ? ExprMgr_or(em, so_far, mode) : so_far;
    }
  }
  if (spec->fdirspec != nullptr) {
    for (const SpecTarget& t : spec->fdirspec->targets) {
      Node* e = mission_expr(env, t.spacecraft, "target spacecraft");
      if (e != nullptr) c.targets[t.id.value_or("")] = e;
    }
  }
  return c;
}

bool plenix_alarm_expr_from_condition(PellumEnv* env, const SpecCondition& cond, int conditions_in_alarm,
                                      std::map<int, std::map<int, std::string>>& known, std::string* text) {
  text->clear();
  std::map<int, std::string>& values = known[cond.type];
  for (const SpecParameter& p : cond.parameters) values[p.number] = p.value.value_or("");
  const std::string obs = cond.observable.value_or("");
  // True when the numbers are exactly 0 and 1: {0} lacks one and {0, 1, 2} has one too many.
  auto only_0_and_1 = [&] {
    for (const auto& [number, value] : values) {
      if (number != 0 && number != 1) return false;
    }
    return values.count(0) != 0 && values.count(1) != 0;
  };
  switch (cond.type) {
    case 1:
      StreamMgr_print_error(streams_of(env), "Conditions of type 1 (sampled period) not supported. Skipping...\n");
      return true;
    case 3:
      StreamMgr_print_error(streams_of(env), "Conditions of type 3 (filtering error) not supported. Skipping...\n");
      return true;
    case 2:
      // This type compares two parameter values and does not use the observable: x as number 0 and
      // y as number 1 give (x = y). It is refused in an alarm with a single condition.
      if (conditions_in_alarm < 2 || !only_0_and_1()) return false;
      *text = "(" + values[0] + " = " + values[1] + ")";
      return true;
    case 4:
      // Parameter 0 is the lower limit and parameter 1 the upper one: for the observable t with 10
      // and 90 the text is (t < 10) | (t > 90), true outside the range.
      if (!only_0_and_1()) return false;
      *text = "(" + obs + " < " + values[0] + ") | (" + obs + " > " + values[1] + ")";
      return true;
    case 5: {
      std::string list;
      // Takes this condition's own parameters, not the gathered ones. The values a and b first
      // make "a, b, "; the last comma is then blanked, and the text says that the observable is
      // neither of the two.
      for (const SpecParameter& p : cond.parameters) list += p.value.value_or("") + ", ";
      const std::size_t comma = list.rfind(',');
      if (comma != std::string::npos) list[comma] = ' ';
      *text = "!(" + obs + " in {" + list + "})";
      return true;
    }
    default:
      // An unknown type is a fault of the file: the alarm is not converted.
      std::puts("Unsupported condition type");
      return false;
  }
}

SynthList<SynthPlanSpec*>* plenix_build_plan_specs(PellumEnv* env, const PlenixSpecification* spec,
                                                  const PlenixMissionConds& conds, SynthSpec* synth) {
  auto* list = new SynthList<SynthPlanSpec*>();
  if (spec->fdirspec == nullptr) return list;
  for (const SpecFrTableAlarm& a : spec->fdirspec->fr_table) {
    if (a.enabled != 1) continue;
    for (const SpecRecoveryTarget& t : a.targets) {
      // Targets with a predefined recovery are left to
      // plenix_add_predefined_alarms_and_recoveries, which makes the opposite test, so a target of
      // an enabled alarm is taken by just one of the two.
      if (t.predefined_recovery.has_value() && !t.predefined_recovery->empty()) continue;
      list->push_back(plan_spec_of(env, conds, synth, a, t));
    }
  }
  return list;
}

void plenix_add_predefined_alarms_and_recoveries(PellumEnv* env, const PlenixSpecification* spec, FDIRConf* conf,
                                                 const PlenixMissionConds& conds, SynthSpec* synth) {
  if (spec->fdirspec == nullptr) return;
  for (const SpecFdTableAlarm& a : spec->fdirspec->fd_table) {
    // These are the enabled rows that the alarm loop in Plenix_build_synthesis_specification
    // passes over: no alarm is synthesised for them, and the configuration is given the predefined
    // one instead.
    if (a.enabled != 1 || !a.predefined_alarm.has_value() || a.predefined_alarm->empty()) continue;
    FDIRConf_add_monitored_alarm(conf, Compile_make_atom(env, a.name.value_or("").c_str()),
                                 Compile_make_atom(env, a.predefined_alarm->c_str()));
  }
  for (const SpecFrTableAlarm& a : spec->fdirspec->fr_table) {
    if (a.enabled != 1) continue;
    for (const SpecRecoveryTarget& t : a.targets) {
      if (!t.predefined_recovery.has_value() || t.predefined_recovery->empty()) continue;
      // The plan specification supplies the name and the trigger and goes into the configuration
      // along with the predefined recovery. It is not added to synth->plan_specs, the list of
      // plans to be synthesised.
      SynthPlanSpec* p = plan_spec_of(env, conds, synth, a, t);
      FDIRConf_add_planned_trigger(conf, Compile_make_atom(env, p->name.c_str()), p->trigger,
                                   Compile_make_atom(env, t.predefined_recovery->c_str()), p);
    }
  }
}

SynthSpec* Plenix_build_synthesis_specification(PellumEnv* env, PlenixSpecification* spec) {
  StreamMgr* s = streams_of(env);
  SynthSpec* synth = SynthSpec_create();
  synth->asynchronous = 1;
  // Plenix_DroskFDIR refuses a specification with another origin.
  synth->origin = SYNTH_ORIGIN_PLENIX;
  synth->split_initial = true;
  synth->source_spec = spec;
  if (PellumEnv_has_value(env, ENV_BDD_FSM)) synth->fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  if (PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) synth->hierarchy = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  SynthAccessibles* acc = SynthAccessibles_create();
  if (spec->task != nullptr) {
    for (const SpecText& obs : spec->task->observables) {
      const int r = synth_add_observable(env, acc, obs.value_or("").c_str());
      if (r != 0) {
        StreamMgr_print_output(s, "obs->name: %s is not a valid observable (%d) - Skipped\n", obs.value_or("").c_str(),
                               r);
      }
    }
    for (const SpecEvent& ev : spec->task->events) {
      // An event of direction 0 is only controlled and one of direction 1 only observed; with
      // another value it is offered to both lists.
      if (ev.direction == 0) continue;
      if (synth_add_observable(env, acc, ev.name.value_or("").c_str()) != 0) {
        StreamMgr_print_output(s, "ev->name: %s is not a valid observable - Skipped\n", ev.name.value_or("").c_str());
      }
    }
    for (const SpecEvent& ev : spec->task->events) {
      if (ev.direction == 1) continue;
      if (synth_add_controllable(env, acc, ev.name.value_or("").c_str()) != 0) {
        StreamMgr_print_output(s, "ev->name: %s is not valid - Skipped\n", ev.name.value_or("").c_str());
      }
    }
  }
  // Set before the plans are built, because plan_spec_of reads the accessibles from synth.
  synth->accessibles = acc;
  const PlenixMissionConds conds = plenix_build_mission_conds(env, spec);

  auto* alarms = new SynthList<SynthAlarmSpec*>();
  if (spec->fdirspec != nullptr) {
    for (const SpecFdTableAlarm& a : spec->fdirspec->fd_table) {
      if (a.enabled != 1 || (a.predefined_alarm.has_value() && !a.predefined_alarm->empty())) continue;
      const std::string name = a.name.value_or("");
      std::string remembered;
      if (SynthAlarmSpec* old = synth_find_alarm_by_name(*alarms, name.c_str())) {
        remembered = synth_sprint(env, old->condition);
        synth_remove_alarm(env, alarms, name.c_str(), nullptr, 0, 0);
      }
      std::string text;
      if (!a.conditions.empty()) {
        std::map<int, std::map<int, std::string>> known;
        bool ok = true;
        for (const SpecCondition& c : a.conditions) {
          std::string part;
          if (!plenix_alarm_expr_from_condition(env, c, static_cast<int>(a.conditions.size()), known, &part)) {
            ok = false;
            break;
          }
          // A skipped condition leaves the rest of the alarm standing. If all of them are skipped,
          // as with conditions of type 1 alone, the text stays empty and the row is given up
          // below.
          if (part.empty()) continue;
          text = text.empty() ? part : "(" + text + ") & " + part;
        }
        if (!ok || text.empty()) {
          StreamMgr_print_error(s, "Error converting conditions for alarm %s. Skipping.\n", name.c_str());
          continue;
        }
      } else {
        // Without conditions, the row's fault itself serves as the alarm condition.
        text = a.fault.value_or("");
      }
      // Rows with the same name are joined into one alarm: p from an earlier row and q from this
      // one give (q) | (p). The brackets keep each condition whole whatever operators it has.
      if (!remembered.empty()) text = "(" + text + ") | (" + remembered + ")";
      synth_add_alarm(env, alarms, name.c_str(), text.c_str(), SYNTH_ALARM_O, 0);
    }
  }
  synth->alarms = alarms;
  synth->plan_specs = plenix_build_plan_specs(env, spec, conds, synth);
  // The alarms and plans to be synthesised are in synth by now; the predefined ones are added to
  // the configuration afterwards.
  synth->fdir_conf = Synth_build_fdirconf(env, synth);
  plenix_add_predefined_alarms_and_recoveries(env, spec, synth->fdir_conf, conds, synth);
  return synth;
}
