// Drosk model objects, the automaton builders and the Drosk text.
//
// The expression printer writes model expressions in Drosk spelling: binary
// operators with their operands parenthesised unless the operand is the
// same operator or a comparison, then the model's name decorations removed
// and the operators spelled as words ("and", "or", "not ").
#include "safety/core/drosk/drosk.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/nodeInt.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/Wff.h"
#include "safety/core/drosk/droskStore.h"
#include "safety/core/synth/synthAutomaton.h"

namespace {

// Builds component models in memory, fills them from a synthesis automaton and writes them out as
// text. Callers create a type and an implementation, add parts through the add functions, then
// print; the parts are linked by plain pointers, so one object can be used in several places.
// Conditions from the automaton go through drosk_sprint_expr, which prints the node tree and then
// cleans up the names. Modes must be added before mode invariants, which look their mode up by
// name. The basic data types, the bus, the trivial plan and the boolean memory are cached in the
// environment under string keys and shared by later calls.
constexpr const char* kSource = "core/drosk/drosk";

// Looks the key up in the environment and builds the type on the first call only, so later calls
// with the same key return the same pointer and ignore kind and name. The object is shared, so a
// change made through one pointer shows everywhere.
DroskDataType* singleton(PellumEnv* env, const char* key, unsigned kind, const char* name) {
  if (PellumEnv_has_value(env, key)) return static_cast<DroskDataType*>(PellumEnv_get_value(env, key));
  auto* t = drosk_make<DroskDataType>();
  t->kind = kind;
  t->name = name;
  PellumEnv_set_value(env, key, t);
  return t;
}

// Continues the search after the inserted text, so a replacement that contains the searched text
// is not replaced again. The searched text must not be empty, since an empty one matches at every
// position.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// Removes every occurrence, rescanning from the start (a removal may form a
// new occurrence).
void remove_all(std::string& s, const std::string& what) {
  // The text to remove must not be empty, or the search would match at 0 forever. The rescan
  // matters for input such as "eveevent_nt_" with "event_": the first removal leaves "event_",
  // which is then removed too.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what)) s.erase(at, what.size());
}

void dots_to_underscores(std::string& s) {
  for (char& c : s) {
    if (c == '.') c = '_';
  }
}

// drosk_sprint_node asks this about an operand's type, to leave a comparison inside a larger
// expression without brackets.
bool is_comparison(int type) {
  return type == EQUAL || type == NOTEQUAL || type == LT || type == GT || type == LE || type == GE;
}

// A null result means that the type has no binary spelling; the default case of drosk_sprint_node
// relies on that to tell binary operators from unsupported nodes.
const char* binary_op(int type) {
  switch (type) {
    case IMPLIES: return "->";
    case IFF: return "<->";
    case OR: return "|";
    case XOR: return "xor";
    case XNOR: return "xnor";
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case MOD: return "mod";
    case CONCATENATION: return "::";
    case AND: return "&";
    case PLUS: return "+";
    case MINUS: return "-";
    default: return nullptr;
  }
}

// A condition flattened, normalised and in negation normal form.
Node* flat_nnf(PellumEnv* env, Node* e) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Node* f = Compile_flatten_expr(st, e, nullptr);
  f = MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), f);
  // The negation normal form comes last because find_positive_event does not look below a NOT:
  // negations must already sit on the single identifiers by then.
  return Wff_to_nnf(env, f);
}

// The first identifier of a negation normal form that is not negated.
Node* find_positive_event(PellumEnv* env, Node* n) {
  // Null means that no positive identifier was found. An AND relies on it to move on from its left
  // side to its right one, and it also covers a missing operand.
  if (n == nullptr) return nullptr;
  switch (node_get_type(n)) {
    case NOT:
    case NOTEQUAL: return nullptr;
    case DOT:
    // A dotted name is returned whole, not searched, so the caller prints the full path.
    case ATOM: return n;
    // The explicit form of a valuation: x = TRUE names x, x = FALSE negates it.
    case EQUAL: {
      // Only a constant on the right side is treated as a valuation. With a = FALSE & b = TRUE the
      // left side gives null and the result is b. Any other equality falls through and is searched
      // like a conjunction, left side first.
      Node* value = node_get_right(n);
      if (node_get_type(value) == TRUEEXP) return find_positive_event(env, node_get_left(n));
      if (node_get_type(value) == FALSEEXP) return nullptr;
      [[fallthrough]];
    }
    case AND: {
      Node* l = find_positive_event(env, node_get_left(n));
      return l != nullptr ? l : find_positive_event(env, node_get_right(n));
    }
    // Other node types, a disjunction or a bare constant among them, have no single event to pick,
    // so the node is printed to stdout for diagnosis before the stop.
    default: {
      const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
      std::fputs(text != nullptr ? text.get() : "", stdout);
      std::puts("Unsupported node type");
      Utils_stop_invalid_code(kSource, __LINE__, "_find_positive_event");
    }
  }
}

}  // namespace

