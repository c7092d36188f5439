// Extension of nominal module instances with fault models.
//
// For every selected instance of an extended module K and every fault model
// F applied to it:
//  - each affected symbol B is renamed B_#nominal in the instance and
//    replaced by the define B := F.B_#fault;
//  - a child instance F of module F_FM_Mod is added: its state variable mode
//    ranges over NOMINAL and M#FAULT for every fault mode M, its input
//    variable event over the events; it holds one instance M of module
//    M_fm_Mod per fault mode (with an effects instance MEM of M_fm_EM_Mod),
//    the mode transitions, and the defines B_#fault, mode_is_M and
//    cando_M#FAULT;
//  - the instance's module is renamed K_#Extended.
// Each fault mode gives a fault-mode predicate path.F.mode_is_M.
//
// Generated constructs are written as SMV text and parsed, so that they are
// the nodes a model file holding them would give.
#include "safety/core/fault_ext/FeExtend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/FeGen.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

// Turns the collected fault-extension data into SMV modules hung under the instances they apply
// to. fe_extend_nominal_components walks the extended modules and calls extend_instance on each
// instance, which renames the affected symbols, lets a FaultModelBuilder write the fault-model
// module, passes the actuals and attaches it. The renaming has to come first, because the builder
// looks up types under the _#nominal names. Formals and actuals are matched by position, so the
// loops that emit them must keep the same order. Predicates start with names local to the
// fault-model module and get their full path once it is attached.
const char *T(string_ptr s) { return s != nullptr ? UString_get_text(s) : ""; }
std::string S(string_ptr s) { return T(s); }

// Maps the state keyword of a transition to a value of the mode variable: with mode stuck, "fault"
// gives stuck#FAULT and "nominal" gives NOMINAL. Other keywords end in g.fail, which must not
// return, as no value follows it.
std::string state_value(const std::string &keyword, const std::string &mode, FeGen &g) {
  if (keyword == "nominal")
    return "NOMINAL";
  if (keyword == "fault")
    return mode + "#FAULT";
  g.fail("invalid state keyword value '" + keyword + "'");
}

// Name of an event in the enumeration of the event variable. The prefix is the fault mode for a
// local event and "_" for a global one, so a local and a global event of the same name stay
// distinct: stuck#reset and _#reset.
std::string event_value(const std::string &prefix, const std::string &event) {
  return prefix + "#" + fe_dots_to_hashes(event);
}

struct Transition {
  std::string from, to, trigger, guard; // trigger/guard empty: absent
};

// from, to (state values), trigger and guard of a transition element; mode is
// the local fault mode (empty for a global transition).
Transition read_transition(FeGen &g, FeFaultModel &fm, const std::string &mode, xmlNodePtr t) {
  // A local transition holds the bare keyword, since its fault mode is known. A global one must
  // name the mode before the first dot: "stuck.fault" gives stuck#FAULT and "stuck.nominal" gives
  // NOMINAL, while "nominal" alone fails for want of a dot.
  auto value = [&](const char *attr) {
    const std::string text = FeXml_get_prop(t, attr);
    if (!mode.empty())
      return state_value(text, mode, g);
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
      g.fail("invalid state keyword value '" + text + "'");
    const std::string m = text.substr(0, dot);
    // The mode named in the document must belong to this fault model, otherwise the mode variable
    // would be compared with a value outside its enumeration.
    string_ptr ms = nullptr;
    for (FeFaultMode &fmode : fm.modes)
      if (S(fmode.name) == m)
        ms = fmode.name;
    if (ms == nullptr)
      g.fail("unknown fault mode in transition '" + text + "'");
    return state_value(text.substr(dot + 1), m, g);
  };
  Transition tr;
  tr.from = value("from");
  tr.to = value("to");
  // Returns the child's expression parsed and printed back, so that later tests such as the one
  // against "TRUE" see the printer's form and not the spacing of the document. A missing or blank
  // child gives an empty string and is not handed to the parser.
  auto text_of = [&](const char *child) -> std::string {
    xmlNodePtr c = FeXml_first(t, {child});
    if (c == nullptr)
      return "";
    const std::string s = FeXml_node_text(c);
    if (s.find_first_not_of(" \t\r\n") == std::string::npos)
      return "";
    return fe_print(g.env, g.expr(s));
  };
  tr.trigger = text_of("trigger");
  tr.guard = text_of("guard");
  return tr;
}

