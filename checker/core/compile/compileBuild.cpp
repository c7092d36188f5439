// Model-building back ends: encoding of the variables and the scalar,
// boolean and BDD FSMs stored in the environment. Each back end sets its
// compilation-status flag only after its result is stored. The boolean FSM
// declares its determinization variables in the layer "determ", which is
// committed to both encodings once the FSM is built; the BDD FSM is always
// built from the scalar FSM.
#include "checker/core/compile/compileBuild.h"

#include <cassert>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuildInt.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

void log_above(PellumEnv* env, int level, const char* text) {
  if (opt_verbose_level_above(env, level)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "%s", text);
}

FsmBuilder* fsm_builder_of(PellumEnv* env) {
  auto* builder = PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER);
  if (builder == nullptr) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "The FSM builder has not been created");
  }
  return builder;
}

void commit_if_missing(BaseEnc* enc, const char* layer_name) {
  if (!BaseEnc_layer_occurs(enc, layer_name)) BaseEnc_commit_layer(enc, layer_name);
}

// Whether the scalar FSM of this session exists. The key alone is not
// enough: a reset re-creates the compilation status but may leave the key of
// an FSM built over the discarded symbol table.
bool scalar_fsm_built(PellumEnv* env) {
  return CompileStatus_get_build_flat_model(env) != 0 && PellumEnv_has_value(env, ENV_SEXP_FSM);
}

}  // namespace

BaseEnc* compile_build_bdd_enc_as_base(PellumEnv* env) { return bdd_enc_of(env); }

int Compile_encode_variables(PellumEnv* env, const char* input_order_file, bool bdd_enc_enum_only) {
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER), MODEL_LAYER_NAME);

  Enc_init_bdd_encoding(env, input_order_file);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbLayer* model = SymbTable_get_layer(st, MODEL_LAYER_NAME);
  const bool nothing_needs_bdds = bdd_enc_enum_only && !SymbTable_contains_enum_vars(st) &&
                                  (model == nullptr || SymbLayer_get_constants_num(model) == 0);
  if (!nothing_needs_bdds) BaseEnc_commit_layer(bdd_enc_of(env), MODEL_LAYER_NAME);

  CompileStatus_set_encode_variables(env);
  return 0;
}

int Compile_create_scalar_fsm(PellumEnv* env) {
  log_above(env, 1, "\nCreating the scalar FSM...\n");
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbLayer* model = SymbTable_get_layer(st, MODEL_LAYER_NAME);
  Set_t vars = Set_make_empty();
  if (model != nullptr) {
    SymbLayerIter iter;
    SymbLayer_gen_iter(model, &iter, STT_VAR);
    // Frozen: the FSM keeps this set instead of copying it.
    vars = Set_freeze(SymbLayer_iter_to_set(model, iter));
  }
  auto* hierarchy = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  // A circuit's machine is built when a command first reads it (see
  // Compile_create_bool_fsm).
  SexpFsm* fsm = FsmBuilder_create_model_sexp_fsm(fsm_builder_of(env), hierarchy, vars);
  Set_release(vars);
  PellumEnv_set_value(env, ENV_SEXP_FSM, fsm);
  log_above(env, 1, "Successfully created the scalar FSM\n");
  CompileStatus_set_build_flat_model(env);
  return 0;
}

int Compile_create_bool_fsm(PellumEnv* env) {
  log_above(env, 1, "\nCreating the boolean FSM...\n");
  if (!scalar_fsm_built(env) && Compile_create_scalar_fsm(env) != 0) return 1;
  BddEnc* enc = bdd_enc_of(env);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  int reorder_method = 0;
  const bool reordering = dd_reordering_status(dd, &reorder_method) != 0;
  if (reordering) dd_autodyn_disable(dd);

  SymbTable* st = BaseEnc_get_symb_table(enc);
  SymbLayer* determ = SymbTable_get_layer(st, DETERM_LAYER_NAME);
  const bool layer_is_new = determ == nullptr;
  if (layer_is_new) determ = SymbTable_create_layer(st, DETERM_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(st, DETERM_LAYER_NAME, nullptr);
  SymbTable_add_layer_to_class(st, DETERM_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);

  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  BoolSexpFsm* bool_fsm = nullptr;
  // A circuit's machine is built when a command first reads it: the IC3 and
  // BMC roads of a circuit hand the engines the circuit itself. What is
  // booleanized is the scalar machine's own hierarchy, which a product with
  // another machine (monitors, a twin) makes no circuit although the model's
  // hierarchy still is one: both must carry the mark.
  auto* scalar = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  auto* hierarchy = static_cast<FlatHierarchy*>(PellumEnv_get_value(env, ENV_FLAT_HIERARCHY));
  const bool circuit = hierarchy != nullptr && FlatHierarchy_is_circuit(hierarchy) && !SexpFsm_is_boolean(scalar) &&
                       SexpFsm_is_circuit(scalar);
  const bool built = ErrorMgr_catch(errors, [&] {
    bool_fsm = circuit ? BoolSexpFsm_create_on_first_use(scalar, enc, determ) : SexpFsm_to_bool(scalar, enc, determ);
  });
  if (!built) {
    if (layer_is_new) SymbTable_remove_layer(st, determ);
    ErrorMgr_exit(errors, 1);
  }
  PellumEnv_set_value(env, ENV_BOOL_FSM, bool_fsm);

  commit_if_missing(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER), DETERM_LAYER_NAME);
  commit_if_missing(enc, DETERM_LAYER_NAME);

  if (reordering) dd_autodyn_enable(dd, reorder_method);
  CompileStatus_set_build_bool_model(env);
  log_above(env, 1, "Successfully created the boolean FSM\n");
  return 0;
}