DroskDataType* drosk_datatype_get_bool(PellumEnv* env) {
  return singleton(env, "ENV_DROSK_DATATYPE_BOOL", DROSK_BOOL, "bool");
}
DroskDataType* drosk_datatype_get_int(PellumEnv* env) {
  return singleton(env, "ENV_DROSK_DATATYPE_INT", DROSK_INT, "int");
}
DroskDataType* drosk_datatype_get_clock(PellumEnv* env) {
  return singleton(env, "ENV_DROSK_DATATYPE_CLOCK", DROSK_CLOCK, "clock");
}

// Unlike the basic types, an enum is not cached: two calls with the same values give two objects
// with equal names. The name is built from the values in list order, so "a" and "b" give
// "enum(a,b)", and an empty list gives "enum()".
DroskDataType* drosk_datatype_create_enum(const SynthList<std::string>& values) {
  auto* t = drosk_make<DroskDataType>();
  t->kind = DROSK_ENUM;
  t->values = values;
  t->name = "enum(";
  for (std::size_t i = 0; i < values.size(); ++i) t->name += values[i] + (i + 1 < values.size() ? "," : "");
  t->name += ")";
  return t;
}

// The type may be null for event ports, as the trivial plan does, because the printer reads it for
// data ports only. The name must not be null.
DroskFeature* drosk_feature_create(const char* name, int kind, DroskDataType* type, const char* default_value,
                                   bool alarm) {
  auto* f = drosk_make<DroskFeature>();
  f->name = name;
  f->kind = kind;
  f->type = type;
  // The flag is kept apart from the text so that an empty default can be told from no default.
  f->has_default = default_value != nullptr;
  if (default_value != nullptr) f->default_value = default_value;
  f->alarm = alarm;
  return f;
}

DroskComponentType* drosk_component_type_create(const char* name, const char* category, bool fdir) {
  auto* t = drosk_make<DroskComponentType>();
  t->name = name;
  t->category = category;
  t->fdir = fdir;
  return t;
}

// Duplicate names are not checked, and the result is true in every case. With two features of one
// name, drosk_component_type_find_feature returns the one added last.
bool drosk_component_type_add_feature(DroskComponentType* type, DroskFeature* feature) {
  synth_push(type->features, feature);
  return true;
}

DroskFeature* drosk_component_type_find_feature(DroskComponentType* type, const char* name) {
  for (DroskFeature* f : type->features) {
    if (f->name == name) return f;
  }
  return nullptr;
}

// Goes on past a feature whose name matches but whose kind differs, so a port is found even when a
// newer one of another kind has the same name.
bool drosk_component_type_has_feature(DroskComponentType* type, const char* name, int kind) {
  for (DroskFeature* f : type->features) {
    if (f->name == name && f->kind == kind) return true;
  }
  return false;
}

DroskComponentImp* drosk_component_imp_create(DroskComponentType* type, const char* name) {
  auto* i = drosk_make<DroskComponentImp>();
  i->type = type;
  i->name = name;
  return i;
}

const std::string& drosk_component_imp_get_full_name(DroskComponentImp* imp) {
  // The full name is built on first use and kept, for example "BoolMemory.Imp". Type and name must
  // be final before the first call, as a later change would not reach the stored text. The
  // returned reference points into the implementation.
  if (imp->full_name.empty()) imp->full_name = imp->type->name + "." + imp->name;
  return imp->full_name;
}

