// Hierarchical localisation: the hierarchical cone of influence of a set of
// names, built as a new module hierarchy.
//
// The technique is a fixpoint over passes. Each pass walks the given
// hierarchy from the root; a node takes, from the names of the pass, those
// that lie under its instance path or that its formal parameters depend on,
// keeps (in a copy of the node, created on first use with a module name of
// its own) the assignments, constraints and specifications that mention
// them, and collects what those depend on as names for the next pass
// (defines always; variables only in the recursive mode, otherwise they are
// only declared). Formal parameters that a kept part uses are kept with
// their actual values, whose identifiers become names of the parent. Names
// still to be declared wait in a pending set until the instance that
// declares them is visited. The copies are finally linked into a tree that
// follows the given hierarchy.
#include "engines/core/hrc/HrcLocalize.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/ord/OrderFileParser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/hrc/HrcNames.h"

namespace {

// The state of one localisation run.
struct HrcLocalizer {
  bool recursive = false;
  // The root is stored under the null context. An entry appears on first use and the tree links
  // between copies are set only at the end of the run.
  std::unordered_map<Node*, HrcNode*> copies;  // instance context -> copy
  // Works as both argument and result of hrc_localize_node: on entry the names of the pass, on
  // return the names found for the next one.
  NameSet todo;
  // Shared by the whole walk, so a name put here at one node can be taken out by another node
  // later in the same pass or in a following pass.
  NameSet pending;
  // Maps the full name of a define or function, as joined with the declaring node's context, to
  // the name the symbol table resolves it to.
  std::unordered_map<Node*, Node*> define_aliases;
  SymbTable* st = nullptr;
  PellumEnv* env = nullptr;
  // Parameter-dependency maps: name -> formal parameter elements.
  std::unordered_map<HrcNode*, std::unordered_map<Node*, std::vector<Node*>>> param_maps;
  // Caches the names of nodes of the given hierarchy. Copies grow during the run, so their names
  // are computed afresh with declared_names_of and do not enter this table.
  std::unordered_map<HrcNode*, NameSet> declared;
  // Keyed by the resolved name of the define, so a define reached from several expressions has its
  // body expanded once.
  std::unordered_map<Node*, NameSet> define_memo;
  // Dependencies of (expression, context) keys, computed once.
  std::unordered_map<Node*, NameSet> deps_cache;
  // Full paths of the nodes that have an instance name. They tell a name that denotes a whole
  // instance from an unknown symbol.
  NameSet instance_paths;

  NodeMgr* nm() const { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
};

using ParamMap = std::unordered_map<Node*, std::vector<Node*>>;
using Visited = std::unordered_set<Node*>;

// Names serve as pointer keys in the sets and maps of this run, so expressions are brought to
// normal form before they become a key or are compared with ==.
Node* normalize(PellumEnv* env, Node* n) {
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), n);
}

// Only atoms, dots and numbers are looked up. Anything else is answered false without asking the
// symbol table, and no context is applied to the node.
bool is_declared_constant(HrcLocalizer& l, Node* n) {
  const int t = node_get_type(n);
  if (t != ATOM && t != DOT && t != NUMBER) return false;
  return SymbTable_is_symbol_constant(l.st, n);
}

// True for nodes that can contribute no name. The literal types are answered here and the
// remaining ones are left to node_is_constant.
bool is_leaf_constant(Node* n) {
  switch (node_get_type(n)) {
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case TRUEEXP: case FALSEEXP: case BOOLEAN: case FAILURE:
      return true;
    default:
      return node_is_constant(n);
  }
}

// hrc_localize_expr_dependencies: the fully qualified names the expression
// depends on in the context.
NameSet hrc_localize_expr_dependencies(HrcLocalizer& l, Node* expr, Node* context, Visited& visited);

// The dependencies of an expression with a fresh visited table (cached).
const NameSet& dependencies(HrcLocalizer& l, Node* expr, Node* context) {
  // The context is part of the key because the same text means different names in different
  // instances: x under m1 and x under m2 need separate entries.
  Node* key = NodeMgr_find_node(l.nm(), CONS, expr == nullptr ? nullptr : normalize(l.env, expr), context);
  auto found = l.deps_cache.find(key);
  if (found != l.deps_cache.end()) return found->second;
  // The walk returns an empty set for a key that is already in its visited table. What goes into
  // the cache must be complete, so it starts from an empty table and not from a caller's.
  Visited visited;
  NameSet deps = hrc_localize_expr_dependencies(l, expr, context, visited);
  // The nested walk may itself have added entries to this map, so the insertion is a new one and
  // does not reuse the earlier iterator. References to elements of an unordered_map survive later
  // insertions, which lets callers hold the returned set.
  return l.deps_cache.emplace(key, std::move(deps)).first->second;
}

// The dependencies of a define's body, kept in the define memo.
const NameSet& define_dependencies(HrcLocalizer& l, Node* define, Node* body, Node* context) {
  // The body is expanded through dependencies(), hence with a visited table of its own. The
  // memoised set therefore does not depend on which expression reached the define first.
  auto found = l.define_memo.find(define);
  if (found != l.define_memo.end()) return found->second;
  NameSet deps = dependencies(l, body, context);
  return l.define_memo.emplace(define, std::move(deps)).first->second;
}

