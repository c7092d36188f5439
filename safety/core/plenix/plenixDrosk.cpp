// The Plenix driver's results: the synthesised diagnoser and recoverers as
// Drosk components ("FD", "FR" and the whole "FDIR_PLENIX" with its
// configuration), the root change that plugs them into the user's model,
// the result FDIR specification (which alarms are diagnosable and which
// recoveries were planned, under which Drosk names) and the statistics.
#include <memory>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/drosk/droskStore.h"
#include "safety/core/plenix/IOUtil.h"
#include "safety/core/plenix/plenix.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"

namespace {

// Writes the synthesised FDIR out: Plenix_DroskFDIR checks that the synthesis results are there,
// has the builders make the components, lets plenix_build_fdir_component wire them and prints the
// outcome, while plenix_fill_result_xml writes the results as a specification file. The components
// are connected by port names, so a name made in one builder has to be spelled the same in the
// others. The builders share two values kept in the environment: the ports made from the task, and
// the statistics, in which they record the sizes of "FD" and "FR".
constexpr const char* kSource = "core/plenix/plenix";

std::string underscored(std::string s) {
  for (char& c : s) {
    if (c == '.') c = '_';
  }
  return s;
}

// Made on the first call and then kept in the environment, so the components are given the same
// feature objects. The task must be loaded by then: without one the list kept is empty, and
// nothing here builds it again.
SynthList<DroskFeature*>* accessibles_of(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_PLENIX_DROSK_ACCESSIBLES)) {
    PellumEnv_set_value(env, ENV_PLENIX_DROSK_ACCESSIBLES,
                        plenix_accessibles_create(env, spec_holder(env, SpecPackage::kPlenix)));
  }
  return static_cast<SynthList<DroskFeature*>*>(PellumEnv_get_value(env, ENV_PLENIX_DROSK_ACCESSIBLES));
}

// The accessible ports oldest first (the order of the task).
template <class F> void each_accessible(PellumEnv* env, F f) {
  SynthList<DroskFeature*>* ports = accessibles_of(env);
  for (auto it = ports->rbegin(); it != ports->rend(); ++it) f(*it);
}

DroskComponentImp* new_imp(const char* type, bool fdir) {
  return drosk_component_imp_create(drosk_component_type_create(type, "system", fdir), "Imp");
}

void add_port(DroskComponentType* t, const std::string& name, int kind, DroskDataType* type, const char* def,
              bool alarm) {
  drosk_component_type_add_feature(t, drosk_feature_create(name.c_str(), kind, type, def, alarm));
}

// Kind 0 joins data ports and kind 1 event ports. A null subcomponent stands for imp itself:
// connect(fr, 1, nullptr, "r_TRIGGER", "X_r", "trigger") passes an event from the port of fr down
// to the recoverer inside it.
void connect(DroskComponentImp* imp, int kind, const char* from_sub, const std::string& from, const char* to_sub,
             const std::string& to) {
  drosk_component_imp_add_connection(imp, kind, from_sub, from.c_str(), to_sub, to.c_str(), false);
}

SynthList<std::string> mode_names(PellumEnv* env, const std::vector<SynthAutomatonLoc*>& locs) {
  SynthList<std::string> names;
  for (SynthAutomatonLoc* l : locs) names.push_back(drosk_mode_name(env, synth_loc_id(l)));
  return names;
}

int modes_of(DroskComponentImp* imp) { return drosk_component_imp_get_modes_count(imp); }

}  // namespace

SynthList<DroskFeature*>* plenix_accessibles_create(PellumEnv* env, const PlenixSpecification* spec) {
  auto* ports = drosk_make<SynthList<DroskFeature*>>();
  if (spec == nullptr || spec->task == nullptr) return ports;
  for (const SpecText& obs : spec->task->observables) {
    const std::string name = underscored(drosk_name_from_smv(env, obs.value_or(""), false));
    // The type is asked for with the name as the task spells it; the port name has lost its dots
    // and may no longer read as the model's expression.
    DroskDataType* type = plenix_get_var_datatype(env, obs.value_or("").c_str());
    synth_push(*ports, drosk_feature_create(name.c_str(), DROSK_IN_DATA, type, nullptr, false));
  }
  for (const SpecEvent& ev : spec->task->events) {
    const std::string name = underscored(drosk_name_from_smv(env, ev.name.value_or(""), false));
    synth_push(*ports,
               drosk_feature_create(name.c_str(), ev.direction == 0 ? DROSK_OUT_EVENT : DROSK_IN_EVENT, nullptr,
                                    nullptr, false));
  }
  return ports;
}

