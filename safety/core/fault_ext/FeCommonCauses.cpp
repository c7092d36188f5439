// Common causes and the final fault-mode predicates.
//
// A common cause Y becomes an instance _Y of module CC#Y inside one master
// instance _MasterCC (module MasterCC#) at the root. The cause module has a
// boolean cc (the cause has occurred, it stays), a counter 0..H of the steps
// since, and one boolean per cc mode (the cause selected that fault mode);
// the master connects each cause to the fault-model instances of the
// extended nominal instances through parameters, defines and transition
// constraints. Fault-mode predicates bound by causes are replaced by root
// defines that clear them of the causes, and each cause adds a predicate of
// its own (its cc variable).
#include <algorithm>
#include <initializer_list>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FeGen.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

std::string S(string_ptr s) { return s != nullptr ? UString_get_text(s) : ""; }

// The parts one after the other (appending sidesteps a false -Wrestrict of
// GCC 12 on a literal followed by a temporary string).
std::string concat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &p : parts)
    out += p;
  return out;
}

// A module name no module of the hierarchy (nor one made before in this
// run) has.
class FreshNames {
public:
  std::string get(PellumEnv *env, HrcNode *root, const std::string &text) {
    std::string name = text;
    for (int n = 1; HrcNode_find_module_node(root, fe_atom(env, name)) != nullptr ||
                    std::find(made_.begin(), made_.end(), name) != made_.end();
         ++n)
      name = text + "_" + std::to_string(n);
    made_.push_back(name);
    return name;
  }

private:
  std::vector<std::string> made_;
};

struct Recorded {
  std::string ca, mi; // formal names in the cause module
  const FeCcMode *mode;
};

} // namespace

void fe_generate_common_causes(PellumEnv *env, HrcNode *root, FeMaps *maps,
                               const FeInstancesTable &instances, FeCauseTable &causes,
                               FePredicateCauses &predicate_causes) {
  FeGen g(env);
  FreshNames fresh;
  HrcNode *master = g.module(root, fresh.get(env, root, "MasterCC#"));
  // A model extended before already has a _MasterCC: this run's master gets
  // a name of its own, so that the written model declares each name once.
  std::string master_name = "_MasterCC";
  for (int n = 1; HrcNode_find_hrc_node_by_instance_name(root, g.id(master_name)) != nullptr; ++n)
    master_name = concat({"_MasterCC_", std::to_string(n)});
  std::vector<std::string> master_formals;
  std::vector<std::string> master_trans;
  std::vector<std::string> master_defines;

  for (string_ptr y : maps->cause_names) {
    const FeCommonCause &cause = *maps->causes[y];
    const std::string Y = S(y);
    HrcNode *cm = g.module(root, fresh.get(env, root, "CC#" + Y));
    int H = -1;
    for (const FeCcModule &ccm : cause.modules)
      for (const FeCcMode &mode : ccm.modes)
        H = std::max(H, mode.high);
    // A cause without modes still gets a counter with a non-empty range.
    const int top = std::max(H, 0);
    g.var(cm, "cc", g.type("boolean"));
    HrcNode_add_init_expr(cm, g.expr("cc = FALSE"));
    HrcNode_add_trans_expr(cm, g.expr("cc -> next(cc)"));
    g.var(cm, "counter", g.type("0 .. " + std::to_string(top)));
    const std::string H_text = std::to_string(top);
    HrcNode_add_init_expr(cm, g.expr("counter = 0"));
    HrcNode_add_trans_expr(
        cm, g.expr("(cc & counter < " + H_text + ") -> next(counter) = counter + 1"));
    HrcNode_add_trans_expr(cm,
                           g.expr("(cc & !(counter < " + H_text + ")) -> next(counter) = counter"));
    HrcNode_add_trans_expr(cm, g.expr("!cc -> next(counter) = 0"));

    // Cc modules grouped by module name, groups in order of first appearance.
    std::vector<string_ptr> group_order;
    for (const FeCcModule &ccm : cause.modules)
      if (std::find(group_order.begin(), group_order.end(), ccm.name) == group_order.end())
        group_order.push_back(ccm.name);
    std::vector<std::string> params;
    std::map<const FeCcModule *, std::vector<Recorded>> recorded;
    std::map<const FeCcMode *, std::string> mode_var;
    for (string_ptr k : group_order) {
      std::vector<const FeCcModule *> group;
      for (const FeCcModule &ccm : cause.modules)
        if (ccm.name == k)
          group.push_back(&ccm);
      const std::string K = S(k);
      FeComponentExt *ext = FeMaps_get_component_ext(maps, K.c_str());
      for (size_t i = 0; i < group.size(); ++i) {
        const std::string suffix = group.size() > 1 ? concat({"_", std::to_string(i)}) : "";
        std::map<std::string, std::vector<std::string>> slices;
        std::vector<std::string> slice_order;
        for (const FeCcMode &mode : group[i]->modes) {
          const std::string F = S(mode.slice);
          const std::string M = S(mode.mode);
          FeFaultModel *fm = FeMaps_find_fault_model(maps, ext, F.c_str());
          if (fm == nullptr || FeFaultModel_find_fault_mode(fm, mode.mode) == nullptr)
            g.fail("common cause '" + Y + "' names an unknown fault mode " + K + "." + F + "." + M);
          const std::string X = "fm#" + K + "#" + F + "__" + M + suffix;
          g.var(cm, X, g.type("boolean"));
          if (slices.count(F) == 0)
            slice_order.push_back(F);
          slices[F].push_back(X);
          const std::string CA = K + "_cando_" + M + "#FAULT" + suffix;
          const std::string MI = K + "_mode_is_" + M + suffix;
          if (std::find(params.begin(), params.end(), CA) == params.end()) {
            params.push_back(CA);
            params.push_back(MI);
            recorded[group[i]].push_back({CA, MI, &mode});
          }
          mode_var[&mode] = X;
          HrcNode_add_trans_expr(cm, g.expr("(" + X + " & " + CA + ") -> next(" + MI + ")"));
          HrcNode_add_trans_expr(cm, g.expr(X + " -> next(" + X + ")"));
          HrcNode_add_invar_expr(cm, g.expr("!cc -> !" + X));
          HrcNode_add_invar_expr(
              cm, g.expr("(cc & !(counter < " + std::to_string(mode.high) + ")) -> " + X));
        }
        for (const std::string &F : slice_order) {
          const std::vector<std::string> &vars = slices[F];
          if (vars.size() < 2)
            continue;
          std::string sum;
          for (const std::string &v : vars)
            sum += (sum.empty() ? "" : " + ") + std::string("(case !") + v + " & next(" + v +
                   ") : 1; TRUE : 0; esac)";
          HrcNode_add_trans_expr(cm, g.expr(fe_paren(sum) + " < 2"));
        }
      }
    }
    for (const std::string &p : params)
      g.formal(cm, p);

    CcInfo &info = causes[y];
    info.cause = &cause;
    info.instance_path = g.id(master_name + "._" + Y);
    info.cc_var = g.id(master_name + "._" + Y + ".cc");

    for (const std::string &p : params)
      g.actual(cm, fe_atom(env, Y + p), nullptr);
    g.attach(master, cm, "_" + Y);

    for (const FeCcModule &ccm : cause.modules) {
      auto found = instances.find(ccm.name);
      std::vector<HrcNode *> selected;
      std::vector<int> index;
      if (found != instances.end()) {
        for (size_t n = 0; n < found->second.size(); ++n) {
          if (!fe_instance_selected(env, found->second[n], ccm.patterns))
            continue;
          selected.push_back(found->second[n]);
          index.push_back(static_cast<int>(n));
        }
      }
      for (const Recorded &r : recorded[&ccm]) {
        std::string ca_disj = "FALSE";
        std::string mi_disj = "FALSE";
        const std::string F = S(r.mode->slice);
        const std::string M = S(r.mode->mode);
        for (size_t j = 0; j < selected.size(); ++j) {
          const std::string I = fe_instance_path(env, selected[j]);
          const std::string prefix = I.empty() ? "" : I + ".";
          const std::string n = concat({"_", std::to_string(index[j])});
          const std::string CAn = r.ca + n;
          const std::string MIn = r.mi + n;
          ca_disj += " | " + CAn;
          mi_disj += " | " + MIn;
          Node *predicate = g.id(prefix + F + ".mode_is_" + M);
          info.bindings.push_back({selected[j], &ccm, r.mode,
                                   g.id(master_name + "._" + Y + "." + mode_var[r.mode]),
                                   predicate});
          predicate_causes[fe_print(env, predicate)].insert(y);
          if (std::find(master_formals.begin(), master_formals.end(), CAn) ==
              master_formals.end()) {
            master_formals.push_back(CAn);
            master_formals.push_back(MIn);
            g.formal(master, CAn);
            g.actual(master, g.id(prefix + F + ".cando_" + M + "#FAULT"), nullptr);
            g.formal(master, MIn);
            g.actual(master, predicate, nullptr);
          }
          const std::string t = "(" + CAn + " & next(" + Y + r.mi + ")) -> next(" + MIn + ")";
          if (std::find(master_trans.begin(), master_trans.end(), t) == master_trans.end()) {
            master_trans.push_back(t);
            HrcNode_add_trans_expr(master, g.expr(t));
          }
        }
        const std::string mi_name = Y + r.mi;
        if (std::find(master_defines.begin(), master_defines.end(), mi_name) ==
            master_defines.end()) {
          master_defines.push_back(mi_name);
          g.define(master, fe_atom(env, Y + r.ca), ca_disj);
          g.define(master, fe_atom(env, mi_name), mi_disj);
        }
      }
    }
  }
  g.attach(root, master, master_name);
}

