// Building fault trees from cut sets, implicants and ordering scenarios.
#include "safety/core/sa/saFaultTree.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// Turns failure sets into FaultTree gates in three ways: from implicant nodes, from the minterms
// of a cut-set BDD, and from ordering scenarios laid over an existing static tree. The first two
// share one path: the literals of a set become events, add_configuration puts them under a
// numbered gate, and make_top closes the list of gates with the top event. A set that yields no
// event makes no gate but raises a flag, and the top then holds by a TRUE event. The third path
// numbers its gates with the caller's counters, and it may rename and return the static tree
// itself.
constexpr const char* kSource = "core/sa/saFaultTree";

// A name made of a prefix and a number.
std::string numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

PellumEnv* env_of(BddEnc* enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(enc)); }

// Appends the configuration gate of the events (or sets *always).
void add_configuration(PellumEnv* env, FtList* events, FtList* top, int* counter, bool* always) {
  const int n = ft_list_length(events);
  // No event is left to wait for, so the set holds by itself. The counter stays as it is, which
  // keeps the configuration numbers free of gaps.
  if (n == 0) {
    *always = true;
    return;
  }
  ++*counter;
  const std::string name = numbered("fault_cfg_", *counter);
  // One event needs no AND, so a pass-through gate carries the configuration name. Two events as
  // the first set give an AND gate fault_cfg_1.
  FaultTree* gate = n >= 2 ? ft_new_and(env, name.c_str(), "", events) : ft_new_null(env, name.c_str(), "", events);
  ft_list_append(gate, top);
}

// Chooses the top gate from what the sets left behind. The flag is tested before the empty list,
// because a lone empty set leaves the list empty too and must give TRUE, not FALSE.
FaultTree* make_top(PellumEnv* env, FtList* top, bool always, Node* prop_expr) {
  const std::string description = sa_sprint(env, prop_expr);
  if (always) {
    ft_list_append(ft_new_true(env), top);
    return ft_new_null(env, "Top_Level_Event", description.c_str(), top);
  }
  // No set was found, so the top event can't happen: it passes on a FALSE event.
  if (ft_list_is_empty(top)) {
    ft_list_append(ft_new_false(env), top);
    return ft_new_null(env, "Top_Level_Event", description.c_str(), top);
  }
  // A single configuration also gets an OR gate here, so the gate type alone tells this case from
  // the two constant ones.
  return ft_new_or(env, "Top_Level_Event", description.c_str(), top);
}

// Falls back to the variable's own text, not to an empty string, when there is no task or the task
// knows no fault mode for it.
const char* fm_or_empty(SaTask* task, const char* var) {
  const char* fm = task == nullptr ? nullptr : task->var_fm_name(var);
  return fm == nullptr ? var : fm;
}

}  // namespace

// Without a task the number is 0, so every variable is then named E0 and only the description
// tells them apart.
void create_leaf(SaTask* task, std::string* name, std::string* description, const char* var) {
  *name = numbered("E", task == nullptr ? 0 : task->var_number(var));
  *description = fm_or_empty(task, var);
}

// Each implicant is matched against the whole variable list, so the events of a gate follow the
// order of that list. The basic events are made anew for each implicant.
void PrimesSet2FaultTree(SaTask* task, BddEnc* enc, const SaImplicantSet& set, NodeSeq* vars,
                         FaultTree** out, Node* prop_expr) {
  PellumEnv* env = env_of(enc);
  FtList* top = ft_list_create();
  int counter = 0;
  bool always = false;
  for (Node* implicant : set) {
    FtList* events = ft_list_create();
    // With no variables to read, any implicant counts as one without events, and the tree becomes
    // TRUE. An empty implicant set never gets here and ends as FALSE.
    if (vars == nullptr || NodeSeq_is_empty(vars)) {
      always = true;
      continue;
    }
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars, it);
      Node* value = nullptr;
      // A variable for which no value is retrieved adds no event; if that holds for all of them,
      // the list stays empty and add_configuration raises the flag.
      if (retrieve_var_value(v, implicant, &value) == 0) continue;
      const std::string vt = sa_sprint(env, v);
      const std::string xt = sa_sprint(env, value);
      std::string name, description;
      create_leaf(task, &name, &description, vt.c_str());
      // A literal at the nominal value is the negated event.
      if (sa_is_nominal_text(sa_nominal_true(env, v), xt.c_str())) {
        name = "NOT " + name;
        description = "NOT " + description;
      }
      ft_list_append(ft_new_basic(env, name.c_str(), description.c_str(), vt.c_str(), xt.c_str()), events);
    }
    add_configuration(env, events, top, &counter, &always);
  }
  *out = make_top(env, top, always, prop_expr);
}