// Stores the pointer, so one implementation can appear under several names or parents;
// drosk_print_component_recur then prints its definition once.
bool drosk_component_imp_add_subcomponent(DroskComponentImp* imp, const char* name, DroskComponentImp* sub) {
  synth_push(imp->subcomponents, std::make_pair(std::string(name), sub));
  return true;
}

bool drosk_component_imp_add_data_subcomponent(DroskComponentImp* imp, const char* name, DroskDataType* type) {
  synth_push(imp->data_subcomponents, std::make_pair(std::string(name), type));
  return true;
}

// The kind is not checked here but when printing, which stops on anything other than 0 or 1. At
// least one side must name a subcomponent, because the printer has no form for a link between two
// own ports.
bool drosk_component_imp_add_connection(DroskComponentImp* imp, int kind, const char* source_sub,
                                        const char* source_port, const char* target_sub, const char* target_port,
                                        bool passive) {
  auto* c = drosk_make<DroskConnection>();
  c->kind = kind;
  // A null name leaves the field empty, and the printer recognises an own port by that empty text.
  if (source_sub != nullptr) c->source_sub = source_sub;
  c->source_port = source_port;
  if (target_sub != nullptr) c->target_sub = target_sub;
  c->target_port = target_port;
  c->passive = passive;
  synth_push(imp->connections, c);
  return true;
}

bool drosk_component_imp_add_flow(DroskComponentImp* imp, const char* target, const std::string& expr,
                                  const SynthList<std::string>* modes) {
  auto* f = drosk_make<DroskFlow>();
  f->target = target;
  f->expr = expr;
  // A null list and an empty list mean the same: the flow is printed without an "in modes" part.
  if (modes != nullptr) f->modes = *modes;
  synth_push(imp->flows, f);
  return true;
}

namespace {
// Neither duplicate names nor a second initial mode are rejected here; callers must keep both
// unique.
bool add_mode(DroskComponentImp* imp, const char* name, int kind) {
  auto* m = drosk_make<DroskMode>();
  m->name = name;
  m->kind = kind;
  synth_push(imp->modes, m);
  return true;
}
}  // namespace

bool drosk_component_imp_add_mode(DroskComponentImp* imp, const char* name) { return add_mode(imp, name, DROSK_MODE); }
bool drosk_component_imp_add_initial_mode(DroskComponentImp* imp, const char* name) {
  return add_mode(imp, name, DROSK_INITIAL_MODE);
}
bool drosk_component_imp_add_activation_mode(DroskComponentImp* imp, const char* name) {
  return add_mode(imp, name, DROSK_ACTIVATION_MODE);
}

// Returns null when no initial mode was added. The walk starts at the newest mode, so the last
// initial mode added would win.
DroskMode* drosk_component_imp_get_initial_mode(DroskComponentImp* imp) {
  for (DroskMode* m : imp->modes) {
    if (m->kind == DROSK_INITIAL_MODE) return m;
  }
  return nullptr;
}

int drosk_component_imp_get_modes_count(DroskComponentImp* imp) { return static_cast<int>(imp->modes.size()); }

// The mode must already exist, otherwise the call stops the program. A second call for the same
// mode replaces the earlier invariant.
void drosk_component_imp_set_mode_invariant(DroskComponentImp* imp, const char* mode, const std::string& text) {
  for (DroskMode* m : imp->modes) {
    if (m->name == mode) {
      m->invariant = text;
      m->has_invariant = true;
      return;
    }
  }
  Utils_stop_invalid_code(kSource, __LINE__, __func__);
}

// Source and target must not be null. The three optional parts stay empty when null, and the
// printer leaves out empty parts.
DroskTransition* drosk_transition_create(const char* source, const char* event, const char* guard,
                                         const char* effect, const char* target) {
  auto* t = drosk_make<DroskTransition>();
  t->source = source;
  if (event != nullptr) t->event = event;
  if (guard != nullptr) t->guard = guard;
  if (effect != nullptr) t->effect = effect;
  t->target = target;
  return t;
}

bool drosk_component_imp_add_transition(DroskComponentImp* imp, DroskTransition* t) {
  synth_push(imp->transitions, t);
  return true;
}