namespace {
constexpr const char* kOrderStepKey = "compile_bdd_order_step";
}  // namespace

void Compile_set_order_step(PellumEnv* env, CompileOrderStep* step) {
  if (step == nullptr) {
    (void)PellumEnv_remove_value(env, kOrderStepKey);
  } else {
    PellumEnv_set_value(env, kOrderStepKey, step);
  }
}

int Compile_create_bdd_fsm(PellumEnv* env, int partition_method) {
  if (partition_method != COMPILE_KEEP_PARTITION_METHOD) set_partition_method(env, partition_method);
  if (!scalar_fsm_built(env) && Compile_create_scalar_fsm(env) != 0) return 1;

  log_above(env, 1, "\nCreating the BDD FSM...\n");
  BddEnc* enc = bdd_enc_of(env);
  if (const auto* step = static_cast<const CompileOrderStep*>(PellumEnv_get_value(env, kOrderStepKey)))
    (*step)(env, enc);
  BddFsm* fsm = FsmBuilder_create_bdd_fsm(fsm_builder_of(env), enc, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM),
                                          get_partition_method(env));
  // A forced rebuild replaces the stored FSM.
  Compile_replace_bdd_fsm(env, fsm);
  log_above(env, 1, "Successfully created the BDD FSM\n");
  CompileStatus_set_build_model(env);
  return 0;
}

void Compile_replace_bdd_fsm(PellumEnv* env, BddFsm* fsm) {
  assert(fsm != nullptr && "Compile_replace_bdd_fsm: a machine is required");
  auto* replaced = static_cast<BddFsm*>(PellumEnv_remove_value(env, ENV_BDD_FSM));
  PellumEnv_set_value(env, ENV_BDD_FSM, fsm);
  BddEnc* enc = bdd_enc_of(env);
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  TraceMgr_register_complete_trace_executor(traces, "bdd", "BDD complete trace execution",
                                            BDDCompleteTraceExecutor_create(fsm, enc));
  TraceMgr_register_partial_trace_executor(traces, "bdd", "BDD partial trace execution",
                                           BDDPartialTraceExecutor_create(fsm, enc));
  if (replaced != fsm) BddFsm_destroy(replaced);
}

namespace {

// The layers of the boolean model: every layer of the default class that is
// committed to the boolean encoding, each followed by the layer of its bits.
NodeSeq* boolean_model_layers(BoolEnc* bool_enc) {
  SymbTable* st = BaseEnc_get_symb_table(bool_enc);
  NodeSeq* layers = NodeSeq_create();
  SymbTableClassNames* names = SymbTable_get_class_layer_names(st, nullptr);
  if (names == nullptr) return layers;
  for (const char* name : *names) {
    if (BaseEnc_layer_occurs(bool_enc, name)) {
      NodeSeq_append(layers, static_cast<Node*>(static_cast<void*>(SymbTable_get_layer(st, name))));
    }
    const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc, name);
    SymbLayer* bool_layer = bool_name == nullptr ? nullptr : SymbTable_get_layer(st, bool_name);
    Node* as_node = static_cast<Node*>(static_cast<void*>(bool_layer));
    if (bool_layer != nullptr && BaseEnc_layer_occurs(bool_enc, bool_name) && !NodeSeq_belongs_to(layers, as_node)) {
      NodeSeq_append(layers, as_node);
    }
  }
  return layers;
}

}  // namespace

int Compile_write_boolean_model(PellumEnv* env, const char* fname, std::FILE* out) {
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const bool verbose = opt_verbose_level_above(env, 0);
  if (verbose) Logger_log(logger, "Writing boolean model into file \"%s\"..", fname != nullptr ? fname : "stdout");

  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const bool written = ErrorMgr_catch(errors, [&] {
    BddEnc* enc = bdd_enc_of(env);
    NodeSeq* layers = boolean_model_layers(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER));
    ScopeExit free_layers([layers] { NodeSeq_destroy(layers); });
    Compile_write_flat_boolean_model(env, out, enc, layers, "MODULE main", PellumEnv_get<SexpFsm>(env, ENV_BOOL_FSM),
                                     true);

    const char* order_file = get_output_order_file(env);
    const int reorderings = BddEnc_get_reordering_count(enc);
    if (reorderings > 0 && order_file != nullptr && out != StreamMgr_get_output_stream(streams)) {
      BddEnc_write_var_ordering(enc, order_file, get_write_order_dumps_bits(env) ? DUMP_BITS : DUMP_DEFAULT);
      StreamMgr_print_error(streams, "%d reordering(s) occurred. Dumped variable ordering to '%s'\n", reorderings,
                            order_file);
      BddEnc_reset_reordering_count(enc);
    }
    if (verbose) Logger_log(logger, ".. done.\n");
  });
  std::fflush(out);
  return written ? 0 : 1;
}