// Resolves the name and adds it together with what stands behind it. If p in instance m1 has the
// actual value x from the root, the result is x and also m1.p. A plain variable adds just itself.
void add_name_dependencies(HrcLocalizer& l, Node* n, Node* context, NameSet& out, Visited& visited) {
  SymbLookup* lookup = SymbTable_resolve_symbol(l.st, n, context);
  Node* name = SymbLookup_get_resolved_name(lookup);
  // Constants leave before the final insertion, so they do not appear among the dependencies and
  // need no declaration.
  if (SymbLookup_is_constant(lookup)) return;
  if (SymbLookup_is_parameter(lookup)) {
    // The actual value was written in another scope, so it is expanded in the context the symbol
    // table gives for it and not in the context of the formal.
    Node* actual = SymbTable_get_actual_parameter(l.st, name);
    Node* actual_context = SymbTable_get_actual_parameter_context(l.st, name);
    out.insert_all(hrc_localize_expr_dependencies(l, actual, actual_context, visited));
  } else if (SymbLookup_is_define(lookup)) {
    out.insert_all(
        define_dependencies(l, name, SymbTable_get_define_body(l.st, name), SymbTable_get_define_context(l.st, name)));
  } else if (SymbLookup_is_array_define(lookup)) {
    out.insert_all(define_dependencies(l, name, SymbTable_get_array_define_body(l.st, name),
                                       SymbTable_get_array_define_context(l.st, name)));
  }
  // The define or parameter itself is kept beside its expansion, because
  // hrc_localize_collect_dependencies has to see it in order to keep its declaration.
  out.insert(name);
}

// Walks operators breadth first with a queue and recurses where the context changes or an index
// expression splits. A null expression or a plain constant gives the empty set.
NameSet hrc_localize_expr_dependencies(HrcLocalizer& l, Node* expr, Node* context, Visited& visited) {
  NameSet out;
  if (expr == nullptr) return out;
  Node* e = normalize(l.env, expr);
  Node* key = NodeMgr_find_node(l.nm(), CONS, e, context);
  // An empty answer here means that the same expression and context were already expanded with
  // this table, and that the earlier caller merged the names into its own result.
  if (visited.count(key) != 0) return out;
  std::deque<Node*> queue;
  if (!is_leaf_constant(e) && !is_declared_constant(l, e)) queue.push_back(e);
  while (!queue.empty()) {
    Node* n = queue.front();
    queue.pop_front();
    switch (node_get_type(n)) {
      case CONTEXT:
        // The left child of a context node narrows the scope: the right child is expanded in the
        // current context extended by it.
        out.insert_all(hrc_localize_expr_dependencies(l, node_get_right(n),
                                                      Compile_join_context(l.env, context, node_get_left(n)), visited));
        break;
      case ARRAY: {
        // An indexed name can be a define in its own right, an element of an array define for
        // example, and then counts as one name. Otherwise a[i] depends on whatever a and i depend
        // on, each expanded separately.
        Node* full = Hrc_join_context(l.env, context, n);
        if (SymbTable_is_symbol_array_define(l.st, full) || SymbTable_is_symbol_define(l.st, full)) {
          out.insert(full);
        } else {
          out.insert_all(hrc_localize_expr_dependencies(l, node_get_left(n), context, visited));
          out.insert_all(hrc_localize_expr_dependencies(l, node_get_right(n), context, visited));
        }
        break;
      }
      // The self node is passed through unresolved. hrc_localize_collect_dependencies accepts it
      // later as something that needs no declaration.
      case SELF: out.insert(n); break;
      case ATOM:
      case DOT: add_name_dependencies(l, n, context, out, visited); break;
      default:
        if (is_leaf_constant(n) || is_declared_constant(l, n)) break;
        if (node_get_left(n) != nullptr) queue.push_back(node_get_left(n));
        if (node_get_right(n) != nullptr) queue.push_back(node_get_right(n));
        break;
    }
  }
  // The key is entered after the expansion is finished, so a hit in the table stands for a
  // completed walk.
  visited.insert(key);
  return out;
}

// ---------------------------------------------------------------------------
// Names and contexts

// The full instance path of a node (null for the root).
Node* context_of(HrcNode* node) { return HrcNode_get_context_dot_chain(node); }

// hrc_localize_names_under_context.
bool is_under_context(Node* name, Node* context) {
  // A bare atom carries no context and is refused even for the root. For the null root context,
  // every dot, array or bit name qualifies.
  const int t = node_get_type(name);
  if (t != DOT && t != ARRAY && t != BIT) return false;
  if (context == nullptr) return true;
  // The search begins at the left child, which is the context part of the name. For a.b.x it looks
  // for the given context within a.b, so a name directly in the instance and one in an instance
  // below it are both accepted.
  return Hrc_is_in_left_spine(context, node_get_left(name));
}

// hrc_localize_get_first_subcontext: the context part of the first dot node
// down the left children (the self node when empty), or null.
Node* hrc_localize_get_first_subcontext(HrcLocalizer& l, Node* name) {
  for (Node* n = name; n != nullptr; n = node_get_left(n)) {
    switch (node_get_type(n)) {
      case DOT: return node_get_left(n) != nullptr ? node_get_left(n) : NodeMgr_find_node(l.nm(), SELF, nullptr, nullptr);
      case CONTEXT: PELLUM_INVALID_CODE("hrc_localize_get_first_subcontext");
      // This continue belongs to the for loop, so index and bit levels are peeled off until a dot
      // is met: a.b[3] gives a.
      case ARRAY: case BIT: continue;
      default: return nullptr;
    }
  }
  return nullptr;
}

// hrc_localize_relative_context: the name without the node's context.
Node* hrc_localize_relative_context(HrcLocalizer& l, Node* name, Node* context) {
  if (node_get_type(name) != DOT) return name;
  // With context a.b, the name a.b.x becomes x at once. At the root both sides are null, so a dot
  // with no left child also gives its right child.
  if (node_get_left(name) == context) return node_get_right(name);
  // Reached when the name does not lie directly in the context. With context a, the name a.b.x has
  // the left part a.b, from which a is stripped before the dot is rebuilt around x.
  Node* rest = Hrc_strip_context_prefix(l.nm(), node_get_left(name), context);
  return NodeMgr_find_node(l.nm(), DOT, rest, node_get_right(name));
}

// The whole array named by an index name (all index levels removed).
Node* strip_indexes(Node* name) {
  while (name != nullptr && node_get_type(name) == ARRAY) name = node_get_left(name);
  return name;
}

