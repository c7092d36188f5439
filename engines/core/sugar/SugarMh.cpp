// The Miyano-Hayashi graph of a PSL automaton, built explicitly over BDDs,
// and the search of its fair paths.
//
// The automaton is encoded with one boolean variable per state and a
// selector per state with several moves (the selector encoding), declared
// for the time of one command in the layer "ABW translation vars". A graph
// node is a pair (L, R) of BDDs over the state variables: the active
// states and the part of them that still owes a visit to an accepting
// state; a node whose R is the R-empty BDD is accepting. The successors of
// a node are found symbolically (the image of L and of R under the
// automaton's transition relation) and then split by the letters and
// selector choices above the state variables in the order, each path one
// son (the letters and selectors are told from the state variables by
// support, not by level); nodes are merged by their pair and expanded once,
// breadth first.
// A fair path is a path from the root to an accepting node on a cycle:
// a nested depth-first search finds one, a bounded enumeration lists the
// lassos of a given length.
#include "engines/core/sugar/SugarMh.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/sugar/SugarAbw.h"
#include "engines/core/sugar/SugarBmc.h"
#include "engines/core/sugar/SugarBuild.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

double seconds_since(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

// A BDD held by one reference.
using Bdd = BddHandle;

struct MhNode {
  int id = 0;
  int depth = -1;
  Bdd l;
  Bdd r;
  std::vector<MhNode*> sons;
  std::vector<MhNode*> fathers;
};

// The automaton's BDDs and the graph over them.
class MhGraph {
 public:
  MhGraph(PellumEnv* env, BddEnc* enc, bdd_ptr trans, bdd_ptr cube, bdd_ptr rempty, bdd_ptr f)
      : env_(env), enc_(enc), dd_(BddEnc_get_dd_manager(enc)), trans_(trans), cube_(cube), rempty_(rempty), f_(f) {}

  ~MhGraph() {
    for (MhNode* n : nodes_) delete n;
  }

  // Breadth-first construction from (init, R-empty).
  void build(bdd_ptr init, bool trace_rempty_line, bool print_expand_time) {
    StreamMgr* s = streams_of(env_);
    MhNode* root = make(Bdd(dd_, bdd_dup(dd_, init)), Bdd(dd_, bdd_dup(dd_, rempty_)));
    root->depth = 0;
    std::deque<MhNode*> queue{root};
    std::set<MhNode*> visited;
    int count = 0;
    while (!queue.empty()) {
      StreamMgr_print_error(s, "Iteration %d\n", count);
      MhNode* n = queue.front();
      queue.pop_front();
      if (!visited.insert(n).second) {
        StreamMgr_print_error(s, "MH_Graph_MarkVisited: Attempting to mark already marked visited node");
        ErrorMgr_exit(errors_of(env_), 1);
      }
      n->id = count;
      StreamMgr_print_output(s, "Computing sons of node %d\n", count);
      const std::clock_t start = std::clock();
      Bdd ln = image(n->l.get());
      std::vector<std::pair<Bdd, Bdd>> sons;
      if (is_rempty(n->r.get())) {
        if (trace_rempty_line)
          StreamMgr_print_error(s, "Rempty : mh_node_get_expansion(dd, Ln, cube, (bdd_ptr)NULL, F, Rempty, res);\n");
        sons = expansion(ln.get(), nullptr);
      } else {
        Bdd rn = image(n->r.get());
        sons = expansion(ln.get(), rn.get());
      }
      if (print_expand_time) StreamMgr_print_output(s, "\nDEBUG: mhExpand: %.4f\n", seconds_since(start));
      StreamMgr_print_output(s, "Node %d has %d sons\n", n->id, static_cast<int>(sons.size()));
      for (auto& [l, r] : sons) {
        const auto key = std::make_pair(l.get(), r.get());
        auto it = by_pair_.find(key);
        MhNode* z = it != by_pair_.end() ? it->second : nullptr;
        const bool fresh = z == nullptr;
        if (fresh) z = make(l, r);
        if (z->depth < 0) z->depth = n->depth + 1;
        if (std::find(z->fathers.begin(), z->fathers.end(), n) == z->fathers.end())
          z->fathers.insert(z->fathers.begin(), n);
        if (std::find(n->sons.begin(), n->sons.end(), z) == n->sons.end()) n->sons.insert(n->sons.begin(), z);
        if (fresh && visited.count(z) == 0) queue.push_back(z);
      }
      ++count;
    }
    StreamMgr_print_output(s, "MH_Graph_Build: The graph has %d vertex\n", count);
  }

  MhNode* root() const { return nodes_.front(); }
  bool is_rempty(bdd_ptr r) const { return r == rempty_; }

 private:
  MhNode* make(const Bdd& l, const Bdd& r) {
    auto* n = new MhNode;
    n->l = l;
    n->r = r;
    nodes_.push_back(n);
    by_pair_[std::make_pair(n->l.get(), n->r.get())] = n;
    return n;
  }

  // The current-state form of the image of s under the relation.
  Bdd image(bdd_ptr s) {
    Bdd next(dd_, bdd_and_abstract(dd_, trans_, s, cube_));
    return Bdd(dd_, BddEnc_next_state_var_to_state_var(enc_, next.get()));
  }

  // The cube of the variables of f other than the state variables (the
  // letters and the selectors), TRUE when there is none. The encoder may
  // place selectors below the state variables, so levels do not tell them
  // apart.
  Bdd letters_of(bdd_ptr f) {
    Bdd support(dd_, bdd_support(dd_, f));
    return Bdd(dd_, bdd_forsome(dd_, support.get(), cube_));
  }

  // f with every variable other than the state variables quantified away.
  Bdd exist_above(bdd_ptr f) {
    Bdd letters = letters_of(f);
    return Bdd(dd_, bdd_forsome(dd_, f, letters.get()));
  }

  // The sons: one per path through the variables above the state variables.
  std::vector<std::pair<Bdd, Bdd>> expansion(bdd_ptr ln, bdd_ptr rn) {
    int method = 0;
    const bool reordering = dd_reordering_status(dd_, &method) != 0;
    if (reordering) dd_autodyn_disable(dd_);
    std::vector<std::pair<Bdd, Bdd>> sons;
    std::set<std::pair<bdd_ptr, bdd_ptr>> seen;
    Bdd path(dd_, bdd_true(dd_));
    walk(Bdd(dd_, bdd_dup(dd_, ln)), path, rn, sons, seen);
    if (reordering) dd_autodyn_enable(dd_, method);
    return sons;
  }

  void walk(const Bdd& f, const Bdd& path, bdd_ptr rn, std::vector<std::pair<Bdd, Bdd>>& sons,
            std::set<std::pair<bdd_ptr, bdd_ptr>>& seen) {
    if (bdd_is_false(dd_, f.get())) return;
    Bdd letters = letters_of(f.get());
    if (!bdd_is_true(dd_, letters.get())) {
      Bdd v(dd_, bdd_new_var_with_index(dd_, bdd_get_index(dd_, letters.get())));
      Bdd not_v(dd_, bdd_not(dd_, v.get()));
      for (const Bdd* lit : {&v, &not_v}) {
        Bdd cofactor(dd_, bdd_and_abstract(dd_, f.get(), lit->get(), v.get()));
        walk(cofactor, Bdd(dd_, bdd_and(dd_, path.get(), lit->get())), rn, sons, seen);
      }
      return;
    }
    Bdd q;
    if (rn != nullptr) {
      Bdd restricted(dd_, bdd_and(dd_, rn, path.get()));
      q = exist_above(restricted.get());
    } else {
      q = f;
    }
    Bdd e(dd_, bdd_forsome(dd_, q.get(), f_));
    Bdd r;
    if (!bdd_is_true(dd_, e.get())) {
      r = Bdd(dd_, bdd_and(dd_, e.get(), rempty_));
    } else {
      r = Bdd(dd_, bdd_and(dd_, q.get(), rempty_));
      if (bdd_is_false(dd_, r.get())) r = Bdd(dd_, bdd_dup(dd_, rempty_));
    }
    if (!seen.insert(std::make_pair(f.get(), r.get())).second) return;
    sons.insert(sons.begin(), std::make_pair(f, r));
  }

  PellumEnv* env_;
  BddEnc* enc_;
  DDMgr* dd_;
  bdd_ptr trans_;
  bdd_ptr cube_;
  bdd_ptr rempty_;
  bdd_ptr f_;
  std::vector<MhNode*> nodes_;
  std::map<std::pair<bdd_ptr, bdd_ptr>, MhNode*> by_pair_;
};

// Nested depth-first search for an accepting node on a cycle; the path from
// the root, ending with the repeated node, or empty.
class FairPath {
 public:
  explicit FairPath(const MhGraph& g) : g_(g) {}

  std::vector<MhNode*> find() {
    path_.clear();
    if (outer(g_.root())) return path_;
    return {};
  }

 private:
  bool outer(MhNode* n) {
    marks_[n] = 2;
    path_.push_back(n);
    bool found = false;
    if (g_.is_rempty(n->r.get())) {
      inner_.clear();
      for (MhNode* s : n->sons)
        if (!found) found = inner(s);
    }
    for (MhNode* s : n->sons)
      if (!found && marks_.count(s) == 0) found = outer(s);
    marks_[n] = 1;
    if (!found) path_.pop_back();
    return found;
  }

  bool inner(MhNode* m) {
    path_.push_back(m);
    auto it = marks_.find(m);
    if (it != marks_.end() && it->second == 2) return true;
    inner_.insert(m);
    for (MhNode* s : m->sons)
      if (inner_.count(s) == 0 && inner(s)) return true;
    path_.pop_back();
    return false;
  }

  const MhGraph& g_;
  std::map<MhNode*, int> marks_;
  std::set<MhNode*> inner_;
  std::vector<MhNode*> path_;  // root first
};

// Every lasso (l, k) of length k from the root whose loop holds an
// accepting node, in the order they are first found.
void collect_fair_paths(const MhGraph& g, MhNode* n, std::vector<MhNode*>& path, std::map<MhNode*, int>& marks,
                        int depth, int k, std::vector<std::pair<int, int>>& solutions) {
  if (depth > 0) {
    marks[n] = 2;
    path.push_back(n);
    for (MhNode* s : n->sons) collect_fair_paths(g, s, path, marks, depth - 1, k, solutions);
    path.pop_back();
    marks[n] = 1;
    return;
  }
  auto it = marks.find(n);
  if (it == marks.end() || it->second != 2) return;
  const int l = static_cast<int>(std::find(path.begin(), path.end(), n) - path.begin());
  for (size_t i = static_cast<size_t>(l); i < path.size(); ++i)
    if (g.is_rempty(path[i]->r.get())) {
      const auto lasso = std::make_pair(l, k);
      if (std::find(solutions.begin(), solutions.end(), lasso) == solutions.end())
        solutions.insert(solutions.begin(), lasso);
      return;
    }
}

// The selector and state variables of the automaton, declared, committed
// and type-checked; removed on destruction.
class MhLayer {
 public:
  MhLayer(PellumEnv* env, BddEnc* enc, SugarAutomatonSMV* rec, Node* context) : env_(env), enc_(enc) {
    SymbTable* st = BaseEnc_get_symb_table(enc);
    NodeMgr* nm = nodes_of(env);
    SymbLayer* layer = SymbTable_create_layer(st, kAbwTranslationLayer, SYMB_LAYER_POS_BOTTOM);
    active_ = true;
    auto declare = [&](Node* name, SymbType* type) {
      if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_multiple_declaration(errors_of(env), name);
      SymbLayer_declare_state_var(layer, name, type);
    };
    // A selector ranges over its state's moves, 1..n (an enumeration: a
    // boolean could not hold more than two of them).
    for (Node* l = rec->r_vars; l != nullptr; l = cdr(l)) {
      Node* decl = car(l);
      const int n = node_to_int(node_get_right(decl));
      Node* name = NodeMgr_find_node(nm, DOT, context, node_get_left(decl));
      if (n < 1) ErrorMgr_error_empty_range(errors_of(env), name, 1, n);
      Node* values = nullptr;
      for (int i = n; i >= 1; --i)
        values = NodeMgr_cons(nm, ExprMgr_number(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), i), values);
      declare(name, SymbType_create(env, SYMB_TYPE_ENUM, values));
    }
    for (Node* l = rec->l_vars; l != nullptr; l = cdr(l))
      declare(NodeMgr_find_node(nm, DOT, context, car(l)), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), kAbwTranslationLayer);
    BaseEnc_commit_layer(enc, kAbwTranslationLayer);
    TypeChecker_check_layer(SymbTable_get_type_checker(st), layer);
  }
  ~MhLayer() {
    if (!active_) return;
    SymbTable* st = BaseEnc_get_symb_table(enc_);
    if (BaseEnc_layer_occurs(enc_, kAbwTranslationLayer)) BaseEnc_remove_layer(enc_, kAbwTranslationLayer);
    BaseEnc* bool_enc = BoolEncClient_get_bool_enc(enc_);
    if (BaseEnc_layer_occurs(bool_enc, kAbwTranslationLayer)) BaseEnc_remove_layer(bool_enc, kAbwTranslationLayer);
    if (SymbLayer* layer = SymbTable_get_layer(st, kAbwTranslationLayer); layer != nullptr)
      SymbTable_remove_layer(st, layer);
  }
  MhLayer(const MhLayer&) = delete;
  MhLayer& operator=(const MhLayer&) = delete;

 private:
  [[maybe_unused]] PellumEnv* env_;  // the environment the layer lives in
  BddEnc* enc_;
  bool active_ = false;
};