// Maps the type of an expression: words become Int, booleans Bool, and an enumerated variable gets
// its own list of values. A compound expression of enumerated type is replaced by the first of its
// variables and tried again: if its one variable is s with the values on and off, the first round
// moves to s and the second returns on and off.
DroskDataType* plenix_get_var_datatype(PellumEnv* env, const char* name) {
  Node* e = synth_read_flat_expr(env, name);
  if (e == nullptr) {
    StreamMgr_print_output(streams_of(env), "WARNING: Cannot deduce the type of %s, defaulting to Bool\n", name);
    return drosk_datatype_get_bool(env);
  }
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  while (true) {
    SymbType* type = nullptr;
    Set_t vars = nullptr;
    // An error raised in the type check leaves type null, so none of the cases below matches and
    // the stop at the end of the round is reached.
    ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
      vars = Compile_get_expr_vars(st, e, nullptr);
    });
    const std::unique_ptr<Set, void (*)(Set*)> owned_vars(vars, Set_release);
    if (type != nullptr && SymbType_is_enum(type)) {
      if (SymbTable_is_symbol_var(st, e)) {
        SynthList<std::string> values;
        for (Node* v = SymbType_get_enum_type_values(SymbTable_get_var_type(st, e)); v != nullptr; v = cdr(v)) {
          synth_push(values, drosk_sprint_expr(env, car(v)));
        }
        return drosk_datatype_create_enum(values);
      }
      Set_Iterator_t it = Set_first_iter(vars);
      if (!Set_is_end_iter(it)) {
        e = static_cast<Node*>(Set_get_member(vars, it));
        continue;
      }
      StreamMgr_print_output(streams_of(env), "WARNING: Cannot deduce the type of %s, defaulting to Bool\n",
                             synth_sprint(env, e).c_str());
      return drosk_datatype_get_bool(env);
    }
    if (type != nullptr && SymbType_is_word(type)) return drosk_datatype_get_int(env);
    if (type != nullptr && SymbType_is_boolean(type)) return drosk_datatype_get_bool(env);
    if (type != nullptr) {
      const CString text(SymbType_sprint(type, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)));
      StreamMgr_print_output(streams_of(env), "%s", text != nullptr ? text.get() : "");
    }
    std::puts("Cannot convert the given variable type");
    Utils_stop_invalid_code(kSource, __LINE__, "plenix_get_var_datatype");
  }
}

// Copies the automaton and then gives K and KN annotations a boolean output that says in which
// modes they hold. For an alarm with K in location 1, KN in 2 and U in 3, the K port is true in
// the mode of 1 and false in those of 2 and 3; the KN port is true in 2 and false in 1 and 3.
DroskComponentImp* plenix_build_fd_component(PellumEnv* env, SynthFdir* fdir) {
  DroskComponentImp* imp = new_imp("FD", true);
  DroskComponentType* type = imp->type;
  SynthAutomaton* a = fdir->diagnoser->automaton;
  drosk_add_modes_from_automaton(env, imp, a);
  drosk_add_transitions_from_automaton(env, imp, a);
  drosk_add_mode_invariants_from_automaton(env, imp, a);
  const auto table = synth_annotation_locations(env, fdir->diagnoser);
  auto locations_of = [&](SynthAnnotation* n) {
    for (const auto& [annotation, locs] : table) {
      if (annotation == n) return locs;
    }
    return std::vector<SynthAutomatonLoc*>();
  };
  for (const auto& [n, locs] : table) {
    // U gets no port: its locations count as false for both K and KN below.
    if (n->kind == SYNTH_ANNOT_U) continue;
    add_port(type, n->name, DROSK_OUT_DATA, drosk_datatype_get_bool(env), "false", true);
    const SynthList<std::string> yes = mode_names(env, locs);
    if (!yes.empty()) drosk_component_imp_add_flow(imp, n->name.c_str(), "true", &yes);
    SynthAnnotation* other = n->kind == SYNTH_ANNOT_K ? n->alarm->annot_kn : n->alarm->annot_k;
    std::vector<SynthAutomatonLoc*> no_locs = locations_of(other);
    const std::vector<SynthAutomatonLoc*> u = locations_of(n->alarm->annot_u);
    no_locs.insert(no_locs.end(), u.begin(), u.end());
    const SynthList<std::string> no = mode_names(env, no_locs);
    if (!no.empty()) drosk_component_imp_add_flow(imp, n->name.c_str(), "false", &no);
  }
  each_accessible(env, [&](DroskFeature* f) {
    // The diagnoser only watches, so the events the FDIR sends out are kept off its type.
    if (f->kind != DROSK_OUT_EVENT) drosk_component_type_add_feature(type, f);
  });
  Plenix_get_stats(env)->fd_size = modes_of(imp);
  return imp;
}