// The declared names of a node: variables, formal parameters, defines,
// array defines and functions, each joined with the node's context.
NameSet declared_names_of(HrcLocalizer& l, HrcNode* node, Node* context) {
  // The context is a parameter because this also runs on copies, which have no parent set until
  // the final linking and so cannot yet supply their full path.
  NameSet out;
  for (HrcListId id : {HRC_LIST_STATE_VARS, HRC_LIST_FROZEN_VARS, HRC_LIST_INPUT_VARS, HRC_LIST_FORMAL_PARAMS,
                       HRC_LIST_DEFINES, HRC_LIST_ARRAY_DEFINES, HRC_LIST_FUNCTIONS}) {
    Olist* list = HrcNode_get_list(node, id);
    for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      out.insert(Compile_join_context(l.env, context, node_get_left(static_cast<Node*>(OlistIter_element(it)))));
    }
  }
  return out;
}

// Caching relies on the given hierarchy staying unchanged for the whole run; new declarations are
// written to copies alone.
const NameSet& declared_names(HrcLocalizer& l, HrcNode* node) {
  auto found = l.declared.find(node);
  if (found != l.declared.end()) return found->second;
  return l.declared.emplace(node, declared_names_of(l, node, context_of(node))).first->second;
}

// hrc_localize_param_dependency_map.
const ParamMap& hrc_localize_param_dependency_map(HrcLocalizer& l, HrcNode* node) {
  // Inverts the dependencies of the formals. If p in m1 has the actual value x + y, then x, y and
  // m1.p each map to p. This is how a node learns that a name outside its own path matters to it.
  auto found = l.param_maps.find(node);
  if (found != l.param_maps.end()) return found->second;
  ParamMap map;
  // The root gets an empty map, as its parameters have no instantiating parent to take names from.
  if (!HrcNode_is_root(node)) {
    Node* context = context_of(node);
    for (OlistIter it = HrcNode_get_formal_parameters(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* formal = static_cast<Node*>(OlistIter_element(it));
      // Each formal needs its own visited table. With a shared one, a second formal with the same
      // actual value would find it already expanded and miss those names in the map.
      Visited visited;
      const NameSet deps = hrc_localize_expr_dependencies(l, node_get_left(formal), context, visited);
      for (Node* name : deps.items()) {
        map[name].push_back(formal);
      }
    }
  }
  return l.param_maps.emplace(node, std::move(map)).first->second;
}

// Prints the name to the error stream and ends the run with status 1; callers rely on it not
// returning.
[[noreturn]] void undefined_symbol(HrcLocalizer& l, Node* name) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(l.env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "HrcLocalization: Undefined symbol \"");
  StreamMgr_print_error(streams, "%s", hrc_node_text(l.env, name).c_str());
  StreamMgr_print_error(streams, "\"\n");
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(l.env, ENV_ERROR_MANAGER), 1);
}

// hrc_localize_collect_dependencies: the names of the expression, sorted
// into the record.
void hrc_localize_collect_dependencies(HrcLocalizer& l, Node* expr, Node* context, const ParamMap& pmap,
                                       HrcVarDependencies* rec) {
  for (Node* name : dependencies(l, expr, context).items()) {
    // Tries the name and then each enclosing context, so a formal bound to an instance is found
    // too. If p is bound to the instance a, the name a.x reaches the entry for a and marks p as
    // used. An empty left part is tried as self.
    for (Node* prefix = name;;) {
      auto hit = pmap.find(prefix);
      if (hit != pmap.end()) {
        for (Node* formal : hit->second) {
          Hrc_var_deps_add_formal_actual(rec, normalize(l.env, node_get_left(formal)), prefix);
        }
      }
      const int t = node_get_type(prefix);
      if (t != CONTEXT && t != DOT) break;
      prefix = node_get_left(prefix) != nullptr ? node_get_left(prefix) : NodeMgr_find_node(l.nm(), SELF, nullptr, nullptr);
    }
    // The order of these tests matters, since the first match decides where the name is recorded.
    // Variables and parameters are settled before defines, and the instance and function test
    // comes last before the error.
    if (SymbTable_is_symbol_var(l.st, name)) {
      Hrc_var_deps_add_var(rec, name);
    } else if (SymbTable_is_symbol_parameter(l.st, name)) {
      Hrc_var_deps_add_formal_actual(rec, name, SymbTable_get_actual_parameter(l.st, name));
    } else if (SymbTable_is_symbol_define(l.st, name)) {
      Node* whole = strip_indexes(name);
      // An element of an array define has no declaration of its own, so the whole array is
      // recorded: arr[2] is entered as arr. The params part of the record is where defines are
      // gathered.
      Hrc_var_deps_add_param(rec, SymbTable_is_symbol_array_define(l.st, whole) ? whole : name);
    } else if (SymbTable_is_symbol_array_define(l.st, name)) {
      Hrc_var_deps_add_param(rec, name);
    } else if (SymbTable_is_symbol_variable_array(l.st, name)) {
      Hrc_var_deps_add_var(rec, name);
    } else if (node_get_type(name) == SELF || l.instance_paths.contains(name) ||
               SymbTable_is_symbol_function(l.st, name)) {
      // An instance passed as a parameter, or a function: nothing to declare.
    } else {
      undefined_symbol(l, name);
    }
  }
}

// hrc_localize_expr_mentions.
bool hrc_localize_expr_mentions(HrcLocalizer& l, Node* expr, Node* context, Node* name) {
  // The dependencies run through defines and parameters, so an expression can mention a name that
  // does not occur in its text. A name found there must also be declared or lie under the context.
  if (!dependencies(l, expr, context).contains(name)) return false;
  return SymbTable_is_symbol_declared(l.st, name) || is_under_context(name, context);
}

// ---------------------------------------------------------------------------
// Copies