// Reads the variables and asks the task about them once, then makes one configuration per minterm
// from the variables that are away from their nominal values. The vectors filled before the walk
// share one index, the variable's position in the list, and the candidates the reader returns are
// used as that index.
void ArrayOfStates2FaultTree(SaTask* task, BddEnc* enc, bdd_ptr cutsets,
                             const std::vector<unsigned>& bits, NodeSeq* vars, FaultTree** out,
                             Node* prop_expr, bool* plain_events) {
  // Cleared first so that the early return below also leaves a definite answer.
  if (plain_events != nullptr) *plain_events = false;
  PellumEnv* env = env_of(enc);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  FtList* top = ft_list_create();
  int counter = 0;
  bool always = false;
  const bool has_vars = vars != nullptr && !NodeSeq_is_empty(vars);
  if (!has_vars) {
    // Without variables there is nothing to name: a BDD other than false gives a TRUE top, the
    // false one a FALSE top.
    if (bdd_is_false(dd, cutsets) == 0) always = true;
    *out = make_top(env, top, always, prop_expr);
    return;
  }
  std::vector<std::string> names;
  std::vector<bool> usable;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    names.push_back(sa_sprint(env, v));
    const int cat = SymbTable_get_symbol_category(BaseEnc_get_symb_table(enc), v);
    // A variable that fails either test stays in the vectors, so that positions still match, but
    // it never gets an event.
    usable.push_back(is_failure_var(env, names.back().c_str()) && cat != SYMBOL_DEFINE);
  }
  SaMintermReader reader(enc, vars, bits);
  // Texts of the values by node, so that each value node is printed once however many cut sets
  // hold it.
  std::unordered_map<Node*, std::string> printed;
  // What the task says of each variable, asked once: its leaf, and the
  // common cause that wraps its events.
  struct VarLeaf {
    std::string name, description;
    bool common_cause = false;
    std::string cause, modes;
  };
  // An unusable variable keeps its blank entry, which the walk skips before reading it.
  std::vector<VarLeaf> leaves(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!usable[i]) continue;
    VarLeaf& leaf = leaves[i];
    create_leaf(task, &leaf.name, &leaf.description, names[i].c_str());
    const char* fm = task == nullptr ? nullptr : task->var_fm_name(names[i].c_str());
    std::vector<std::string> modes;
    if (fm != nullptr && task->fm_common_cause(fm, &leaf.cause, &modes)) {
      leaf.common_cause = true;
      for (const std::string& mname : modes) leaf.modes += (leaf.modes.empty() ? "" : ", ") + mname;
    }
  }
  // One basic event per variable and value serves every cut set that holds
  // it: a leaf is never changed once made (configuration gates are renamed
  // and sorted, their events are not), so sharing it changes nothing
  // written, and a tree of thousands of large cut sets stays small.
  std::map<std::pair<std::size_t, Node*>, FaultTree*> basic_events;
  std::vector<FaultTree*> true_events(names.size(), nullptr);  // the TRUE value's, the usual one
  std::vector<Node*> values;
  std::vector<std::size_t> candidates;
  bool plain = true;
  // Starts from what the variables alone decide; the walk can only turn it to false, never back.
  for (std::size_t i = 0; i < names.size(); ++i) plain = plain && usable[i] && !leaves[i].common_cause;
  sa_foreach_minterm_away(
      *DDMgr_get_dd_manager(dd), cutsets, bits, reader.home_bits(),
      [&](const std::vector<int>& minterm, std::span<const std::size_t> away) {
        FtList* events = ft_list_create();
        reader.away_from_nominal(minterm, away, &values, &candidates);
        events->items.reserve(candidates.size());
        for (std::size_t i : candidates) {
          if (values[i] == nullptr) plain = false;
          if (!usable[i] || values[i] == nullptr || reader.is_nominal(i, values[i])) continue;
          const VarLeaf& leaf = leaves[i];
          // Comparing nodes avoids printing the value in the usual case. A common cause has to
          // take the longer way, since it needs its wrapper gate.
          if (values[i] == reader.true_value() && !leaf.common_cause) {
            FaultTree*& event = true_events[i];
            if (event == nullptr)
              event = ft_new_basic(env, leaf.name.c_str(), leaf.description.c_str(), names[i].c_str(), "TRUE");
            ft_list_append(event, events);
            continue;
          }
          // The failed value of a nominal-TRUE variable (FALSE) is a failure
          // bit away from nominal as TRUE is for the others.
          if (leaf.common_cause || !reader.nominal_true(i)) plain = false;
          auto pt = printed.find(values[i]);
          if (pt == printed.end()) pt = printed.emplace(values[i], sa_sprint(env, values[i])).first;
          const std::string& xt = pt->second;
          if (sa_is_nominal_text(reader.nominal_true(i), xt.c_str())) continue;
          if (leaf.common_cause) {
            char wrapper[1024];
            // The task's counter makes the wrapper's name differ between cut sets: leaf E7 with
            // counter 3 gives E7_3. The wrapper and its event are made anew each time, unlike the
            // shared events. The task can't be null here, as the flag is set only after it was
            // asked.
            PELLUM_CHECK_SNPRINTF(
                std::snprintf(wrapper, sizeof wrapper, "%s_%d", leaf.name.c_str(), task->next_counter()),
                sizeof wrapper, kSource);
            FtList* inner = ft_list_create();
            ft_list_append(ft_new_basic(env, leaf.name.c_str(), leaf.modes.c_str(), names[i].c_str(), xt.c_str()),
                           inner);
            const std::string d = "Fail due to CC: " + leaf.cause;
            ft_list_append(ft_new_null(env, wrapper, d.c_str(), inner), events);
          } else {
            // The lookup inserts a null pointer on first use, and the reference lets the event
            // made next be stored in the same slot.
            FaultTree*& event = basic_events[{i, values[i]}];
            if (event == nullptr)
              event = ft_new_basic(env, leaf.name.c_str(), leaf.description.c_str(), names[i].c_str(), xt.c_str());
            ft_list_append(event, events);
          }
        }
        add_configuration(env, events, top, &counter, &always);
      });
  *out = make_top(env, top, always, prop_expr);
  // The gate type is tested as well because a tree without cut sets has a pass-through top over
  // FALSE and is not an OR gate.
  if (plain_events != nullptr) *plain_events = plain && !always && ft_get_type(*out) == FT_OR;
}

