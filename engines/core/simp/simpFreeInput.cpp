// Free input propagation: a subexpression that can take any value of its
// type, because it depends on a free input used nowhere else in a way that
// lets the input steer it (one free operand of a bijective operator, two of
// the others), is replaced by a fresh input. The analysis records the
// parents of every node (transition side and initial side), seeds the
// single-use free variables and propagates freedom upwards to a fix-point;
// the substitution then replaces the outermost free nodes.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/simpHierarchy.h"

namespace {

using Parents = std::unordered_map<Node*, std::vector<Node*>>;

// Literals are never entered: record gives them no parent entry and Substitution::run returns them
// as they are. A range such as 1..4 (TWODOTS) counts as one literal, bounds included.
bool is_leaf_constant(Node* e) {
  switch (node_get_type(e)) {
    case NUMBER: case TRUEEXP: case FALSEEXP: case FAILURE: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case TWODOTS:
      return true;
    default:
      return false;
  }
}

bool is_name(Node* e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// Edges are keyed by node pointer, so lookups rely on NodeMgr_find_node returning the same node
// for the same type and children. The tables and candidates must be filled before propagate runs,
// because propagate erases edges as it goes.
struct Analysis {
  PellumEnv* env;
  SymbTable* st;
  NodeMgr* nodes;
  Parents trans_parents, init_parents;
  std::unordered_map<Node*, std::vector<Node*>> children;  // node -> recorded children
  std::unordered_set<Node*> visited;
  std::unordered_set<Node*> candidates;
  std::unordered_set<Node*> marked;
  std::vector<Node*> stack;

  Node* var_of(Node* e) {
    if (node_get_type(e) == NEXT) return node_get_left(e);
    if (node_get_type(e) == SMALLINIT) return node_get_left(e);
    return e;
  }

  // Adds one parent entry per occurrence, so x & x lists the same parent twice and x counts two
  // uses. init(x) is entered under x, while next(x) keeps a key of its own. The entry is made
  // before walk, since walk returns early on a node it has already seen.
  void record(Parents& table, Node* parent, Node* child) {
    if (child == nullptr || is_leaf_constant(child)) return;
    if (node_get_type(child) == SMALLINIT) child = node_get_left(child);
    table[child].push_back(parent);
    children[parent].push_back(child);
    walk(table, child);
  }

  void walk(Parents& table, Node* e) {
    if (e == nullptr || is_leaf_constant(e) || is_name(e) || node_get_type(e) == NEXT) return;
    // The visited set serves both tables, so the edges below a node are recorded once even if it
    // occurs on both sides. If x & y stands in trans and in init, it has two parents, yet x gets
    // just one from it.
    if (!visited.insert(e).second) return;
    const int t = node_get_type(e);
    // The condition and the first branch sit under the left child. All three operands are linked
    // directly to the CASE node, so that is_free can judge them together.
    if (t == CASE || t == IFTHENELSE) {
      record(table, e, node_get_left(node_get_left(e)));
      record(table, e, node_get_right(node_get_left(e)));
      record(table, e, node_get_right(e));
      return;
    }
    // Flattening folds the context into the body. Substitution::run repeats the same two steps, so
    // it meets the nodes that were recorded here.
    if (t == CONTEXT) {
      Node* body = Compile_flatten_expr(st, node_get_right(e), node_get_left(e));
      body = MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), body);
      record(table, e, body);
      return;
    }
    record(table, e, node_get_left(e));
    record(table, e, node_get_right(e));
  }

  // Adds up the occurrences of x, next(x) and init(x). With x in init and next(x) in trans the
  // result is 2, and x does not qualify as a free variable.
  int uses(Node* x) {
    auto count = [](Parents& t, Node* k) {
      auto it = t.find(k);
      return it == t.end() ? 0 : static_cast<int>(it->second.size());
    };
    return count(trans_parents, x) + count(trans_parents, NodeMgr_find_node(nodes, NEXT, x, nullptr)) +
           count(init_parents, x);
  }