// The trigger of a transition, NoEvent when absent or TRUE.
std::string trigger_or_no_event(const Transition &t) {
  return t.trigger.empty() || t.trigger == "TRUE" ? "NoEvent" : t.trigger;
}

// A transition that no event triggers (no trigger, or TRUE) is enabled
// whenever no event happens: taking it at the first step it is enabled would
// force the fault on every path. Such a transition may be taken: the mode
// either moves to its target or does what the transitions tested after it
// allow, staying put included.
bool untriggered(const Transition &t) { return t.trigger.empty() || t.trigger == "TRUE"; }

// Builds a disjunction where a triggered transition gets a case. For target stuck#FAULT and
// remainder D the result is "(V & next(mode) = stuck#FAULT) | (D)": when V holds both sides are
// open, whereas "case V : ..." would leave only the move.
std::string may_take(const std::string &enabled, const std::string &to, const std::string &otherwise) {
  return "(" + enabled + " & next(mode) = " + to + ") | " + fe_paren(otherwise);
}

// Raw SMV declarations added to a module. 0 added, 1 not parsed (the parser
// reports its errors).
int add_raw_code(PellumEnv *env, HrcNode *module, const std::string &text) {
  if (text.empty())
    return 0;
  // The parser reads model files, so the text goes through a temporary file under a MODULE header
  // that makes a list of declarations a complete model. The file is removed whether or not parsing
  // succeeds.
  char *made = nullptr;
  std::FILE *f = Utils_open_temp_file_in_dir(nullptr, "fe_raw_XXXXXX", &made);
  const CString name(made);
  if (f == nullptr)
    return 1;
  std::fputs("MODULE Fe_RawCode\n", f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // parsed_tree is a global that parsing overwrites. It is put back after the catch block, so the
  // caller's tree survives a parse error too.
  Node *saved = parsed_tree;
  auto *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  int result = 1;
  ErrorMgr_catch(errmgr, [&] {
    if (Parser_parse_model_file(env, name.get()) != 0 || parsed_tree == nullptr) return;
    Node *mod = car(parsed_tree);
    if (mod == nullptr || node_get_type(mod) != MODULE)
      return;
    // Reversing the list changes its head, so the module node is given the new head before the
    // sections are copied into the hierarchy node.
    Node *sections = node_list_reverse(cdr(mod));
    node_set_right(mod, sections);
    hash_ptr no_modules = new_assoc();
    const ScopeExit free_table([&] { assoc_free(no_modules); });
    Compile_fill_hrc_from_mod_body(env, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), sections, module,
                                   no_modules);
    result = 0;
  });
  parsed_tree = saved;
  std::remove(name.get());
  return result;
}

// Renames B into B_#nominal in the declarations and assignment targets of a
// node.
void rename_symbol(PellumEnv *env, HrcNode *node, const std::string &from, Node *to) {
  // Only the left side of a declaration or assignment changes. Expressions that read B keep the
  // old name and thereby pick up the define B that extend_instance adds, which is how the faulty
  // value reaches the rest of the instance. Formal parameters are not in the lists searched, and a
  // symbol found in none of them is left alone without an error.
  NodeMgr *nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (HrcListId list :
       {HRC_LIST_STATE_VARS, HRC_LIST_INPUT_VARS, HRC_LIST_FROZEN_VARS, HRC_LIST_DEFINES}) {
    for (OlistIter it = Olist_first(HrcNode_get_list(node, list)); !OlistIter_is_end(it);
         it = OlistIter_next(it)) {
      auto *pair = static_cast<Node *>(OlistIter_element(it));
      if (fe_print(env, car(pair)) != from)
        continue;
      // The pair is replaced by a new node with the same type and right side, and the old one is
      // freed only after the list has stopped pointing to it.
      OlistIter_set_element(it, NodeMgr_new_node(nodes, node_get_type(pair), to, cdr(pair)));
      NodeMgr_free_node(nodes, pair);
    }
  }
  for (HrcListId list : {HRC_LIST_INIT_ASSIGNS, HRC_LIST_INVAR_ASSIGNS, HRC_LIST_NEXT_ASSIGNS}) {
    for (OlistIter it = Olist_first(HrcNode_get_list(node, list)); !OlistIter_is_end(it);
         it = OlistIter_next(it)) {
      auto *assign = static_cast<Node *>(OlistIter_element(it));
      if (fe_print(env, car(assign)) != from)
        continue;
      OlistIter_set_element(it, NodeMgr_new_node(nodes, node_get_type(assign), to, cdr(assign)));
      NodeMgr_free_node(nodes, assign);
    }
  }
}