// All implementations given a bus in one environment share a single bus object, created on the
// first call.
void drosk_component_imp_add_bus(PellumEnv* env, DroskComponentImp* imp) {
  DroskComponentImp* bus = nullptr;
  if (PellumEnv_has_value(env, "ENV_DROSK_BUS")) {
    bus = static_cast<DroskComponentImp*>(PellumEnv_get_value(env, "ENV_DROSK_BUS"));
  } else {
    bus = drosk_component_imp_create(drosk_component_type_create("NEW_BUS", "bus", false), "Imp");
    PellumEnv_set_value(env, "ENV_DROSK_BUS", bus);
  }
  drosk_component_imp_add_subcomponent(imp, "mybus", bus);
  // Must be the same text as the subcomponent name above: the printer compares the two to write
  // "accesses mybus" after the other subcomponents but not after the bus itself.
  imp->bus_access = "mybus";
}

std::string drosk_mode_name(PellumEnv* env, int location) {
  // Accepts 0 to 99999, which keeps a name to six characters at most; 7 gives "m7".
  if (location < 0 || location > 99999) Utils_stop_buffer_overflow(kSource, __LINE__, __func__);
  const std::string name = std::string("m").append(std::to_string(location));
  // Interned, as every mode name of the same number is one text.
  UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name.c_str());
  return name;
}

void drosk_add_modes_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a) {
  // Exactly one initial location is required, since its id decides which mode becomes the initial
  // one; none or several stop the program.
  std::vector<SynthAutomatonLoc*> initials = synth_automaton_initials(a);
  if (initials.size() != 1) {
    std::puts("I was expecting a single initial state...");
    Utils_stop_invalid_code(kSource, __LINE__, "drosk_add_modes_from_automaton");
  }
  const int init = synth_loc_id(initials.front());
  // Takes location ids to run from 1 to the count, the same ids from which the transitions and
  // invariants derive their mode names. With three locations and initial id 2, it adds m1, m2 as
  // initial and m3, which are printed in the order m3, m2, m1.
  for (int i = 1; i <= synth_automaton_count(a); ++i) {
    const std::string name = drosk_mode_name(env, i);
    if (i == init) {
      drosk_component_imp_add_initial_mode(imp, name.c_str());
    } else {
      drosk_component_imp_add_mode(imp, name.c_str());
    }
  }
}

void drosk_add_transitions_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a) {
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      std::string event, guard, effect;
      // Input, current and next conditions of the label become event, guard and effect. A missing
      // label or condition leaves its part out, so an unlabelled edge still gives a bare
      // transition.
      const bool has_event = label != nullptr && SynthAutomatonLabel_get_input_cond(label) != nullptr;
      const bool has_guard = label != nullptr && SynthAutomatonLabel_get_current_cond(label) != nullptr;
      const bool has_effect = label != nullptr && SynthAutomatonLabel_get_next_cond(label) != nullptr;
      if (has_event) {
        // A transition takes a single event, so only the first positive identifier of the input
        // condition is kept. If there is none, the null node prints as empty text and the
        // transition gets no event.
        Node* e = find_positive_event(env, flat_nnf(env, SynthAutomatonLabel_get_input_cond(label)));
        event = drosk_sprint_expr(env, e);
      }
      if (has_guard) guard = drosk_sprint_expr(env, SynthAutomatonLabel_get_current_cond(label));
      if (has_effect) effect = drosk_sprint_expr(env, SynthAutomatonLabel_get_next_cond(label));
      // Dots are replaced only after drosk_sprint_expr, which needs them to find prefixes such as
      // "root." and ".sc_". For example, root.sc_x.event_go becomes "x.go" there and "x_go" here.
      dots_to_underscores(event);
      dots_to_underscores(guard);
      dots_to_underscores(effect);
      const std::string from = drosk_mode_name(env, synth_loc_id(l));
      const std::string to = drosk_mode_name(env, synth_loc_id(dest));
      drosk_component_imp_add_transition(
          imp, drosk_transition_create(from.c_str(), has_event && !event.empty() ? event.c_str() : nullptr,
                                       has_guard ? guard.c_str() : nullptr, has_effect ? effect.c_str() : nullptr,
                                       to.c_str()));
    }
  }
}