HrcNode* find_copy(HrcLocalizer& l, Node* context) {
  auto found = l.copies.find(context);
  return found == l.copies.end() ? nullptr : found->second;
}

// hrc_localize_get_copy: the copy of the node, created (with the copies of
// its ancestors) on first use.
HrcNode* hrc_localize_get_copy(HrcLocalizer& l, HrcNode* node) {
  Node* context = context_of(node);
  if (HrcNode* copy = find_copy(l, context)) return copy;
  HrcNode* copy = HrcNode_create(l.env);
  // Two instances of one module may keep different parts, so each copy needs a module name of its
  // own, made from its context. The root exists once and keeps its name.
  HrcNode_set_name(copy, HrcNode_is_root(node) ? HrcNode_get_name(node) : HrcNode_make_module_name(node, context));
  HrcNode_set_instance_name(copy, HrcNode_get_instance_name(node));
  HrcNode_set_symb_table(copy, HrcNode_get_symb_table(node));
  HrcNode_set_lineno(copy, HrcNode_get_lineno(node));
  // The list is duplicated, so replacing or extending the constants of the copy does not touch
  // those of the given node.
  HrcNode_replace_constants(copy, Olist_copy(HrcNode_get_list(node, HRC_LIST_CONSTANTS)));
  // Registered before the ancestors are handled, so that the copy can be found by its context from
  // here on.
  l.copies.emplace(context, copy);
  // hrc_localize_link_copies does not descend past a node without a copy. A missing ancestor would
  // cut off everything below it, so the chain up to the root is completed here.
  if (HrcNode_get_parent(node) != nullptr) hrc_localize_get_copy(l, HrcNode_get_parent(node));
  return copy;
}

// hrc_localize_assignments: the assignments of one kind whose left-hand side
// mentions the name.
void hrc_localize_assignments(HrcLocalizer& l, HrcNode* node, HrcNode* copy, Node* context, Node* name,
                              const ParamMap& pmap, HrcVarDependencies* rec, int kind) {
  HrcListId id = kind == INVAR ? HRC_LIST_INVAR_ASSIGNS : kind == SMALLINIT ? HRC_LIST_INIT_ASSIGNS : HRC_LIST_NEXT_ASSIGNS;
  Olist* list = HrcNode_get_list(node, id);
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* assign = static_cast<Node*>(OlistIter_element(it));
    Node* lhs = node_get_left(assign);
    if (!hrc_localize_expr_mentions(l, lhs, context, name)) continue;
    // One assignment can be met under several names, so the copy is asked before it is added. When
    // the copy refuses, the dependencies are skipped along with the assignment.
    if (!HrcNode_can_declare_assign(copy, lhs, kind)) continue;
    Node* fresh = NodeMgr_new_node(l.nm(), ASSIGN, lhs, node_get_right(assign));
    switch (kind) {
      case INVAR: HrcNode_add_invar_assign(copy, fresh); break;
      case SMALLINIT: HrcNode_add_init_assign(copy, fresh); break;
      default: HrcNode_add_next_assign(copy, fresh); break;
    }
    // The whole assignment is passed and not just its right side, so names used on the left, such
    // as an index, are collected as well.
    hrc_localize_collect_dependencies(l, assign, context, pmap, rec);
  }
}

// The kinds of constraints and specifications, with their lists.
struct ConstraintKind {
  int kind;
  HrcListId list;
  bool spec;  // the tested part is the formula (left child)
};

constexpr ConstraintKind kConstraintKinds[] = {
    {INIT, HRC_LIST_INIT_EXPRS, false},       {TRANS, HRC_LIST_TRANS_EXPRS, false},
    {INVAR, HRC_LIST_INVAR_EXPRS, false},     {COMPASSION, HRC_LIST_COMPASSION, false},
    {JUSTICE, HRC_LIST_JUSTICE, false},       {SPEC, HRC_LIST_CTL_SPECS, true},
    {LTLSPEC, HRC_LIST_LTL_SPECS, true},      {PSLSPEC, HRC_LIST_PSL_SPECS, true},
    {INVARSPEC, HRC_LIST_INVAR_SPECS, true},  {COMPUTE, HRC_LIST_COMPUTE_SPECS, true},
};

// Handles each kind of kConstraintKinds except COMPASSION, which hrc_localize_constraints rebuilds
// itself. A kind added to that table needs a case here, or the default branch is hit.
void replace_list(HrcNode* copy, int kind, Olist* list) {
  switch (kind) {
    case TRANS: HrcNode_replace_trans_exprs(copy, list); break;
    case INIT: HrcNode_replace_init_exprs(copy, list); break;
    case INVAR: HrcNode_replace_invar_exprs(copy, list); break;
    case JUSTICE: HrcNode_replace_justice_exprs(copy, list); break;
    case SPEC: HrcNode_replace_ctl_specs(copy, list); break;
    case LTLSPEC: HrcNode_replace_ltl_specs(copy, list); break;
    case PSLSPEC: HrcNode_replace_psl_specs(copy, list); break;
    case INVARSPEC: HrcNode_replace_invar_specs(copy, list); break;
    case COMPUTE: HrcNode_replace_compute_specs(copy, list); break;
    default: PELLUM_INVALID_CODE("replace_list");
  }
}

// Compassion pairs are rebuilt as new nodes in the copy, so the pair's own address says nothing.
// The addresses of its two halves are compared instead.
bool same_pair(Node* a, Node* b) { return node_get_left(a) == node_get_left(b) && node_get_right(a) == node_get_right(b); }