// Kept apart from the implementation because mode 1 of Plenix_DroskFDIR needs the interface of
// "FR" with no recoverer inside.
DroskComponentType* plenix_build_fr_type(PellumEnv* env, SynthFdir* fdir) {
  DroskComponentType* type = drosk_component_type_create("FR", "system", true);
  each_accessible(env, [&](DroskFeature* f) { drosk_component_type_add_feature(type, f); });
  add_port(type, "X_Recovery_started", DROSK_OUT_EVENT, nullptr, nullptr, false);
  add_port(type, "X_Recovery_completed", DROSK_OUT_EVENT, nullptr, nullptr, false);
  if (fdir->spec != nullptr && fdir->spec->plan_specs != nullptr) {
    for (SynthPlanSpec* p : *fdir->spec->plan_specs) {
      // The same spelling, plan name and "_TRIGGER", is used where the recoverers and the
      // configuration are connected, so the three places change together.
      add_port(type, p->name + "_TRIGGER", DROSK_IN_EVENT, nullptr, nullptr, false);
    }
  }
  return type;
}

DroskComponentImp* plenix_build_fr_component(PellumEnv* env, SynthFdir* fdir) {
  DroskComponentImp* fr = drosk_component_imp_create(plenix_build_fr_type(env, fdir), "Imp");
  int size = 1;
  if (fdir->recoverers != nullptr) {
    for (SynthRecoverer* r : *fdir->recoverers) {
      SynthAutomaton* a = r->automaton;
      DroskComponentImp* sub = nullptr;
      // An automaton with a count of 1 is not translated; the ready-made trivial plan takes its
      // place. Its ports are not set here, which is why the connections below first ask whether
      // the port exists.
      if (synth_automaton_count(a) == 1) {
        sub = drosk_get_trivial_plan(env);
      } else {
        sub = new_imp(r->name.c_str(), true);
        drosk_add_modes_from_automaton(env, sub, a);
        drosk_add_transitions_from_automaton(env, sub, a);
        drosk_add_mode_invariants_from_automaton(env, sub, a);
        each_accessible(env, [&](DroskFeature* f) { drosk_component_type_add_feature(sub->type, f); });
        add_port(sub->type, "trigger", DROSK_IN_EVENT, nullptr, nullptr, false);
        add_port(sub->type, "X_Recovery_completed", DROSK_OUT_EVENT, nullptr, nullptr, false);
        add_port(sub->type, "X_Recovery_started", DROSK_OUT_EVENT, nullptr, nullptr, false);
        // Puts a waiting mode m0 in front of the plan. With initial mode a and transitions a to b
        // and b to a, the result is m0 to a on "trigger", a to b, and b to m0, so a plan that is
        // back at its start waits for the next trigger. The old initial mode is made an ordinary
        // one before m0 takes over its part.
        DroskMode* initial = drosk_component_imp_get_initial_mode(sub);
        const std::string old = initial != nullptr ? initial->name : std::string();
        if (initial != nullptr) initial->kind = DROSK_MODE;
        drosk_component_imp_add_initial_mode(sub, "m0");
        // Runs before the trigger transition is added: that one does end in the old initial mode
        // and would otherwise be turned into a loop on m0.
        for (DroskTransition* t : sub->transitions) {
          if (t->target == old) t->target = "m0";
        }
        drosk_component_imp_add_transition(sub, drosk_transition_create("m0", "trigger", nullptr, nullptr, old.c_str()));
        drosk_component_imp_add_transition(sub, drosk_transition_create("m0", nullptr, nullptr, nullptr, "m0"));
      }
      const std::string x = "X_" + r->name;
      drosk_component_imp_add_subcomponent(fr, x.c_str(), sub);
      each_accessible(env, [&](DroskFeature* p) {
        if (!drosk_component_type_has_feature(sub->type, p->name.c_str(), p->kind)) return;
        if (p->kind == DROSK_IN_DATA) connect(fr, 0, nullptr, p->name, x.c_str(), p->name);
        if (p->kind == DROSK_IN_EVENT) connect(fr, 1, nullptr, p->name, x.c_str(), p->name);
        if (p->kind == DROSK_OUT_EVENT) connect(fr, 1, x.c_str(), p->name, nullptr, p->name);
      });
      if (drosk_component_type_has_feature(sub->type, "trigger", DROSK_IN_EVENT)) {
        connect(fr, 1, nullptr, r->name + "_TRIGGER", x.c_str(), "trigger");
      }
      for (const char* port : {"X_Recovery_completed", "X_Recovery_started"}) {
        if (drosk_component_type_has_feature(sub->type, port, DROSK_OUT_EVENT)) {
          connect(fr, 1, x.c_str(), port, nullptr, port);
        }
      }
    }
  }
  // The recoverers sit side by side, so their mode counts multiply: two with 3 and 4 modes give
  // 12, and no recoverer gives 1.
  for (const auto& sub : fr->subcomponents) size *= modes_of(sub.second);
  Plenix_get_stats(env)->fr_size = size;
  return fr;
}

