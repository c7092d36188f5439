// Guess, history and future monitors for Tressel and Ferlan tasks.
//
// A monitor's declarations are the body of an SMV module (made as nodes for
// the history monitor, which has one variable per fault mode; written as
// text and parsed for the others), registered under the monitor's module
// name and instantiated at the top of the model in the monitor's layer; the flat hierarchy gives the monitor's
// scalar FSM, which is then composed with the model's FSMs per engine kind.
// Every installation step is done once per package lifetime, recorded by a
// one-shot flag, so a second engine kind performs only its own steps.
#include "safety/core/fault_ext/task/TaskMonitors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/HistoryMachine.h"
#include "safety/core/fault_ext/task/MonitorOrder.h"
#include "safety/core/fault_ext/task/MonitorSections.h"
#include "safety/core/fault_ext/task/TresselTask.h"

namespace {

constexpr char kSource[] = "core/fault_ext/task/TaskMonitors";
constexpr char kModelClass[] = "Model Class";

struct MonitorState {
  bool done[3] = {};
  SymbLayer *layer = nullptr;
  SymbLayer *det_layer = nullptr;
  SexpFsm *fsm = nullptr;
  bool layer_made = false;
  bool det_made = false;
  bool module_built = false;
  bool committed = false;     // boolean and BDD encodings
  bool sexp_composed = false; // "+5_sexp_fsm"
  bool be_committed = false;
  bool bool_be_rebuilt = false;
  bool bdd_composed = false;
  bool det_committed_k2 = false;
  // The history monitor's latches, when its sections built the module: its
  // BDD machine is then made from their relations (HistoryMachine.h).
  std::vector<HistoryLatch> latches;

  void reset() {
    if (fsm != nullptr)
      SexpFsm_destroy(fsm);
    *this = MonitorState();
  }
};

// The Tressel history and future monitors share one state (and so one layer
// and one FSM); each has its own done flags.
MonitorState &tressel_state() {
  static MonitorState s;
  return s;
}
MonitorState &guess_state() {
  static MonitorState s;
  return s;
}
MonitorState &ferlan_state() {
  static MonitorState s;
  return s;
}

struct Counters {
  int guess = 0;
  int history = 0;
  int future = 0;
  int future_def = 0;
  int ferlan = 0;
};
Counters &counters() {
  static Counters c;
  return c;
}
bool &tressel_history_done(int kind) {
  static bool done[3] = {};
  return done[kind];
}
bool &tressel_future_done(int kind) {
  static bool done[3] = {};
  return done[kind];
}

// The name as the symbol table keys it.
Node *flat_name(PellumEnv *env, Node *id) { return Compile_join_context(env, nullptr, id); }

StreamMgr *streams(PellumEnv *env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// An observable or fault-mode name as a part of a monitor identifier: every
// "." becomes "_", and so does every character an identifier cannot hold
// (observables are condition expressions such as "alarm | reading" or
// "level >= 2", and fault-mode names may hold blanks).
std::string name_part(std::string s) {
  for (char &c : s) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '_' || c == '#' || c == '$';
    if (!kept)
      c = '_';
  }
  return s;
}

// Whether the text is one identifier of the language: a letter or '_', then
// letters, digits and '_', '$', '#', '-'. Every generated name is one (a
// fixed prefix starting with '_', a counter, pieces of name_part), so it is
// its own atom and no parse is needed to make it.
bool is_identifier(const char *text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(text[0])) return false;
  for (const char *p = text + 1; *p != '\0'; ++p) {
    const bool kept = letter(*p) || (*p >= '0' && *p <= '9') || *p == '$' || *p == '#' || *p == '-';
    if (!kept) return false;
  }
  return true;
}

// A fresh name: the pieces joined by '_' after the counter, retried with the
// next counter value until no symbol of that name is declared. *id is its
// atom.
std::string fresh_name(PellumEnv *env, const char *prefix, int &counter, const std::vector<std::string> &rest,
                       Node **id = nullptr) {
  std::string tail;
  for (const std::string &r : rest) tail += "_" + r;
  for (;;) {
    char buf[1024];
    const int n = std::snprintf(buf, sizeof buf, "%s_%d%s", prefix, ++counter, tail.c_str());
    PELLUM_CHECK_SNPRINTF(n, sizeof buf, kSource);
    if (!is_identifier(buf)) {
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "invalid monitor name '%s'", buf);
    }
    Node *atom = fe_atom(env, buf);
    if (!SymbTable_is_symbol_declared(symbols_of(env), flat_name(env, atom))) {
      if (id != nullptr) *id = atom;
      return buf;
    }
  }
}