// hrc_localize_constraints: the constraints of one kind that mention the
// name, kept in the order of the node's list.
void hrc_localize_constraints(HrcLocalizer& l, HrcNode* node, HrcNode* copy, Node* context, Node* name,
                              const ParamMap& pmap, HrcVarDependencies* rec, const ConstraintKind& k) {
  // Goes through the given list and keeps what the copy already holds or the name now selects,
  // which preserves the given order. With c1, c2, c3 given, c3 held and c1 selected, the copy ends
  // up with c1, c3.
  Olist* given = HrcNode_get_list(node, k.list);
  Olist* held = HrcNode_get_list(copy, k.list);
  auto holds = [&](Node* e) {
    for (OlistIter it = Olist_first(held); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* h = static_cast<Node*>(OlistIter_element(it));
      if (h == e || (k.kind == COMPASSION && same_pair(h, e))) return true;
    }
    return false;
  };
  std::vector<Node*> kept;
  bool changed = false;
  for (OlistIter it = Olist_first(given); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* e = static_cast<Node*>(OlistIter_element(it));
    Node* tested = k.spec ? node_get_left(e) : e;
    const bool selected = hrc_localize_expr_mentions(l, tested, context, name);
    // Done even for a constraint the copy already holds, because the record belongs to the current
    // name and must carry its dependencies for the parameter step that follows.
    if (selected) hrc_localize_collect_dependencies(l, tested, context, pmap, rec);
    if (holds(e)) {
      kept.push_back(e);
    } else if (selected) {
      kept.push_back(e);
      changed = true;
    }
  }
  // Without a new constraint the copy's list is left as it is.
  if (!changed) return;
  if (k.kind == COMPASSION) {
    // The list is emptied and refilled pair by pair. The kept elements were gathered in a separate
    // vector beforehand, so the old list is not read after it has been replaced.
    HrcNode_replace_compassion_exprs(copy, Olist_create());
    for (Node* e : kept) {
      HrcNode_add_compassion_expr(copy, NodeMgr_new_node(l.nm(), CONS, node_get_left(e), node_get_right(e)));
    }
    return;
  }
  Olist* list = Olist_create();
  for (Node* e : kept) Olist_append(list, e);
  replace_list(copy, k.kind, list);
}

// hrc_localize_collect_identifiers: the names an actual value is made of.
void hrc_localize_collect_identifiers(Node* expr, std::vector<Node*>& out) {
  // Stops at whole names and does not enter a dot, so a.b stays one identifier. An actual value
  // such as x + 1 gives x, and a constant gives nothing.
  if (expr == nullptr || is_leaf_constant(expr)) return;
  switch (node_get_type(expr)) {
    case CONTEXT: case SELF: case ATOM: case DOT: out.push_back(expr); return;
    default:
      hrc_localize_collect_identifiers(node_get_left(expr), out);
      hrc_localize_collect_identifiers(node_get_right(expr), out);
  }
}

// hrc_localize_parameters: keeps the formal/actual pairs the copy already
// has or the record asks for; the names of the newly kept actual values,
// in the parent's context.
NameSet hrc_localize_parameters(HrcLocalizer& l, HrcNode* node, HrcNode* copy, Node* context,
                                HrcVarDependencies* rec) {
  NameSet found;
  if (HrcNode_is_root(node)) return found;
  // Formals kept on an earlier visit. Both lists are rebuilt from scratch below, so these must be
  // carried over or they would be lost.
  NameSet copy_formals;
  for (OlistIter it = HrcNode_get_formal_parameters(copy); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    copy_formals.insert(normalize(l.env, node_get_left(static_cast<Node*>(OlistIter_element(it)))));
  }
  Olist* formals = Olist_create();
  Olist* actuals = Olist_create();
  // Actual values are written in the parent's scope. The left child of the node's path is that
  // scope: a for a.b, and null when the parent is the root.
  Node* parent_context = context != nullptr ? node_get_left(context) : nullptr;
  OlistIter f = HrcNode_get_formal_parameters(node);
  OlistIter a = HrcNode_get_actual_parameters(node);
  // Formals and actuals are matched by position, so the lists are walked in step and stop at the
  // shorter one. Appending to both new lists in the same round keeps them paired, in the given
  // order.
  for (; !OlistIter_is_end(f) && !OlistIter_is_end(a); f = OlistIter_next(f), a = OlistIter_next(a)) {
    auto* formal = static_cast<Node*>(OlistIter_element(f));
    auto* actual = static_cast<Node*>(OlistIter_element(a));
    Node* declared = normalize(l.env, node_get_left(formal));
    const bool had = copy_formals.contains(declared);
    const bool asked = Hrc_var_deps_has_formal(rec, declared);
    if (!had && !asked) continue;
    Olist_append(formals, NodeMgr_new_node(l.nm(), CONS, node_get_left(formal), node_get_right(formal)));
    Olist_append(actuals, NodeMgr_new_node(l.nm(), CONS, node_get_left(actual), node_get_right(actual)));
    // A pair carried over without being asked for adds no names; those were reported when it was
    // first requested.
    if (!asked) continue;
    std::vector<Node*> ids;
    hrc_localize_collect_identifiers(node_get_left(actual), ids);
    for (Node* id : ids) {
      // Self denotes an instance and has no declaration to look for.
      if (node_get_type(id) == SELF) continue;
      found.insert(node_get_type(id) == CONTEXT ? Hrc_join_context(l.env, parent_context, node_get_right(id))
                                                : Compile_join_context(l.env, parent_context, id));
    }
  }
  HrcNode_replace_formal_parameters(copy, formals);
  HrcNode_replace_actual_parameters(copy, actuals);
  return found;
}

// Array defines are tested separately from ordinary defines, and the callers treat both alike.
bool is_define_name(HrcLocalizer& l, Node* name) {
  return SymbTable_is_symbol_define(l.st, name) || SymbTable_is_symbol_array_define(l.st, name);
}

// hrc_localize_route_names.
void hrc_localize_route_names(HrcLocalizer& l, const NameSet& names) {
  // In the recursive mode everything is processed in the next pass. Otherwise defines still are,
  // since their bodies bring further names, while other declared symbols merely wait for a
  // declaration. A name that is neither, such as an instance path, is dropped in that mode.
  for (Node* n : names.items()) {
    if (l.recursive || is_define_name(l, n)) {
      l.todo.insert(n);
    } else if (SymbTable_is_symbol_declared(l.st, n)) {
      l.pending.insert(n);
    }
  }
}