void drosk_add_mode_invariants_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a) {
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    Node* c = SynthAutomatonLoc_get_expr(l);
    // A location without an expression keeps its mode free of a "while" part.
    if (c == nullptr) continue;
    std::string text = drosk_sprint_expr(env, flat_nnf(env, c));
    dots_to_underscores(text);
    // Parentheses are blanked only when the text has no "or". With one they must stay, since "(a
    // or b) and c" would otherwise be grouped differently.
    if (text.find(" or ") == std::string::npos) {
      for (char& ch : text) {
        if (ch == '(' || ch == ')') ch = ' ';
      }
    }
    // The mode of this name must have been added before, normally by
    // drosk_add_modes_from_automaton on the same automaton, or the call stops.
    drosk_component_imp_set_mode_invariant(imp, drosk_mode_name(env, synth_loc_id(l)).c_str(), text);
  }
}

// Builds a plan with one mode, m0, and one transition that loops on it when "trigger" arrives, so
// the event is accepted and changes nothing. The result is cached and shared, so callers should
// not add parts to it.
DroskComponentImp* drosk_get_trivial_plan(PellumEnv* env) {
  constexpr const char* kKey = "ENV_PLENIX_DROSK_LOOP_PLAN";
  if (PellumEnv_has_value(env, kKey)) return static_cast<DroskComponentImp*>(PellumEnv_get_value(env, kKey));
  DroskComponentType* t = drosk_component_type_create("TrivialPlan", "system", true);
  drosk_component_type_add_feature(t, drosk_feature_create("trigger", DROSK_IN_EVENT, nullptr, nullptr, false));
  DroskComponentImp* imp = drosk_component_imp_create(t, "Imp");
  drosk_component_imp_add_initial_mode(imp, "m0");
  drosk_component_imp_add_transition(imp, drosk_transition_create("m0", "trigger", nullptr, nullptr, "m0"));
  PellumEnv_set_value(env, kKey, imp);
  return imp;
}

// Builds a one-mode component that remembers a flag in its "enabled" output, which starts as true.
// Both events loop on "base" and differ only in their effect. Like the trivial plan, it is cached
// and shared.
DroskComponentImp* drosk_get_bool_memory(PellumEnv* env) {
  constexpr const char* kKey = "ENV_PLENIX_DROSK_BOOL_MEMORY";
  if (PellumEnv_has_value(env, kKey)) return static_cast<DroskComponentImp*>(PellumEnv_get_value(env, kKey));
  DroskComponentType* t = drosk_component_type_create("BoolMemory", "system", false);
  drosk_component_type_add_feature(t, drosk_feature_create("enable_event", DROSK_IN_EVENT, nullptr, nullptr, false));
  drosk_component_type_add_feature(t, drosk_feature_create("disable_event", DROSK_IN_EVENT, nullptr, nullptr, false));
  drosk_component_type_add_feature(
      t, drosk_feature_create("enabled", DROSK_OUT_DATA, drosk_datatype_get_bool(env), "true", false));
  DroskComponentImp* imp = drosk_component_imp_create(t, "Imp");
  drosk_component_imp_add_initial_mode(imp, "base");
  // The effect is written in final Drosk spelling because the printer copies transition texts
  // unchanged.
  drosk_component_imp_add_transition(imp,
                                     drosk_transition_create("base", "enable_event", nullptr, "enabled := true", "base"));
  drosk_component_imp_add_transition(
      imp, drosk_transition_create("base", "disable_event", nullptr, "enabled := false", "base"));
  PellumEnv_set_value(env, kKey, imp);
  return imp;
}

// The plan name goes between the fixed prefix and suffix: "p1" gives "myfdir.fr.p1_TRIGGER".
std::string drosk_fr_trigger_path(const char* plan) { return std::string("myfdir.fr.") + plan + "_TRIGGER"; }
std::string drosk_fdirconf_path(const char* alarm) { return std::string("myfdir.fdirconf.") + alarm; }

// ---- text ----

