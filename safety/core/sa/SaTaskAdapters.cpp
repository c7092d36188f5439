// SaTask over the task records of the fault-extension package.
//
// Tressel tasks map their history variables (interned names) to fault
// modes; Ferlan tasks name the history variables of their fault modes as
// text. Both answer the analyses' questions by printed variable name.
#include "safety/core/sa/SaTaskAdapters.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// Two adapters answer the analyses' questions about failure variables from the loaded Tressel or
// Ferlan records, which they point to but do not own. Sa_install_loaded_task picks the adapter for
// the active mode, keeps it in a Holder stored in the environment, and publishes its pointer
// through Sa_set_task. Installing again replaces the adapter, and Sa_uninstall_task withdraws the
// pointer before deleting it. Sa_check_task_probabilities reads the Tressel record directly, so it
// needs no installed adapter.
class TresselSaTask : public SaTask {
 public:
  TresselSaTask(PellumEnv* env, TresselTask* task)
      : strings_(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER)), task_(task) {}
  TresselTask* record() const { return task_; }

  const char* var_fm_name(const char* var) const override {
    string_ptr fm = TresselTask_get_var_fm_name(task_, intern(var));
    return fm == nullptr ? nullptr : UString_get_text(fm);
  }
  bool is_failure_var(const char* var) const override {
    // Membership is decided by the nominal value, not by the fault-mode name as in the base class.
    return TresselTask_get_var_nominal(task_, intern(var)) != nullptr;
  }
  double var_probability(const char* var) const override {
    TresselFm* fm = TresselTask_get_var_fm(task_, intern(var));
    return fm == nullptr ? 0.0 : fm->probability;
  }
  bool var_nominal_true(const char* var) const override {
    const char* nominal = TresselTask_get_var_nominal(task_, intern(var));
    return nominal != nullptr && std::strcmp(nominal, "TRUE") == 0;
  }
  bool any_nominal_true() const override {
    // Asked at every minimisation: the fault modes are read once.
    if (any_nominal_true_ < 0) {
      any_nominal_true_ =
          std::any_of(task_->fms.begin(), task_->fms.end(), [](const auto& fm) { return fm->nominal_value == "TRUE"; })
              ? 1
              : 0;
    }
    return any_nominal_true_ != 0;
  }
  int var_number(const char* var) const override {
    return Tressel_get_number_from_history(task_, intern(var));
  }
  const char* var_history_value(const char* var) const override {
    return Tressel_get_value_from_history(task_, intern(var));
  }
  bool fm_common_cause(const char* fm, std::string* name, std::vector<std::string>* modes) const override {
    TresselCc* cc = TresselTask_get_common_cause(task_, intern(fm));
    // On false, name and modes keep whatever the caller had in them.
    if (cc == nullptr) return false;
    *name = UString_get_text(cc->name);
    modes->clear();
    for (const TresselCcMode& m : cc->modes) modes->push_back(UString_get_text(m.name));
    return true;
  }
  // The count lives in the task record, so it carries on when the adapter is replaced.
  int next_counter() override { return TresselTask_next_counter(task_); }
  std::vector<std::string> fault_modes() const override {
    std::vector<std::string> names;
    for (const auto& fm : task_->fms) names.push_back(UString_get_text(fm->name));
    return names;
  }
  std::vector<std::pair<std::string, std::string>> observables() const override {
    std::vector<std::pair<std::string, std::string>> obs;
    for (const TresselObservable& o : task_->observables) obs.emplace_back(o.name, o.guess_var);
    return obs;
  }

 private:
  string_ptr intern(const char* text) const { return UStringMgr_find_string(strings_, text); }

  UStringMgr* strings_;
  TresselTask* task_;
  mutable int any_nominal_true_ = -1;  // unknown until asked
};

