// Invariants checked on localisations, and the self-test of the hierarchy
// flattener.
//
// An invariant written inside a module instance is checked on the
// localisation of that instance: the localised hierarchy is flattened into
// a fresh symbol table (its names are those of the whole model, so the
// model's BDD encoding serves it), its FSM is handed to the property and
// the invariant is checked as usual. The localisation may leave variables
// unconstrained, so in the non-recursive mode a counterexample is replayed
// on the whole model, and the user is told whether it is genuine.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/hrc/HrcLocalize.h"
#include "engines/core/hrc/HrcNames.h"

namespace {

// Replays the property's counterexample on the whole model and says
// whether it is a behaviour of it.
void replay_on_whole_model(PellumEnv* env, Prop* prop, SexpFsm* local) {
  StreamMgr* streams = streams_of(env);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int id = Prop_get_trace(prop);
  // Trace numbers start at 1 and the manager's index at 0, so trace 3 is fetched at index 2. A
  // number of 0 or less means there is no counterexample to replay.
  if (id <= 0) return;
  Trace* trace = TraceMgr_get_trace_at_index(traces, id - 1);
  BddFsm* whole = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  Trace* complete = nullptr;
  // Without a trace or a whole-model BDD FSM, complete stays null and the user gets the warning,
  // just as when the replay fails.
  if (trace != nullptr && whole != nullptr) {
    BDDPartialTraceExecutor* exec = BDDPartialTraceExecutor_create(whole, enc);
    int steps = 0;
    // A non-null result is the whole answer: the completed trace is not read, only destroyed
    // below. The symbols come from the local FSM, so that FSM must still be alive during the
    // replay.
    complete = PartialTraceExecutor_execute(exec, trace, SexpFsm_get_symbols_list(local), &steps);
    TraceExecutor_destroy(exec);
  }
  if (complete != nullptr) {
    Trace_destroy(complete);
    StreamMgr_print_output(streams,
                           "-- The trace has been proved to be compatible with the original model, the result is "
                           "trustable\n");
    return;
  }
  StreamMgr_print_output(streams, "******** WARNING ********\n");
  StreamMgr_print_output(streams, "The trace is not compatible with the original model: This result is not trustable\n");
  StreamMgr_print_output(streams, "******** WARNING ********\n");
}

// Both variants work on the property as it stands, so Hrc_check_invar_in_localization has to
// install the local FSMs in it before calling this.
void check_invariant(PellumEnv* env, Prop* prop, bool quiet) {
  if (!quiet) {
    Mc_CheckInvar(env, prop);
    return;
  }
  Mc_CheckInvarSilently(env, prop, nullptr);
}

// hrc_check_invar_local_prop: the invariant on the localisation of its
// instance.
void hrc_check_invar_local_prop(PellumEnv* env, Prop* prop, bool recursive) {
  // Reads the left side of the expression as the instance path without testing it, so callers must
  // first have the property accepted by is_contextualised.
  Node* context = node_get_left(Prop_get_expr(prop));
  const std::unique_ptr<Set, void (*)(Set*)> names(Set_make_singleton(context), Set_release);
  Hrc_check_invar_in_localization(env, prop, recursive, names.get(), false);
}

bool is_contextualised(Prop* prop) {
  Node* expr = Prop_get_expr(prop);
  // A CONTEXT node with a null left side names no instance, so it is refused just like an
  // expression with no context at all.
  return expr != nullptr && node_get_type(expr) == CONTEXT && node_get_left(expr) != nullptr;
}

void refuse_uncontextualised(PellumEnv* env, Prop* prop) {
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "Cannot check invariant '");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(env));
  StreamMgr_print_error(streams, "'\n");
  StreamMgr_print_error(streams, "Localized invariant checking can be used only with contextualized invariant (i.e. in "
                                 "a MODULE instance)\n");
}

}  // namespace

