// Boolean abstraction of a cluster's cone: in the next-state assignments of
// the cluster's state variables, boolean subexpressions that depend on
// variables outside the cluster become fresh, unconstrained boolean state
// variables, so the cluster can be analysed on its own. The weak form
// replaces the largest subexpressions that depend only on outside
// variables; the aggressive form replaces every boolean subexpression over
// an outside variable and another variable (or a non-boolean one).
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/simpHierarchy.h"

namespace {

// Leaves that both rewritings return unchanged. TWODOTS is among them, so a range is kept whole
// and its bounds are not visited.
bool is_constant(Node* e) {
  switch (node_get_type(e)) {
    case NUMBER: case TRUEEXP: case FALSEEXP: case FAILURE: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case TWODOTS:
      return true;
    default:
      return false;
  }
}

// The working state of one abstraction run, shared by all the assignments rewritten in it. The map
// and the two memo tables compare nodes by address. Because the map outlives a single assignment,
// an expression replaced in two next-state assignments gets the same fresh variable in both, which
// keeps the two occurrences equal. The tables, the layer, the hierarchy and the cluster set are
// borrowed and not released here.
struct Abstraction {
  PellumEnv* env;
  SymbTable* st;      // the cluster's table (types)
  SymbLayer* layer;   // "boolean_abstraction" of the copy
  FlatHierarchy* out;
  Set_t cluster;
  bool aggressive;
  NodeMgr* nodes;
  ExprMgr* em;
  // Kept as a vector: its insertion order is the order of the ASSIGN lines in the map file.
  std::vector<std::pair<Node*, Node*>> map;  // (replaced expression, fresh variable)
  std::unordered_map<Node*, Node*> memo;
  std::unordered_map<Node*, std::pair<Node*, bool>> weak_memo;

  bool is_bool(Node* e) {
    // A COLON node is the condition and value pair inside a case, not an expression with a type to
    // ask for, so it never counts as boolean.
    if (e == nullptr || node_get_type(e) == COLON) return false;
    SymbType* t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
    return t != nullptr && SymbType_is_boolean(t);
  }
  // The variables the expression depends on, copied out so that the set can be released before
  // returning.
  std::vector<Node*> vars(Node* e) {
    std::vector<Node*> v;
    Set_t s = Compile_get_expr_vars(st, e, nullptr);
    for (Set_Iterator_t i = Set_first_iter(s); !Set_is_end_iter(i); i = Set_next_iter(i))
      v.push_back(static_cast<Node*>(Set_get_member(s, i)));
    Set_release(s);
    return v;
  }
  Node* fresh(Node* e, const char* prefix) {
    for (auto& [expr, var] : map)
      if (expr == e) return var;
    // The name is drawn from the copied table, and the variable is declared in the copy's layer
    // and added to the output hierarchy. The input hierarchy and its table never learn of it.
    Node* v = SymbTable_get_fresh_symbol(FlatHierarchy_get_symb_table(out), prefix);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    FlatHierarchy_add_var(out, v);
    map.emplace_back(e, v);
    return v;
  }

  // Works top-down and decides at the first boolean node it meets: that node is replaced as a
  // whole or kept as a whole, and its inside is not visited. Only non-boolean nodes are descended
  // into, so a boolean right side that qualifies becomes one fresh variable.
  Node* aggressive_rewrite(Node* e) {
    if (e == nullptr || is_constant(e) || node_get_type(e) == ATOM) return e;
    auto hit = memo.find(e);
    if (hit != memo.end()) return hit->second;
    Node* r = e;
    if (is_bool(e)) {
      std::vector<Node*> vs = vars(e);
      bool outside = false;
      for (Node* v : vs)
        if (!Set_is_member(cluster, v)) outside = true;
      // With c in the cluster and x, y outside: "c = y" has two variables and is replaced; "x = 3"
      // is replaced if x is not boolean; "!x" with a boolean x is kept, since a fresh boolean
      // would not be simpler; an expression over c alone is kept because nothing in it is outside.
      const bool replace = outside && (vs.size() >= 2 || (vs.size() == 1 && !SymbTable_is_var_bool(st, vs.front())));
      if (replace) r = fresh(e, "__AA_");
    } else if (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) {
      // A case holds its condition and value in the left child and the remaining branches in the
      // right one. The three parts are rewritten separately and joined again through the
      // expression manager.
      r = ExprMgr_ite(em, aggressive_rewrite(node_get_left(node_get_left(e))),
                      aggressive_rewrite(node_get_right(node_get_left(e))), aggressive_rewrite(node_get_right(e)), st);
    } else if (node_get_type(e) != DOT && node_get_type(e) != ARRAY && node_get_type(e) != BIT) {
      r = NodeMgr_find_node(nodes, node_get_type(e), aggressive_rewrite(node_get_left(e)), aggressive_rewrite(node_get_right(e)));
    }
    memo[e] = r;
    return r;
  }