void drosk_print_component_type(DroskComponentType* type, std::FILE* out) {
  // For the trivial plan this writes "fdir system TrivialPlan", "features", "  trigger: in event
  // port;" and "end TrivialPlan;" on separate lines.
  std::fprintf(out, "%s%s %s\n", type->fdir ? "fdir " : "", type->category.c_str(), type->name.c_str());
  if (!type->features.empty()) std::fprintf(out, "features\n");
  for (DroskFeature* f : type->features) {
    std::fprintf(out, "  %s: ", f->name.c_str());
    switch (f->kind) {
      case DROSK_OUT_DATA:
        // Data ports need a type that is not null, as its name is printed here. The alarm mark is
        // written for output data ports only.
        std::fprintf(out, "out data port %s", f->type->name.c_str());
        if (f->has_default) std::fprintf(out, " default %s", f->default_value.c_str());
        if (f->alarm) std::fprintf(out, " alarm");
        break;
      case DROSK_IN_DATA:
        std::fprintf(out, "in data port %s", f->type->name.c_str());
        if (f->has_default) std::fprintf(out, " default %s", f->default_value.c_str());
        break;
      case DROSK_IN_EVENT: std::fprintf(out, "in event port"); break;
      case DROSK_OUT_EVENT: std::fprintf(out, "out event port"); break;
      default: Utils_stop_invalid_code(kSource, __LINE__, "drosk_print_component_type");
    }
    std::fprintf(out, ";\n");
  }
  std::fprintf(out, "end %s;\n", type->name.c_str());
}

void drosk_print_component_imp(DroskComponentImp* imp, std::FILE* out) {
  // Skips this implementation's own text only: drosk_print_component_recur still prints its type
  // and visits its subcomponents.
  if (imp->not_printed) return;
  const bool fdir = imp->type->fdir;
  std::fprintf(out, "%s%s implementation %s\n", fdir ? "fdir " : "", imp->type->category.c_str(),
               drosk_component_imp_get_full_name(imp).c_str());
  if (!imp->subcomponents.empty() || !imp->data_subcomponents.empty()) std::fprintf(out, "subcomponents\n");
  // An fdir implementation refers to its subcomponents by type name alone, as in "TrivialPlan",
  // while others use the full name, as in "TrivialPlan.Imp".
  for (auto& [name, sub] : imp->subcomponents) {
    std::fprintf(out, "  %s : %s %s", name.c_str(), sub->type->category.c_str(),
                 fdir ? sub->type->name.c_str() : drosk_component_imp_get_full_name(sub).c_str());
    if (!imp->bus_access.empty() && imp->bus_access != name) {
      std::fprintf(out, " accesses %s;\n", imp->bus_access.c_str());
    } else {
      std::fprintf(out, ";\n");
    }
  }
  for (auto& [name, type] : imp->data_subcomponents) std::fprintf(out, "  %s : data %s;\n", name.c_str(), type->name.c_str());
  if (!imp->connections.empty()) std::fprintf(out, "connections\n");
  for (DroskConnection* c : imp->connections) {
    if (c->kind != 0 && c->kind != 1) Utils_stop_invalid_code(kSource, __LINE__, "drosk_print_component_imp");
    std::fprintf(out, c->kind == 0 ? "  data port " : "  event port ");
    // An empty subcomponent name marks the implementation's own port, which is written without a
    // prefix. The last form is reached with an empty source and expects a named target
    // subcomponent.
    if (!c->source_sub.empty() && !c->target_sub.empty()) {
      std::fprintf(out, "%s.%s -> %s.%s;\n", c->source_sub.c_str(), c->source_port.c_str(), c->target_sub.c_str(),
                   c->target_port.c_str());
    } else if (!c->source_sub.empty()) {
      std::fprintf(out, "%s.%s -> %s;\n", c->source_sub.c_str(), c->source_port.c_str(), c->target_port.c_str());
    } else {
      std::fprintf(out, "%s -> %s.%s;\n", c->source_port.c_str(), c->target_sub.c_str(), c->target_port.c_str());
    }
  }
  if (!imp->flows.empty()) std::fprintf(out, "flows\n");
  for (DroskFlow* f : imp->flows) {
    if (f->modes.empty()) {
      std::fprintf(out, "  %s := %s;\n", f->target.c_str(), f->expr.c_str());
    } else {
      std::fprintf(out, "  %s := %s in modes(", f->target.c_str(), f->expr.c_str());
      for (std::size_t i = 0; i < f->modes.size(); ++i) std::fprintf(out, "%s%s", i > 0 ? ", " : "", f->modes[i].c_str());
      std::fprintf(out, ");\n");
    }
  }
  if (!imp->modes.empty()) std::fprintf(out, "modes\n");
  for (DroskMode* m : imp->modes) {
    switch (m->kind) {
      case DROSK_INITIAL_MODE: std::fprintf(out, "  %s: initial mode", m->name.c_str()); break;
      case DROSK_MODE: std::fprintf(out, "  %s: mode", m->name.c_str()); break;
      case DROSK_ACTIVATION_MODE: std::fprintf(out, "  %s: activation mode", m->name.c_str()); break;
      default: Utils_stop_invalid_code(kSource, __LINE__, "drosk_print_component_imp");
    }
    if (m->has_invariant) std::fprintf(out, " while %s", m->invariant.c_str());
    std::fprintf(out, ";\n");
  }
  if (!imp->transitions.empty()) std::fprintf(out, "transitions\n");
  for (DroskTransition* t : imp->transitions) {
    // The parts come in the fixed order event, guard, effect. With event go and guard x from m1 to
    // m2 the line reads "  m1 -[  go when x  ]-> m2;", and with no parts the brackets hold only
    // spaces.
    std::fprintf(out, "  %s -[ ", t->source.c_str());
    if (!t->event.empty()) std::fprintf(out, " %s ", t->event.c_str());
    if (!t->guard.empty()) std::fprintf(out, "when %s ", t->guard.c_str());
    if (!t->effect.empty()) std::fprintf(out, "then %s ", t->effect.c_str());
    std::fprintf(out, " ]-> %s;\n", t->target.c_str());
  }
  std::fprintf(out, "end %s.%s;\n", imp->type->name.c_str(), imp->name.c_str());
}

