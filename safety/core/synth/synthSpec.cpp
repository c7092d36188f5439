// The synthesis specification: its records, the expression and name readers
// that fill it, the alarm and accessible lists, and the queries the later
// stages use. Expressions are read as simple expressions, flattened in the
// empty context, normalised, and classified by the variables they depend on.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"

namespace {

constexpr const char* kSource = "core/synth/synth";

// The parsed expression or name (the wrappers of the grammar removed),
// flattened and normalised; null after any error.
Node* read_flat(PellumEnv* env, const char* text, bool name) {
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Node* tree = nullptr;
  int status = 1;
  // A failed read shows up as a caught error, a non-zero status or a missing tree, and all three
  // give null. status starts at 1, so it counts as a failure until the parser has set it.
  if (!ErrorMgr_catch(errors, [&] {
        status = name ? Parser_read_compid_from_string(env, text, &tree)
                      : Parser_read_simple_expr_from_string(env, text, &tree);
      }) ||
      status != 0 || tree == nullptr) {
    return nullptr;
  }
  tree = node_get_left(tree);
  // Wrappers can be nested, so the loop goes on until neither kind is left: a CONS holds the
  // wanted part on its left, a CONTEXT on its right.
  while (tree != nullptr && (node_get_type(tree) == CONS || node_get_type(tree) == CONTEXT)) {
    tree = node_get_type(tree) == CONS ? node_get_left(tree) : node_get_right(tree);
  }
  if (tree == nullptr) return nullptr;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Node* flat = nullptr;
  // Flattening and normalising also run under the error manager, so an error in either becomes a
  // null result. The normalised form matters later: list_remove and synth_remove_alarm compare
  // nodes by pointer, not by structure.
  if (!ErrorMgr_catch(errors, [&] {
        flat = Compile_flatten_expr(st, tree, nullptr);
        flat = MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), flat);
      })) {
    return nullptr;
  }
  return flat;
}

// Returns 0 on success, -1 if the text cannot be read or its variables cannot be collected, and -2
// if it depends on a variable of a kind that is not accepted. *out is written only on success. An
// expression without variables passes.
int read_expr(PellumEnv* env, const char* text, Node** out, bool inputs_allowed) {
  Node* flat = read_flat(env, text, false);
  if (flat == nullptr) return -1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Set_t vars = nullptr;
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                      [&] { vars = Compile_get_expr_vars(st, flat, nullptr); })) {
    return -1;
  }
  // Releases the set on each return below, the early -2 included.
  const std::unique_ptr<Set, void (*)(Set*)> owned_vars(vars, Set_release);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* v = static_cast<Node*>(Set_get_member(vars, it));
    if (SymbTable_is_symbol_state_var(st, v)) continue;
    if (inputs_allowed && SymbTable_is_symbol_input_var(st, v)) continue;
    return -2;
  }
  *out = flat;
  return 0;
}

// Compares by pointer and removes the first match only, so a variable listed twice needs two
// calls. Returning right after erase avoids using the invalidated iterator.
bool list_remove(SynthList<Node*>& list, Node* v) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == v) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

// The variable test has to come first: the type is looked up only for symbols known to be
// variables.
bool is_bool_var(SymbTable* st, Node* v) {
  return SymbTable_is_symbol_var(st, v) && SymbType_is_boolean(SymbTable_get_var_type(st, v));
}

// The three annotations belong to the alarm and may be null. The condition node is not freed here.
void free_alarm(SynthAlarmSpec* a) {
  delete a->annot_k;
  delete a->annot_kn;
  delete a->annot_u;
  delete a;
}

}  // namespace

// Callers rely on this not returning: synth_get_observables_nlist and synth_is_alarm_diagnosable
// dereference their pointer right after the check that leads here.
[[noreturn]] void synth_invalid_code(const char* func, int line) { Utils_stop_invalid_code(kSource, line, func); }

// ---- constructors ----

SynthSpec* SynthSpec_create() { return new SynthSpec(); }

SynthAccessibles* SynthAccessibles_create() { return new SynthAccessibles(); }