// hrc_localize_copy_declarations: the declarations of the list selected by
// the set, appended to the copy once.
void hrc_localize_copy_declarations(HrcLocalizer& l, HrcNode* node, HrcNode* copy, Node* context, Set_t selecting,
                                    bool use_aliases, HrcListId id) {
  Olist* list = HrcNode_get_list(node, id);
  Olist* held = HrcNode_get_list(copy, id);
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* e = static_cast<Node*>(OlistIter_element(it));
    Node* full = Compile_join_context(l.env, context, node_get_left(e));
    // The selecting set holds resolved names. A define declared under a child instance or a formal
    // may resolve to another name than the joined one, so the resolved form is what gets tested.
    if (use_aliases) {
      auto alias = l.define_aliases.find(full);
      if (alias != l.define_aliases.end()) full = alias->second;
    }
    if (!Set_is_member(selecting, full)) continue;
    // Elements of the copy are new nodes, so their addresses differ from the originals. Sharing
    // both sides first makes equal declarations the same pointer, and a name selected again in a
    // later pass adds no duplicate.
    Node* twin = NodeMgr_share_node(l.nm(), e);
    bool present = false;
    for (OlistIter h = Olist_first(held); !OlistIter_is_end(h) && !present; h = OlistIter_next(h)) {
      present = NodeMgr_share_node(l.nm(), static_cast<Node*>(OlistIter_element(h))) == twin;
    }
    if (present) continue;
    Node* fresh = NodeMgr_new_node(l.nm(), CONS, node_get_left(e), node_get_right(e));
    switch (id) {
      case HRC_LIST_STATE_VARS: HrcNode_add_state_variable(copy, fresh); break;
      case HRC_LIST_INPUT_VARS: HrcNode_add_input_variable(copy, fresh); break;
      case HRC_LIST_FROZEN_VARS: HrcNode_add_frozen_variable(copy, fresh); break;
      case HRC_LIST_DEFINES: HrcNode_add_define(copy, fresh); break;
      case HRC_LIST_ARRAY_DEFINES: HrcNode_add_array_define(copy, fresh); break;
      case HRC_LIST_FUNCTIONS: HrcNode_add_function(copy, fresh); break;
      // Lists other than these six, formal parameters for instance, are not copied by this
      // function.
      default: PELLUM_INVALID_CODE("hrc_localize_copy_declarations");
    }
  }
}

// One new name of a node: its assignments, constraints and parameters.
void localize_name(HrcLocalizer& l, HrcNode* node, HrcNode* copy, Node* context, const ParamMap& pmap, Node* name) {
  // Queued for declaration first; localize_declarations, which runs on this node right after its
  // names are done, takes it out again.
  l.pending.insert(name);
  HrcVarDependencies* rec = Hrc_var_deps_create(l.nm());
  for (int kind : {INVAR, SMALLINIT, NEXT}) hrc_localize_assignments(l, node, copy, context, name, pmap, rec, kind);
  for (const ConstraintKind& k : kConstraintKinds) hrc_localize_constraints(l, node, copy, context, name, pmap, rec, k);
  // The name is already fully qualified, so no context is given. Expanding it yields the names its
  // body uses, and these are recorded like those of any kept part.
  if (is_define_name(l, name)) hrc_localize_collect_dependencies(l, name, nullptr, pmap, rec);
  Set_t defines = Hrc_var_deps_get_params(rec);
  for (Set_Iterator_t it = Set_first_iter(defines); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    l.todo.insert(static_cast<Node*>(Set_get_member(defines, it)));
  }
  Set_t vars = Hrc_var_deps_get_vars(rec);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    (l.recursive ? l.todo : l.pending).insert(static_cast<Node*>(Set_get_member(vars, it)));
  }
  // Must come after the assignment, constraint and define steps: these enter into the record the
  // formals that this call looks for.
  hrc_localize_route_names(l, hrc_localize_parameters(l, node, copy, context, rec));
  Hrc_var_deps_destroy(rec);
}

// Step 5 of a node: the declarations of the names it has to declare.
void localize_declarations(HrcLocalizer& l, HrcNode* node, Node* context, const NameSet& new_names) {
  const NameSet& declared = declared_names(l, node);
  std::vector<Node*> group;
  // Iterates over a snapshot because the loop erases from pending.
  for (Node* n : std::vector<Node*>(l.pending.items())) {
    if (declared.contains(n)) {
      l.pending.erase(n);
      group.push_back(n);
    }
  }
  // Also clears names that were processed here but are declared elsewhere. At the root, m1.y
  // counts as a name under its path and is taken out although the root has no such declaration, so
  // nothing is copied for it. On reaching m1, the same name is queued again and declared there.
  for (Node* n : new_names.items()) {
    if (l.pending.contains(n)) {
      l.pending.erase(n);
      group.push_back(n);
    }
  }
  // Leaves before a copy is requested, so an instance with nothing to declare does not get one at
  // this point.
  if (group.empty()) return;
  HrcNode* copy = hrc_localize_get_copy(l, node);
  HrcVarDependencies* rec = Hrc_var_deps_create(l.nm());
  for (Node* n : group) {
    if (is_define_name(l, n)) {
      Hrc_var_deps_add_param(rec, n);
    } else if (HrcNode_find_formal_parameter(node, hrc_localize_relative_context(l, n, context)) != nullptr) {
      // The formal is only marked as wanted. Its actual value is read from the node by
      // hrc_localize_parameters, so null is enough here.
      Hrc_var_deps_add_formal_actual(rec, normalize(l.env, hrc_localize_relative_context(l, n, context)), nullptr);
    } else {
      Hrc_var_deps_add_var(rec, n);
    }
  }
  for (HrcListId id : {HRC_LIST_STATE_VARS, HRC_LIST_INPUT_VARS, HRC_LIST_FROZEN_VARS}) {
    hrc_localize_copy_declarations(l, node, copy, context, Hrc_var_deps_get_vars(rec), false, id);
  }
  for (HrcListId id : {HRC_LIST_DEFINES, HRC_LIST_ARRAY_DEFINES, HRC_LIST_FUNCTIONS}) {
    hrc_localize_copy_declarations(l, node, copy, context, Hrc_var_deps_get_params(rec), true, id);
  }
  // Keeping a formal brings in the names of its actual value. They belong to the parent, which was
  // visited earlier in this pass, so they are routed to a later one.
  hrc_localize_route_names(l, hrc_localize_parameters(l, node, copy, context, rec));
  Hrc_var_deps_destroy(rec);
}

