// The Yorl model side: the text-mode FDIR configuration over the mission's
// phases and modes, the recovery component "FR" with one subcomponent per
// timed plan, the whole "YORL_FDIR" wiring fault detection, configuration
// and recovery, its Drosk text, the root change, the result file and the
// statistics.
#include <memory>
#include <set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"
#include "safety/core/yorl/IOUtil.h"
#include "safety/core/yorl/yorl.h"
#include "safety/core/yorl/yorlFR.h"

namespace {

std::string replaced(std::string s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
  return s;
}

// Kind 0 joins data ports and kind 1 event ports. A null subcomponent name stands for the
// enclosing component itself.
void connect(DroskComponentImp* imp, int kind, const char* from_sub, const std::string& from, const char* to_sub,
             const std::string& to) {
  drosk_component_imp_add_connection(imp, kind, from_sub, from.c_str(), to_sub, to.c_str(), false);
}

// Gives the features back to front in a vector of its own, so a component type may gain features
// while a caller walks the result.
std::vector<DroskFeature*> features_of(DroskComponentType* t) { return {t->features.rbegin(), t->features.rend()}; }

DroskFeature* feature(DroskComponentType* t, const std::string& name) {
  return drosk_component_type_find_feature(t, name.c_str());
}

// A port of L between the component and one of its subcomponents, by kind.
void pass(DroskComponentImp* imp, DroskFeature* c, const char* sub) {
  // Inputs run from the component down to the subcomponent and output events run back up; the port
  // has the same name on both sides. Other kinds, such as output data, are not connected.
  switch (c->kind) {
    case DROSK_IN_DATA: connect(imp, 0, nullptr, c->name, sub, c->name); break;
    case DROSK_IN_EVENT: connect(imp, 1, nullptr, c->name, sub, c->name); break;
    case DROSK_OUT_EVENT: connect(imp, 1, sub, c->name, nullptr, c->name); break;
    default: break;
  }
}

}  // namespace

// Builds the text-mode configuration: alarms from the enabled rows of the detection table,
// condition pairs from the mission, variables from the observables, and then one trigger for each
// alarm with each pair. Two alarms and three pairs give six triggers. A missing part of the
// specification just leaves its list empty.
FDIRConfPtr yorl_fdirconf_create(PellumEnv* env, const YorlSpecification* spec) {
  FDIRConfPtr owner(FDIRConf_create(env));
  FDIRConf* c = owner.get();
  if (spec->fdirspec != nullptr) {
    for (const SpecFdTableAlarm& a : spec->fdirspec->fd_table) {
      if (a.enabled != 1) continue;
      const std::string name = a.name.value_or("");
      bool known = false;
      for (FDIRConfAlarm* x : c->alarms) known = known || x->name_text == name;
      // The table can name the same alarm in several rows; the first enabled one creates it and
      // the others are ignored.
      if (known) continue;
      auto* alarm = new FDIRConfAlarm();
      alarm->name = Compile_make_atom(env, name.c_str());
      alarm->name_text = name;
      alarm->expr_text = "true";
      synth_push(c->alarms, alarm);
    }
  }
  if (spec->mission != nullptr) {
    for (const SpecPhaseOpModeCombination& m : spec->mission->combinations) {
      // The key joins phase and mode with three underscores. The check below builds it the same
      // way, so the two must change together.
      synth_push(c->name_pairs,
                 std::make_pair(m.phase.value_or("") + "___" + m.op_mode.value_or(""),
                                replaced(yorl_strip_enum_prefix(m.definition.value_or("")), '.', '_')));
    }
  }
  if (spec->sys_obs != nullptr) {
    for (const SpecSysObservable& o : spec->sys_obs->observables) {
      SynthList<std::string> values(o.values.begin(), o.values.end());
      FDIRConf_add_variable(c, replaced(o.name.value_or(""), '.', '_').c_str(),
                            replaced(o.type.value_or(""), '.', '_').c_str(), values);
    }
  }
  // Marks names and expressions as plain text. The check accepts only this value, and the printing
  // code chooses the text fields by it.
  c->string_keys = 1;
  for (FDIRConfAlarm* a : c->alarms) {
    std::string alarm = a->name_text;
    for (const auto& [key, expr] : c->name_pairs) {
      // For alarm a1 with phase p and mode "m 1" the key is "p___m 1" and the trigger becomes
      // a1___p___m_1, because spaces are replaced after joining.
      const std::string name = replaced(alarm + "_" + "__" + key, ' ', '_');
      const std::string cond = fdirconf_monitor_guard(alarm, alarm, true) + " and " + expr;
      auto* t = new FDIRConfTrigger();
      t->name_text = name;
      t->expr_text = cond;
      synth_push(c->triggers, t);
    }
  }
  return owner;
}