// The fault symbols of fault-mode names: the first define printed as the
// name, else the first state, input or frozen variable; null when none. The
// symbols are printed once for all the fault modes of a task (asking the
// table per fault mode is quadratic in the model's size).
class FaultSymbols {
public:
  explicit FaultSymbols(PellumEnv *env) {
    SymbTable *st = symbols_of(env);
    for (unsigned mask : {static_cast<unsigned>(STT_DEFINE), static_cast<unsigned>(STT_VAR)}) {
      auto &table = mask == STT_DEFINE ? defines_ : vars_;
      SymbTableIter it;
      for (SymbTable_gen_iter(st, &it, mask); !SymbTable_iter_is_end(st, &it);
           SymbTable_iter_next(st, &it)) {
        Node *s = SymbTable_iter_get_symbol(st, &it);
        table.emplace(fe_print(env, s), s);
      }
    }
  }
  Node *find(const std::string &name, bool defines_only) const {
    if (auto d = defines_.find(name); d != defines_.end())
      return d->second;
    if (defines_only)
      return nullptr;
    auto v = vars_.find(name);
    return v != vars_.end() ? v->second : nullptr;
  }

private:
  std::unordered_map<std::string, Node *> defines_, vars_;
};

bool depends_on_input(PellumEnv *env, Node *symbol) {
  SymbTable *st = symbols_of(env);
  // A variable reads itself only (the dependency walk would keep a set for
  // each of a thousand fault variables).
  if (SymbTable_is_symbol_var(st, symbol)) return SymbTable_is_symbol_input_var(st, symbol);
  Set_t vars = Compile_get_expr_vars(st, symbol, nullptr);
  bool input = false;
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
    if (SymbTable_is_symbol_input_var(st, static_cast<Node *>(Set_get_member(vars, it))))
      input = true;
  Set_release(vars);
  return input;
}

struct MonitorSpec {
  const char *layer;
  const char *det_layer;
  bool det_for_kind[3];
  const char *module;
  bool compose_sexp_kind0; // whether the scalar FSM is composed for BDD engines
};

// The monitor's layer name, or, when another monitor's layer holds it (the
// history monitors of both task kinds in one model), the name followed by
// the first number that is free. Layers are found by name: two layers of one
// name would make the encoders commit the second one's boolean companion
// twice, and free it while still listed.
std::string unused_layer_name(SymbTable *st, const char *base) {
  std::string name = base;
  for (int n = 1; SymbTable_get_layer(st, name.c_str()) != nullptr; ++n)
    name = std::string(base).append(std::to_string(n));
  return name;
}

// Adds, before an executor replays a trace, the monitors the trace holds
// variables of that were added for other engine kinds only, so that the
// executor's machine follows the trace (TraceMgr.h).
void complete_monitors_for(PellumEnv *env, const char *executor, const Trace *trace);

// The module's sections of a text of declarations, in text order.
Node *parse_sections(PellumEnv *env, const std::string &module_name, const std::string &body);
void register_sections(PellumEnv *env, const std::string &module_name, Node *sections);

