// ADD operations of the DD manager that rest on the NUMBER leaf operators:
// the sum of an ADD over the variables of a cube and the threshold of a
// numeric ADD.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"

using namespace ddint;

add_ptr add_exist_abstract(DDMgr* dd, add_ptr f, bdd_ptr cube) {
  dd::Manager& m = pkg(dd);
  dd::Ref c = check(dd, m.bdd_to_add(cube), "add_exist_abstract: cube = NULL");
  dd::Ref r = add_abstract_with(dd, node_plus, f, c);
  m.deref(c);
  return check(dd, r, "add_exist_abstract: result = NULL");
}

bdd_ptr add_to_bdd_strict_threshold(DDMgr* dd, add_ptr f, int n) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_of(dd), ENV_NODE_MGR);
  add_ptr leaf = add_leaf(dd, NodeMgr_find_node(nodes, NUMBER, node_from_int(n), nullptr));
  add_ptr a = add_apply(dd, node_gt, f, leaf);
  bdd_ptr r = add_to_bdd(dd, a);
  add_free(dd, a);
  add_free(dd, leaf);
  return r;
}