// Walks the component tree depth first with its own stack and prints each type once, ahead of its
// first implementation, and each implementation once. With from_subcomponents set, the walk starts
// at the children and the given implementation is left out.
void drosk_print_component_recur(DroskComponentImp* imp, std::FILE* out, bool from_subcomponents) {
  std::set<DroskComponentType*> types;
  std::set<DroskComponentImp*> imps;
  std::vector<DroskComponentImp*> stack;
  if (from_subcomponents) {
    // Pushed in reverse so that the front of the list, the newest subcomponent, ends on top of the
    // stack and is printed first.
    for (auto it = imp->subcomponents.rbegin(); it != imp->subcomponents.rend(); ++it) stack.push_back(it->second);
  } else {
    stack.push_back(imp);
  }
  while (!stack.empty()) {
    DroskComponentImp* i = stack.back();
    stack.pop_back();
    if (types.insert(i->type).second) {
      drosk_print_component_type(i->type, out);
      std::fprintf(out, "\n");
    }
    // A repeated implementation, such as the shared bus, ends here before its children are pushed,
    // which also keeps the walk finite if components refer to each other in a circle.
    if (!imps.insert(i).second) continue;
    drosk_print_component_imp(i, out);
    // The oldest subcomponent is visited next.
    for (auto& sub : i->subcomponents) stack.push_back(sub.second);
    std::fprintf(out, "\n");
  }
}