  // The replacement step of the weak form, for an abstractable part.
  Node* replace_weak(Node* original, Node* rewritten) {
    // An expression replaced earlier takes its variable again before any other test is made.
    for (auto& [expr, var] : map)
      if (expr == rewritten) return var;
    std::vector<Node*> vs = vars(rewritten);
    // Nothing is gained by replacing an expression without variables or one over a single boolean
    // variable.
    if (vs.empty() || (vs.size() == 1 && SymbTable_is_var_bool(st, vs.front()))) return rewritten;
    // The type is asked of the original node. A part that is not boolean stays as it is, so in "c
    // + y" the outside variable y remains in the cone.
    if (!SymbTable_is_symbol_declared(st, rewritten) && is_bool(original)) return fresh(rewritten, "__BA_");
    return rewritten;
  }

  // Returns the rewritten expression and whether it is free of cluster variables. A part with a
  // true flag contains no replacement yet: the decision is left to the parent, which replaces it
  // only when a sibling depends on the cluster. This makes the replaced parts as large as
  // possible. For "c & (x = y)" with only c in the cluster, the left flag is false and the right
  // one true, so "x = y" becomes a __BA_ variable at the AND node.
  std::pair<Node*, bool> weak(Node* e) {
    if (e == nullptr || is_constant(e)) return {e, true};
    const int t = node_get_type(e);
    // A declared symbol is a leaf even when its name is a compound node; cluster membership alone
    // sets its flag.
    if (t == ATOM || SymbTable_is_symbol_declared(st, e))
      return {e, !Set_is_member(cluster, e)};
    auto hit = weak_memo.find(e);
    if (hit != weak_memo.end()) return hit->second;
    std::pair<Node*, bool> r;
    if (t == CASE || t == IFTHENELSE) {
      auto c = weak(node_get_left(node_get_left(e)));
      auto a = weak(node_get_right(node_get_left(e)));
      auto b = weak(node_get_right(e));
      // All three parts are still outside the cluster, so the case is passed up whole as a
      // candidate for a larger replacement.
      if (c.second && a.second && b.second) {
        r = {ExprMgr_ite(em, c.first, a.first, b.first, st), true};
      } else {
        // At least one part depends on the cluster, so the parts that do not can grow no further
        // and are replaced here. The false flag stops the parents from replacing this node.
        Node* cc = c.second ? replace_weak(node_get_left(node_get_left(e)), c.first) : c.first;
        Node* aa = a.second ? replace_weak(node_get_right(node_get_left(e)), a.first) : a.first;
        Node* bb = b.second ? replace_weak(node_get_right(e), b.first) : b.first;
        r = {ExprMgr_ite(em, cc, aa, bb, st), false};
      }
    } else {
      auto l = weak(node_get_left(e));
      auto rr = weak(node_get_right(e));
      if (l.second && rr.second) {
        r = {NodeMgr_find_node(nodes, t, l.first, rr.first), true};
      } else {
        // A missing operand, such as the right child of a unary operator, also carries a true flag
        // and must be kept out of the replacement step.
        Node* ll = l.second && node_get_left(e) != nullptr ? replace_weak(node_get_left(e), l.first) : l.first;
        Node* rx = rr.second && node_get_right(e) != nullptr ? replace_weak(node_get_right(e), rr.first) : rr.first;
        r = {NodeMgr_find_node(nodes, t, ll, rx), false};
      }
    }
    weak_memo[e] = r;
    return r;
  }
};

}  // namespace