// The installation shared by every monitor. body() gives the module's
// sections (called once, when the module is built).
template <class Body>
void install(PellumEnv *env, int kind, MonitorState &s, const MonitorSpec &spec, Body body,
             bool commit_qsol) {
  if (kind < 0 || kind > 2)
    PELLUM_INVALID_CODE(kSource);
  // The monitors extend a built model; without its encodings and machine
  // there is nothing to extend.
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER) || !PellumEnv_has_value(env, ENV_SEXP_FSM) ||
      PellumEnv_get_value(env, ENV_BDD_ENCODER) == nullptr ||
      PellumEnv_get_value(env, ENV_SEXP_FSM) == nullptr)
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "the model must be built before the monitors of the task are added");
  SymbTable *st = symbols_of(env);
  auto *bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BaseEnc *bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (!s.layer_made) {
    const std::string name = unused_layer_name(st, spec.layer);
    s.layer = SymbTable_create_layer(st, name.c_str(), SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st, name.c_str(), kModelClass);
    TraceMgr_register_layer(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), name.c_str());
    s.layer_made = true;
  }
  if (spec.det_for_kind[kind] && !s.det_made) {
    const std::string name = unused_layer_name(st, spec.det_layer);
    s.det_layer = SymbTable_create_layer(st, name.c_str(), SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st, name.c_str(), kModelClass);
    s.det_made = true;
  }
  if (!s.module_built) {
    register_sections(env, spec.module, body());
    FlatHierarchy *fh = Compile_build_flat_hierarchy(env, st, s.layer, fe_atom(env, spec.module),
                                                     nullptr, nullptr, false, true, false, nullptr);
    s.fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
    FlatHierarchy_destroy(fh);
    s.module_built = true;
  }
  if (!s.committed) {
    BaseEnc_commit_layer(bool_enc, SymbLayer_get_name(s.layer));
    MonitorOrder_place_after_followed(bdd_enc, s.layer, s.fsm);
    BaseEnc_commit_layer(bdd_enc, SymbLayer_get_name(s.layer));
    s.committed = true;
  }
  if (!s.sexp_composed && (kind != 0 || spec.compose_sexp_kind0)) {
    auto *old = static_cast<SexpFsm *>(PellumEnv_remove_value(env, ENV_SEXP_FSM));
    SexpFsm *composed = SexpFsm_copy(s.fsm);
    if (old != nullptr) {
      SexpFsm_apply_synchronous_product(composed, old);
      SexpFsm_destroy(old);
    }
    PellumEnv_set_value(env, ENV_SEXP_FSM, composed);
    s.sexp_composed = true;
  }
  if (kind == 0 && !s.bdd_composed) {
    auto *old = static_cast<BddFsm *>(PellumEnv_get_value(env, ENV_BDD_FSM));
    const int partition = old != nullptr ? TransBase_get_type(BddFsm_get_trans(old)) : 0;
    // The latches recorded are the module's every variable, or the module
    // holds more than their relations.
    const bool latches_only =
        !s.latches.empty() && Set_get_size(SexpFsm_get_vars(s.fsm)) == static_cast<int>(s.latches.size());
    BddFsm *fsm = latches_only ? HistoryMachine_create(env, bdd_enc, s.latches, partition) : nullptr;
    if (fsm == nullptr)
      fsm = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), bdd_enc, s.fsm, partition);
    if (old != nullptr) BddFsm_apply_synchronous_product(fsm, old);
    // The trace executors built over the old machine go with it.
    Compile_replace_bdd_fsm(env, fsm);
    s.bdd_composed = true;
  }
  if (kind == 1) {
    auto *be_enc = PellumEnv_has_value(env, ENV_BE_ENCODER)
                       ? PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER)
                       : nullptr;
    // A BE encoding made after the monitor (bmc_setup after a BDD analysis)
    // holds its layer already: a second commit would encode it twice.
    if (be_enc != nullptr && !s.be_committed) {
      if (!BaseEnc_layer_occurs(be_enc, SymbLayer_get_name(s.layer)))
        BaseEnc_commit_layer(be_enc, SymbLayer_get_name(s.layer));
      s.be_committed = true;
    }
    if (s.det_layer != nullptr) {
      const char *det = SymbLayer_get_name(s.det_layer);
      if (!BaseEnc_layer_occurs(bool_enc, det))
        BaseEnc_commit_layer(bool_enc, det);
      if (!BaseEnc_layer_occurs(bdd_enc, det))
        BaseEnc_commit_layer(bdd_enc, det);
      if (be_enc != nullptr && !BaseEnc_layer_occurs(be_enc, det))
        BaseEnc_commit_layer(be_enc, det);
    }
    if (!s.bool_be_rebuilt) {
      if (PellumEnv_has_value(env, ENV_BOOL_FSM))
        BoolSexpFsm_destroy(static_cast<BoolSexpFsm *>(PellumEnv_remove_value(env, ENV_BOOL_FSM)));
      if (PellumEnv_has_value(env, ENV_BE_FSM))
        BeFsm_destroy(static_cast<BeFsm *>(PellumEnv_remove_value(env, ENV_BE_FSM)));
      auto *sexp = static_cast<SexpFsm *>(PellumEnv_get_value(env, ENV_SEXP_FSM));
      BoolSexpFsm *bool_fsm = SexpFsm_to_bool(sexp, bdd_enc, s.det_layer);
      PellumEnv_set_value(env, ENV_BOOL_FSM, bool_fsm);
      if (be_enc != nullptr)
        PellumEnv_set_value(env, ENV_BE_FSM, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm));
      s.bool_be_rebuilt = true;
    }
  }
  if (kind == 2 && !s.det_committed_k2 && s.det_layer != nullptr) {
    const char *det = SymbLayer_get_name(s.det_layer);
    if (!BaseEnc_layer_occurs(bool_enc, det))
      BaseEnc_commit_layer(bool_enc, det);
    if (!BaseEnc_layer_occurs(bdd_enc, det))
      BaseEnc_commit_layer(bdd_enc, det);
    if (commit_qsol && PellumEnv_has_value(env, ENV_BE_ENCODER)) {
      auto *be_enc = PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER);
      if (!BaseEnc_layer_occurs(be_enc, SymbLayer_get_name(s.layer)))
        BaseEnc_commit_layer(be_enc, SymbLayer_get_name(s.layer));
      if (!BaseEnc_layer_occurs(be_enc, det))
        BaseEnc_commit_layer(be_enc, det);
    }
    s.det_committed_k2 = true;
  }
  // The SMT engines encode through the global SMT encoding, built by
  // go_qsol from the layers committed then: a monitor made later (or for
  // another engine kind first) joins it here, or its variables would have
  // no SMT term.
  if (kind == 2) {
    if (QsolEnc *qenc = QsolEnc_get_global(env); qenc != nullptr) {
      for (SymbLayer *layer : {s.layer, s.det_layer})
        if (layer != nullptr && !BaseEnc_layer_occurs(qenc, SymbLayer_get_name(layer)))
          QsolEnc_commit_layer(qenc, SymbLayer_get_name(layer));
    }
  }
  s.done[kind] = true;
  TraceMgr_set_execution_preparation(
      PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR),
      [env](const char *executor, const Trace *trace) { complete_monitors_for(env, executor, trace); });
}