FePredicates fe_build_fault_mode_predicates(PellumEnv *env, HrcNode *root, FeMaps * /*maps*/,
                                            const FePredicates &predicates,
                                            const FeCauseTable &causes,
                                            const FePredicateCauses &predicate_causes) {
  FeGen g(env);
  FePredicates result;
  std::vector<string_ptr> seen_causes;
  for (const FeFaultModePredicate *p : predicates) {
    const std::string name = fe_print(env, p->name);
    auto entry = predicate_causes.find(name);
    if (entry == predicate_causes.end()) {
      result.push_back(FeFaultModePredicate_copy(p));
      continue;
    }
    std::string A = "FALSE";
    for (string_ptr y : entry->second) {
      const CcInfo &info = causes.at(y);
      for (const CcModeBinding &b : info.bindings) {
        if (fe_print(env, b.mode_predicate) != name)
          continue;
        A = concat(
            {"(", fe_print(env, info.cc_var), " & ", fe_print(env, b.cause_mode_var), ") | ", A});
        break;
      }
      if (std::find(seen_causes.begin(), seen_causes.end(), y) == seen_causes.end())
        seen_causes.push_back(y);
    }
    // One identifier that reads back: the dots of the path become '#'.
    Node *cleared = fe_atom(env, concat({"_", fe_dots_to_hashes(name)}));
    g.define(root, cleared, name + " & !(" + A + ")");
    result.push_back(FeFaultModePredicate_create(cleared, p->probability_text.c_str(), p->history));
  }
  for (string_ptr y : seen_causes) {
    const CcInfo &info = causes.at(y);
    result.push_back(
        FeFaultModePredicate_create(info.cc_var, info.cause->probability.c_str(), info.cc_var));
  }
  return result;
}
