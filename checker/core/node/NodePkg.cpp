// The node package: the environment's node manager, its three printer
// masters and its normaliser master, created at start-up and destroyed at
// quit (which releases every node at once).
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/nodeInt.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Runs a group of walker registrations; a collision (reported through the
// error manager) takes the package down and passes the error on.
template <class F> void register_group(PellumEnv* env, F&& body) {
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // Without an error manager there is nothing to catch with, so the registrations run directly and
  // an error is not intercepted here.
  if (errors == nullptr) {
    body();
    return;
  }
  if (ErrorMgr_catch(errors, body)) return;
  // The masters made so far are already stored in the environment, so quit can find and destroy
  // them along with the node manager.
  node_pkg_quit(env);
  ErrorMgr_exit(errors, 1);
}

} // namespace

void node_pkg_init(PellumEnv* env) {
  node_check_arg(env != nullptr, "node_pkg_init", "env");
  PellumEnv_set_value(env, ENV_NODE_MGR, NodeMgr_create(env));

  // A master already present under the key is kept as it is, and none of the walkers below are
  // added to it.
  if (!PellumEnv_has_value(env, ENV_WFF_PRINTER)) {
    MasterPrinter* master = MasterPrinter_create(env);
    // Stored before its walkers are registered: if a registration collides, register_group calls
    // node_pkg_quit, which reaches the master through this key.
    PellumEnv_set_value(env, ENV_WFF_PRINTER, master);
    register_group(env, [&] {
      MasterNodeWalker_register_walker(master, PrinterWffCore_create(env, "Core Wff Printer"));
      MasterNodeWalker_register_walker(master, PrinterPsl_create(env, "PSL Printer"));
    });
  }
  if (!PellumEnv_has_value(env, ENV_IWFF_PRINTER)) {
    MasterPrinter* master = MasterPrinter_create(env);
    PellumEnv_set_value(env, ENV_IWFF_PRINTER, master);
    register_group(env, [&] {
      MasterNodeWalker_register_walker(master, PrinterIWffCore_create(env, "Core IWff Printer"));
      // A second PSL printer rather than the one above, because a walker has one master at a time
      // and registering it here would take it away from the first.
      MasterNodeWalker_register_walker(master, PrinterPsl_create(env, "PSL Printer"));
    });
  }
  if (!PellumEnv_has_value(env, ENV_SEXP_PRINTER)) {
    MasterPrinter* master = MasterPrinter_create(env);
    PellumEnv_set_value(env, ENV_SEXP_PRINTER, master);
    register_group(env, [&] {
      MasterNodeWalker_register_walker(master, PrinterSexpCore_create(env, "Core Sexp Printer"));
    });
  }
  if (!PellumEnv_has_value(env, ENV_NORMALIZER)) {
    MasterNormalizer* master = MasterNormalizer_create(env);
    PellumEnv_set_value(env, ENV_NORMALIZER, master);
    register_group(env, [&] {
      MasterNodeWalker_register_walker(master, NormalizerCore_create(env, "Core Normalizer"));
      MasterNodeWalker_register_walker(master, NormalizerPsl_create(env, "Psl Normalizer"));
    });
  }
}

void node_pkg_quit(PellumEnv* env) {
  node_check_arg(env != nullptr, "node_pkg_quit", "env");
  for (const char* key : {ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER}) {
    // Removing the entry first means the environment no longer hands out a master that is being
    // destroyed. Null results are skipped, so this also works when init stopped after the first
    // master.
    auto* master = static_cast<MasterPrinter*>(PellumEnv_remove_value(env, key));
    if (master != nullptr) MasterPrinter_destroy(master);
  }
  auto* normalizer = static_cast<MasterNormalizer*>(PellumEnv_remove_value(env, ENV_NORMALIZER));
  if (normalizer != nullptr) MasterNormalizer_destroy(normalizer);
  // Taken last: the printers and normalisers work on this manager's nodes, so they go before the
  // records do.
  auto* mgr = static_cast<NodeMgr*>(PellumEnv_remove_value(env, ENV_NODE_MGR));
  PellumCore_release(env, mgr, NodeMgr_destroy);
}