const MonitorSpec kGuess = {
    "_GUESS_LAYER_", "_DET_GUESS_LAYER_", {false, true, false}, " GUESS MODULE ", true};
const MonitorSpec kTresselHistory = {
    "_HISTORY_LAYER_", "_DET_HISTORY_LAYER_", {false, true, true}, " HISTORY MODULE ", true};
const MonitorSpec kTresselFuture = {
    "_FUTURE_LAYER_", "_DET_FUTURE_LAYER_", {false, true, true}, " FUTURE MODULE ", true};
const MonitorSpec kFerlanHistory = {
    "_HISTORY_LAYER_", "_DET_HISTORY_LAYER_", {false, true, true}, " HISTORY MODULE ", false};

TresselTask *tressel_task(PellumEnv *env) {
  TresselTask *task = Tressel_get_task();
  if (task == nullptr)
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "no TRESSEL task is loaded");
  return task;
}

UStringMgr *strings(PellumEnv *env) { return PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER); }

// The history monitor's sections (also the registrations in the task): per
// fault mode with no history variable of its own, in the task's order,
//   VAR h : boolean;
//   ASSIGN init(h) := F; next(h) := case h : TRUE; TRUE : next(F); esac;
// for a fault symbol F over state variables; init(h) := FALSE and F itself
// as the rise when F reads inputs; FALSE for both without a fault symbol.
// For a nominal-TRUE mode the latch is held at FALSE once it has dropped
// (case !h : FALSE), and TRUE stands for FALSE above.
Node *tressel_history_sections(PellumEnv *env, std::vector<HistoryLatch> *latches) {
  TresselTask *task = tressel_task(env);
  SymbTable *st = symbols_of(env);
  MonitorSections body(env);
  // The new variables join their fault modes once every fault mode is
  // through: a history variable of the file that stops the command leaves
  // the task as it was, so that running again reports the same problem.
  std::vector<std::pair<TresselFm *, string_ptr>> added;
  latches->clear();  // of a run the task stopped
  const FaultSymbols faults(env);
  // A task none of whose fault modes names anything of the model (a typo,
  // another model's task) would make every event need no failure.
  bool any_fault = false;
  for (auto &fm : task->fms) {
    const std::string name = UString_get_text(fm->name);
    Node *fault = faults.find(name, false);
    const bool input = fault != nullptr && depends_on_input(env, fault);
    if (fault == nullptr && !name.empty())
      StreamMgr_print_error(streams(env), "\nWARNING: Fault variable not found: \"%s\"\n",
                            name.c_str());
    if (fault != nullptr || !fm->history.empty()) any_fault = true;
    if (!fm->history.empty()) {
      const TresselHistoryEntry &first = fm->history.front();
      Node *var = fe_parse_name(env, UString_get_text(first.variable));
      Node *flat = var != nullptr ? flat_name(env, var) : nullptr;
      auto *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
      if (flat == nullptr || !SymbTable_is_symbol_declared(st, flat)) {
        StreamMgr_print_error(streams(env), "History variable not found: %s\n",
                              UString_get_text(first.variable));
        ErrorMgr_exit(errmgr, 1);
      }
      if (!SymbTable_is_symbol_state_var(st, flat) ||
          !SymbType_is_boolean(SymbTable_get_var_type(st, flat))) {
        StreamMgr_print_error(streams(env), "History variable not a state boolean var: %s\n",
                              UString_get_text(first.variable));
        ErrorMgr_exit(errmgr, 1);
      }
      TresselTask_register_var(task, first.variable, fm->name);
      continue;
    }
    Node *h_atom = nullptr;
    const std::string h = fresh_name(env, "_hist_var", counters().history, {name_part(name), "TRUE"}, &h_atom);
    added.emplace_back(fm.get(), UStringMgr_find_string(strings(env), h.c_str()));
    // The variable follows its fault symbol until the symbol leaves its
    // nominal value, and keeps the other value from then on: it rises
    // for good (it drops for good where the nominal value is TRUE).
    // Without a fault symbol it stays at the nominal value.
    const bool nominal_true = fm->nominal_value == "TRUE";
    Node *nominal = nominal_true ? body.truth() : body.falsity();
    Node *F = fault != nullptr ? fault : nominal;
    Node *init = fault != nullptr && !input ? F : nominal;
    Node *rise = fault != nullptr && !input ? body.next(F) : F;
    body.add_boolean_var(h_atom);
    body.add_latch(h_atom, init, rise, nominal_true);
    latches->push_back({flat_name(env, h_atom), fault, input, nominal_true});
  }
  // A task that names no fault of the model (misspelt names, or no fault
  // mode at all: an empty list, or unknown tags only) would give the
  // event's tree with no failure in it, as if it happened without faults.
  if (!any_fault) {
    StreamMgr_print_error(streams(env), task->fms.empty()
                                            ? "Error: the task lists no fault mode\n"
                                            : "Error: none of the fault variables of the task exists in the model\n");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  for (auto &[fm, h] : added)
    TresselTask_add_history_var(task, fm, "TRUE", h);
  return body.take();
}

Node *parse_sections(PellumEnv *env, const std::string &module_name, const std::string &body) {
  char *made = nullptr;
  std::FILE *f = Utils_open_temp_file_in_dir(nullptr, "fe_mon_XXXXXX", &made);
  const CString file(made);
  auto *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (f == nullptr)
    ErrorMgr_internal_error(errmgr, "cannot create a temporary file for the monitor");
  std::fputs("MODULE fe_monitor\n", f);
  std::fputs(body.c_str(), f);
  std::fclose(f);
  Node *saved = parsed_tree;
  int failed = 1;
  Node *module = nullptr;
  ErrorMgr_catch(errmgr, [&] {
    failed = Parser_parse_model_file(env, file.get());
    if (failed == 0 && parsed_tree != nullptr)
      module = car(parsed_tree);
  });
  parsed_tree = saved;
  std::remove(file.get());
  if (failed != 0 || module == nullptr || node_get_type(module) != MODULE)
    ErrorMgr_internal_error(errmgr, "the monitor module %s does not parse", module_name.c_str());
  return node_list_reverse(cdr(module));
}

void register_sections(PellumEnv *env, const std::string &module_name, Node *sections) {
  NodeMgr *nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node *definition = NodeMgr_new_lined_node(nodes, LAMBDA, nullptr, sections, 0);
  Compile_register_module(env, fe_atom(env, module_name), definition);
}

}  // namespace