std::vector<HrcNode*> children_in_order(HrcNode* node) {
  std::vector<HrcNode*> out;
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    out.push_back(static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  // The stack is read from its first element and then turned round, so every walk in this module
  // visits the children in the same order.
  std::reverse(out.begin(), out.end());
  return out;
}

// hrc_localize_node: one pass on a node and the nodes below it.
void hrc_localize_node(HrcLocalizer& l, HrcNode* node) {
  NameSet input = std::move(l.todo);
  l.todo = NameSet();
  Node* context = context_of(node);
  const ParamMap& pmap = hrc_localize_param_dependency_map(l, node);
  NameSet needed;
  for (Node* n : input.items()) {
    // A name concerns the node in three ways: it lies under its path, a formal depends on it, or,
    // as tested below, its instance was passed in. For the last, a.x counts when a formal is bound
    // to the instance a.
    if (is_under_context(n, context) || pmap.count(n) != 0) {
      needed.insert(n);
      continue;
    }
    Node* sub = hrc_localize_get_first_subcontext(l, n);
    if (sub != nullptr && pmap.count(sub) != 0) needed.insert(n);
  }
  NameSet new_names;
  HrcNode* existing = find_copy(l, context);
  // Taken before anything is added. A name the copy already declares has had its turn at this node
  // and is not localised again.
  const NameSet copy_declared = existing != nullptr ? declared_names_of(l, existing, context) : NameSet();
  for (Node* n : needed.items()) {
    if (!copy_declared.contains(n)) new_names.insert(n);
  }
  if (!new_names.empty()) {
    HrcNode* copy = hrc_localize_get_copy(l, node);
    for (Node* n : new_names.items()) localize_name(l, node, copy, context, pmap, n);
  }
  // Runs even without new names, since pending may hold names from other nodes that this one
  // declares. It follows the loop above because that loop fills pending.
  localize_declarations(l, node, context, new_names);
  NameSet found = std::move(l.todo);
  for (HrcNode* child : children_in_order(node)) {
    // Each child receives the full input and not just the names its parent needed, because the
    // child's own parameters may depend on names from anywhere in the hierarchy.
    l.todo = input;
    hrc_localize_node(l, child);
    found.insert_all(l.todo);
  }
  l.todo = std::move(found);
}

// hrc_localize_collect_define_aliases.
void hrc_localize_collect_define_aliases(HrcLocalizer& l, HrcNode* node, Node* context) {
  // A define can be declared under the name of a child instance or of a formal. Those names are
  // the prefixes looked for, and only such declarations get an alias.
  std::vector<Node*> prefixes;
  for (HrcNode* child : children_in_order(node)) prefixes.push_back(normalize(l.env, HrcNode_get_instance_name(child)));
  for (OlistIter it = HrcNode_get_formal_parameters(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    prefixes.push_back(normalize(l.env, node_get_left(static_cast<Node*>(OlistIter_element(it)))));
  }
  auto under_prefix = [&](Node* declared) {
    // Walks down the left children of the declared name and compares each left part with the
    // prefixes. For an atom prefix p, a dot with an empty left side and p on the right is accepted
    // as the same name.
    for (Node* n = normalize(l.env, declared); n != nullptr && node_get_type(n) != ATOM && !is_leaf_constant(n);
         n = node_get_left(n)) {
      for (Node* p : prefixes) {
        if (node_get_left(n) == p || (node_get_type(p) == ATOM && node_get_left(n) != nullptr &&
                                      node_get_type(node_get_left(n)) == DOT && node_get_left(node_get_left(n)) == nullptr &&
                                      node_get_right(node_get_left(n)) == p)) {
          return true;
        }
      }
    }
    return false;
  };
  if (!prefixes.empty()) {
    for (HrcListId id : {HRC_LIST_DEFINES, HRC_LIST_FUNCTIONS}) {
      Olist* list = HrcNode_get_list(node, id);
      for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
        Node* declared = node_get_left(static_cast<Node*>(OlistIter_element(it)));
        if (!under_prefix(declared)) continue;
        SymbLookup* lookup = SymbTable_resolve_symbol(l.st, declared, context);
        // Later lookups start from the joined name, so that is the key, and the resolved name is
        // what hrc_localize_copy_declarations compares with its set.
        l.define_aliases[Compile_join_context(l.env, context, declared)] = SymbLookup_get_resolved_name(lookup);
      }
    }
  }
  for (HrcNode* child : children_in_order(node)) {
    hrc_localize_collect_define_aliases(l, child, Compile_join_context(l.env, context, HrcNode_get_instance_name(child)));
  }
}

// A node without an instance name adds no path of its own, but its children are still visited.
void collect_instance_paths(HrcLocalizer& l, HrcNode* node) {
  if (HrcNode_get_instance_name(node) != nullptr) l.instance_paths.insert(context_of(node));
  for (HrcNode* child : children_in_order(node)) collect_instance_paths(l, child);
}

// hrc_localize_selected_instances_names: the declared names of an instance
// and of every instance below it.
void hrc_localize_selected_instances_names(HrcLocalizer& l, HrcNode* node, NameSet& out) {
  out.insert_all(declared_names(l, node));
  for (HrcNode* child : children_in_order(node)) hrc_localize_selected_instances_names(l, child, out);
}

// Depth-first search comparing paths by pointer, so the given context must be the shared node and
// not a structurally equal duplicate. Returns null when no instance has that path.
HrcNode* node_at(HrcNode* node, Node* context) {
  if (context_of(node) == context) return node;
  for (HrcNode* child : children_in_order(node)) {
    if (HrcNode* found = node_at(child, context)) return found;
  }
  return nullptr;
}

// hrc_localize_link_copies.
void hrc_localize_link_copies(HrcLocalizer& l, HrcNode* node, HrcNode* copy) {
  // Follows the given tree and attaches the copies in the same child order. Instances without a
  // copy are left out together with everything below them, where no copy exists either.
  for (HrcNode* child : children_in_order(node)) {
    HrcNode* child_copy = find_copy(l, context_of(child));
    if (child_copy == nullptr) continue;
    HrcNode_set_parent(child_copy, copy);
    HrcNode_add_child(copy, child_copy);
    hrc_localize_link_copies(l, child, child_copy);
  }
}

}  // namespace