// Prints the tree recursively; par tells a binary operator to put brackets around itself, and
// names and numbers ignore it. An AND over (a OR b) and c, called with par false, gives "(a | b) &
// c", while an AND inside an AND gives "a & b & c". A null node gives empty text.
std::string drosk_sprint_node(PellumEnv* env, Node* n, bool par) {
  if (n == nullptr) return "";
  const int type = node_get_type(n);
  auto operand = [&](Node* o) {
    if (o == nullptr) return std::string();
    const int t = node_get_type(o);
    // The parent decides on the brackets here because the operand itself does not know which
    // operator surrounds it.
    return drosk_sprint_node(env, o, !(t == type || is_comparison(t)));
  };
  auto binary = [&](const char* op) {
    std::string s = operand(node_get_left(n)) + " " + op + " " + operand(node_get_right(n));
    return par ? "(" + s + ")" : s;
  };
  switch (type) {
    case FALSEEXP: return "FALSE";
    case TRUEEXP: return "TRUE";
    case ATOM: {
      std::string s = node_ustring_text(node_get_left(n));
      // The right child of an atom, when present, is an integer suffix: x with 3 prints as "x_3".
      if (node_get_right(n) != nullptr) s += "_" + std::to_string(node_to_int(node_get_right(n)));
      return s;
    }
    case NUMBER: return std::to_string(node_get_int(n));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: return node_word_to_string(env, node_get_left(n), type == NUMBER_SIGNED_WORD);
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return node_ustring_text(node_get_left(n));
    case DOT:
      // A dot without a left side is printed as the bare name, with no leading dot.
      if (node_get_left(n) == nullptr) return drosk_sprint_node(env, node_get_right(n), false);
      return drosk_sprint_node(env, node_get_left(n), false) + "." + drosk_sprint_node(env, node_get_right(n), false);
    case NOT: return "!" + drosk_sprint_node(env, node_get_left(n), par);
    case UMINUS: return "-" + drosk_sprint_node(env, node_get_left(n), par);
    case PLUS:
    case MINUS:
      // Without a right operand, PLUS and MINUS are signs and are written directly before their
      // operand.
      if (node_get_right(n) != nullptr) return binary(binary_op(type));
      return std::string(type == PLUS ? "+" : "-") + drosk_sprint_node(env, node_get_left(n), par);
    case AND:
      // An AND may lack operands: with both missing it is the empty conjunction, "TRUE", and with
      // one missing the other is printed alone under the caller's par.
      if (node_get_left(n) == nullptr && node_get_right(n) == nullptr) return "TRUE";
      if (node_get_right(n) == nullptr) return drosk_sprint_node(env, node_get_left(n), par);
      if (node_get_left(n) == nullptr) return drosk_sprint_node(env, node_get_right(n), par);
      return binary("&");
    default:
      if (const char* op = binary_op(type)) return binary(op);
      // An unsupported type is reported on stderr and printing goes on with the left child, so the
      // caller still receives text.
      std::fprintf(stderr, "drosk_sprint_node: not supported type = %d\n", type);
      return drosk_sprint_node(env, node_get_left(n), par);
  }
}

std::string drosk_sprint_expr(PellumEnv* env, Node* node) {
  // The outermost expression gets no brackets, and constants lose their "const_" prefix. A null
  // node stays empty text through both steps, which the event handling of the transitions relies
  // on.
  return drosk_name_from_smv(env, drosk_sprint_node(env, node, false), false);
}

std::string drosk_name_from_smv(PellumEnv* /*env*/, std::string s, bool keep_constants) {
  const std::size_t ev = s.find("event_#");
  // Text holding this marker is cut to what follows it, and none of the later steps run:
  // "x.event_#go" gives "go".
  if (ev != std::string::npos) return s.substr(ev + std::strlen("event_#"));
  // Must run before the quotes are removed, because the closing quote is what marks "_synth" as a
  // suffix. Six characters are erased, so the quote itself stays for the next step.
  for (std::size_t at = s.find("_synth\""); at != std::string::npos; at = s.find("_synth\"")) s.erase(at, 6);
  remove_all(s, "\"");
  // Erases from after the dot, so the path separator survives: "a.sc_b" becomes "a.b". The
  // ".data_" step below works the same way.
  for (std::size_t at = s.find(".sc_"); at != std::string::npos; at = s.find(".sc_")) s.erase(at + 1, 3);
  for (std::size_t at = s.find(".data_"); at != std::string::npos; at = s.find(".data_")) s.erase(at + 1, 5);
  remove_all(s, "event_");
  remove_all(s, "root.");
  remove_all(s, "0sd32_");
  // Constants either lose the prefix here or have it turned into "enum:" further down, so
  // "const_a" gives "a" or "enum:a".
  if (!keep_constants) remove_all(s, "const_");
  // The words need no spaces of their own, as drosk_sprint_node already puts spaces around binary
  // operators.
  replace_all(s, "&", "and");
  replace_all(s, "|", "or");
  replace_all(s, "!", "not ");
  if (keep_constants) replace_all(s, "const_", "enum:");
  replace_all(s, "TRUE", "true");
  replace_all(s, "FALSE", "false");
  return s;
}