// has_alarm keeps a missing alarm name apart from an empty one, since both are stored as an empty
// string. The accessibles pointer is stored as given; Synth_pkg_quit deletes it with the plan
// unless it is the specification's own.
SynthPlanSpec* SynthPlanSpec_create(PellumEnv* /*env*/, const char* name, Node* trigger, Node* init, Node* goal,
                                    Node* invar, const char* alarm_name, SynthAccessibles* accessibles) {
  auto* p = new SynthPlanSpec();
  p->name = name != nullptr ? name : "";
  p->has_alarm = alarm_name != nullptr;
  p->alarm_name = alarm_name != nullptr ? alarm_name : "";
  p->trigger = trigger;
  p->init = init;
  p->goal = goal;
  p->invar = invar;
  p->accessibles = accessibles;
  return p;
}

// Shares the accessibles of the specification instead of copying them, so they must outlive the
// record. spec must not be null.
SynthFdir* SynthFdir_create(SynthSpec* spec) {
  auto* f = new SynthFdir();
  f->spec = spec;
  f->accessibles = spec->accessibles;
  return f;
}

// size is the room for the name including its terminator, and longer results are cut to size - 1
// characters. For a plain alarm with base "ALARM" it is 5 + 6 = 11, so at most 10 characters
// remain: number 12345 gives "ALARM_1234". An unknown kind gives an empty name.
std::string synth_alarm_default_name(int kind, const char* base, int n, int k) {
  char buf[1024];
  std::size_t size = std::strlen(base);
  int written = 0;
  switch (kind) {
    case SYNTH_ALARM_PLAIN: size += 6; written = std::snprintf(buf, sizeof buf, "%s_%d", base, n); break;
    case SYNTH_ALARM_Y: size += 7; written = std::snprintf(buf, sizeof buf, "Y%s_%d", base, n); break;
    case SYNTH_ALARM_O: size += 7; written = std::snprintf(buf, sizeof buf, "O%s_%d", base, n); break;
    case SYNTH_ALARM_YN: size += 12; written = std::snprintf(buf, sizeof buf, "Y%d_%s_%d", k, base, n); break;
    case SYNTH_ALARM_ON: size += 12; written = std::snprintf(buf, sizeof buf, "O%d_%s_%d", k, base, n); break;
    default: return std::string();
  }
  if (written < 0) return std::string();
  std::string s(buf);
  // The name is cut at the size of its buffer (terminator included).
  if (s.size() + 1 > size) s.resize(size - 1);
  return s;
}

// Returns the specification held in the environment, which keeps ownership until Synth_pkg_quit. A
// registered null counts as absent. Without create, nothing is changed and the result may be null;
// with create, the result has accessibles, even if an existing specification lacked them.
SynthSpec* synth_get_spec(PellumEnv* env, bool create) {
  if (PellumEnv_has_value(env, SYNTH_SPECIFICATION)) {
    auto* s = static_cast<SynthSpec*>(PellumEnv_get_value(env, SYNTH_SPECIFICATION));
    if (s != nullptr) {
      if (create && s->accessibles == nullptr) s->accessibles = SynthAccessibles_create();
      return s;
    }
  }
  if (!create) return nullptr;
  SynthSpec* s = SynthSpec_create();
  s->accessibles = SynthAccessibles_create();
  PellumEnv_set_value(env, SYNTH_SPECIFICATION, s);
  return s;
}

// ---- readers ----

int synth_parse_expr_state(PellumEnv* env, const char* text, Node** out) { return read_expr(env, text, out, false); }

// Leaves out the variable check of read_expr, so the caller gets the expression whatever kinds of
// variables it uses.
Node* synth_read_flat_expr(PellumEnv* env, const char* text) { return read_flat(env, text, false); }

int synth_parse_expr_state_input(PellumEnv* env, const char* text, Node** out) {
  return read_expr(env, text, out, true);
}

// ---- alarms ----

int synth_add_alarm(PellumEnv* env, SynthList<SynthAlarmSpec*>* alarms, const char* name, const char* condition,
                    int kind, int bound) {
  Node* q = nullptr;
  // A plain alarm may depend on state variables only; the other kinds may use inputs as well. The
  // reader's -1 or -2 is passed on, and the list is then left untouched.
  const int r = kind == SYNTH_ALARM_PLAIN ? synth_parse_expr_state(env, condition, &q)
                                          : synth_parse_expr_state_input(env, condition, &q);
  if (r != 0) return r;
  auto* a = new SynthAlarmSpec();
  // The default number is the list size before insertion: with two alarms present, the next plain
  // one is called ALARM_2.
  a->name = name != nullptr ? std::string(name)
                            : synth_alarm_default_name(kind, "ALARM", static_cast<int>(alarms->size()), bound);
  a->condition = q;
  a->kind = kind;
  a->bound = bound;
  synth_push(*alarms, a);
  return 0;
}