void Hrc_check_invar_in_localization(PellumEnv* env, Prop* prop, bool recursive, Set* names, bool quiet) {
  if (env == nullptr || prop == nullptr) PELLUM_INVALID_CODE("Hrc_check_invar_in_localization");
  // With no names there is nothing to localise on: the property is checked as it stands and its
  // FSMs are left alone.
  if (Set_is_empty(names)) {
    check_invariant(env, prop, quiet);
    return;
  }
  if (get_verbose_level(env) >= 1) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    Logger_log(logger, "Verifying property ");
    Prop_print(prop, Logger_get_ostream(logger), get_prop_print_method(env));
    Node* expr = Prop_get_expr(prop);
    Node* context = expr != nullptr && node_get_type(expr) == CONTEXT ? node_get_left(expr) : nullptr;
    Logger_log(logger, " using localization in '%s'\n", hrc_node_text(env, context).c_str());
  }
  HrcNode* local = Hrc_localize_hierarchy(PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY), names, recursive);
  SymbTable* st = SymbTable_create(env);
  SexpFsm* sexp = nullptr;
  BddFsm* bdd = nullptr;
  // The property must not keep FSMs over the local symbol table once it is
  // gone: they are dropped with it, and later checks build their own.
  const ScopeExit cleanup([&] {
    // The order follows the dependencies. The property drops its references first, then the FSMs
    // go, then the symbol table they were built over, and last the localised hierarchy that was
    // flattened into it.
    Prop_set_be_fsm(prop, nullptr);
    Prop_set_bdd_fsm(prop, nullptr);
    Prop_set_scalar_sexp_fsm(prop, nullptr);
    if (bdd != nullptr) BddFsm_destroy(bdd);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    SymbTable_destroy(st);
    HrcNode_destroy_recur(local);
  });
  sexp = HrcFlattener_build_sexp_fsm(env, local, st, nullptr);
  if (get_cone_of_influence(env)) {
    prop_compute_coi_scalar_fsm(env, prop);
    SexpFsm_destroy(sexp);
    // Cleared so that the cleanup above, which destroys a non-null sexp, does not destroy it a
    // second time.
    sexp = nullptr;
  } else {
    Prop_set_scalar_sexp_fsm(prop, sexp);
  }
  // Built from the scalar FSM the property holds at this point, not from sexp, which is null when
  // the cone of influence is in use.
  bdd = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
                                  PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), Prop_get_scalar_sexp_fsm(prop),
                                  get_partition_method(env));
  Prop_set_bdd_fsm(prop, bdd);
  if (get_check_invar_strategy(env) == MC_INVAR_BDD_BMC) {
    // The BE encoder is needed further down to build the BE FSM, so the strategy is refused before
    // that if BMC has not been set up.
    if (!CompileStatus_get_bmc_setup(env)) {
      StreamMgr_print_error(streams_of(env), "BMC has not be initialized, unable to use BDD_BMC strategy\n");
      ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
    }
    // The SAT half of the strategy works on the localisation too.
    SexpFsm* scalar = Prop_get_scalar_sexp_fsm(prop);
    // Hierarchy and variables are taken from the property's current scalar FSM, so the SAT half
    // sees the same model as the BDD FSM built above.
    BoolSexpFsm* boolean =
        FsmBuilder_create_bool_sexp_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), SexpFsm_get_hierarchy(scalar),
                                        SexpFsm_get_vars(scalar), PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), nullptr);
    BeFsm* be = BeFsm_create_from_sexp_fsm(PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER), boolean);
    Prop_set_be_fsm(prop, be);
    BeFsm_destroy(be);
    BoolSexpFsm_destroy(boolean);
  }
  check_invariant(env, prop, quiet);
  // A quiet check skips the replay along with its messages. The replay has to happen here, before
  // the scope ends, because the cleanup takes the local scalar FSM away from the property.
  if (!recursive && !quiet && Prop_get_status(prop) == Prop_False) {
    replay_on_whole_model(env, prop, Prop_get_scalar_sexp_fsm(prop));
  }
}

int Hrc_check_invar_local(PellumEnv* env, const char* text, int index, bool recursive) {
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  if (text != nullptr) {
    // Given text overrides the index argument: the parsed property's own index replaces it, and
    // the single-property path below then applies the usual tests to it.
    index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), text, Prop_Invar, nullptr);
    if (index < 0) return 1;
  }
  if (index < 0) {
    // A negative index without text means all invariants in the database. One that has no instance
    // context is reported and passed over, and the result is still 0, whereas the same refusal for
    // a single chosen property returns 1.
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop* prop = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(prop) != Prop_Invar) continue;
      if (is_contextualised(prop)) {
        hrc_check_invar_local_prop(env, prop, recursive);
      } else {
        refuse_uncontextualised(env, prop);
      }
    }
    return 0;
  }
  Prop* prop = PropDb_get_prop_at_index(db, index);
  if (prop == nullptr) {
    StreamMgr_print_error(streams_of(env), "No property with index %d\n", index);
    return 1;
  }
  if (Prop_get_type(prop) != Prop_Invar) {
    StreamMgr_print_error(streams_of(env), "Specified property is not an invariant specification\n");
    return 1;
  }
  if (!is_contextualised(prop)) {
    refuse_uncontextualised(env, prop);
    return 1;
  }
  hrc_check_invar_local_prop(env, prop, recursive);
  return 0;
}

// ---------------------------------------------------------------------------
// Self-test

namespace {

// One step of the self-test on a new symbol table.
void test_step(PellumEnv* env, const char* title, const std::function<void(SymbTable*)>& step, bool ok_line) {
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "%s", title);
  // The table lives until the end of this function, so a step must destroy whatever it built over
  // the table before it returns.
  const std::unique_ptr<SymbTable, void (*)(SymbTable*)> st(SymbTable_create(env), SymbTable_destroy);
  step(st.get());
  if (ok_line) StreamMgr_print_error(streams, "OK\n");
}