// First entry of the list whose left side prints as name, or null. Comparing printed text lets
// callers search by a name they built as a string.
Node *find_pair(PellumEnv *env, HrcNode *node, HrcListId list, const std::string &name) {
  for (OlistIter it = Olist_first(HrcNode_get_list(node, list)); !OlistIter_is_end(it);
       it = OlistIter_next(it)) {
    auto *pair = static_cast<Node *>(OlistIter_element(it));
    if (fe_print(env, car(pair)) == name)
      return pair;
  }
  return nullptr;
}

// Writes the module of one fault model for one instance. build is meant to be called once: it
// creates the module and appends one predicate per fault mode to preds, but leaves the actuals and
// the attaching to extend_instance. The references and pointers are borrowed and must outlive the
// builder.
class FaultModelBuilder {
public:
  FaultModelBuilder(FeGen &g, HrcNode *instance, FeFaultModel &fm, FeConnectedEvents *ce,
                    FePredicates &preds)
      : g_(g), instance_(instance), fm_(fm), ce_(ce), preds_(preds), F_(S(fm.name)) {}

  HrcNode *build() {
    // The formals come in the order effects, inputs, connected events. extend_instance passes its
    // actuals in this order, so a change here needs the same change there.
    module_ = g_.module(instance_, F_ + "_FM_Mod");
    for (auto &e : fm_.effects)
      g_.formal(module_, S(e->read_name));
    for (auto &in : fm_.inputs)
      g_.formal(module_, S(in->name));
    for (FeConnectedEvent *c : connected())
      g_.formal(module_, S(c->input_name));

    // Each mode is put in front, so modes a and b give "{b#FAULT, a#FAULT, NOMINAL}". NOMINAL is
    // present even for a fault model without modes.
    std::string modes = "NOMINAL";
    for (FeFaultMode &m : fm_.modes)
      modes = S(m.name) + "#FAULT, " + modes;
    g_.var(module_, "mode", g_.type("{" + modes + "}"));
    g_.init(module_, "mode = NOMINAL");

    // Events are collected without duplicates, as one name may be met more than once. They are
    // then written in reverse: stuck#fail followed by _#reset gives "{_#reset, stuck#fail,
    // _#NoEvent}". The closing _#NoEvent keeps the type non-empty when there are no events.
    std::vector<std::string> events;
    auto collect = [&](const std::string &v) {
      if (std::find(events.begin(), events.end(), v) == events.end())
        events.push_back(v);
    };
    for (FeModeEvents &me : fm_.mode_events)
      for (xmlNodePtr ev : me.events)
        collect(event_value(S(me.fm_name), FeXml_get_prop(ev, "name")));
    for (xmlNodePtr ev : fm_.global_events)
      collect(event_value("_", FeXml_get_prop(ev, "name")));
    std::string event_type;
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      event_type += *it + ", ";
    g_.ivar(module_, "event", g_.type("{" + event_type + "_#NoEvent}"));

    // The equivalence ties both directions: the connected input is true in exactly those steps
    // where the event variable takes one of the listed values, so neither can happen without the
    // other.
    for (FeConnectedEvent *c : connected()) {
      std::string values;
      for (const FeLocalEvent &le : c->local_events)
        values += (values.empty() ? "" : ", ") +
                  event_value(S(le.fm_name), FeXml_get_prop(le.event, "name"));
      for (xmlNodePtr ev : c->global_events)
        values += (values.empty() ? "" : ", ") + event_value("_", FeXml_get_prop(ev, "name"));
      g_.trans(module_, "(event in {" + values + "}) <-> " + S(c->input_name));
    }

    for (auto &e : fm_.effects)
      g_.var(module_, S(e->binds) + "__#write", effect_type(*e));

    for (FeFaultMode &m : fm_.modes)
      build_fault_mode_module(m);

    for (xmlNodePtr ev : fm_.global_events) {
      const std::string name = FeXml_get_prop(ev, "name");
      g_.define(module_, name, "event = " + event_value("_", name));
    }
    g_.define(module_, "NoEvent", "event = _#NoEvent");

    build_mode_transitions();

    // Cases are wrapped from the inside out. With assignments for modes a and b, write name W and
    // read name R, v becomes "case mode_is_b : W; TRUE : case mode_is_a : W; TRUE : R; esac;
    // esac". A fault mode that does not assign this symbol falls through to R and so passes the
    // nominal value on.
    for (auto &e : fm_.effects) {
      std::string v = S(e->read_name);
      for (const FeEffectAssignment &a : e->assignments)
        v = "case mode_is_" + S(a.fm_name) + " : " + S(e->write_name) + "; TRUE : " + v + "; esac";
      g_.define(module_, S(e->binds) + "_#fault",
                "case mode = NOMINAL : " + S(e->read_name) + "; TRUE : " + v + "; esac");
    }
    for (FeFaultMode &m : fm_.modes) {
      g_.define(module_, "mode_is_" + S(m.name), "mode = " + S(m.name) + "#FAULT");
      preds_.push_back(FeFaultModePredicate_create(g_.id("mode_is_" + S(m.name)),
                                                   m.probability.c_str(), nullptr));
    }
    return module_;
  }

private:
  // Events bound to this fault model, by binding and then by event. The loop in extend_instance
  // that passes the actuals follows the same order. Empty when the module has no connected events.
  std::vector<FeConnectedEvent *> connected() {
    std::vector<FeConnectedEvent *> out;
    if (ce_ == nullptr)
      return out;
    for (auto &b : ce_->bindings)
      for (auto &c : b->events)
        if (c->fault_model == &fm_)
          out.push_back(c.get());
    return out;
  }