// Returns the root of a new hierarchy. With no names at all the result is still a root copy,
// carrying the constants. A null root is treated as a programming error.
HrcNode* Hrc_localize_hierarchy(HrcNode* root, Set* names, bool recursive) {
  if (root == nullptr) PELLUM_INVALID_CODE("Hrc_localize_hierarchy");
  HrcLocalizer l;
  l.env = root->environment();
  l.recursive = recursive;
  l.st = HrcNode_get_symb_table(root);
  // The root may carry no symbol table of its own; the one registered in the environment is used
  // then.
  if (l.st == nullptr) l.st = PellumEnv_get<SymbTable>(l.env, ENV_SYMB_TABLE);
  for (Set_Iterator_t it = Set_first_iter(names); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    // Joining with the null context brings the given names into the same full form as the names
    // collected during the run.
    l.todo.insert(Compile_join_context(l.env, nullptr, static_cast<Node*>(Set_get_member(names, it))));
  }
  // This and the instance paths must be ready before the first pass: the path set is already
  // consulted when the given names are sorted below, and both serve the node walks.
  hrc_localize_collect_define_aliases(l, root, nullptr);
  collect_instance_paths(l, root);
  NameSet selected;
  for (Node* n : std::vector<Node*>(l.todo.items())) {
    // A given name that denotes an instance stands for everything declared in it and below. If m1
    // declares x and its child s declares y, the name m1 is replaced by m1.x and m1.s.y.
    if (!l.instance_paths.contains(n)) continue;
    l.todo.erase(n);
    if (HrcNode* instance = node_at(root, n)) hrc_localize_selected_instances_names(l, instance, selected);
  }
  NameSet normalized;
  for (Node* n : l.todo.items()) {
    // Arrays are localised as a whole, so a[2] is looked up and processed as a. The error message
    // still shows the name as it was given.
    Node* whole = strip_indexes(n);
    // A given name the model does not know is refused, not silently dropped.
    if (!SymbTable_is_symbol_declared(l.st, whole)) undefined_symbol(l, n);
    normalized.insert(whole);
  }
  normalized.insert_all(selected);
  l.todo = std::move(normalized);
  NameSet processed;
  // Pending alone is reason enough for another pass, because a name found in a child may belong to
  // a node that the walk had already left.
  while (!l.todo.empty() || !l.pending.empty()) {
    const size_t pending_before = l.pending.size();
    const bool had_todo = !l.todo.empty();
    processed.insert_all(l.todo);
    hrc_localize_node(l, root);
    // Dependencies on names that have had their pass turn up again and again. Removing them leaves
    // the new ones, so mutually dependent names do not keep the loop alive.
    l.todo.erase_all(processed);
    // Names that no instance declares would keep the passes going forever.
    if (!had_todo && l.todo.empty() && l.pending.size() == pending_before) break;
  }
  // Creates the root copy if no pass needed one, so there is a result in every case.
  HrcNode* result = hrc_localize_get_copy(l, root);
  hrc_localize_link_copies(l, root, result);
  Olist* constants = Olist_create();
  SymbTableIter iter;
  // The constants taken over from the given root are replaced by those of the symbol table. Only
  // atoms and dots are listed; other constant symbols, such as numbers, are passed over.
  for (SymbTable_gen_iter(l.st, &iter, STT_CONSTANT); !SymbTable_iter_is_end(l.st, &iter); SymbTable_iter_next(l.st, &iter)) {
    Node* c = SymbTable_iter_get_symbol(l.st, &iter);
    if (node_get_type(c) == ATOM || node_get_type(c) == DOT) Olist_append(constants, c);
  }
  HrcNode_replace_constants(result, constants);
  return result;
}

// Reads the names with the order file parser and passes them on as a set, so a variable listed
// twice counts once. The stream is not closed here.
HrcNode* Hrc_localize_hierarchy_from_file(PellumEnv* env, HrcNode* root, std::FILE* file, bool recursive) {
  OrderFileParser* parser = OrderFileParser_create(env);
  OrderFileParser_parse(parser, file);
  Set_t names = Set_make_empty();
  NodeSeq* vars = OrderFileParser_get_vars_list(parser);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    // The set is updated through the returned handle, so the result has to be assigned back.
    names = Set_add_member(names, NodeSeq_get_elem_at(vars, it));
  }
  // Released when the function returns, which is after the localisation below has finished reading
  // the set. The set is captured by reference, so its final handle is the one released.
  const ScopeExit release([&] {
    OrderFileParser_destroy(parser);
    Set_release(names);
  });
  return Hrc_localize_hierarchy(root, names, recursive);
}