// A null part is left out together with its wiring, and without a configuration no pending changes
// are set either. With one, fdir->spec and its fdir_conf must exist, which Plenix_DroskFDIR checks
// beforehand.
DroskComponentImp* plenix_build_fdir_component(PellumEnv* env, SynthFdir* fdir, DroskComponentImp* conf,
                                               DroskComponentImp* fd, DroskComponentImp* fr) {
  DroskComponentImp* imp = new_imp("FDIR_PLENIX", true);
  DroskComponentType* type = imp->type;
  drosk_component_imp_add_bus(env, imp);
  each_accessible(env, [&](DroskFeature* f) { drosk_component_type_add_feature(type, f); });
  // The inputs of the FDIR passed on to a subcomponent (and, for "fr", its
  // outputs passed back).
  auto feed = [&](const char* sub, bool outputs_back) {
    each_accessible(env, [&](DroskFeature* p) {
      if (p->kind == DROSK_IN_DATA) connect(imp, 0, nullptr, p->name, sub, p->name);
      if (p->kind == DROSK_IN_EVENT) connect(imp, 1, nullptr, p->name, sub, p->name);
      if (outputs_back && p->kind == DROSK_OUT_EVENT) connect(imp, 1, sub, p->name, nullptr, p->name);
    });
  };
  if (fd != nullptr) {
    drosk_component_imp_add_subcomponent(imp, "fd", fd);
    feed("fd", false);
  }
  if (fr != nullptr) {
    drosk_component_imp_add_subcomponent(imp, "fr", fr);
    feed("fr", true);
  }
  if (conf == nullptr) return imp;
  drosk_component_imp_add_subcomponent(imp, "fdirconf", conf);
  feed("fdirconf", false);
  FDIRConf* c = fdir->spec->fdir_conf;
  if (fr != nullptr) {
    // Planned triggers are left out because their recovery is a predefined event of the user's
    // model, not a plan inside "fr"; the last loop leads them outside.
    for (FDIRConfTrigger* t : c->triggers) {
      if (t->planned) continue;
      const std::string name = synth_sprint(env, t->name);
      connect(imp, 1, "fdirconf", name + "_trigger_ev", "fr", name + "_TRIGGER");
    }
    connect(imp, 1, "fr", "X_Recovery_started", "fdirconf", "disable_global");
    connect(imp, 1, "fr", "X_Recovery_completed", "fdirconf", "enable_global");
  }
  if (fd != nullptr) {
    for (FDIRConfAlarm* a : c->alarms) {
      if (a->monitored) continue;
      const std::string name = synth_sprint(env, a->name);
      // The diagnoser's port has the name of its annotation, which therefore has to be "K"
      // followed by the alarm's name.
      connect(imp, 0, "fd", "K" + name, "fdirconf", name);
    }
  }
  // Connections with one end in the user's model cannot be added to imp, so they are collected in
  // the environment, with "myfdir" as the name of this component there.
  auto* pending = drosk_make<SynthList<DroskConnection*>>();
  PellumEnv_set_value(env, ENV_DROSK_PENDING_CHANGES, pending);
  auto pend = [&](int kind, const char* from_sub, const std::string& from, const char* to_sub, const std::string& to) {
    auto* p = drosk_make<DroskConnection>();
    p->kind = kind;
    p->source_sub = from_sub != nullptr ? from_sub : "";
    p->source_port = from;
    p->target_sub = to_sub != nullptr ? to_sub : "";
    p->target_port = to;
    synth_push(*pending, p);
  };
  // A monitored alarm A with the model expression e comes in by two steps: the pending connection
  // from e to myfdir.A, then the one from port A of the FDIR to fdirconf.A. The port defaults to
  // false.
  for (FDIRConfAlarm* a : c->alarms) {
    if (!a->monitored) continue;
    const std::string b = synth_sprint(env, a->name);
    add_port(type, b, DROSK_IN_DATA, drosk_datatype_get_bool(env), "false", false);
    connect(imp, 0, nullptr, b, "fdirconf", b);
    pend(0, nullptr, drosk_sprint_expr(env, FDIRConf_find_alarm_expr(c, a->name)), "myfdir", b);
  }
  // The way out mirrors this: for a planned trigger r the event r_trigger_ev goes from fdirconf to
  // the same-named port of the FDIR, and the pending connection carries it on to the predefined
  // event in the model.
  for (FDIRConfTrigger* t : c->triggers) {
    if (!t->planned) continue;
    const std::string b = synth_sprint(env, t->name);
    const std::string ev = b + "_trigger_ev";
    add_port(type, ev, DROSK_OUT_EVENT, nullptr, nullptr, false);
    connect(imp, 1, "fdirconf", ev, nullptr, ev);
    pend(1, "myfdir", ev, nullptr, drosk_sprint_expr(env, FDIRConf_find_trigger_event(c, t->name)));
  }
  return imp;
}