int synth_remove_alarm(PellumEnv* env, SynthList<SynthAlarmSpec*>* alarms, const char* name,
                       const char* condition, int kind, int bound) {
  auto candidate = alarms->end();
  if (name != nullptr) {
    for (auto it = alarms->begin(); it != alarms->end(); ++it) {
      // There is no break, so the last match in list order is the one removed.
      // synth_find_alarm_by_name, in contrast, returns the first.
      if ((*it)->name == name) candidate = it;
    }
  } else {
    Node* q = nullptr;
    const int r = synth_parse_expr_state(env, condition, &q);
    if (r != 0) return r;
    for (auto it = alarms->begin(); it != alarms->end(); ++it) {
      if ((*it)->condition == q && (*it)->kind == kind && (*it)->bound == bound) candidate = it;
    }
  }
  if (candidate == alarms->end()) return -1;
  SynthAlarmSpec* a = *candidate;
  // The entry leaves the list before the alarm is freed, so the list never holds a dangling
  // pointer; a was read beforehand because erase invalidates candidate.
  alarms->erase(candidate);
  free_alarm(a);
  return 0;
}

// ---- accessibles ----

int synth_add_observable(PellumEnv* env, SynthAccessibles* acc, const char* name) {
  Node* v = read_flat(env, name, true);
  if (v == nullptr) return -1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The kind decides the list, and the lists are used differently: the planner branches on input
  // observables, while state observables only describe the beliefs in a plan. A name that is
  // neither kind gives -3.
  if (SymbTable_is_symbol_state_var(st, v)) {
    synth_push(acc->state_observables, v);
  } else if (SymbTable_is_symbol_input_var(st, v)) {
    synth_push(acc->input_observables, v);
  } else {
    return -3;
  }
  return 0;
}

// Returns -1 for an unreadable name, -2 if it is not a boolean variable, -4 if the variable is not
// in the list for its kind, and -5 if it is neither a state nor an input variable.
int synth_remove_observable(PellumEnv* env, SynthAccessibles* acc, const char* name) {
  Node* v = read_flat(env, name, true);
  if (v == nullptr) return -1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (!is_bool_var(st, v)) return -2;
  if (SymbTable_is_symbol_state_var(st, v)) return list_remove(acc->state_observables, v) ? 0 : -4;
  if (SymbTable_is_symbol_input_var(st, v)) return list_remove(acc->input_observables, v) ? 0 : -4;
  return -5;
}

// Only boolean inputs are accepted. The variable may be an input observable too; synth_param_vars
// makes sure that such a variable is passed once.
int synth_add_controllable(PellumEnv* env, SynthAccessibles* acc, const char* name) {
  Node* v = read_flat(env, name, true);
  if (v == nullptr) return -1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (!is_bool_var(st, v) || !SymbTable_is_symbol_input_var(st, v)) return -2;
  synth_push(acc->controllables, v);
  return 0;
}

// Applies the same tests as synth_add_controllable, so -2 means the name could never have been
// added and -4 that it is not in the list.
int synth_remove_controllable(PellumEnv* env, SynthAccessibles* acc, const char* name) {
  Node* v = read_flat(env, name, true);
  if (v == nullptr) return -1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (!is_bool_var(st, v) || !SymbTable_is_symbol_input_var(st, v)) return -2;
  return list_remove(acc->controllables, v) ? 0 : -4;
}

// ---- queries ----

NodeSeq* synth_get_observables_nlist(PellumEnv* env) {
  // Asks without create, so a query never brings a specification into being; calling this before
  // one exists stops the program.
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr) {
    std::fputs("Observables must be defined before calling synth_get_observables_nlist", stdout);
    synth_invalid_code(__func__, __LINE__);
  }
  // The caller has to free the sequence. Input observables come before state observables, and
  // without accessibles the sequence is empty.
  NodeSeq* seq = NodeSeq_create();
  if (spec->accessibles != nullptr) {
    for (Node* v : spec->accessibles->input_observables) NodeSeq_append(seq, v);
    for (Node* v : spec->accessibles->state_observables) NodeSeq_append(seq, v);
  }
  return seq;
}