// Stops at the first problem with a message and false. It compares the component generated from
// the configuration with the ports the wiring needs, and then the condition pairs with the
// mission.
bool yorl_fdirconf_check(PellumEnv* env, const YorlSpecification* spec, FDIRConf* c) {
  StreamMgr* s = streams_of(env);
  if (c->string_keys == 0) {
    StreamMgr_print_error(s, "Error: There are some SMV expressions contained in the FDIR.\n");
    return false;
  }
  if (c->string_keys != 1) {
    StreamMgr_print_error(s, "Error: The type of some expressions is unknown.\n");
    return false;
  }
  DroskComponentType* type = FDIRConf_to_drosk(c)->type;
  struct Port {
    const char* name;
    int kind;
  };
  for (const Port& p : {Port{"disable_global", DROSK_IN_EVENT}, Port{"enable_global", DROSK_IN_EVENT},
                        Port{"global_enabled", DROSK_OUT_DATA}}) {
    if (!drosk_component_type_has_feature(type, p.name, p.kind)) {
      StreamMgr_print_error(s, "Error: the port '%s' is required but not contained.\n", p.name);
      return false;
    }
  }
  for (FDIRConfAlarm* a : c->alarms) {
    // An alarm named a1 needs the events disable_a1 and enable_a1 and the data outputs a1_enabled
    // and a1_out, each with exactly the listed kind.
    const std::string n = a->name_text;
    const std::pair<std::string, int> ports[] = {{"disable_" + n, DROSK_IN_EVENT},
                                                 {"enable_" + n, DROSK_IN_EVENT},
                                                 {n + "_enabled", DROSK_OUT_DATA},
                                                 {n + "_out", DROSK_OUT_DATA}};
    for (const auto& [name, kind] : ports) {
      if (!drosk_component_type_has_feature(type, name.c_str(), kind)) {
        StreamMgr_print_error(s, "Error: the port %s is required but not contained in the FDIR.\n", name.c_str());
        return false;
      }
    }
  }
  if (spec->mission != nullptr) {
    for (const SpecPhaseOpModeCombination& m : spec->mission->combinations) {
      const std::string key = m.phase.value_or("") + "___" + m.op_mode.value_or("");
      bool found = false;
      for (const auto& pair : c->name_pairs) found = found || pair.first == key;
      if (!found) {
        StreamMgr_print_error(s, "Error: there is no expression for pair <%s, %s>\n", m.phase.value_or("").c_str(),
                              m.op_mode.value_or("").c_str());
        return false;
      }
    }
  }
  return true;
}

// In text mode the text fields are printed directly; otherwise the expression nodes are turned
// into text first. An alarm without text is shown as true.
void yorl_fdirconf_print(PellumEnv* env, FDIRConf* c) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "FDIRConf:\n-------\n");
  StreamMgr_print_output(s, "Alarms: \n");
  for (FDIRConfAlarm* a : c->alarms) {
    const std::string name = c->string_keys != 0 ? a->name_text : synth_sprint(env, a->name);
    // The conditions of the text mode are the true constant.
    const std::string expr = c->string_keys != 0 ? (a->expr_text.empty() ? "true" : a->expr_text) : synth_sprint(env, a->expr);
    StreamMgr_print_output(s, "\t%s := %s\n", name.c_str(), expr.c_str());
  }
  StreamMgr_print_output(s, "PhaseMode maps: \n");
  for (const auto& [k, e] : c->name_pairs) StreamMgr_print_output(s, "\tname: %s, expr: %s\n", k.c_str(), e.c_str());
  StreamMgr_print_output(s, "Observables: \n");
  for (FDIRConfVariable* v : c->variables) {
    StreamMgr_print_output(s, "\tname: %s, type: %s\n", v->name.c_str(), v->type_name.c_str());
  }
  StreamMgr_print_output(s, "Recoveries: \n");
  for (FDIRConfTrigger* t : c->triggers) {
    const std::string name = c->string_keys != 0 ? t->name_text : synth_sprint(env, t->name);
    const std::string expr = c->string_keys != 0 ? t->expr_text : synth_sprint(env, t->expr);
    StreamMgr_print_output(s, "\tname: %s, expr: %s\n", name.c_str(), expr.c_str());
  }
}