// Mode 0 writes the whole FDIR, mode 1 the FDIR with "FR" as an interface only, and mode 2 "FR" by
// itself, without configuration or root changes.
bool Plenix_DroskFDIR(PellumEnv* env, const char* path, int mode) {
  StreamMgr* s = streams_of(env);
  auto* fdir = PellumEnv_has_value(env, SYNTH_FDIR) ? static_cast<SynthFdir*>(PellumEnv_get_value(env, SYNTH_FDIR))
                                                    : nullptr;
  if (fdir == nullptr) {
    StreamMgr_print_error(s, "FDIR module not available!\n");
    return false;
  }
  if (mode < 0 || mode > 2) Utils_stop_invalid_code(kSource, __LINE__, "Plenix_DroskFDIR");
  // What each mode builds must exist: the diagnoser (modes 0 and 1), the
  // recoverers (modes 0 and 2), and a specification made by synth_parse_xml.
  if (fdir->spec == nullptr || fdir->spec->origin != SYNTH_ORIGIN_PLENIX || fdir->spec->fdir_conf == nullptr) {
    StreamMgr_print_error(s, "Error: the synthesis specification was not made by synth_parse_xml.\n");
    return false;
  }
  if (mode != 2 && fdir->diagnoser == nullptr) {
    StreamMgr_print_error(s, "Error: no diagnoser: run synth_FD first.\n");
    return false;
  }
  if (mode != 1 && fdir->recoverers == nullptr) {
    StreamMgr_print_error(s, "Error: no recoverers: run synth_FR first.\n");
    return false;
  }
  // Opened after the checks, so a refused call does not touch a file that is already there.
  SpecOutput out;
  if (!out.open(env, path)) return false;
  accessibles_of(env);
  if (mode == 2) {
    DroskComponentImp* fr = plenix_build_fr_component(env, fdir);
    drosk_print_component_imp(fr, out.get());
    drosk_print_component_recur(fr, out.get(), true);
    return out.close(env);
  }
  DroskComponentImp* conf = FDIRConf_to_drosk(fdir->spec->fdir_conf);
  DroskComponentImp* fd = plenix_build_fd_component(env, fdir);
  DroskComponentImp* fr = nullptr;
  if (mode == 0) {
    fr = plenix_build_fr_component(env, fdir);
  } else {
    // The trigger connections still need an "fr" to end in, so mode 1 gives the FDIR the type with
    // an empty implementation, marked as not to be printed.
    fr = drosk_component_imp_create(plenix_build_fr_type(env, fdir), "Imp");
    fr->not_printed = true;
  }
  DroskComponentImp* whole = plenix_build_fdir_component(env, fdir, conf, fd, fr);
  drosk_print_component_recur(whole, out.get(), false);
  DroskChangeList* list = drosk_changes_get_or_create(env);
  plenix_build_changes(env, whole, spec_holder(env, SpecPackage::kPlenix), list);
  return out.close(env);
}