SynthBdd Synth_var_list_to_cube(PellumEnv* /*env*/, const SynthList<Node*>& vars, BddEnc* enc) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  // The constant true acts as a cube without variables: quantifying over it changes nothing, and
  // splitting by it gives one part.
  if (vars.empty()) return SynthBdd::one(dd);
  // Going through a set means that a variable listed twice enters the cube once.
  Set_t set = Set_make_empty();
  for (Node* v : vars) set = Set_add_member(set, v);
  SynthBdd cube(dd, BddEnc_get_vars_cube(enc, set, VFT_CURRENT | VFT_INPUT | VFT_FROZEN));
  Set_release(set);
  return cube;
}

// A missing record or list simply means no recoverer. name must not be null, as it is compared
// with a std::string.
bool synth_fdir_has_recoverer(PellumEnv* /*env*/, SynthFdir* fdir, const char* name) {
  if (fdir == nullptr || fdir->recoverers == nullptr) return false;
  for (SynthRecoverer* r : *fdir->recoverers) {
    if (r->name == name) return true;
  }
  return false;
}

SynthAlarmSpec* synth_find_alarm_by_name(const SynthList<SynthAlarmSpec*>& alarms, const char* name) {
  for (SynthAlarmSpec* a : alarms) {
    if (a->name == name) return a;
  }
  return nullptr;
}

// The result is 1 if annot_u is missing or empty, 0 if both annot_u and annot_k have entries, and
// -1 if only annot_u has. Counts of 3 in annot_u and 2 in annot_k give 0; 3 and 0 give -1. An
// unknown alarm, or a record without a diagnoser, stops the program.
int synth_is_alarm_diagnosable(PellumEnv* /*env*/, SynthFdir* fdir, const char* alarm_name) {
  SynthAlarmSpec* found = nullptr;
  if (fdir != nullptr && fdir->diagnoser != nullptr && fdir->diagnoser->alarms != nullptr) {
    for (SynthAlarmSpec* a : *fdir->diagnoser->alarms) {
      if (a->name == alarm_name) found = a;
    }
  }
  if (found == nullptr) {
    std::puts("Target alarm not found. Aborting.");
    synth_invalid_code(__func__, __LINE__);
  }
  if (found->annot_u == nullptr || found->annot_u->count == 0) return 1;
  return found->annot_k != nullptr && found->annot_k->count > 0 ? 0 : -1;
}

// ---- printing and module-generation helpers ----

std::string synth_sprint(PellumEnv* env, Node* node) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), node));
  return text != nullptr ? text.get() : "";
}

// Text that already has quotes at both ends is returned as the same node, so repeated calls do not
// add more. The length test keeps a single quote character from counting as both ends. A name such
// as a.b becomes one atom "a.b", quotes included.
Node* synth_quoted_name(PellumEnv* env, Node* node) {
  const std::string text = synth_sprint(env, node);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return node;
  return Compile_make_atom(env, ("\"" + text + "\"").c_str());
}