// The BDDs of the automaton's translation and the graph built over them.
struct MhRun {
  Bdd init, rempty, f, cube, trans;
};

MhRun bdds_of(PellumEnv* env, BddEnc* enc, SugarAutomatonSMV* rec, Node* context) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  TypeChecker* tc = SymbTable_get_type_checker(BaseEnc_get_symb_table(enc));
  NodeMgr* nm = nodes_of(env);
  Node* cube = nullptr;
  for (Node* l = rec->l_vars; l != nullptr; l = cdr(l))
    cube = cube == nullptr ? car(l) : NodeMgr_find_node(nm, AND, cube, car(l));
  SymbTable* st = BaseEnc_get_symb_table(enc);
  auto to_bdd = [&](Node* e, bool if_null_true) {
    if (e == nullptr) return Bdd(dd, if_null_true ? bdd_true(dd) : bdd_false(dd));
    if (!TypeChecker_is_expression_wellformed(tc, e, context)) ErrorMgr_exit(errors_of(env), 1);
    return Bdd(dd, BddEnc_expr_to_bdd(enc, Compile_flatten_expr_expanding_defines(st, e, context), nullptr));
  };
  MhRun run;
  run.init = to_bdd(rec->init, false);
  run.rempty = to_bdd(rec->r_empty_def, true);
  run.f = to_bdd(rec->accepting, true);
  run.cube = to_bdd(cube, true);
  run.trans = to_bdd(rec->trans, true);
  return run;
}