namespace {

// The engine kind whose machine each executor replays traces on.
struct ExecutorKind {
  const char *executor;
  int kind;
};
constexpr ExecutorKind kExecutorKinds[] = {{"bdd", 0}, {"sat", 1}, {"sat_r", 1}, {"smt", 2}, {"smt_r", 2}};

// Every monitor: whether it is added for a kind, how to add it, its layer.
struct MonitorEntry {
  bool (*added)(int kind);
  void (*add)(PellumEnv *env, int kind);
  SymbLayer *(*layer)();
};
const MonitorEntry kMonitors[] = {
    {Tressel_guess_vars_added, Tressel_add_guess_vars, [] { return guess_state().layer; }},
    {Tressel_history_vars_added, Tressel_add_history_vars, [] { return tressel_state().layer; }},
    {Tressel_future_vars_added, Tressel_add_future_vars, [] { return tressel_state().layer; }},
    {Ferlan_history_vars_added, Ferlan_add_history_vars, [] { return ferlan_state().layer; }},
};

bool holds_symbol_of(const Trace *trace, const SymbLayer *layer) {
  NodeSeq *symbols = Trace_get_symbols(trace);
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
    if (SymbLayer_is_symbol_in_layer(layer, NodeSeq_get_elem_at(symbols, it))) return true;
  return false;
}

void complete_monitors_for(PellumEnv *env, const char *executor, const Trace *trace) {
  int kind = -1;
  for (const ExecutorKind &e : kExecutorKinds)
    if (std::strcmp(e.executor, executor) == 0) kind = e.kind;
  if (kind < 0) return;
  for (const MonitorEntry &m : kMonitors) {
    const bool elsewhere = m.added(0) || m.added(1) || m.added(2);
    if (m.added(kind) || !elsewhere) continue;
    const SymbLayer *layer = m.layer();
    if (layer != nullptr && holds_symbol_of(trace, layer)) m.add(env, kind);
  }
}

}  // namespace