// The result is a new hierarchy over a copied symbol table, and the assignments of fh stay as they
// were. Each state variable of fh with a next-state assignment is rewritten; cluster_vars only
// decides which variables count as outside.
FlatHierarchy* simp_boolean_abstraction(PellumEnv* env, FlatHierarchy* fh, Set_t cluster_vars, bool aggressive,
                                        std::FILE* map_file) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  SymbTable* copy = SymbTable_copy(st, nullptr);
  FlatHierarchy* out = FlatHierarchy_copy(fh);
  // Must precede the rewriting, because fresh names are drawn from the table attached to the
  // output hierarchy.
  FlatHierarchy_set_symb_table(out, copy);
  SymbLayer* layer = SymbTable_create_layer(copy, "boolean_abstraction", SYMB_LAYER_POS_TOP);
  SymbTable_add_layer_to_class(copy, "boolean_abstraction", SymbTable_get_default_layers_class_name(copy));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // Positional initialisation: the values follow the order of the fields, and the last three are
  // the empty map and memo tables.
  Abstraction a{env, st, layer, out, cluster_vars, aggressive, nodes, PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), {}, {}, {}};
  PredicateNormaliser* norm = PredicateNormaliser_create(st);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  std::vector<Node*> vars;
  Set_t fv = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t i = Set_first_iter(fv); !Set_is_end_iter(i); i = Set_next_iter(i))
    vars.push_back(static_cast<Node*>(Set_get_member(fv, i)));
  for (Node* v : vars) {
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    Node* key = NodeMgr_find_node(nodes, NEXT, v, nullptr);
    Node* e = FlatHierarchy_lookup_assign(fh, key);
    // Without a next-state assignment there is no cone to cut.
    if (e == nullptr) continue;
    e = MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), e);
    e = PredicateNormaliser_normalise_expr(norm, e);
    Node* r = aggressive ? a.aggressive_rewrite(e) : a.weak(e).first;
    // Right sides are read from fh and written to the copy, so no variable is rewritten from an
    // already abstracted assignment.
    FlatHierarchy_insert_assign(out, key, r);
    if (opt_verbose_level_above(env, 1)) {
      Logger_log(logger, "%s\n", std::string(70, '-').c_str());
      Logger_log(logger, aggressive ? "Aggressive Boolean Abstraction:" : "Weak Boolean Abstraction:");
      Logger_nlog(logger, printer, "%N\n", key);
      Logger_log(logger, "Original cone depth one size: %d\n", static_cast<int>(a.vars(e).size()));
      Logger_log(logger, "Abstracted cone depth one size: %d\n", static_cast<int>(a.vars(r).size()));
      Logger_log(logger, "%s\n", std::string(70, '-').c_str());
    }
  }
  PredicateNormaliser_destroy(norm);
  if (map_file != nullptr) {
    // The map file lists every variable of the copied table, the fresh ones included, and then
    // gives for each fresh variable the expression it stands for. It is written before the cleanup
    // of the hierarchy and is left open for the caller.
    if (a.map.empty()) {
      std::fprintf(map_file, "-- No boolean abstraction performed\n");
    } else {
      SymbTableIter it;
      for (SymbTable_gen_iter(copy, &it, STT_VAR); !SymbTable_iter_is_end(copy, &it); SymbTable_iter_next(copy, &it)) {
        Node* v = SymbTable_iter_get_symbol(copy, &it);
        std::fprintf(map_file, "VAR ");
        MasterPrinter_node_to_file(printer, map_file, v);
        std::fprintf(map_file, " : ");
        SymbType_print(SymbTable_get_var_type(copy, v), printer, map_file);
        std::fprintf(map_file, ";\n");
      }
      std::fprintf(map_file, "\n");
      for (auto& [expr, var] : a.map) {
        std::fprintf(map_file, "ASSIGN ");
        MasterPrinter_node_to_file(printer, map_file, var);
        std::fprintf(map_file, " := ");
        MasterPrinter_node_to_file(printer, map_file, expr);
        std::fprintf(map_file, ";\n");
      }
      std::fprintf(map_file, "\n");
    }
  }
  simp_cleanup_hierarchy(env, out);
  return out;
}