  // Type of the variable that holds the faulty value. A type written in the document wins;
  // otherwise it is taken from the nominal declaration, which by now bears its _#nominal name.
  // Formal parameters were not renamed and are searched under the original name. A define carries
  // no type to copy, so it is refused, as is a formal without one.
  Node *effect_type(const FeEffect &e) {
    const std::string type = S(e.type);
    if (type.find_first_not_of(" \t\r\n") != std::string::npos)
      return g_.type(type);
    const std::string nominal = S(e.binds) + "_#nominal";
    for (HrcListId list : {HRC_LIST_STATE_VARS, HRC_LIST_FROZEN_VARS, HRC_LIST_INPUT_VARS})
      if (Node *pair = find_pair(g_.env, instance_, list, nominal))
        return cdr(pair);
    auto *streams = PellumEnv_get<StreamMgr>(g_.env, ENV_STREAM_MANAGER);
    if (find_pair(g_.env, instance_, HRC_LIST_DEFINES, nominal) != nullptr) {
      StreamMgr_print_error(streams, "Invalid AF: %s\n", T(e.binds));
      g_.fail("AF as define not supported at the moment");
    }
    Node *formal = find_pair(g_.env, instance_, HRC_LIST_FORMAL_PARAMS, S(e.binds));
    if (formal == nullptr) {
      StreamMgr_print_error(streams, "Invalid AF: %s\n", T(e.binds));
      g_.fail("AF not found");
    }
    if (cdr(formal) == nullptr)
      g_.fail("AF as untyped formal parameter not supported at the moment");
    return cdr(formal);
  }