// hrc_localize_subsets_of_size, from size 0 up: every subset once.
std::vector<std::vector<Node*>> all_subsets(const std::vector<Node*>& vars) {
  // The result starts with the empty set, and each round extends the previous layer by one
  // variable. For three variables the layers hold 1, 3, 3 and 1 subsets, 8 in all.
  std::vector<std::vector<Node*>> result = {{}};
  std::vector<std::vector<Node*>> layer = {{}};
  for (size_t size = 1; size <= vars.size(); ++size) {
    std::vector<std::vector<Node*>> next;
    for (const std::vector<Node*>& s : layer) {
      for (Node* v : vars) {
        if (std::find(s.begin(), s.end(), v) != s.end()) continue;
        std::vector<Node*> grown = s;
        grown.push_back(v);
        // A subset is reached once per choice of its last element: {a, b} comes from {a} plus b
        // and from {b} plus a. Sorting copies by pointer gives both the same key, so the second is
        // dropped.
        std::vector<Node*> key = grown;
        std::sort(key.begin(), key.end());
        bool seen = false;
        for (const std::vector<Node*>& other : next) {
          std::vector<Node*> k2 = other;
          std::sort(k2.begin(), k2.end());
          if (k2 == key) {
            seen = true;
            break;
          }
        }
        if (!seen) next.push_back(grown);
      }
    }
    // The layer is copied into the result before the next statement moves it away; swapping the
    // two would append an emptied vector.
    result.insert(result.end(), next.begin(), next.end());
    layer = std::move(next);
  }
  return result;
}

}  // namespace

void Hrc_test_localization(PellumEnv* env, bool powerset, const char* file) {
  HrcNode* root = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  StreamMgr* streams = streams_of(env);
  if (!powerset) {
    test_step(env, "Step 1 (FH creation): ", [&](SymbTable* st) {
      FlatHierarchy* fh = HrcFlattener_flatten(env, root, st, nullptr);
      FlatHierarchy_destroy(fh);
    }, true);
    test_step(env, "Step 2 (SEXPFSM creation): ", [&](SymbTable* st) {
      SexpFsm_destroy(HrcFlattener_build_sexp_fsm(env, root, st, nullptr));
    }, true);
    test_step(env, "Step 3 (ST population): ", [&](SymbTable* st) {
      HrcFlattener* f = HrcFlattener_create(env, root, st, nullptr);
      HrcFlattener_populate_symb_table(f);
      HrcFlattener_destroy(f);
    }, true);
    test_step(env, "Step 4 (FH dumping): ", [&](SymbTable* st) {
      // Without a file the flat model goes to the error stream, in between the progress messages.
      // That stream is not owned here, so it is flushed at the end and not closed.
      std::FILE* out = file != nullptr ? std::fopen(file, "w") : StreamMgr_get_error_stream(streams);
      if (out == nullptr) {
        StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file);
        ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
      }
      HrcFlattener* f = HrcFlattener_create(env, root, st, nullptr);
      // The hierarchy is flattened first, through the same flattener object that then writes the
      // model out.
      HrcFlattener_flatten_hierarchy(f);
      HrcFlattener_write_flat_model(f, out);
      HrcFlattener_destroy(f);
      if (file != nullptr) {
        std::fclose(out);
      } else {
        std::fflush(out);
      }
    }, false);
    // Stands in for the line that step 4 suppresses with its false argument, and so appears after
    // the dumped model.
    StreamMgr_print_error(streams, "OK\n");
    return;
  }
  StreamMgr_print_error(streams, "Localization on powerset:\n");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  std::vector<Node*> vars;
  // If there is no layer named "model", vars stays empty, the empty set is the only subset, and
  // the loop below tests nothing.
  if (SymbLayer* layer = SymbTable_get_layer(st, "model")) {
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  // The work doubles with each variable: 10 variables already give 1023 non-empty subsets, each
  // one localised, flattened and built into an FSM.
  for (const std::vector<Node*>& subset : all_subsets(vars)) {
    if (subset.empty()) continue;
    std::string text;
    Set_t names = Set_make_empty();
    for (Node* v : subset) {
      names = Set_add_member(names, v);
      text += (text.empty() ? "" : ", ") + hrc_node_text(env, v);
    }
    StreamMgr_print_error(streams, "Testing localizer on subset {%s}: ", text.c_str());
    HrcNode* local = Hrc_localize_hierarchy(root, names, true);
    // The names serve only to build the localisation, so they are released before it is flattened.
    Set_release(names);
    SymbTable* fresh = SymbTable_create(env);
    SexpFsm_destroy(HrcFlattener_build_sexp_fsm(env, local, fresh, nullptr));
    // Teardown runs in the same order as in Hrc_check_invar_in_localization: FSM, symbol table,
    // then hierarchy. Doing it per subset keeps just one localisation in memory at a time.
    SymbTable_destroy(fresh);
    HrcNode_destroy_recur(local);
    StreamMgr_print_error(streams, "OK\n");
  }
  StreamMgr_print_error(streams, "OK\n");
}