void TaskMonitors_register_module(PellumEnv *env, const std::string &module_name, const std::string &body) {
  register_sections(env, module_name, parse_sections(env, module_name, body));
}

void Tressel_add_guess_vars(PellumEnv *env, int kind) {
  install(
      env, kind, guess_state(), kGuess,
      [&] {
        std::string body;
        for (TresselObservable &obs : tressel_task(env)->observables) {
          const std::string g =
              fresh_name(env, "_guess_var", counters().guess, {name_part(obs.name)});
          obs.guess_var = g;
          body += "FROZENVAR " + g + " : boolean;\n";
        }
        return parse_sections(env, kGuess.module, body);
      },
      false);
}

void Tressel_add_history_vars(PellumEnv *env, int kind) {
  MonitorState &s = tressel_state();
  if (s.module_built) {
    // The future monitor built the shared module: only this kind's steps.
    install(
        env, kind, s, kTresselFuture, [] { return static_cast<Node *>(nullptr); }, true);
  } else {
    install(
        env, kind, s, kTresselHistory, [&] { return tressel_history_sections(env, &s.latches); }, true);
  }
  tressel_history_done(kind) = true;
}

void Tressel_add_future_vars(PellumEnv *env, int kind) {
  MonitorState &s = tressel_state();
  const MonitorSpec &spec = s.module_built ? kTresselHistory : kTresselFuture;
  std::vector<std::pair<std::string, std::string>>
      defines; // (name, body) declared after the flattening
  install(
      env, kind, s, spec,
      [&] {
        TresselTask *task = tressel_task(env);
        std::string body;
        const FaultSymbols faults(env);
        for (auto &fm : task->fms) {
          const std::string name = UString_get_text(fm->name);
          Node *fault = faults.find(name, false);
          if (fault == nullptr)
            StreamMgr_print_error(streams(env), "WARNING (fault variable not found): %s\n",
                                  name.c_str());
          const std::string F = fault != nullptr ? fe_print(env, fault) : "FALSE";
          const std::string y = fresh_name(env, "_hist_var", counters().future,
                                           {name_part(name), "TRUE", "Future_FM"});
          const std::string df = fresh_name(env, "_def_future", counters().future_def,
                                            {name_part(name), "TRUE", "Future_FM"});
          std::string dfl = "_def_failure_" + name_part(name);
          for (int n = 1; SymbTable_is_symbol_declared(symbols_of(env), flat_name(env, fe_id(env, dfl))); ++n)
            dfl = "_def_failure_" + name_part(name) + "_" + std::to_string(n);
          TresselTask_add_history_var(task, fm.get(), "TRUE",
                                      UStringMgr_find_string(strings(env), y.c_str()));
          body += "VAR " + y + " : boolean;\n";
          for (const TresselHistoryEntry &e : fm->history) {
            const std::string x = UString_get_text(e.variable);
            body += "TRANS (next(" + x + ") = TRUE -> " + x + " = TRUE) & (next(" + x +
                    ") = FALSE -> " + x + " = " + F + ");\n";
            defines.push_back({df, x + " = " + F});
            defines.push_back({dfl, F});
          }
        }
        return parse_sections(env, spec.module, body);
      },
      true);
  for (auto &[name, body] : defines) {
    Node *flat = flat_name(env, fe_id(env, name));
    if (SymbTable_is_symbol_declared(symbols_of(env), flat)) {
      StreamMgr_nprint_error(streams(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                             "Error: Cannot declare DEFINE '%N'\n", flat);
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "SymbLayer_declare_define: name already declared\n");
    }
    SymbLayer_declare_define(s.layer, flat, nullptr, fe_parse_next_expr(env, body));
  }
  tressel_future_done(kind) = true;
}

