// Variable domains as INVARSPEC properties "re0", "re1", ...: each says that
// its variable takes one of its domain's values (a disjunction of equalities
// and interval bounds).
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/range_red/VarDomain.h"
#include "engines/core/simp/simp.h"

// Turns each usable domain in domains.order into a disjunction over its intervals, wraps it as a
// named INVARSPEC, and registers the batch twice: in the flat hierarchy and in the property
// database. With verify set, the properties just added are checked at once. The return value is
// that of PropDb_fill, whatever the checks find.
int simp_range_add_invariants(PellumEnv* env, SexpFsm* fsm, const SimpDomainMap& domains, bool verify) {
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  Node* local = nullptr;
  int counter = 0;
  for (Node* var : domains.order) {
    if (node_get_type(var) == NEXT) continue;
    VarDomain* d = domains.find(var);
    // Skipped variables use up no number, so the names stay consecutive but do not match positions
    // in the order.
    if (d == nullptr || VarDomain_is_undef(d)) continue;
    // FALSE is neutral for the disjunction; a domain with no intervals would leave the invariant
    // FALSE.
    Node* constraint = ExprMgr_false(em);
    for (const RRInterval& i : VarDomain_elements(d)) {
      // An interval 3..3 gives var = 3, while 2..5 gives var >= 2 & var <= 5.
      Node* disjunct = i.low == i.high || RRInterval_is_singleton(i)
                           ? ExprMgr_equal(em, var, i.low, st)
                           : ExprMgr_and(em, ExprMgr_ge(em, var, i.low, st), ExprMgr_le(em, var, i.high, st));
      constraint = ExprMgr_or(em, disjunct, constraint);
    }
    const std::string name = "re" + std::to_string(counter++);
    Node* spec = NodeMgr_find_node(nodes, INVARSPEC, NodeMgr_find_node(nodes, CONTEXT, nullptr, constraint),
                                   Compile_make_atom(env, name.c_str()));
    local = NodeMgr_cons(nodes, spec, local);
  }
  FlatHierarchy* fh = SexpFsm_get_hierarchy(fsm);
  Node* specs = FlatHierarchy_get_invarspec(fh);
  // The local list runs last first, so pushing its elements one by one puts "re0" at the head.
  for (Node* l = local; l != nullptr; l = cdr(l)) specs = NodeMgr_cons(nodes, car(l), specs);
  FlatHierarchy_set_invarspec(fh, specs);
  // The size before filling marks where the new properties start.
  const int old_size = PropDb_get_size(db);
  const int result = PropDb_fill(db, st, nullptr, nullptr, nullptr, nullptr, local);
  if (verify) {
    for (int i = old_size; i < PropDb_get_size(db); ++i) PropDb_verify_prop_at_index(db, i);
  }
  return result;
}