// Builds the recovery component and, when complete is set, wraps it with fault detection and
// configuration. The result is null only if the detection component cannot be built, which is
// tested before any recovery part is created.
DroskComponentImp* yorl_build_fr_component(PellumEnv* env, SynthFdir* fdir, const YorlSpecification* spec,
                                           bool complete) {
  const SynthList<DroskFeature*> l = YORL_get_controllable_ports(env, spec);
  FDIRConfPtr conf;
  DroskComponentImp* conf_imp = nullptr;
  DroskComponentImp* fd = nullptr;
  if (complete) {
    conf = yorl_fdirconf_create(env, spec);
    conf_imp = FDIRConf_to_drosk(conf.get());
    fd = yorl_build_fd_component(env, fdir, spec);
    if (fd == nullptr) return nullptr;
  }
  DroskComponentType* fr_type = drosk_component_type_create("FR", "system", true);
  for (DroskFeature* c : l) drosk_component_type_add_feature(fr_type, c);
  drosk_component_type_add_feature(fr_type, drosk_feature_create("X_Recovery_started", DROSK_OUT_EVENT, nullptr, nullptr, false));
  drosk_component_type_add_feature(fr_type,
                                   drosk_feature_create("X_Recovery_completed", DROSK_OUT_EVENT, nullptr, nullptr, false));
  if (fdir->spec != nullptr && fdir->spec->plan_specs != nullptr) {
    for (SynthPlanSpec* p : *fdir->spec->plan_specs) {
      drosk_component_type_add_feature(
          fr_type, drosk_feature_create((p->name + "_TRIGGER").c_str(), DROSK_IN_EVENT, nullptr, nullptr, false));
    }
  }
  DroskComponentImp* fr = drosk_component_imp_create(fr_type, "Imp");
  if (fdir->timed_plans != nullptr) {
    for (YorlTimedPlan* r : *fdir->timed_plans) {
      // Recoveries for which the search found nothing are stored as null and get no subcomponent,
      // though their trigger port was already declared above.
      if (r == nullptr) continue;
      DroskComponentImp* p = yorl_fr_plan_to_drosk(env, r);
      DroskComponentType* pt = p->type;
      const std::string x = "X_" + r->name;
      drosk_component_imp_add_subcomponent(fr, x.c_str(), p);
      for (DroskFeature* c : l) {
        // A plan has only the controllable ports its steps use, so each one is tested before it is
        // connected.
        if (drosk_component_type_has_feature(pt, c->name.c_str(), c->kind)) pass(fr, c, x.c_str());
      }
      if (drosk_component_type_has_feature(pt, "trigger", DROSK_IN_EVENT)) {
        connect(fr, 1, nullptr, r->name + "_TRIGGER", x.c_str(), "trigger");
      }
      if (drosk_component_type_has_feature(pt, "completed", DROSK_OUT_EVENT)) {
        connect(fr, 1, x.c_str(), "completed", nullptr, "X_Recovery_completed");
      }
      if (drosk_component_type_has_feature(pt, "start", DROSK_IN_EVENT)) {
        connect(fr, 1, nullptr, r->name + "_TRIGGER", x.c_str(), "start");
      }
    }
    // The modes of the plans multiply, since each subcomponent has its own: plans with 3 and 4
    // modes give 12. An empty list gives 1, and without a list the earlier count stays as it was.
    int size = 1;
    for (const auto& sub : fr->subcomponents) size *= drosk_component_imp_get_modes_count(sub.second);
    yorl_get_stats(env)->fr_size = size;
  }
  if (!complete) return fr;
  DroskComponentImp* yf = drosk_component_imp_create(drosk_component_type_create("YORL_FDIR", "system", true), "Imp");
  DroskComponentType* yt = yf->type;
  for (DroskFeature* c : l) drosk_component_type_add_feature(yt, c);
  drosk_component_imp_add_bus(env, yf);
  drosk_component_imp_add_subcomponent(yf, "fd", fd);
  for (DroskFeature* q : features_of(fd->type)) {
    if (q->kind == DROSK_IN_DATA) connect(yf, 0, nullptr, q->name, "fd", q->name);
    if (q->kind == DROSK_IN_EVENT) connect(yf, 1, nullptr, q->name, "fd", q->name);
  }
  drosk_component_imp_add_subcomponent(yf, "fr", fr);
  // No test is needed here, unlike for the single plans, because the recovery component was given
  // every one of these ports.
  for (DroskFeature* c : l) pass(yf, c, "fr");
  drosk_component_imp_add_subcomponent(yf, "fdirconf", conf_imp);
  auto copy_port = [&](DroskFeature* q, bool with_default) {
    // Makes a separate feature of the same name, kind and type for the outer component; the
    // default value is carried over only on request and only if there is one.
    drosk_component_type_add_feature(
        yt, drosk_feature_create(q->name.c_str(), q->kind, q->type,
                                 with_default && q->has_default ? q->default_value.c_str() : nullptr, q->alarm));
  };
  for (DroskFeature* q : features_of(conf_imp->type)) {
    if (q->kind == DROSK_IN_DATA) {
      DroskFeature* in_fd = feature(fd->type, q->name);
      // A data input of the configuration is opened to the outside only if the detection component
      // has a port of that name too. Its alarm outputs are excluded, because those reach the
      // configuration from inside through the last loop.
      if (in_fd != nullptr && !(in_fd->kind == DROSK_OUT_DATA && in_fd->alarm)) {
        copy_port(q, false);
        connect(yf, 0, nullptr, q->name, "fdirconf", q->name);
      }
    } else if (q->kind == DROSK_IN_EVENT) {
      copy_port(q, true);
      connect(yf, 1, nullptr, q->name, "fdirconf", q->name);
    }
  }
  for (DroskFeature* q : features_of(conf_imp->type)) {
    // Data outputs with _TRIGGER in their name stay internal; the remaining ones become outputs of
    // the whole component.
    if (q->kind != DROSK_OUT_DATA || q->name.find("_TRIGGER") != std::string::npos) continue;
    copy_port(q, true);
    connect(yf, 0, "fdirconf", q->name, nullptr, q->name);
  }
  for (FDIRConfTrigger* t : conf->triggers) {
    // Triggers marked as planned are not wired. For the others the configuration's event
    // a_trigger_ev starts the recovery port a_TRIGGER, where a is the trigger's name.
    if (t->planned) continue;
    connect(yf, 1, "fdirconf", t->name_text + "_trigger_ev", "fr", t->name_text + "_TRIGGER");
  }
  connect(yf, 1, "fr", "X_Recovery_started", "fdirconf", "disable_global");
  connect(yf, 1, "fr", "X_Recovery_completed", "fdirconf", "enable_global");
  for (DroskFeature* q : features_of(fd->type)) {
    if (q->kind == DROSK_OUT_DATA) connect(yf, 0, "fd", q->name, "fdirconf", q->name);
  }
  return yf;
}