void announce(PellumEnv* env, Node* f) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  StreamMgr_nprint_output(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", f);
  StreamMgr_print_output(s, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
}

}  // namespace

int Sugar_MhMakeGraph(PellumEnv* env, Prop* prop, int k, bool negate) {
  Node* f = Prop_get_expr(prop);
  Node* context = nullptr;
  if (f != nullptr && node_get_type(f) == CONTEXT) {
    if (node_get_left(f) != nullptr) context = PslNode_convert_id(env, node_get_left(f), PSL2CORE);
    f = node_get_right(f);
  }
  if (negate) f = psl_new_node(nodes_of(env), NOT, f, nullptr);
  f = psl_node_expand_replicators(env, f);
  announce(env, f);
  SugarAutomatonSMV* rec = nullptr;
  {
    const sugar_build::AutomatonHolder a{Sugar_PellumAutomatonGenerate(env, f)};
    Sugar_AutomatonPrint(a.aut, streams_of(env), 5);
    rec = Sugar_AutomatonGetSMV_det(env, a.aut);
  }
  if (Prop_get_bdd_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  BddEnc* enc = BddFsm_get_bdd_encoding(Prop_get_bdd_fsm(prop));
  std::vector<std::pair<int, int>> solutions;
  {
    MhLayer layer(env, enc, rec, context);
    const MhRun run = bdds_of(env, enc, rec, context);
    Sugar_Automaton_SMVDestroy(env, rec);
    rec = nullptr;
    MhGraph graph(env, enc, run.trans.get(), run.cube.get(), run.rempty.get(), run.f.get());
    graph.build(run.init.get(), false, false);
    StreamMgr_print_output(streams_of(env), "Computing all fair paths up to %d ...\n", k);
    std::vector<MhNode*> path;
    std::map<MhNode*, int> marks;
    collect_fair_paths(graph, graph.root(), path, marks, k, k, solutions);
  }
  StreamMgr* s = streams_of(env);
  for (size_t i = 0; i < solutions.size(); ++i)
    StreamMgr_print_output(s, "Solution %d: k = %d, l = %d\n", static_cast<int>(i), solutions[i].second,
                           solutions[i].first);
  // A search without result says so.
  if (solutions.empty()) StreamMgr_print_output(s, "-- no fair path found up to length %d\n", k);
  StreamMgr_print_output(s, "done\n");
  return 0;
}

bool ABW_MhMakeGraph(PellumEnv* env, std::FILE* file) {
  StreamMgr* s = streams_of(env);
  const std::clock_t total = std::clock();
  std::clock_t start = std::clock();
  SugarAutomatonSMV* rec = nullptr;
  {
    const sugar_build::AutomatonHolder a{ABW_ReadFromFile(env, file)};
    StreamMgr_print_output(s, "\nDEBUG: ABWstructure: %.4f\n", seconds_since(start));
    rec = Sugar_AutomatonGetSMV_det(env, a.aut);
  }
  BddEnc* enc = BddFsm_get_bdd_encoding(PellumEnv_get<BddFsm>(env, ENV_BDD_FSM));
  bool found = false;
  {
    MhLayer layer(env, enc, rec, nullptr);
    StreamMgr_print_error(s, "T_L is : \n\n");
    StreamMgr_nprint_error(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", rec->trans);
    StreamMgr_print_error(s, "\n\n");
    const MhRun run = bdds_of(env, enc, rec, nullptr);
    Sugar_Automaton_SMVDestroy(env, rec);
    StreamMgr_print_output(s, "\n Building the graph ... \n");
    MhGraph graph(env, enc, run.trans.get(), run.cube.get(), run.rempty.get(), run.f.get());
    start = std::clock();
    graph.build(run.init.get(), true, true);
    StreamMgr_print_output(s, "\nDEBUG: mhgraphbuild: %.4f\n", seconds_since(start));
    StreamMgr_print_output(s, "Computing fair path....");
    start = std::clock();
    const std::vector<MhNode*> path = FairPath(graph).find();
    if (!path.empty()) {
      StreamMgr_print_output(s, "Found a loop back\n");
      StreamMgr_print_output(s, "The path is: ");
      for (MhNode* n : path) StreamMgr_print_output(s, " %d", n->id);
      StreamMgr_print_output(s, "\nThe length of the path is: %d", static_cast<int>(path.size()));
      found = true;
    } else {
      // A search without result says so.
      StreamMgr_print_output(s, "\n-- no fair path: the automaton accepts no word\n");
    }
    StreamMgr_print_output(s, "\nDEBUG: mhAccRunOne: %.4f\n", seconds_since(start));
    StreamMgr_print_output(s, "done\n");
  }
  StreamMgr_print_output(s, "\nDEBUG: tottime: %.4f\n", seconds_since(total));
  return found;
}