  // Builds the module of one fault mode and, inside it, the effects module. P and actuals grow
  // together, one formal for one value, and the events are appended to both in the same order
  // afterwards; pushing to one without the other would shift the arguments that follow.
  void build_fault_mode_module(FeFaultMode &mode) {
    const std::string M = S(mode.name);
    std::vector<std::string> P = {"is_nominal", "is_fault"};
    std::vector<std::pair<std::string, std::string>> actuals = {{"mode = NOMINAL", "is_nominal"},
                                                                {"mode_is_" + M, "is_fault"}};
    // The names under which this fault mode reads each input: those of its
    // effects model, then those of its local dynamics not read already (a
    // guard may use the local name).
    for (auto &in : fm_.inputs) {
      // Two reads of one input under the same name would declare the formal twice. If the effects
      // read it as x and the local dynamics as x and y, the formals are x and y, both bound to
      // that input.
      std::vector<std::string> taken;
      for (const auto *reads : {&in->effects_reads, &in->local_reads}) {
        for (const FeInputRead &r : *reads) {
          if (r.fm_name != mode.name)
            continue;
          if (std::find(taken.begin(), taken.end(), S(r.reads)) != taken.end())
            continue;
          taken.push_back(S(r.reads));
          P.push_back(S(r.reads));
          actuals.push_back({S(in->name), ""});
        }
      }
    }
    std::vector<std::string> written;
    for (auto &e : fm_.effects) {
      for (const FeEffectAssignment &a : e->assignments) {
        if (a.fm_name != mode.name)
          continue;
        P.push_back(S(a.reads));
        P.push_back(S(a.writes));
        written.push_back(S(a.writes));
        actuals.push_back({S(e->read_name), ""});
        actuals.push_back({S(e->binds) + "__#write", ""});
        break;
      }
    }
    std::vector<std::string> local_events;
    for (FeModeEvents &me : fm_.mode_events)
      if (me.fm_name == mode.name)
        for (xmlNodePtr ev : me.events)
          local_events.push_back(FeXml_get_prop(ev, "name"));

    HrcNode *fmm = g_.module(module_, M + "_fm_Mod");
    for (const std::string &p : P)
      g_.formal(fmm, p);
    // A local event fail arrives as the formal _fail, which is true when event = stuck#fail for
    // mode stuck. The define fail := _fail then lets triggers and guards use the name written in
    // the document.
    for (const std::string &e : local_events)
      g_.formal(fmm, "_" + fe_dots_to_hashes(e));
    g_.formal(fmm, "ev_#NoEvent");
    for (const std::string &e : local_events)
      g_.define(fmm, e, "_" + fe_dots_to_hashes(e));
    g_.define(fmm, "NoEvent", "ev_#NoEvent");
    // The number in trans_trig_guard_#n is the position of the transition in the document.
    // build_mode_transitions counts the same elements again to refer to these defines, so both
    // loops must visit them in the same order and skip none. Defining them here lets a guard use
    // the names local to the fault mode.
    int n = 0;
    for (xmlNodePtr t :
         FeXml_path(mode.element, {"local_dynamics_model", "transitions", "transition"})) {
      const Transition tr = read_transition(g_, fm_, M, t);
      const std::string trig = trigger_or_no_event(tr);
      g_.define(fmm, "trans_trig_guard_#" + std::to_string(n++),
                tr.guard.empty() ? trig : fe_paren(trig) + " & " + fe_paren(tr.guard));
    }
    add_raw_code(g_.env, fmm,
                 FeXml_node_text(FeXml_first(mode.element, {"local_dynamics_model", "raw"})));

    // The effects module takes the same formals under the same names, but not the event formals,
    // so effect text can refer to the values read and written and to is_nominal and is_fault only
    // through P.
    HrcNode *em = g_.module(fmm, M + "_fm_EM_Mod");
    for (const std::string &p : P) {
      g_.formal(em, p);
      g_.actual(em, g_.id(p), nullptr);
    }
    const std::string entering =
        FeXml_node_text(FeXml_first(mode.element, {"effects_model", "effect", "entering"}));
    const std::string during =
        FeXml_node_text(FeXml_first(mode.element, {"effects_model", "effect", "during"}));
    // Entering constrains the step from not faulty to faulty, and during the steps that stay
    // faulty. A blank text adds no constraint, which leaves the written variable free in those
    // steps.
    if (entering.find_first_not_of(" \t\r\n") != std::string::npos)
      g_.trans(em, "(!is_fault & next(is_fault)) -> " + fe_paren(entering));
    if (during.find_first_not_of(" \t\r\n") != std::string::npos)
      g_.trans(em, "(is_fault & next(is_fault)) -> " + fe_paren(during));
    // While the mode stays nominal the written variable keeps its value. It is not read then, and
    // without this it could change at will and multiply states that differ in nothing visible.
    for (const std::string &w : written)
      g_.trans(em, "(is_nominal & next(is_nominal)) -> next(" + w + ") = " + w);
    add_raw_code(g_.env, em, FeXml_node_text(FeXml_first(mode.element, {"effects_model", "raw"})));
    g_.attach(fmm, em, M + "EM");

    for (auto &[value, formal] : actuals)
      g_.actual(fmm, g_.expr(value), formal.empty() ? nullptr : g_.id(formal));
    for (const std::string &e : local_events)
      g_.actual(fmm, g_.expr("event = " + event_value(M, e)), g_.id("ev_#event"));
    g_.actual(fmm, g_.expr("event = _#NoEvent"), g_.id("ev_#event"));
    g_.attach(module_, fmm, M);
  }