// Prints the component tree without recursion and returns its root, or null if it could not be
// built. The last subcomponent is printed first, as the stack takes the newest entry.
DroskComponentImp* yorl_print_fdir_model(PellumEnv* env, SynthFdir* fdir, std::FILE* out,
                                         const YorlSpecification* spec, bool complete, bool skip_fr) {
  DroskComponentImp* m = yorl_build_fr_component(env, fdir, spec, complete);
  if (m == nullptr) return nullptr;
  std::set<const void*> printed;
  std::vector<DroskComponentImp*> stack{m};
  while (!stack.empty()) {
    DroskComponentImp* i = stack.back();
    stack.pop_back();
    const bool is_fr = drosk_component_imp_get_full_name(i) == "FR.Imp";
    // The set holds both types and implementations, so a shared type is printed once even when
    // several implementations use it. When only recoveries are wanted, the FR type is left out but
    // its implementation is still printed.
    if ((complete || !is_fr) && printed.insert(i->type).second) {
      drosk_print_component_type(i->type, out);
      std::fprintf(out, "\n");
    }
    // Skipping before the subcomponents are pushed leaves out the plans below FR as well. The flag
    // has no effect unless the complete model is printed.
    if (complete && skip_fr && is_fr) continue;
    if (!printed.insert(i).second) continue;
    drosk_print_component_imp(i, out);
    for (auto& sub : i->subcomponents) stack.push_back(sub.second);
    std::fprintf(out, "\n");
  }
  return m;
}