// Ferlan variables are matched as text through a scan of all histories, so no string manager is
// needed.
class FerlanSaTask : public SaTask {
 public:
  explicit FerlanSaTask(FerlanTask* task) : task_(task) {}
  FerlanTask* record() const { return task_; }

  const char* var_fm_name(const char* var) const override {
    const FerlanFm* fm = find(var);
    return fm == nullptr ? nullptr : fm->name.c_str();
  }
  // With 0 here, var_true_probability gives 1 for a variable whose nominal value is TRUE and 0 for
  // any other.
  double var_probability(const char* /*var*/) const override { return 0.0; }
  bool var_nominal_true(const char* var) const override {
    const FerlanFm* fm = find(var);
    return fm != nullptr && fm->nominal_value == "TRUE";
  }
  bool any_nominal_true() const override {
    return std::any_of(task_->fms.begin(), task_->fms.end(),
                       [](const auto& fm) { return fm->nominal_value == "TRUE"; });
  }
  int var_number(const char* var) const override { return Ferlan_get_number_from_history(var); }
  const char* var_history_value(const char* var) const override {
    return Ferlan_get_value_from_history(var);
  }
  std::vector<std::string> fault_modes() const override {
    std::vector<std::string> names;
    for (const auto& fm : task_->fms) names.push_back(fm->name);
    return names;
  }

 private:
  // The first fault mode whose history names the variable wins, in task order; null means that no
  // history names it.
  const FerlanFm* find(const char* var) const {
    for (const auto& fm : task_->fms) {
      for (const FerlanHistoryEntry& e : fm->history) {
        if (e.variable == var) return fm.get();
      }
    }
    return nullptr;
  }
  FerlanTask* task_;
};

constexpr char kHolderKey[] = "sa_task_holder";

// Owns the adapter; the pointer given to Sa_set_task is a borrowed view of it.
struct Holder {
  std::unique_ptr<SaTask> task;
};

Holder* holder(PellumEnv* env) { return PellumEnv_get<Holder>(env, kHolderKey); }

}  // namespace

SaTask* Sa_install_loaded_task(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  // When both mode options are set, Tressel wins.
  const bool ferlan_mode = OptsHandler_get_bool_option_value(opts, "sa_ferlan") &&
                           !OptsHandler_get_bool_option_value(opts, "sa_tressel");
  Holder* h = holder(env);
  if (h == nullptr) {
    h = new Holder();
    PellumEnv_set_value(env, kHolderKey, h);
  }
  // The previous adapter dies here while the environment may still point to it, so nothing may
  // read the task before Sa_set_task below.
  h->task.reset();
  if (ferlan_mode) {
    if (FerlanTask* t = Ferlan_get_task(); t != nullptr) h->task = std::make_unique<FerlanSaTask>(t);
  } else {
    if (TresselTask* t = Tressel_get_task(); t != nullptr) h->task = std::make_unique<TresselSaTask>(env, t);
  }
  // Runs also when no record was found, so that null replaces the old pointer.
  Sa_set_task(env, h->task.get());
  return h->task.get();
}

void Sa_uninstall_task(PellumEnv* env) {
  // Cleared first, so that the environment does not hold a pointer to a deleted adapter. Without
  // an earlier install the removed value is null and the delete does nothing.
  Sa_set_task(env, nullptr);
  Holder* h = static_cast<Holder*>(PellumEnv_remove_value(env, kHolderKey));
  delete h;
}

int Sa_check_task_probabilities(PellumEnv* env) {
  TresselTask* task = Tressel_get_task();
  if (task == nullptr) return 0;
  for (const auto& fm : task->fms) {
    // Written as a test for the good range, so that a NaN, which fails both comparisons, is
    // reported like 1.2 or -0.1.
    if (fm->probability >= 0.0 && fm->probability <= 1.0) continue;
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "Error: probability %g of fault mode \"%s\" is not in [0,1]\n", fm->probability,
                          UString_get_text(fm->name));
    return 1;
  }
  return 0;
}