void Ferlan_add_history_vars(PellumEnv *env, int kind) {
  install(
      env, kind, ferlan_state(), kFerlanHistory,
      [&] {
        FerlanTask *task = Ferlan_get_task();
        if (task == nullptr)
          ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                  "no FERLAN task is loaded");
        std::string body;
        const FaultSymbols faults(env);
        for (auto &fm : task->fms) {
          Node *fault = faults.find(fm->name, true);
          // From the nominal value, the other one for good once the fault
          // symbol has left it.
          const bool nominal_true = fm->nominal_value == "TRUE";
          const std::string nominal = nominal_true ? "TRUE" : "FALSE";
          const std::string F = fault != nullptr ? fe_print(env, fault) : nominal;
          const std::string h = fresh_name(env, "_hist_var", counters().ferlan,
                                           {name_part(fm->name), "TRUE"});
          fm->history.push_back({"TRUE", h});
          body += "VAR " + h + " : boolean;\n";
          for (const FerlanHistoryEntry &e : fm->history) {
            const std::string failed = nominal_true ? "!" + e.variable + " : FALSE" : e.variable + " : TRUE";
            body += "ASSIGN\n  init(" + e.variable + ") := " + nominal + ";\n  next(" + e.variable + ") := case " +
                    failed + "; TRUE : " + F + "; esac;\n";
          }
        }
        return parse_sections(env, kFerlanHistory.module, body);
      },
      false);
}

bool Tressel_guess_vars_added(int kind) {
  return kind >= 0 && kind < 3 && guess_state().done[kind];
}
bool Tressel_history_vars_added(int kind) {
  return kind >= 0 && kind < 3 && tressel_history_done(kind);
}
bool Tressel_future_vars_added(int kind) {
  return kind >= 0 && kind < 3 && tressel_future_done(kind);
}
bool Ferlan_history_vars_added(int kind) {
  return kind >= 0 && kind < 3 && ferlan_state().done[kind];
}

void Tressel_reset_monitors() {
  guess_state().reset();
  tressel_state().reset();
  for (int k = 0; k < 3; ++k)
    tressel_history_done(k) = tressel_future_done(k) = false;
  counters().guess = 0;
  counters().history = 0;
}

void Ferlan_reset_monitors() {
  ferlan_state().reset();
  counters().ferlan = 0;
}