// A null node counts as a leaf, so callers may pass an absent operand.
bool synth_is_leaf(Node* node) {
  if (node == nullptr) return true;
  switch (node_get_type(node)) {
    case FAILURE:
    case FALSEEXP:
    case TRUEEXP:
    case ATOM:
    case NUMBER:
    // DOT and ARRAY have operands of their own but count as leaves, so a name such as a.b or a[1]
    // is handled as a whole.
    case DOT:
    case ARRAY:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

// The order fixes the parameter order of generated modules, so changing it changes their
// interface. With input observables {a, b} and controllables {b, c}, b appears once, at its
// observable position, and c comes last. A null acc gives an empty list.
std::deque<Node*> synth_param_vars(const SynthAccessibles* acc) {
  std::deque<Node*> out;
  if (acc == nullptr) return out;
  for (Node* v : acc->input_observables) out.push_back(v);
  for (Node* v : acc->state_observables) out.push_back(v);
  for (Node* v : acc->extra_vars) out.push_back(v);
  for (Node* v : acc->controllables) {
    bool observed = false;
    for (Node* i : acc->input_observables) observed = observed || i == v;
    if (!observed) out.push_back(v);
  }
  return out;
}

// Formal and actual parameters are added in the same pass, which keeps their positions matched.
// With formal_only the actual ones are left out.
void synth_declare_params(PellumEnv* env, HrcNode* node, const SynthAccessibles* acc, bool formal_only) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (Node* v : synth_param_vars(acc)) {
    Node* q = synth_quoted_name(env, v);
    HrcNode_add_formal_parameter(node, NodeMgr_new_node(nm, CONS, q, nullptr));
    if (!formal_only) HrcNode_add_actual_parameter(node, NodeMgr_new_node(nm, CONS, q, nullptr));
  }
}

// ---- package ----

void Synth_pkg_init(PellumEnv* /*env*/) {}

namespace {

// Frees each recoverer with its automaton and then the list; null is accepted. The accessibles and
// the plan specification a recoverer points to are left alone, since they belong to the
// specification.
void free_recoverers(SynthList<SynthRecoverer*>* list) {
  if (list == nullptr) return;
  for (SynthRecoverer* r : *list) {
    SynthAutomaton_destroy(r->automaton);
    delete r;
  }
  delete list;
}

}  // namespace

// Each value is taken out of the environment before it is freed, so no freed pointer stays
// registered. The specification comes last among these values because the others refer to it.
void Synth_pkg_quit(PellumEnv* env) {
  // The FDIR record, the plans and the recoverers point into the
  // specification and the model: they go with them (a reset would leave
  // them dangling).
  if (PellumEnv_has_value(env, SYNTH_FDIR)) {
    auto* fdir = static_cast<SynthFdir*>(PellumEnv_remove_value(env, SYNTH_FDIR));
    if (fdir != nullptr) {
      synth_fd_release(fdir->diagnoser);
      free_recoverers(fdir->recoverers);
      delete fdir;
    }
  }
  if (PellumEnv_has_value(env, SYNTH_PLANS)) {
    auto* plans = static_cast<SynthPlanTable*>(PellumEnv_remove_value(env, SYNTH_PLANS));
    if (plans != nullptr) {
      // The table owns its entries, so each one is deleted before the table itself.
      for (auto& entry : *plans) delete entry.second;
      delete plans;
    }
  }
  if (PellumEnv_has_value(env, SYNTH_RECOVERERS)) {
    free_recoverers(static_cast<SynthList<SynthRecoverer*>*>(PellumEnv_remove_value(env, SYNTH_RECOVERERS)));
  }
  if (PellumEnv_has_value(env, SYNTH_DOUBLE_FSM)) {
    synth_obs_filter_destroy(static_cast<SynthObsFilter*>(PellumEnv_remove_value(env, SYNTH_DOUBLE_FSM)));
  }
  // The local owner lives until the function returns, so these stages are destroyed after
  // everything below, the specification included.
  std::unique_ptr<SynthRetiredStages> retired(
      static_cast<SynthRetiredStages*>(PellumEnv_remove_value(env, SYNTH_RETIRED_STAGES)));
  if (PellumEnv_has_value(env, SYNTH_HISTORY_LAYERS_CNT)) PellumEnv_remove_value(env, SYNTH_HISTORY_LAYERS_CNT);
  if (PellumEnv_has_value(env, SYNTH_EXT_FSM)) {
    auto* fsm = static_cast<BddFsm*>(PellumEnv_remove_value(env, SYNTH_EXT_FSM));
    if (fsm != nullptr) BddFsm_destroy(fsm);
  }
  if (PellumEnv_has_value(env, SYNTH_DIAGNOSER)) {
    synth_diagnoser_free(static_cast<SynthDiagnoser*>(PellumEnv_remove_value(env, SYNTH_DIAGNOSER)));
  }
  if (PellumEnv_has_value(env, SYNTH_BELIEF_EXPLORER)) {
    SynthBeliefExplorer_destroy(static_cast<SynthBeliefExplorer*>(PellumEnv_remove_value(env, SYNTH_BELIEF_EXPLORER)));
  }
  if (PellumEnv_has_value(env, SYNTH_SPECIFICATION)) {
    auto* spec = static_cast<SynthSpec*>(PellumEnv_remove_value(env, SYNTH_SPECIFICATION));
    if (spec != nullptr) {
      // Recoverers and the FDIR record share this pointer without owning it; this is the one place
      // where the specification's accessibles are freed.
      delete spec->accessibles;
      if (spec->alarms != nullptr) {
        for (SynthAlarmSpec* a : *spec->alarms) free_alarm(a);
      }
      delete spec->alarms;
      if (spec->plan_specs != nullptr) {
        for (SynthPlanSpec* p : *spec->plan_specs) {
          // A plan with actions of its own has its own accessible symbols.
          if (p->accessibles != spec->accessibles) delete p->accessibles;
          delete p;
        }
      }
      if (spec->fdir_conf != nullptr) FDIRConf_destroy(spec->fdir_conf);
      delete spec->plan_specs;
      delete spec;
    }
  }
}