// With update, the file at path is read, filled further and written back; without it, the result
// starts from a copy of the loaded specification. The diagnoser's results can so be written first
// and the recoverers' added later, as each half is filled in only when its synthesis result
// exists.
int plenix_fill_result_xml(PellumEnv* env, const char* path, bool update) {
  StreamMgr* s = streams_of(env);
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(env, SYNTH_FDIR));
  SpecHolder* holder = spec_holder(env, SpecPackage::kPlenix);
  std::unique_ptr<PlenixFdirSpec> result;
  if (update) {
    result = std::make_unique<PlenixFdirSpec>();
    result->env = env;
    if (PLENIX_parse_fdirspec_file(result.get(), path) != 0) {
      StreamMgr_print_error(s, "Error: the result file \"%s\" could not be read: it is left as it was.\n", path);
      return 1;
    }
  } else {
    if (holder->fdirspec == nullptr) {
      StreamMgr_print_error(s, "PLENIX Specification not available!\n");
      return 1;
    }
    // The names are translated in a copy, because the loaded specification must go on naming
    // things as the SMV model does.
    result.reset(PLENIX_copy_fdirspec(holder->fdirspec));
    auto rename = [&](SpecText& t, bool keep) {
      if (t.has_value()) t = drosk_name_from_smv(env, *t, keep);
    };
    for (SpecFdTableAlarm& a : result->fd_table) {
      rename(a.component, false);
      rename(a.fault, false);
      rename(a.observable, false);
      for (SpecCondition& c : a.conditions) {
        rename(c.observable, false);
        for (SpecParameter& p : c.parameters) rename(p.value, true);
      }
    }
    for (SpecFrTableAlarm& a : result->fr_table) {
      for (SpecRecoveryTarget& t : a.targets) {
        for (std::string& action : t.actions) action = drosk_name_from_smv(env, action, false);
      }
    }
    for (SpecTarget& t : result->targets) rename(t.spacecraft, true);
  }
  // The counts describe this result file: a second dump does not add to
  // the first one's.
  PlenixStats* stats = Plenix_get_stats(env);
  if (fdir->diagnoser != nullptr) spec_fill_alarm_results(env, fdir, result.get(), stats, false);
  if (fdir->recoverers != nullptr) {
    spec_fill_plan_results(result.get(), stats,
                           [&](const std::string& name) { return synth_fdir_has_recoverer(env, fdir, name.c_str()); });
  }
  // Opened only after the parse above: with update it is the same path, which has to be read
  // before it is opened for writing.
  SpecOutput out;
  if (!out.open(env, path)) return 1;
  PlenixSpecification only;
  // Here only borrows the specification for the printer. It still belongs to result, so the
  // pointer is taken out again before only is destroyed.
  only.fdirspec = result.get();
  PLENIX_print_fdirspec_file(env, &only, out.get());
  only.fdirspec = nullptr;
  return out.close(env) ? 0 : 1;
}

// Created on first use. The environment keeps the object until Plenix_Pkg_quit removes it at the
// final quit, so it outlives a reset of the model.
PlenixStats* Plenix_get_stats(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_PLENIX_STATS)) PellumEnv_set_value(env, ENV_PLENIX_STATS, new PlenixStats());
  return static_cast<PlenixStats*>(PellumEnv_get_value(env, ENV_PLENIX_STATS));
}

int Plenix_print_stats(PellumEnv* env, const char* path) { return spec_print_stats(env, Plenix_get_stats(env), path); }