DroskChangeList* Yorl_build_DroskChanges(PellumEnv* env, const char* root, DroskComponentImp* fdir,
                                         const YorlSpecification* spec, DroskChangeList* list) {
  DroskComponentImp* imp = drosk_component_imp_create(drosk_component_type_create(root, "system", false), root);
  // Replaces the generated full name by the root's own name, so that the change is filed under the
  // implementation it is meant for.
  imp->full_name = root;
  drosk_component_imp_add_subcomponent(imp, "myfdir", fdir);
  if (spec->sys_obs != nullptr) {
    for (const SpecSysObservable& o : spec->sys_obs->observables) {
      const std::string name = o.name.value_or("");
      // The root keeps the specification's spelling while the inner port uses underscores: a.b
      // outside is joined to a_b inside. The controllables below follow the same rule in the other
      // direction.
      connect(imp, 0, nullptr, name, "myfdir", replaced(name, '.', '_'));
    }
  }
  if (spec->fdirspec != nullptr) {
    for (const std::string& c : spec->fdirspec->fdir_controllables) {
      connect(imp, 1, "myfdir", replaced(c, '.', '_'), nullptr, c);
    }
  }
  // Pending connections belong to the other front end's FDIR; a Yorl change
  // does not carry them.
  drosk_changes_add(list, imp);
  (void)env;
  return list;
}

// The statistics are created on first use and then shared through the environment, so counts
// stored while building a component are still there when they are printed.
YorlStats* yorl_get_stats(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_YORL_STATS)) PellumEnv_set_value(env, ENV_YORL_STATS, new YorlStats());
  return static_cast<YorlStats*>(PellumEnv_get_value(env, ENV_YORL_STATS));
}

// Fills the result file either from the specification in memory or, in update mode, from the file
// already at the path. Returns 1 after an error and 0 once the output was written and closed.
int yorl_fill_ResultsXML(PellumEnv* env, const char* path, bool update) {
  StreamMgr* s = streams_of(env);
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(env, SYNTH_FDIR));
  SpecHolder* holder = spec_holder(env, SpecPackage::kYorl);
  std::unique_ptr<YorlFdirSpec> result;
  if (update) {
    // The FD table is read too, so that writing the file back keeps it; only
    // the recovery targets are filled.
    result = std::make_unique<YorlFdirSpec>();
    result->env = env;
    if (YORL_parse_fdirspec_file(result.get(), path, false) != 0) {
      StreamMgr_print_error(s, "Error: the result file \"%s\" could not be read: it is left as it was.\n", path);
      return 1;
    }
  } else {
    if (holder->fdirspec == nullptr) {
      StreamMgr_print_error(s, "YORL Specification not available!\n");
      return 1;
    }
    // Works on a copy, so that the names converted for the file do not alter the loaded
    // specification.
    result.reset(YORL_copy_fdirspec(holder->fdirspec));
    auto rename = [&](SpecText& t, bool keep) {
      if (t.has_value()) t = drosk_name_from_smv(env, *t, keep);
    };
    for (SpecFdTableAlarm& a : result->fd_table) {
      rename(a.component, false);
      rename(a.fault, false);
      rename(a.observable, false);
    }
    for (SpecFrTableAlarm& a : result->fr_table) {
      for (SpecRecoveryTarget& t : a.targets) {
        for (std::string& action : t.actions) action = drosk_name_from_smv(env, action, false);
      }
    }
    for (SpecTarget& t : result->targets) rename(t.spacecraft, true);
  }
  // The counts describe this result file: a second dump does not add to the
  // first one's. Update mode fills only the recovery targets.
  YorlStats* stats = yorl_get_stats(env);
  // Alarm results are filled only for a new file; in update mode the table read from the file is
  // passed on untouched.
  if (fdir->diagnoser != nullptr && !update) spec_fill_alarm_results(env, fdir, result.get(), stats, true);
  if (fdir->timed_plans != nullptr) {
    spec_fill_plan_results(result.get(), stats, [&](const std::string& name) {
      for (YorlTimedPlan* p : *fdir->timed_plans) {
        // A recovery counts as planned if a non-null plan bears its name, so a failed search and a
        // recovery never searched look the same here.
        if (p != nullptr && p->name == name) return true;
      }
      return false;
    });
  }
  SpecOutput out;
  if (!out.open(env, path)) return 1;
  YorlSpecification only;
  only.fdirspec = result.get();
  YORL_print_fdirspec_file(env, &only, out.get());
  // The result stays owned by the pointer above; the borrowed link is cut before the temporary
  // specification goes out of scope.
  only.fdirspec = nullptr;
  return out.close(env) ? 0 : 1;
}

int Yorl_print_stats(PellumEnv* env, const char* path) { return spec_print_stats(env, yorl_get_stats(env), path); }
