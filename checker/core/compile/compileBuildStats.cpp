// FSM statistics: the BDD FSM's information, the predicates of the flat
// model (normalised sections and assignment equalities) and the resource
// and BDD usage report of print_usage.
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

// A null fsm skips the BDD report, so the predicates, which come from the flat model, can still be
// printed without a BDD FSM. The result is 0 on both paths.
int Compile_print_fsm_stats(PellumEnv* env, BddFsm* fsm, std::FILE* out, bool print_predicates) {
  if (fsm != nullptr) {
    OStream* stream = OStream_create(out);
    BddFsm_print_info(fsm, stream);
    OStream_flush(stream);
    // Only the wrapper goes away here; out belongs to the caller and stays open, hence the flush
    // just before.
    OStream_destroy_keep_stream(stream);
  }
  if (print_predicates) Compile_print_fsm_predicates(env);
  return 0;
}

// Gathers predicates from the flat sections and from the assignments into one set, then prints the
// set, so a predicate found in several places is printed once. Without a flat hierarchy only the
// heading appears.
void Compile_print_fsm_predicates(PellumEnv* env) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  PredicateNormaliser* normaliser = PredicateNormaliser_create(st);
  Set_t preds = Set_make_empty();
  // Normalises before extracting, and accepts null so that empty sections need no test at the
  // call.
  auto collect = [&](Node* expr) {
    if (expr == nullptr) return;
    PredicateNormaliser_get_predicates_only(normaliser, &preds,
                                            PredicateNormaliser_normalise_expr(normaliser, expr));
  };
  if (fh != nullptr) {
    for (Node* section : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
                          FlatHierarchy_get_input(fh), FlatHierarchy_get_justice(fh),
                          FlatHierarchy_get_compassion(fh)}) {
      collect(section);
    }
    // The null class selects the default layers. A null list is replaced by an empty one, so the
    // loop below simply does not run.
    SymbTableClassNames* layers = SymbTable_get_class_layer_names(st, nullptr);
    for (const char* layer_name : layers != nullptr ? *layers : SymbTableClassNames{}) {
      SymbLayer* layer = SymbTable_get_layer(st, layer_name);
      if (layer == nullptr) continue;
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        Node* var = SymbLayer_iter_get_symbol(layer, &iter);
        // An assignment is stored under x, init(x) or next(x), so each variable is looked up under
        // all three keys.
        for (Node* key : {var, NodeMgr_find_node(nodes, SMALLINIT, var, nullptr),
                          NodeMgr_find_node(nodes, NEXT, var, nullptr)}) {
          Node* rhs = FlatHierarchy_lookup_assign(fh, key);
          // The assignment is turned into an equality to make it a predicate source: next(x) := y
          // + 1 is collected as next(x) = y + 1.
          if (rhs != nullptr) collect(NodeMgr_find_node(nodes, EQDEF, key, rhs));
        }
      }
    }
  }
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  StreamMgr_print_output(streams, "\nFSM consists of the following Predicates:\n");
  for (Set_Iterator_t it = Set_first_iter(preds); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    StreamMgr_nprint_output(streams, printer, "%N\n\n", Set_get_member(preds, it));
  }
  Set_release(preds);
  PredicateNormaliser_destroy(normaliser);
}

int Compile_print_usage(PellumEnv* env, OStream* stream) {
  const std::string rule = std::string(70, '#') + "\n";
  OStream_printf(stream, "%s", rule.c_str());
  // The CPU statistics go straight to the underlying FILE, so buffered text must be flushed first
  // to keep the rule above them.
  OStream_flush(stream);
  Cmd_print_cpu_stats(OStream_get_stream(stream));
  OStream_printf(stream, "%s", rule.c_str());
  OStream_printf(stream, "BDD statistics\n");
  OStream_printf(stream, "--------------------\n");
  OStream_printf(stream, "BDD nodes allocated: %d\n", dd_get_node_count(PellumEnv_get<DDMgr>(env, ENV_DD_MGR)));
  OStream_printf(stream, "--------------------\n");
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // This test must come before the model check: with cone of influence on, the unforced check
  // accepts a missing model, and the last branch would then print an FSM that may not exist.
  if (get_cone_of_influence(env)) {
    StreamMgr_print_error(streams, "WARNING: Model Statistics is not currently available\n");
    StreamMgr_print_error(streams, "if cone of influence reduction has been enabled.\n");
  } else if (Compile_check_model_built(env, nullptr, false) != 0) {
    // The check was given no file and stayed silent, so this is the one message the user sees.
    StreamMgr_print_error(streams, "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  } else {
    BddFsm_print_info(PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), stream);
  }
  return 0;
}