// Makes one configuration per scenario: a priority AND for each ordering record, joined with the
// literals that no record mentions. Both counters are read and advanced in place, so numbering
// goes on from the caller's values.
FaultTree* PrimesSet2DynamicFT(SaTask* task, const std::vector<SaScenario>& scenarios,
                               const SaLiteralList& literals, FaultTree* static_tree,
                               int* cfg_counter, int* gate_counter) {
  PellumEnv* env = ft_get_env(static_tree);
  FtList* results = ft_list_create();
  auto leaf = [&](const std::string& var, const std::string& value) {
    std::string name, description;
    create_leaf(task, &name, &description, var.c_str());
    return ft_new_basic(env, name.c_str(), description.c_str(), var.c_str(), value.c_str());
  };
  for (const SaScenario& scenario : scenarios) {
    // An empty scenario sets no order, so the static tree alone is the result and the
    // configurations collected so far are dropped. The tree is renamed in place, and the counters
    // keep the steps already taken.
    if (scenario.empty()) {
      ++*cfg_counter;
      ft_set_name(static_tree, numbered("fault_cfg_", *cfg_counter).c_str());
      return static_tree;
    }
    // A fresh copy for each scenario, since the records strike out the literals they cover.
    SaLiteralList remaining = literals;
    FtList* list = ft_list_create();
    for (const auto& rec : scenario) {
      std::string av, ax, bv, bx;
      ordering_record_lookup(env, rec.first.c_str(), &av, &ax, &bv, &bx);
      for (auto it = remaining.begin(); it != remaining.end();) {
        const bool hit = (it->var == av && it->value == ax) || (it->var == bv && it->value == bx);
        it = hit ? remaining.erase(it) : it + 1;
      }
      const bool after = rec.second == "after";
      auto pand = [&](bool a_first) {
        FtList* kids = ft_list_create();
        ft_list_append(a_first ? leaf(av, ax) : leaf(bv, bx), kids);
        ft_list_append(a_first ? leaf(bv, bx) : leaf(av, ax), kids);
        ++*gate_counter;
        ft_list_append(ft_new_pand(env, numbered("gate_", *gate_counter).c_str(), "", kids), list);
      };
      // Only "after" puts the second literal first; any other relation keeps the order of the
      // record.
      pand(!after);
      // Simultaneous events need both orders at once: from gate counter 4, gate_5 holds a then b
      // and gate_6 holds b then a, both under the configuration's AND.
      if (rec.second == "simult") pand(false);
    }
    for (const SaLiteral& l : remaining) ft_list_append(leaf(l.var, l.value), list);
    ++*cfg_counter;
    const std::string name = numbered("fault_cfg_", *cfg_counter);
    // A lone entry can only be the priority AND of a single record, so it takes the configuration
    // name itself and gives its gate number back. From counter 4 it was made as gate_5, and the
    // next gate will be gate_5 again.
    if (ft_list_length(list) == 1) {
      FaultTree* only = ft_list_get(list, 0);
      ft_set_name(only, name.c_str());
      --*gate_counter;
      ft_list_append(only, results);
    } else {
      ft_list_append(ft_new_and(env, name.c_str(), "", list), results);
    }
  }
  // One configuration is returned as it is, without an OR gate and without using up a gate number.
  if (ft_list_length(results) == 1) return ft_list_get(results, 0);
  ++*gate_counter;
  return ft_new_or(env, numbered("gate_", *gate_counter).c_str(), "", results);
}