  void build_mode_transitions() {
    // The relation is built from the inside out, starting with "stay and no event". Each
    // transition wraps what came before, so the last one read is tested first: local transitions
    // come before global ones, and later ones before earlier ones. Because the innermost part
    // demands NoEvent, an event cannot occur in a step where no transition is enabled for it. One
    // transition on fail gives "case V : next(mode) = stuck#FAULT; TRUE : (next(mode) = mode) &
    // NoEvent; esac".
    std::string D = "(next(mode) = mode) & NoEvent";
    std::vector<std::string> targets; // in order of first appearance
    std::map<std::string, std::string> condition;
    std::map<std::string, std::string> cando;
    auto note = [&](const std::string &to) {
      if (std::find(targets.begin(), targets.end(), to) == targets.end())
        targets.push_back(to);
    };
    for (xmlNodePtr t :
         FeXml_path(fm_.element, {"global_dynamics_model", "transitions", "transition"})) {
      const Transition tr = read_transition(g_, fm_, "", t);
      std::string V = "mode = " + tr.from + " & " + fe_paren(trigger_or_no_event(tr));
      if (!tr.guard.empty())
        V += " & " + fe_paren(tr.guard);
      D = untriggered(tr) ? may_take(V, tr.to, D)
                          : "case " + V + " : next(mode) = " + tr.to + "; TRUE : " + D + "; esac";
      note(tr.to);
      condition[tr.to] =
          condition[tr.to].empty() ? fe_paren(V) : condition[tr.to] + " & " + fe_paren(V);
    }
    for (FeFaultMode &m : fm_.modes) {
      int n = 0;
      for (xmlNodePtr t :
           FeXml_path(m.element, {"local_dynamics_model", "transitions", "transition"})) {
        const Transition tr = read_transition(g_, fm_, S(m.name), t);
        const std::string V =
            "mode = " + tr.from + " & " + S(m.name) + ".trans_trig_guard_#" + std::to_string(n++);
        D = untriggered(tr) ? may_take(V, tr.to, D)
                            : "case " + V + " : next(mode) = " + tr.to + "; TRUE : " + D + "; esac";
        note(tr.to);
        condition[tr.to] =
            condition[tr.to].empty() ? fe_paren(V) : condition[tr.to] + " | " + fe_paren(V);
        // A local transition that does not lead to NOMINAL leads to its own mode's fault value, so
        // m names the right define. The first such transition registers it; later ones only widen
        // the condition.
        if (tr.to != "NOMINAL" && cando.count(tr.to) == 0)
          cando[tr.to] = "cando_" + S(m.name) + "#FAULT";
      }
    }
    g_.trans(module_, D);
    // Targets without a registered name, such as NOMINAL reached by a repair, get no cando define.
    for (const std::string &to : targets)
      if (cando.count(to) != 0)
        g_.define(module_, cando[to], condition[to]);
  }

