// Semantic checks of a loaded fault-extension document against the module
// hierarchy of the nominal model: probabilities, components, fault models
// and affected symbols, transitions, triggers and guards, event bindings and
// common causes. Every finding is an issue; nothing stops the checks.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/Olist.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

// A null string_ptr becomes the empty text, so names from the maps can go straight into messages
// and set keys.
std::string S(string_ptr s) { return s != nullptr ? UString_get_text(s) : ""; }

// Empty text counts as blank too, because the search then finds nothing and returns npos.
bool is_blank(const std::string &s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The nodes stay in the hierarchy's hands: only the list that carried them is destroyed here. A
// null root gives no instances, which check_component then reports as a component that does not
// exist.
std::vector<HrcNode *> instances_of(PellumEnv *env, HrcNode *root, const std::string &module) {
  std::vector<HrcNode *> out;
  if (root == nullptr)
    return out;
  Olist *found = HrcNode_find_module_instances(root, fe_atom(env, module));
  for (OlistIter it = Olist_first(found); !OlistIter_is_end(it); it = OlistIter_next(it))
    out.push_back(static_cast<HrcNode *>(OlistIter_element(it)));
  Olist_destroy(found);
  return out;
}

bool module_exists(PellumEnv *env, HrcNode *root, const std::string &module) {
  return root != nullptr && HrcNode_find_module_node(root, fe_atom(env, module)) != nullptr;
}

// Identifier leaves of an expression (atoms, dotted and indexed names).
void collect_identifiers(Node *e, std::vector<Node *> &out) {
  if (e == nullptr)
    return;
  // A dotted or indexed name is taken whole and not descended into, so "a.b & c > 3" yields "a.b"
  // and "c", never "a" or "b" on their own. The guard check relies on this, since it compares
  // whole printed names.
  switch (node_get_type(e)) {
  case ATOM:
  case DOT:
  case ARRAY:
    out.push_back(e);
    return;
  case NUMBER:
  case TRUEEXP:
  case FALSEEXP:
  case FAILURE:
    return;
  default:
    if (node_get_type(e) == NUMBER_UNSIGNED_WORD || node_get_type(e) == NUMBER_SIGNED_WORD)
      return;
    // Any other node is treated as an operator or list cell with operands on both sides; the null
    // test at the top ends the recursion for unary operators and list ends.
    collect_identifiers(car(e), out);
    collect_identifiers(cdr(e), out);
  }
}

// What a nominal module declares or mentions, printed: declared names and
// the identifiers of their types and bodies, and its constants.
std::set<std::string> known_names(PellumEnv *env, HrcNode *module) {
  std::set<std::string> names;
  for (HrcListId list : {HRC_LIST_STATE_VARS, HRC_LIST_INPUT_VARS, HRC_LIST_FROZEN_VARS,
                         HRC_LIST_DEFINES, HRC_LIST_FORMAL_PARAMS}) {
    for (OlistIter it = Olist_first(HrcNode_get_list(module, list)); !OlistIter_is_end(it);
         it = OlistIter_next(it)) {
      // Each element pairs the declared name (car) with its type or body (cdr).
      auto *pair = static_cast<Node *>(OlistIter_element(it));
      names.insert(fe_print(env, car(pair)));
      std::vector<Node *> ids;
      collect_identifiers(cdr(pair), ids);
      for (Node *id : ids)
        names.insert(fe_print(env, id));
    }
  }
  for (OlistIter it = Olist_first(HrcNode_get_list(module, HRC_LIST_CONSTANTS));
       !OlistIter_is_end(it); it = OlistIter_next(it)) {
    std::vector<Node *> ids;
    collect_identifiers(static_cast<Node *>(OlistIter_element(it)), ids);
    for (Node *id : ids)
      names.insert(fe_print(env, id));
  }
  return names;
}

// Returns the whole pair, not just the type or body, so the caller can tell "not declared" (null)
// from a declaration whose cdr is null. The pair belongs to the module's list. The name must be
// spelled as fe_print would print it.
Node *find_decl(PellumEnv *env, HrcNode *module, HrcListId list, const std::string &name) {
  for (OlistIter it = Olist_first(HrcNode_get_list(module, list)); !OlistIter_is_end(it);
       it = OlistIter_next(it)) {
    auto *pair = static_cast<Node *>(OlistIter_element(it));
    if (fe_print(env, car(pair)) == name)
      return pair;
  }
  return nullptr;
}

// The values of an enumeration or a range type, or false when the type is
// neither.
bool type_values(Node *type, std::set<std::string> &values, PellumEnv *env) {
  if (type == nullptr)
    return false;
  if (node_get_type(type) == BOOLEAN) {
    values = {"FALSE", "TRUE"};
    return true;
  }
  if (node_get_type(type) == TWODOTS) {
    Node *lo = car(type);
    Node *hi = cdr(type);
    // Only literal bounds can be expanded; a range whose bounds are symbols or expressions counts
    // as not enumerable.
    if (lo == nullptr || hi == nullptr || node_get_type(lo) != NUMBER ||
        node_get_type(hi) != NUMBER)
      return false;
    const long l = std::strtol(fe_print(env, lo).c_str(), nullptr, 10);
    const long h = std::strtol(fe_print(env, hi).c_str(), nullptr, 10);
    // This limits the memory and time spent on wide ranges. 0..100000 is still expanded, while
    // 0..100001 is not and falls to the numeric comparison in check_effect.
    if (h - l > 100000)
      return false;
    for (long v = l; v <= h; ++v)
      values.insert(std::to_string(v));
    return true;
  }
  if (node_get_type(type) == SCALAR) {
    for (Node *l = car(type); l != nullptr; l = cdr(l))
      values.insert(fe_print(env, car(l)));
    return true;
  }
  return false;
}

// Ranges are included because type_values can decline them, for symbolic bounds or great width;
// they can then still match an integer or real declaration.
bool is_numeric(Node *type) {
  if (type == nullptr)
    return false;
  switch (node_get_type(type)) {
  case INTEGER:
  case REAL:
  case TWODOTS:
    return true;
  default:
    return false;
  }
}

// A named empty list lets the loop in check_component choose between it and the real bindings by
// reference. A vector of unique_ptr cannot be copied, so both branches of that choice must be
// existing objects.
const std::vector<std::unique_ptr<FeEventBinding>> kNoBindings;

// Runs the checks in a fixed order and appends each finding to the shared result, so the order of
// calls is the order of the issues. The kinds passed in this class are all odd, which makes each
// finding an error and not a warning. A check that lacks what it needs, such as a missing module,
// reports that once and skips what depends on it.
class SemanticChecks {
public:
  SemanticChecks(PellumEnv *env, HrcNode *root, FeMaps *maps, FeCheckResult *result)
      : env_(env), root_(root), maps_(maps), result_(result) {}

  void run() {
    // The name lists set the order of the visits, and each name must have its entry in the
    // matching map, because the entry is dereferenced without a test. Probabilities and parameter
    // names of all fault modes come first, since they need nothing from the nominal model.
    for (string_ptr module : maps_->module_names)
      for (auto &fm : maps_->components[module]->fault_models)
        for (FeFaultMode &m : fm->modes) {
          check_probability(m.element, "In Fault Mode '%s' invalid probability value '%s'");
          check_mode_names(m);
        }
    for (string_ptr module : maps_->module_names)
      check_component(*maps_->components[module]);
    for (string_ptr name : maps_->cause_names)
      check_cause(*maps_->causes[name]);
    // A separate pass, so that the issues of check_cause for every cause come before any overlap
    // issue.
    for (string_ptr name : maps_->cause_names)
      check_overlaps(*maps_->causes[name]);
  }

  // The reads and writes names of a fault mode's outputs and inputs become
  // parameters of the generated modules: each must be an identifier.
  void check_mode_names(const FeFaultMode &m) {
    // An absent attribute is accepted, but one that is present and empty is reported, since
    // is_identifier refuses empty text. The subject is the attribute that identifies the element
    // in the message: "binds" for outputs, "value" for inputs.
    auto check = [&](xmlNodePtr element, const char *attribute, const char *what, const char *subject) {
      if (!FeXml_has_prop(element, attribute)) return;
      const std::string name = FeXml_get_prop(element, attribute);
      if (is_identifier(name)) return;
      fe_check_create_issue(result_, 13, element, "In Fault Mode '%s' the %s name '%s' of %s '%s' is not an identifier",
                            S(m.name).c_str(), attribute, name.c_str(), what, FeXml_get_prop(element, subject).c_str());
    };
    for (xmlNodePtr out : FeXml_path(m.element, {"effects_model", "values", "output"})) {
      check(out, "reads", "output", "binds");
      check(out, "writes", "output", "binds");
    }
    for (xmlNodePtr in : FeXml_path(m.element, {"effects_model", "values", "input"}))
      check(in, "reads", "input", "value");
    for (xmlNodePtr in : FeXml_path(m.element, {"local_dynamics_model", "values", "input"}))
      check(in, "reads", "input", "value");
  }

  // A plain SMV identifier: a letter or "_", then letters, digits and the
  // characters "_", "$", "#", "-".
  static bool is_identifier(const std::string &text) {
    // The casts to unsigned char are needed: the character functions have undefined behaviour for
    // negative values, which bytes of non-ASCII text can be. By these rules "out_1" passes, while
    // "1out" and "m.out" do not.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (char c : text)
      if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("_$#-", c) == nullptr) return false;
    return true;
  }

  // The format must take exactly two strings, the element's name and then the probability text. An
  // absent probability is accepted; the bounds 0 and 1 themselves are valid.
  void check_probability(xmlNodePtr element, const char *fmt) {
    if (!FeXml_has_prop(element, "probability"))
      return;
    const std::string text = FeXml_get_prop(element, "probability");
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // NaN ("nan") compares false with both bounds: it is refused by name.
    if (errno == ERANGE || *end != '\0' || std::isnan(v) || v < 0.0 || v > 1.0)
      fe_check_create_issue(result_, 15, element, fmt, FeXml_get_prop(element, "name").c_str(),
                            text.c_str());
  }

private:
  // Works in two passes over the component's fault models: the first checks effects and global
  // transitions, the second event bindings and local transitions. Names are qualified by the fault
  // mode in global transitions and plain in local ones, so each pass builds its own sets of
  // accepted names.
  void check_component(FeComponentExt &ext) {
    const std::string W = S(ext.module);
    const std::vector<HrcNode *> instances = instances_of(env_, root_, W);
    // Without an instance there are no declarations to compare with, so one issue replaces the
    // many that would follow.
    if (instances.empty()) {
      fe_check_create_issue(result_, 13, ext.element,
                            "Nominal Component '%s' does not exists in the Nominal Model",
                            W.c_str());
      return;
    }
    // Instances of one module share its declarations, so the first one stands for all when names
    // are looked up.
    HrcNode *nominal = instances.front();
    const std::set<std::string> known = known_names(env_, nominal);
    // Shared by all fault models of this component and fresh for the next one: the same symbol
    // name in two different modules is no clash.
    std::map<std::string, const FeFaultModel *> affected;
    for (auto &fm : ext.fault_models) {
      const std::string F = S(fm->name);
      if (module_exists(env_, root_, F))
        fe_check_create_issue(result_, 9, fm->element,
                              "Fault Model '%s' clashes with Nominal Model module '%s'", F.c_str(),
                              F.c_str());
      // The fault model's instance patterns leave none of the component's instances.
      if (FeFaultModel_filter_instances(env_, fm.get(), instances).empty())
        fe_check_create_issue(result_, 17, fm->element,
                              "Slice '%s' has empty instances (wrong wildcards?)", F.c_str());
      for (auto &e : fm->effects)
        check_effect(*fm, *e, nominal, affected);

      // The names global transitions may use. With a mode prefix "m1" and a local event "fail" the
      // accepted name is "m1.fail"; a global event "fail" is accepted as plain "fail". Reads names
      // of inputs and effects carry the mode prefix as well.
      std::set<std::string> valid;
      for (FeModeEvents &me : fm->mode_events)
        for (xmlNodePtr ev : me.events)
          valid.insert(S(me.fm_name) + "." + FeXml_get_prop(ev, "name"));
      for (xmlNodePtr ev : fm->global_events) {
        // Only connected events are bound to a nominal symbol, so only these have a binding to
        // check; every global event is an accepted name.
        if (fe_event_is_connected(ev))
          check_event_binding(ev, nominal);
        valid.insert(FeXml_get_prop(ev, "name"));
      }
      for (auto &in : fm->inputs) {
        for (const FeInputRead &r : in->effects_reads)
          valid.insert(S(r.fm_name) + "." + S(r.reads));
        for (const FeInputRead &r : in->local_reads)
          valid.insert(S(r.fm_name) + "." + S(r.reads));
      }
      for (auto &e : fm->effects)
        for (const FeEffectAssignment &a : e->assignments)
          valid.insert(S(a.fm_name) + "." + S(a.reads));
      for (xmlNodePtr t :
           FeXml_path(fm->element, {"global_dynamics_model", "transitions", "transition"})) {
        check_trigger_and_guard(t, valid, known);
        check_states(*fm, false, t);
      }
    }
    // The count comes first because indexing the map with an absent module would add an empty
    // entry to the shared maps.
    FeConnectedEvents *ce =
        maps_->connected.count(ext.module) ? maps_->connected[ext.module].get() : nullptr;
    for (auto &fm : ext.fault_models) {
      // A fault mode gets an entry only when it has a connected local event, and that presence
      // later decides whether its guards are checked. The vector lists each such mode once, in the
      // order first met.
      std::map<xmlNodePtr, std::set<std::string>> bound; // fault mode -> accepted names
      std::vector<xmlNodePtr> order;
      for (auto &b : ce != nullptr ? ce->bindings : kNoBindings) {
        for (auto &c : b->events) {
          if (c->fault_model != fm.get())
            continue;
          for (const FeLocalEvent &le : c->local_events) {
            check_event_binding(le.event, nominal);
            if (bound.count(le.fm_element) == 0)
              order.push_back(le.fm_element);
            bound[le.fm_element].insert(FeXml_get_prop(le.event, "name"));
          }
        }
      }
      for (xmlNodePtr mode : order) {
        std::set<std::string> &accepted = bound[mode];
        for (FeModeEvents &me : fm->mode_events)
          for (xmlNodePtr ev : me.events)
            if (!fe_event_is_connected(ev))
              accepted.insert(FeXml_get_prop(ev, "name"));
        // The fault mode's own reads names are parameters of its module: its
        // guards may use them.
        for (auto &in : fm->inputs)
          for (const auto *reads : {&in->effects_reads, &in->local_reads})
            for (const FeInputRead &r : *reads)
              if (r.fm_element == mode)
                accepted.insert(S(r.reads));
        for (auto &e : fm->effects)
          for (const FeEffectAssignment &a : e->assignments)
            if (a.fm_element == mode)
              accepted.insert(S(a.reads));
      }
      // Every local transition is checked, also those of fault modes without
      // connected events: its trigger must name an event of its own fault
      // mode (or one of the mode's reads), the only such names its extension
      // declares; anything else would make an extended model that does not
      // read back. Guards are checked in fault modes with connected events.
      for (FeModeEvents &me : fm->mode_events) {
        // Triggers get a narrower set than guards: nominal names and events of other fault modes
        // are not accepted here.
        std::set<std::string> triggers = own_names(*fm, me);
        auto guards = bound.find(me.fm_element);
        for (xmlNodePtr t :
             FeXml_path(me.fm_element, {"local_dynamics_model", "transitions", "transition"})) {
          check_trigger(t, triggers);
          if (guards != bound.end())
            check_guard(t, guards->second, known);
          check_states(*fm, true, t);
        }
      }
    }
  }

  // The names a fault mode's own module declares for its transitions: its
  // local events and its reads.
  std::set<std::string> own_names(FeFaultModel &fm, const FeModeEvents &me) {
    std::set<std::string> names;
    for (xmlNodePtr ev : me.events)
      names.insert(FeXml_get_prop(ev, "name"));
    for (auto &in : fm.inputs)
      for (const auto *reads : {&in->effects_reads, &in->local_reads})
        for (const FeInputRead &r : *reads)
          if (r.fm_element == me.fm_element)
            names.insert(S(r.reads));
    for (auto &e : fm.effects)
      for (const FeEffectAssignment &a : e->assignments)
        if (a.fm_element == me.fm_element)
          names.insert(S(a.reads));
    return names;
  }

  // Checks one affected symbol in three steps: not used by another fault model of the component,
  // declared as a DEFINE or state variable, and of a type that fits the declared one. The caller
  // keeps the map of affected symbols between calls.
  void check_effect(FeFaultModel &fm, FeEffect &e, HrcNode *nominal,
                    std::map<std::string, const FeFaultModel *> &affected) {
    const std::string B = S(e.binds);
    Node *symbol = fe_parse_name(env_, B);
    // The printed form of the parsed name is the key, so two spellings that differ only in blanks
    // still meet. A name that does not parse is kept as written.
    const std::string key = symbol != nullptr ? fe_print(env_, symbol) : B;
    auto earlier = affected.find(key);
    // Repeated use inside the same fault model is not reported by this test, which looks for
    // clashes between fault models.
    if (earlier != affected.end() && earlier->second != &fm) {
      xmlNodePtr el = earlier->second->element;
      // The message gives the line in the same way as an issue is placed: the element's "lineno"
      // when it has one, else its XML line.
      int line = FeXml_line(el);
      if (FeXml_has_prop(el, "lineno"))
        line = std::atoi(FeXml_get_prop(el, "lineno").c_str());
      fe_check_create_issue(
          result_, 3, fm.element,
          "Affected symbol '%s' has already been used in Fault Model '%s' at line '%d'", B.c_str(),
          S(earlier->second->name).c_str(), line);
    }
    // The latest user replaces the earlier one. If F1, F2 and F3 all affect "x", F2 is reported
    // against F1 and F3 against F2.
    affected[key] = &fm;
    Node *define = find_decl(env_, nominal, HRC_LIST_DEFINES, key);
    Node *var = find_decl(env_, nominal, HRC_LIST_STATE_VARS, key);
    if (define == nullptr && var == nullptr) {
      fe_check_create_issue(
          result_, 13, e.element,
          "Affected symbol '%s' does not exists or is not declared as DEFINE or state VAR in the "
          "Nominal Model",
          B.c_str());
      return;
    }
    const std::string type_text = S(e.type);
    // A type can be compared only when one is given and the symbol is a state variable; a DEFINE
    // has a body but no declared type.
    if (is_blank(type_text) || var == nullptr)
      return;
    Node *given = fe_parse_type(env_, type_text);
    Node *declared = cdr(var);
    if (given == nullptr)
      return; // its syntax was reported by the document checks
    std::set<std::string> gv, dv;
    bool compatible;
    // The given values must all lie among the declared ones, not the reverse. For a variable
    // declared 0..3, the given type 1..2 fits, but 0..5 does not, as "4" and "5" are missing.
    // std::includes needs both sides sorted alike, which two sets of strings guarantee.
    if (type_values(given, gv, env_) && type_values(declared, dv, env_)) {
      compatible = std::includes(dv.begin(), dv.end(), gv.begin(), gv.end());
    } else {
      // Integers, reals and ranges have a common (numeric) type; other
      // types (words) must agree.
      compatible = (is_numeric(given) && is_numeric(declared)) ||
                   fe_print(env_, given) == fe_print(env_, declared);
    }
    if (!compatible)
      fe_check_create_issue(
          result_, 15, e.element,
          "Incompatible binding between nominal model symbol '%s' with type '%s' and AS with type "
          "'%s'",
          B.c_str(), fe_print(env_, declared).c_str(), fe_print(env_, given).c_str());
  }

  void check_trigger_and_guard(xmlNodePtr t, const std::set<std::string> &accepted,
                               const std::set<std::string> &known) {
    check_trigger(t, accepted);
    check_guard(t, accepted, known);
  }

  void check_trigger(xmlNodePtr t, const std::set<std::string> &accepted) {
    xmlNodePtr trigger = FeXml_first(t, {"trigger"});
    const std::string trig = FeXml_node_text(trigger);
    // A transition without a trigger text is valid, so a blank one passes.
    if (is_blank(trig))
      return;
    Node *name = fe_parse_name(env_, trig);
    // The name is compared in printed form, as the accepted set was built from plain names. Text
    // that does not parse gives null and adds no issue here.
    if (name != nullptr && accepted.count(fe_print(env_, name)) == 0)
      fe_check_create_issue(result_, 13, trigger,
                            "Trigger symbol '%s' not in the bounded events list", trig.c_str());
  }

  void check_guard(xmlNodePtr t, const std::set<std::string> &accepted,
                   const std::set<std::string> &known) {
    xmlNodePtr guard = FeXml_first(t, {"guard"});
    const std::string g = FeXml_node_text(guard);
    if (is_blank(g))
      return;
    // If the text does not parse, the expression is null, no identifiers are collected and no
    // issue is added here.
    Node *expr = fe_parse_next_expr(env_, g);
    std::vector<Node *> ids;
    collect_identifiers(expr, ids);
    // Each occurrence is tested by itself, so an unknown name used twice in a guard gives two
    // issues.
    for (Node *id : ids) {
      const std::string text = fe_print(env_, id);
      if (accepted.count(text) == 0 && known.count(text) == 0)
        fe_check_create_issue(result_, 13, guard,
                              "Guard symbol '%s' not in fault mode's valid symbols", text.c_str());
    }
  }

  // The two ends of a transition are checked separately, so one transition can give two issues.
  // Local ends are just "nominal" or "fault"; global ends name the fault mode first, as in
  // "m1.fault".
  void check_states(FeFaultModel &fm, bool local, xmlNodePtr t) {
    for (const char *attr : {"from", "to"}) {
      const std::string v = FeXml_get_prop(t, attr);
      if (local) {
        if (v != "nominal" && v != "fault")
          fe_check_create_issue(result_, 7, t, "Invalid transition identificator '%s'", v.c_str());
        continue;
      }
      // The split is at the first dot, so "m1.fault" gives mode "m1" and keyword "fault", while
      // "m1.x.fault" gives the keyword "x.fault", which is refused.
      const size_t dot = v.find('.');
      if (dot == std::string::npos) {
        fe_check_create_issue(result_, 1, t, "Invalid transition identificator");
        continue;
      }
      const std::string mode = v.substr(0, dot);
      const std::string keyword = v.substr(dot + 1);
      if (FeFaultModel_find_fault_mode(&fm, UStringMgr_find_string(maps_->strings, mode.c_str())) ==
          nullptr) {
        fe_check_create_issue(result_, 7, t, "Unable to find transition identificator '%s'",
                              v.c_str());
      } else if (keyword != "nominal" && keyword != "fault") {
        fe_check_create_issue(result_, 7, t, "Invalid transition identificator '%s'", v.c_str());
      }
    }
  }

  // A bound event must name, as written, a boolean input variable of the
  // nominal module, or a DEFINE or formal parameter that resolves to one.
  void check_event_binding(xmlNodePtr event, HrcNode *nominal) {
    const std::string binds = FeXml_get_prop(event, "binds");
    // The empty name has its own branch so that it is never looked up; the message shows it as ''.
    if (binds.empty()) {
      fe_check_create_issue(result_, 13, event,
                            "Binding symbol '%s' not found in Nominal Module '%s'", "",
                            fe_print(env_, HrcNode_get_name(nominal)).c_str());
      return;
    }
    // The name must be declared in the module itself. A name that exists only elsewhere in the
    // hierarchy is refused before the symbol table is asked.
    const bool declared = find_decl(env_, nominal, HRC_LIST_INPUT_VARS, binds) != nullptr ||
                          find_decl(env_, nominal, HRC_LIST_DEFINES, binds) != nullptr ||
                          find_decl(env_, nominal, HRC_LIST_FORMAL_PARAMS, binds) != nullptr;
    if (!declared) {
      fe_check_create_issue(result_, 13, event,
                            "Binding symbol '%s' not found in Nominal Module '%s'", binds.c_str(),
                            fe_print(env_, HrcNode_get_name(nominal)).c_str());
      return;
    }
    auto *st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    Node *name = Compile_join_context(env_, HrcNode_get_context(nominal), fe_atom(env_, binds));
    // Follows the chain of names until it reaches an input variable. If the module's parameter "p"
    // is given the actual "cmd" and "cmd" is an input variable of the parent, the second round
    // succeeds. The limit of 64 steps ends the search for definitions that refer to each other in
    // a circle.
    for (int depth = 0; name != nullptr && st != nullptr && depth < 64; ++depth) {
      if (SymbTable_is_symbol_input_var(st, name)) {
        if (!SymbType_is_boolean(SymbTable_get_var_type(st, name)))
          fe_check_create_issue(result_, 13, event, "Binded symbol '%s' is not boolean",
                                binds.c_str());
        return;
      }
      Node *body = nullptr;
      Node *context = nullptr;
      if (SymbTable_is_symbol_parameter(st, name)) {
        body = SymbTable_get_actual_parameter(st, name);
        context = SymbTable_get_actual_parameter_context(st, name);
      } else if (SymbTable_is_symbol_define(st, name)) {
        body = SymbTable_get_define_body(st, name);
        context = SymbTable_get_define_context(st, name);
      }
      // Only a body that is itself a plain or dotted name can lead on to an input variable. A
      // compound body such as "a & b" ends the search and is reported below.
      if (body == nullptr || (node_get_type(body) != ATOM && node_get_type(body) != DOT))
        break;
      // The body is read in the context where it was written, which for an actual parameter is
      // that of the instantiating module. Joining it with the starting context would look up the
      // wrong symbol.
      name = Compile_join_context(env_, context, body);
    }
    fe_check_create_issue(result_, 13, event,
                          "Binded symbol '%s' is not riconducible to an input variable",
                          binds.c_str());
  }

  // For each module entry the checks go from module to extension, slice, mode, instances and
  // interval. An entry whose module is missing or not extended is left after its first issue,
  // because the later steps need its extension.
  void check_cause(FeCommonCause &cause) {
    check_probability(cause.element, "In Common Cause '%s' invalid probability value '%s'");
    const std::string Y = S(cause.name);
    for (FeCcModule &ccm : cause.modules) {
      const std::string M = S(ccm.name);
      if (!module_exists(env_, root_, M)) {
        fe_check_create_issue(result_, 19, ccm.element,
                              "In Common Cause '%s' module name '%s' is invalid (%s)", Y.c_str(),
                              M.c_str(), "module not existing");
        continue;
      }
      FeComponentExt *ext = FeMaps_get_component_ext(maps_, M.c_str());
      if (ext == nullptr) {
        fe_check_create_issue(result_, 19, ccm.element,
                              "In Common Cause '%s' module name '%s' is invalid (%s)", Y.c_str(),
                              M.c_str(), "was not extended");
        continue;
      }
      // Made anew for each module entry, so a mode may recur under another entry of the cause;
      // check_overlaps looks at the instances in that case. The pairs compare string_ptr values
      // and not texts, so equal names must share one string_ptr for a repeat to be found.
      std::set<std::pair<string_ptr, string_ptr>> seen;
      for (FeCcMode &mode : ccm.modes) {
        const std::string F = S(mode.slice);
        const std::string fmode = S(mode.mode);
        FeFaultModel *fm = FeMaps_find_fault_model(maps_, ext, F.c_str());
        if (fm == nullptr) {
          fe_check_create_issue(result_, 17, mode.element,
                                "In Common Cause '%s', module name '%s', slice '%s' does not exist",
                                Y.c_str(), M.c_str(), F.c_str());
        } else if (FeFaultModel_find_fault_mode(fm, mode.mode) == nullptr) {
          fe_check_create_issue(
              result_, 17, mode.element,
              "In Common Cause '%s', module name '%s', slice '%s', mode '%s' does not exist",
              Y.c_str(), M.c_str(), F.c_str(), fmode.c_str());
        }
        if (!seen.insert({mode.slice, mode.mode}).second)
          fe_check_create_issue(
              result_, 17, mode.element,
              "In Common Cause '%s', module name '%s', slice '%s', mode '%s' occurs more than once",
              Y.c_str(), M.c_str(), F.c_str(), fmode.c_str());
      }
      // Only an entry with patterns of its own can narrow a slice further. A slice that is empty
      // by itself is reported by check_component.
      if (!ccm.patterns.empty()) {
        const std::vector<HrcNode *> all = instances_of(env_, root_, M);
        for (FeCcMode &mode : ccm.modes) {
          FeFaultModel *fm = FeMaps_find_fault_model(maps_, ext, S(mode.slice).c_str());
          if (fm == nullptr)
            continue;
          if (fe_filter_instances(env_, &ccm, FeFaultModel_filter_instances(env_, fm, all))
                  .empty()) {
            fe_check_create_issue(
                result_, 17, ccm.element,
                "In Common Cause '%s' module '%s' has empty instances (wrong wildcards?)",
                Y.c_str(), M.c_str());
            // The message names the module and not the mode, so more issues for this entry would
            // only repeat it.
            break;
          }
        }
      }
      for (FeCcMode &mode : ccm.modes) {
        // A valid interval satisfies 0 <= low <= high: [0,0] and [1,3] pass, [2,1] and [-1,3] are
        // reported.
        if (mode.low < 0 || mode.high < mode.low)
          fe_check_create_issue(
              result_, 17, mode.element,
              "In Common Cause '%s', module name '%s', slice '%s', mode '%s', interval is invalid "
              "([%d,%d])",
              Y.c_str(), M.c_str(), S(mode.slice).c_str(), S(mode.mode).c_str(), mode.low,
              mode.high);
      }
    }
  }

  // Finds instances of one module that are claimed by more than one entry of the same cause. An
  // entry claims the union, over its modes, of the instances that pass both the slice's filter and
  // the entry's own patterns. Different causes are not compared, as the record starts empty on
  // each call.
  void check_overlaps(FeCommonCause &cause) {
    std::map<string_ptr, std::set<HrcNode *>> taken;
    for (FeCcModule &ccm : cause.modules) {
      const std::string M = S(ccm.name);
      FeComponentExt *ext = FeMaps_get_component_ext(maps_, M.c_str());
      // check_cause has already reported such a module; the overlap check of this cause ends here.
      if (!module_exists(env_, root_, M) || ext == nullptr)
        return;
      const std::vector<HrcNode *> all = instances_of(env_, root_, M);
      // A set, so an instance reached through several modes of one entry counts once and is no
      // overlap with itself.
      std::set<HrcNode *> mine;
      for (FeCcMode &mode : ccm.modes) {
        FeFaultModel *fm = FeMaps_find_fault_model(maps_, ext, S(mode.slice).c_str());
        if (fm == nullptr)
          break;
        for (HrcNode *n :
             fe_filter_instances(env_, &ccm, FeFaultModel_filter_instances(env_, fm, all)))
          mine.insert(n);
      }
      std::set<HrcNode *> &before = taken[ccm.name];
      int common = 0;
      for (HrcNode *n : mine)
        common += before.count(n) != 0 ? 1 : 0;
      // Instances are recorded only for an entry without overlap. After an entry with {a, b}, one
      // with {b, c} is reported with 1 overlapping instance and leaves the record at {a, b}.
      if (common > 0) {
        fe_check_create_issue(result_, 17, ccm.element,
                              "In Common Cause '%s' module '%s' has %d overlapping instances",
                              S(cause.name).c_str(), M.c_str(), common);
      } else {
        before.insert(mine.begin(), mine.end());
      }
    }
  }

  // The pointers are borrowed and must outlive the object. The root may be null, as the two lookup
  // helpers test for it, but the maps and the result must be valid.
  PellumEnv *env_;
  HrcNode *root_;
  FeMaps *maps_;
  FeCheckResult *result_;
};

} // namespace

FeCheckResult *FeCheck_check_semantics(PellumEnv *env, HrcNode *root, FeMaps *maps,
                                       FeCheckResult *result) {
  // Given the result of the document checks, the new issues are added after the existing ones.
  // With null a result is created for the maps' document, and the caller must release it with
  // FeCheckResult_destroy.
  if (result == nullptr)
    result = FeCheckResult_create(maps->doc);
  SemanticChecks(env, root, maps, result).run();
  return result;
}