  // Returns a copy, which stays valid while propagate erases edges from the tables. For a name the
  // parents of next(n) are added, to match what uses counts.
  std::vector<Node*> parents_of(Node* n) {
    std::vector<Node*> out;
    for (Parents* t : {&trans_parents, &init_parents}) {
      auto it = t->find(n);
      if (it != t->end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    if (is_name(n)) {
      auto it = trans_parents.find(NodeMgr_find_node(nodes, NEXT, n, nullptr));
      if (it != trans_parents.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
  }

  SymbType* type_of(Node* e) {
    if (e == nullptr) return nullptr;
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
  }
  bool is_bool(Node* e) {
    SymbType* t = type_of(e);
    return t != nullptr && SymbType_is_boolean(t);
  }
  // Whether the type of an operand rules out freedom. With x in {a, b} and y fixed to c, x = y is
  // false whatever x is, so a free enumeration does not make the equality free. An operand without
  // a known type does not block.
  bool blocks(Node* e, bool left) {
    SymbType* t = type_of(e);
    if (t == nullptr) return false;
    if (SymbType_is_enum(t) && !SymbType_is_boolean(t)) return true;
    return left && (SymbType_is_array(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t));
  }
  bool is_marked(Node* e) {
    if (e == nullptr) return false;
    if (node_get_type(e) == NEXT) e = node_get_left(e);
    return marked.count(e) != 0;
  }

  // Whether the operator makes the node free, given its free operands.
  bool is_free(Node* n) {
    const int t = node_get_type(n);
    Node* l = node_get_left(n);
    Node* r = node_get_right(n);
    // Two free operands of three are enough: a free condition can select the free branch, and with
    // two free branches either selection is free. An operand that is the same node as an earlier
    // one is not counted again, as it offers no second choice.
    if (t == CASE || t == IFTHENELSE) {
      Node* c = node_get_left(l);
      Node* a = node_get_right(l);
      int k = is_marked(c) ? 1 : 0;
      if (a != c && is_marked(a)) ++k;
      if (r != c && r != a && is_marked(r)) ++k;
      return k >= 2;
    }
    if (t == CONTEXT) return is_marked(r);
    if (l != nullptr && blocks(l, true)) return false;
    if (r != nullptr && blocks(r, false)) return false;
    const bool lf = is_marked(l);
    const bool rf = r != nullptr && r != l && is_marked(r);
    switch (t) {
      // One free operand is enough: with r fixed at 5, l = 5 makes the equality true and l = 6
      // makes it false.
      case IFF: case XOR: case EQUAL: case NOTEQUAL: return lf || rf;
      case NOT: return lf;
      // A free operand can offset the fixed one. On unsigned 8-bit words with r = 250, the sum 3
      // is reached by l = 9, since 259 wraps to 3.
      case PLUS: case MINUS: return !is_bool(l) && !is_bool(r) && (lf || rf);
      // One free operand is not enough here: with r fixed to false, l & r stays false for both
      // values of l.
      case IMPLIES: case OR: case XNOR: case AND: case LT: case GT: case LE: case GE: case LSHIFT: case RSHIFT:
      case CONCATENATION:
        return lf && rf;
      case MOD: case TIMES: case DIVIDE: return !is_bool(l) && !is_bool(r) && lf && rf;
      // A rotation is a bijection of its left operand.
      case LROTATE: case RROTATE: return lf;
      default:
        // Everything else (assignments, sets, casts, bit access, arrays,
        // temporal operators) is never free.
        return false;
    }
  }

  void propagate() {
    // Seeds the worklist. A candidate with several uses is passed over for now, but the loop below
    // can still mark it once edges have gone.
    for (Node* c : candidates) {
      if (uses(c) != 1) continue;
      marked.insert(c);
      for (Node* p : parents_of(c)) stack.push_back(p);
    }
    // A node that is not free yet is simply dropped, because another operand that becomes free can
    // push it again: for p & q, the try after p fails and the one after q succeeds. A node is
    // marked at most once and only marking pushes, so the loop ends.
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (marked.count(n) != 0 || !is_free(n)) continue;
      marked.insert(n);
      std::vector<Node*> ps = parents_of(n);
      if (ps.size() == 1) stack.push_back(ps.front());
      // A free node gives way to a fresh input, so its uses of its operands disappear, one edge
      // per occurrence. Take y xor x and x xor z with y free: the first node is marked, x drops
      // from two uses to one, is marked in turn and pushes x xor z.
      for (Node* c : children[n]) {
        for (Parents* tbl : {&trans_parents, &init_parents}) {
          auto it = tbl->find(c);
          if (it == tbl->end()) continue;
          auto pos = std::find(it->second.begin(), it->second.end(), n);
          if (pos != it->second.end()) it->second.erase(pos);
        }
        Node* v = var_of(c);
        if (is_name(v) && candidates.count(v) != 0 && marked.count(v) == 0 && uses(v) == 1) {
          marked.insert(v);
          for (Node* p : parents_of(v)) stack.push_back(p);
        }
      }
    }
  }
};

// The entry types[k] belongs to the variable in (*map)[k], so the two must grow together. The
// analysis is held by reference and must have finished propagate before run is called.
struct Substitution {
  Analysis& a;
  ExprMgr* em;
  StreamMgr* streams;
  SymbTable* st;
  std::vector<std::pair<Node*, Node*>>* map;  // (fresh variable, replaced expression)
  std::vector<SymbType*> types;
  std::unordered_map<Node*, Node*> memo;

  Node* run(Node* e) {
    if (e == nullptr || is_leaf_constant(e) || node_get_type(e) == ATOM) return e;
    // One memo serves all sections, so an expression shared by trans and init gets the same fresh
    // variable in both.
    auto hit = memo.find(e);
    if (hit != memo.end()) return hit->second;
    Node* r = nullptr;
    // The walk is top-down: a marked node is replaced without visiting its operands, so free nodes
    // nested in it get no variable on this path. A marked variable or next(x) stays as it is.
    if (a.marked.count(e) != 0 && !is_name(e) && node_get_type(e) != NEXT) {
      SymbType* t = a.type_of(e);
      if (t != nullptr && SymbType_is_enum(t) && !SymbType_is_boolean(t)) {
        StreamMgr_print_error(streams, "WARNING: unable to substitute enumeratives values!\n");
        r = e;
      } else if (t != nullptr) {
        Node* v = SymbTable_get_fresh_symbol(st, "__UP_");
        map->emplace_back(v, e);
        types.push_back(SymbType_copy(t));
        r = v;
      }
    }
    // Also reached by a marked node whose type is unknown; it is rebuilt from its operands instead
    // of being replaced.
    if (r == nullptr) {
      const int t = node_get_type(e);
      if (is_name(e) || t == NEXT) r = e;
      else if (t == CONTEXT)
        r = run(MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(a.env, ENV_NORMALIZER),
                                                Compile_flatten_expr(a.st, node_get_right(e), node_get_left(e))));
      else r = NodeMgr_find_node(a.nodes, t, run(node_get_left(e)), run(node_get_right(e)));
    }
    memo[e] = r;
    return r;
  }
};

}  // namespace

// The result refers to a copy of the symbol table, which is not freed here. The input hierarchy is
// only read, and map_out may be null.
FlatHierarchy* simp_free_input_propagation(PellumEnv* env, FlatHierarchy* fh,
                                           std::vector<std::pair<Node*, Node*>>* map_out) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  FlatHierarchy* normal = simp_normalise_hierarchy(fh);
  Set_t defines = Set_make_empty();
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_DEFINE | STT_ARRAY_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it))
    defines = Set_add_member(defines, SymbTable_iter_get_symbol(st, &it));
  SymbTable* copy = SymbTable_copy(st, defines);
  Set_release(defines);
  Analysis a{env, st, nodes, {}, {}, {}, {}, {}, {}, {}};
  std::vector<Node*> vars;
  for (Set_Iterator_t i = Set_first_iter(FlatHierarchy_get_vars(normal)); !Set_is_end_iter(i); i = Set_next_iter(i))
    vars.push_back(static_cast<Node*>(Set_get_member(FlatHierarchy_get_vars(normal), i)));
  // Transition side, then initial side.
  Node* trans_side = ExprMgr_and_nil(em, FlatHierarchy_get_invar(normal), FlatHierarchy_get_trans(normal));
  Node* init_side = FlatHierarchy_get_init(normal);
  std::vector<Node*> assigned;
  // Assignments join the sides as EQDEF conjuncts so that uses inside them are counted. EQDEF is
  // never free, so propagation stops there.
  for (Node* v : vars) {
    for (Node* key : {v, NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
      Node* rhs = FlatHierarchy_lookup_assign(normal, key);
      if (rhs != nullptr) trans_side = ExprMgr_and_nil(em, trans_side, NodeMgr_find_node(nodes, EQDEF, key, rhs));
    }
    Node* ikey = NodeMgr_find_node(nodes, SMALLINIT, v, nullptr);
    Node* irhs = FlatHierarchy_lookup_assign(normal, ikey);
    if (irhs != nullptr) init_side = ExprMgr_and_nil(em, init_side, NodeMgr_find_node(nodes, EQDEF, ikey, irhs));
  }
  // The roots are artificial parents. Without one, a section consisting of just x would leave x
  // with no use at all. An AND without a right operand is never free, so propagation ends at it.
  Node* root_t = NodeMgr_find_node(nodes, AND, trans_side, nullptr);
  a.record(a.trans_parents, root_t, trans_side);
  for (Node* list : {FlatHierarchy_get_justice(normal), FlatHierarchy_get_compassion(normal)})
    for (Node* l = list; l != nullptr; l = cdr(l)) a.record(a.trans_parents, l, car(l));
  a.record(a.trans_parents, NodeMgr_find_node(nodes, COLON, FlatHierarchy_get_input(normal), nullptr),
           FlatHierarchy_get_input(normal));
  for (Node* list : {FlatHierarchy_get_ctlspec(normal), FlatHierarchy_get_ltlspec(normal), FlatHierarchy_get_invarspec(normal),
                     FlatHierarchy_get_pslspec(normal), FlatHierarchy_get_compute(normal)})
    for (Node* l = list; l != nullptr; l = cdr(l)) a.record(a.trans_parents, car(l), node_get_left(car(l)));
  a.record(a.init_parents, NodeMgr_find_node(nodes, COLON, init_side, nullptr), init_side);
  // Candidates: the inputs, and the state variables nothing constrains.
  Set_t constrained = Set_make_empty();
  for (Node* e : {FlatHierarchy_get_init(normal), FlatHierarchy_get_invar(normal), FlatHierarchy_get_input(normal),
                  FlatHierarchy_get_trans(normal)}) {
    if (e == nullptr) continue;
    Set_t s = Compile_get_expr_vars(st, e, nullptr);
    constrained = Set_union(constrained, s);
    Set_release(s);
  }
  // Inputs qualify even if a section mentions them, as the use count decides later. A state
  // variable must be absent from the four sections above and have no assignment of its current,
  // next or initial value; it may still occur in fairness or properties.
  for (Node* v : vars) {
    if (SymbTable_is_symbol_input_var(st, v)) {
      a.candidates.insert(v);
    } else if (SymbTable_is_symbol_state_var(st, v) && !Set_is_member(constrained, v) &&
               FlatHierarchy_lookup_assign(normal, v) == nullptr &&
               FlatHierarchy_lookup_assign(normal, NodeMgr_find_node(nodes, NEXT, v, nullptr)) == nullptr &&
               FlatHierarchy_lookup_assign(normal, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr)) == nullptr) {
      a.candidates.insert(v);
    }
  }
  Set_release(constrained);
  a.propagate();
  std::vector<std::pair<Node*, Node*>> map;
  Substitution sub{a, em, PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), copy, &map, {}, {}};
  FlatHierarchy* out = FlatHierarchy_create(copy);
  FlatHierarchy_set_trans(out, sub.run(FlatHierarchy_get_trans(normal)));
  FlatHierarchy_set_init(out, sub.run(FlatHierarchy_get_init(normal)));
  FlatHierarchy_set_invar(out, sub.run(FlatHierarchy_get_invar(normal)));
  FlatHierarchy_set_input(out, sub.run(FlatHierarchy_get_input(normal)));
  auto list = [&](Node* l0) {
    Node* r = nullptr;
    for (Node* l = l0; l != nullptr; l = cdr(l)) r = NodeMgr_cons(nodes, sub.run(car(l)), r);
    return node_list_reverse(r);
  };
  FlatHierarchy_set_justice(out, list(FlatHierarchy_get_justice(normal)));
  FlatHierarchy_set_compassion(out, list(FlatHierarchy_get_compassion(normal)));
  auto specs = [&](Node* l0) {
    Node* r = nullptr;
    for (Node* l = l0; l != nullptr; l = cdr(l))
      r = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, node_get_type(car(l)), sub.run(node_get_left(car(l))), node_get_right(car(l))), r);
    return node_list_reverse(r);
  };
  FlatHierarchy_set_ctlspec(out, specs(FlatHierarchy_get_ctlspec(normal)));
  FlatHierarchy_set_ltlspec(out, specs(FlatHierarchy_get_ltlspec(normal)));
  FlatHierarchy_set_invarspec(out, specs(FlatHierarchy_get_invarspec(normal)));
  FlatHierarchy_set_pslspec(out, specs(FlatHierarchy_get_pslspec(normal)));
  FlatHierarchy_set_compute(out, specs(FlatHierarchy_get_compute(normal)));
  for (Node* v : vars) {
    for (Node* key : {v, NodeMgr_find_node(nodes, NEXT, v, nullptr), NodeMgr_find_node(nodes, SMALLINIT, v, nullptr)}) {
      Node* rhs = FlatHierarchy_lookup_assign(normal, key);
      if (rhs != nullptr) FlatHierarchy_insert_assign(out, key, sub.run(rhs));
    }
  }
  // The fresh variables are declared only now, when every section and assignment has been
  // rewritten and the map is complete. They must be in the layer and in the hierarchy before the
  // cleanup.
  SymbLayer* layer = SymbTable_create_layer(copy, "free_input_propagation", SYMB_LAYER_POS_TOP);
  SymbTable_add_layer_to_class(copy, "free_input_propagation", SymbTable_get_default_layers_class_name(copy));
  for (size_t k = 0; k < map.size(); ++k) {
    SymbLayer_declare_input_var(layer, map[k].first, sub.types[k]);
    FlatHierarchy_add_var(out, map[k].first);
  }
  // All old variables go back in, and the cleanup then removes those whose last use vanished with
  // a replaced expression. It works on the copied table, not on the caller's.
  for (Node* v : vars) FlatHierarchy_add_var(out, v);
  simp_cleanup_hierarchy(env, out);
  FlatHierarchy_destroy(normal);
  if (map_out != nullptr) *map_out = map;
  return out;
}