  FeGen &g_;
  HrcNode *instance_;
  FeFaultModel &fm_;
  FeConnectedEvents *ce_;
  FePredicates &preds_;
  std::string F_;
  HrcNode *module_ = nullptr;
};

// Module names given to the extended instances of one module: instances
// that received the same fault models share a name (K_#Extended for the
// first such set), so that the one module written for them fits them all.
using ExtendedNames =
    std::vector<std::pair<std::string, std::string>>; // applied set -> module name

// The first set takes the plain name without a search. A different set tries that name, finds it
// on the instance renamed earlier, and moves on to _1, _2 and so forth. This works only if each
// instance is renamed before the next one asks for a name.
std::string extended_module_name(FeGen &g, HrcNode *root, const std::string &module,
                                 const std::string &applied, ExtendedNames &names) {
  for (auto &[set, name] : names)
    if (set == applied)
      return name;
  std::string name = module + "_#Extended";
  for (int n = 1; !names.empty() && HrcNode_find_module_node(root, fe_atom(g.env, name)) != nullptr;
       ++n)
    name = module + "_#Extended_" + std::to_string(n);
  names.push_back({applied, name});
  return name;
}

FePredicates extend_instance(FeGen &g, HrcNode *instance, FeComponentExt &ext,
                             FeConnectedEvents *ce, std::vector<HrcNode *> *extended,
                             ExtendedNames &names) {
  FePredicates result;
  const std::string path = fe_instance_path(g.env, instance);
  bool applied = false;
  std::string applied_set;
  for (auto &fm : ext.fault_models) {
    if (!fe_instance_selected(g.env, instance, fm->patterns))
      continue;
    applied = true;
    applied_set += S(fm->name) + " ";
    const std::string F = S(fm->name);
    // A symbol may be a path into a child instance: "a.b.x" is split at its last dot into the
    // instance a.b and the local name x, and x is renamed there. A path that leads nowhere stops
    // the extension.
    for (auto &e : fm->effects) {
      const std::string B = S(e->binds);
      HrcNode *target = instance;
      std::string local = B;
      const size_t dot = B.rfind('.');
      if (dot != std::string::npos) {
        target = HrcNode_find_hrc_node_by_mod_type(instance, g.id(B.substr(0, dot)));
        if (target == nullptr)
          g.fail("AF not found");
        local = B.substr(dot + 1);
      }
      rename_symbol(g.env, target, local, g.id(local + "_#nominal"));
      g.define(instance, B, F + "." + B + "_#fault");
    }
    FePredicates preds;
    FaultModelBuilder builder(g, instance, *fm, ce, preds);
    HrcNode *module = builder.build();
    // Actuals follow the order of the formals in build: nominal values, then inputs, then
    // connected events.
    for (auto &e : fm->effects)
      g.actual(module, g.id(S(e->binds) + "_#nominal"), nullptr);
    for (auto &in : fm->inputs) {
      Node *value = fe_parse_simple_expr(g.env, S(in->value));
      if (value == nullptr)
        g.fail("invalid input value '" + S(in->value) + "'");
      g.actual(module, value, nullptr);
    }
    if (ce != nullptr)
      for (auto &b : ce->bindings)
        for (auto &c : b->events)
          if (c->fault_model == fm.get())
            g.actual(module, g.id(S(b->binds)), nullptr);
    g.attach(instance, module, F);
    for (FeFaultModePredicate *p : preds) {
      // The predicate is made readable from the root: instance path p, fault model F and mode
      // stuck give p.F.mode_is_stuck. For the root instance the path is empty and no leading dot
      // is written.
      const std::string name =
          (path.empty() ? "" : path + ".") + F + "." + fe_print(g.env, p->name);
      p->name = g.id(name);
      result.push_back(p);
    }
  }
  if (applied) {
    Node *old_name = HrcNode_get_name(instance);
    Node *new_name =
        fe_atom(g.env, extended_module_name(g, HrcNode_get_root(instance),
                                            fe_print(g.env, old_name), applied_set, names));
    HrcNode_set_name(instance, new_name);
    if (opt_verbose_level_above(g.env, 1))
      StreamMgr_print_output(PellumEnv_get<StreamMgr>(g.env, ENV_STREAM_MANAGER),
                             "FE: Extended Model '%s' renamed to '%s'\n",
                             fe_print(g.env, old_name).c_str(), fe_print(g.env, new_name).c_str());
    if (extended != nullptr)
      extended->push_back(instance);
  }
  return result;
}

} // namespace

