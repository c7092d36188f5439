// A whole Vantor environment with a model of latched failure variables and
// a Tressel task naming them, for the safety-analysis tests.
//
//   SaEnv s;
//   ASSERT_TRUE(s.load(kModel, {{"fa", "a", 0.1}, {"fb", "b", 0.2}}));
//   SaResult r = s.fault_tree("a & b");
//   EXPECT_EQ(r.cut_sets, (CutSets{{"fa", "fb"}}));
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/prop/Prop.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saProb.h"
#include "safety/tests/fault_ext/FeShell.h"

struct SaFaultMode {
  std::string name;
  std::string var;
  double probability;
};

using CutSets = std::set<std::set<std::string>>;

struct SaResult {
  int status = 1;
  CutSets cut_sets;  // fault-mode names (descriptions) per configuration gate
  double probability = -1.0;
  FaultTree* tree = nullptr;
  int failure_set_nodes = 0;  // the failure-state set's diagram
};

struct PropDestroy {
  void operator()(Prop* p) const { Prop_destroy(p); }
};
// A property a test makes, destroyed with its owner.
using SaProperty = std::unique_ptr<Prop, PropDestroy>;

class SaEnv : public FeShell {
 public:
  // A model with one latched boolean failure variable per fault mode (it
  // may turn TRUE at any step and stays TRUE), the extra text appended, and
  // a task file naming them.
  static std::string latched_model(const std::vector<SaFaultMode>& modes, const std::string& extra) {
    std::string text = "MODULE main\nVAR\n";
    for (const auto& m : modes) text.append("  ").append(m.var).append(" : boolean;\n");
    text.append("ASSIGN\n");
    for (const auto& m : modes) {
      text.append("  init(").append(m.var).append(") := FALSE;\n  next(").append(m.var);
      text.append(") := case ").append(m.var).append(" : TRUE; TRUE : {TRUE, FALSE}; esac;\n");
    }
    text.append("DEFINE\n");
    for (const auto& m : modes) text.append("  ").append(m.name).append(" := ").append(m.var).append(";\n");
    return text.append(extra);
  }

  static std::string task_text(const std::vector<SaFaultMode>& modes) {
    std::string text = "<tressel>\n<fmlist>\n";
    for (const auto& m : modes) {
      text.append("<fm name=\"").append(m.name).append("\" nominal_value=\"FALSE\" probability=\"");
      text.append(std::to_string(m.probability)).append("\" history=\"").append(m.var).append("\"/>\n");
    }
    return text.append("</fmlist>\n<obslist>\n</obslist>\n</tressel>\n");
  }

  bool load(const std::vector<SaFaultMode>& modes, const std::string& extra = "") {
    return load_text(latched_model(modes, extra), task_text(modes));
  }

  bool load_text(const std::string& model, const std::string& task) {
    set_option("sa_tressel_task_file", write_temp(task));
    if (!build_model(model)) return false;
    return Sa_prepare_analysis(env(), SA_ENGINE_BDD, true, true, false, false) == 0;
  }

  // The invariant `text` over the environment's machines (null when it does
  // not parse).
  static SaProperty invariant(PellumEnv* env, const char* text) {
    SaProperty p(Prop_create_from_string(env, text, Prop_Invar));
    if (p) Prop_set_environment_fsms(env, p.get());
    return p;
  }

  // The fault tree of the event (a next-expression over the model).
  SaResult fault_tree(const std::string& event, bool layering = false, bool dcoi = false) {
    SaResult r;
    const SaProperty prop = invariant(env(), event.c_str());
    if (prop == nullptr) return r;
    bdd_ptr f = nullptr;
    bdd_ptr cut_union = nullptr;  // asked for as the command does: the minimisation that also gives it
    guarded([&] {
      r.status = compute_fault_tree_bdd(env(), prop.get(), dcoi, layering, true, true, false, false, -1, nullptr, "",
                                        &r.tree, &f, &cut_union);
    });
    if (cut_union != nullptr) bdd_free(dd(), cut_union);
    if (f != nullptr) {
      r.failure_set_nodes = bdd_size(dd(), f);
      bdd_free(dd(), f);
    }
    if (r.status == 0 && r.tree != nullptr) {
      r.cut_sets = cut_sets_of(r.tree);
      guarded([&] { r.probability = compute_ft_probability(env(), Sa_get_task(env()), r.tree, false, false, nullptr); });
    }
    return r;
  }

  // The implicants of the prime-implicant tree, with "NOT " events.
  SaResult prime_implicants(const std::string& event) {
    SaResult r;
    const SaProperty prop = invariant(env(), event.c_str());
    if (prop == nullptr) return r;
    guarded([&] {
      r.status = compute_prime_implicants_bdd(env(), prop.get(), false, false, true, false, -1, nullptr, "", &r.tree);
    });
    if (r.status == 0 && r.tree != nullptr) r.cut_sets = cut_sets_of(r.tree);
    return r;
  }

  DDMgr* dd() { return BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env(), ENV_BDD_ENCODER)); }

  static CutSets cut_sets_of(FaultTree* top) {
    CutSets sets;
    FtList* kids = ft_get_children(top);
    for (int i = 0; kids != nullptr && i < ft_list_length(kids); ++i) {
      FaultTree* cfg = ft_list_get(kids, i);
      std::set<std::string> events;
      if (ft_is_basic(cfg)) {
        if (!ft_is_false_event(cfg)) events.insert(ft_get_description(cfg));
        if (!ft_is_false_event(cfg)) sets.insert(events);
        continue;
      }
      FtList* evs = ft_get_children(cfg);
      for (int j = 0; evs != nullptr && j < ft_list_length(evs); ++j) {
        events.insert(ft_get_description(ft_list_get(evs, j)));
      }
      sets.insert(events);
    }
    return sets;
  }
};