// The lists returned by the extension hold owned pointers; release them here. Clearing the list
// leaves no dangling entries, so a second call does nothing.
void fe_free_predicates(FePredicates &predicates) {
  for (FeFaultModePredicate *p : predicates)
    FeFaultModePredicate_destroy(p);
  predicates.clear();
}

FePredicates fe_extend_nominal_components(PellumEnv *env, HrcNode *root, FeMaps *maps,
                                          FeInstancesTable *instances) {
  FeGen g(env);
  FePredicates result;
  for (string_ptr module : maps->module_names) {
    FeComponentExt *ext = maps->components[module].get();
    FeConnectedEvents *ce =
        maps->connected.count(module) != 0 ? maps->connected[module].get() : nullptr;
    std::vector<HrcNode *> *extended = instances != nullptr ? &(*instances)[module] : nullptr;
    // The instances are copied to a vector before any is changed, because extending renames their
    // modules and adds children. Names are shared only among the instances of one module. When a
    // table is passed, its entry is created even if no instance matches, and its order follows
    // this walk.
    Olist *found = HrcNode_find_module_instances(root, fe_atom(env, S(module)));
    std::vector<HrcNode *> nodes;
    for (OlistIter it = Olist_first(found); !OlistIter_is_end(it); it = OlistIter_next(it))
      nodes.push_back(static_cast<HrcNode *>(OlistIter_element(it)));
    Olist_destroy(found);
    ExtendedNames names;
    for (HrcNode *instance : nodes) {
      FePredicates preds = extend_instance(g, instance, *ext, ce, extended, names);
      result.insert(result.end(), preds.begin(), preds.end());
    }
  }
  return result;
}

// Returns the first name from the document that does not parse to a single identifier, or nothing
// when all those examined do. These names are pasted into generated SMV text, so a bad one would
// otherwise surface as a parse error far from its origin. The symbols that effects bind are not
// examined, as they may be dotted paths.
std::optional<std::string> fe_first_invalid_name(PellumEnv *env, FeMaps *maps) {
  auto bad = [&](const std::string &name) {
    Node *id = fe_parse_name(env, name);
    return id == nullptr || node_get_type(id) != ATOM;
  };
  auto bad_s = [&](string_ptr s) { return bad(S(s)); };
  for (string_ptr module : maps->module_names) {
    for (auto &fm : maps->components[module]->fault_models) {
      if (bad_s(fm->name))
        return S(fm->name);
      for (FeFaultMode &m : fm->modes)
        if (bad_s(m.name))
          return S(m.name);
      for (auto &e : fm->effects)
        for (const FeEffectAssignment &a : e->assignments) {
          if (bad_s(a.reads))
            return S(a.reads);
          if (bad_s(a.writes))
            return S(a.writes);
        }
      for (auto &in : fm->inputs)
        for (const auto *reads : {&in->effects_reads, &in->local_reads})
          for (const FeInputRead &r : *reads)
            if (bad_s(r.reads))
              return S(r.reads);
      for (FeModeEvents &me : fm->mode_events)
        for (xmlNodePtr ev : me.events)
          if (bad(FeXml_get_prop(ev, "name")))
            return FeXml_get_prop(ev, "name");
      for (xmlNodePtr ev : fm->global_events)
        if (bad(FeXml_get_prop(ev, "name")))
          return FeXml_get_prop(ev, "name");
    }
  }
  for (string_ptr cause : maps->cause_names)
    if (bad_s(cause))
      return S(cause);
  return std::nullopt;
}
